// Field definitions of a table: TDbfFieldDef (name, native type letter, dataset field type,
// size, precision, offset, level-7 and level-25 attributes) and the ordered collection
// TDbfFieldDefs, with the two-way mapping between native types and dataset field types and
// the size rules of each table level. Pure in-memory objects; no I/O.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/fields.h"

class TDbfFieldDefs;

class TDbfFieldDef {
 public:
  explicit TDbfFieldDef(TDbfFieldDefs* collection);

  // ---- Published properties ----
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(std::string name) { FFieldName = std::move(name); }
  const std::string& DisplayName() const { return FFieldName; }
  TFieldType FieldType() const { return FFieldType; }
  // Derives the native type (EDbfError "Cannot create field ..." when the level has none),
  // then takes the type's default size and applies the size rules.
  void SetFieldType(TFieldType type);
  uint8_t NativeFieldType() const { return FNativeFieldType; }
  // Upper-cases a..z, derives the dataset type (unknown letters reset both to 0), applies the
  // size rules.
  void SetNativeFieldType(uint8_t letter);
  int32_t NullPosition() const { return FNullPosition; }
  void SetNullPosition(int32_t position) { FNullPosition = position; }
  int32_t Size() const { return FSize; }
  void SetSize(int32_t size);
  int32_t Precision() const { return FPrecision; }
  void SetPrecision(int32_t precision);
  bool Required() const { return FRequired; }
  void SetRequired(bool required) { FRequired = required; }

  // ---- Record layout and level attributes ----
  int32_t Offset() const { return FOffset; }  // the deletion flag is 0, the first field 1
  void SetOffset(int32_t offset) { FOffset = offset; }
  int32_t AutoIncNext() const { return FAutoIncNext; }
  void SetAutoIncNext(int32_t next) { FAutoIncNext = next; }
  bool Hidden() const { return FHidden; }
  void SetHidden(bool hidden) { FHidden = hidden; }
  int32_t CopyFrom() const { return FCopyFrom; }
  void SetCopyFrom(int32_t index) { FCopyFrom = index; }
  // Memo, binary memo (below level 25) and OLE fields.
  bool IsBlob() const;
  // Position in the owning collection, -1 without one.
  int Index() const;

  // ---- Default, minimum and maximum values (level-7 field properties) ----
  // Size() bytes each once AllocBuffers() ran for the current size; nullptr before.
  void AllocBuffers();
  uint8_t* DefaultBuf() { return FBuffers.empty() ? nullptr : FBuffers.data(); }
  uint8_t* MinBuf() { return FBuffers.empty() ? nullptr : FBuffers.data() + FAllocSize; }
  uint8_t* MaxBuf() { return FBuffers.empty() ? nullptr : FBuffers.data() + 2 * FAllocSize; }
  const uint8_t* DefaultBuf() const { return FBuffers.empty() ? nullptr : FBuffers.data(); }
  bool HasDefault() const { return FHasDefault; }
  bool HasMin() const { return FHasMin; }
  bool HasMax() const { return FHasMax; }
  void SetHasDefault(bool v) { FHasDefault = v; }
  void SetHasMin(bool v) { FHasMin = v; }
  void SetHasMax(bool v) { FHasMax = v; }

  // ---- Copies ----
  void Assign(const TDbfFieldDef& source);
  // From a platform definition: name, type, size (0 = the type's default), precision,
  // required flag; copy-from = its 0-based position.
  void AssignFrom(const TFieldDef& source);
  // Into a platform definition: type, required flag, size, name (not the precision).
  void AssignTo(TFieldDef& dest) const;

 private:
  friend class TDbfFieldDefs;  // TakeWideCharacterFields sets stored widths and offsets

  int TableLevel() const;
  void NativeToFieldType();
  void FieldTypeToNative();
  void SetDefaultSize();
  void CheckSizePrecision();

  TDbfFieldDefs* FCollection;
  std::string FFieldName;
  TFieldType FFieldType = ftUnknown;
  uint8_t FNativeFieldType = 0;
  std::vector<uint8_t> FBuffers;  // default, minimum, maximum: FAllocSize bytes each
  int32_t FSize = 0;
  int32_t FPrecision = 0;
  bool FHasDefault = false;
  bool FHasMin = false;
  bool FHasMax = false;
  int32_t FAllocSize = 0;
  int32_t FCopyFrom = -1;
  int32_t FOffset = 0;
  int32_t FAutoIncNext = 0;
  bool FRequired = false;
  int32_t FNullPosition = -1;
  bool FHidden = false;
};

class TDbfFieldDefs {
 public:
  // `level`: 3, 4, 7 or 25; the mapping rules consult it.
  explicit TDbfFieldDefs(int level = 4) : FTableLevel(level) {}
  TDbfFieldDefs(const TDbfFieldDefs&) = delete;
  TDbfFieldDefs& operator=(const TDbfFieldDefs&) = delete;

  int TableLevel() const { return FTableLevel; }
  void SetTableLevel(int level) { FTableLevel = level; }

  // Appends a new definition (no type, size 0, null position -1).
  TDbfFieldDef& Add();
  TDbfFieldDef& Items(int index) { return *FItems.at(index); }
  const TDbfFieldDef& Items(int index) const { return *FItems.at(index); }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }
  int IndexOf(const TDbfFieldDef* def) const;
  // Exact-name search; nullptr when absent.
  const TDbfFieldDef* FindByName(const std::string& name) const;
  // Whether any definition is a blob field.
  bool HasMemoFields() const;
  // Character fields over 255 are stored by Clipper, Harbour and others in a wide form at every
  // level: length byte + 256 x decimals byte (FoxPro's own form). `wideSizes` pairs, in field
  // order, the index of each character field with a non-zero decimals byte with its width so
  // read; `narrowLength` is the record length the length bytes alone give. Where that disagrees
  // with the table's `recordLength` and the wide widths agree, those fields take their wide
  // widths (kept at every level, beyond the size rules) and later fields move along; true then.
  bool TakeWideCharacterFields(const std::vector<std::pair<int, int32_t>>& wideSizes,
                               int32_t narrowLength, int32_t recordLength);

 private:
  int FTableLevel;
  std::vector<std::unique_ptr<TDbfFieldDef>> FItems;
};
