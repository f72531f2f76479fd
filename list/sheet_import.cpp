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
#include "list/totals.h"

namespace fs = std::filesystem;

namespace {

constexpr int kProgressStep = 2000;

// Without these the sheet does not make a list.
const char* const kRequiredWorkerFields[] = {"DSW_ID1", "DSW_FNAME", "DSW_LNAME", "DSW_DD",
                                             "DSW_ROOZ", "DSW_MAH", "DSW_MASH"};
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

// Titles people type for a field besides the grid's (whose "جنیست" is a misspelling).
const std::pair<const char*, const char*> kTitleAliases[] = {{"DSW_SEX", "جنسیت"}};

bool IsYear(const std::string& field) { return field == "DSK_YY" || field == "DSW_YY"; }

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Letters(int column) { return column < 0 ? std::string() : ColumnLetters(column); }

// The list table's columns in a sheet: which sheet column holds which field, and where the
// rows below the titles begin.
struct TLayout {
  const TSheet* Sheet = nullptr;
  std::map<std::string, int> ColumnOf;  // field name -> sheet column
  std::size_t FirstRow = 0;             // 0-based
  int Column(const std::string& field) const {
    const auto found = ColumnOf.find(field);
    return found == ColumnOf.end() ? -1 : found->second;
  }
  bool Has(const std::string& field) const { return ColumnOf.count(field) > 0; }
};

class TImporter {
public:
  TImporter(const TImportOptions& options, const TSheetProgress& progress)
      : FOptions(options), FProgress(progress) {}

