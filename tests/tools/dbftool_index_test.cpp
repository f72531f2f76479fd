// dbftool index: tags and keys of index files other programs wrote, the check that finds what
// another program broke, and tags and NDX files we make, walked by Perl's XBase module.
#include <sstream>

#include "tests/tools/dbftool_test_util.h"

namespace dbftool_test {
namespace {

// A fixture table whose production index PEOPLE.MDX is opened with it; CITY.NDX is an index file
// that must be named with --ndx.
const std::string kPeople = FixturePath("peers/xbase64/PEOPLE.DBF");
const std::string kCity = FixturePath("peers/xbase64/CITY.NDX");

// The "RECNO<TAB>KEY" lines Perl's reader listed for a fixture's tag.
json Listing(const std::string& fileName) {
  json entries = json::array();
  // Each line of the listing file is a record number, a tab, and the key.
  std::istringstream in(ReadFile(fileName));
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    std::string key = line.substr(tab + 1);
    // Keys are padded with blanks to the key length, so trailing blanks are cut; an all-blank key
    // becomes empty, since npos + 1 wraps to 0.
    key.erase(key.find_last_not_of(' ') + 1);
    entries.push_back({{"recno", std::stoi(line.substr(0, tab))}, {"key", key}});
  }
  return entries;
}

// The record numbers Perl's XBase::Index meets walking a tag (an NDX file when no tag is named).
std::vector<int> PerlRecNos(const fs::path& indexFile, const std::string& tag = {}) {
  // With a tag name the MDX tag is opened; without one the file is opened as an NDX file, and the
  // empty $ARGV[1] goes unused.
  const std::string open = "XBase::Index->new($ARGV[0]" + std::string(tag.empty() ? "" : ", tag => $ARGV[1]") + ")";
  // fetch gives back a key and its record number; only the record number is printed, one per line.
  const TRun run = RunProgram("perl", {"-MXBase::Index", "-e",
                                       "my $i = " + open +
                                           " or die XBase::Index->errstr; $i->prepare_select;"
                                           " while (my ($k, $v) = $i->fetch) { print \"$v\\n\" }",
                                       indexFile.string(), tag});
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::vector<int> recNos;
  std::istringstream in(run.Out);
  // Reads numbers until the stream fails, so the vector keeps Perl's walking order.
  for (int n; in >> n;) recNos.push_back(n);
  return recNos;
}

// The record numbers of an "index keys" output, in its order, to compare with PerlRecNos.
std::vector<int> RecNos(const json& keys) {
  std::vector<int> recNos;
  for (const json& entry : keys) recNos.push_back(entry["recno"].get<int>());
  return recNos;
}

// A copy of a fixture table and its index files in a scratch folder, writable, with names in
// lower case.
fs::path CopyPeople(const TTempFolder& folder) {
  // The upper-case fixture names are copied under lower-case names.
  const std::pair<const char*, const char*> names[] = {
      {"PEOPLE.DBF", "people.dbf"}, {"PEOPLE.MDX", "people.mdx"}, {"CITY.NDX", "city.ndx"}};
  for (const auto& [from, to] : names) {
    fs::copy_file(FixturePath(std::string("peers/xbase64/") + from), folder / to);
    // The copied fixtures may be read-only, so owner write permission is added for rebuilds and
    // byte edits.
    fs::permissions(folder / to, fs::perms::owner_write, fs::perm_options::add);
  }
  return folder / "people.dbf";
}

TEST(DbftoolIndex, ListShowsEveryTagOfTheProductionIndexAndTheNamedNdxFiles) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  // --ndx adds the named NDX file after the MDX tags; it lists as one tag named after its file.
  const json tags = ParseJson(Dbftool({"index", "list", kPeople, "--ndx", kCity}));
  const json expected = json::parse(R"j([
    {"file": "PEOPLE.MDX", "kind": "mdx4", "tag": "NAME", "expression": "NAME", "key_type": "C",
     "key_length": 20, "unique": false, "distinct": false, "descending": false},
    {"file": "PEOPLE.MDX", "kind": "mdx4", "tag": "NAMED", "expression": "NAME", "key_type": "C",
     "key_length": 20, "unique": false, "distinct": false, "descending": true},
    {"file": "PEOPLE.MDX", "kind": "mdx4", "tag": "CITYU", "expression": "CITY", "key_type": "C",
     "key_length": 12, "unique": true, "distinct": false, "descending": false},
    {"file": "PEOPLE.MDX", "kind": "mdx4", "tag": "NAMEBORN", "expression": "UPPER(NAME)+DTOS(BORN)",
     "key_type": "C", "key_length": 28, "unique": false, "distinct": false, "descending": false},
    {"file": "CITY.NDX", "kind": "ndx", "tag": "CITY.NDX", "expression": "CITY", "key_type": "C",
     "key_length": 12, "unique": false, "distinct": false, "descending": false}])j");
  EXPECT_EQ(tags, expected);
}

