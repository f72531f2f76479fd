// Writing the two tables of a pair as sheets: one view of a table (its columns as sheet fields,
// its live rows) that the workbook and the CSV writers walk.
#include "list/sheet_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "list/sheet_fields.h"
#include "list/sheet_layout.h"

namespace fs = std::filesystem;

namespace {

// Columns are never made wider than this many characters, however long a value.
constexpr double kMaxColumnWidth = 60;
// Progress is reported once for every this many rows written, counted across all sheets or files
// of one export; each export also reports once more at the end.
constexpr int kProgressStep = 2000;

// Pairs the sheet's view of a field with that field's index among the table data's columns. The
// view builds one per data column, in data order, so a sheet column's index and its data column
// are the same.
struct TSheetColumn {
  TSheetField Field;
  int Column;  // in the table data
};

// A table as a sheet shows it.
struct TSheetView {
  // Held by reference: the view must not outlive the table data it was built from, which the
  // export functions keep alive for the whole write.
  const TListTableData& Data;
  std::vector<TSheetColumn> Columns;
  // 1-based record numbers; body row r of the sheet shows record RecNos[r].
  std::vector<int> RecNos;  // the rows, in record order

  // Builds one column for every data column. SheetFieldOf gives each one its title and kind, from
  // the schema when it knows the name and otherwise from the column's type letter.
  TSheetView(const TListTableData& data, TListTable table, std::vector<int> recNos)
      : Data(data), RecNos(std::move(recNos)) {
    for (int i = 0; i < static_cast<int>(data.Columns().size()); ++i) {
      const TListTableData::TColumn& column = data.Columns()[i];
      Columns.push_back({SheetFieldOf(table, column.Name, column.Type), i});
    }
  }
  // Maps a body row to its record and a sheet column to its data column, then formats the stored
  // text by the column's kind. With RecNos {1, 3}, Value(1, c) reads record 3.
  TSheetValue Value(int row, int column) const {
    return SheetValueOf(Data, RecNos[row], Columns[column].Column, Columns[column].Field.Kind);
  }
};

// Only the record HeaderRecNo names goes in; a zero or negative number gives a header sheet with
// its title rows and no row of values.
TSheetView HeaderView(const TListPair& pair) {
  std::vector<int> rows;
  if (pair.HeaderRecNo() > 0) rows.push_back(pair.HeaderRecNo());
  return TSheetView(pair.Header, TListTable::Header, std::move(rows));
}

// Deleted records are skipped. For five records with 2 and 4 deleted, RecNos is {1, 3, 5}, and
// these land on sheet rows 3 to 5 below the two title rows.
TSheetView WorkerView(const TListPair& pair) {
  std::vector<int> rows;
  for (int recNo = 1; recNo <= pair.Worker.RecordCount(); ++recNo)
    if (!pair.Worker.Deleted(recNo)) rows.push_back(recNo);
  return TSheetView(pair.Worker, TListTable::Worker, std::move(rows));
}

// Characters (code points) of UTF-8 text.
std::size_t CharCount(const std::string& text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each code point counts
  // once: a two-byte Persian letter counts as 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Characters an amount takes with its thousands separators.
std::size_t AmountWidth(int64_t number) {
  // Adds one separator for each full group of three digits after the first, plus one for a minus
  // sign. 1234567 gives 7 + 2 = 9 ("1,234,567"), -1234 gives 4 + 1 + 1 = 6, and 0 gives 1.
  const std::size_t digits = std::to_string(number < 0 ? -number : number).size();
  return digits + (digits - 1) / 3 + (number < 0);
}

// ---- The workbook

class TWorkbookWriter {
public:
  // In constant-memory mode libxlsxwriter writes rows strictly in order and flushes each one when
  // the next begins, so everything a row needs must be set before its cells. The "@" text format
  // keeps codes with leading zeros as text, "0" shows counts ungrouped and "#,##0" groups amounts.
  TWorkbookWriter(const std::string& fileName, const TSheetProgress& progress, int total)
      : FProgress(progress), FTotal(total) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as written: 100,000 workers fit
    FBook = workbook_new_opt(fileName.c_str(), &options);
    if (!FBook) throw std::runtime_error("Cannot create the workbook \"" + fileName + "\".");
    FTitle = workbook_add_format(FBook);
    format_set_bold(FTitle);
    format_set_text_wrap(FTitle);
    format_set_align(FTitle, LXW_ALIGN_VERTICAL_TOP);
    FName = workbook_add_format(FBook);
    format_set_font_size(FName, 7);
    format_set_font_color(FName, LXW_COLOR_GRAY);
    FText = workbook_add_format(FBook);
    format_set_num_format(FText, "@");
    FCount = workbook_add_format(FBook);
    format_set_num_format(FCount, "0");
    FAmount = workbook_add_format(FBook);
    format_set_num_format(FAmount, "#,##0");
  }
  // Closes the workbook when Close was never reached, for example after an exception. Close sets
  // FBook to null, so the workbook is never closed twice.
  ~TWorkbookWriter() {
    if (FBook) workbook_close(FBook);
  }

  // The order is fixed by constant-memory mode: column widths and formats first, then row 0
  // (titles), row 1 (field names) and the records from row 2 on. Freezing at row 2 keeps both
  // title rows in view.
  void AddSheet(const char* name, const TSheetView& view) {
    lxw_worksheet* sheet = workbook_add_worksheet(FBook, name);
    worksheet_right_to_left(sheet);
    worksheet_freeze_panes(sheet, 2, 0);
    // Widths and column formats go before the first row: rows leave memory as they are written.
    for (int c = 0; c < static_cast<int>(view.Columns.size()); ++c)
      worksheet_set_column(sheet, c, c, FittedWidth(view, c), Format(view.Columns[c].Field.Kind));
    // In row order, each row's height before its cells.
    for (int c = 0; c < static_cast<int>(view.Columns.size()); ++c)
      worksheet_write_string(sheet, 0, c, view.Columns[c].Field.Title.c_str(), FTitle);
    // Row 1 is 10 points high and takes the small grey format; its height has to be set before its
    // first cell is written.
    worksheet_set_row(sheet, 1, 10, FName);
    for (int c = 0; c < static_cast<int>(view.Columns.size()); ++c)
      worksheet_write_string(sheet, 1, c, view.Columns[c].Field.Name.c_str(), FName);
    // Body row r goes to worksheet row r + 2, below the two title rows.
    for (int r = 0; r < static_cast<int>(view.RecNos.size()); ++r) {
      for (int c = 0; c < static_cast<int>(view.Columns.size()); ++c) {
        const TSheetValue value = view.Value(r, c);
        lxw_format* format = Format(view.Columns[c].Field.Kind);
        // A number becomes a numeric cell, and a double holds whole numbers exactly up to 2^53. An
        // empty text writes no cell at all, so the cell stays blank under its column format.
        if (value.Number)
          worksheet_write_number(sheet, r + 2, c, static_cast<double>(*value.Number), format);
        else if (!value.Text.empty())
          worksheet_write_string(sheet, r + 2, c, value.Text.c_str(), format);
      }
      // Progress counts rows, not cells.
      Advance();
    }
  }

  // The tables' field layout, for the import to give back the same tables.
  void AddLayoutSheet(const TListPair& pair) {
    // The layout sheet is hidden. Row 0 holds kLayoutTitles, then there is one row per column, all
    // header columns before all worker columns: table word, name, type letter, width and decimals.
    // The import finds this sheet by kLayoutSheetName.
    lxw_worksheet* sheet = workbook_add_worksheet(FBook, kLayoutSheetName);
    worksheet_hide(sheet);
    for (int c = 0; c < static_cast<int>(std::size(kLayoutTitles)); ++c)
      worksheet_write_string(sheet, 0, c, kLayoutTitles[c], FTitle);
    int row = 1;
    const std::pair<TListTable, const TListTableData*> tables[] = {{TListTable::Header, &pair.Header},
                                                                   {TListTable::Worker, &pair.Worker}};
    for (const auto& [table, data] : tables) {
      for (const TListColumn& column : ColumnsOf(*data)) {
        worksheet_write_string(sheet, row, 0, LayoutTableWord(table).c_str(), nullptr);
        worksheet_write_string(sheet, row, 1, column.Name.c_str(), nullptr);
        // The type letter is written as a one-character string cell.
        worksheet_write_string(sheet, row, 2, std::string(1, column.Type).c_str(), nullptr);
        worksheet_write_number(sheet, row, 3, column.Width, nullptr);
        worksheet_write_number(sheet, row, 4, column.Decimals, nullptr);
        ++row;
      }
    }
  }

  // Closing is what assembles the file. FBook is set to null before the error check so that the
  // destructor does not close it again after this throws.
  void Close(const std::string& fileName) {
    const lxw_error error = workbook_close(FBook);
    FBook = nullptr;
    if (error != LXW_NO_ERROR)
      throw std::runtime_error("Cannot write the workbook \"" + fileName + "\": " +
                               lxw_strerror(error));
  }

private:
  // Persian, Date and Text columns all take the "@" text format.
  lxw_format* Format(TSheetKind kind) const {
    if (kind == TSheetKind::Amount) return FAmount;
    if (kind == TSheetKind::Count) return FCount;
    return FText;
  }

  // Makes a second pass over the column's values, apart from the write. The width starts at the
  // field name's length, at least 6, then grows to the widest value and to half the title rounded
  // up, plus 2 for padding, and is capped at kMaxColumnWidth. Example: name DSW_MASH (8), widest
  // amount 123456789012 (15 with separators), a 30-character title (15) give 15 + 2 = 17.
  double FittedWidth(const TSheetView& view, int c) const {
    const TSheetField& field = view.Columns[c].Field;
    std::size_t chars = std::max<std::size_t>(field.Name.size(), 6);
    for (int r = 0; r < static_cast<int>(view.RecNos.size()); ++r) {
      const TSheetValue value = view.Value(r, c);
      chars = std::max(chars, value.Number ? AmountWidth(*value.Number) : CharCount(value.Text));
    }
    // A long title wraps over two lines rather than widening the column.
    chars = std::max(chars, (CharCount(field.Title) + 1) / 2);
    return std::min(kMaxColumnWidth, static_cast<double>(chars) + 2);
  }

  // FDone runs across both data sheets, so the header's one row counts toward the next report of
  // the worker rows.
  void Advance() {
    if (++FDone % kProgressStep == 0 && FProgress) FProgress(FDone, FTotal);
  }

  lxw_workbook* FBook = nullptr;
  lxw_format *FTitle, *FName, *FText, *FCount, *FAmount;
  // A reference: the caller's callback must outlive the writer.
  const TSheetProgress& FProgress;
  int FTotal;
  int FDone = 0;
};

// A file written under a temporary name beside its final one and renamed into place when
// complete; dropped when anything fails before.
class TFileInPlace {
public:
  // The temporary sits beside the final file under the same name plus ".part", on the same file
  // system, so the rename in Complete stays within one folder.
  explicit TFileInPlace(const std::string& fileName)
      : FFinal(fileName), FTemporary(fileName + ".part") {}
  // Errors are ignored so that the destructor never throws, even while an exception is unwinding.
  ~TFileInPlace() {
    std::error_code ignored;
    if (!FDone) fs::remove(FTemporary, ignored);
  }
  const std::string& Temporary() const { return FTemporary; }
  // std::filesystem::rename replaces an existing file at the final name. FDone is set only after
  // the rename succeeds, so a failed rename still lets the destructor remove the temporary.
  void Complete() {
    std::error_code error;
    fs::rename(FTemporary, FFinal, error);
    if (error) throw std::runtime_error("Cannot write \"" + FFinal + "\": " + error.message());
    FDone = true;
  }

private:
  std::string FFinal, FTemporary;
  bool FDone = false;
};

// ---- CSV

void AppendCsvField(std::string& line, const std::string& text) {
  // A field is quoted only when it holds a comma, a quote, CR or LF; inside the quotes each quote
  // is doubled, so 12"3 becomes "12""3".
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    line += text;
    return;
  }
  line += '"';
  for (const char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

// Fields are joined by commas and the row ends in CR LF; an empty vector gives a bare CR LF.
void AppendCsvRow(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvField(out, fields[i]);
  }
  out += "\r\n";
}

// The layout file goes through its own temporary, so a failed write leaves no partial .csvt file
// behind.
void WriteCsvt(const std::string& fileName, const std::vector<TListColumn>& columns) {
  TFileInPlace file(fileName);
  std::ofstream out(file.Temporary(), std::ios::binary | std::ios::trunc);
  out << CsvtLine(columns);
  // Closing before the check makes a failed final flush show up in the stream state.
  out.close();
  if (!out) throw std::runtime_error("Cannot write \"" + fileName + "\".");
  file.Complete();
}

// done is shared between the two CSV files, so progress keeps counting from the workers' file into
// the header's. The .csvt file is written before this CSV's rename, so a failure there leaves the
// CSV's temporary to be dropped.
void WriteCsv(const std::string& fileName, const TSheetView& view, bool titleRows,
              const TSheetProgress& progress, int& done, int total) {
  TFileInPlace file(fileName);
  std::ofstream out(file.Temporary(), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot create \"" + fileName + "\".");
  // The UTF-8 byte-order mark goes first, and the title rows are appended to the same buffer and
  // written out with it.
  std::string line = "\xEF\xBB\xBF";
  // One vector of fields, refilled for every row.
  std::vector<std::string> fields(view.Columns.size());
  if (titleRows) {
    for (std::size_t c = 0; c < fields.size(); ++c) fields[c] = view.Columns[c].Field.Title;
    AppendCsvRow(line, fields);
    for (std::size_t c = 0; c < fields.size(); ++c) fields[c] = view.Columns[c].Field.Name;
    AppendCsvRow(line, fields);
  }
  out << line;
  for (int r = 0; r < static_cast<int>(view.RecNos.size()); ++r) {
    for (std::size_t c = 0; c < fields.size(); ++c) {
      TSheetValue value = view.Value(r, static_cast<int>(c));
      // Numbers come out as plain digits with an optional minus and no separators. The text is
      // moved out of the value, since the value is discarded after this.
      fields[c] = value.Number ? std::to_string(*value.Number) : std::move(value.Text);
    }
    line.clear();
    AppendCsvRow(line, fields);
    out << line;
    if (++done % kProgressStep == 0 && progress) progress(done, total);
  }
  out.close();
  if (!out) throw std::runtime_error("Cannot write \"" + fileName + "\".");
  // The layout of this view's table goes beside the file, under the name CsvtFileName derives from
  // it.
  WriteCsvt(CsvtFileName(fileName), ColumnsOf(view.Data));
  file.Complete();
}

}  // namespace

