// Index files: key encodings, page geometry, reading NDX and MDX files other programs wrote
// (walk order, search), the locale check, and damaged files that must give a clear error.
#include "engine/dbf_idxfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_str.h"
#include "platform/rtl/sysutils.h"
#include "tests/common/shared_fixtures.h"
#include "tests/engine/dbf_idx_test_util.h"
#include "tests/engine/test_util.h"

namespace {

// Tests the index engine: the exact bytes and order of MDX numeric keys, descending and double
// orders, agreement of sort prefixes with Compare, page geometry derived from key length, walking
// and searching NDX and MDX files other programs wrote (checked against their writers' listings or
// Perl's XBase reader), the locale-mismatch callback, and damaged files. Fixture files come from
// two peer directories of the shared fixtures, and each test that uses them skips when they are
// absent. Files are opened read-only through TOpenIndex, and altered copies are written to a
// scratch directory so the fixtures themselves stay unchanged.
const std::string kXbase64 = "peers/xbase64/";
const std::string kDbdXbase = "peers/dbdxbase/";

// The "RECNO<TAB>KEY" lines another reader listed.
std::vector<TEntry> ReadListing(const std::string& fileName) {
  std::vector<TEntry> entries;
  std::istringstream in(std::string(reinterpret_cast<const char*>(ReadFileBytes(fileName).data()),
                                    ReadFileBytes(fileName).size()));
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    // Each line is split at its first tab: the number before it is the record number and
    // everything after the tab is the key text.
    entries.push_back({std::stoi(line.substr(0, tab)), line.substr(tab + 1)});
  }
  return entries;
}

// A key of the selected tag's length made from text (blank-padded) or a number.
std::vector<uint8_t> CharKey(const TIndexFile& index, const std::string& text) {
  // The length comes from the selected tag, so SelectTag must come first; the text overwrites
  // leading blanks, so "X" in a 10-byte key is 'X' then nine blanks.
  std::vector<uint8_t> key(static_cast<size_t>(index.Tag(index.SelectedTag()).Geometry.KeyLength), ' ');
  std::copy(text.begin(), text.end(), key.begin());
  return key;
}

// The 8-byte little-endian double form that the NDX numeric and date tags below are searched with.
std::vector<uint8_t> DoubleKey(double value) {
  std::vector<uint8_t> key(8);
  PutLEDouble(key.data(), value);
  return key;
}

// Overwrite a little-endian 32- or 16-bit field in a file's bytes, placing damage at known header
// and page offsets.
void PatchLE32(TBytes& bytes, size_t offset, uint32_t value) { PutLE32(bytes.data() + offset, value); }
void PatchLE16(TBytes& bytes, size_t offset, uint16_t value) { PutLE16(bytes.data() + offset, value); }

// A table and one of its index files, opened read-only.
struct TOpenIndex {
  std::unique_ptr<TDbfFile> Table;
  std::unique_ptr<TIndexFile> Index;

  TOpenIndex(const std::string& tableName, const std::string& indexName) {
    Table = OpenDbf(tableName, amReadOnly);
    // The table is opened first because the index is built on it; the mode is set before OpenIndex
    // so the index is opened read-only as well.
    Index = std::make_unique<TIndexFile>(*Table, indexName);
    Index->SetMode(amReadOnly);
    Index->OpenIndex();
  }
};

// ---- Keys ----

std::vector<uint8_t> Mdx(double value) {
  // The vector starts zero-filled, matching the zero padding the expected byte lists get in the
  // next test.
  std::vector<uint8_t> key(kMdxNumericKeyLength);
  EncodeMdxNumber(value, key.data());
  return key;
}

