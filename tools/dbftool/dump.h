// dbftool dump's parts: the values of a record as text cells, and the writers that put records
// out as JSON or CSV. The table is walked record by record and nothing of it is kept, so memory
// does not grow with the table.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/classes.h"
#include "tools/dbftool/dbftool.h"

// One field value of a record as dump writes it.
struct TCell {
  enum TKind : uint8_t {
    Null,     // no value
    Text,     // UTF-8 text
    Literal,  // a number, true or false, spelt as JSON spells it
    Hex       // binary bytes as lower-case hex digits
  };
  TKind Kind = Null;
  std::string_view Value;  // valid while the record and its cells are
  std::string Buffer;      // holds Value when it had to be made
};

// Decodes records of an open table into cells, one per data field (the engine's own null flags
// are not a field), in field order.
class TRecordCells {
 public:
  // `iranSystemFields` name text fields that hold Iran System text, shown decoded as a person
  // reads it; EToolError for an unknown field or one that is not text.
  TRecordCells(TOpenTable& table, const std::vector<std::string>& iranSystemFields);
  // The fields' names in UTF-8.
  const std::vector<std::string>& Names() const { return FNames; }
  // The cells of `record` (RecordSize() bytes), valid until the next call and while the record
  // is unchanged: text that needs no conversion is not copied.
  const std::vector<TCell>& Decode(const uint8_t* record);

 private:
  struct TColumn {
    int Field;  // index into the table file's definitions
    TValueKind Kind;
    TFieldType Type;
    bool IranSystem;
    bool Nullable;  // the field has a null flag
  };
  // Makes the cell's value in its buffer, or answers true when its Value could point into the
  // record itself.
  bool DecodeColumn(const TColumn& column, const uint8_t* record, TCell& cell);
  // The memo's bytes, valid until the next load.
  std::string_view LoadMemo(const TColumn& column, const uint8_t* record);

  TOpenTable& FTable;
  TCodePageDecoder FText;
  std::vector<TColumn> FColumns;
  std::vector<std::string> FNames;
  std::vector<TCell> FCells;
  std::array<char, 8> FValue{};  // the value buffer of a number, date or date-time
  std::string FBytes;            // the value buffer of a bytes field, sized by the field
  TMemoryStream FMemo;
};

// Puts records out as they come: Begin once, Record for each, End once. Output errors (a full
// disk, a closed pipe) are raised as EToolError, at the latest from End.
class TDumpWriter {
 public:
  virtual ~TDumpWriter();
  virtual void Begin(const std::vector<std::string>& names) = 0;
  virtual void Record(int32_t recNo, bool deleted, const std::vector<TCell>& cells) = 0;
  void End();

 protected:
  explicit TDumpWriter(std::FILE* out) : FOut(out) {}
  virtual void Finish() = 0;
  // Buffered output: Grow makes room for at most `room` bytes and answers where they go;
  // Shrink gives back what was not used (`end` is one past the last byte written) and hands a
  // full buffer on.
  char* Grow(size_t room);
  void Shrink(const char* end);

 private:
  void Flush();

  std::FILE* FOut;
  std::string FBuffer;
};

// "json": [{"recno": 1, "deleted": false, "values": {...}}, ...], a record a line.
// "csv": RFC 4180 with a header row, and a "deleted" column first when `withDeleted`.
std::unique_ptr<TDumpWriter> MakeDumpWriter(const std::string& format, bool withDeleted,
                                            std::FILE* out);
