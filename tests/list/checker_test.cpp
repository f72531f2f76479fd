// The checker over list pairs: the bundled sample satisfies every rule; one broken value per
// rule gives exactly that rule's finding at the right record and field; the totals computed
// and written; the real 652-worker export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "engine/dbf_common.h"
#include "list/checker.h"
#include "list/list_schema.h"
#include "list/list_table_writer.h"
#include "list/totals.h"
#include "tests/common/shared_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; the tests use it to compare a file before and after a call,
// byte for byte.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A copy of the bundled newer sample (36 workers, list month 1393/05 of 31 days) whose fields
// a case changes byte by byte, without the engine.
class ListCopy {
public:
  // Each ListCopy is a fresh folder with its own copy of the sample, so a case's changes never
  // reach another case.
  ListCopy() {
    std::string pattern = (fs::temp_directory_path() / "listcheck-XXXXXX").string();
    Folder = mkdtemp(pattern.data());
    const fs::path samples = fs::path(LB_SOURCE_DIR) / "samples/newer";
    fs::copy_file(samples / "DSKKAR0593.DBF", Folder / "DSKKAR0593.DBF");
    fs::copy_file(samples / "DSKWOR0593.DBF", Folder / "DSKWOR0593.DBF");
    Files = {(Folder / "DSKKAR0593.DBF").string(), (Folder / "DSKWOR0593.DBF").string()};
  }
  ~ListCopy() { fs::remove_all(Folder); }

  TListPair Read() const { return ReadListPair(Files); }

