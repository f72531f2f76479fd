// dbftool append, set and delete: what they write is what python3-dbfread reads back, in the
// table and in its memo file; a value the field cannot hold is refused and nothing is written.
#include "tests/tools/dbftool_test_util.h"

namespace dbftool_test {
namespace {

// Run by MakeTable with the table path, field declarations, dbf type and code page; it appends the
// two rows that Alice() and Bob() give back as JSON, so every edit case starts from these two
// records.
constexpr char kMakeTable[] = R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], sys.argv[2], dbf_type=sys.argv[3], codepage=sys.argv[4])
t.open(dbf.READ_WRITE)
t.append(("Alice", 30, 1234.5, True, datetime.date(1990, 5, 17), "first memo"))
t.append(("Bob", 45, -12.75, False, datetime.date(1975, 1, 2), "second memo"))
t.close()
)";

// NOTES is a memo field, so each table has a memo file beside it, which Contents also reads, and
// which the "set" case must grow when the new memo is longer than the old one.
constexpr char kFields[] = "NAME C(20); AGE N(3,0); SALARY N(10,2); ACTIVE L; BORN D; NOTES M";

// A "db3" table with a code page would get a language driver byte and be level 4; without one
// it is level 3 and read in the ANSI code page, 1252.
fs::path MakeTable(const TTempFolder& folder, const std::string& type) {
  // The name comes from the type (db3.dbf, fp.dbf); every test makes its tables in its own folder,
  // so names never clash.
  const fs::path table = folder / (type + ".dbf");
  // The db3 table gets "ascii" so that it has no language driver byte; the fp table declares
  // cp1252.
  const TRun run =
      Python(kMakeTable, {table.string(), kFields, type, type == "db3" ? "ascii" : "cp1252"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  return table;
}

// The first record as python3-dbfread reads it back, with the date as "YYYY-MM-DD" text.
json Alice() {
  return json::parse(R"({"NAME": "Alice", "AGE": 30, "SALARY": 1234.5, "ACTIVE": true,
                         "BORN": "1990-05-17", "NOTES": "first memo"})");
}
json Bob() {
  return json::parse(R"({"NAME": "Bob", "AGE": 45, "SALARY": -12.75, "ACTIVE": false,
                         "BORN": "1975-01-02", "NOTES": "second memo"})");
}

// One edit command and how it changes the records python3-dbfread should then read.
struct TEditCase {
  const char* Name;
  std::vector<std::string> Args;  // after the command and the file
  const char* Command;
  // The exact standard output: append prints the new record's number ("3\n" for a third record),
  // while set and delete print nothing.
  std::string Out;
  std::function<void(json& records, json& deleted)> Expect;  // edits Alice and Bob
};

TEST(DbftoolEdit, DbfreadReadsWhatWasWritten) {
  const TEditCase cases[] = {
      {"append", {"NAME=Dave", "AGE=-7", "SALARY=99.99", "ACTIVE=true", "BORN=2001-09-11",
                  "NOTES=memo of dave"},
       "append", "3\n",
       [](json& records, json&) {
         // AGE=-7 takes two of the three characters of N(3,0).
         records.push_back(json::parse(R"({"NAME": "Dave", "AGE": -7, "SALARY": 99.99,
             "ACTIVE": true, "BORN": "2001-09-11", "NOTES": "memo of dave"})"));
       }},
      {"append with defaults", {"NAME=\"007\""}, "append", "3\n",
       [](json& records, json&) {
         // Only NAME is given, so every other field reads back as null. The quotes make the value
         // text: it reads back as 007, without the quotes.
         records.push_back(json::parse(R"({"NAME": "007", "AGE": null, "SALARY": null,
             "ACTIVE": null, "BORN": null, "NOTES": null})"));
       }},
      {"set", {"2", "NAME=Åsa Öberg", "SALARY=0.5", "BORN=null", "NOTES=a much longer memo "
               "that needs a new block in the memo file, longer than the old one was"},
       "set", "",
       [](json& records, json&) {
         // Å and Ö are letters of code page 1252, the code page this table is read in.
         records[1]["NAME"] = "Åsa Öberg";
         records[1]["SALARY"] = 0.5;
         records[1]["BORN"] = nullptr;
         records[1]["NOTES"] = "a much longer memo that needs a new block in the memo file, "
                               "longer than the old one was";
       }},
      {"set text that looks like JSON", {"1", "NAME=true", "NOTES=42"}, "set", "",
       [](json& records, json&) {
         // In text and memo fields a value is stored as written: "true" stays text, not a boolean,
         // and "42" stays text, not a number.
         records[0]["NAME"] = "true";
         records[0]["NOTES"] = "42";
       }},
      {"delete", {"1"}, "delete", "",
       [](json& records, json& deleted) {
         // python3-dbfread lists a deleted record apart from the live ones, so the record moves
         // from one list to the other.
         deleted.push_back(records[0]);
         records.erase(records.begin());
       }},
  };
  // Every case runs on both table types, each time on a new table.
  for (const char* type : {"db3", "fp"}) {
    for (const TEditCase& c : cases) {
      SCOPED_TRACE(std::string(type) + ": " + c.Name);
      TTempFolder folder;
      const fs::path table = MakeTable(folder, type);
      std::vector<std::string> args{c.Command, table.string()};
      args.insert(args.end(), c.Args.begin(), c.Args.end());
      const TRun run = Dbftool(args);
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(run.Out, c.Out);
      // The expected lists start from the two rows kMakeTable wrote; each case then edits them.
      json records = json::array({Alice(), Bob()}), deleted = json::array();
      c.Expect(records, deleted);
      const json read = Dbfread(table);
      EXPECT_EQ(read["records"], records);
      EXPECT_EQ(read["deleted"], deleted);
    }
  }
}

