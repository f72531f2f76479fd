// TDbf memo streams: one shared stream per memo field, its cache, writing on post, dropping on
// cancel, cutting at the stream position, and translation in 512-byte pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/dbf.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

// Fixture with a two-record table whose NAME values are "a" and "b" and whose NOTES memo is still
// empty. The dataset is left open, and the NOTES field is kept in FNotes for the tests.
class DbfMemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeTable(FFile, {{"NAME", ftString, 5}, {"NOTES", ftMemo}}, {{"a"}, {"b"}});
    FDbf = NewDbf(FFile);
    FDbf->Open();
    FNotes = FDbf->FieldByName("NOTES");
  }

  // Puts `text` into record `recNo`'s memo through a full Edit and Post cycle, so the text reaches
  // the memo file rather than staying in the edit buffer.
  void SetNotes(int recNo, const std::string& text) {
    FDbf->SetRecNo(recNo);
    FDbf->Edit();
    FNotes->SetAsString(text);
    FDbf->Post();
  }

  TScratchDir FDir;
  std::string FFile = FDir.File("MEMO.DBF");
  std::unique_ptr<TDbf> FDbf;
  TField* FNotes = nullptr;
};

TEST_F(DbfMemoTest, PostStoresTheMemoAndCancelDropsIt) {
  SetNotes(1, "first text");
  FDbf->Edit();
  FNotes->SetAsString("not kept");
  EXPECT_EQ(FNotes->AsString(), "not kept");  // read back during the edit
  // Cancel has to throw away the edited memo, so the posted text shows again.
  FDbf->Cancel();
  EXPECT_EQ(FNotes->AsString(), "first text");
  FDbf->Close();
  // Reopening reads the memo back from the files, which shows that Post wrote it there.
  FDbf->Open();
  EXPECT_EQ(FDbf->FieldByName("NOTES")->AsString(), "first text");
}

TEST_F(DbfMemoTest, RequestsShareOneStream) {
  SetNotes(1, "shared");
  TBlobStreamPtr first = FDbf->CreateBlobStream(FNotes, bmRead);
  TBlobStreamPtr second = FDbf->CreateBlobStream(FNotes, bmRead);
  // Two read requests for the same field get back the same stream object, not two copies.
  EXPECT_EQ(first.get(), second.get());
  // Dropping one holder leaves the stream readable through the other.
  first.reset();
  std::string text(static_cast<size_t>(second->Size()), '\0');
  second->ReadBuffer(text.data(), second->Size());
  EXPECT_EQ(text, "shared");
}

TEST_F(DbfMemoTest, WritingOutsideAnEditIsRefused) {
  try {
    FDbf->CreateBlobStream(FNotes, bmWrite);
    FAIL() << "a write stream in browse state";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Dbf: Dataset not in edit or insert mode");
  }
}

TEST_F(DbfMemoTest, OnlyTheTextBeforeThePositionIsStored) {
  FDbf->Edit();
  {
    TBlobStreamPtr stream = FDbf->CreateBlobStream(FNotes, bmWrite);
    stream->WriteBuffer("keep this, drop that", 20);
    // Twenty bytes are written and the position is then set back to 9, so only the first 9 bytes,
    // "keep this", are stored.
    stream->SetPosition(9);
  }
  FDbf->Post();
  EXPECT_EQ(FNotes->AsString(), "keep this");
}

TEST_F(DbfMemoTest, TheSameBlockIsNotReadTwice) {
  SetNotes(1, "cached");
  FDbf->Close();
  // Record 2 points at record 1's memo block.
  TBytes table = ReadFileBytes(FFile);
  // The header length sits at byte 8 and the record length at byte 10, both little-endian. In each
  // record, NOTES starts at byte 6: one deletion-flag byte plus the 5 bytes of NAME. Its 10 bytes
  // are copied from record 1 to record 2.
  const int header = GetLE16(&table[8]), size = GetLE16(&table[10]);
  std::copy_n(&table[header + 6], 10, &table[header + size + 6]);
  WriteFileBytes(FFile, table);

  FDbf->Open();
  FNotes = FDbf->FieldByName("NOTES");
  EXPECT_EQ(FNotes->AsString(), "cached");
  // Change the memo's text behind the dataset's back.
  const std::string memoFile = FDir.File("MEMO.DBT");
  TBytes memo = ReadFileBytes(memoFile);
  // `end - 1` leaves the string literal's terminating NUL out of the search.
  auto at = std::search(memo.begin(), memo.end(), std::begin("cached"), std::end("cached") - 1);
  ASSERT_NE(at, memo.end());
  std::copy_n("CHANGE", 6, at);
  WriteFileBytes(memoFile, memo);

  FDbf->Next();
  // Record 2 names the same block, so its text comes from the cache and not from the changed file.
  EXPECT_EQ(FNotes->AsString(), "cached");
  // A new dataset has no cache, so it sees the changed bytes.
  auto fresh = NewDbf(FFile);
  fresh->Open();
  fresh->Next();
  EXPECT_EQ(fresh->FieldByName("NOTES")->AsString(), "CHANGE");
}

TEST_F(DbfMemoTest, LongMemosAreTranslatedInPieces) {
  std::vector<size_t> pieces;
  // Records the length of each piece it is handed, up to the first zero byte. When the source and
  // destination differ, it copies the piece over.
  FDbf->OnTranslate = [&](TDbf*, const char* src, char* dest, bool) {
    pieces.push_back(std::strlen(src));
    if (dest != src) std::strcpy(dest, src);
    return -1;
  };
  std::string text(1200, 'x');
  SetNotes(1, text);
  // The 1200 bytes arrive as 512 + 512 + 176.
  EXPECT_EQ(pieces, (std::vector<size_t>{512, 512, 176}));  // on the way to the table

  pieces.clear();
  FDbf->Next();
  // Moving away and back makes record 1's memo load again, so it passes through translation on the
  // way in.
  FDbf->Prior();
  EXPECT_EQ(FNotes->AsString(), text);
  EXPECT_EQ(pieces, (std::vector<size_t>{512, 512, 176}));  // and back

  text[100] = '\0';  // a zero byte ends its piece
  pieces.clear();
  SetNotes(1, text);
  // The zero at index 100 shortens only the first 512-byte window to 100. The later windows keep
  // their fixed offsets and sizes.
  EXPECT_EQ(pieces, (std::vector<size_t>{100, 512, 176}));
}

}  // namespace
