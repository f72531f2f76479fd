// A list pair as a PDF file: the pages of list_painter.h, with the Persian font embedded and
// the text kept as text (searchable, copied in reading order). Needs the Qt application object
// (a QGuiApplication does; dbftool makes one on the offscreen platform).
#pragma once

#include <string>

#include "print/list_painter.h"

// Writes the PDF to `pdfPath` under a temporary name beside it and renames it when whole, so a
// cancelled or failed write leaves no file (and a file of that name as it was). Answers false
// when `progress` cancelled it. Raises the engine's errors, and std::runtime_error (English)
// when the file cannot be written.
bool WriteListPdf(const TListPairFiles& files, const std::string& pdfPath, const TJalaliDate& printedOn,
                  const TPrintProgress& progress = {});
