// The import in steps: find the sheets and their columns, turn every cell into stored bytes,
// write both tables under temporary names, compute the totals from the written rows, check the
// pair, and only then put it in place.
#include "list/sheet_import.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "codec/win1256.h"
#include "list/list_pair.h"
#include "list/list_table_writer.h"
#include "list/sheet_data.h"
#include "list/sheet_fields.h"
#include "list/sheet_layout.h"
#include "list/totals.h"

namespace fs = std::filesystem;

namespace {

// Progress is reported once for every this many worker rows accepted.
constexpr int kProgressStep = 2000;

// Without these the sheet does not make a list.
const char* const kRequiredWorkerFields[] = {"DSW_ID1", "DSW_FNAME", "DSW_LNAME", "DSW_DD",
                                             "DSW_ROOZ", "DSW_MAH", "DSW_MASH"};
// Checked only after the header sheet, the options and the defaults have been merged, whereas the
// worker fields are required as columns of the sheet.
const char* const kRequiredHeaderFields[] = {"DSK_ID", "DSK_NAME", "DSK_FARM", "DSK_YY", "DSK_MM"};

// Header values neither the sheet nor the options give, as the organisation's program writes
// them; the rate is the employer's 20 % and the unemployment insurance's 3 %.
const std::pair<const char*, const char*> kHeaderDefaults[] = {
    {"DSK_KIND", "0"}, {"DSK_LISTNO", "01"}, {"DSK_RATE", "23"},
    {"DSK_PRATE", "0"}, {"DSK_BIMH", "0"},   {"MON_PYM", "000"},
};

// Worker fields a sheet may leave to the header.
const std::pair<const char*, const char*> kFromHeader[] = {
    {"DSW_ID", "DSK_ID"}, {"DSW_YY", "DSK_YY"}, {"DSW_MM", "DSK_MM"}, {"DSW_LISTNO", "DSK_LISTNO"}};

// Titles a sheet may carry for a field besides the grid's: the ones earlier exports wrote
// before the grid's titles were mended.
const std::pair<const char*, const char*> kTitleAliases[] = {
    {"DSW_SEX", "جنیست"},
    {"DSW_TOTL", "جمع دستمزد و مزایای ماهانه مشمولو غیر مشمول"},
    {"DSK_RATE", "جمع حق بیمه"},
    {"DSW_INC", "پایه سنواتی"},
    {"DSK_INC", "جمع پایه سنواتی"},
};

// These two fields take a four-digit year by its last two digits when stored.
bool IsYear(const std::string& field) { return field == "DSK_YY" || field == "DSW_YY"; }

// Only ASCII letters change, so Persian text passes through and field names match in any case.
std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A column of -1 means the finding belongs to no column, and it gets empty letters.
std::string Letters(int column) { return column < 0 ? std::string() : ColumnLetters(column); }

// The list table's columns in a sheet: which sheet column holds which field, and where the
// rows below the titles begin.
struct TColumnMap {
  const TSheet* Sheet = nullptr;
  std::map<std::string, int> ColumnOf;  // field name -> sheet column
  // 1 when only row 1 holds titles; 2 when row 2 holds field names as well.
  std::size_t FirstRow = 0;             // 0-based
  // -1 when the sheet has no column for the field.
  int Column(const std::string& field) const {
    const auto found = ColumnOf.find(field);
    return found == ColumnOf.end() ? -1 : found->second;
  }
  bool Has(const std::string& field) const { return ColumnOf.count(field) > 0; }
};

// Used once per import: ImportList builds it and runs it at once. It keeps references to the
// options and the progress callback, which must outlive it.
class TImporter {
public:
  TImporter(const TImportOptions& options, const TSheetProgress& progress)
      : FOptions(options), FProgress(progress) {}