  TImportResult Run(const std::string& sheetFile, const std::string& folder) {
    TImportResult result{TImportOutcome::SheetErrors, {}, {}};
    const fs::path dir(folder);
    result.Files = {(dir / FOptions.HeaderFileName).string(), (dir / FOptions.WorkerFileName).string()};
    ReadSheets(sheetFile);
    if (FWorkerSheet) {
      FWorkers = Layout(*FWorkerSheet, TListTable::Worker);
      if (FHeaderSheet) FHeader = Layout(*FHeaderSheet, TListTable::Header);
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
    FFindings.push_back({severity, rule, sheet ? sheet->Name : std::string(), row, Letters(column),
                         field, value, std::move(fa), std::move(en)});
  }
  bool HasErrors() const {
    return std::any_of(FFindings.begin(), FFindings.end(),
                       [](const TSheetFinding& f) { return f.Severity == TSeverity::Error; });
  }
  TImportResult& Done(TImportResult& result) {
    result.Findings = std::move(FFindings);
    return result;
  }

  // ---- Sheets and columns
  void ReadSheets(const std::string& sheetFile) {
    std::string extension = AsciiUpper(fs::path(sheetFile).extension().string());
    if (extension == ".CSV") {
      FBook.Sheets.push_back(ReadCsv(sheetFile));
      if (!FOptions.HeaderSheet.empty()) FBook.Sheets.push_back(ReadCsv(FOptions.HeaderSheet));
      FWorkerSheet = &FBook.Sheets[0];
      if (FBook.Sheets.size() > 1) FHeaderSheet = &FBook.Sheets[1];
      return;
    }
    FBook = ReadXlsx(sheetFile);
    for (const TSheet& sheet : FBook.Sheets) {
      const bool named = FOptions.HeaderSheet.empty()
                             ? sheet.Name == kHeaderSheetName || AsciiUpper(sheet.Name) == "HEADER"
                             : sheet.Name == FOptions.HeaderSheet;
      if (named && !FHeaderSheet)
        FHeaderSheet = &sheet;
      else if (!FWorkerSheet)
        FWorkerSheet = &sheet;
    }
    if (!FOptions.HeaderSheet.empty() && !FHeaderSheet)
      Add(TSeverity::Error, "", nullptr, 0, -1, "", FOptions.HeaderSheet,
          "کاربرگی به نام «" + FOptions.HeaderSheet + "» در فایل نیست.",
          "The workbook has no sheet named \"" + FOptions.HeaderSheet + "\".");
    if (!FWorkerSheet)
      Add(TSeverity::Error, "", nullptr, 0, -1, "", "", "کاربرگ کارگران در فایل نیست.",
          "The workbook has no sheet of workers.");
  }

  // The field a title cell names, by field name or Persian title; nullptr when none.
  static const TListField* FieldNamed(TListTable table, const TSheetCell& cell) {
    if (cell.Type != TSheetCell::TType::Text) return nullptr;
    const std::string name = AsciiUpper(cell.Text);
    const std::string title = NormalizedTitle(cell.Text);
    for (const auto fields : {ListFields(table), ListExtraFields(table)})
      for (const TListField& field : fields)
        if (name == field.Name || title == SheetFieldOf(table, field.Name, field.Type).Title) return &field;
    for (const auto& [field, alias] : kTitleAliases)
      if (title == alias) return FindSheetField(table, field);
    return nullptr;
  }

  // Row 1 holds titles; row 2 too when every cell in it names a field (our export's names).
  TLayout Layout(const TSheet& sheet, TListTable table) {
    TLayout layout;
    layout.Sheet = &sheet;
    const std::size_t width = std::max(sheet.Rows.empty() ? 0 : sheet.Rows[0].size(),
                                       sheet.Rows.size() > 1 ? sheet.Rows[1].size() : 0);
    bool secondIsTitles = sheet.Rows.size() > 1;
    bool anyInSecond = false;
    for (std::size_t c = 0; c < width && secondIsTitles; ++c) {
      const TSheetCell& cell = sheet.Cell(1, c);
      if (cell.Type == TSheetCell::TType::Empty) continue;
      anyInSecond = true;
      secondIsTitles = FieldNamed(table, cell) != nullptr;
    }
    secondIsTitles = secondIsTitles && anyInSecond;
    layout.FirstRow = secondIsTitles ? 2 : 1;
    for (std::size_t c = 0; c < width; ++c) {
      const TListField* field = secondIsTitles ? FieldNamed(table, sheet.Cell(1, c)) : nullptr;
      if (!field) field = FieldNamed(table, sheet.Cell(0, c));
      const TSheetCell& title = sheet.Cell(0, c).Type != TSheetCell::TType::Empty ? sheet.Cell(0, c) : sheet.Cell(1, c);
      if (field && !layout.Has(field->Name)) {
        layout.ColumnOf[field->Name] = static_cast<int>(c);
      } else if (title.Type != TSheetCell::TType::Empty) {
        const std::string& t = title.Text;
        Add(TSeverity::Note, "", &sheet, 1, static_cast<int>(c), "", t,
            "ستون «" + t + "» از ستون‌های لیست نیست و خوانده نشد.",
            "The column \"" + t + "\" is not a field of the list; it is left out.");
      }
    }
    return layout;
  }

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
  std::string Stored(const TSheetCell& cell, TListTable table, const TListField& field,
                     const TSheet* sheet, int row, int column) {
    const TSheetField kind = SheetFieldOf(table, field.Name, field.Type);
    const TStoredCell stored = StoredCellOf(cell, kind.Kind, field.Width, IsYear(field.Name));
    if (!stored.Ok())
      Add(TSeverity::Error, "", sheet, row, column, field.Name, cell.Text,
          kind.Title + ": " + stored.FaultFa, std::string(field.Name) + ": " + stored.FaultEn);
    return stored.Bytes;
  }

  // The header fields the new table has: the schema's, and the extra sums the sheets carry.
  std::vector<const TListField*> HeaderFields() const {
    std::vector<const TListField*> fields;
    for (const TListField& field : ListFields(TListTable::Header)) fields.push_back(&field);
    const TListField* workerExtras = ListExtraFields(TListTable::Worker).data();
    const std::span<const TListField> extras = ListExtraFields(TListTable::Header);
    for (std::size_t i = 0; i < extras.size(); ++i)
      if (FHeader.Has(extras[i].Name) || FWorkers.Has(workerExtras[i].Name)) fields.push_back(&extras[i]);
    return fields;
  }

  std::vector<const TListField*> WorkerFields() const {
    std::vector<const TListField*> fields;
    for (const TListField& field : ListFields(TListTable::Worker)) fields.push_back(&field);
    for (const TListField& field : ListExtraFields(TListTable::Worker))
      if (FWorkers.Has(field.Name)) fields.push_back(&field);
    return fields;
  }

  void ConvertHeader() {
    for (const TListField* field : HeaderFields()) FHeaderValues[field->Name];
    std::size_t row = FHeader.FirstRow;
    if (FHeaderSheet) {
      while (row < FHeaderSheet->Rows.size() && IsEmptyRow(*FHeaderSheet, row)) ++row;
      FHeaderRow = static_cast<int>(row) + 1;
      for (const auto& [name, column] : FHeader.ColumnOf)
        FHeaderValues[name] = Stored(FHeaderSheet->Cell(row, column), TListTable::Header,
                                     *FindSheetField(TListTable::Header, name), FHeaderSheet,
                                     FHeaderRow, column);
    }
    for (const auto& [name, value] : FOptions.HeaderValues) {
      const TListField* field = FindSheetField(TListTable::Header, name);
      if (!field) throw std::invalid_argument("No header field " + name + ".");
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

  bool IsEmptyRow(const TSheet& sheet, std::size_t row) const {
    const std::vector<TSheetCell>& cells = sheet.Rows[row];
    return std::all_of(cells.begin(), cells.end(),
                       [](const TSheetCell& c) { return c.Type == TSheetCell::TType::Empty; });
  }

  void ConvertWorkers() {
    const std::vector<const TListField*> fields = WorkerFields();
    const TSheet& sheet = *FWorkerSheet;
    const int share = FieldIndex(fields, "DSW_BIME");
    const int covered = FieldIndex(fields, "DSW_MASH");
    const int total = static_cast<int>(sheet.Rows.size() - std::min(sheet.Rows.size(), FWorkers.FirstRow));
    for (std::size_t row = FWorkers.FirstRow; row < sheet.Rows.size(); ++row) {
      if (IsEmptyRow(sheet, row)) continue;
      std::vector<std::string> values(fields.size());
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const TListField& field = *fields[i];
        const int column = FWorkers.Column(field.Name);
        if (column >= 0)
          values[i] = Stored(sheet.Cell(row, column), TListTable::Worker, field, &sheet,
                             static_cast<int>(row) + 1, column);
        if (!values[i].empty()) continue;
        for (const auto& [worker, header] : kFromHeader)
          if (field.Name == std::string(worker)) values[i] = FHeaderValues[header];
        if (values[i].empty() && column < 0 && field.Type == 'N' && static_cast<int>(i) != share)
          values[i] = "0";
      }
      // The worker's share the sheet leaves empty is 7 % of the covered pay (R8).
      if (values[share].empty() && !values[covered].empty())
        values[share] = std::to_string(WorkerShareOf(std::stoll(values[covered])));
      FRows.push_back(std::move(values));
      FSheetRows.push_back(static_cast<int>(row) + 1);
      if (FProgress && FRows.size() % kProgressStep == 0) FProgress(static_cast<int>(row), total);
    }
    FWorkerFields = fields;
  }

  static int FieldIndex(const std::vector<const TListField*>& fields, const std::string& name) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (name == fields[i]->Name) return static_cast<int>(i);
    return -1;
  }

  // ---- Writing
  static std::vector<TListColumn> Columns(const std::vector<const TListField*>& fields) {
    std::vector<TListColumn> columns;
    for (const TListField* field : fields) columns.push_back({field->Name, field->Type, field->Width});
    return columns;
  }

  void WriteHeader(const std::string& fileName, const std::vector<const TListField*>& fields) {
    TListTableWriter writer(fileName, Columns(fields));
    std::vector<std::string> values;
    for (const TListField* field : fields) values.push_back(FHeaderValues[field->Name]);
    writer.Append(values);
    writer.Close();
  }

  // The totals of the written rows into the header values; a finding for each that its field
  // cannot hold.
  void PutTotals(const TListPair& pair, const std::vector<const TListField*>& fields) {
    for (const TListTotal& total : ComputeTotals(pair)) SetTotal(total.HeaderField, total.Computed, fields);
    // The employer's share and the unemployment insurance are the rates of the covered pay
    // unless the sheet says otherwise (exemptions).
    int64_t employer = 0, covered = 0;
    const int column = pair.Worker.ColumnOf("DSW_MASH");
    for (int recNo = 1; recNo <= pair.Worker.RecordCount(); ++recNo) {
      const int64_t pay = pair.Worker.Number(recNo, column).value_or(0);
      employer += PercentOf(pay, 20);
      covered += pay;
    }
    if (FHeaderValues["DSK_TKOSO"].empty()) SetTotal("DSK_TKOSO", employer, fields);
    if (FHeaderValues["DSK_BIC"].empty()) SetTotal("DSK_BIC", PercentOf(covered, 3), fields);
  }

  void SetTotal(const std::string& name, int64_t value, const std::vector<const TListField*>& fields) {
    const int i = FieldIndex(fields, name);
    const std::string digits = std::to_string(value);
    if (i >= 0 && static_cast<int>(digits.size()) > fields[i]->Width) {
      const std::string title = SheetFieldOf(TListTable::Header, name, 'N').Title;
      Add(TSeverity::Error, "", FHeaderSheet, FHeaderSheet ? FHeaderRow : 0, FHeader.Column(name), name, digits,
          title + ": جمع " + digits + " در " + std::to_string(fields[i]->Width) + " رقم جا نمی‌گیرد.",
          name + ": the total " + digits + " does not fit its " + std::to_string(fields[i]->Width) + " digits.");
    }
    FHeaderValues[name] = digits;
  }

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

    const std::vector<const TListField*> headerFields = HeaderFields();
    const fs::path folder = fs::path(result.Files.WorkerFile).parent_path();
    if (!folder.empty()) fs::create_directories(folder);
    {
      TListTableWriter workers(workerPart, Columns(FWorkerFields));
      for (const std::vector<std::string>& row : FRows) workers.Append(row);
      workers.Close();
    }
    FRows.clear();
    WriteHeader(headerPart, headerFields);
    TListPair pair = ReadListPair({headerPart, workerPart});
    PutTotals(pair, headerFields);
    if (HasErrors()) return;
    WriteHeader(headerPart, headerFields);
    pair.Header = TListTableData::Read(headerPart);

    for (const TFinding& f : CheckList(pair)) {
      const bool worker = f.Table == TListTable::Worker;
      const TLayout& layout = worker ? FWorkers : FHeader;
      const TSheet* sheet = worker ? FWorkerSheet : FHeaderSheet;
      const int row = worker ? FSheetRows[f.RecNo - 1] : (FHeaderSheet ? FHeaderRow : 0);
      Add(f.Severity, f.Rule, sheet, row, layout.Column(f.Field), f.Field, f.Value, f.MessageFa, f.MessageEn);
    }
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
  TWorkbook FBook;
  const TSheet* FWorkerSheet = nullptr;
  const TSheet* FHeaderSheet = nullptr;
  TLayout FWorkers, FHeader;
  int FHeaderRow = 0;  // the header sheet's row of values, 1-based
  std::map<std::string, std::string> FHeaderValues;
  std::vector<const TListField*> FWorkerFields;
  std::vector<std::vector<std::string>> FRows;
  std::vector<int> FSheetRows;  // each worker's sheet row, 1-based
};

}  // namespace

TImportResult ImportList(const std::string& sheetFile, const std::string& folder,
                         const TImportOptions& options, const TSheetProgress& progress) {
  return TImporter(options, progress).Run(sheetFile, folder);
}

bool NeedsGoAhead(const std::vector<TSheetFinding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const TSheetFinding& f) { return f.Severity != TSeverity::Note; });
}
