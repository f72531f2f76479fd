// The folder scan: which lists a tree holds and in what order (pairing ignoring case, orphans,
// damaged tables, other files, link loops), what each summary declares, the same answers on one
// thread or two, every byte of the tree left as it was, cancelling, and the real exports.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "list/list_scan.h"
#include "tests/common/shared_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Root of the bundled samples that the trees copy from.
const fs::path kSamples = fs::path(LB_SOURCE_DIR) / "samples";

// While alive, this thread and the threads it starts read folders as their permissions say,
// even the superuser's (whose power to read any folder is a capability of each thread).
class TFolderPermissionsHold {
public:
  // Version 3 capabilities span two 32-bit words, and both folder-reading capabilities lie in the
  // first. Only the effective set is lowered and the permitted set is kept, so the destructor's
  // capset can raise them again. Pid 0 in FHeader means the calling thread.
  TFolderPermissionsHold() {
    syscall(SYS_capget, &FHeader, FSaved);
    __user_cap_data_struct lowered[2] = {FSaved[0], FSaved[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &FHeader, lowered);
  }
  // Restores the capabilities the constructor saved.
  ~TFolderPermissionsHold() { syscall(SYS_capset, &FHeader, FSaved); }

private:
  __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FSaved[2]{};
};

// Reads the whole file in binary, so bytes compare exactly.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A folder tree made for one test, removed with it.
class TTree {
public:
  TTree() {
    std::string pattern = (fs::temp_directory_path() / "listscan-XXXXXX").string();
    Root = mkdtemp(pattern.data());
  }
  // Owner permissions are added back first because a test may leave a folder with none, which
  // remove_all could not enter. The error_code forms keep the destructor from throwing.
  ~TTree() {
    std::error_code ignored;
    fs::permissions(Root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(Root, ignored);
  }
  // Parent folders are made first, so `to` may name any depth.
  void Copy(const std::string& sample, const std::string& to) const {
    fs::create_directories((Root / to).parent_path());
    fs::copy_file(kSamples / sample, Root / to);
  }
  void Write(const std::string& to, const std::string& bytes) const {
    fs::create_directories((Root / to).parent_path());
    std::ofstream(Root / to, std::ios::binary) << bytes;
  }
  // `target` resolves relative to the link's own folder, so "../.." from alborz/1393-05 points at
  // Root.
  void Link(const std::string& at, const std::string& target) const {
    fs::create_directory_symlink(target, Root / at);
  }
  // Every file's bytes and time of last change, by path (links not followed).
  std::map<std::string, std::pair<std::size_t, fs::file_time_type>> Hashes() const {
    // recursive_directory_iterator does not follow directory links by default, so the loops are
    // not walked and each file is seen once. A changed content hash, a changed time, or a file
    // added or removed makes two snapshots unequal.
    std::map<std::string, std::pair<std::size_t, fs::file_time_type>> hashes;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Root))
      if (entry.is_regular_file() && !entry.is_symlink())
        hashes[entry.path().string()] = {std::hash<std::string>()(FileBytes(entry.path())),
                                         entry.last_write_time()};
    return hashes;
  }
  fs::path Root;
};

// Two lists in the organisation's layout (the bundled samples, one in lower-case names), a
// damaged header table, a header and a worker table without partners, files that are no list
// tables, a link back to the top (a loop) and a second link to a folder walked already.
void MakeAccountantsTree(const TTree& tree) {
  // The lower-case header under negin tests pairing that ignores case. The orphans' numbers 01 and
  // 02 differ, so neither pairs. zz-negin sorts last and leads back into negin.
  tree.Copy("newer/DSKKAR0593.DBF", "alborz/1393-05/DSKKAR0593.DBF");
  tree.Copy("newer/DSKWOR0593.DBF", "alborz/1393-05/DSKWOR0593.DBF");
  tree.Link("alborz/1393-05/up", "../..");
  tree.Copy("older/DSKKAR0592.DBF", "negin/1392-05/dskkar0592.dbf");
  tree.Copy("older/DSKWOR0592.DBF", "negin/1392-05/DSKWOR0592.DBF");
  tree.Write("negin/broken/DSKKAR00.DBF", "not a table");
  tree.Copy("older/DSKWOR0592.DBF", "negin/broken/DSKWOR00.DBF");
  tree.Copy("newer/DSKKAR0593.DBF", "orphans/DSKKAR01.DBF");
  tree.Copy("newer/DSKWOR0593.DBF", "orphans/DSKWOR02.DBF");
  tree.Write("orphans/DSKKAR01.xlsx", "a workbook");
  tree.Write("DSKKAR-notes.txt", "notes");
  tree.Link("zz-negin", "negin");
}

