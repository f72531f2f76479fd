// Values as other dBase programs store them, in tables those programs write at test time
// (python3-dbf, shapelib's dbfcreate/dbfadd, GDAL's ogr2ogr, Perl's XBase module): what dbftool
// dump reads from them, and what they read of the tables dbftool writes.
#include "tests/tools/dbftool_test_util.h"

namespace dbftool_test {
namespace {

// The values of every record dump gives.
json DumpedValues(const fs::path& table) {
  json values = json::array();
  for (const json& record : ParseJson(Dbftool({"dump", table.string()})))
    values.push_back(record["values"]);
  return values;
}

TRun RunChecked(const std::string& program, const std::vector<std::string>& args) {
  TRun run = RunProgram(program, args);
  EXPECT_EQ(run.Status, 0) << program << ": " << run.Err;
  return run;
}

// Replaces `bytes.size()` bytes of a file at `offset`.
void Patch(const fs::path& file, size_t offset, const std::string& bytes) {
  std::string contents = ReadFile(file);
  ASSERT_LE(offset + bytes.size(), contents.size());
  contents.replace(offset, bytes.size(), bytes);
  WriteFile(file, contents);
}

// The header length and record length of a table.
std::pair<size_t, size_t> Layout(const fs::path& table) {
  const std::string bytes = ReadFile(table);
  auto le16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(bytes[at]) |
                               static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  return {le16(8), le16(10)};
}

// python3-dbf writes "?" for a logical without a value and shapelib's dbfadd leaves one blank;
// both are "not set". Y/y/N/n are what Xbase64 (not in Debian) writes beside T/F: put into a
// python3-dbf table by hand.
TEST(OtherWriters, LogicalsYesNoAndNotSet) {
  TTempFolder folder;
  const fs::path table = folder / "l.dbf";
  RunChecked("/usr/bin/python3",
      {"-c",
       "import sys, dbf\n"
       "t = dbf.Table(sys.argv[1], 'OK L; TAG C(3)', dbf_type='db3', codepage='ascii')\n"
       "t.open(dbf.READ_WRITE)\n"
       "for row in [(True, 't'), (False, 'f'), (None, '?'), (True, 'Y'), (True, 'y'),"
       " (False, 'N'), (False, 'n')]: t.append(row)\n"
       "t.close()\n",
       table.string()});
  RunChecked("dbfadd", {table.string(), "", "blk"});
  const auto [header, record] = Layout(table);
  for (size_t n = 3; n < 7; ++n) Patch(table, header + n * record + 1, std::string(1, "YyNn"[n - 3]));
  ASSERT_EQ(ReadFile(table).substr(header + 2 * record, 2), " ?") << "python3-dbf's not set";
  const json expected = json::parse(R"([
      {"OK": true, "TAG": "t"}, {"OK": false, "TAG": "f"}, {"OK": null, "TAG": "?"},
      {"OK": true, "TAG": "Y"}, {"OK": true, "TAG": "y"}, {"OK": false, "TAG": "N"},
      {"OK": false, "TAG": "n"}, {"OK": null, "TAG": "blk"}])");
  EXPECT_EQ(DumpedValues(table), expected);
}

// GDAL writes an empty date as 00000000 and a 19-digit number beyond the 64-bit range as its
// digits; shapelib fills a numeric field without a value with "*".
TEST(OtherWriters, EmptyDatesStarredNumbersAndNumbersBeyondTheIntegerRange) {
  TTempFolder folder;
  WriteFile(folder / "g.csv", "D,W\n2024-01-02,9223372036854775808\n,42\n");
  WriteFile(folder / "g.csvt", "\"Date\",\"Real(19.0)\"\n");
  RunChecked("ogr2ogr", {"-f", "ESRI Shapefile", (folder / "gdal").string(), (folder / "g.csv").string()});
  const fs::path gdal = folder / "gdal" / "g.dbf";
  ASSERT_NE(ReadFile(gdal).find("00000000"), std::string::npos) << "GDAL's empty date";
  const json fromGdal = DumpedValues(gdal);
  ASSERT_EQ(fromGdal.size(), 2u);
  EXPECT_EQ(fromGdal[0]["D"], "2024-01-02");
  EXPECT_EQ(fromGdal[1]["D"], nullptr);
  EXPECT_EQ(fromGdal[0]["W"].get<double>(), 9223372036854775808.0);
  EXPECT_TRUE(fromGdal[0]["W"].is_number_float());
  EXPECT_EQ(fromGdal[1]["W"], 42);
  // In an expression too: a float in the record that needs it, an exact integer elsewhere.
  const TRun eval = Dbftool({"eval", gdal.string(), "W + 1"});
  ASSERT_EQ(eval.Status, 0) << eval.Err;
  EXPECT_EQ(eval.Out,
            "{\"record\":1,\"type\":\"float\",\"value\":9.223372036854776e+18}\n"
            "{\"record\":2,\"type\":\"large integer\",\"value\":43}\n");

  const fs::path shapelib = folder / "s.dbf";
  RunChecked("dbfcreate", {shapelib.string(), "-n", "N", "5", "0", "-n", "R", "6", "2", "-s", "C", "3"});
  RunChecked("dbfadd", {shapelib.string(), "", "", "x"});
  RunChecked("dbfadd", {shapelib.string(), "12", "1.5", "y"});
  ASSERT_NE(ReadFile(shapelib).find("*****"), std::string::npos) << "shapelib's no value";
  EXPECT_EQ(DumpedValues(shapelib), json::parse(R"([{"N": null, "R": null, "C": "x"},
                                                    {"N": 12, "R": 1.5, "C": "y"}])"));
}

// Perl's XBase module writes a character field over 255 in the wide form in a dBase III table;
// a pack keeps that form, which XBase reads again.
TEST(OtherWriters, WideCharacterFieldsOfADbaseThreeTable) {
  TTempFolder folder;
  const fs::path table = folder / "x.dbf";
  const std::string wide(300, 'w');
  RunChecked("perl", {"-MXBase", "-e",
               "my $t = XBase->create(name => $ARGV[0], field_names => ['WIDE', 'N', 'C'],"
               " field_types => ['C', 'N', 'C'], field_lengths => [300, 5, 3],"
               " field_decimals => [0, 0, 0]) or die XBase->errstr;"
               "$t->set_record(0, $ARGV[1], 42, 'abc') or die $t->errstr;"
               "$t->set_record(1, 'short', -7, 'xyz') or die $t->errstr;"
               "$t->delete_record(1); $t->close;",
               table.string(), wide});
  ASSERT_EQ(ReadFile(table).substr(32 + 16, 2), std::string("\x2c\x01", 2))
      << "length byte 44, decimals byte 1";
  const json expected = {{{"WIDE", wide}, {"N", 42}, {"C", "abc"}}};
  EXPECT_EQ(DumpedValues(table), expected);

  const TRun pack = Dbftool({"pack", table.string()});
  ASSERT_EQ(pack.Status, 0) << pack.Err;
  EXPECT_EQ(DumpedValues(table), expected);
  const TRun read = RunChecked("perl", {"-MXBase", "-e",
                                 "my $t = XBase->new($ARGV[0]) or die XBase->errstr;"
                                 "print join('|', $t->get_record(0)), qq(\\n);",
                                 table.string()});
  EXPECT_EQ(read.Out, "0|" + wide + "|42|abc\n");
}

// python3-dbf stores a general field's value in a memo block of type 1; FoxPro itself uses
// type 0 for binary blocks. Either way the bytes are the value, in a Visual FoxPro table (4-byte
// block numbers) and a FoxPro 2 one (10 digits, where python3-dbf stores no value as an empty
// block).
TEST(OtherWriters, GeneralFieldsOfFoxProTables) {
  TTempFolder folder;
  for (const auto& [type, none] : {std::pair{"vfp", json()}, {"fp", json{{"hex", ""}}}}) {
    SCOPED_TRACE(type);
    const fs::path table = folder / (std::string(type) + ".dbf");
    RunChecked("/usr/bin/python3",
        {"-c",
         "import sys, dbf\n"
         "t = dbf.Table(sys.argv[1], 'PIC G; TAG C(2)', dbf_type=sys.argv[2])\n"
         "t.open(dbf.READ_WRITE)\n"
         "t.append((b'\\x01\\x02hello', 'a'))\n"
         "t.append((None, 'b'))\n"
         "t.close()\n",
         table.string(), type});
    const json expected = {{{"PIC", {{"hex", "010268656c6c6f"}}}, {"TAG", "a"}},
                           {{"PIC", none}, {"TAG", "b"}}};
    EXPECT_EQ(DumpedValues(table), expected);
    const fs::path memo = folder / (std::string(type) + ".fpt");
    const std::string memoBytes = ReadFile(memo);
    const size_t block = memoBytes.find("\x01\x02hello") - 8;
    ASSERT_EQ(memoBytes.substr(block, 4), std::string("\0\0\0\1", 4));
    Patch(memo, block, std::string(4, '\0'));
    EXPECT_EQ(DumpedValues(table), expected) << "block type 0";
  }
}

// An empty memo is stored as blanks, which python3-dbf reads (it fails on a block number of
// zeros); a block number of zeros, as earlier versions wrote, still reads as no memo.
TEST(OtherWriters, EmptyMemosAreBlank) {
  TTempFolder folder;
  for (const char* level : {"3", "25"}) {
    SCOPED_TRACE(level);
    const fs::path table = folder / (std::string("m") + level + ".dbf");
    ASSERT_EQ(Dbftool({"create", table.string(), "--level", level, "--field", "TAG:C:2",
                       "--field", "NOTE:M:10"})
                  .Status,
              0);
    for (const char* note : {"NOTE=\"\"", "NOTE=text", "NOTE=null"})
      ASSERT_EQ(Dbftool({"append", table.string(), "TAG=x", note}).Status, 0) << note;
    ASSERT_EQ(Dbftool({"set", table.string(), "2", "NOTE=\"\""}).Status, 0);
    const TRun read = Python(
        "import sys, dbf\nt = dbf.Table(sys.argv[1])\nt.open()\n"
        "print([r.note for r in t])\n",
        {table.string()});
    EXPECT_EQ(read.Status, 0) << read.Err;
    EXPECT_EQ(read.Out, "['', '', '']\n");
    const auto [header, record] = Layout(table);
    Patch(table, header + 1 + 2, "0000000000");
    EXPECT_EQ(DumpedValues(table)[0]["NOTE"], nullptr);
  }
}

// Types whose size the level fixes need no size: the currency type takes its 4 decimals.
TEST(OtherWriters, CreateGivesFixedSizeTypesTheirSizes) {
  TTempFolder folder;
  const fs::path table = folder / "fixed.dbf";
  const TRun created = Dbftool({"create", table.string(), "--level", "25", "--field", "PRICE:Y",
                                "--field", "X:B", "--field", "N:I", "--field", "WHEN:T"});
  ASSERT_EQ(created.Status, 0) << created.Err;
  ASSERT_EQ(Dbftool({"append", table.string(), "PRICE=12.3456", "X=1.5", "N=-3",
                     "WHEN=2024-01-02T03:04:05.000"})
                .Status,
            0);
  const TRun read = Python(
      "import sys, dbf\nt = dbf.Table(sys.argv[1])\nt.open()\n"
      "print(t.structure())\nprint([tuple(str(v) for v in r) for r in t])\n",
      {table.string()});
  EXPECT_EQ(read.Status, 0) << read.Err;
  EXPECT_EQ(read.Out,
            "['price Y', 'x B', 'n I', 'when T']\n"
            "[('12.3456', '1.5', '-3', '2024-01-02 03:04:05')]\n");
}

// A record appended to a Visual FoxPro table with every field but one left unset stores each as
// FoxPro programs do (zero bytes in the binary ones): python3-dbf reads it, where blanks in the
// date-time made it fail, and dbfread reads the same.
TEST(OtherWriters, UnsetFieldsOfAFoxProTableReadInOtherPrograms) {
  if (!PythonHas("dbf") || !PythonHas("dbfread"))
    GTEST_SKIP() << "python3-dbf or python3-dbfread missing";
  TTempFolder folder;
  const fs::path table = folder / "u.dbf";
  const TRun created = Dbftool({"create", table.string(), "--level", "25", "--field", "WHEN:T",
                                "--field", "N:I", "--field", "PRICE:Y", "--field", "X:B",
                                "--field", "OK:L", "--field", "AMT:N:6:2", "--field", "DAY:D",
                                "--field", "NOTE:M", "--field", "PIC:G", "--field", "TAG:C:2"});
  ASSERT_EQ(created.Status, 0) << created.Err;
  ASSERT_EQ(Dbftool({"append", table.string(), "TAG=x"}).Status, 0);
  const TRun read = Python(
      "import sys, dbf\nt = dbf.Table(sys.argv[1])\nt.open()\nprint([tuple(r) for r in t])\n",
      {table.string()});
  EXPECT_EQ(read.Status, 0) << read.Err;
  EXPECT_EQ(read.Out, "[(None, 0, Decimal('0.0000'), 0.0, None, None, None, '', b'', 'x ')]\n");
  const json unset = json::parse(R"([{"WHEN": null, "N": 0, "PRICE": 0.0, "X": 0.0, "OK": null,
      "AMT": null, "DAY": null, "NOTE": null, "PIC": null, "TAG": "x"}])");
  EXPECT_EQ(Dbfread(table)["records"], unset);
  EXPECT_EQ(DumpedValues(table), unset);
}

