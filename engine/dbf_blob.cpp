// Memo streams of TDbf: the framework's CreateBlobStream, reading a memo into the field's
// stream, and writing the changed memos on post.
#include "engine/dbf_blob.h"

#include <algorithm>

#include "engine/dbf.h"
#include "engine/dbf_memo.h"

namespace {

// Bytes passed to Translate per call. A 1200-byte memo goes in pieces 0–512, 512–1024 and
// 1024–1200.
constexpr int64_t kTranslateChunk = 512;

}  // namespace

// ---- The stream ----

void TDbfBlobStream::Request(TBlobStreamMode mode, bool hasBlock, int32_t block) {
  // A stream opened for writing always starts empty. A read of a different block loads that memo,
  // or clears the stream when there is no memo file, and turns it into program text. Rereading the
  // same block keeps the loaded text; Reset's -1 forces a load.
  if (hasBlock) {
    if (mode == bmWrite) {
      Clear();
    } else if (block != FMemoBlock) {
      TMemoFile* memo = FDataSet->DbfFile()->MemoFile();
      if (memo)
        memo->LoadMemo(block, *this);
      else
        Clear();
      TranslateText(false);
    }
    FMemoBlock = block;
  } else if (!FChanged || mode == bmWrite) {
    // Pending text of a new record is kept for reading it back.
    Clear();
    FMemoBlock = 0;
  }
  FMode = mode;
  // Any mode other than read marks the stream changed, so WriteBlobStreams writes it at post.
  if (mode != bmRead) FChanged = true;
  SetPosition(0);
  // Each Request adds one reference, and each is given back through Release.
  ++FRefCount;
}

void TDbfBlobStream::Release() {
  // The last reference deletes the stream. At 2, the one remaining besides this release is the
  // dataset's own, so a changed stream tells the dataset.
  if (FRefCount == 1) {
    delete this;
    return;
  }
  if (FChanged && FRefCount == 2 && FDataSet) FDataSet->BlobChanged(FField);
  --FRefCount;
}

void TDbfBlobStream::Detach() {
  // With the dataset cleared, this release sends no change notice and skips later translation.
  FDataSet = nullptr;
  Release();
}

void TDbfBlobStream::Reset() {
  FChanged = false;
  FMemoBlock = -1;
}

void TDbfBlobStream::TranslateText(bool toOem) {
  auto* memoField = dynamic_cast<TMemoField*>(FField);
  const int64_t size = Size();
  if (!memoField || !memoField->Transliterate || size == 0 || !FDataSet) return;
  // One extra byte lets text[end] be set to a terminator even when end equals size. It is restored
  // after each chunk, and the size is put back at the end.
  SetSize(size + 1);
  char* text = reinterpret_cast<char*>(Memory());
  for (int64_t start = 0; start < size; start += kTranslateChunk) {
    const int64_t end = std::min(start + kTranslateChunk, size);
    const char kept = text[end];
    text[end] = '\0';
    FDataSet->Translate(text + start, text + start, toOem);
    text[end] = kept;
  }
  SetSize(size);
}

void TDbfBlobStream::WriteOut(TDbfFile& table, int fieldIndex, uint8_t* record) {
  // Anything past the current position is dropped before storing.
  SetSize(Position());
  TranslateText(true);
  // A negative block, such as -1 after Reset, is passed as 0. The block number is then stored in
  // the record as the field's integer value.
  int32_t block = std::max(FMemoBlock, 0);
  TMemoFile* memo = table.MemoFile();
  if (memo) memo->StoreMemo(block, *this);
  table.EncodeField(fieldIndex, ftInteger, &block, record, true);
  FChanged = false;
  // The stream now holds the table's bytes, not the text the program reads: read it again.
  FMemoBlock = -1;
}

// ---- The dataset's side ----

TBlobStreamPtr TDbf::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  const int slot = field->FieldNo() - 1;
  if (!field->IsBlob() || slot < 0 || slot >= static_cast<int>(FBlobStreams.size()))
    return TDataSet::CreateBlobStream(field, mode);
  // Any mode other than read requires edit or insert state.
  if (mode != bmRead && State() != dsEdit && State() != dsInsert)
    DatabaseError(SNotEditing, Name());
  TDbfBlobStream*& stream = FBlobStreams[slot];
  if (!stream) stream = new TDbfBlobStream(this, field);
  TRecordBuffer record = CurrentFieldBuffer();
  int32_t block = 0;
  // hasBlock is false when there is no current buffer or the field decodes as null.
  const bool hasBlock =
      record && FDbfFile->DecodeField(slot, ftInteger, RecordBytes(record), &block, true);
  stream->Request(mode, hasBlock, block);
  return TBlobStreamPtr(stream);
}

void TDbf::BlobChanged(TField* field) {
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

void TDbf::ResetBlobStreams() {
  for (TDbfBlobStream* stream : FBlobStreams)
    if (stream) stream->Reset();
}

void TDbf::WriteBlobStreams() {
  for (size_t slot = 0; slot < FBlobStreams.size(); ++slot) {
    TDbfBlobStream* stream = FBlobStreams[slot];
    if (stream && stream->Changed())
      stream->WriteOut(*FDbfFile, static_cast<int>(slot), RecordBytes(ActiveBuffer()));
  }
}
