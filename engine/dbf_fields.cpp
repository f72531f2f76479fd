// Native type <-> dataset field type mapping, default sizes and the size rules per level.
#include "engine/dbf_fields.h"

#include <algorithm>

#include "engine/dbf_common.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_str.h"

// Maps each field's one-letter native type to a dataset field type and back, and keeps size and
// precision within the rules of the table level, which a definition reads from its owning
// collection (level 4 without one). Setting the dataset type derives the letter, takes that type's
// default size, then applies the size rules. Setting the letter derives the dataset type, then
// applies the rules, and the size and precision setters apply them again. The collection owns its
// definitions through unique pointers, so a definition's position is found by a pointer search,
// and the collection can widen character fields whose stored widths disagree with the record
// length.
TDbfFieldDef::TDbfFieldDef(TDbfFieldDefs* collection) : FCollection(collection) {}

int TDbfFieldDef::TableLevel() const {
  return FCollection ? FCollection->TableLevel() : kLevelDbase4;
}

int TDbfFieldDef::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

// At FoxPro level 'B' is a double, so it counts as a blob only at the other levels.
bool TDbfFieldDef::IsBlob() const {
  return FNativeFieldType == 'M' || FNativeFieldType == 'G' ||
         (FNativeFieldType == 'B' && TableLevel() != kLevelFoxPro);
}

void TDbfFieldDef::SetFieldType(TFieldType type) {
  FFieldType = type;
  FieldTypeToNative();
  SetDefaultSize();
  CheckSizePrecision();
}

void TDbfFieldDef::SetNativeFieldType(uint8_t letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<uint8_t>(letter - 'a' + 'A');
  FNativeFieldType = letter;
  NativeToFieldType();
  CheckSizePrecision();
}

void TDbfFieldDef::SetSize(int32_t size) {
  FSize = size;
  CheckSizePrecision();
}

void TDbfFieldDef::SetPrecision(int32_t precision) {
  FPrecision = precision;
  CheckSizePrecision();
}

void TDbfFieldDef::NativeToFieldType() {
  int level = TableLevel();
  switch (FNativeFieldType) {
    case '+':
      // Outside level 7 the type stays as it was (unknown for a definition read from a file,
      // which then fails the open).
      if (level == kLevelDbase7) FFieldType = ftAutoInc;
      break;
    case '0': FFieldType = ftBytes; break;
    case '@':
    case 'T': FFieldType = ftDateTime; break;
    case 'B': FFieldType = level == kLevelFoxPro ? ftFloat : ftBlob; break;
    case 'O': FFieldType = ftFloat; break;
    case 'C':
    case 0x91: FFieldType = ftString; break;
    case 'D': FFieldType = ftDate; break;
    case 'F':
    case 'N':
      // The choice uses the size and precision held at this moment. For example, size 5 with
      // precision 0 gives ftInteger, size 10 gives ftLargeint, and any non-zero precision gives
      // ftFloat.
      if (FPrecision != 0)
        FFieldType = ftFloat;
      else if (FSize <= 4)
        FFieldType = ftSmallint;
      else if (FSize <= 9)
        FFieldType = ftInteger;
      else
        FFieldType = ftLargeint;
      break;
    case 'I': FFieldType = ftInteger; break;
    case 'G': FFieldType = ftDBaseOle; break;
    case 'L': FFieldType = ftBoolean; break;
    case 'M': FFieldType = ftMemo; break;
    case 'Y': FFieldType = TDbfGlobals::Instance().CurrencyAsBCD() ? ftBCD : ftCurrency; break;
    default:
      FFieldType = ftUnknown;
      // An unknown letter is cleared as well, so the definition then reads as having no native
      // type.
      FNativeFieldType = 0;
  }
}

