// A table's production index kept right through every write: opened with the table, every tag
// checked against the table after appends, edits, deletions and recalls, distinct keys refused
// with nothing written, failed writes, a missing index and a language mismatch; Perl's XBase
// module reads the index we maintained.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/dbf.h"
#include "engine/dbf_common.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_idxpage.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_memo.h"
#include "engine/dbf_str.h"
#include "platform/rtl/sysutils.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/dbf_idx_test_util.h"
#include "tests/engine/dbf_table_maker.h"
#include "tests/engine/test_util.h"

namespace {

enum Field { kName, kCity, kBorn, kAmount, kCode, kNotes };
const std::vector<std::string> kTags = {"NAME", "CITY", "CODE", "NAMEBORN", "AMOUNT"};

// people.dbf (level 4, with a memo) and its production index people.mdx: a plain, a unique, a
// distinct numeric, an expression and a descending numeric tag.
class IndexMaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto table = CreateDbf(FFile, 4,
                           {{"NAME", 'C', 20}, {"CITY", 'C', 12}, {"BORN", 'D', 8}, {"AMOUNT", 'N', 10, 2},
                            {"CODE", 'N', 6}, {"NOTES", 'M', 10}});
    TIndexFile mdx(*table, FMdx);
    mdx.SetMode(amExclusiveCreate);
    mdx.OpenIndex();
    mdx.CreateTag("NAME", "NAME", 0);
    mdx.CreateTag("CITY", "CITY", ixUnique);
    mdx.CreateTag("CODE", "CODE", ixPrimary);
    mdx.CreateTag("UPPER(NAME)+DTOS(BORN)", "NAMEBORN", 0);
    mdx.CreateTag("AMOUNT", "AMOUNT", ixDescending);
    mdx.CloseIndex();
    table->Header()[kDbfHeaderMdxFlag] = 1;
    table->MarkHeaderModified();
  }

  std::unique_ptr<TDbfFile> Open(TAccessMode mode = amSharedOpen) { return OpenWithMemo(FFile, mode); }

  TScratchDir FDir;
  std::string FFile = FDir.File("people.dbf");
  std::string FMdx = FDir.File("people.mdx");
};

std::vector<std::string> Person(int i, int code) {
  static const char* names[] = {"Smith", "adams", "Brown", "O'Brien", "Zimmer", "de la Cruz", "Lee"};
  static const char* cities[] = {"Rome", "Oslo", "Lima", "Kyiv", "Bern", "Doha", "Baku", "Riga"};
  return {std::string(names[i % 7]) + std::to_string(i % 5), cities[i % 8],
          Format("19%02d-%02d-%02d", 40 + i % 50, 1 + i % 12, 1 + i % 28), Format("%d.%02d", (i % 21) - 10, i % 100),
          std::to_string(code), i % 3 == 0 ? "memo " + std::to_string(i) : ""};
}

void PutText(TDbfFile& table, std::vector<uint8_t>& record, int field, const std::string& text) {
  table.EncodeField(field, ftString, text.c_str(), record.data(), false);
}

// The key a distinct tag refuses, as the table raises it.
std::string Violation(const std::string& tag, int32_t heldBy, const std::string& key) {
  return Format(STRING_KEY_VIOLATION, tag, heldBy, key);
}

// Edits one field of a record as a dataset would: lock, change, commit.
void EditField(TDbfFile& table, int32_t recNo, int field, const std::string& text) {
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  table.LockForEdit(recNo, record.data());
  PutText(table, record, field, text);
  try {
    table.CommitEdit(recNo, record.data());
  } catch (...) {
    table.UnlockSlot(recNo);
    throw;
  }
}

// Marks a record deleted ('*') or recalls it (' ') as a dataset does.
void SetDeleted(TDbfFile& table, int32_t recNo, bool deleted) {
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  table.LockForEdit(recNo, record.data());
  record[0] = deleted ? kDbfDeletedFlag : ' ';
  try {
    table.CommitEdit(recNo, record.data());
  } catch (...) {
    table.UnlockSlot(recNo);
    throw;
  }
}

