// Table creation: the header and field descriptors of a new table at each level, its memo
// file, and the free temporary names a pack builds its copy under.
#include <algorithm>
#include <cstring>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_memo.h"
#include "engine/dbf_str.h"
#include "platform/os/collation.h"

namespace {

// Version bytes of new tables, and what memo fields and FoxPro's newer types make of them.
constexpr uint8_t kVersionDbase = 0x03;
constexpr uint8_t kVersionDbase3Memo = 0x83;
constexpr uint8_t kVersionDbase4Memo = 0x8B;
constexpr uint8_t kVersionDbase7 = 0x04;
constexpr uint8_t kVersionDbase7Memo = 0x8C;
constexpr uint8_t kVersionFoxPro = 0x02;
constexpr uint8_t kVersionFoxProMemo = 0xF5;
constexpr uint8_t kVersionVisualFoxPro = 0x30;
constexpr uint8_t kVersionVisualFoxProAutoInc = 0x31;

constexpr int32_t kMaxHeaderLength = 0xFFFF;
constexpr int32_t kMaxRecordLength = 0xFFFF;

bool MakesVisualFoxPro(uint8_t type) {
  return type == '+' || type == '0' || type == 'O' || type == 'T' || type == 'Y';
}

void PutName(uint8_t* descriptor, const std::string& name, int width) {
  std::memcpy(descriptor, name.data(), std::min<size_t>(name.size(), width - 1));
}

void BuildDescriptor(uint8_t* d, const TDbfFieldDef& def, int level) {
  const uint8_t type = def.NativeFieldType();
  // Character fields in FoxPro's wide form: length byte + 256 x decimals byte. Below level 25
  // only a field read that way is over 255 (the size rules stop new ones), and a pack keeps it.
  const bool wide = type == 'C' && (level == kLevelFoxPro || def.Size() > 255);
  const auto length = static_cast<uint8_t>(wide ? def.Size() % 256 : def.Size());
  const auto decimals = static_cast<uint8_t>(wide ? def.Size() / 256 : def.Precision());
  if (level == kLevelDbase7) {
    PutName(d, def.FieldName(), kDbfDescNameSizeLevel7);
    d[kDbfDescTypeLevel7] = type;
    d[kDbfDescLengthLevel7] = length;
    d[kDbfDescDecimalsLevel7] = decimals;
    PutLE32(d + kDbfDescriptorAutoIncLevel7, static_cast<uint32_t>(def.AutoIncNext()));
    return;
  }
  PutName(d, def.FieldName(), kDbfDescNameSize);
  d[kDbfDescType] = type;
  d[kDbfDescLength] = length;
  d[kDbfDescDecimals] = decimals;
  if (level == kLevelFoxPro) {
    PutLE32(d + kDbfDescFoxProOffset, static_cast<uint32_t>(def.Offset()));
    // Kept so that a pack does not turn the null values of nullable fields into blanks.
    if (def.NullPosition() >= 0 && def.FieldName() != kDbfNullFieldName)
      d[kDbfDescFoxProFlags] = kDbfFoxProNullableFlag;
  }
}

uint8_t NewVersionByte(int level, const TDbfFieldDefs& defs) {
  const bool memo = defs.HasMemoFields();
  switch (level) {
    case kLevelDbase3: return memo ? kVersionDbase3Memo : kVersionDbase;
    case kLevelDbase7: return memo ? kVersionDbase7Memo : kVersionDbase7;
    case kLevelFoxPro: {
      uint8_t version = kVersionFoxPro;
      for (int i = 0; i < defs.Count(); ++i) {
        uint8_t type = defs.Items(i).NativeFieldType();
        if (MakesVisualFoxPro(type) && version == kVersionFoxPro) version = kVersionVisualFoxPro;
        if (type == '+' && version == kVersionVisualFoxPro) version = kVersionVisualFoxProAutoInc;
      }
      return memo && version == kVersionFoxPro ? kVersionFoxProMemo : version;
    }
    default: return memo ? kVersionDbase4Memo : kVersionDbase;
  }
}

}  // namespace