TEST(IndexKeyTest, MdxNumbersHaveTheirExactBytes) {
  struct {
    double Value;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {0, {0x34, 0x01}},
      {-3, {0x35, 0x89, 0x30}},
      {100, {0x37, 0x09, 0x10}},
      {12.5, {0x36, 0x11, 0x12, 0x50}},
      {-0.25, {0x34, 0x89, 0x25}},
      {123456789012345, {0x43, 0x41, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x50}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> expected = c.Bytes;
    // Padding each expected list with zeros to the full key length makes the short lists still
    // check every byte.
    expected.resize(kMdxNumericKeyLength, 0);
    EXPECT_EQ(Mdx(c.Value), expected) << c.Value;
  }
}

TEST(IndexKeyTest, MdxNumbersDecodeAndSortByValue) {
  const std::vector<double> sorted = {-1e12, -1000.5, -12.5, -3, -0.25, -1e-7, 0, 1e-7, 0.001, 0.25,
                                      1, 3, 9.99, 10, 12.5, 99.5, 100, 1000.5, 123456789012345, 1e20};
  TIndexKeyOrder order{TIndexKeyKind::MdxNumeric, kMdxNumericKeyLength};
  // Each value must decode back to itself, and every ordered pair must compare to exactly -1, 0 or
  // 1 by position in the sorted list, covering values from -1e12 to 1e20 with tiny fractions on
  // both sides of zero.
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_DOUBLE_EQ(DecodeMdxNumber(Mdx(sorted[i]).data()), sorted[i]);
    for (size_t j = 0; j < sorted.size(); ++j) {
      int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(order.Compare(Mdx(sorted[i]).data(), Mdx(sorted[j]).data()), expected)
          << sorted[i] << " vs " << sorted[j];
    }
  }
}

TEST(IndexKeyTest, MdxNumbersOfOtherWritersCompareByValue) {
  TIndexKeyOrder order{TIndexKeyKind::MdxNumeric, kMdxNumericKeyLength};
  // Byte 1 as digits * 4 + 1, and a leading zero digit with the exponent one higher.
  std::vector<uint8_t> otherByte1 = Mdx(12.5);
  // 12.5 has three significant digits (1, 2, 5), so that form gives 13 in byte 1.
  otherByte1[1] = 3 * 4 + 1;
  std::vector<uint8_t> leadingZero = {0x37, 0x21, 0x01, 0x25};
  leadingZero.resize(kMdxNumericKeyLength, 0);
  for (const auto& key : {otherByte1, leadingZero}) {
    // Both variants must equal 12.5, sort below 12.6 and decode to 12.5, so Compare cannot be a
    // plain byte comparison for these keys.
    EXPECT_EQ(order.Compare(key.data(), Mdx(12.5).data()), 0);
    EXPECT_EQ(order.Compare(key.data(), Mdx(12.6).data()), -1);
    EXPECT_DOUBLE_EQ(DecodeMdxNumber(key.data()), 12.5);
  }
  // A negative zero is zero.
  std::vector<uint8_t> negativeZero = Mdx(0);
  negativeZero[1] |= 0x80;
  EXPECT_EQ(order.Compare(negativeZero.data(), Mdx(0).data()), 0);
}

TEST(IndexKeyTest, DescendingAndDoubleOrders) {
  TIndexKeyOrder doubles{TIndexKeyKind::NdxNumeric, 8};
  EXPECT_LT(doubles.Compare(DoubleKey(-2).data(), DoubleKey(1).data()), 0);
  EXPECT_EQ(doubles.Compare(DoubleKey(2).data(), DoubleKey(2).data()), 0);
  // Descending reverses Compare, so "ABC" sorts after "ABD"; with it off and no collation given,
  // "ABC" sorts below "abc".
  TIndexKeyOrder text{TIndexKeyKind::Character, 3, true};
  EXPECT_GT(text.Compare(reinterpret_cast<const uint8_t*>("ABC"), reinterpret_cast<const uint8_t*>("ABD")), 0);
  text.Descending = false;
  EXPECT_LT(text.Compare(reinterpret_cast<const uint8_t*>("ABC"), reinterpret_cast<const uint8_t*>("abc")), 0);
}

