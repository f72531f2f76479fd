// The PDF goes through QSaveFile: written to a temporary file in the target's folder and
// renamed over the target only once every page is in it; a killed process leaves at most the
// temporary file, never a half-written PDF under the target's name.
#include "print/list_pdf.h"

#include <QPdfWriter>
#include <QSaveFile>

#include <stdexcept>

namespace {

// Device pixels per inch: fine enough for hairlines, small enough for quick layout.
constexpr int kPdfResolution = 600;

}  // namespace

bool WriteListPdf(const TListPairFiles& files, const std::string& pdfPath, const TJalaliDate& printedOn,
                  const TPrintProgress& progress) {
  QSaveFile file(QString::fromStdString(pdfPath));
  if (!file.open(QIODevice::WriteOnly))
    throw std::runtime_error("Cannot write \"" + pdfPath + "\": " + file.errorString().toStdString());
  bool whole = false;
  {
    // The writer finishes the file when it goes, before the commit.
    QPdfWriter writer(&file);
    writer.setResolution(kPdfResolution);
    writer.setCreator(QStringLiteral("List editor"));
    writer.setTitle(QString::fromUtf8("لیست حق بیمه"));
    SetUpListPaper(writer);
    whole = PaintList(writer, files, printedOn, progress);
  }
  // Uncommitted (cancelled, or an error passing), the save file removes its temporary file as
  // it goes.
  if (!whole) return false;
  if (!file.commit())
    throw std::runtime_error("Cannot write \"" + pdfPath + "\": " + file.errorString().toStdString());
  return true;
}