TEST(DbftoolIndex, KeysOfOtherProgramsTagsComeInTheirOrder) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  // Every tag's keys must match Perl's listing in both content and order.
  for (const std::string tag : {"NAME", "NAMED", "CITYU", "NAMEBORN"}) {
    EXPECT_EQ(ParseJson(Dbftool({"index", "keys", kPeople, "--tag", tag})),
              Listing(FixturePath("peers/xbase64/PEOPLE.MDX." + tag + ".txt")))
        << tag;
  }
  // An NDX file's keys are compared the same way as a tag's.
  EXPECT_EQ(ParseJson(Dbftool({"index", "keys", kPeople, "--ndx", kCity})), Listing(kCity + ".txt"));
}

TEST(DbftoolIndex, NumericAndDateKeysAreTheNumbersTheyHold) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const json numbers = ParseJson(Dbftool({"index", "keys", FixturePath("peers/dbdxbase/ndx-num.dbf"), "--ndx",
                                          FixturePath("peers/dbdxbase/ndx-num.ndx")}));
  ASSERT_FALSE(numbers.empty());
  // Numeric keys come out as JSON numbers, not padded text.
  EXPECT_EQ(numbers[0], json::parse(R"({"recno": 1, "key": 1001})"));
  // Dates are day numbers counted from 1 January 4713 BC: 9 September 1997 is day 2450701.
  const json dates = ParseJson(Dbftool({"index", "keys", FixturePath("peers/dbdxbase/ndx-date.dbf"), "--ndx",
                                        FixturePath("peers/dbdxbase/ndx-date.ndx")}));
  ASSERT_FALSE(dates.empty());
  EXPECT_EQ(dates[0], json::parse(R"({"recno": 1, "key": 2450701})"));
}

TEST(DbftoolIndex, KeysNameOneTag) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  // index keys needs a tag or an NDX file to walk and refuses to guess one.
  EXPECT_EQ(Dbftool({"index", "keys", kPeople}).Err, "dbftool: Name either --tag or --ndx.\n");
  EXPECT_EQ(Dbftool({"index", "keys", kPeople, "--tag", "NOSUCH"}).Err,
            "dbftool: The table has no index tag \"NOSUCH\".\n");
}

TEST(DbftoolIndex, CheckPassesOverOtherProgramsNdxFiles) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  // All three fixtures, with character, numeric and date keys, pass the check.
  for (const std::string name : {"ndx-char", "ndx-num", "ndx-date"}) {
    const std::string base = FixturePath("peers/dbdxbase/" + name);
    const json report = ParseJson(Dbftool({"index", "check", base + ".dbf", "--ndx", base + ".ndx"}));
    EXPECT_EQ(report["ok"], true) << name << ": " << report;
  }
}

// The other program wrote PEOPLE.MDX in byte order, but the table's language driver orders
// "adams" beside "Adams", before "Baker": searches through the tag would miss it, so the check
// reports it (and a rebuild mends it, see RebuildMendsWhatCheckFound).
TEST(DbftoolIndex, CheckFindsATagWrittenInAnotherOrderThanItsLanguages) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  // A failed check exits with status 1 and prints one JSON object naming the first problem found.
  const TRun run = Dbftool({"index", "check", kPeople});
  EXPECT_EQ(run.Status, 1);
  // Parsing without exceptions turns output that is not JSON into a discarded value, which fails
  // the comparison with a message rather than throwing.
  EXPECT_EQ(json::parse(run.Out, nullptr, false),
            json::parse(R"({"ok": false, "file": "PEOPLE.MDX", "tag": "NAME",
                            "problem": "key 'adams' on page 18 lies outside the keys its parent page gives it"})"));
}