// A rebuild sorts by the prefixes first: wherever two differ they must give Compare's order.
TEST(IndexKeyTest, SortPrefixesNeverContradictTheOrder) {
  const std::vector<std::string> texts = {"ABCDEFGHIJ", "ABCDEFGHIK", "ABCDEFGZ  ", "abcdefghij", "\xE9" "bcdefghij",
                                          "ebcdefghij", "fbcdefghij", "?         ", "0         ", " A        ",
                                          "\x01" "A        ", "          ", "B         ", "AZZ       "};
  struct {
    const char* Name;
    int LanguageId;
    int32_t KeyLength;
    bool Descending;
  } orders[] = {{"binary", 0x57, 10, false}, {"binary, descending", 0x57, 10, true}, {"W1", 0x58, 10, false},
                {"W1, descending", 0x58, 10, true}, {"W5, short keys", 0x0D, 3, false}, {"FoxPro", 0x61, 10, false}};
  for (const auto& o : orders) {
    // CollationFor turns each language id into the collation that both SortPrefix and Compare use
    // for this order; the short-key order reads only the first 3 bytes of each text.
    const TIndexKeyOrder order{TIndexKeyKind::Character, o.KeyLength, o.Descending, CollationFor(o.LanguageId)};
    int told = 0;
    for (const std::string& a : texts) {
      for (const std::string& b : texts) {
        const auto* keyA = reinterpret_cast<const uint8_t*>(a.data());
        const auto* keyB = reinterpret_cast<const uint8_t*>(b.data());
        const uint64_t prefixA = order.SortPrefix(keyA);
        const uint64_t prefixB = order.SortPrefix(keyB);
        // Equal prefixes settle nothing and are skipped; told counts the pairs the prefixes do
        // separate, so an order whose prefix never varies cannot pass.
        if (prefixA == prefixB) continue;
        ++told;
        EXPECT_EQ(prefixA < prefixB ? -1 : 1, order.Compare(keyA, keyB)) << o.Name << ": " << a << " / " << b;
      }
    }
    EXPECT_GT(told, 0) << o.Name << ": the prefixes tell nothing";
  }
  const TIndexKeyOrder numbers{TIndexKeyKind::MdxNumeric, kMdxNumericKeyLength};
  // For MDX numeric keys, -3 and 12.5 get the same prefix, so the prefix does not separate them
  // and Compare alone decides.
  EXPECT_EQ(numbers.SortPrefix(Mdx(-3).data()), numbers.SortPrefix(Mdx(12.5).data()));
}

TEST(IndexPageTest, EntrySizeAndKeysPerPageFollowFromTheKeyLength) {
  // With a 10-byte key an NDX entry takes 10 more bytes (20) and 25 fit a page, while an MDX entry
  // takes 6 more (16) and 63 fit.
  TTagGeometry ndx = TTagGeometry::ForKeyLength(TIndexKind::Ndx, 10);
  EXPECT_EQ(ndx.EntrySize, 20);
  EXPECT_EQ(ndx.MaxKeys, 25);
  TTagGeometry mdx = TTagGeometry::ForKeyLength(TIndexKind::Mdx4, 10);
  EXPECT_EQ(mdx.EntrySize, 16);
  EXPECT_EQ(mdx.MaxKeys, 63);
}

// ---- Files other programs wrote ----