  // The field's stored bytes, as the file holds them.
  std::string Get(TListTable table, int recNo, const std::string& field) const {
    // Each read goes back to the file on disk, so it sees whatever an earlier Set wrote there.
    const TListTableData data = TListTableData::Read(FileOf(table));
    return std::string(data.Raw(recNo, data.ColumnOf(field)));
  }
  int64_t Number(TListTable table, int recNo, const std::string& field) const {
    const TListTableData data = TListTableData::Read(FileOf(table));
    // The test expects the field to hold a number and fails to read anything else.
    return data.Number(recNo, data.ColumnOf(field)).value();
  }
  // Stores `text` left-aligned (numbers: right-aligned) in the field, padded with blanks.
  void Set(TListTable table, int recNo, const std::string& field, const std::string& text) const {
    const TListTableData data = TListTableData::Read(FileOf(table));
    const TListTableData::TColumn& column = data.Columns()[data.ColumnOf(field)];
    // A failed ASSERT returns from Set alone, leaving the file untouched.
    ASSERT_LE(static_cast<int>(text.size()), column.Width) << field;
    std::string bytes = text;
    // Numbers are right-aligned by padding on the left, so "42" in a width-5 field becomes "
    // 42"; the resize below pads every other type on the right.
    if (column.Type == 'N') bytes.insert(0, column.Width - text.size(), ' ');
    bytes.resize(column.Width, ' ');
    const std::string file = FileBytes(FileOf(table));
    // Header and record lengths are read from the file's own little-endian header fields at
    // offsets 8-9 and 10-11.
    const int headerSize = static_cast<uint8_t>(file[8]) | static_cast<uint8_t>(file[9]) << 8;
    const int recordSize = static_cast<uint8_t>(file[10]) | static_cast<uint8_t>(file[11]) << 8;
    std::fstream out(FileOf(table), std::ios::in | std::ios::out | std::ios::binary);
    // For example, with a header of 100 bytes, records of 50 bytes, record 3 and a column offset
    // of 5, the write starts at 100 + 2*50 + 5 = 205.
    out.seekp(headerSize + static_cast<std::streamoff>(recNo - 1) * recordSize + column.Offset);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void Add(TListTable table, int recNo, const std::string& field, int64_t delta) const {
    // A read-modify-write: a stored 36 with delta -1 is written back as "35".
    Set(table, recNo, field, std::to_string(Number(table, recNo, field) + delta));
  }
  void SetPersian(int recNo, const std::string& field, const char* utf8) const {
    // The UTF-8 text is converted by Utf8ToWin1256 and then DisplayToIranSystem before it is
    // stored, and only ever into the worker table.
    Set(TListTable::Worker, recNo, field, DisplayToIranSystem(Utf8ToWin1256(utf8)));
  }
  // Leaves the table's first `records` rows, its header as it was: a copy broken off.
  void CutShort(TListTable table, int records) const {
    std::string file = FileBytes(FileOf(table));
    const int headerSize = static_cast<uint8_t>(file[8]) | static_cast<uint8_t>(file[9]) << 8;
    const int recordSize = static_cast<uint8_t>(file[10]) | static_cast<uint8_t>(file[11]) << 8;
    // The header's record count stays as it was and now exceeds the rows the file holds; anything
    // after the kept rows, the end marker included, is dropped.
    file.resize(static_cast<size_t>(headerSize + records * recordSize));
    std::ofstream(FileOf(table), std::ios::binary | std::ios::trunc) << file;
  }
  void Delete(TListTable table, int recNo) const {
    const std::string file = FileBytes(FileOf(table));
    const int headerSize = static_cast<uint8_t>(file[8]) | static_cast<uint8_t>(file[9]) << 8;
    const int recordSize = static_cast<uint8_t>(file[10]) | static_cast<uint8_t>(file[11]) << 8;
    std::fstream out(FileOf(table), std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(headerSize + static_cast<std::streamoff>(recNo - 1) * recordSize);
    // A '*' in the record's first byte marks it deleted; every other byte stays as it was.
    out.put('*');
  }
  // Writes the table anew with these columns and `rows` rows of blank values.
  void Rewrite(TListTable table, const std::vector<TListColumn>& columns, int rows) const {
    TListTableWriter writer(FileOf(table), columns);
    for (int i = 0; i < rows; ++i) writer.Append(std::vector<std::string>(columns.size()));
    writer.Close();
  }
  // The schema's columns every list has, but `left` (none when empty).
  static std::vector<TListColumn> ListColumns(TListTable table, const std::string& left = "") {
    std::vector<TListColumn> columns;
    for (const TListField& field : ListFields(table))
      if (!field.NewerOnly && field.Name != left) columns.push_back({field.Name, field.Type, field.Width});
    return columns;
  }
  std::string FileOf(TListTable table) const {
    return table == TListTable::Header ? Files.HeaderFile : Files.WorkerFile;
  }

  fs::path Folder;
  TListPairFiles Files;
};

constexpr TListTable kH = TListTable::Header;
constexpr TListTable kW = TListTable::Worker;

using TWhere = std::tuple<std::string, TListTable, int, std::string>;  // rule, table, record, field

// The sample's year, 1393, has no legal wages in the built-in table, which a note would say;
// bounds every sample worker keeps let each rule's case stand alone.
std::vector<TFinding> Check(const TListPair& pair) {
  TWageTable wages;
  wages.Set(1393, {1, INT64_MAX / 1000});
  return CheckList(pair, wages);
}

std::set<TWhere> Where(const std::vector<TFinding>& findings) {
  std::set<TWhere> where;
  // Being a set, this ignores the order of the findings and merges two findings at the same place
  // into one.
  for (const TFinding& f : findings) where.insert({f.Rule, f.Table, f.RecNo, f.Field});
  return where;
}

TEST(CheckerTest, TheSampleListSatisfiesEveryRule) {
  ListCopy list;
  const std::vector<TFinding> findings = Check(list.Read());
  // Each finding becomes a test failure, so the test passes only when the list yields none.
  for (const TFinding& f : findings) ADD_FAILURE() << f.Rule << " " << f.RecNo << " " << f.MessageEn;
}

struct TRuleCase {
  const char* Name;
  std::function<void(const ListCopy&)> Break;
  std::set<TWhere> Expected;
  TSeverity Severity;
};

TEST(CheckerTest, OneBrokenValueGivesThatRulesFinding) {
  // Each case changes values so that only its own rule fires: where a changed row value counts
  // toward a header total, that total moves by the same amount.
  const TRuleCase cases[] = {
      {"worker count", [](auto& l) { l.Add(kH, 1, "DSK_NUM", -1); }, {{"R1", kH, 1, "DSK_NUM"}}, TSeverity::Error},
      {"days total", [](auto& l) { l.Add(kH, 1, "DSK_TDD", 1); }, {{"R2", kH, 1, "DSK_TDD"}}, TSeverity::Error},
      {"daily wage total", [](auto& l) { l.Add(kH, 1, "DSK_TROOZ", 1); }, {{"R3", kH, 1, "DSK_TROOZ"}}, TSeverity::Error},
      {"all pay total", [](auto& l) { l.Add(kH, 1, "DSK_TTOTL", -5); }, {{"R4", kH, 1, "DSK_TTOTL"}}, TSeverity::Error},
      {"list number", [](auto& l) { l.Set(kW, 3, "DSW_LISTNO", "000000000002"); }, {{"R5", kW, 3, "DSW_LISTNO"}}, TSeverity::Error},
      {"covered pay", [](auto& l) { l.Add(kW, 4, "DSW_MAZ", 1000); l.Add(kH, 1, "DSK_TMAZ", 1000); },
       {{"R6", kW, 4, "DSW_MASH"}}, TSeverity::Warning},
      {"all pay below covered", [](auto& l) {
         // Sets DSW_TOTL to one below DSW_MASH: with MASH 5000 and TOTL 6000 the delta is -1001,
         // giving 4999. The header total below moves by the same delta so R4 stays quiet.
         const int64_t delta = l.Number(kW, 5, "DSW_MASH") - 1 - l.Number(kW, 5, "DSW_TOTL");
         l.Add(kW, 5, "DSW_TOTL", delta);
         l.Add(kH, 1, "DSK_TTOTL", delta);
       }, {{"R7", kW, 5, "DSW_TOTL"}}, TSeverity::Warning},
      {"worker share", [](auto& l) { l.Add(kW, 6, "DSW_BIME", 1); l.Add(kH, 1, "DSK_TBIME", 1); },
       {{"R8", kW, 6, "DSW_BIME"}}, TSeverity::Warning},
      {"employer share", [](auto& l) {  // beyond the slack of half a rial per worker
         int64_t shares = 0;
         // The 20 percent shares of all 36 workers' DSW_MASH, summed through PercentOf; the slack
         // is 36 * 0.5 = 18 rials, so adding 19 goes past it.
         for (int r = 1; r <= 36; ++r) shares += PercentOf(l.Number(kW, r, "DSW_MASH"), 20);
         l.Set(kH, 1, "DSK_TKOSO", std::to_string(shares + 19));
       }, {{"R9", kH, 1, "DSK_TKOSO"}}, TSeverity::Warning},
      {"unemployment", [](auto& l) {
         // The same margin of 19 over 3 percent of the header's DSK_TMASH.
         l.Set(kH, 1, "DSK_BIC", std::to_string(PercentOf(l.Number(kH, 1, "DSK_TMASH"), 3) + 19));
       }, {{"R10", kH, 1, "DSK_BIC"}}, TSeverity::Warning},
      {"days beyond the month", [](auto& l) {
         // Moves the header's days total by the change to this row's days, so R2 does not fire as
         // well.
         l.Add(kH, 1, "DSK_TDD", 32 - l.Number(kW, 7, "DSW_DD"));
         // 32 is one day past the 31-day list month. The expected findings are R11 on the days and
         // R20 on this row's monthly wage.
         l.Set(kW, 7, "DSW_DD", "32");
       }, {{"R11", kW, 7, "DSW_DD"}, {"R20", kW, 7, "DSW_MAH"}}, TSeverity::Error},
      {"list kind", [](auto& l) { l.Set(kH, 1, "DSK_KIND", "1"); }, {{"R12", kH, 1, "DSK_KIND"}}, TSeverity::Error},
      {"leading blank", [](auto& l) { l.Set(kW, 8, "DSW_IDNO", " 1234"); }, {{"R13", kW, 8, "DSW_IDNO"}}, TSeverity::Error},
      {"forbidden sign", [](auto& l) { l.Set(kW, 8, "DSW_OCP", "A&B"); }, {{"R13", kW, 8, "DSW_OCP"}}, TSeverity::Error},
      {"date form", [](auto& l) { l.Set(kW, 9, "DSW_IDATE", "13751231"); }, {{"R14", kW, 9, "DSW_IDATE"}}, TSeverity::Error},
      {"birth after start", [](auto& l) { l.Set(kW, 9, "DSW_BDATE", "13930101"); },
       {{"R14", kW, 9, "DSW_BDATE"}}, TSeverity::Warning},
      {"sex", [](auto& l) { l.SetPersian(10, "DSW_SEX", "زنه"); }, {{"R15", kW, 10, "DSW_SEX"}}, TSeverity::Error},
      {"insurance number", [](auto& l) { l.Set(kW, 11, "DSW_ID1", "00000000"); }, {{"R16", kW, 11, "DSW_ID1"}}, TSeverity::Error},
      {"first name", [](auto& l) { l.Set(kW, 12, "DSW_FNAME", ""); }, {{"R17", kW, 12, "DSW_FNAME"}}, TSeverity::Error},
      {"job code", [](auto& l) { l.Set(kW, 12, "DSW_JOB", ""); }, {{"R17", kW, 12, "DSW_JOB"}}, TSeverity::Error},
      {"national code", [](auto& l) { l.Set(kW, 13, "PER_NATCOD", "0499370898"); }, {{"R18", kW, 13, "PER_NATCOD"}}, TSeverity::Error},
      {"placeholder national code", [](auto& l) { l.Set(kW, 13, "PER_NATCOD", "1111111111"); },
       {{"R18", kW, 13, "PER_NATCOD"}}, TSeverity::Warning},
      {"no national code", [](auto& l) { l.Set(kW, 13, "PER_NATCOD", ""); }, {{"R18", kW, 13, "PER_NATCOD"}}, TSeverity::Error},
      {"workshop code", [](auto& l) {
         // Every row and the header get the same code, so the only finding is about the code
         // itself, at the header.
         for (int r = 1; r <= 36; ++r) l.Set(kW, r, "DSW_ID", "21002345");
         l.Set(kH, 1, "DSK_ID", "21002345");
       }, {{"R19", kH, 1, "DSK_ID"}}, TSeverity::Error},
      {"monthly wage", [](auto& l) {
         // Moves one unit from DSW_MAZ to DSW_MAH on row 14 and moves the header totals the same
         // way, keeping every sum; the only finding left is R20 at Note severity.
         l.Add(kW, 14, "DSW_MAH", 1); l.Add(kW, 14, "DSW_MAZ", -1);
         l.Add(kH, 1, "DSK_TMAH", 1); l.Add(kH, 1, "DSK_TMAZ", -1);
       }, {{"R20", kW, 14, "DSW_MAH"}}, TSeverity::Note},
  };
  // A new copy per case keeps one case's break from adding to the next.
  for (const TRuleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ListCopy list;
    c.Break(list);
    const std::vector<TFinding> findings = Check(list.Read());
    // The whole set of places is compared, so a finding at any extra place fails the case.
    EXPECT_EQ(Where(findings), c.Expected);
    if (!findings.empty()) {
      // Only the first finding's severity is checked; in the days case that finding must be an
      // error.
      EXPECT_EQ(findings.front().Severity, c.Severity);
      EXPECT_FALSE(findings.front().MessageFa.empty());
      EXPECT_FALSE(findings.front().MessageEn.empty());
    }
  }
}

// A foreign worker may have no national code; his nationality says so.
TEST(CheckerTest, ForeignWorkerNeedsNoNationalCode) {
  ListCopy list;
  list.Set(kW, 13, "PER_NATCOD", "");
  // Setting the nationality to this Persian value is what lets the empty national code above pass.
  list.SetPersian(13, "DSW_NAT", "اتباع");
  EXPECT_TRUE(Check(list.Read()).empty());
}

// The finding carries the value as people read Persian: keheh and Farsi yeh.
TEST(CheckerTest, FindingsSpellPersianAsPersianKeyboardsDo) {
  ListCopy list;
  // Stores Arabic kaf and yeh; the finding's Value and its Persian message must show them as keheh
  // and Farsi yeh.
  list.SetPersian(10, "DSW_SEX", "كي");
  const std::vector<TFinding> findings = Check(list.Read());
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].Value, "\u06A9\u06CC");
  EXPECT_NE(findings[0].MessageFa.find("\u06A9\u06CC"), std::string::npos);
}