  // The outcome stays SheetErrors unless a later step changes it. The column mapping needs a
  // worker sheet and no errors so far, the conversion needs no errors after the mapping, and
  // nothing is written while any error stands. Both existing tables are checked before anything is
  // written.
  TImportResult Run(const std::string& sheetFile, const std::string& folder) {
    TImportResult result{TImportOutcome::SheetErrors, {}, {}};
    const fs::path dir(folder);
    result.Files = {(dir / FOptions.HeaderFileName).string(), (dir / FOptions.WorkerFileName).string()};
    ReadSheets(sheetFile);
    if (FWorkerSheet) ChooseLayout(sheetFile);
    if (FWorkerSheet && !HasErrors()) {
      FWorkers = MapColumns(*FWorkerSheet, TListTable::Worker);
      if (FHeaderSheet) FHeader = MapColumns(*FHeaderSheet, TListTable::Header);
      RequireColumns();
    }
    // Every bad cell is reported at once, the header's and the workers'.
    if (!HasErrors()) {
      ConvertHeader();
      ConvertWorkers();
    }
    if (HasErrors()) return Done(result);

    if (!FOptions.Replace) {
      for (const std::string& name : {FOptions.HeaderFileName, FOptions.WorkerFileName}) {
        // dir / "" gives the folder with a trailing separator. A table found under either name, in
        // any case FindListFile matches, ends the import as Exists unless Replace is set.
        if (FindListFile(folder.empty() ? std::string() : (dir / "").string(), name).empty()) continue;
        result.Outcome = TImportOutcome::Exists;
        return Done(result);
      }
    }
    WriteAndCheck(result);
    return Done(result);
  }

private:
  // ---- Findings
  void Add(TSeverity severity, const std::string& rule, const TSheet* sheet, int row, int column,
           const std::string& field, const std::string& value, std::string fa, std::string en) {
    // Rows are 1-based, with 0 for a finding that lies in no sheet. The sheet name and the value
    // are shortened by Excerpt.
    FFindings.push_back({severity, rule, sheet ? Excerpt(sheet->Name) : std::string(), row, Letters(column),
                         field, Excerpt(value), std::move(fa), std::move(en)});
  }
  // Layout faults are always errors; source is the sheet or file the layout came from.
  void Add(const std::string& source, const TLayoutFault& fault) {
    FFindings.push_back({TSeverity::Error, "", Excerpt(source), fault.Place.Row, Letters(fault.Place.Column),
                         fault.Field, Excerpt(fault.Value), fault.MessageFa, fault.MessageEn});
  }
  // Only errors stop the import; notes and other severities do not.
  bool HasErrors() const {
    return std::any_of(FFindings.begin(), FFindings.end(),
                       [](const TSheetFinding& f) { return f.Severity == TSeverity::Error; });
  }
  // The findings are moved out, so this is called once, at the end of Run.
  TImportResult& Done(TImportResult& result) {
    result.Findings = std::move(FFindings);
    return result;
  }

  // ---- Sheets and columns
  void ReadSheets(const std::string& sheetFile) {
    std::string extension = AsciiUpper(fs::path(sheetFile).extension().string());
    if (extension == ".CSV") {
      FCsv = true;
      FBook.Sheets.push_back(ReadCsv(sheetFile));
      if (!FOptions.HeaderSheet.empty()) FBook.Sheets.push_back(ReadCsv(FOptions.HeaderSheet));
      // Both sheets are added before any pointer is taken, so a reallocation of Sheets cannot
      // leave a pointer dangling. For CSV, HeaderSheet names the header file, not a sheet.
      FWorkerSheet = &FBook.Sheets[0];
      if (FBook.Sheets.size() > 1) FHeaderSheet = &FBook.Sheets[1];
      return;
    }
    // FBook is not changed after this, so the pointers into its sheets stay valid. The layout
    // sheet is set aside. The first sheet whose name matches becomes the header, and the first
    // other sheet becomes the workers; later sheets are ignored.
    FBook = ReadXlsx(sheetFile);
    for (const TSheet& sheet : FBook.Sheets) {
      if (sheet.Name == kLayoutSheetName) {
        FLayoutSheet = &sheet;
        continue;
      }
      const bool named = FOptions.HeaderSheet.empty()
                             ? sheet.Name == kHeaderSheetName || AsciiUpper(sheet.Name) == "HEADER"
                             : sheet.Name == FOptions.HeaderSheet;
      if (named && !FHeaderSheet)
        FHeaderSheet = &sheet;
      else if (!FWorkerSheet)
        FWorkerSheet = &sheet;
    }
    // A missing header sheet is an error only when the options name one; otherwise the header
    // values come from the options and the defaults.
    if (!FOptions.HeaderSheet.empty() && !FHeaderSheet)
      Add(TSeverity::Error, "", nullptr, 0, -1, "", FOptions.HeaderSheet,
          "کاربرگی به نام «" + FOptions.HeaderSheet + "» در فایل نیست.",
          "The workbook has no sheet named \"" + FOptions.HeaderSheet + "\".");
    if (!FWorkerSheet)
      Add(TSeverity::Error, "", nullptr, 0, -1, "", "", "کاربرگ کارگران در فایل نیست.",
          "The workbook has no sheet of workers.");
  }