TEST(IndexFileTest, MdxTagsWalkInTheOrderTheirWriterListed) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  TOpenIndex open(FixturePath(kXbase64 + "PEOPLE.DBF"), FixturePath(kXbase64 + "PEOPLE.MDX"));
  TIndexFile& index = *open.Index;
  EXPECT_EQ(index.Kind(), TIndexKind::Mdx4);
  ASSERT_EQ(index.TagCount(), 4);
  struct {
    const char* Tag;
    const char* Expression;
    TIndexUniqueKind Unique;
    bool Descending;
  } tags[] = {{"NAME", "NAME", TIndexUniqueKind::None, false},
              {"NAMED", "NAME", TIndexUniqueKind::None, true},
              {"CITYU", "CITY", TIndexUniqueKind::Unique, false},
              {"NAMEBORN", "UPPER(NAME)+DTOS(BORN)", TIndexUniqueKind::None, false}};
  for (const auto& t : tags) {
    SCOPED_TRACE(t.Tag);
    // Tags are selected by the lower-case name yet report upper-case names, so SelectTag matches
    // without regard to case.
    ASSERT_TRUE(index.SelectTag(LowerCase(t.Tag)));
    const TIndexTag& tag = index.Tag(index.SelectedTag());
    EXPECT_EQ(tag.Name, t.Tag);
    EXPECT_EQ(tag.Expression, t.Expression);
    EXPECT_EQ(tag.Unique, t.Unique);
    EXPECT_EQ(tag.Order.Descending, t.Descending);
    // Every tag here, the UPPER and DTOS expression included, has character keys.
    EXPECT_EQ(tag.KeyType, 'C');
    std::vector<TEntry> listed = ReadListing(FixturePath(kXbase64 + "PEOPLE.MDX." + t.Tag + ".txt"));
    EXPECT_EQ(WalkTag(index), listed);
  }
  // A failed SelectTag keeps the previous selection, which is NAMEBORN, the last tag the loop
  // selected.
  EXPECT_FALSE(index.SelectTag("NOSUCH"));
  EXPECT_EQ(index.Tag(index.SelectedTag()).Name, "NAMEBORN");
}

TEST(IndexFileTest, NdxFilesWalkAsPerlsXBaseReadsThem) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  struct {
    const char* Table;
    const char* Index;
    char KeyType;
  } files[] = {{"ndx-char.dbf", "ndx-char.ndx", 'C'},
               {"ndx-num.dbf", "ndx-num.ndx", 'N'},
               {"ndx-date.dbf", "ndx-date.ndx", 'N'}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.Index);
    std::string indexName = FixturePath(kDbdXbase + f.Index);
    TOpenIndex open(FixturePath(kDbdXbase + f.Table), indexName);
    ASSERT_EQ(open.Index->TagCount(), 1);
    EXPECT_EQ(open.Index->Kind(), TIndexKind::Ndx);
    // Numeric and date NDX tags both report key type 'N'.
    EXPECT_EQ(open.Index->Tag(0).KeyType, f.KeyType);
    std::vector<TEntry> forward = WalkTag(*open.Index);
    // These are compared with Perl's reader only by record number; CITY.NDX below is also compared
    // key by key with its writer's listing.
    EXPECT_EQ(RecNos(forward), PerlRecNos(indexName));
  }
  std::string city = FixturePath(kXbase64 + "CITY.NDX");
  TOpenIndex open(FixturePath(kXbase64 + "PEOPLE.DBF"), city);
  EXPECT_EQ(WalkTag(*open.Index), ReadListing(city + ".txt"));
}