TEST_F(IndexMaintenanceTest, TheProductionIndexOpensWithTheTable) {
  for (TAccessMode mode : {amSharedOpen, amExclusiveOpen, amReadOnly}) {
    SCOPED_TRACE(mode);
    auto table = Open(mode);
    ASSERT_EQ(table->IndexFiles().size(), 1u);
    EXPECT_EQ(table->MdxFile(), table->IndexFiles().front().get());
    std::vector<std::string> names;
    for (const auto& [name, index] : table->IndexNames()) names.push_back(name);
    EXPECT_EQ(names, kTags);
    TIndexFile* index = IndexFileOf(*table, "namEBorn");
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->SelectTag("NAMEBORN"));
    EXPECT_EQ(IndexFileOf(*table, "NOSUCH"), nullptr);
  }
}

// Files copied from DOS carry the index's extension in the other letter case; the index is the
// same one, so it must open and stay linked rather than count as missing.
TEST_F(IndexMaintenanceTest, TheProductionIndexIsFoundInEitherLetterCase) {
  const std::string upper = FDir.File("people.MDX");
  ASSERT_EQ(std::rename(FMdx.c_str(), upper.c_str()), 0);
  {
    auto table = Open(amExclusiveOpen);
    ASSERT_NE(table->MdxFile(), nullptr);
    EXPECT_EQ(table->MdxFile()->FileName(), upper);
  }
  EXPECT_EQ(ReadFileBytes(FFile)[kDbfHeaderMdxFlag], 1);
}

// Random appends, edits, deletions and recalls, with a model of which codes live records hold;
// every tag is checked against the table after each phase and after reopening.
TEST_F(IndexMaintenanceTest, EveryWriteKeepsEveryTagRight) {
  auto table = Open();
  std::map<int, int32_t> liveCodes;  // code -> record
  std::map<int32_t, int> codeOf;
  std::map<int32_t, bool> deleted;
  std::mt19937 random(12);
  auto refusal = [&](int code, int32_t recNo) {
    auto held = liveCodes.find(code);
    return held == liveCodes.end() || held->second == recNo ? std::string()
                                                             : Violation("CODE", held->second, std::to_string(code));
  };
  for (int i = 1; i <= 400; ++i) {
    int code = static_cast<int>(random() % 600);
    std::string expected = refusal(code, 0);
    int32_t before = table->CountRecords();
    std::string error = ErrorOf([&] {
      int32_t recNo = AppendValues(*table, Person(i, code));
      liveCodes[code] = recNo;
      codeOf[recNo] = code;
    });
    ASSERT_EQ(error, expected) << "append " << i;
    if (!error.empty()) {
      ASSERT_EQ(table->CountRecords(), before);
    }
  }
  ExpectIndexesMatch(*table);

  const int32_t records = table->CountRecords();
  for (int i = 0; i < 300; ++i) {
    int32_t recNo = static_cast<int32_t>(random() % records) + 1;
    switch (random() % 4) {
      case 0:
        EditField(*table, recNo, kName, Person(static_cast<int>(random() % 50), 0)[kName]);
        break;
      case 1:
        EditField(*table, recNo, kAmount, std::to_string(static_cast<int>(random() % 2000) - 1000));
        break;
      case 2: {
        int code = static_cast<int>(random() % 600);
        std::string expected = deleted[recNo] ? std::string() : refusal(code, recNo);
        ASSERT_EQ(ErrorOf([&] { EditField(*table, recNo, kCode, std::to_string(code)); }), expected);
        if (expected.empty()) {
          if (!deleted[recNo]) {
            liveCodes.erase(codeOf[recNo]);
            liveCodes[code] = recNo;
          }
          codeOf[recNo] = code;
        }
        break;
      }
      default: {
        const bool remove = !deleted[recNo];
        std::string expected = remove ? std::string() : refusal(codeOf[recNo], recNo);
        ASSERT_EQ(ErrorOf([&] { SetDeleted(*table, recNo, remove); }), expected);
        if (!expected.empty()) break;
        deleted[recNo] = remove;
        if (remove) {
          liveCodes.erase(codeOf[recNo]);
        } else {
          liveCodes[codeOf[recNo]] = recNo;
        }
      }
    }
  }
  ExpectIndexesMatch(*table);
  table.reset();
  table = Open(amReadOnly);
  ExpectIndexesMatch(*table);
  TIndexFile& mdx = *IndexFileOf(*table, "NAME");
  for (const std::string& tag : kTags) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(PerlRecNos(FMdx, tag), RecNos(WalkTag(mdx, tag)));
  }
}

