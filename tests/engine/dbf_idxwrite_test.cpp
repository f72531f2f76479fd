// Index files we write: new NDX and MDX files and tags, keys from key expressions, inserts with
// page splits, removals, key changes, unique and distinct tags, and Perl's XBase module reading
// what we wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_str.h"
#include "platform/rtl/sysutils.h"
#include "tests/engine/dbf_idx_test_util.h"
#include "tests/engine/dbf_table_maker.h"
#include "tests/engine/test_util.h"

namespace {

// Zero-pads each part into the form the table maker takes for a date field, e.g. DateText(1905, 3,
// 7) gives "1905-03-07"; snprintf truncates rather than overruns the 16-byte buffer.
std::string DateText(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

// A dBase IV table of people and index files beside it, created in a scratch folder.
class IndexWriteTest : public ::testing::Test {
 protected:
  // Each record starts with its deletion flag byte, then NAME (20), CITY (12), BORN (8), AMOUNT
  // (10) and CODE (6). The tests edit raw records by these offsets, e.g. NAME at 1 and CODE at
  // 1+20+12+8+10 = 51, so changing a field width here breaks them.
  void SetUp() override {
    FTable = CreateDbf(FDir.File("people.dbf"), 4,
                       {{"NAME", 'C', 20}, {"CITY", 'C', 12}, {"BORN", 'D', 8}, {"AMOUNT", 'N', 10, 2}, {"CODE", 'N', 6}});
  }

  // The mode is set before OpenIndex, which then creates the named file in the scratch folder for
  // FTable; tags are added afterwards by the caller.
  std::unique_ptr<TIndexFile> NewIndex(const std::string& name) {
    auto index = std::make_unique<TIndexFile>(*FTable, FDir.File(name));
    index->SetMode(amExclusiveCreate);
    index->OpenIndex();
    return index;
  }
  // The old object is destroyed before the new one opens the same file exclusively, so the two
  // never hold it at once. The caller's pointer is left empty and must be assigned the result.
  std::unique_ptr<TIndexFile> Reopen(std::unique_ptr<TIndexFile>& index) {
    std::string name = index->FileName();
    index.reset();
    auto reopened = std::make_unique<TIndexFile>(*FTable, name);
    reopened->SetMode(amExclusiveOpen);
    reopened->OpenIndex();
    return reopened;
  }
  // Gives the stored bytes of record recNo, deletion flag included, sized to the table's record
  // length.
  std::vector<uint8_t> Record(int32_t recNo) {
    std::vector<uint8_t> record(static_cast<size_t>(FTable->RecordSize()));
    FTable->ReadRecordAt(recNo, record.data());
    return record;
  }
  // Appends a record and gives its keys to every index; false when one refused them.
  bool Add(const std::vector<std::string>& values, std::vector<TIndexFile*> indexes) {
    int32_t recNo = AppendValues(*FTable, values);
    std::vector<uint8_t> record = Record(recNo);
    bool accepted = true;
    // Insert is called before the && so that every index is still offered the keys after one
    // refuses. Writing accepted && Insert would stop at the first refusal.
    for (TIndexFile* index : indexes) accepted = index->Insert(recNo, record.data()) && accepted;
    return accepted;
  }

  TScratchDir FDir;
  std::unique_ptr<TDbfFile> FTable;
};

// Names with many repeats, in a shuffled order, so that equal keys span pages.
std::vector<std::string> ShuffledNames(int count, unsigned seed) {
  static const char* names[] = {"Smith", "adams", "Brown", "O'Brien", "Zimmer", "de la Cruz", "Lee", "Young"};
  std::mt19937 random(seed);
  std::vector<std::string> result;
  // A name is one of 8 bases plus a suffix 0..39, so at most 320 distinct values; 3000 names
  // repeat each about 9 times.
  for (int i = 0; i < count; ++i) result.push_back(names[random() % 8] + std::to_string(random() % 40));
  return result;
}

// For both an NDX and an MDX tag, 3000 names are inserted in record-number order. The walk must
// equal a stable sort by the tag's own comparison, so equal keys stay in ascending record order,
// in memory, after reopening and as Perl reads it.
TEST_F(IndexWriteTest, EqualKeysKeepTheirInsertionOrderThroughSplits) {
  for (const char* file : {"name.ndx", "people.mdx"}) {
    SCOPED_TRACE(file);
    auto index = NewIndex(file);
    index->CreateTag("NAME", "NAME", 0);
    // The model: entries in the tag's order (its collation), equal keys in the order they came.
    const TIndexTag& tag = index->Tag(0);
    std::vector<std::pair<std::vector<uint8_t>, TEntry>> model;
    std::vector<std::string> names = ShuffledNames(3000, 7);
    for (size_t i = 0; i < names.size(); ++i) {
      int32_t recNo = static_cast<int32_t>(i) + 1;
      std::vector<uint8_t> record(static_cast<size_t>(FTable->RecordSize()), ' ');
      FTable->BlankRecord(record.data());
      // The name goes at offset 1, past the deletion flag, into the blank NAME field.
      std::copy(names[i].begin(), names[i].end(), record.begin() + 1);
      ASSERT_TRUE(index->Insert(recNo, record.data()));
      // The key comes from the index's RecordKey, so the model sorts the same bytes the tag
      // compares, not the raw names.
      model.push_back({index->RecordKey(tag, record.data()), {recNo, names[i]}});
    }
    std::stable_sort(model.begin(), model.end(),
                     [&](const auto& a, const auto& b) { return tag.Order.Compare(a.first.data(), b.first.data()) < 0; });
    std::vector<TEntry> expected;
    for (const auto& [key, entry] : model) expected.push_back(entry);
    EXPECT_EQ(WalkTag(*index), expected);
    index = Reopen(index);
    EXPECT_EQ(WalkTag(*index), expected);
    // An NDX file holds one tag and Perl reads it without a tag name; in the MDX file the tag must
    // be named.
    if (std::string(file) == "name.ndx") {
      EXPECT_EQ(PerlRecNos(FDir.File(file)), RecNos(expected));
    } else {
      EXPECT_EQ(PerlRecNos(FDir.File(file), "NAME"), RecNos(expected));
    }
  }
}

// With 10-byte keys an MDX page holds 63. Keys go in from K064 down to K001, each before all
// earlier ones. The root stays a leaf for the first 63 inserts, and the 64th (i == 1) splits it
// into an inner page with two pointers.
TEST_F(IndexWriteTest, The64thKeyOfAnMdxTagSplitsTheRootLeaf) {
  auto index = NewIndex("people.mdx");
  index->CreateTag("SUBSTR(NAME,1,10)", "SHORT", 0);
  const TIndexTag& tag = index->Tag(0);
  ASSERT_EQ(tag.Geometry.KeyLength, 10);
  ASSERT_EQ(tag.Geometry.MaxKeys, 63);
  std::vector<TEntry> expected;
  for (int i = 64; i >= 1; --i) {
    std::vector<uint8_t> record(static_cast<size_t>(FTable->RecordSize()));
    FTable->BlankRecord(record.data());
    std::string name = Format("K%03d", i);
    std::copy(name.begin(), name.end(), record.begin() + 1);
    ASSERT_TRUE(index->Insert(i, record.data()));
    // Each key sorts before every earlier one, so the expected walk grows at its front.
    expected.insert(expected.begin(), {i, name});
    std::vector<uint8_t> root;
    index->ReadPage(index->Tag(0).Root(), root);
    TIndexPageView view(index->Kind(), tag.Geometry, root.data());
    if (i > 1) {
      EXPECT_FALSE(view.IsInner());
    } else {
      ASSERT_TRUE(view.IsInner());
      EXPECT_EQ(view.PointerCount(), 2);
    }
  }
  EXPECT_EQ(WalkTag(*index), expected);
}

// PLAIN takes every key. UNIQ keeps the first record of a key and takes later ones without
// refusing. DIST, an ixPrimary tag, refuses a repeat.
TEST_F(IndexWriteTest, UniqueAndDistinctTagsTakeAKeyOnce) {
  auto shared = NewIndex("people.mdx");
  shared->CreateTag("CITY", "PLAIN", 0);
  shared->CreateTag("CITY", "UNIQ", ixUnique);
  auto distinct = NewIndex("dist.mdx");
  distinct->CreateTag("CITY", "DIST", ixPrimary);
  ASSERT_TRUE(Add({"Ann", "Rome"}, {shared.get(), distinct.get()}));
  ASSERT_TRUE(Add({"Bob", "Oslo"}, {shared.get(), distinct.get()}));
  // Only the distinct file refuses: Add reports false, yet the shared file has already taken
  // record 3 into PLAIN.
  EXPECT_FALSE(Add({"Cid", "Rome"}, {shared.get(), distinct.get()}));
  // The message names the tag and record 1, the record already holding the key, not the refused
  // record 3. TakeKeyViolation hands the text over once and then gives an empty string.
  EXPECT_EQ(distinct->TakeKeyViolation(),
            "Key violation. (Key already present in file).\r\nIndex: DIST\r\nRecord=1 Key='Rome'.");
  EXPECT_EQ(distinct->TakeKeyViolation(), "");
  EXPECT_EQ(WalkTag(*shared, "PLAIN"), (std::vector<TEntry>{{2, "Oslo"}, {1, "Rome"}, {3, "Rome"}}));
  EXPECT_EQ(WalkTag(*shared, "UNIQ"), (std::vector<TEntry>{{2, "Oslo"}, {1, "Rome"}}));
  EXPECT_EQ(WalkTag(*distinct), (std::vector<TEntry>{{2, "Oslo"}, {1, "Rome"}}));

  // Deleting keeps the record in plain and unique tags, takes it out of distinct ones.
  const std::vector<uint8_t> live = Record(1);
  std::vector<uint8_t> record = live;
  // Byte 0 is the deletion flag; '*' marks the record deleted, and Update gets the live and
  // deleted images.
  record[0] = '*';
  for (TIndexFile* index : {shared.get(), distinct.get()}) EXPECT_TRUE(index->Update(1, live.data(), record.data()));
  EXPECT_EQ(WalkTag(*distinct), (std::vector<TEntry>{{2, "Oslo"}}));
  EXPECT_EQ(WalkTag(*shared, "UNIQ"), (std::vector<TEntry>{{2, "Oslo"}, {1, "Rome"}}));
}

// CODE refuses a second 7. Record 2's key must then be absent from NAME, which it reached before
// CODE, and from CITY, which comes after.
TEST_F(IndexWriteTest, ARefusedKeyInTheSecondOfThreeTagsLeavesNoKeyInTheFirst) {
  auto index = NewIndex("people.mdx");
  index->CreateTag("NAME", "NAME", 0);
  index->CreateTag("CODE", "CODE", ixPrimary);
  index->CreateTag("CITY", "CITY", 0);
  ASSERT_TRUE(Add({"Ann", "Rome", "", "", "7"}, {index.get()}));
  EXPECT_FALSE(Add({"Bob", "Oslo", "", "", "7"}, {index.get()}));
  EXPECT_EQ(WalkTag(*index, "NAME"), (std::vector<TEntry>{{1, "Ann"}}));
  EXPECT_EQ(WalkTag(*index, "CODE"), (std::vector<TEntry>{{1, "7"}}));
  EXPECT_EQ(WalkTag(*index, "CITY"), (std::vector<TEntry>{{1, "Rome"}}));
}

TEST_F(IndexWriteTest, KeyChangesMoveEntriesAndEqualKeysTouchNothing) {
  auto index = NewIndex("people.mdx");
  index->CreateTag("UPPER(NAME)", "UNAME", 0);
  index->CreateTag("CODE", "CODE", ixPrimary);
  ASSERT_TRUE(Add({"ann", "", "", "", "1"}, {index.get()}));
  ASSERT_TRUE(Add({"bob", "", "", "", "2"}, {index.get()}));
  std::vector<uint8_t> before = Record(1);
  std::vector<uint8_t> after = before;
  after[1] = 'A';  // "Ann": the same upper-case key
  // Both keys are unchanged by the update (UPPER gives "ANN" either way, CODE stays 1), so the
  // file must come out byte for byte the same.
  TBytes bytes = ReadFileBytes(index->FileName());
  ASSERT_TRUE(index->Update(1, before.data(), after.data()));
  EXPECT_EQ(ReadFileBytes(index->FileName()), bytes);

  after[1] = 'z';  // "znn"
  ASSERT_TRUE(index->Update(1, before.data(), after.data()));
  EXPECT_EQ(WalkTag(*index, "UNAME"), (std::vector<TEntry>{{2, "BOB"}, {1, "ZNN"}}));

  // A code that record 2 holds: refused, every tag as before the change.
  std::vector<uint8_t> taken = after;
  std::string two = "     2";
  // "     2" is the code right-aligned in the 6-wide CODE field at offset 51.
  std::copy(two.begin(), two.end(), taken.begin() + 1 + 20 + 12 + 8 + 10);
  // The name changes too, so the refusal must also undo the UNAME move, not only the CODE insert.
  taken[1] = 'q';
  EXPECT_FALSE(index->Update(1, after.data(), taken.data()));
  EXPECT_EQ(WalkTag(*index, "UNAME"), (std::vector<TEntry>{{2, "BOB"}, {1, "ZNN"}}));
  EXPECT_EQ(WalkTag(*index, "CODE"), (std::vector<TEntry>{{1, "1"}, {2, "2"}}));
}

// Random inserts and removals against a model, over every kind and key order; small pages of
// long keys make deep trees.
TEST_F(IndexWriteTest, RandomChangesAgreeWithAModel) {
  struct {
    const char* File;
    const char* Expression;
    TIndexOptions Options;
  } cases[] = {{"wide.ndx", "NAME+NAME+NAME+NAME+CITY", 0},
               {"amount.ndx", "AMOUNT", 0},
               {"people.mdx", "NAME+NAME+NAME+NAME+CITY", ixDescending},
               {"people.mdx", "AMOUNT", 0}};
  // A fixed seed keeps the records and the insert and remove order the same on every run.
  std::mt19937 random(11);
  const int count = 600;
  for (int i = 1; i <= count; ++i) {
    // For example, draws of 37 and 5 give Format("%d.%02d", -63, 5), an AMOUNT of "-63.05".
    AppendValues(*FTable, {"N" + std::to_string(random() % 50), "C" + std::to_string(random() % 3), "",
                           Format("%d.%02d", static_cast<int>(random() % 200) - 100, static_cast<int>(random() % 100))});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Expression);
    auto index = NewIndex(c.File);
    index->CreateTag(c.Expression, "T", c.Options);
    const TIndexTag& tag = index->Tag(0);
    // Both are indexed by record number 1..count; slot 0 is unused.
    std::vector<std::vector<uint8_t>> keys(count + 1);
    std::vector<bool> present(count + 1, false);
    std::vector<int> order;
    for (int i = 1; i <= count; ++i) order.push_back(i);
    // All records start absent, so round 0 inserts every one. In later rounds a present record is
    // removed with even odds and an absent one inserted.
    for (int round = 0; round < 3; ++round) {
      std::shuffle(order.begin(), order.end(), random);
      for (int recNo : order) {
        std::vector<uint8_t> record = Record(recNo);
        // The key is taken before a removal too, because Delete finds the entry by the record's
        // key.
        keys[recNo] = index->RecordKey(tag, record.data());
        if (present[recNo] && random() % 2) {
          index->Delete(recNo, record.data());
          present[recNo] = false;
        } else if (!present[recNo]) {
          ASSERT_TRUE(index->Insert(recNo, record.data()));
          present[recNo] = true;
        }
      }
      // Every present record once, keys in order, equal keys in any order.
      std::vector<TEntry> walked = WalkTag(*index);
      // Sorted record numbers check each present record appears once. The pairwise Compare checks
      // key order only, since reinsertion does not keep the order of equal keys.
      std::vector<int32_t> recNos = RecNos(walked);
      std::sort(recNos.begin(), recNos.end());
      std::vector<int32_t> expected;
      for (int i = 1; i <= count; ++i) {
        if (present[i]) expected.push_back(i);
      }
      ASSERT_EQ(recNos, expected);
      for (size_t i = 1; i < walked.size(); ++i) {
        ASSERT_LE(tag.Order.Compare(keys[walked[i - 1].RecNo].data(), keys[walked[i].RecNo].data()), 0) << i;
      }
    }
    // Emptied, the tree walks empty and takes keys again.
    for (int i = 1; i <= count; ++i) {
      // Removing every entry must leave a tree that walks empty and still accepts a key.
      if (present[i]) index->Delete(i, Record(i).data());
    }
    EXPECT_TRUE(WalkTag(*index).empty());
    ASSERT_TRUE(index->Insert(1, Record(1).data()));
    EXPECT_EQ(WalkTag(*index).size(), 1u);
  }
}

TEST_F(IndexWriteTest, NumericAndExpressionTagsReadByPerl) {
  struct {
    const char* File;
    const char* Tag;
    const char* Expression;
    TIndexOptions Options;
  } cases[] = {{"amount.ndx", "", "AMOUNT", 0},
               {"born.ndx", "", "UPPER(NAME)+DTOS(BORN)", 0},
               {"people.mdx", "AMOUNT", "AMOUNT", 0},
               {"people.mdx", "NAMEBORN", "UPPER(NAME)+DTOS(BORN)", 0},
               {"people.mdx", "NAMED", "NAME", ixDescending},
               {"people.mdx", "CITYU", "CITY", ixUnique}};
  std::mt19937 random(3);
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 2500; ++i) {
    // ShuffledNames(1, random()) draws one name with a fresh seed per row. The day stays within
    // 1..28, so every month gives a valid date.
    rows.push_back({ShuffledNames(1, random())[0], "C" + std::to_string(random() % 30),
                    DateText(1900 + static_cast<int>(random() % 100), static_cast<int>(random() % 12 + 1),
                             static_cast<int>(random() % 28 + 1)),
                    Format("%d.%02d", static_cast<int>(random() % 2000) - 1000, static_cast<int>(random() % 100))});
  }
  // Row 5 gets an amount of exactly zero among the negative and positive ones.
  rows[5][3] = "0";
  std::map<std::string, std::unique_ptr<TIndexFile>> files;
  std::vector<TIndexFile*> all;
  for (const auto& c : cases) {
    // Several cases share people.mdx, so each file is opened once and listed in all once; Add then
    // inserts each record into each file once.
    auto& index = files[c.File];
    if (!index) {
      index = NewIndex(c.File);
      all.push_back(index.get());
    }
    index->CreateTag(c.Expression, c.Tag, c.Options);
  }
  // Every Add must succeed: the only unique tag, CITYU, keeps a repeated city without refusing it.
  for (const auto& row : rows) ASSERT_TRUE(Add(row, all));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Tag);
    TIndexFile& index = *files[c.File];
    std::vector<TEntry> walked = WalkTag(index, c.Tag);
    EXPECT_EQ(RecNos(walked), PerlRecNos(FDir.File(c.File), c.Tag));
    if (std::string(c.Expression) == "AMOUNT") {
      // Numeric keys must walk in numeric order, e.g. "-2.50" before "1.00", checked by value
      // rather than by key bytes.
      for (size_t i = 1; i < walked.size(); ++i) ASSERT_LE(std::stod(walked[i - 1].Key), std::stod(walked[i].Key));
    }
  }
}