TEST(IndexFileTest, SearchFindsTheFirstEntryOfAKeyOrTheNextGreater) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  // The writer ordered the keys byte by byte, yet marked table and index with driver 0x1B,
  // whose collation orders otherwise; searching in that collation misses keys of its file. A
  // copy marked with the byte-order driver 0x57 is what it really holds.
  TScratchDir dir;
  TBytes table = ReadFileBytes(FixturePath(kXbase64 + "PEOPLE.DBF"));
  TBytes mdx = ReadFileBytes(FixturePath(kXbase64 + "PEOPLE.MDX"));
  // Both bytes are set alike so that table and index agree and no locale mismatch is raised on
  // opening.
  table[29] = mdx[31] = 0x57;
  WriteFileBytes(dir.File("PEOPLE.DBF"), table);
  WriteFileBytes(dir.File("PEOPLE.MDX"), mdx);
  TOpenIndex open(dir.File("PEOPLE.DBF"), dir.File("PEOPLE.MDX"));
  TIndexFile& index = *open.Index;
  for (const char* tagName : {"NAME", "NAMED"}) {
    SCOPED_TRACE(tagName);
    ASSERT_TRUE(index.SelectTag(tagName));
    std::vector<TEntry> listed = ReadListing(FixturePath(kXbase64 + "PEOPLE.MDX." + tagName + ".txt"));
    for (size_t i = 0; i < listed.size(); ++i) {
      // Only the first entry of each run of equal keys is searched, since an Exact search must
      // land on the first entry of its key and so on that entry's record.
      if (i > 0 && listed[i].Key == listed[i - 1].Key) continue;
      ASSERT_TRUE(index.Cursor().Search(CharKey(index, listed[i].Key).data(), TIndexSearchMode::Exact)) << listed[i];
      EXPECT_EQ(index.Cursor().RecNo(), listed[i].RecNo) << listed[i];
    }
  }
  // NAME was already found in the loop, so the result is not checked.
  index.SelectTag("NAME");
  // Between "Wilson" and "Young"; past the last key; a prefix.
  EXPECT_FALSE(index.Cursor().Search(CharKey(index, "X").data(), TIndexSearchMode::Exact));
  ASSERT_TRUE(index.Cursor().Search(CharKey(index, "X").data(), TIndexSearchMode::Partial));
  EXPECT_EQ(KeyText(index.Tag(index.SelectedTag()), index.Cursor().Key()), "Young");
  EXPECT_FALSE(index.Cursor().Search(CharKey(index, "zz").data(), TIndexSearchMode::Partial));
  // A search past the last key fails and leaves the cursor past the end with record number -1;
  // Next then fails while Prev steps back onto the last entry, "smith", which sorts after "Young"
  // because lower-case bytes come after upper-case ones.
  EXPECT_EQ(index.Cursor().RecNo(), -1);
  EXPECT_FALSE(index.Cursor().Next());
  ASSERT_TRUE(index.Cursor().Prev());
  EXPECT_EQ(KeyText(index.Tag(index.SelectedTag()), index.Cursor().Key()), "smith");
  // "Wi" padded with blanks sorts before "Wilson", because a blank byte is below 'l', so the
  // partial search stops on "Wilson".
  ASSERT_TRUE(index.Cursor().Search(CharKey(index, "Wi").data(), TIndexSearchMode::Partial));
  EXPECT_EQ(KeyText(index.Tag(index.SelectedTag()), index.Cursor().Key()), "Wilson");
}

TEST(IndexFileTest, SearchByNumberAndDate) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  TOpenIndex num(FixturePath(kDbdXbase + "ndx-num.dbf"), FixturePath(kDbdXbase + "ndx-num.ndx"));
  std::vector<TEntry> entries = WalkTag(*num.Index);
  ASSERT_FALSE(entries.empty());
  const TEntry& middle = entries[entries.size() / 2];
  // The middle entry's key text is turned back into a double and searched; with duplicate keys the
  // cursor must land on the first entry of that key in walk order.
  ASSERT_TRUE(num.Index->Cursor().Search(DoubleKey(std::stod(middle.Key)).data(), TIndexSearchMode::Exact));
  auto first = std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.Key == middle.Key; });
  EXPECT_EQ(num.Index->Cursor().RecNo(), first->RecNo);

  // Date keys are day numbers: 9 September 1997 is day 2450701.
  TOpenIndex date(FixturePath(kDbdXbase + "ndx-date.dbf"), FixturePath(kDbdXbase + "ndx-date.ndx"));
  ASSERT_TRUE(date.Index->Cursor().Search(DoubleKey(2450701).data(), TIndexSearchMode::Exact));
  EXPECT_EQ(date.Index->Cursor().RecNo(), 1);
  // A half day between day numbers matches no key, so the Exact search fails.
  EXPECT_FALSE(date.Index->Cursor().Search(DoubleKey(2450700.5).data(), TIndexSearchMode::Exact));
}