// Overwrites bytes in place without changing the file's length.
void PutBytes(const fs::path& file, size_t offset, const std::string& bytes) {
  std::string data = ReadFile(file);
  data.replace(offset, bytes.size(), bytes);
  WriteFile(file, data);
}

// Reads a little-endian 16-bit word; offsets 8 and 10 of a dBase header hold the header length,
// which is where the first record begins, and the record length.
uint16_t HeaderWord(const fs::path& table, size_t offset) {
  const std::string data = ReadFile(table);
  return static_cast<uint16_t>(static_cast<uint8_t>(data[offset]) | static_cast<uint8_t>(data[offset + 1]) << 8);
}

// A table of several thousand records with many equal keys: names from a short list, negative
// and fractional numbers and zero, dates. A "db3" table with a code page is level 4 (its
// language driver byte says so), so it takes a production MDX.
constexpr char kMakeTable[] = R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], "NAME C(20); AMOUNT N(9,2); BORN D", dbf_type="db3", codepage="cp1252")
t.open(dbf.READ_WRITE)
names = ["Ali", "reza", "Mina", "Sara", "Omid", "Zahra", "Babak", "Nima", "Leila", "Kaveh", "ali"]
for i in range(int(sys.argv[2])):
    t.append((names[i * 7 % len(names)], (i * 37 % 201 - 100) / 4.0,
              datetime.date(1950, 1, 1) + datetime.timedelta(days=i * 113 % 20000)))
t.close()
)";

// The table is always people.dbf, so its production index is people.mdx.
fs::path MakeTable(const TTempFolder& folder, int records) {
  const fs::path table = folder / "people.dbf";
  const TRun run = Python(kMakeTable, {table.string(), std::to_string(records)});
  EXPECT_EQ(run.Status, 0) << run.Err;
  return table;
}

TEST(DbftoolIndex, CheckNamesTheTagAndTheFirstProblem) {
  struct TCase {
    const char* Name;
    std::function<void(const fs::path& table, const fs::path& ndx)> Damage;
    json Expected;
  };
  // Worked damage: record 1 is "Ali" (i = 0 picks names[0]); writing "Zz" after the deletion flag
  // leaves "Zzi" in the table while the tag still files it under "Ali".
  const TCase cases[] = {
      {"a name changed by a program that kept no index",
       [](const fs::path& table, const fs::path&) { PutBytes(table, HeaderWord(table, 8) + 1, "Zz"); },
       {{"ok", false}, {"file", "people.mdx"}, {"tag", "NAME"},
        {"problem", "record 1 is filed under 'Ali' but its key is 'Zzi'"}}},
      {"a record added by a program that kept no index",
       [](const fs::path& table, const fs::path&) {
         // The copy of record 1 goes after record 300, just before the end-of-file marker.
         std::string data = ReadFile(table);
         const size_t first = HeaderWord(table, 8), size = HeaderWord(table, 10);
         data.insert(first + 300 * size, data.substr(first, size));
         // 301 is 0x12D; 300 (0x12C) already left 1 in the next byte, so only the low byte
         // changes, to 0x2D = 45.
         data[4] = 45;  // 301 records
         WriteFile(table, data);
       },
       {{"ok", false}, {"file", "people.mdx"}, {"tag", "NAME"},
        {"problem", "record 301 (key 'Ali') is missing from the tag"}}},
      {"a page pointer beyond the file",
       [](const fs::path&, const fs::path& ndx) {
         // Only the first byte of the root page number is read, enough for this small file.
         const uint8_t root = static_cast<uint8_t>(ReadFile(ndx)[0]);
         // Four bytes at offset 4 of the root page become 99, little-endian, which the check
         // reports as a page beyond the file.
         PutBytes(ndx, root * 512 + 4, std::string("\x63\x00\x00\x00", 4));
       },
       {{"ok", false}, {"file", "amount.ndx"}, {"tag", "amount.ndx"},
        {"problem", "page 99 lies beyond the pages the file has allocated"}}},
  };
  // Each case gets a new 300-record table with a NAME tag and an AMOUNT NDX file, so one case's
  // damage does not carry into the next.
  for (const TCase& c : cases) {
    TTempFolder folder;
    const fs::path table = MakeTable(folder, 300);
    const fs::path ndx = folder / "amount.ndx";
    ASSERT_EQ(Dbftool({"index", "create", table.string(), "--tag", "NAME", "--expr", "NAME"}).Status, 0);
    ASSERT_EQ(Dbftool({"index", "create", table.string(), "--ndx", ndx.string(), "--expr", "AMOUNT"}).Status, 0);
    c.Damage(table, ndx);
    // The NDX file is checked only because it is named; the MDX is found from the table.
    const TRun run = Dbftool({"index", "check", table.string(), "--ndx", ndx.string()});
    EXPECT_EQ(run.Status, 1) << c.Name << ": " << run.Err;
    EXPECT_EQ(json::parse(run.Out, nullptr, false), c.Expected) << c.Name;
  }
}