void TDbfFieldDef::FieldTypeToNative() {
  int level = TableLevel();
  uint8_t native = 0;
  switch (FFieldType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: native = 'C'; break;
    case ftSmallint:
    case ftWord:
    case ftFloat:
    case ftLargeint: native = 'N'; break;
    case ftInteger: native = level == kLevelDbase7 ? 'I' : 'N'; break;
    case ftBoolean: native = 'L'; break;
    case ftCurrency:
    // Currency and BCD have a letter only at FoxPro level; anywhere else the zero left here raises
    // below.
    case ftBCD: native = level == kLevelFoxPro ? 'Y' : 0; break;
    case ftDate: native = 'D'; break;
    case ftDateTime:
      // Levels other than 7 and FoxPro store date-times under 'D', whose size rule then fixes 8
      // bytes.
      native = level == kLevelDbase7 ? '@' : level == kLevelFoxPro ? 'T' : 'D';
      break;
    case ftAutoInc: native = '+'; break;
    case ftBlob: native = 'B'; break;
    case ftMemo: native = 'M'; break;
    case ftDBaseOle: native = 'G'; break;
    default: break;
  }
  // The raise comes before FNativeFieldType is written, so a failed SetFieldType keeps the old
  // letter beside the new dataset type.
  if (native == 0)
    RaiseDbfError(Format(STRING_INVALID_VCL_FIELD_TYPE, DisplayName(),
                         static_cast<unsigned>(FFieldType)));
  FNativeFieldType = native;
}

// Types not listed keep their size; the size rule of their letter then settles it.
void TDbfFieldDef::SetDefaultSize() {
  int level = TableLevel();
  switch (FFieldType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: FSize = 30; FPrecision = 0; break;
    case ftSmallint:
    case ftWord: FSize = 4; FPrecision = 0; break;
    case ftInteger:
    case ftAutoInc: FSize = level == kLevelDbase7 ? 4 : 9; FPrecision = 0; break;
    case ftFloat: FSize = 18; FPrecision = 8; break;
    case ftCurrency:
    case ftBCD: FSize = 8; FPrecision = 4; break;
    case ftLargeint: FSize = 18; FPrecision = 0; break;
    default: break;
  }
}

void TDbfFieldDef::CheckSizePrecision() {
  int level = TableLevel();
  switch (FNativeFieldType) {
    case 'C':
      FSize = std::clamp(FSize, 0, level == kLevelFoxPro ? 65535 : 255);
      FPrecision = 0;
      break;
    case 'L': FSize = 1; FPrecision = 0; break;
    case 'N':
    case 'F':
      FSize = std::clamp(FSize, 1, 20);
      // Precision is at most size minus 2 and never negative. Size 5 with precision 4 gives 3;
      // size 1 gives min(p, -1), so 0.
      FPrecision = std::max(std::min(FPrecision, FSize - 2), 0);
      break;
    case 'D': FSize = 8; FPrecision = 0; break;
    case 'B':
      // A FoxPro double keeps its decimals (they only say how it is shown).
      FSize = level == kLevelFoxPro ? 8 : 10;
      if (level != kLevelFoxPro) FPrecision = 0;
      break;
    case 'G':
    case 'M':
      if (level == kLevelFoxPro) {
        // FoxPro keeps a memo size of 4 or 10 and turns any other size into 4.
        if (FSize != 4 && FSize != 10) FSize = 4;
      } else {
        FSize = 10;
      }
      FPrecision = 0;
      break;
    case '+':
    case 'I': FSize = 4; FPrecision = 0; break;
    case '@':
    case 'O': FSize = 8; FPrecision = 0; break;
    case 'T': FSize = level == kLevelFoxPro ? 8 : 14; FPrecision = 0; break;
    case 'Y': FSize = 8; FPrecision = 4; break;
    default: break;
  }
}

void TDbfFieldDef::AllocBuffers() {
  // A negative size counts as 0, which leaves the buffers empty so the buffer accessors return
  // nullptr.
  FAllocSize = std::max(FSize, 0);
  // Three zero-filled regions of equal size; reallocating discards any values set before.
  FBuffers.assign(static_cast<size_t>(3 * FAllocSize), 0);
}