// A pair whose files lack rows, the header's row or columns every list has: the checker names
// that first, at the table as a whole (record 0), as errors; the totals are not written over
// what is missing, not even as a repair of a table cut short.
TEST(CheckerTest, APairOfTheWrongShapeIsNamedFirstAndGetsNoTotals) {
  struct TShapeCase {
    const char* Name;
    std::function<void(const ListCopy&)> Damage;
    std::set<TWhere> Shape;
    std::string FirstMessage;
  };
  const TShapeCase cases[] = {
      {"worker table cut short", [](auto& l) { l.CutShort(kW, 9); }, {{"R1", kW, 0, ""}},
       "The worker table holds 9 of the 36 records its header counts: the file is cut short."},
      {"worker table of other columns",
       [](auto& l) { l.Rewrite(kW, {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10}}, 36); }, {{"R23", kW, 0, ""}},
       "The worker table lacks fields every list has: DSW_ID, DSW_YY, DSW_MM, DSW_LISTNO, DSW_ID1, DSW_FNAME, "
       "DSW_LNAME, DSW_DNAME, DSW_IDNO, DSW_IDPLC, DSW_IDATE, DSW_SEX, DSW_NAT, DSW_OCP, DSW_SDATE, DSW_EDATE, "
       "DSW_DD, DSW_ROOZ, DSW_MAH, DSW_MAZ, DSW_MASH, DSW_TOTL, DSW_BIME, DSW_PRATE."},
      {"worker table without one amount", [](auto& l) { l.Rewrite(kW, ListCopy::ListColumns(kW, "DSW_MASH"), 36); },
       {{"R23", kW, 0, ""}}, "The worker table lacks fields every list has: DSW_MASH."},
      {"header table without a row", [](auto& l) { l.Rewrite(kH, ListCopy::ListColumns(kH), 0); },
       {{"R23", kH, 0, ""}}, "The header table has no row: the list's workshop, month and totals are missing."},
      {"header row deleted", [](auto& l) { l.Delete(kH, 1); }, {{"R23", kH, 0, ""}},
       "The header table has no row: the list's workshop, month and totals are missing."},
      {"header table cut short", [](auto& l) { l.CutShort(kH, 0); }, {{"R1", kH, 0, ""}, {"R23", kH, 0, ""}},
       "The header table holds 0 of the 1 records its header counts: the file is cut short."},
  };
  for (const TShapeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ListCopy list;
    c.Damage(list);
    const TListPair pair = list.Read();
    // CheckListShape gives the shape findings alone; CheckList must begin with the same findings,
    // in the same order, all as errors.
    const std::vector<TFinding> shape = CheckListShape(pair);
    EXPECT_EQ(Where(shape), c.Shape);
    const std::vector<TFinding> all = CheckList(pair);
    ASSERT_GE(all.size(), shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
      EXPECT_EQ(all[i].Rule, shape[i].Rule);
      EXPECT_EQ(all[i].Table, shape[i].Table);
      EXPECT_EQ(all[i].Severity, TSeverity::Error);
      EXPECT_FALSE(all[i].MessageFa.empty());
    }
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().MessageEn, c.FirstMessage);

    // Snapshots both files so the failed writes can be shown to have changed nothing.
    const std::string header = FileBytes(list.Files.HeaderFile), worker = FileBytes(list.Files.WorkerFile);
    EXPECT_ANY_THROW(WriteTotals(list.Files));
    EXPECT_ANY_THROW(WriteTotals(list.Files, true));
    // The smallest tuple in the set comes first, and "R1" sorts before "R23", so this skips both
    // cut-short cases. In those cases the third argument asks for a repair, which the test below
    // shows can succeed.
    if (std::get<0>(*c.Shape.begin()) != "R1") {
      EXPECT_ANY_THROW(WriteTotals(list.Files, false, true));
    }
    EXPECT_EQ(FileBytes(list.Files.HeaderFile), header);
    EXPECT_EQ(FileBytes(list.Files.WorkerFile), worker);
  }
}