TEST(DbftoolIndex, TagsAndNdxFilesWeMakeArePerlsToWalk) {
  TTempFolder folder;
  // 3000 records, so that each tag spans many pages.
  const fs::path table = MakeTable(folder, 3000);
  struct {
    const char* Tag;
    std::vector<std::string> Options;
  } tags[] = {
      {"NAME", {"--expr", "NAME"}},
      {"AMOUNT", {"--expr", "AMOUNT"}},
      {"NAMEBORN", {"--expr", "UPPER(NAME)+DTOS(BORN)"}},
      {"AMOUNTD", {"--expr", "AMOUNT", "--descending"}},
      {"NAMEU", {"--expr", "UPPER(NAME)", "--unique"}},
  };
  for (const auto& tag : tags) {
    std::vector<std::string> args = {"index", "create", table.string(), "--tag", tag.Tag};
    args.insert(args.end(), tag.Options.begin(), tag.Options.end());
    const TRun run = Dbftool(args);
    ASSERT_EQ(run.Status, 0) << tag.Tag << ": " << run.Err;
  }
  const fs::path ndx = folder / "amount.ndx";
  ASSERT_EQ(Dbftool({"index", "create", table.string(), "--ndx", ndx.string(), "--expr", "AMOUNT"}).Status, 0);
  // The table now names its production index.
  EXPECT_EQ(ReadFile(table)[28], 1);

  for (const auto& tag : tags) {
    const json keys = ParseJson(Dbftool({"index", "keys", table.string(), "--tag", tag.Tag}));
    // NAMEU keeps one key per distinct UPPER(NAME): 11 names, but "Ali" and "ali" both give "ALI",
    // leaving 10.
    EXPECT_EQ(keys.size(), std::string(tag.Tag) == "NAMEU" ? 10u : 3000u) << tag.Tag;
    // Perl must walk our tag in the same record order as dbftool.
    EXPECT_EQ(RecNos(keys), PerlRecNos(folder / "people.mdx", tag.Tag)) << tag.Tag;
  }
  EXPECT_EQ(RecNos(ParseJson(Dbftool({"index", "keys", table.string(), "--ndx", ndx.string()}))), PerlRecNos(ndx));
  const json report = ParseJson(Dbftool({"index", "check", table.string(), "--ndx", ndx.string()}));
  EXPECT_EQ(report["ok"], true) << report;
  // Six: the five MDX tags plus the NDX file.
  EXPECT_EQ(report["tags"].size(), 6u);
}

TEST(DbftoolIndex, KeysOfATagWeMadeAreInKeyOrder) {
  TTempFolder folder;
  // In the script, i*37%201 - 100 runs from -100 to 100, so AMOUNT lies between -25 and 25.
  const fs::path table = MakeTable(folder, 12);
  ASSERT_EQ(Dbftool({"index", "create", table.string(), "--tag", "AMOUNT", "--expr", "AMOUNT"}).Status, 0);
  // The tag was made as AMOUNT and is named here in lower case: tag names match regardless of
  // case.
  const json keys = ParseJson(Dbftool({"index", "keys", table.string(), "--tag", "amount"}));
  ASSERT_EQ(keys.size(), 12u);
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i - 1]["key"], keys[i]["key"]) << keys;
  // Record 1 (i = 0) has AMOUNT (0 - 100) / 4 = -25, the smallest value the script can make, so
  // its key comes first.
  EXPECT_EQ(keys[0], json::parse(R"({"recno": 1, "key": -25})"));
}