  // ---- Layout
  // The tables' field layout: a list's the options name, else the one the sheets carry, else
  // the newest official layout. One the list writer cannot honour is a fault of the sheet.
  void ChooseLayout(const std::string& sheetFile) {
    // The newest official layout is the start, and it is replaced table by table, in this order of
    // precedence: the list the options name, the layout sheet, then .csvt files. Faults from the
    // layout sheet are reported, but its layout is still taken.
    FHeaderColumns = NewestLayout(TListTable::Header);
    FWorkerColumns = NewestLayout(TListTable::Worker);
    if (!FOptions.LayoutList.empty()) {
      const TListPairFiles files = LocateListPair(FOptions.LayoutList);
      const TLayoutRead read = ReadListLayout(ReadListPair(files));
      TakeLayout(read, TListTable::Header, fs::path(files.HeaderFile).filename().string());
      TakeLayout(read, TListTable::Worker, fs::path(files.WorkerFile).filename().string());
    } else if (FLayoutSheet) {
      const TLayoutRead read = ReadLayoutSheet(*FLayoutSheet);
      for (const TLayoutFault& fault : read.Faults) Add(FLayoutSheet->Name, fault);
      TakeLayout(read, TListTable::Header, FLayoutSheet->Name);
      TakeLayout(read, TListTable::Worker, FLayoutSheet->Name);
    } else if (FCsv) {
      TakeCsvt(CsvtFileName(sheetFile), *FWorkerSheet, TListTable::Worker);
      // The header's .csvt file sits beside the header CSV, which the options name.
      if (FHeaderSheet) TakeCsvt(CsvtFileName(FOptions.HeaderSheet), *FHeaderSheet, TListTable::Header);
    }
  }

  void TakeCsvt(const std::string& csvtFile, const TSheet& sheet, TListTable table) {
    // With no .csvt file the newest layout stays and nothing is reported. A .csvt file with faults
    // is reported and not taken.
    if (!fs::exists(csvtFile)) return;
    const TLayoutRead read = ReadCsvt(ReadCsv(csvtFile), sheet, table);
    const std::string source = fs::path(csvtFile).filename().string();
    for (const TLayoutFault& fault : read.Faults) Add(source, fault);
    if (read.Faults.empty()) TakeLayout(read, table, source);
  }

  // Faults the list writer would hit are reported, yet the columns are still replaced; the
  // reported errors then stop the import before anything is written.
  void TakeLayout(const TLayoutRead& read, TListTable table, const std::string& source) {
    for (const TLayoutFault& fault : LayoutFaults(table, read.Of(table))) Add(source, fault);
    std::vector<TListColumn>& columns = Columns(table);
    columns.clear();
    for (const TLayoutField& field : read.Of(table)) columns.push_back(field.Column);
  }

  std::vector<TListColumn>& Columns(TListTable table) {
    return table == TListTable::Header ? FHeaderColumns : FWorkerColumns;
  }
  const std::vector<TListColumn>& Columns(TListTable table) const {
    return table == TListTable::Header ? FHeaderColumns : FWorkerColumns;
  }
  // nullptr when the layout chosen has no field of that name.
  const TListColumn* ColumnNamed(TListTable table, const std::string& name) const {
    for (const TListColumn& column : Columns(table))
      if (column.Name == name) return &column;
    return nullptr;
  }

  // The layout's field a title cell names, by field name or Persian title; empty when none.
  std::string FieldNamed(TListTable table, const TSheetCell& cell) const {
    // A title is a few words; a longer cell names no field, and is not copied to find that out.
    if (cell.Type != TSheetCell::TType::Text || cell.Text.size() > kExcerptChars) return {};
    // Matches either the upper-cased field name ("dsw_fname" finds DSW_FNAME) or the normalized
    // Persian title. The first column in layout order wins, and the aliases are tried only after
    // that, for fields the layout holds.
    const std::string name = AsciiUpper(cell.Text);
    const std::string title = NormalizedTitle(cell.Text);
    for (const TListColumn& column : Columns(table))
      if (name == column.Name || title == SheetFieldOf(table, column.Name, column.Type).Title) return column.Name;
    for (const auto& [field, alias] : kTitleAliases)
      if (title == alias && ColumnNamed(table, field)) return field;
    return {};
  }