// Deleting an already deleted record succeeds with status 0, and Bob still appears once among the
// deleted records.
TEST(DbftoolEdit, DeletingADeletedRecordChangesNothing) {
  TTempFolder folder;
  const fs::path table = MakeTable(folder, "db3");
  ASSERT_EQ(Dbftool({"delete", table.string(), "2"}).Status, 0);
  const TRun again = Dbftool({"delete", table.string(), "2"});
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(Dbfread(table)["deleted"], json::array({Bob()}));
}

// The table after its last-update date and the memo file after its header: a writable open
// stamps today's date into the one and may complete the other's header.
std::string Contents(const fs::path& table) {
  // Only db3 tables are read here, whose memo file has the .dbt extension. substr(4) skips the
  // version byte and the three date bytes; substr(512) skips the memo file's 512-byte header
  // block.
  fs::path memo = table;
  memo.replace_extension(".dbt");
  return ReadFile(table).substr(4) + ReadFile(memo).substr(512);
}

TEST(DbftoolEdit, RefusedValuesLeaveTheTableAsItWas) {
  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"append", "NAME=بهرام"},
       "dbftool: Field \"NAME\": Code page 1252 cannot hold the character U+0628 \"ب\".\n"},
      {{"set", "1", "NOTES=Ωmega"},
       "dbftool: Field \"NOTES\": Code page 1252 cannot hold the character U+03A9 \"Ω\".\n"},
      {{"append", "NAME=A name that is far too long"},
       "dbftool: Field \"NAME\": the text takes 27 bytes; the field holds 20.\n"},
      {{"set", "1", "AGE=1000"}, "dbftool: Number does not fit in field \"AGE\" of width 3.\n"},
      {{"set", "1", "AGE=-100"}, "dbftool: Number does not fit in field \"AGE\" of width 3.\n"},
      {{"set", "1", "AGE=2.5"},
       "dbftool: Field \"AGE\": 2.5 is not a whole number in the 64-bit range.\n"},
      {{"set", "1", "SALARY=123456789.5"},
       "dbftool: Number does not fit in field \"SALARY\" of width 10.\n"},
      {{"set", "1", "SALARY=cheap"}, "dbftool: Field \"SALARY\": \"cheap\" is not a number.\n"},
      {{"set", "1", "ACTIVE=yes"}, "dbftool: Field \"ACTIVE\": \"yes\" is not true or false.\n"},
      {{"set", "1", "BORN=2023-02-30"},
       "dbftool: Field \"BORN\": \"2023-02-30\" is not a date YYYY-MM-DD.\n"},
      {{"set", "1", "BORN=2023-02-03T10:00:00"},
       "dbftool: Field \"BORN\": \"2023-02-03T10:00:00\" is not a date YYYY-MM-DD.\n"},
      {{"set", "1", "NAME=Ann", "NAME=Bea"}, "dbftool: Field \"NAME\" is given twice.\n"},
      {{"set", "1", "NOPE=1"}, "dbftool: The table has no field \"NOPE\".\n"},
      {{"set", "1", "=1"}, "dbftool: \"=1\" is not NAME=VALUE.\n"},
      {{"set", "3", "AGE=1"}, "dbftool: Record 3 does not exist; the table has 2 records.\n"},
      {{"set", "0", "AGE=1"}, "dbftool: Record 0 does not exist; the table has 2 records.\n"},
      {{"delete", "3"}, "dbftool: Record 3 does not exist; the table has 2 records.\n"},
      // A valid value before the refused one is not written either.
      {{"append", "AGE=5", "NAME=Ωmega"},
       "dbftool: Field \"NAME\": Code page 1252 cannot hold the character U+03A9 \"Ω\".\n"},
  };
  // All cases share one table, because each must leave it byte for byte as it was. Worked limits:
  // "A name that is far too long" is 27 bytes against 20; 1000 and -100 each need 4 characters
  // against width 3; 123456789.5 with 2 decimals is "123456789.50", 12 characters against 10.
  TTempFolder folder;
  const fs::path table = MakeTable(folder, "db3");
  const std::string before = Contents(table);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
    // The arguments are the command, then the file, then the rest of the case.
    std::vector<std::string> args{c.Args[0], table.string()};
    args.insert(args.end(), c.Args.begin() + 1, c.Args.end());
    const TRun run = Dbftool(args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_EQ(Contents(table), before);
  }
}

