// Drawing the pages. Every measure is a fraction of the page's height (one "line"), so the
// same layout fills a PDF at its resolution and a printer at its own.
#include "print/list_painter.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "list/list_paper.h"
#include "print/paper_font.h"

namespace {

// The page's height in lines: title, heading, two-line column titles, the rows, two totals
// rows and the page number, with a little air.
constexpr double kLinesPerPage = 33;
constexpr int kBatchRecords = 1000;  // worker records read at a time
constexpr double kLeastScale = 0.7;   // the smallest a text is set to fit its cell

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

class TPagePainter {
public:
  TPagePainter(QPagedPaintDevice& device, const TPaperHeading& heading, int pages)
      : FDevice(device), FHeading(heading), FPages(pages) {
    if (!PaperFontInstalled())
      throw std::runtime_error(std::string("The font ") + kPaperFontFamily +
                               " is missing (Debian fonts-noto-core).");
    if (!FPainter.begin(&device)) throw std::runtime_error("The pages cannot be painted.");
    FPainter.setLayoutDirection(Qt::RightToLeft);
    FArea = QRectF(0, 0, device.width(), device.height());
    FLine = FArea.height() / kLinesPerPage;
    FText = PaperFont(static_cast<int>(FLine * 0.5));
    FBold = PaperFont(static_cast<int>(FLine * 0.5), true);
    FTitle = PaperFont(static_cast<int>(FLine * 0.8), true);
    QPen pen(Qt::black);
    pen.setWidthF(FLine / 60);
    FPainter.setPen(pen);
  }

  // Starts page `page` (1-based) with its title and heading; answers where the page's body begins.
  double BeginPage(int page, const QString& title) {
    if (page > 1) FDevice.newPage();
    FPainter.setFont(FTitle);
    Text(QRectF(FArea.left(), 0, FArea.width(), 1.6 * FLine), title, Qt::AlignCenter);
    const std::vector<std::string> lines = FHeading.Lines();
    const double width = FArea.width() / static_cast<double>(lines.size());
    FPainter.setFont(FBold);
    for (std::size_t i = 0; i < lines.size(); ++i)
      Text(QRectF(FArea.right() - width * static_cast<double>(i + 1), 1.6 * FLine, width, 1.2 * FLine),
           Q(lines[i]), Qt::AlignRight | Qt::AlignVCenter);
    FPainter.setFont(FText);
    Text(QRectF(FArea.left(), FArea.bottom() - 1.2 * FLine, FArea.width(), 1.2 * FLine),
         Q(PaperPageText(page, FPages)), Qt::AlignCenter);
    return 3.2 * FLine;
  }

  // One row of cells across the columns of `widths`, the first `indent` in from the right
  // edge; answers the row's bottom.
  double Row(double top, double height, const std::vector<std::string>& cells,
             const std::vector<double>& widths, bool bold, bool shaded, bool wrap = false, double indent = 0) {
    FPainter.setFont(bold ? FBold : FText);
    double right = FArea.right() - indent;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const QRectF cell(right - widths[i], top, widths[i], height);
      if (shaded) FPainter.fillRect(cell, QColor(225, 225, 225));
      FPainter.drawRect(cell);
      const QRectF inside = cell.adjusted(FLine * 0.15, 0, -FLine * 0.15, 0);
      Text(inside, Q(cells[i]), Qt::AlignCenter, wrap);
      right -= widths[i];
    }
    return top + height;
  }

  // A line of text without a frame, from `indent` in from the right edge.
  void Note(double top, double indent, const std::string& text) {
    FPainter.setFont(FText);
    Text(QRectF(FArea.left(), top, FArea.width() - indent, FLine), Q(text), Qt::AlignRight | Qt::AlignVCenter);
  }

  double Line() const { return FLine; }
  double Width() const { return FArea.width(); }
  bool Finish() { return FPainter.end(); }

private:
  // Text that holds a Persian letter reads right to left; numbers, codes and dates left to
  // right, so that a minus sign or a slash stays where it is written.
  void Text(const QRectF& rect, const QString& text, Qt::Alignment alignment, bool wrap = false) {
    QTextOption option(alignment);
    const bool persian =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.unicode() >= 0x0600; });
    option.setTextDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    QString shown = text;
    const QFont font = FPainter.font();
    if (!wrap) {
      // A figure too wide for its cell is set smaller, down to a limit, rather than cut; text
      // past that limit is cut with an ellipsis.
      const double advance = FPainter.fontMetrics().horizontalAdvance(text);
      if (advance > rect.width()) {
        QFont smaller = font;
        smaller.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * std::max(kLeastScale, rect.width() / advance))));
        FPainter.setFont(smaller);
        shown = FPainter.fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(rect.width()));
      }
    }
    FPainter.drawText(rect, shown, option);
    FPainter.setFont(font);
  }

  QPagedPaintDevice& FDevice;
  const TPaperHeading& FHeading;
  const int FPages;
  QPainter FPainter;
  QRectF FArea;
  double FLine = 0;
  QFont FText, FBold, FTitle;
};