// python3-dbf keeps currency as a decimal: amounts at the ends of the 64-bit range come out of
// dump, in JSON and CSV, digit for digit (through a double they would end in ...477.6). Where a
// Visual FoxPro table has null flags, blank text and a general field without a block are empty
// values; only a set flag is null.
TEST(OtherWriters, ExactCurrencyAndNullFlagsOfAVisualFoxProTable) {
  if (!PythonHas("dbf")) GTEST_SKIP() << "python3-dbf missing";
  TTempFolder folder;
  const fs::path table = folder / "n.dbf";
  RunChecked("/usr/bin/python3",
      {"-c",
       "import sys, dbf\nfrom decimal import Decimal as D\n"
       "t = dbf.Table(sys.argv[1], 'C C(3) NULL; P C(3); Y Y; G G', dbf_type='vfp')\n"
       "t.open(dbf.READ_WRITE)\n"
       "t.append(('', '', D('922337203685477.5807'), None))\n"
       "t.append((dbf.Null, 'x', D('-922337203685477.5807'), None))\n"
       "t.append(('a', '', D('12'), None))\n"
       "t.append(('b', 'y', D('-0.0001'), None))\n"
       "t.close()\n",
       table.string()});
  const TRun json = Dbftool({"dump", table.string()});
  ASSERT_EQ(json.Status, 0) << json.Err;
  const std::string g = ",\"G\":{\"hex\":\"\"}}}";
  EXPECT_EQ(json.Out,
            "[\n"
            "{\"recno\":1,\"deleted\":false,\"values\":"
            "{\"C\":\"\",\"P\":\"\",\"Y\":922337203685477.5807" + g + ",\n"
            "{\"recno\":2,\"deleted\":false,\"values\":"
            "{\"C\":null,\"P\":\"x\",\"Y\":-922337203685477.5807" + g + ",\n"
            "{\"recno\":3,\"deleted\":false,\"values\":{\"C\":\"a\",\"P\":\"\",\"Y\":12.0" + g + ",\n"
            "{\"recno\":4,\"deleted\":false,\"values\":{\"C\":\"b\",\"P\":\"y\",\"Y\":-0.0001" + g +
            "\n]\n");
  const TRun csv = Dbftool({"dump", table.string(), "--format", "csv"});
  ASSERT_EQ(csv.Status, 0) << csv.Err;
  EXPECT_EQ(csv.Out,
            "C,P,Y,G\r\n,,922337203685477.5807,\r\n,x,-922337203685477.5807,\r\na,,12.0,\r\n"
            "b,y,-0.0001,\r\n");
}

// Every append leaves the end-of-file byte after the last record.
TEST(OtherWriters, AppendEndsTheFileWithItsEndOfFileByte) {
  TTempFolder folder;
  const fs::path table = folder / "a.dbf";
  ASSERT_EQ(Dbftool({"create", table.string(), "--field", "N:N:3"}).Status, 0);
  for (int n = 1; n <= 2; ++n) {
    ASSERT_EQ(Dbftool({"append", table.string(), "N=" + std::to_string(n)}).Status, 0);
    const auto [header, record] = Layout(table);
    const std::string bytes = ReadFile(table);
    ASSERT_EQ(bytes.size(), header + n * record + 1);
    EXPECT_EQ(bytes.back(), '\x1a');
  }
  EXPECT_EQ(Dbfread(table)["records"], json::parse(R"([{"N": 1}, {"N": 2}])"));
}

}  // namespace
}  // namespace dbftool_test
