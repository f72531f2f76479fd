// dump's cells: each field of a record decoded by the engine into the dataset type's value, then
// spelt as text: numbers as JSON spells them (currency exactly, from its count of
// ten-thousandths), dates and date-times as ISO text, text and memo text in UTF-8, binary
// memos as hex.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "engine/dbf_memo.h"
#include "platform/rtl/sysutils.h"
#include "tools/dbftool/dump.h"

namespace {

template <typename T>
T Read(const char* value) {
  T result;
  std::memcpy(&result, value, sizeof result);
  return result;
}

void SetLiteral(TCell& cell, int64_t value) {
  char digits[20];  // the digits and sign of any int64
  cell.Kind = TCell::Literal;
  cell.Buffer.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

TRecordCells::TRecordCells(TOpenTable& table, const std::vector<std::string>& iranSystemFields)
    : FTable(table), FText(table.TextCodePage()) {
  std::vector<int> iranSystem;
  for (const std::string& name : iranSystemFields) {
    TField& field = table.Field(name);
    if (ValueKind(field.DataType()) != TValueKind::Text)
      throw EToolError(Format("Field \"%s\" is not a text field.", name));
    iranSystem.push_back(field.FieldNo() - 1);
  }
  const TDbfFile& file = table.File();
  for (int i = 0; i < file.FieldDefs().Count(); ++i) {
    const TDbfFieldDef& def = file.FieldDefs().Items(i);
    if (&def == file.NullField()) continue;
    const bool isIranSystem =
        std::find(iranSystem.begin(), iranSystem.end(), i) != iranSystem.end();
    FColumns.push_back({i, ValueKind(def.FieldType()), def.FieldType(), isIranSystem,
                        file.NullField() && def.NullPosition() >= 0});
    FNames.push_back(CodePageToUtf8(def.FieldName(), table.TextCodePage()));
  }
  FCells.resize(FColumns.size());
}

const std::vector<TCell>& TRecordCells::Decode(const uint8_t* record) {
  for (size_t i = 0; i < FColumns.size(); ++i) {
    TCell& cell = FCells[i];
    if (!DecodeColumn(FColumns[i], record, cell)) cell.Value = cell.Buffer;
  }
  return FCells;
}

bool TRecordCells::DecodeColumn(const TColumn& column, const uint8_t* record, TCell& cell) {
  const TDbfFile& file = FTable.File();
  cell.Buffer.clear();
  if (column.Kind == TValueKind::Text) {
    // The text as the dataset reads it, without its copy: it ends at a zero byte. Blank text
    // is empty text; only a null flag makes it null.
    if (column.Nullable && !file.DecodeField(column.Field, column.Type, record, nullptr, true)) {
      cell.Kind = TCell::Null;
      return false;
    }
    std::string_view bytes = file.FieldText(column.Field, record);
    cell.Kind = TCell::Text;
    bytes = bytes.substr(0, bytes.find('\0'));
    if (column.IranSystem && !bytes.empty()) {
      cell.Buffer = Win1256ToPersianUtf8(Trim(IranSystemToDisplay(std::string(bytes))));
    } else if (FText.IsUtf8Already(bytes)) {
      cell.Value = bytes;
      return true;
    } else {
      FText.Append(bytes, cell.Buffer);
    }
    return false;
  }
  const bool blob = column.Kind == TValueKind::Memo || column.Kind == TValueKind::Binary;
  // A number, date or date-time; or the field's bytes, as many as the field has. Text and
  // memos do not come here.
  char* value = FValue.data();
  if (column.Type == ftBytes) {
    FBytes.assign(static_cast<size_t>(file.FieldDefs().Items(column.Field).Size()), '\0');
    value = FBytes.data();
  }
  if (!file.DecodeField(column.Field, column.Type, record, blob ? nullptr : value, true)) {
    cell.Kind = TCell::Null;
    return false;
  }
  switch (column.Kind) {
    case TValueKind::Memo:
    case TValueKind::Binary: {
      const std::string_view bytes = LoadMemo(column, record);
      cell.Kind = column.Kind == TValueKind::Memo ? TCell::Text : TCell::Hex;
      if (cell.Kind == TCell::Text)
        FText.Append(bytes, cell.Buffer);
      else
        AppendHex(bytes, cell.Buffer);
      return false;
    }
    case TValueKind::Integer: {
      switch (column.Type) {
        case ftSmallint: SetLiteral(cell, Read<int16_t>(value)); break;
        case ftWord: SetLiteral(cell, Read<uint16_t>(value)); break;
        case ftLargeint: {
          double beyond;
          if (file.DecodeBeyondLargeint(column.Field, record, beyond)) {
            cell.Kind = TCell::Literal;
            cell.Buffer = TJson(beyond).dump();
          } else {
            SetLiteral(cell, Read<int64_t>(value));
          }
          break;
        }
        default: SetLiteral(cell, Read<int32_t>(value)); break;
      }
      return false;
    }
    case TValueKind::Float:
      cell.Kind = TCell::Literal;
      // A BCD buffer holds the amount times 10,000, which a double may not: spelt from the
      // integer, as JSON spells a float (".0" after a whole amount).
      if (column.Type == ftBCD) {
        cell.Buffer = CurrToStr(Read<int64_t>(value), '.');
        if (cell.Buffer.find('.') == std::string::npos) cell.Buffer += ".0";
      } else {
        cell.Buffer = TJson(Read<double>(value)).dump();
      }
      return false;
    case TValueKind::Boolean:
      cell.Kind = TCell::Literal;
      cell.Buffer = Read<int16_t>(value) != 0 ? "true" : "false";
      return false;
    case TValueKind::Date:
      cell.Kind = TCell::Text;
      cell.Buffer = DateText(Read<int32_t>(value));
      return false;
    case TValueKind::DateTime:
      cell.Kind = TCell::Text;
      cell.Buffer = DateTimeText(Read<double>(value));
      return false;
    case TValueKind::Other:
      // A FoxPro "0" field other than the null flags: bytes no other type describes.
      if (column.Type != ftBytes) break;
      cell.Kind = TCell::Hex;
      AppendHex(FBytes, cell.Buffer);
      return false;
    case TValueKind::Text: break;
  }
  throw EToolError(Format("Field \"%s\" is of a type dbftool cannot show.",
                          file.FieldDefs().Items(column.Field).FieldName()));
}

std::string_view TRecordCells::LoadMemo(const TColumn& column, const uint8_t* record) {
  TMemoFile* memo = FTable.File().MemoFile();
  int32_t block = 0;
  if (!memo || !FTable.File().DecodeField(column.Field, ftInteger, record, &block, true)) return {};
  FMemo.Clear();
  memo->LoadMemo(block, FMemo);
  return {reinterpret_cast<const char*>(FMemo.Memory()), static_cast<size_t>(FMemo.Size())};
}