// A key a distinct tag refuses writes nothing: not the record, not a key into the tags before
// the refusing one, not a memo.
TEST_F(IndexMaintenanceTest, ARefusedKeyWritesNothing) {
  {
    auto table = Open();
    AppendValues(*table, Person(1, 10));
    AppendValues(*table, Person(2, 20));
  }
  struct Case {
    const char* Name;
    std::function<void(TDbf&)> Write;
  } cases[] = {
      {"append",
       [](TDbf& dbf) {
         dbf.Append();
         dbf.FieldByName("NAME")->SetAsString("Newcomer");
         dbf.FieldByName("CITY")->SetAsString("Nowhere");
         dbf.FieldByName("NOTES")->SetAsString("a memo that must not be written");
         dbf.FieldByName("CODE")->SetAsString("20");
         dbf.Post();
       }},
      {"edit",
       [](TDbf& dbf) {
         dbf.SetRecNo(1);
         dbf.Edit();
         dbf.FieldByName("NAME")->SetAsString("Renamed");
         dbf.FieldByName("NOTES")->SetAsString("memo 9");
         dbf.FieldByName("CODE")->SetAsString("20");
         dbf.Post();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto dbf = NewDbf(FFile);
    dbf->Open();
    const TBytes table = ReadFileBytes(FFile), mdx = ReadFileBytes(FMdx),
                 memo = ReadFileBytes(FDir.File("people.dbt"));
    EXPECT_EQ(ErrorOf([&] { c.Write(*dbf); }), Violation("CODE", 2, "20"));
    dbf->Cancel();
    EXPECT_EQ(ReadFileBytes(FFile), table);
    EXPECT_EQ(ReadFileBytes(FMdx), mdx);
    EXPECT_EQ(ReadFileBytes(FDir.File("people.dbt")), memo);
  }
  // The record of a refused recall stays deleted, its key out of the distinct tag.
  auto table = Open();
  SetDeleted(*table, 1, true);
  EditField(*table, 2, kCode, "10");
  EXPECT_EQ(ErrorOf([&] { SetDeleted(*table, 1, false); }), Violation("CODE", 2, "10"));
  std::vector<uint8_t> record(static_cast<size_t>(table->RecordSize()));
  table->ReadRecordAt(1, record.data());
  EXPECT_EQ(record[0], kDbfDeletedFlag);
  ExpectIndexesMatch(*table);
}

// A write that stores nothing, at each write of an append or an edit in turn (pages, splits,
// headers, the record): the table and every tag agree afterwards, or the error says the index
// needs a rebuild; the table always opens again.
TEST_F(IndexMaintenanceTest, AFailedWriteLeavesTableAndTagsAgreeing) {
  {
    auto table = Open(amExclusiveOpen);
    // 31 keys fill a NAMEBORN page (entry 32 bytes): the next key splits the root.
    for (int i = 1; i <= 31; ++i) AppendValues(*table, Person(i, i));
  }
  const TBytes table0 = ReadFileBytes(FFile), mdx0 = ReadFileBytes(FMdx),
               memo0 = ReadFileBytes(FDir.File("people.dbt"));
  struct Case {
    const char* Name;
    std::function<void(TDbfFile&)> Write;
  } cases[] = {
      {"append", [](TDbfFile& t) { AppendValues(t, Person(40, 40)); }},
      {"edit", [](TDbfFile& t) { EditField(t, 5, kName, "Aaron"); }},
      {"delete", [](TDbfFile& t) { SetDeleted(t, 7, true); }},
  };
  for (const Case& c : cases) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(Format("%s, write %d fails", c.Name, n));
      WriteFileBytes(FFile, table0);
      WriteFileBytes(FMdx, mdx0);
      WriteFileBytes(FDir.File("people.dbt"), memo0);
      auto table = Open();
      TFaultyOs os;
      std::string error;
      {
        TOsServicesOverride use(os);
        os.FailWritesFrom(n, true);
        error = ErrorOf([&] { c.Write(*table); });
        os.StopFailing();
      }
      const bool fired = os.Writes() >= n;
      table.reset();
      table = Open();
      if (error != STRING_WRITE_INDEX_ERROR) ExpectIndexesMatch(*table);
      if (!error.empty()) {
        EXPECT_TRUE(error == STRING_WRITE_ERROR || error == STRING_WRITE_INDEX_ERROR) << error;
      }
      if (!fired) break;
    }
  }
}