TEST(IndexFileTest, KindFollowsTheExtensionInAnyCase) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  TScratchDir dir;
  WriteFileBytes(dir.File("people.dbf"), ReadFileBytes(FixturePath(kXbase64 + "PEOPLE.DBF")));
  WriteFileBytes(dir.File("people.mdx"), ReadFileBytes(FixturePath(kXbase64 + "PEOPLE.MDX")));
  // The NDX bytes are copied under an .idx name to show that this extension also reads as an NDX
  // with a single tag.
  WriteFileBytes(dir.File("city.idx"), ReadFileBytes(FixturePath(kXbase64 + "CITY.NDX")));
  TOpenIndex mdx(dir.File("people.dbf"), dir.File("people.mdx"));
  EXPECT_EQ(mdx.Index->Kind(), TIndexKind::Mdx4);
  TOpenIndex ndx(dir.File("people.dbf"), dir.File("city.idx"));
  EXPECT_EQ(ndx.Index->Kind(), TIndexKind::Ndx);
  EXPECT_EQ(ndx.Index->TagCount(), 1);
}

TEST(IndexFileTest, MdxOfAnotherLanguageAsksOnLocaleError) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  TScratchDir dir;
  WriteFileBytes(dir.File("people.dbf"), ReadFileBytes(FixturePath(kXbase64 + "PEOPLE.DBF")));
  TBytes mdx = ReadFileBytes(FixturePath(kXbase64 + "PEOPLE.MDX"));
  mdx[31] = 0x57;  // the table says 0x1B
  WriteFileBytes(dir.File("people.mdx"), mdx);
  // For each answer the handler must be asked exactly once, with leNotAvailable. lsNotOpen leaves
  // the index inactive with ForceClose true, lsNoEdit opens it with updates disabled, lsBinary
  // opens it normally, and whenever it opens all four tags are there.
  for (TLocaleSolution solution : {lsNotOpen, lsNoEdit, lsBinary}) {
    SCOPED_TRACE(solution);
    // A new table on each pass, so the handler and the answer it captures apply to that pass only.
    auto table = OpenDbf(dir.File("people.dbf"), amReadOnly);
    std::vector<TLocaleError> asked;
    table->SetOnLocaleError([&](TLocaleError error, const TLocaleMismatch&, TLocaleSolution& answer) {
      asked.push_back(error);
      answer = solution;
    });
    TIndexFile index(*table, dir.File("people.mdx"));
    index.SetMode(amReadOnly);
    index.OpenIndex();
    EXPECT_EQ(asked, std::vector<TLocaleError>{leNotAvailable});
    EXPECT_EQ(index.ForceClose(), solution == lsNotOpen);
    EXPECT_EQ(index.Active(), solution != lsNotOpen);
    EXPECT_EQ(index.UpdatesDisabled(), solution == lsNoEdit);
    if (solution != lsNotOpen) {
      EXPECT_EQ(index.TagCount(), 4);
    }
  }
}

// ---- Damaged files ----

class DamagedIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_SHARED_FIXTURES(); }

  // ndx-char.ndx: key length 78, entry size 88, 5 keys a page, 11 pages; root page 10 is
  // inner (1 key, pointers to the inner pages 3 and 9).
  TBytes Ndx() { return ReadFileBytes(FixturePath(kDbdXbase + "ndx-char.ndx")); }
  TBytes Mdx() { return ReadFileBytes(FixturePath(kXbase64 + "PEOPLE.MDX")); }

  // Opens the damaged bytes and walks every tag both ways; the error met, empty when none.
  std::string OpenAndWalk(const TBytes& bytes, bool mdx) {
    std::string table = mdx ? "PEOPLE.DBF" : "ndx-char.dbf";
    std::string name = FDir.File(mdx ? "x.mdx" : "x.ndx");
    // Every call writes to the same scratch name, which is why Damaged can build the expected
    // message from that path.
    WriteFileBytes(name, bytes);
    try {
      TOpenIndex open(FixturePath((mdx ? kXbase64 : kDbdXbase) + table), name);
      for (int i = 0; i < open.Index->TagCount(); ++i) {
        // Each tag is selected by its own name, so the pages of every tag are walked in both
        // directions, not just the tag selected on opening.
        open.Index->SelectTag(open.Index->Tag(i).Name);
        WalkTag(*open.Index);
      }
    } catch (const EDbfError& e) {
      // An error raised while opening or during either walk direction ends the walk and returns
      // its message.
      return e.Message();
    }
    return {};
  }
  std::string Damaged(bool mdx, const std::string& reason) {
    // The expected message is STRING_INDEX_DAMAGED filled with the damaged file's path and the
    // specific reason.
    return Format(STRING_INDEX_DAMAGED, FDir.File(mdx ? "x.mdx" : "x.ndx"), reason);
  }

  TScratchDir FDir;
};