TEST(TotalsTest, WritesOnlyTheDifferingHeaderFields) {
  ListCopy list;
  list.Add(kH, 1, "DSK_TDD", 7);
  list.Add(kH, 1, "DSK_TMAH", -100);
  // Moved by 5000, but WriteTotals leaves it as it is, so only two fields differ.
  list.Add(kH, 1, "DSK_TKOSO", 5000);  // exemptions change it: never rewritten
  const std::string before = FileBytes(list.Files.HeaderFile);
  const TListTableData old = TListTableData::Read(list.Files.HeaderFile);
  // The return value is the number of header fields rewritten: DSK_TDD and DSK_TMAH.
  EXPECT_EQ(WriteTotals(list.Files), 2);

  const std::string after = FileBytes(list.Files.HeaderFile);
  const TListTableData now = TListTableData::Read(list.Files.HeaderFile);
  std::set<std::string> differing;
  for (const auto& column : now.Columns())
    if (old.Raw(1, old.ColumnOf(column.Name)) != now.Raw(1, now.ColumnOf(column.Name)))
      differing.insert(column.Name);
  EXPECT_EQ(differing, (std::set<std::string>{"DSK_TDD", "DSK_TMAH"}));
  // `old` was read after the +7, so the rewritten value is the sample's original total.
  EXPECT_EQ(now.Number(1, now.ColumnOf("DSK_TDD")), old.Number(1, old.ColumnOf("DSK_TDD")).value() - 7);
  // Nothing else in the file changed, the header's date of last update aside.
  ASSERT_EQ(after.size(), before.size());
  const int headerSize = static_cast<uint8_t>(before[8]) | static_cast<uint8_t>(before[9]) << 8;
  // Compares the header from offset 4 to its end, leaving out the first four bytes.
  EXPECT_EQ(after.substr(4, headerSize - 4), before.substr(4, headerSize - 4));
  // DSK_TKOSO was left moved, so its R9 warning is the only finding.
  EXPECT_EQ(Where(Check(list.Read())), (std::set<TWhere>{{"R9", kH, 1, "DSK_TKOSO"}}));
  // The totals now match, so a second call writes nothing.
  EXPECT_EQ(WriteTotals(list.Files), 0);
}

