// dbftool dump: record values of python3-dbf tables (dBase III with DBT, FoxPro with FPT,
// Visual FoxPro) equal python3-dbfread's; deleted records, code pages, CSV quoting, and the
// Iran System text of a real list shown in Persian.
#include <set>

#include "tests/tools/dbftool_test_util.h"

namespace dbftool_test {
namespace {

// Writes a table with python3-dbf: field declarations, dbf type, code page, rows as a JSON array of
// arrays ("YYYY-MM-DD" text becomes a date), and the 1-based numbers of rows to delete.
constexpr char kMakeTable[] = R"(
import sys, json, datetime, dbf
t = dbf.Table(sys.argv[1], sys.argv[2], dbf_type=sys.argv[3], codepage=sys.argv[4])
t.open(dbf.READ_WRITE)
def value(v):
    if isinstance(v, str) and len(v) == 10 and v[4] == '-' and v[7] == '-':
        return datetime.date.fromisoformat(v)
    return v
for row in json.loads(sys.argv[5]):
    t.append(tuple(value(v) for v in row))
for n in json.loads(sys.argv[6]):
    dbf.delete(t[n - 1])
t.close()
)";

fs::path MakeTable(const TTempFolder& folder, const std::string& name, const std::string& fields,
                   const std::string& type, const std::string& codePage, const json& rows,
                   const json& deleted = json::array()) {
  const fs::path table = folder / name;
  const TRun run =
      Python(kMakeTable, {table.string(), fields, type, codePage, rows.dump(), deleted.dump()});
  EXPECT_EQ(run.Status, 0) << run.Err;
  return table;
}

// The values of dump's records, in order.
std::vector<json> DumpedValues(const json& dump) {
  std::vector<json> values;
  for (const json& record : dump) values.push_back(record["values"]);
  return values;
}

// python3-dbf gives a "db3" table a language driver byte unless its code page is ASCII, and
// such a table is level 4; so the dBase III table holds ASCII text only.
TEST(DbftoolDump, ValuesEqualDbfreads) {
  TTempFolder folder;
  const json rows = json::parse(R"([
      ["Alice", 30, 1234.5, 0.25, true, "1990-05-17", "first memo"],
      ["Bob", -45, -12.75, 3.5, false, "1875-01-02", "line1\r\nline2"],
      ["", null, null, null, false, null, ""],
      ["Carol \"C\", Jr", 999, 9999999.99, -0.0001, true, "2024-02-29", "x"]])");
  json latin = rows;
  latin[3][0] = "Gr\u00fc\u00dfe \u00e9t\u00e9";
  latin[3][6] = "\u00c5ngstr\u00f6m";
  const struct {
    const char* Name;
    const char* Type;
    const char* CodePage;
    const char* Fields;
    json Rows;
  } cases[] = {
      {"d3.dbf", "db3", "ascii", "NAME C(20); AGE N(3,0); SALARY N(10,2); RATIO F(12,4); "
                                 "ACTIVE L; BORN D; NOTES M", rows},
      {"fp.dbf", "fp", "cp1252", "NAME C(20); AGE N(3,0); SALARY N(10,2); RATIO F(12,4); "
                                 "ACTIVE L; BORN D; NOTES M", latin},
      {"vfp.dbf", "vfp", "cp1252", "NAME C(20); AGE I; SALARY Y; RATIO B; ACTIVE L; BORN D; "
                                   "NOTES M", latin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path table = MakeTable(folder, c.Name, c.Fields, c.Type, c.CodePage, c.Rows);
    const json dump = ParseJson(Dbftool({"dump", table.string()}));
    const json expected = Dbfread(table);
    ASSERT_EQ(dump.size(), expected["records"].size());
    for (size_t i = 0; i < dump.size(); ++i) {
      EXPECT_EQ(dump[i]["recno"], i + 1);
      EXPECT_EQ(dump[i]["deleted"], false);
      EXPECT_EQ(dump[i]["values"], expected["records"][i]) << "record " << i + 1;
    }
  }
}

TEST(DbftoolDump, DeletedRecordsOnlyWhenAsked) {
  TTempFolder folder;
  const fs::path table = MakeTable(folder, "t.dbf", "N N(3,0)", "db3", "ascii",
                                   json::parse("[[1], [2], [3], [4]]"), json::parse("[2, 4]"));
  const json live = ParseJson(Dbftool({"dump", table.string()}));
  const json all = ParseJson(Dbftool({"dump", table.string(), "--deleted"}));
  EXPECT_EQ(live, json::parse(R"([{"recno": 1, "deleted": false, "values": {"N": 1}},
                                  {"recno": 3, "deleted": false, "values": {"N": 3}}])"));
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1], json::parse(R"({"recno": 2, "deleted": true, "values": {"N": 2}})"));
  EXPECT_EQ(all[3]["deleted"], true);
}