TEST_F(IndexMaintenanceTest, SearchUpperStopsAfterTheEqualKeys) {
  auto table = Open();
  int code = 0;
  for (const char* name : {"B", "A", "B", "C", "B"}) AppendValues(*table, {name, "", "", "", std::to_string(++code), ""});
  TIndexFile& mdx = *IndexFileOf(*table, "NAME");
  ASSERT_TRUE(mdx.SelectTag("NAME"));
  TTagTree& tree = mdx.Cursor();
  std::vector<uint8_t> key(20, ' ');
  struct Case {
    char Key;
    TIndexSearchMode Mode;
    bool Found;
    int32_t At;
  } cases[] = {{'B', TIndexSearchMode::Upper, true, 4},   {'A', TIndexSearchMode::Upper, true, 1},
               {'C', TIndexSearchMode::Upper, false, -1}, {'B', TIndexSearchMode::Exact, true, 1},
               {'0', TIndexSearchMode::Upper, true, 2},   {'D', TIndexSearchMode::Partial, false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.Key));
    key[0] = static_cast<uint8_t>(c.Key);
    EXPECT_EQ(tree.Search(key.data(), c.Mode), c.Found);
    if (c.Found) {
      EXPECT_EQ(tree.RecNo(), c.At);
    }
  }
  // A cursor over records walks each record once.
  tree.First();
  std::vector<int32_t> walked;
  while (tree.NextRecord()) walked.push_back(tree.RecNo());
  EXPECT_EQ(walked, (std::vector<int32_t>{2, 1, 3, 5, 4}));
}

TEST_F(IndexMaintenanceTest, AMissingIndexIsUnlinkedOrRefusesTheOpen) {
  std::remove(FMdx.c_str());
  for (bool deleteLink : {false, true}) {
    SCOPED_TRACE(deleteLink);
    auto table = std::make_unique<TDbfFile>();
    table->SetFileName(FFile);
    table->SetMode(amSharedOpen);
    int asked = 0;
    table->SetOnIndexMissing([&](bool& link) {
      ++asked;
      EXPECT_TRUE(link);
      link = deleteLink;
    });
    table->OpenTable();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(table->ForceClose(), !deleteLink);
    EXPECT_EQ(ReadFileBytes(FFile)[kDbfHeaderMdxFlag], 1) << "the open writes nothing";
    if (deleteLink) {
      // The first write unlinks the index no write keeps right.
      TBytes record(static_cast<size_t>(table->RecordSize()));
      table->BlankRecord(record.data());
      table->AppendRecord(record.data());
    }
    table.reset();
    EXPECT_EQ(ReadFileBytes(FFile)[kDbfHeaderMdxFlag], deleteLink ? 0 : 1);
  }
}