// A worker table cut short (its header counts 36 rows, the file holds 10): totals of the rows
// it still holds would overwrite the header's count of the rows it lacks, so they are refused
// with both files as they were, unless asked for as a repair, which also stores the count the
// worker table holds.
TEST(TotalsTest, AWorkerTableCutShortIsWrittenOnlyAsARepair) {
  ListCopy list;
  std::string worker = FileBytes(list.Files.WorkerFile);
  const int headerSize = static_cast<uint8_t>(worker[8]) | static_cast<uint8_t>(worker[9]) << 8;
  const int recordSize = static_cast<uint8_t>(worker[10]) | static_cast<uint8_t>(worker[11]) << 8;
  // Keeps the header and the first 10 records while the header still counts 36; the stream below
  // truncates by default.
  worker.resize(static_cast<size_t>(headerSize + 10 * recordSize));
  std::ofstream(list.Files.WorkerFile, std::ios::binary) << worker;
  const std::string header = FileBytes(list.Files.HeaderFile);

  // Both calls without the repair flag throw EDbfError and leave both files byte-identical.
  EXPECT_THROW(WriteTotals(list.Files), EDbfError);
  EXPECT_THROW(WriteTotals(list.Files, true), EDbfError);
  EXPECT_EQ(FileBytes(list.Files.HeaderFile), header);
  EXPECT_EQ(FileBytes(list.Files.WorkerFile), worker);

  // A repair stores the count of rows the worker table holds, 10, in the header table's DSK_NUM.
  EXPECT_GT(WriteTotals(list.Files, false, true), 0);
  EXPECT_EQ(list.Number(kH, 1, "DSK_NUM"), 10);
  const std::string repaired = FileBytes(list.Files.WorkerFile);
  // Bytes 4-5 are the low half of the little-endian record count, which is enough for 10.
  EXPECT_EQ(static_cast<uint8_t>(repaired[4]) | static_cast<uint8_t>(repaired[5]) << 8, 10)
      << "the worker table's header counts the rows it holds";
  // The 10 remaining records are compared byte for byte; only the worker table's header may
  // change.
  EXPECT_EQ(repaired.substr(headerSize, 10 * recordSize), worker.substr(headerSize));
  // After the repair, neither the count nor any of the totals (R1-R4) yields a finding.
  for (const TFinding& f : Check(list.Read()))
    EXPECT_TRUE(f.Rule != "R1" && f.Rule != "R2" && f.Rule != "R3" && f.Rule != "R4") << f.MessageEn;
}

// The real export: its header sums equal its rows.
TEST(RealListTest, SapExportHeaderSumsEqualItsRows) {
  // Skips the test when the shared fixtures are not available.
  SKIP_WITHOUT_SHARED_FIXTURES();
  const TListPair pair = ReadListPair(LocateListPair(FixturePath("lists/sap-export-652")));
  EXPECT_EQ(pair.Worker.RecordCount(), 652);
  // Every total computed from the 652 rows must equal the header field that stores it.
  for (const TListTotal& total : ComputeTotals(pair)) EXPECT_FALSE(total.Differs()) << total.HeaderField;
  for (const TFinding& f : CheckList(pair))
    EXPECT_TRUE(f.Rule != "R1" && f.Rule != "R2" && f.Rule != "R3" && f.Rule != "R4") << f.MessageEn;
}

}  // namespace