TEST(DbftoolDump, EmptyTableIsAnEmptyArray) {
  TTempFolder folder;
  const fs::path table = MakeTable(folder, "t.dbf", "N N(3,0)", "db3", "ascii", json::array());
  const TRun run = Dbftool({"dump", table.string()});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "[]\n");
}

TEST(DbftoolDump, TextInTheTablesCodePageOrTheOneGiven) {
  // This table declares code page 1251; the same bytes read as 1252 are other letters.
  TTempFolder folder;
  const std::string file =
      MakeTable(folder, "cp1251.dbf", "NAME C(30)", "db3", "cp1251",
                json::array({json::array({"амбулаторно-поликлиническое"}), json::array({"больничное"})}))
          .string();
  const json declared = ParseJson(Dbftool({"dump", file}));
  EXPECT_EQ(DumpedValues(declared), Dbfread(file, "cp1251")["records"].get<std::vector<json>>());
  EXPECT_EQ(declared[1]["values"]["NAME"], "больничное");
  const json overridden = ParseJson(Dbftool({"dump", file, "--codepage", "1252"}));
  EXPECT_EQ(DumpedValues(overridden), Dbfread(file, "cp1252")["records"].get<std::vector<json>>());

  // A table without a language driver is read in the ANSI code page.
  const fs::path table = MakeTable(folder, "t.dbf", "NAME C(10)", "db3", "ascii", json::array());
  std::string bytes = ReadFile(table);
  bytes.insert(bytes.size() - 1, " \xc8\xe5\xd1\xc7\xe3     ");  // one record: "بهرام" in 1256
  bytes[4] = 1;
  WriteFile(table, bytes);
  const json ansi1256 =
      ParseJson(Dbftool({"dump", table.string(), "--ansi-codepage", "1256"}));
  EXPECT_EQ(ansi1256[0]["values"]["NAME"], "بهرام");
  const json info = ParseJson(Dbftool({"info", table.string(), "--ansi-codepage", "1256"}));
  EXPECT_EQ(info["code_page"], 1256);
}

TEST(DbftoolDump, CsvHeaderRowAndQuoting) {
  TTempFolder folder;
  const fs::path table = MakeTable(
      folder, "t.dbf", "NAME C(20); N N(3,0); NOTE M", "db3", "cp1252",
      json::parse(R"([["plain", 1, "a,b"], ["say \"hi\"", null, "two\r\nlines"],
                      ["caf\u00e9", 3, ""]])"),
      json::parse("[3]"));
  const struct {
    std::vector<std::string> Extra;
    std::string Expected;
  } cases[] = {
      {{},
       "NAME,N,NOTE\r\n"
       "plain,1,\"a,b\"\r\n"
       "\"say \"\"hi\"\"\",,\"two\r\nlines\"\r\n"},
      {{"--deleted"},
       "deleted,NAME,N,NOTE\r\n"
       "false,plain,1,\"a,b\"\r\n"
       "false,\"say \"\"hi\"\"\",,\"two\r\nlines\"\r\n"
       "true,café,3,\r\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"dump", table.string(), "--format", "csv"};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    const TRun run = Dbftool(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Expected);
  }
}

// Control characters in text come out as JSON escapes that read back as the same text.
TEST(DbftoolDump, ControlCharactersAreEscapedInJson) {
  TTempFolder folder;
  const fs::path table =
      MakeTable(folder, "t.dbf", "NAME C(20)", "db3", "ascii",
                json::parse(R"([["tab\there"], ["a\u0001b\\c\"d"]])"));
  const TRun run = Dbftool({"dump", table.string()});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find(R"("a\u0001b\\c\"d")"), std::string::npos) << run.Out;
  EXPECT_EQ(DumpedValues(ParseJson(run)),
            (std::vector<json>{{{"NAME", "tab\there"}}, {{"NAME", "a\u0001b\\c\"d"}}}));
}

// --filter takes the dataset's filter rules: trimmed text, "=" matching a pattern, case counting.
TEST(DbftoolDump, FilterKeepsTheRecordsItAccepts) {
  TTempFolder folder;
  const fs::path table = MakeTable(
      folder, "t.dbf", "NAME C(10); SALARY N(8,0)", "db3", "ascii",
      json::parse(R"([["Ali", 900], ["Amir", 1500], ["bahram", 2500], ["Sara", 1200]])"),
      json::parse("[4]"));
  const struct {
    std::vector<std::string> Extra;
    std::vector<int> RecNos;
  } cases[] = {
      {{"--filter", "SALARY > 1000"}, {2, 3}},
      {{"--filter", "SALARY > 1000", "--deleted"}, {2, 3, 4}},
      {{"--filter", "NAME = 'A*'"}, {1, 2}},
      {{"--filter", "NAME = 'a*'"}, {}},
      {{"--filter", "UPPER(NAME) = 'BAHRAM'"}, {3}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"dump", table.string()};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    std::vector<int> recNos;
    for (const json& record : ParseJson(Dbftool(args))) recNos.push_back(record["recno"]);
    EXPECT_EQ(recNos, c.RecNos) << c.Extra[1];
  }
  const TRun bad = Dbftool({"dump", table.string(), "--filter", "SALARY >"});
  EXPECT_EQ(bad.Status, 1);
  EXPECT_EQ(bad.Out, "");
  EXPECT_EQ(bad.Err.rfind("dbftool: ", 0), 0u) << bad.Err;
}