TEST(DbftoolIndex, ATagThatCannotBeMadeLeavesTheIndexesAsTheyWere) {
  TTempFolder folder;
  const fs::path table = MakeTable(folder, 40);
  const fs::path mdx = folder / "people.mdx";
  // No production index yet: a failed first tag leaves none, and the table names none.
  TRun run = Dbftool({"index", "create", table.string(), "--tag", "NAME", "--expr", "NAME", "--distinct"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            "dbftool: Key violation. (Key already present in file).\r\nIndex: NAME\r\nRecord=1 Key='Ali'.\n");
  // The failed first tag leaves no MDX file behind.
  EXPECT_FALSE(fs::exists(mdx));
  EXPECT_EQ(ReadFile(table)[28], 0);

  // The one tag that stays; every refusal below must leave it as it is.
  ASSERT_EQ(Dbftool({"index", "create", table.string(), "--tag", "NAME", "--expr", "NAME"}).Status, 0);
  const std::string before = ReadFile(mdx);
  struct {
    std::vector<std::string> Args;
    std::string Err;
  } refusals[] = {
      {{"--tag", "NAMEP", "--expr", "UPPER(NAME)", "--distinct"},
       "dbftool: Key violation. (Key already present in file).\r\nIndex: NAMEP\r\nRecord=1 Key='ALI'.\n"},
      {{"--tag", "BAD", "--expr", "NOSUCH"}, "dbftool: Index based on unknown field \"NOSUCH\".\n"},
      {{"--tag", "name", "--expr", "NAME"}, "dbftool: The index already has a tag \"name\".\n"},
      {{"--ndx", (folder / "x.ndx").string(), "--expr", "NAME", "--descending"}, ""},
  };
  for (const auto& refusal : refusals) {
    std::vector<std::string> args = {"index", "create", table.string()};
    args.insert(args.end(), refusal.Args.begin(), refusal.Args.end());
    // The NDX refusal has no set message, so only its nonzero status is checked.
    run = Dbftool(args);
    EXPECT_NE(run.Status, 0) << refusal.Args[1];
    if (!refusal.Err.empty()) EXPECT_EQ(run.Err, refusal.Err);
  }
  // The refused NDX file is not left half-written.
  EXPECT_FALSE(fs::exists(folder / "x.ndx"));
  const json tags = ParseJson(Dbftool({"index", "list", table.string()}));
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0]["tag"], "NAME");
  // After four refusals the one tag still passes the check, and Perl still walks all 40 records.
  EXPECT_EQ(ParseJson(Dbftool({"index", "check", table.string()}))["ok"], true);
  EXPECT_EQ(PerlRecNos(mdx, "NAME").size(), 40u);
  // Only the header's page allocation may differ: the failed tags' pages stay unused.
  EXPECT_EQ(ReadFile(mdx).substr(512, 1536), before.substr(512, 1536));
}

TEST(DbftoolIndex, RebuildMendsWhatCheckFound) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  TTempFolder folder;
  // A writable copy, because both the CITY edit and the rebuilds write to it.
  const fs::path table = CopyPeople(folder);
  const std::string ndx = (folder / "city.ndx").string();
  // Record 1's CITY (after the deletion flag and NAME) changed by a program that kept no index.
  PutBytes(table, HeaderWord(table, 8) + 21, "Zurich");
  // Check fails before any rebuild: NAME is in the wrong order, and CITY.NDX no longer matches
  // record 1.
  ASSERT_EQ(Dbftool({"index", "check", table.string(), "--ndx", ndx}).Status, 1);

  // Rebuilding NAME alone mends only NAME, so the next problem check reports is NAMED, still in
  // byte order.
  ASSERT_EQ(Dbftool({"index", "rebuild", table.string(), "--tag", "NAME"}).Status, 0);
  const TRun run = Dbftool({"index", "check", table.string()});
  EXPECT_EQ(json::parse(run.Out, nullptr, false)["tag"], "NAMED") << run.Out;

  // Without --tag every production tag is rebuilt; the NDX file is rebuilt only when named.
  ASSERT_EQ(Dbftool({"index", "rebuild", table.string()}).Status, 0);
  ASSERT_EQ(Dbftool({"index", "rebuild", table.string(), "--ndx", ndx}).Status, 0);
  const json report = ParseJson(Dbftool({"index", "check", table.string(), "--ndx", ndx}));
  EXPECT_EQ(report["ok"], true) << report;
  // Five: four MDX tags plus CITY.NDX.
  EXPECT_EQ(report["tags"].size(), 5u) << report;
  EXPECT_EQ(RecNos(ParseJson(Dbftool({"index", "keys", table.string(), "--tag", "NAME"}))),
            PerlRecNos(folder / "people.mdx", "NAME"));
  EXPECT_EQ(RecNos(ParseJson(Dbftool({"index", "keys", table.string(), "--ndx", ndx}))), PerlRecNos(ndx));
  // The language's order: "adams" beside "Adams" now, and found.
  EXPECT_EQ(ParseJson(Dbftool({"find", table.string(), "--index", "NAME", "adams"})).size(), 1u);
}

