/*
 * Runs the list check behind a progress dialog, then hands the findings to ShowFindings and the
 * error and warning counts to the status line.
 */
#include "app/list_check.h"

#include "app/long_work.h"

void TListCheck::Run() {
  const TListPairFiles files = FWindow.OpenPairFiles();
  TLongWork work(FWindow.Window(), QString::fromUtf8("بررسی ليست..."));
  std::vector<TFinding> findings = work.Run<std::vector<TFinding>>(
      [&files](const std::function<bool(int, int)>& going, const std::function<void(int, int)>&) {
        // `going` is handed to CheckList so a cancel stops the check and keeps its findings so
        // far.
        return CheckList(ReadListPair(files), going);
      });
  int errors = 0, warnings = 0;
  for (const TFinding& finding : findings) {
    errors += finding.Severity == TSeverity::Error;
    warnings += finding.Severity == TSeverity::Warning;
  }
  ShowFindings(std::move(findings));
  QString summary = errors == 0 ? QString::fromUtf8("ليست خطايی ندارد.")
                                : QString::fromUtf8("%1 خطا").arg(errors);
  if (warnings != 0) summary += QString::fromUtf8("، %1 هشدار").arg(warnings);
  // A cancelled check still reports its partial counts, marked as unfinished.
  if (work.Cancelled()) summary += QString::fromUtf8(" (بررسی نيمه‌تمام ماند)");
  FWindow.ShowStatus(summary);
}