// Output that cannot be written is an error, not a quiet success.
TEST(DbftoolDump, OutputThatCannotBeWrittenIsAnError) {
  TTempFolder folder;
  const fs::path table =
      MakeTable(folder, "t.dbf", "N N(3,0)", "db3", "ascii", json::parse("[[1], [2]]"));
  for (const char* format : {"json", "csv"}) {
    const TRun run = RunProgram("/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", LB_DBFTOOL,
                                            "dump", table.string(), "--format", format});
    EXPECT_EQ(run.Status, 1) << format;
    EXPECT_EQ(run.Err, "dbftool: The output could not be written: No space left on device.\n");
  }
}

TEST(DbftoolDump, IranSystemFieldsOfARealListShowPersian) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const std::string workers = FixturePath("lists/sap-export-652/DSKWOR00.DBF");
  const json dump = ParseJson(Dbftool({"dump", workers, "--iransystem", "DSW_FNAME,DSW_LNAME"}));
  ASSERT_EQ(dump.size(), 652u);
  EXPECT_EQ(dump[0]["values"]["DSW_FNAME"], "محمود");
  EXPECT_EQ(dump[1]["values"]["DSW_FNAME"], "احمد");
  // Every name is Arabic-script letters and blanks: nothing left in the DOS bytes.
  for (const json& record : dump) {
    for (const char* field : {"DSW_FNAME", "DSW_LNAME"}) {
      const std::string name = record["values"][field];
      EXPECT_FALSE(name.empty()) << record["recno"];
      for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const bool arabicLetter = (byte == 0xD8 || byte == 0xD9 || byte == 0xDA || byte == 0xDB);
        const bool continuation = byte >= 0x80 && byte < 0xC0;
        EXPECT_TRUE(byte == ' ' || arabicLetter || continuation)
            << record["recno"] << " " << field << ": " << name;
      }
    }
  }
  // Fields not named stay as the table's code page reads them; other fields are untouched.
  EXPECT_EQ(dump[0]["values"]["DSW_ID1"], "00258321");
}

// A FoxPro "0" field other than the null flags is read as its bytes, as many as the field has
// (it once went into an 8-byte value buffer), and shown as hex.
TEST(DbftoolDump, BytesFieldsShowAllTheirBytes) {
  TTempFolder folder;
  const fs::path table = folder / "raw.dbf";
  const TRun made = Python(R"(
import sys, struct
fields = [(b'RAW', b'0', 1, 40), (b'TAG', b'C', 41, 2)]
header_length = 32 + 32 * len(fields) + 1 + 263
header = struct.pack('<BBBBIHH', 0x30, 124, 1, 2, 1, header_length, 43) + bytes(20)
for name, kind, offset, length in fields:
    header += name.ljust(11, b'\0') + kind + struct.pack('<IBB', offset, length, 0) + bytes(14)
header += b'\r' + bytes(263)
record = b' ' + bytes(range(1, 41)) + b'ok'
open(sys.argv[1], 'wb').write(header + record + b'\x1a')
)",
                           {table.string()});
  ASSERT_EQ(made.Status, 0) << made.Err;
  std::string hex;
  for (int b = 1; b <= 40; ++b) {
    hex += "0123456789abcdef"[b / 16];
    hex += "0123456789abcdef"[b % 16];
  }
  const json dump = ParseJson(Dbftool({"dump", table.string()}));
  ASSERT_EQ(dump.size(), 1u);
  EXPECT_EQ(dump[0]["values"], (json{{"RAW", {{"hex", hex}}}, {"TAG", "ok"}}));
}

TEST(DbftoolDump, RefusesUnknownFieldsAndFormats) {
  const std::string workers = std::string(LB_SOURCE_DIR) + "/samples/newer/DSKWOR0593.DBF";
  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"dump", workers, "--iransystem", "NOPE"}, "dbftool: The table has no field \"NOPE\".\n"},
      {{"dump", workers, "--iransystem", "DSW_YY"},
       "dbftool: Field \"DSW_YY\" is not a text field.\n"},
      {{"dump", workers, "--codepage", "99999"}, "dbftool: Code page 99999 is not available.\n"},
  };
  for (const auto& c : cases) {
    const TRun run = Dbftool(c.Args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.Err);
  }
  EXPECT_NE(Dbftool({"dump", workers, "--format", "xml"}).Status, 0);
}

}  // namespace
}  // namespace dbftool_test
