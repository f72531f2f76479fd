// TDbfBlobStream: the memo stream of one memo field of an open TDbf. One stream per field,
// shared by every request for it while the dataset is open: it caches the memo of the block
// it last read, collects the changes of an edit and writes them to the memo file on post.
#pragma once

#include <cstdint>

#include "platform/db/blobstream.h"

class TDbf;
class TDbfFile;
class TField;

class TDbfBlobStream : public TBlobStream {
 public:
  // Holds the dataset's own reference (count 1).
  TDbfBlobStream(TDbf* dataSet, TField* field) : FDataSet(dataSet), FField(field) {}

  // Another request for the field; `hasBlock` tells whether the record holds block `block`.
  void Request(TBlobStreamMode mode, bool hasBlock, int32_t block);
  // Takes one reference back; the last one frees the stream.
  void Release() override;
  // The dataset closes: its reference goes, and the stream no longer reports to it.
  void Detach();

  bool Changed() const { return FChanged; }
  // Forget changes and cache: the next request reads the memo again.
  void Reset();
  // Stores the text before the current position as the field's memo and its block number
  // into `record`.
  void WriteOut(TDbfFile& table, int fieldIndex, uint8_t* record);

 private:
  ~TDbfBlobStream() override = default;
  // Converts the text in place, in pieces of at most 512 bytes, to or from the table's
  // code page.
  void TranslateText(bool toOem);

  TDbf* FDataSet;
  TField* FField;
  TBlobStreamMode FMode = bmRead;
  bool FChanged = false;
  int32_t FMemoBlock = 0;  // 0: none; -1: read again
  int32_t FRefCount = 1;
};