// ---- Writes keep every index right ----

TEST(DbftoolIndex, AppendSetDeleteAndPackKeepTheProductionIndexAndTheNamedNdxFiles) {
  TTempFolder folder;
  const fs::path table = MakeTable(folder, 200);
  const std::string ndx = (folder / "amount.ndx").string();
  // The NAME tag holds UPPER(NAME), so searches through it use upper-case keys.
  ASSERT_EQ(Dbftool({"index", "create", table.string(), "--tag", "NAME", "--expr", "UPPER(NAME)"}).Status, 0);
  ASSERT_EQ(Dbftool({"index", "create", table.string(), "--tag", "BORN", "--expr", "DTOS(BORN)", "--descending"}).Status, 0);
  ASSERT_EQ(Dbftool({"index", "create", table.string(), "--ndx", ndx, "--expr", "AMOUNT"}).Status, 0);
  // Every write names the NDX file, so it is kept along with the production tags.
  const std::vector<std::vector<std::string>> writes = {
      {"append", table.string(), "--ndx", ndx, "NAME=Yasaman", "AMOUNT=-0.5", "BORN=2001-02-03"},
      {"set", table.string(), "--ndx", ndx, "7", "NAME=Arash", "AMOUNT=1000"},
      {"delete", table.string(), "--ndx", ndx, "9"},
      {"pack", table.string(), "--ndx", ndx},
  };
  // After each write in turn, the check and Perl must both agree with the indexes.
  for (const auto& write : writes) {
    const TRun run = Dbftool(write);
    ASSERT_EQ(run.Status, 0) << write[0] << ": " << run.Err;
    const json report = ParseJson(Dbftool({"index", "check", table.string(), "--ndx", ndx}));
    EXPECT_EQ(report["ok"], true) << write[0] << ": " << report;
    EXPECT_EQ(RecNos(ParseJson(Dbftool({"index", "keys", table.string(), "--tag", "NAME"}))),
              PerlRecNos(folder / "people.mdx", "NAME")) << write[0];
    EXPECT_EQ(RecNos(ParseJson(Dbftool({"index", "keys", table.string(), "--ndx", ndx}))), PerlRecNos(ndx)) << write[0];
  }
  // The pack removed record 9, so only later records were renumbered, and record 7 keeps its
  // number.
  EXPECT_EQ(ParseJson(Dbftool({"find", table.string(), "--index", "NAME", "ARASH"}))[0]["recno"], 7);

  // Without --ndx the NDX file is not the table's to keep: check finds what it missed.
  ASSERT_EQ(Dbftool({"set", table.string(), "1", "AMOUNT=77"}).Status, 0);
  const TRun run = Dbftool({"index", "check", table.string(), "--ndx", ndx});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(json::parse(run.Out, nullptr, false)["tag"], "amount.ndx") << run.Out;
  // A named NDX file that does not exist is refused rather than created.
  EXPECT_EQ(Dbftool({"append", table.string(), "--ndx", (folder / "none.ndx").string(), "NAME=x"}).Err,
            "dbftool: \"" + (folder / "none.ndx").string() + "\" does not exist.\n");
}

// ---- dump and find in index order ----