// Another program that rewrites the MDX header's language byte (Xbase64 writes its own default)
// must not cost the table its index: no answer lets a write go around the file while the header
// links it. Kept without its keys, the table refuses writes; binary keeps the other program's
// byte; rebuild gives the file the table's language and order; drop unlinks and deletes it.
TEST_F(IndexMaintenanceTest, AnIndexOfAnotherLanguageIsNeverDroppedByAWrite) {
  const uint8_t tableLanguage = ReadFileBytes(FFile)[kDbfHeaderLanguageId];
  const uint8_t otherLanguage = tableLanguage == 0x1B ? 0x37 : 0x1B;
  TBytes mdx0 = ReadFileBytes(FMdx);
  mdx0[kMdxLanguageId] = otherLanguage;
  const TBytes table0 = ReadFileBytes(FFile);
  const std::string refusal = Format(STRING_INDEX_LANGUAGE_MISMATCH, FMdx, LanguageDriverText(otherLanguage),
                                     LanguageDriverText(tableLanguage));
  struct TCase {
    TLocaleSolution Answer;
    bool Refused;     // the append is refused
    bool Linked;      // the header links the index afterwards
    uint8_t MdxByte;  // the MDX header's language byte afterwards
  };
  const TCase cases[] = {
      {lsNotOpen, true, true, otherLanguage}, {lsNoEdit, true, true, otherLanguage},
      {lsBinary, false, true, otherLanguage}, {lsRebuild, false, true, tableLanguage},
      {lsDrop, false, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    WriteFileBytes(FMdx, mdx0);
    WriteFileBytes(FFile, table0);
    auto table = std::make_unique<TDbfFile>();
    table->SetFileName(FFile);
    table->SetMode(amSharedOpen);
    table->SetMemoFileFactory(OpenMemoOfTable);
    std::vector<std::string> asked;
    table->SetOnLocaleError([&](TLocaleError error, const TLocaleMismatch& mismatch, TLocaleSolution& answer) {
      asked.push_back(Format("%d %s %x %x", static_cast<int>(error), mismatch.IndexFile, mismatch.TableLanguage,
                             mismatch.IndexLanguage));
      answer = c.Answer;
    });
    table->OpenTable();
    EXPECT_EQ(asked, std::vector<std::string>{Format("%d %s %x %x", static_cast<int>(leNotAvailable), FMdx,
                                                     tableLanguage, otherLanguage)});
    EXPECT_EQ(table->RefusesWrites(), c.Refused);
    const std::string error = ErrorOf([&] { AppendValues(*table, Person(1, 1)); });
    EXPECT_EQ(error, c.Refused ? refusal : "");
    EXPECT_EQ(table->CountRecords(), c.Refused ? 0 : 1);
    if (c.Answer == lsRebuild) ExpectIndexesMatch(*table);
    table.reset();
    EXPECT_EQ(ReadFileBytes(FFile)[kDbfHeaderMdxFlag], c.Linked ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(FMdx), c.Linked);
    if (c.Linked) EXPECT_EQ(ReadFileBytes(FMdx)[kMdxLanguageId], c.MdxByte);
    if (c.Refused) EXPECT_EQ(ReadFileBytes(FMdx), mdx0);
  }
}

// A table opened read-only changes no file, whatever the answer: rebuild and drop wait for an
// open that may write.
TEST_F(IndexMaintenanceTest, AReadOnlyOpenNeitherRebuildsNorDropsAnIndexOfAnotherLanguage) {
  TBytes mdx0 = ReadFileBytes(FMdx);
  mdx0[kMdxLanguageId] = ReadFileBytes(FFile)[kDbfHeaderLanguageId] == 0x1B ? 0x37 : 0x1B;
  WriteFileBytes(FMdx, mdx0);
  const TBytes table0 = ReadFileBytes(FFile);
  for (TLocaleSolution answer : {lsRebuild, lsDrop}) {
    SCOPED_TRACE(answer);
    auto table = std::make_unique<TDbfFile>();
    table->SetFileName(FFile);
    table->SetMode(amReadOnly);
    table->SetOnLocaleError([&](TLocaleError, const TLocaleMismatch&, TLocaleSolution& given) { given = answer; });
    table->OpenTable();
    EXPECT_TRUE(table->RefusesWrites());
    table.reset();
    EXPECT_EQ(ReadFileBytes(FMdx), mdx0);
    EXPECT_EQ(ReadFileBytes(FFile), table0);
  }
}

}  // namespace
