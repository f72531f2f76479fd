// The question about an index made for another language driver, in Persian, with a button for
// each answer; Cancel is the default, so that Enter changes no file.
#include "app/index_language_question.h"

#include <filesystem>

#include "dialogs/sdialogs.h"
#include "engine/dbf_lang.h"
#include "platform/ui/application.h"

void AskIndexLanguage(TLocaleError, const TLocaleMismatch& mismatch, TLocaleSolution& answer) {
  // Only the index file's name is shown, without its folder, followed by the index's and the
  // table's language drivers.
  const QString message =
      QString::fromUtf16(u"فايل شاخص %1 براي درايور زبان %2 ساخته شده است، نه براي درايور زبان جدول، %3.\n"
                         u"بازسازي: شاخص به ترتيب جدول از نو ساخته مي شود.\n"
                         u"مقايسه بايتي: شاخص همان گونه كه هست مي ماند و كليدها بايت به بايت مقايسه مي شوند.\n"
                         u"حذف شاخص: فايل شاخص پاك مي شود.\n"
                         u"انصراف: جدول فقط خواندني باز مي شود و شاخص دست نمي خورد.")
          .arg(QString::fromStdString(std::filesystem::path(mismatch.IndexFile).filename().string()),
               QString::fromStdString(LanguageDriverText(mismatch.IndexLanguage)),
               QString::fromStdString(LanguageDriverText(mismatch.TableLanguage)));
  TMessageDialog dialog(Application());
  dialog.SetBiDiMode(bdRightToLeft);
  // Yes, No and OK are recaptioned so three answers and Cancel each have their own button.
  dialog.ButtonCaptions().SetCaption(mbYes, QString::fromUtf16(u"بازسازي"));
  dialog.ButtonCaptions().SetCaption(mbNo, QString::fromUtf16(u"مقايسه بايتي"));
  dialog.ButtonCaptions().SetCaption(mbOK, QString::fromUtf16(u"حذف شاخص"));
  // Cancel is passed as the default button; any result other than the three named buttons, closing
  // the dialog included, answers lsNotOpen.
  switch (dialog.ExecuteWithDefault(message, mtWarning, 0, mbCancel, {mbYes, mbNo, mbOK, mbCancel})) {
    case mrYes: answer = lsRebuild; break;
    case mrNo: answer = lsBinary; break;
    case mrOk: answer = lsDrop; break;
    default: answer = lsNotOpen; break;
  }
}