// total counts the rows of both data sheets. The TFileInPlace is declared before the writer, so on
// an exception the writer is destroyed first, closing the workbook onto the temporary, and only
// then is the temporary removed. The final progress call always comes, even for fewer rows than
// kProgressStep.
void ExportListXlsx(const TListPair& pair, const std::string& fileName,
                    const TSheetProgress& progress) {
  const TSheetView header = HeaderView(pair);
  const TSheetView workers = WorkerView(pair);
  const int total = static_cast<int>(header.RecNos.size() + workers.RecNos.size());
  TFileInPlace file(fileName);
  TWorkbookWriter book(file.Temporary(), progress, total);
  book.AddSheet(kHeaderSheetName, header);
  book.AddSheet(kWorkerSheetName, workers);
  book.AddLayoutSheet(pair);
  book.Close(fileName);
  file.Complete();
  if (progress) progress(total, total);
}

// With no extension the suffixes go at the end: "out/march" gives "out/march_workers" and
// "out/march_header".
std::vector<std::string> CsvFileNames(const std::string& fileName, const TCsvOptions& options) {
  if (options.WorkersOnly) return {fileName};
  const fs::path path(fileName);
  const fs::path stem = path.parent_path() / path.stem();
  const std::string extension = path.extension().string();
  return {stem.string() + "_workers" + extension, stem.string() + "_header" + extension};
}

// The workers' file is written first, then the header's. When only the workers are wanted, the
// header row is left out of the total.
void ExportListCsv(const TListPair& pair, const std::string& fileName, const TCsvOptions& options,
                   const TSheetProgress& progress) {
  const std::vector<std::string> names = CsvFileNames(fileName, options);
  const TSheetView workers = WorkerView(pair);
  const TSheetView header = HeaderView(pair);
  const int total = static_cast<int>(workers.RecNos.size() +
                                     (options.WorkersOnly ? 0 : header.RecNos.size()));
  int done = 0;
  WriteCsv(names[0], workers, options.TitleRows, progress, done, total);
  if (!options.WorkersOnly) WriteCsv(names[1], header, options.TitleRows, progress, done, total);
  if (progress) progress(total, total);
}