  // Row 1 holds titles; row 2 too when every cell in it names a field (our export's names).
  TColumnMap MapColumns(const TSheet& sheet, TListTable table) {
    TColumnMap columns;
    columns.Sheet = &sheet;
    // Scans the wider of the first two rows, so a names row longer than the titles is still read.
    const std::size_t width = std::max(sheet.Rows.empty() ? 0 : sheet.Rows[0].size(),
                                       sheet.Rows.size() > 1 ? sheet.Rows[1].size() : 0);
    // Row 2 holds names only when at least one of its cells is filled and every filled cell names
    // a field. The export's names row gives FirstRow 2; a data row with a number in it gives
    // FirstRow 1.
    bool secondIsTitles = sheet.Rows.size() > 1;
    bool anyInSecond = false;
    for (std::size_t c = 0; c < width && secondIsTitles; ++c) {
      const TSheetCell& cell = sheet.Cell(1, c);
      if (cell.Type == TSheetCell::TType::Empty) continue;
      anyInSecond = true;
      // A list field the layout leaves out is still a name, not a value.
      secondIsTitles = !FieldNamed(table, cell).empty() ||
                       (cell.Type == TSheetCell::TType::Text && FindSheetField(table, AsciiUpper(cell.Text)));
    }
    secondIsTitles = secondIsTitles && anyInSecond;
    columns.FirstRow = secondIsTitles ? 2 : 1;
    for (std::size_t c = 0; c < width; ++c) {
      // A name in row 2 is preferred over the title in row 1 of the same column.
      std::string field = secondIsTitles ? FieldNamed(table, sheet.Cell(1, c)) : std::string();
      if (field.empty()) field = FieldNamed(table, sheet.Cell(0, c));
      // The note about an unknown column quotes the row 1 title, or the row 2 cell when row 1 is
      // empty there.
      const TSheetCell& title = sheet.Cell(0, c).Type != TSheetCell::TType::Empty ? sheet.Cell(0, c) : sheet.Cell(1, c);
      // When two columns name the same field, the first one is read and the second one draws a
      // note.
      if (!field.empty() && !columns.Has(field)) {
        columns.ColumnOf[field] = static_cast<int>(c);
      } else if (title.Type != TSheetCell::TType::Empty) {
        const std::string t = Excerpt(title.Text);
        Add(TSeverity::Note, "", &sheet, 1, static_cast<int>(c), "", t,
            "ستون «" + t + "» از ستون‌های لیست نیست و خوانده نشد.",
            "The column \"" + t + "\" is not a field of the list; it is left out.");
      }
    }
    return columns;
  }

  // All missing columns are reported in one error, by name in English and by title in Persian. 'C'
  // only matters when the schema lacks the field.
  void RequireColumns() {
    std::string missingEn, missingFa;
    for (const char* field : kRequiredWorkerFields) {
      if (FWorkers.Has(field)) continue;
      missingEn += std::string(missingEn.empty() ? "" : ", ") + field;
      missingFa += std::string(missingFa.empty() ? "" : "، ") +
                   SheetFieldOf(TListTable::Worker, field, 'C').Title;
    }
    if (!missingEn.empty())
      Add(TSeverity::Error, "", FWorkerSheet, 1, -1, "", missingEn,
          "ستون‌های لازم در کاربرگ نیست: " + missingFa + ".",
          "The sheet lacks required columns: " + missingEn + ".");
  }

  // ---- Values
  // The stored bytes of a cell; a finding when it cannot be stored.
  std::string Stored(const TSheetCell& cell, TListTable table, const TListColumn& field,
                     const TSheet* sheet, int row, int column) {
    // A fault yields empty bytes along with the error, so the conversion goes on and every bad
    // cell is reported in one run.
    const TSheetField kind = SheetFieldOf(table, field.Name, field.Type);
    const TStoredCell stored = StoredCellOf(cell, kind.Kind, field.Width, IsYear(field.Name));
    if (!stored.Ok())
      Add(TSeverity::Error, "", sheet, row, column, field.Name, cell.Text,
          kind.Title + ": " + stored.FaultFa, field.Name + ": " + stored.FaultEn);
    return stored.Bytes;
  }

