// Damaged files through dbftool's reading commands: a list file that is not a table, tables cut
// short inside their descriptors or inside a record, a header that claims more records than the
// file holds, a memo pointer past the end of the memo file, a production index whose pages form
// a cycle (under the commands that walk it, and an append that would write it). Each run ends
// (no crash, no hang), says what it could not read, and leaves every byte of every file as it
// was.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

const fs::path kSample = fs::path(LB_SOURCE_DIR) / "samples/newer";

// Every file of a folder and its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

void PutLE32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

uint16_t LE16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The sample list pair, its worker table made over by `damage`.
void WriteDamagedList(const fs::path& folder, const std::function<void(std::string&)>& damage) {
  fs::copy_file(kSample / "DSKKAR0593.DBF", folder / "DSKKAR0593.DBF");
  std::string worker = ReadFile(kSample / "DSKWOR0593.DBF");
  damage(worker);
  WriteFile(folder / "DSKWOR0593.DBF", worker);
}

uint32_t LE32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// T.DBF with 300 names and its production index T.MDX, whose tag NAME has an inner root page;
// the root's first entry then points at the root itself.
void WriteIndexWithACycle(const fs::path& folder) {
  const TRun made = Python(R"py(
import sys, dbf
t = dbf.Table(sys.argv[1], "NAME C(20)", dbf_type="db3")
t.open(dbf.READ_WRITE)
for i in range(300):
    t.append(("name%d" % (i * 7 % 300),))
t.close()
)py", {(folder / "T.DBF").string()});
  ASSERT_EQ(made.Status, 0) << made.Err;
  ASSERT_EQ(Dbftool({"index", "create", (folder / "T.DBF").string(), "--tag", "NAME", "--expr", "NAME"}).Status, 0);
  const fs::path mdxFile = folder / "T.MDX";
  std::string mdx = ReadFile(mdxFile);
  const uint32_t tagHeader = LE32(mdx, 512 + 32);  // the first tag's entry, in 512-byte blocks
  const uint32_t root = LE32(mdx, tagHeader * 512);
  ASSERT_NE(LE32(mdx, root * 512 + 8), 0u);
  PutLE32(mdx, root * 512 + 8, root);
  WriteFile(mdxFile, mdx);
}

const char kCycle[] = "T.MDX\" is damaged: page 24 links back to a page above it; rebuild it.";

struct TBadInput {
  const char* Name;
  std::function<void(const fs::path& folder)> Make;  // writes the files; the table is T.DBF
                                                     // or the pair's worker table
  std::vector<std::string> Command;                  // FILE stands for the table
  int Status;
  std::string Says;  // on standard error, or on standard output for a finding
};

const TBadInput kCases[] = {
    {"NotATable",
     [](const fs::path& f) {
       WriteDamagedList(f, [](std::string& t) { t = "not a table, only text"; });
     },
     {"list", "check", "FILE"}, 1, "dbftool: Invalid DBF file."},
    {"CutInsideTheDescriptors",
     [](const fs::path& f) { WriteDamagedList(f, [](std::string& t) { t.resize(200); }); },
     {"list", "check", "FILE"}, 1, "dbftool: Invalid DBF file."},
    {"CutInsideTheDescriptorsInfo",
     [](const fs::path& f) { WriteDamagedList(f, [](std::string& t) { t.resize(200); }); },
     {"info", "FILE"}, 1, "dbftool: Invalid DBF file."},
    // Nine whole records and part of the tenth: the records there are read, and the checker
    // says the header's worker count is not what the table holds.
    {"CutInsideARecord",
     [](const fs::path& f) {
       WriteDamagedList(f, [](std::string& t) {
         t.resize(LE16(t, 8) + 9 * LE16(t, 10) + 20);
       });
     },
     {"list", "check", "FILE"}, 1, "\"field\": \"DSK_NUM\""},
    {"HeaderClaimsMoreRecords",
     [](const fs::path& f) { WriteDamagedList(f, [](std::string& t) { PutLE32(t, 4, 1000000); }); },
     {"dump", "FILE"}, 0, ""},
    {"MemoPointerPastTheMemoFile",
     [](const fs::path& f) {
       ASSERT_EQ(Dbftool({"create", (f / "T.DBF").string(), "--field", "NAME:C:10", "--field",
                          "NOTE:M"}).Status, 0);
       ASSERT_EQ(Dbftool({"append", (f / "T.DBF").string(), "NAME=a", "NOTE=hello"}).Status, 0);
       std::string table = ReadFile(f / "T.DBF");
       const size_t memo = LE16(table, 8) + 11;  // record 1's memo block number
       table.replace(memo, 10, "    999999");
       WriteFile(f / "T.DBF", table);
     },
     {"dump", "FILE"}, 0, ""},
    // A search or an insert meets the cycle where its key leads it through the root's first
    // entry: the smallest names.
    {"IndexCycleDump", WriteIndexWithACycle, {"dump", "FILE", "--index", "NAME"}, 1, kCycle},
    {"IndexCycleFind", WriteIndexWithACycle, {"find", "FILE", "--index", "NAME", "name0"}, 1, kCycle},
    {"IndexCycleCheck", WriteIndexWithACycle, {"index", "check", "FILE"}, 1, "\"problem\": \"page 24 is reached twice\""},
    {"IndexCycleAppend", WriteIndexWithACycle, {"append", "FILE", "NAME=name00"}, 1, kCycle},
};

void PrintTo(const TBadInput& c, std::ostream* os) { *os << c.Name; }

class DbftoolBadInput : public ::testing::TestWithParam<TBadInput> {};

TEST_P(DbftoolBadInput, EndsSaysWhatAndChangesNoFile) {
  const TBadInput& c = GetParam();
  TTempFolder folder;
  c.Make(folder.Path());
  const fs::path table =
      fs::exists(folder / "T.DBF") ? folder / "T.DBF" : folder / "DSKWOR0593.DBF";
  const std::map<std::string, std::string> before = FolderBytes(folder.Path());

  std::vector<std::string> args = c.Command;
  for (std::string& arg : args)
    if (arg == "FILE") arg = table.string();
  const TRun run = Dbftool(args);

  EXPECT_EQ(run.Status, c.Status) << run.Err;
  if (c.Status == 0) {
    EXPECT_EQ(run.Err, "");
  }
  EXPECT_NE((run.Err + run.Out).find(c.Says), std::string::npos) << run.Err << run.Out;
  EXPECT_EQ(FolderBytes(folder.Path()), before) << "a file changed";
}

INSTANTIATE_TEST_SUITE_P(Files, DbftoolBadInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