// Each summary is placed at the index it is delivered with, and the vector grows as needed. Each
// index must come only once, and the final check that the count equals the size means indices 0 to
// n-1 all arrived. A null cancel flag means the scan is never cancelled.
std::vector<TListSummary> Scan(const fs::path& folder, int threads) {
  std::vector<TListSummary> lists;
  std::set<std::size_t> delivered;
  ScanListFolder(folder.string(), {threads, nullptr}, [&](std::size_t index, TListSummary summary) {
    EXPECT_TRUE(delivered.insert(index).second) << "index " << index << " twice";
    if (lists.size() <= index) lists.resize(index + 1);
    lists[index] = std::move(summary);
  });
  EXPECT_EQ(delivered.size(), lists.size());
  return lists;
}

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

// Five lists come out: the link loop and the second path into negin add none. The problem is
// compared only as a prefix, since a read error's detail follows it. Persian and English problems
// are set or empty together.
TEST(ListScanTest, FindsEveryListOfATreeInNameOrderWithWhyOneIsUnread) {
  const TTree tree;
  MakeAccountantsTree(tree);
  struct TExpected {
    const char* Folder;
    const char* Header;
    const char* Worker;
    const char* Problem;  // the start of the English problem; empty when read
  } expected[] = {
      {"alborz/1393-05", "DSKKAR0593.DBF", "DSKWOR0593.DBF", ""},
      {"negin/1392-05", "dskkar0592.dbf", "DSKWOR0592.DBF", ""},
      {"negin/broken", "DSKKAR00.DBF", "DSKWOR00.DBF", "The list cannot be read: "},
      {"orphans", "DSKKAR01.DBF", "", "The worker table DSKWOR01.DBF is missing."},
      {"orphans", "", "DSKWOR02.DBF", "The header table DSKKAR02.DBF is missing."},
  };
  const std::vector<TListSummary> lists = Scan(tree.Root, 2);
  ASSERT_EQ(lists.size(), std::size(expected));
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(expected[i].Folder);
    const TListSummary& list = lists[i];
    EXPECT_EQ(list.Place.Folder, expected[i].Folder);
    EXPECT_EQ(NameOf(list.Place.HeaderFile), expected[i].Header);
    EXPECT_EQ(NameOf(list.Place.WorkerFile), expected[i].Worker);
    EXPECT_EQ(list.ProblemEn.substr(0, std::string(expected[i].Problem).size()), expected[i].Problem);
    EXPECT_EQ(list.ProblemFa.empty(), list.ProblemEn.empty());
    // A missing header leaves HeaderFile empty; otherwise the path keeps the name's case as found
    // on disk.
    if (!list.Place.HeaderFile.empty()) {
      EXPECT_EQ(list.Place.HeaderFile, (tree.Root / expected[i].Folder / expected[i].Header).string());
    }
  }
  // The missing table's name takes the present one's number: DSKKAR01 lacks DSKWOR01.
  EXPECT_EQ(lists[3].ProblemFa, "فايل ليست ريز كاركرد وجود ندارد: DSKWOR01.DBF");
  EXPECT_EQ(lists[4].ProblemFa, "فايل ليست ماهانه وجود ندارد: DSKKAR02.DBF");
}