  void ConvertHeader() {
    // operator[] adds an empty value for every layout field, so WriteHeader finds each one. The
    // values are then laid in order: the header sheet's row, the options (which override it) and
    // the defaults.
    for (const TListColumn& column : Columns(TListTable::Header)) FHeaderValues[column.Name];
    std::size_t row = FHeader.FirstRow;
    if (FHeaderSheet) {
      while (row < FHeaderSheet->Rows.size() && IsEmptyRow(*FHeaderSheet, row)) ++row;
      FHeaderRow = static_cast<int>(row) + 1;
      // Every mapped name came from FieldNamed over this layout, so ColumnNamed does not return
      // null here.
      for (const auto& [name, column] : FHeader.ColumnOf)
        FHeaderValues[name] = Stored(FHeaderSheet->Cell(row, column), TListTable::Header,
                                     *ColumnNamed(TListTable::Header, name), FHeaderSheet,
                                     FHeaderRow, column);
    }
    for (const auto& [name, value] : FOptions.HeaderValues) {
      const TListColumn* field = ColumnNamed(TListTable::Header, name);
      // An option naming a field the layout lacks throws rather than becoming a finding.
      if (!field) throw std::invalid_argument("The list's header has no field " + name + ".");
      // An option value is converted like a text cell; the resulting finding has no sheet, row 0
      // and no column.
      FHeaderValues[name] = Stored({TSheetCell::TType::Text, value}, TListTable::Header, *field,
                                   nullptr, 0, -1);
    }
    // A header sheet's empty cell stays empty; only a value given nowhere takes the default.
    for (const auto& [name, value] : kHeaderDefaults)
      if (!FHeader.Has(name) && !FOptions.HeaderValues.count(name)) FHeaderValues[name] = value;
    std::string missingEn, missingFa;
    for (const char* name : kRequiredHeaderFields) {
      if (!FHeaderValues[name].empty()) continue;
      missingEn += std::string(missingEn.empty() ? "" : ", ") + name;
      missingFa += std::string(missingFa.empty() ? "" : "، ") + SheetFieldOf(TListTable::Header, name, 'C').Title;
    }
    if (!missingEn.empty())
      Add(TSeverity::Error, "", FHeaderSheet, FHeaderSheet ? FHeaderRow : 0, -1, "", missingEn,
          "این مقدارهای سربرگ داده نشده است: " + missingFa + ".",
          "The header values are missing: " + missingEn + ".");
  }

  // A row with no cells at all also counts as empty.
  bool IsEmptyRow(const TSheet& sheet, std::size_t row) const {
    const std::vector<TSheetCell>& cells = sheet.Rows[row];
    return std::all_of(cells.begin(), cells.end(),
                       [](const TSheetCell& c) { return c.Type == TSheetCell::TType::Empty; });
  }

  // For each layout field of each non-empty row, the value is taken in this order: the sheet cell,
  // then the header's value (kFromHeader), then "0" for a number field the sheet has no column
  // for. The worker's share is left out of the "0" so that it can be computed from the covered
  // pay.
  void ConvertWorkers() {
    const std::vector<TListColumn>& fields = Columns(TListTable::Worker);
    const TSheet& sheet = *FWorkerSheet;
    const int share = FieldIndex(fields, "DSW_BIME");
    const int covered = FieldIndex(fields, "DSW_MASH");
    // The rows below the titles; progress reports the sheet row index against this, not the count
    // of rows accepted.
    const int total = static_cast<int>(sheet.Rows.size() - std::min(sheet.Rows.size(), FWorkers.FirstRow));
    for (std::size_t row = FWorkers.FirstRow; row < sheet.Rows.size(); ++row) {
      if (IsEmptyRow(sheet, row)) continue;
      std::vector<std::string> values(fields.size());
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const TListColumn& field = fields[i];
        const int column = FWorkers.Column(field.Name);
        if (column >= 0)
          values[i] = Stored(sheet.Cell(row, column), TListTable::Worker, field, &sheet,
                             static_cast<int>(row) + 1, column);
        // A column that is present but empty still takes the header's value for the fields
        // kFromHeader names.
        if (!values[i].empty()) continue;
        for (const auto& [worker, header] : kFromHeader)
          if (field.Name == std::string(worker)) values[i] = FHeaderValues[header];
        if (values[i].empty() && column < 0 && HoldsNumber(TListTable::Worker, field) && static_cast<int>(i) != share)
          values[i] = "0";
      }
      // The worker's share the sheet leaves empty is 7 % of the covered pay (R8).
      if (values[share].empty() && !values[covered].empty())
        values[share] = std::to_string(WorkerShareOf(std::stoll(values[covered])));
      FRows.push_back(std::move(values));
      // Maps record numbers to sheet rows for the checker's findings. With FirstRow 2 and 0-based
      // rows 2, 3 and 5 kept (4 empty), records 1 to 3 point at sheet rows 3, 4 and 6.
      FSheetRows.push_back(static_cast<int>(row) + 1);
      if (FProgress && FRows.size() % kProgressStep == 0) FProgress(static_cast<int>(row), total);
    }
  }