std::vector<double> ColumnWidths(double width) {
  std::vector<double> widths;
  for (const TPaperColumn& column : PaperColumns()) widths.push_back(width * column.Width / PaperWidthParts());
  return widths;
}

void PaintSummary(TPagePainter& page, const std::vector<TSummaryLine>& lines, const TJalaliDate& printedOn) {
  double top = page.BeginPage(1, QString::fromUtf8("خلاصه لیست")) + page.Line();
  // Four fifths of the width, centred.
  const double width = page.Width() * 0.8, indent = page.Width() * 0.1;
  const std::vector<double> widths = {width * 0.4, width * 0.3, width * 0.3};
  const double height = 1.4 * page.Line();
  top = page.Row(top, height, {"شرح", "طبق سربرگ لیست", "طبق ردیف‌ها، جایی که فرق دارد"}, widths, true, true,
                 false, indent);
  for (const TSummaryLine& line : lines)
    top = page.Row(top, height, {line.Label, line.StatedText(), line.FromRowsText()}, widths, false, false, false,
                   indent);
  page.Note(top + page.Line(), indent, "تاریخ چاپ: " + PaperDateText(printedOn));
}

// A totals row: the label over the columns that are not summed (after the row number), the
// sums under their columns.
struct TTotalsRow {
  std::vector<std::string> Cells;
  std::vector<double> Widths;
};
TTotalsRow TotalsRow(const TWorkerSums& sums, const char* label, const std::vector<double>& widths) {
  const std::vector<std::string> cells = PaperTotalsRow(sums);
  TTotalsRow row{{cells[0], label}, {widths[0], 0}};
  for (std::size_t i = 1; i < cells.size(); ++i) {
    if (!PaperColumns()[i].Summed) {
      row.Widths[1] += widths[i];
      continue;
    }
    row.Cells.push_back(cells[i]);
    row.Widths.push_back(widths[i]);
  }
  return row;
}

}  // namespace

void SetUpListPaper(QPagedPaintDevice& device) {
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                   QPageLayout::Millimeter));
}

bool PaintList(QPagedPaintDevice& device, const TListPairFiles& files, const TJalaliDate& printedOn,
               const TPrintProgress& progress) {
  const TListTableData header = TListTableData::Read(files.HeaderFile);
  int headerRecNo = 0;
  for (int recNo = 1; recNo <= header.RecordCount() && headerRecNo == 0; ++recNo)
    if (!header.Deleted(recNo)) headerRecNo = recNo;

  TListTableReader reader(files.WorkerFile);
  const TListTableData layout = reader.Read(1, 0);
  TWorkerSums list(layout);
  for (int first = 1;;) {
    const TListTableData batch = reader.Read(first, kBatchRecords);
    if (batch.RecordCount() == 0) break;
    for (int recNo = 1; recNo <= batch.RecordCount(); ++recNo) list.Add(batch, recNo);
    first += batch.RecordCount();
  }
  const int64_t workers = list.Count();
  const int pages = PaperPageCount(workers);
  if (progress && !progress(0, pages)) return false;

  const TPaperHeading heading = PaperHeadingOf(header, headerRecNo);
  TPagePainter page(device, heading, pages);
  PaintSummary(page, SummaryLines(header, headerRecNo, list), printedOn);
  if (progress && !progress(1, pages)) return page.Finish(), false;

  const std::vector<double> widths = ColumnWidths(page.Width());
  std::vector<std::string> titles;
  for (const TPaperColumn& column : PaperColumns()) titles.push_back(column.Title);
  const QString title = QString::fromUtf8("لیست حق بیمه کارگران");
  const double rowHeight = page.Line();

  // Rows past the count the sums were made of (appended meanwhile) are left out, so the pages
  // and the totals agree.
  int64_t printed = 0;
  int first = 1;
  TListTableData batch = layout;
  int inBatch = 1;
  for (int number = 2; number <= pages; ++number) {
    double top = page.BeginPage(number, title);
    top = page.Row(top, 1.8 * rowHeight, titles, widths, true, true, true);
    TWorkerSums sums(layout);
    for (int rows = 0; rows < kPaperRowsPerPage && printed < workers;) {
      if (inBatch > batch.RecordCount()) {
        batch = reader.Read(first, kBatchRecords);
        first += batch.RecordCount();
        inBatch = 1;
        if (batch.RecordCount() == 0) break;  // the table shrank meanwhile
      }
      if (!batch.Deleted(inBatch)) {
        top = page.Row(top, rowHeight, PaperRow(batch, inBatch, ++printed), widths, false, false);
        sums.Add(batch, inBatch);
        ++rows;
      }
      ++inBatch;
    }
    const TTotalsRow pageTotals = TotalsRow(sums, "جمع این صفحه", widths);
    top = page.Row(top, rowHeight, pageTotals.Cells, pageTotals.Widths, true, true);
    if (number == pages) {
      const TTotalsRow listTotals = TotalsRow(list, "جمع کل لیست", widths);
      page.Row(top, rowHeight, listTotals.Cells, listTotals.Widths, true, true);
    }
    if (progress && !progress(number, pages)) return page.Finish(), false;
  }
  if (!page.Finish()) throw std::runtime_error("The pages could not be finished.");
  return true;
}