// Only the first two entries, alborz and negin, are checked; each due figure is the sum of the
// three amounts noted beside it.
TEST(ListScanTest, SummaryHoldsWhatTheHeaderDeclaresAndTheCheckersCounts) {
  const TTree tree;
  MakeAccountantsTree(tree);
  const std::vector<TListSummary> lists = Scan(tree.Root, 1);
  ASSERT_GE(lists.size(), 2u);
  struct TExpected {
    const char* Code;
    const char* Name;
    int Year, Month;
    int64_t Workers, Wages, Due;
  } expected[] = {
      // 23,070,363 + 65,915,327 + 9,887,299
      {"2100234512", "شرکت ساختمانی البرز", 1393, 5, 36, 329576637, 98872989},
      // 11,888,797 + 33,967,989 + 5,095,198
      {"1400567823", "تولیدی پوشاک نگین", 1392, 5, 24, 169839945, 50951984},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].Code);
    const TListSummary& list = lists[i];
    EXPECT_TRUE(list.Checked()) << list.ProblemEn;
    EXPECT_EQ(list.WorkshopCode, expected[i].Code);
    EXPECT_EQ(list.WorkshopName, expected[i].Name);
    EXPECT_EQ(list.Year, expected[i].Year);
    EXPECT_EQ(list.Month, expected[i].Month);
    EXPECT_EQ(list.ListNo, "000000000001");
    EXPECT_EQ(list.Workers, expected[i].Workers);
    EXPECT_EQ(list.InsuredWages, expected[i].Wages);
    EXPECT_EQ(list.TotalDue, expected[i].Due);
  }
}

// The single pair sits at the root, so it is entry 0; `at` throws if the scan found nothing.
TEST(ListScanTest, CountsTheCheckersErrorsAndWarnings) {
  const TTree tree;
  tree.Copy("newer/DSKKAR0593.DBF", "DSKKAR0593.DBF");
  tree.Copy("newer/DSKWOR0593.DBF", "DSKWOR0593.DBF");
  const TListSummary clean = Scan(tree.Root, 1).at(0);
  EXPECT_EQ(clean.Errors, 0);
  EXPECT_EQ(clean.Warnings, 0);
  // The list kind (R12, an error) and the employer's share (R9, a warning) made wrong.
  std::string header = FileBytes(tree.Root / "DSKKAR0593.DBF");
  const std::size_t kind = header.find("000000000001") - 5;  // DSK_KIND, DSK_YY, DSK_MM before
  ASSERT_EQ(header.substr(kind, 5), "093 5");
  // Changing the kind's first character from 0 to 1 gives one R12 error, and a leading 9 in place
  // of the employer share's 6 gives one R9 warning; the file keeps its length.
  header[kind] = '1';
  const std::size_t employer = header.find("65915327");
  ASSERT_NE(employer, std::string::npos);
  header[employer] = '9';
  tree.Write("DSKKAR0593.DBF", header);
  const TListSummary broken = Scan(tree.Root, 1).at(0);
  EXPECT_EQ(broken.Errors, 1);
  EXPECT_EQ(broken.Warnings, 1);
}

// Twelve lists, in w0 to w2 each holding m0 to m3, alternate between the older and newer samples.
TEST(ListScanTest, OneThreadAndTwoGiveTheSameSummaries) {
  const TTree tree;
  for (int i = 0; i < 12; ++i) {
    const std::string folder = "w" + std::to_string(i / 4) + "/m" + std::to_string(i % 4) + "/";
    tree.Copy(i % 2 ? "newer/DSKKAR0593.DBF" : "older/DSKKAR0592.DBF", folder + "DSKKAR00.DBF");
    tree.Copy(i % 2 ? "newer/DSKWOR0593.DBF" : "older/DSKWOR0592.DBF", folder + "DSKWOR00.DBF");
  }
  const std::vector<TListSummary> one = Scan(tree.Root, 1);
  const std::vector<TListSummary> two = Scan(tree.Root, 2);
  ASSERT_EQ(one.size(), 12u);
  ASSERT_EQ(two.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].Place.HeaderFile, two[i].Place.HeaderFile);
    EXPECT_EQ(one[i].WorkshopCode, two[i].WorkshopCode);
    EXPECT_EQ(one[i].TotalDue, two[i].TotalDue);
    EXPECT_EQ(one[i].Errors, two[i].Errors);
    EXPECT_EQ(one[i].Warnings, two[i].Warnings);
  }
  // Name order puts w0's four folders first, so index 5 is w1/m1 under both thread counts.
  EXPECT_EQ(one[5].Place.Folder, "w1/m1");
}

