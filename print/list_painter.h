// Paints a list pair onto a paged device (a PDF writer, a printer, the print preview's printer):
// the summary page «خلاصه لیست», then the workers' pages, A4 landscape, right to left, each page
// headed with the workshop and the month, with its own totals and its number; the last page
// also with the list's totals. What the pages say comes from list/list_paper.h.
//
// Memory stays bounded whatever the list's size: the worker table is read a batch of records at
// a time, twice (once for the sums and the page count, once to paint), and only one page's
// text is held. The thread that paints must be the only one using the device; fonts need the
// Qt application object.
#pragma once

#include <functional>

#include "list/jalali.h"
#include "list/list_pair_data.h"

class QPagedPaintDevice;

// Called after each page with the pages painted so far and the whole count (0 of N once the
// sums are made); false stops the painting.
using TPrintProgress = std::function<bool(int done, int pages)>;

// A4 landscape with the list's margins, set on the device before painting.
void SetUpListPaper(QPagedPaintDevice& device);

// Paints every page; `printedOn` is the date the summary page names. Answers false when
// `progress` stopped it (the pages painted so far stay on the device). Raises the engine's
// errors, and std::runtime_error when the device cannot be painted or the font is missing.
bool PaintList(QPagedPaintDevice& device, const TListPairFiles& files, const TJalaliDate& printedOn,
               const TPrintProgress& progress = {});