std::vector<int> DumpedRecNos(const std::vector<std::string>& args) {
  std::vector<int> recNos;
  for (const json& record : ParseJson(Dbftool(args))) recNos.push_back(record["recno"].get<int>());
  return recNos;
}

// The expected lists come from Perl's listing, compared bytewise as std::string.
TEST(DbftoolIndex, DumpWalksATagFromAKeyToAKey) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  std::vector<int> byName, fromB, fromBtoC, byCity;
  for (const json& entry : Listing(FixturePath("peers/xbase64/PEOPLE.MDX.NAME.txt"))) {
    const std::string name = entry["key"];
    byName.push_back(entry["recno"]);
    if (name >= "B") fromB.push_back(entry["recno"]);
    // --to "C" keeps the keys that begin with C, which this filter gets as names below "D".
    if (name >= "B" && name < "D") fromBtoC.push_back(entry["recno"]);
  }
  // The tag is named in lower case here.
  EXPECT_EQ(DumpedRecNos({"dump", kPeople, "--index", "name"}), byName);
  EXPECT_EQ(DumpedRecNos({"dump", kPeople, "--index", "NAME", "--from", "B"}), fromB);
  EXPECT_EQ(DumpedRecNos({"dump", kPeople, "--index", "NAME", "--from", "B", "--to", "C"}), fromBtoC);
  for (const json& entry : Listing(kCity + ".txt")) byCity.push_back(entry["recno"]);
  EXPECT_EQ(DumpedRecNos({"dump", kPeople, "--ndx", kCity}), byCity);
  // An NDX file can also be named as an index by its file name.
  EXPECT_EQ(DumpedRecNos({"dump", kPeople, "--index", "CITY.NDX", "--ndx", kCity}), byCity);
  // --from and --to are refused without an index to walk.
  EXPECT_EQ(Dbftool({"dump", kPeople, "--from", "B"}).Err,
            "dbftool: --from and --to need an index: name it with --index.\n");
}

TEST(DbftoolIndex, FindPrintsTheFirstRecordOfAKey) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const std::string numbers = FixturePath("peers/dbdxbase/ndx-num");
  const std::string dates = FixturePath("peers/dbdxbase/ndx-date");
  struct {
    std::vector<std::string> Args;
    int RecNo;  // 0: not found
  } cases[] = {
      {{kPeople, "--index", "NAME", "Parker"}, 1},
      {{kPeople, "--index", "NAMEBORN", "PARK", "--partial"}, 0},  // set below from the listing
      {{kPeople, "--index", "NAME", "Park"}, 0},
      {{kPeople, "--index", "NAME", "Nobody", "--partial"}, 0},
      {{numbers + ".dbf", "--ndx", numbers + ".ndx", "1001"}, 1},
      {{dates + ".dbf", "--ndx", dates + ".ndx", "1997-09-09"}, 1},
      {{dates + ".dbf", "--ndx", dates + ".ndx", "2450701"}, 1},
  };
  // The first NAMEBORN key beginning "PARK" is the record --partial must find; the expected number
  // comes from Perl's listing.
  for (const json& entry : Listing(FixturePath("peers/xbase64/PEOPLE.MDX.NAMEBORN.txt"))) {
    if (entry["key"].get<std::string>().rfind("PARK", 0) == 0) {
      cases[1].RecNo = entry["recno"];
      break;
    }
  }
  ASSERT_NE(cases[1].RecNo, 0);
  for (const auto& c : cases) {
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TRun run = Dbftool(args);
    // "Park" without --partial must match a whole key, so it is not found, while "Parker" is.
    if (c.RecNo == 0) {
      // c.Args[3] is the key searched for, in every case.
      EXPECT_EQ(run.Status, 1) << c.Args[3];
      EXPECT_EQ(run.Err, "dbftool: not found\n");
      continue;
    }
    const json found = ParseJson(run);
    ASSERT_EQ(found.size(), 1u) << c.Args[3];
    EXPECT_EQ(found[0]["recno"], c.RecNo) << c.Args[3];
  }
  // A date index refuses text that is neither a date nor a day number.
  EXPECT_EQ(Dbftool({"find", dates + ".dbf", "--ndx", dates + ".ndx", "someday"}).Err,
            "dbftool: The index's keys are dates: \"someday\" is none.\n");
}

}  // namespace
}  // namespace dbftool_test