TEST_F(DamagedIndexTest, NdxDamageGivesAClearError) {
  // Byte offset of root page 10 when pages are 512 bytes; its key count is at this offset and its
  // first entry four bytes later.
  constexpr size_t kRoot = 10 * 512;
  struct {
    const char* Name;
    std::function<void(TBytes&)> Damage;
    std::string Reason;
  } cases[] = {
      {"root beyond the end", [](TBytes& b) { PatchLE32(b, 0, 11); }, Format(STRING_INDEX_PAGE_OUTSIDE, 11)},
      {"root in the header", [](TBytes& b) { PatchLE32(b, 0, 0); }, Format(STRING_INDEX_PAGE_OUTSIDE, 0)},
      {"negative page", [](TBytes& b) { PatchLE32(b, kRoot + 4, 0xFFFFFFF0); }, Format(STRING_INDEX_PAGE_OUTSIDE, -16)},
      {"too many keys", [](TBytes& b) { PatchLE32(b, kRoot, 6); }, Format(STRING_INDEX_PAGE_OVERFULL, 10)},
      {"all keys but no room for the last pointer", [](TBytes& b) { PatchLE32(b, kRoot, 5); },
       Format(STRING_INDEX_PAGE_OVERFULL, 10)},
      {"page points at itself", [](TBytes& b) { PatchLE32(b, kRoot + 4, 10); }, Format(STRING_INDEX_PAGE_CYCLE, 10)},
      {"pages point round through other branches",
       [](TBytes& b) {
         PatchLE32(b, kRoot, 4);
         // Entries are 88 bytes and each starts with its page pointer, so kRoot + 4 + 88 * i is
         // the i-th pointer of the root; with 4 keys the root has 5 pointers, all set to 9, and
         // page 9 is reached a second time.
         for (size_t i = 0; i < 5; ++i) PatchLE32(b, kRoot + 4 + 88 * i, 9);
       },
       Format(STRING_INDEX_PAGE_TWICE, 9)},
      {"two parents share a page", [](TBytes& b) { PatchLE32(b, kRoot + 4 + 88, 3); }, Format(STRING_INDEX_PAGE_TWICE, 3)},
      {"an inner page without its first pointer reads as a leaf of no records",
       [](TBytes& b) { PatchLE32(b, kRoot + 4, 0); }, Format(STRING_INDEX_PAGE_BAD_ENTRY, 10)},
      {"entry size too small for the key", [](TBytes& b) { PatchLE16(b, 18, 8); },
       Format(STRING_INDEX_BAD_TAG, FDir.File("x.ndx"))},
      {"numeric key of 10 bytes", [](TBytes& b) { b[9] = 'N'; PatchLE16(b, 12, 10); },
       Format(STRING_INDEX_BAD_TAG, FDir.File("x.ndx"))},
      {"a lower page cut short", [](TBytes& b) { b.resize(9 * 512 + 100); PatchLE32(b, 0, 3); PatchLE32(b, 3 * 512 + 4, 9); },
       Format(STRING_INDEX_PAGE_OUTSIDE, 9)},
      {"root cut short", [](TBytes& b) { b.resize(10 * 512 + 100); }, Format(STRING_INDEX_PAGE_OUTSIDE, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case starts from a fresh copy of the fixture, so the damages never add up.
    TBytes bytes = Ndx();
    c.Damage(bytes);
    EXPECT_EQ(OpenAndWalk(bytes, false), Damaged(false, c.Reason));
  }
}

// The cases damage the file header (tag count at offset 28, page size at 22, tag entry size at
// 26), the first tag's header pointer at 512 + 32, that tag header at page 4 and the root page at
// page 10. Header damage gives a reason without a name, while damage to a tag names the tag.
TEST_F(DamagedIndexTest, MdxDamageGivesAClearError) {
  struct {
    const char* Name;
    std::function<void(TBytes&)> Damage;
    std::string Reason;
  } cases[] = {
      {"48 tags", [](TBytes& b) { PatchLE16(b, 28, 48); }, STRING_INDEX_BAD_HEADER},
      {"pages of 2048 bytes", [](TBytes& b) { PatchLE16(b, 22, 2048); }, STRING_INDEX_BAD_HEADER},
      {"tag entries too large for the table", [](TBytes& b) { b[26] = 255; PatchLE16(b, 28, 6); },
       STRING_INDEX_BAD_HEADER},
      {"tag header beyond the end", [](TBytes& b) { PatchLE32(b, 512 + 32, 1000); }, Format(STRING_INDEX_BAD_TAG, "NAME")},
      {"tag header in the file header", [](TBytes& b) { PatchLE32(b, 512 + 32, 2); }, Format(STRING_INDEX_BAD_TAG, "NAME")},
      {"unknown key type", [](TBytes& b) { b[4 * 512 + 9] = 'X'; }, Format(STRING_INDEX_BAD_TAG, "NAME")},
      {"root beyond the end", [](TBytes& b) { PatchLE32(b, 4 * 512, 5000); }, Format(STRING_INDEX_PAGE_OUTSIDE, 5000)},
      {"root page overfull", [](TBytes& b) { PatchLE32(b, 10 * 512, 43); }, Format(STRING_INDEX_PAGE_OVERFULL, 10)},
      {"root at its own tag header", [](TBytes& b) { PatchLE32(b, 4 * 512, 4); }, Format(STRING_INDEX_PAGE_IS_HEADER, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh copy of the fixture for each case, as in the NDX test.
    TBytes bytes = Mdx();
    c.Damage(bytes);
    EXPECT_EQ(OpenAndWalk(bytes, true), Damaged(true, c.Reason));
  }
}

// Keys-per-page and entry-size fields that would overrun a page are set aside: opening succeeds,
// the geometry is recomputed from key length 78 as 88-byte entries and 5 keys a page, and the walk
// still matches Perl's reading of the undamaged file.
TEST_F(DamagedIndexTest, OverrunningGeometryIsRecomputedFromTheKeyLength) {
  TBytes bytes = Ndx();
  PatchLE16(bytes, 14, 200);  // keys per page
  PatchLE16(bytes, 18, 300);  // entry size
  EXPECT_EQ(OpenAndWalk(bytes, false), "");
  // Reopens the damaged copy that OpenAndWalk left at x.ndx, to read the recomputed geometry.
  TOpenIndex open(FixturePath(kDbdXbase + "ndx-char.dbf"), FDir.File("x.ndx"));
  EXPECT_EQ(open.Index->Tag(0).Geometry.EntrySize, 88);
  EXPECT_EQ(open.Index->Tag(0).Geometry.MaxKeys, 5);
  EXPECT_EQ(RecNos(WalkTag(*open.Index)), PerlRecNos(FixturePath(kDbdXbase + "ndx-char.ndx")));
}

}  // namespace