// Integers beyond a double's 53 bits go in and come out exactly.
TEST(DbftoolEdit, WideIntegersExact) {
  TTempFolder folder;
  const fs::path table = folder / "big.dbf";
  // An empty table with a single 19-digit integer field: -999999999999999999 is 18 nines plus the
  // sign, exactly 19 characters.
  const TRun made = Python("import sys, dbf\nt = dbf.Table(sys.argv[1], 'BIG N(19,0)', "
                           "dbf_type='db3', codepage='ascii')\nt.open(dbf.READ_WRITE)\nt.close()\n",
                           {table.string()});
  ASSERT_EQ(made.Status, 0) << made.Err;
  // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold, so a trip through a
  // double would give back ...992.
  for (const char* value : {"9007199254740993", "-999999999999999999"}) {
    const TRun run = Dbftool({"append", table.string(), std::string("BIG=") + value});
    EXPECT_EQ(run.Status, 0) << run.Err;
  }
  const json expected = json::parse(R"([{"BIG": 9007199254740993},
                                        {"BIG": -999999999999999999}])");
  EXPECT_EQ(Dbfread(table)["records"], expected);
  // dump must give the same exact integers as python3-dbfread.
  const json dump = ParseJson(Dbftool({"dump", table.string()}));
  ASSERT_EQ(dump.size(), 2u);
  EXPECT_EQ(dump[0]["values"], expected[0]);
  EXPECT_EQ(dump[1]["values"], expected[1]);
}

TEST(DbftoolEdit, TextOfAnotherCodePageWithCodepage) {
  TTempFolder folder;
  const fs::path table = MakeTable(folder, "db3");
  // --codepage 1256 encodes the Arabic-script text in code page 1256 bytes in place of the table's
  // own, so the write succeeds where code page 1252 would refuse it.
  const TRun run = Dbftool({"set", table.string(), "2", "NAME=بهرام", "--codepage", "1256"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Both readers get the name back only when told the same code page.
  EXPECT_EQ(Dbfread(table, "cp1256")["records"][1]["NAME"], "بهرام");
  EXPECT_EQ(ParseJson(Dbftool({"dump", table.string(), "--codepage", "1256"}))[1]["values"]["NAME"],
            "بهرام");
}

// The null flags of a Visual FoxPro table are the engine's to keep: no command shows or takes
// them as a field.
TEST(DbftoolEdit, NullFlagsAreNoField) {
  TTempFolder folder;
  const fs::path table = folder / "vfp.dbf";
  // NULL on NAME gives this Visual FoxPro table its null flags field.
  const TRun made = Python("import sys, dbf\nt = dbf.Table(sys.argv[1], 'NAME C(10) NULL; QTY I', "
                           "dbf_type='vfp', codepage='cp1252')\nt.open(dbf.READ_WRITE)\n"
                           "t.append(('Ann', 3))\nt.close()\n",
                           {table.string()});
  ASSERT_EQ(made.Status, 0) << made.Err;
  // The table without its first four bytes, which a writable open may restamp.
  const std::string before = ReadFile(table).substr(4);
  // Both the upper-case and the lower-case spelling are refused, for set and for append alike.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"set", table.string(), "1", "_NULLFLAGS={\"hex\": \"01\"}"},
        std::vector<std::string>{"append", table.string(), "_nullflags=null"}}) {
    SCOPED_TRACE(args[0]);
    const TRun run = Dbftool(args);
    EXPECT_EQ(run.Status, 1);
    // "_NULLFLAGS" and "_nullflags" are both 10 characters, so substr(0, 10) is the name as typed,
    // and the message echoes it unchanged.
    EXPECT_EQ(run.Err, "dbftool: The table has no field \"" + args.back().substr(0, 10) + "\".\n");
  }
  EXPECT_EQ(ReadFile(table).substr(4), before);
  // dump shows only the declared fields.
  EXPECT_EQ(ParseJson(Dbftool({"dump", table.string()}))[0]["values"],
            json::parse(R"({"NAME": "Ann", "QTY": 3})"));
}

}  // namespace
}  // namespace dbftool_test