void TDbfFile::WriteNewHeader(const TDbfFieldDefs& fieldDefs, int32_t memoBlockSize) {
  ResizeToRecords(0);
  if (FLanguageId == 0) FLanguageId = TDbfGlobals::Instance().DefaultLanguageId();
  FFileCodePage = LanguageIdCodePage(FLanguageId);
  FUseCodePage = FFileCodePage;

  // Copies first: the given definitions may be this table's own, which are rebuilt below.
  TDbfFieldDefs& defs = FFieldDefs;
  TDbfFieldDefs scratch(FTableLevel);
  for (int i = 0; i < fieldDefs.Count(); ++i) scratch.Add().Assign(fieldDefs.Items(i));
  defs.Clear();
  defs.SetTableLevel(FTableLevel);

  const bool level7 = FTableLevel == kLevelDbase7;
  const int32_t base = level7 ? kDbfHeaderBaseLevel7 : kDbfHeaderBase;
  const int32_t descriptorSize = level7 ? kDbfDescriptorSizeLevel7 : kDbfDescriptorSize;
  const int32_t reserve = FTableLevel == kLevelFoxPro ? kFoxProBacklinkSize : 0;
  const int32_t maxFields = (kMaxHeaderLength - base - 1 - reserve) / descriptorSize;
  if (scratch.Count() > maxFields) RaiseDbfError(Format(STRING_TOO_MANY_FIELDS, scratch.Count(), maxFields));
  const int32_t headerLength = scratch.Count() * descriptorSize + base + 1 + reserve;

  std::vector<uint8_t> header(static_cast<size_t>(headerLength), 0);
  int32_t offset = 1;
  for (int i = 0; i < scratch.Count(); ++i) {
    TDbfFieldDef& def = scratch.Items(i);
    if (FCopyDateTimeAsString && def.FieldType() == ftDateTime) {
      def.SetFieldType(ftString);
      def.SetSize(22);
    }
    def.SetFieldName(AnsiUpperCase(def.FieldName()));
    def.SetOffset(offset);
    BuildDescriptor(header.data() + base + i * descriptorSize, def, FTableLevel);
    TDbfFieldDef& own = defs.Add();
    own.Assign(def);
    own.SetAutoIncNext(0);
    offset += def.Size();
    if (offset > kMaxRecordLength) RaiseDbfError(Format(STRING_RECORD_TOO_LONG, offset, kMaxRecordLength));
  }
  header[base + scratch.Count() * descriptorSize] = kDbfTerminator;

  header[0] = NewVersionByte(FTableLevel, scratch);
  if (level7) {
    std::string name = LanguageNameFor(FFileCodePage, LanguageIdLocale(FLanguageId));
    PutName(header.data() + kDbfHeaderLanguageName, name, kDbfLanguageNameSize);
  } else if (FTableLevel != kLevelDbase3) {
    header[kDbfHeaderLanguageId] = FLanguageId;
  }
  PutLE16(header.data() + kDbfHeaderLength, static_cast<uint16_t>(headerLength));
  PutLE16(header.data() + kDbfHeaderRecordLength, static_cast<uint16_t>(offset));

  SetRecordLength(offset);
  SetHeaderLength(headerLength);
  std::copy(header.begin(), header.end(), Header());
  MarkHeaderModified();
  StampHeader();

  if (defs.HasMemoFields() && !FMemoFile) {
    FMemoFile = CreateTableMemo(FileName(), FTableLevel, Mode(), memoBlockSize);
  }
}

std::string TDbfFile::FindFreeName(const std::string& fileName, int& counter) {
  const std::string ext = FileExtension(fileName);
  const std::string stem = fileName.substr(0, fileName.size() - ext.size());
  for (;;) {
    std::string name = stem + "_" + std::to_string(++counter) + ext;
    // A memo file left without its table must not be overwritten by the copy's memo file.
    bool taken = OsServices().FileExists(name) || !FindMemoFile(name, kLevelDbase4).empty() ||
                 !FindMemoFile(name, kLevelFoxPro).empty();
    if (!taken) return name;
  }
}