TEST(ListScanTest, LeavesEveryByteOfTheTreeAsItWas) {
  const TTree tree;
  MakeAccountantsTree(tree);
  const auto before = tree.Hashes();
  // Two threads and the link loops together must still leave every file's content and time
  // unchanged.
  Scan(tree.Root, 2);
  EXPECT_EQ(tree.Hashes(), before);
}

TEST(ListScanTest, StopsWhenCancelledAndRaisesWhatTheReceiverRaises) {
  const TTree tree;
  for (int i = 0; i < 6; ++i) {
    tree.Copy("older/DSKKAR0592.DBF", "m" + std::to_string(i) + "/DSKKAR00.DBF");
    tree.Copy("older/DSKWOR0592.DBF", "m" + std::to_string(i) + "/DSKWOR00.DBF");
  }
  std::atomic<bool> cancelled{false};
  int received = 0;
  // With one thread, the flag set in the first delivery stops the scan before a second delivery.
  ScanListFolder(tree.Root.string(), {1, &cancelled}, [&](std::size_t, TListSummary) {
    ++received;
    cancelled = true;
  });
  EXPECT_EQ(received, 1);

  received = 0;
  // An exception from the receiver comes out of ScanListFolder as the same type, and no later
  // delivery follows it, even with two threads.
  EXPECT_THROW(ScanListFolder(tree.Root.string(), {2, nullptr},
                              [&](std::size_t, TListSummary) {
                                ++received;
                                throw std::runtime_error("no room");
                              }),
               std::runtime_error);
  EXPECT_EQ(received, 1);
}

TEST(ListScanTest, RefusesAFolderThatIsNotThereAndReportsOneItCannotList) {
  const TTree tree;
  // A missing folder is refused with an exception naming it in quotes, rather than giving an empty
  // result.
  try {
    Scan(tree.Root / "nowhere", 1);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "No such folder: \"" + (tree.Root / "nowhere").string() + "\".");
  }
  tree.Copy("older/DSKKAR0592.DBF", "a/DSKKAR00.DBF");
  tree.Copy("older/DSKWOR0592.DBF", "a/DSKWOR00.DBF");
  fs::create_directory(tree.Root / "locked");
  // The locked folder has no permissions, and the hold makes them apply even to the superuser. The
  // folder appears as its own entry after "a", carrying the reason it could not be read. The hold
  // ends with its block, before any assertion runs.
  fs::permissions(tree.Root / "locked", fs::perms::none);
  std::vector<TListSummary> lists;
  {
    const TFolderPermissionsHold hold;
    lists = Scan(tree.Root, 2);
  }
  fs::permissions(tree.Root / "locked", fs::perms::owner_all);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_TRUE(lists[0].Checked());
  EXPECT_EQ(lists[1].Place.Folder, "locked");
  EXPECT_EQ(lists[1].ProblemEn, "The folder cannot be read: Permission denied.");
}

TEST(ListScanTest, ReadsTheRealExports) {
  // Skipped when the shared fixtures are absent. The 652-worker export's due is the sum of the
  // three amounts written out, and int64_t{...} keeps that sum 64-bit. The second export's worker
  // table has a lower-case name.
  SKIP_WITHOUT_SHARED_FIXTURES();
  const fs::path dir = FixturePath("lists");
  const std::vector<TListSummary> lists = Scan(dir, 2);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].Place.Folder, "sap-export-652");
  EXPECT_TRUE(lists[0].Checked()) << lists[0].ProblemEn;
  EXPECT_EQ(lists[0].WorkshopCode, "0853900011");
  EXPECT_EQ(lists[0].Year, 1404);
  EXPECT_EQ(lists[0].Month, 7);
  EXPECT_EQ(lists[0].Workers, 652);
  EXPECT_EQ(lists[0].InsuredWages, 209247812735);
  EXPECT_EQ(lists[0].TotalDue, int64_t{14647346879} + 41849562534 + 6189032680);
  EXPECT_EQ(lists[1].Place.Folder, "sap-export-small");
  EXPECT_EQ(NameOf(lists[1].Place.WorkerFile), "dskwor00.dbf");
  EXPECT_TRUE(lists[1].Checked()) << lists[1].ProblemEn;
}

}  // namespace