  static int FieldIndex(const std::vector<TListColumn>& fields, const std::string& name) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (name == fields[i].Name) return static_cast<int>(i);
    return -1;
  }

  static bool HoldsNumber(TListTable table, const TListColumn& field) {
    const TSheetKind kind = SheetFieldOf(table, field.Name, field.Type).Kind;
    return kind == TSheetKind::Count || kind == TSheetKind::Amount;
  }

  // ---- Writing
  void WriteHeader(const std::string& fileName) {
    // Writes one record in layout order; a field with no value is written empty.
    TListTableWriter writer(fileName, Columns(TListTable::Header));
    std::vector<std::string> values;
    for (const TListColumn& field : Columns(TListTable::Header)) values.push_back(FHeaderValues[field.Name]);
    writer.Append(values);
    writer.Close();
  }

  // The totals of the written rows into the header values; a finding for each that its field
  // cannot hold.
  void PutTotals(const TListPair& pair) {
    // The computed totals replace whatever the sheet or the options gave for those header fields.
    // The employer's share is 20 % taken worker by worker and summed, while the unemployment
    // insurance is 3 % of the summed pay taken once: pays of 10,000,000 and 5,000,000 give
    // 3,000,000 and 450,000.
    for (const TListTotal& total : ComputeTotals(pair)) SetTotal(total.HeaderField, total.Computed);
    // The employer's share and the unemployment insurance are the rates of the covered pay
    // unless the sheet says otherwise (exemptions).
    int64_t employer = 0, covered = 0;
    const int column = pair.Worker.ColumnOf("DSW_MASH");
    for (int recNo = 1; recNo <= pair.Worker.RecordCount(); ++recNo) {
      const int64_t pay = pair.Worker.Number(recNo, column).value_or(0);
      employer += PercentOf(pay, 20);
      covered += pay;
    }
    if (FHeaderValues["DSK_TKOSO"].empty()) SetTotal("DSK_TKOSO", employer);
    if (FHeaderValues["DSK_BIC"].empty()) SetTotal("DSK_BIC", PercentOf(covered, 3));
  }

  // A total too wide for its field is still stored, along with an error, and that error stops
  // WriteAndCheck before the header is rewritten. A field the layout lacks gets no width check and
  // is not written.
  void SetTotal(const std::string& name, int64_t value) {
    const TListColumn* field = ColumnNamed(TListTable::Header, name);
    const std::string digits = std::to_string(value);
    if (field && static_cast<int>(digits.size()) > field->Width) {
      const std::string title = SheetFieldOf(TListTable::Header, name, 'N').Title;
      Add(TSeverity::Error, "", FHeaderSheet, FHeaderSheet ? FHeaderRow : 0, FHeader.Column(name), name, digits,
          title + ": جمع " + digits + " در " + std::to_string(field->Width) + " رقم جا نمی‌گیرد.",
          name + ": the total " + digits + " does not fit its " + std::to_string(field->Width) + " digits.");
    }
    FHeaderValues[name] = digits;
  }

  // The order matters. The workers are written and FRows is freed, the header is written without
  // totals, and the pair is read back so that the totals come from the bytes actually stored. The
  // header is then written again with the totals and checked, and the findings are mapped to sheet
  // cells. TDropParts removes both temporaries on every exit; after the renames there is nothing
  // left for it to remove.
  void WriteAndCheck(TImportResult& result) {
    // Temporary names beside the final ones: a failure leaves the folder as it was.
    const std::string headerPart = result.Files.HeaderFile + ".part";
    const std::string workerPart = result.Files.WorkerFile + ".part";
    struct TDropParts {
      std::string A, B;
      ~TDropParts() {
        std::error_code ignored;
        fs::remove(A, ignored);
        fs::remove(B, ignored);
      }
    } drop{headerPart, workerPart};

    const fs::path folder = fs::path(result.Files.WorkerFile).parent_path();
    if (!folder.empty()) fs::create_directories(folder);
    {
      TListTableWriter workers(workerPart, Columns(TListTable::Worker));
      for (const std::vector<std::string>& row : FRows) workers.Append(row);
      workers.Close();
    }
    FRows.clear();
    WriteHeader(headerPart);
    TListPair pair = ReadListPair({headerPart, workerPart});
    PutTotals(pair);
    if (HasErrors()) return;
    WriteHeader(headerPart);
    pair.Header = TListTableData::Read(headerPart);

    for (const TFinding& f : CheckList(pair)) {
      const bool worker = f.Table == TListTable::Worker;
      const TColumnMap& columns = worker ? FWorkers : FHeader;
      const TSheet* sheet = worker ? FWorkerSheet : FHeaderSheet;
      const int row = worker ? FSheetRows[f.RecNo - 1] : (FHeaderSheet ? FHeaderRow : 0);
      Add(f.Severity, f.Rule, sheet, row, columns.Column(f.Field), f.Field, f.Value, f.MessageFa, f.MessageEn);
    }
    // With Force the tables are put in place whatever the checker found; otherwise any finding
    // that is not a note holds them back.
    if (NeedsGoAhead(FFindings) && !FOptions.Force) {
      result.Outcome = TImportOutcome::Findings;
      return;
    }
    Replace(workerPart, result.Files.WorkerFile);
    Replace(headerPart, result.Files.HeaderFile);
    result.Outcome = TImportOutcome::Written;
  }

  // Moves a finished table into place, removing an older table of that name in another case.
  static void Replace(const std::string& part, const std::string& fileName) {
    // Removes an existing table whose name differs only in case, so that the two do not end up
    // side by side on a case-sensitive file system. The remove's error is overwritten by the
    // rename, which clears the error code when it succeeds.
    const fs::path path(fileName);
    const std::string folder = path.has_parent_path() ? (path.parent_path() / "").string() : std::string();
    const std::string existing = FindListFile(folder, path.filename().string());
    std::error_code error;
    if (!existing.empty() && existing != path.filename().string()) fs::remove(folder + existing, error);
    fs::rename(part, fileName, error);
    if (error) throw std::runtime_error("Cannot write \"" + fileName + "\": " + error.message());
  }

  const TImportOptions& FOptions;
  const TSheetProgress& FProgress;
  std::vector<TSheetFinding> FFindings;
  // Owns the sheets that FWorkerSheet, FHeaderSheet and FLayoutSheet point into.
  TWorkbook FBook;
  const TSheet* FWorkerSheet = nullptr;
  const TSheet* FHeaderSheet = nullptr;
  const TSheet* FLayoutSheet = nullptr;
  bool FCsv = false;
  std::vector<TListColumn> FHeaderColumns, FWorkerColumns;  // the tables' layout
  TColumnMap FWorkers, FHeader;
  int FHeaderRow = 0;  // the header sheet's row of values, 1-based
  std::map<std::string, std::string> FHeaderValues;
  // The stored bytes of each accepted worker, in layout order; cleared once the workers' table is
  // written.
  std::vector<std::vector<std::string>> FRows;
  std::vector<int> FSheetRows;  // each worker's sheet row, 1-based
};

}  // namespace

TImportResult ImportList(const std::string& sheetFile, const std::string& folder,
                         const TImportOptions& options, const TSheetProgress& progress) {
  return TImporter(options, progress).Run(sheetFile, folder);
}

// An empty list needs no go-ahead.
bool NeedsGoAhead(const std::vector<TSheetFinding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const TSheetFinding& f) { return f.Severity != TSeverity::Note; });
}