TEST_F(IndexWriteTest, ARebuildHoldsWhatInsertingEveryRecordGives) {
  std::mt19937 random(5);
  for (const std::string& name : ShuffledNames(3000, 9)) {
    AppendValues(*FTable, {name, "C" + std::to_string(random() % 7), "", Format("%d", static_cast<int>(random() % 100) - 50)});
  }
  struct {
    const char* File;
    const char* Tag;
    const char* Expression;
    TIndexOptions Options;
  } cases[] = {{"wide.ndx", "", "NAME+NAME+NAME+NAME+CITY", 0},
               {"people.mdx", "WIDE", "NAME+NAME+NAME+NAME+CITY", ixDescending},
               {"people.mdx", "AMOUNT", "AMOUNT", 0},
               {"people.mdx", "CITYU", "CITY", ixUnique}};
  std::map<std::string, std::unique_ptr<TIndexFile>> built, inserted;
  for (const auto& c : cases) {
    for (auto* files : {&built, &inserted}) {
      auto& index = (*files)[c.File];
      // Built and inserted files get "b" and "i" prefixes, so the same case name gives two
      // separate files.
      if (!index) index = NewIndex((files == &built ? "b" : "i") + std::string(c.File));
      index->CreateTag(c.Expression, c.Tag, c.Options);
    }
    // The tag just created is the last one, and it is rebuilt from the 3000 records already in the
    // table.
    built[c.File]->RebuildTag(built[c.File]->TagCount() - 1);
  }
  for (int32_t n = 1; n <= 3000; ++n) {
    for (auto& [file, index] : inserted) ASSERT_TRUE(index->Insert(n, Record(n).data()));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Tag);
    std::vector<TEntry> walked = WalkTag(*built[c.File], c.Tag);
    // The whole entries must match, so a rebuild must also order equal keys as one-by-one inserts
    // do.
    EXPECT_EQ(walked, WalkTag(*inserted[c.File], c.Tag));
    EXPECT_EQ(RecNos(walked), PerlRecNos(FDir.File("b" + std::string(c.File)), c.Tag));
  }
  // A rebuilt tree takes further keys.
  ASSERT_TRUE(built["wide.ndx"]->Insert(1, Record(1).data()));
  // Record 1 goes in a second time on the non-unique tag, making 3001 entries.
  EXPECT_EQ(WalkTag(*built["wide.ndx"]).size(), 3001u);

  // A distinct tag over repeated keys: refused, the tag as it was.
  auto distinct = NewIndex("dist.mdx");
  // CITY takes only seven values, C0..C6, over 3000 records, so a distinct rebuild meets a repeat
  // and throws, leaving the tag empty.
  distinct->CreateTag("CITY", "DIST", ixPrimary);
  try {
    distinct->RebuildTag(0);
    ADD_FAILURE() << "built";
  } catch (const EDbfError& e) {
    EXPECT_NE(e.Message().find("Index: DIST"), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(WalkTag(*distinct).empty());
}

TEST_F(IndexWriteTest, TagsThatCannotBeMadeAreRefusedAndNothingIsWritten) {
  auto index = NewIndex("people.mdx");
  // A fresh MDX file is 2048 bytes, and after each refused CreateTag the file must still equal it
  // byte for byte.
  TBytes empty = ReadFileBytes(index->FileName());
  EXPECT_EQ(empty.size(), 2048u);
  // 4 + 216 characters: the message reports this length of 220 against 219.
  std::string longText = "NAME" + std::string(216, ' ') + "";
  struct {
    std::string Expression;
    std::string Message;
  } cases[] = {
      {"NAME+NAME+NAME+NAME+NAME+NAME", Format(STRING_INDEX_EXPRESSION_TOO_LONG, "NAME+NAME+NAME+NAME+NAME+NAME", 120)},
      {"BORN", STRING_INVALID_INDEX_TYPE},
      {longText, Format(STRING_INDEX_EXPRESSION_TEXT_TOO_LONG, longText, 220, 219)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expression);
    try {
      index->CreateTag(c.Expression, "BAD", 0);
      ADD_FAILURE() << "created";
    } catch (const EDbfError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_EQ(ReadFileBytes(index->FileName()), empty);
  }
}

TEST_F(IndexWriteTest, TooManyIndexes) {
  // A level-4 table gets an Mdx4 file taking 47 tags, a level-7 table an Mdx7 file taking 33. One
  // more is refused, and after reopening the count and the last tag's name are unchanged.
  for (int level : {4, 7}) {
    SCOPED_TRACE(level);
    FTable = CreateDbf(FDir.File("t" + std::to_string(level) + ".dbf"), level, {{"NAME", 'C', 10}});
    auto index = NewIndex("t" + std::to_string(level) + ".mdx");
    const int most = level == 7 ? 33 : 47;
    EXPECT_EQ(index->Kind(), level == 7 ? TIndexKind::Mdx7 : TIndexKind::Mdx4);
    for (int i = 0; i < most; ++i) index->CreateTag("NAME", "T" + std::to_string(i), 0);
    try {
      index->CreateTag("NAME", "ONEMORE", 0);
      ADD_FAILURE() << "created";
    } catch (const EDbfError& e) {
      EXPECT_EQ(e.Message(), STRING_TOO_MANY_INDEXES);
    }
    index = Reopen(index);
    ASSERT_EQ(index->TagCount(), most);
    EXPECT_EQ(index->Tag(most - 1).Name, "T" + std::to_string(most - 1));
  }
}

TEST_F(IndexWriteTest, ANewMdxFileAndItsFirstTag) {
  auto index = NewIndex("people.mdx");
  TBytes bytes = ReadFileBytes(index->FileName());
  ASSERT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(bytes[0], 2);
  // Bytes 4 to 9 hold the file's name without its extension.
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 10), "people");
  EXPECT_EQ(GetLE16(bytes.data() + 20), 2);
  EXPECT_EQ(GetLE16(bytes.data() + 22), 1024);
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(bytes[25], 48);
  EXPECT_EQ(bytes[26], 32);
  EXPECT_EQ(GetLE16(bytes.data() + 28), 0);
  EXPECT_EQ(GetLE32(bytes.data() + 32), 4u);
  EXPECT_EQ(bytes[529], 1);
  index->CreateTag("NAME", "name", 0);
  bytes = ReadFileBytes(index->FileName());
  // The first tag adds four 512-byte blocks, and the 16-bit value at offset 28 goes from 0 to 1.
  EXPECT_EQ(bytes.size(), 2048u + 4 * 512);
  EXPECT_EQ(GetLE16(bytes.data() + 28), 1);
  // The tag was created under the name "name", yet the text stored at this entry reads "NAME".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 512 + 32 + 4)), "NAME");
  EXPECT_EQ(bytes[512 + 32 + 15], 16);
  EXPECT_EQ(bytes[512 + 32 + 19], 2);
  EXPECT_EQ(bytes[512 + 32 + 20], 'C');
}

}  // namespace
