// dbftool list pdf: the printed list as a PDF, without a display.
//   list pdf PATH --out FILE.pdf
// PATH is either table of a list pair, or the folder that holds it. The pages are those the
// editor prints; the summary page is dated today. Qt paints them on its offscreen platform,
// whose application object lives only while this command runs.
#include <QGuiApplication>

#include <iostream>

#include "list/list_paper.h"
#include "print/list_pdf.h"
#include "tools/dbftool/dbftool.h"

namespace {

struct TPdfOptions {
  std::string Path;
  std::string Out;
};

void WritePdf(const TPdfOptions& options) {
  const TListPairFiles files = LocateListPair(options.Path);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "dbftool";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  (void)WriteListPdf(files, options.Out, PaperToday());  // no progress: nothing cancels it
  std::cout << options.Out << '\n';
}

}  // namespace

void AddListPdfCommand(CLI::App& list) {
  auto options = std::make_shared<TPdfOptions>();
  CLI::App* pdf = list.add_subcommand("pdf", "write the printed list (summary and workers' pages) as a PDF");
  pdf->add_option("PATH", options->Path, "either table of the pair, or its folder")->required();
  pdf->add_option("--out", options->Out, "the PDF file to write")->required();
  pdf->callback([options] { WritePdf(*options); });
}