void TDbfFieldDef::Assign(const TDbfFieldDef& source) {
  FFieldName = source.FFieldName;
  FFieldType = source.FFieldType;
  FNativeFieldType = source.FNativeFieldType;
  FSize = source.FSize;
  FPrecision = source.FPrecision;
  FRequired = source.FRequired;
  FNullPosition = source.FNullPosition;
  FHasDefault = source.FHasDefault;
  FHasMin = source.FHasMin;
  FHasMax = source.FHasMax;
  FOffset = source.FOffset;
  FAutoIncNext = source.FAutoIncNext;
  FHidden = source.FHidden;
  // This is the source's position, or -1 when the source has no collection.
  FCopyFrom = source.Index();
  AllocBuffers();
  if (!source.FBuffers.empty()) {
    // The copy is limited to the smaller buffer, since the source may have been allocated for
    // another size.
    size_t bytes = std::min(FBuffers.size(), source.FBuffers.size());
    std::copy_n(source.FBuffers.begin(), bytes, FBuffers.begin());
  }
}

void TDbfFieldDef::AssignFrom(const TFieldDef& source) {
  FFieldName = source.Name;
  FFieldType = source.DataType;
  FSize = source.Size;
  FPrecision = source.Precision;
  FRequired = source.Required;
  // FieldNo counts from 1.
  FCopyFrom = source.FieldNo - 1;
  FHidden = false;
  FieldTypeToNative();
  // Any field type without a letter has already raised above, so this only runs for mapped types.
  if (FSize == 0)
    SetDefaultSize();
  CheckSizePrecision();
  AllocBuffers();
  FHasDefault = FHasMin = FHasMax = false;
  FOffset = 0;
  FAutoIncNext = 0;
}

void TDbfFieldDef::AssignTo(TFieldDef& dest) const {
  dest.Attributes = 0;
  dest.DataType = FFieldType;
  dest.Required = FRequired;
  dest.Size = FSize;
  dest.Name = FFieldName;
}

TDbfFieldDef& TDbfFieldDefs::Add() {
  FItems.push_back(std::make_unique<TDbfFieldDef>(this));
  return *FItems.back();
}

int TDbfFieldDefs::IndexOf(const TDbfFieldDef* def) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == def) return static_cast<int>(i);
  return -1;
}

const TDbfFieldDef* TDbfFieldDefs::FindByName(const std::string& name) const {
  for (const auto& item : FItems)
    if (item->FieldName() == name) return item.get();
  return nullptr;
}

bool TDbfFieldDefs::TakeWideCharacterFields(const std::vector<std::pair<int, int32_t>>& wideSizes,
                                            int32_t narrowLength, int32_t recordLength) {
  int32_t wideLength = narrowLength;
  // Each wide field adds its growth to the narrow length. For example, narrow 300 with one field
  // read as 300 instead of 44 gives 300 + 256 = 556.
  for (const auto& [index, size] : wideSizes) wideLength += size - Items(index).Size();
  // Nothing changes when there are no wide fields, when the narrow widths already fit the record,
  // or when the wide widths do not.
  if (wideSizes.empty() || narrowLength == recordLength || wideLength != recordLength) return false;
  int32_t shift = 0;
  auto wide = wideSizes.begin();
  for (int i = 0; i < Count(); ++i) {
    TDbfFieldDef& def = Items(i);
    // Each offset moves by the growth of the wide fields before it, so this relies on wideSizes
    // being in ascending field order.
    def.FOffset += shift;
    if (wide != wideSizes.end() && wide->first == i) {
      shift += wide->second - def.FSize;
      def.FSize = wide->second;
      ++wide;
    }
  }
  return true;
}

bool TDbfFieldDefs::HasMemoFields() const {
  return std::any_of(FItems.begin(), FItems.end(), [](const auto& d) { return d->IsBlob(); });
}
