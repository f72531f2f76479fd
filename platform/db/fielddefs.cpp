// Field definitions, the type names of messages, the default field classes and a dataset's
// field list.
#include <array>

#include "platform/db/dataset.h"

// The list is indexed by the enum value, so it must follow TFieldType's order up to ftFMTBcd; any
// value outside it falls back to "Unknown".
std::string_view FieldTypeName(TFieldType type) {
  static constexpr std::array<std::string_view, ftFMTBcd + 1> names = {
      "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
      "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
      "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
      "LargeInt", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
      "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd"};
  return type >= 0 && type < static_cast<int>(names.size()) ? names[type] : names[0];
}

// ---- TFieldDefs ---------------------------------------------------------------------------

TFieldDef* TFieldDefs::Add(std::string name, TFieldType dataType, int size, bool required) {
  // Names compare case-insensitively, so "ID" and "id" clash.
  if (IndexOf(name) >= 0) DatabaseErrorFmt(SDuplicateFieldName, {}, name);
  // Count()+1 is evaluated before the push, so each definition's number is its 1-based position.
  FItems.push_back(
      std::make_unique<TFieldDef>(std::move(name), dataType, size, required, Count() + 1));
  return FItems.back().get();
}

void TFieldDefs::Clear() { FItems.clear(); }

// A linear, case-insensitive search that returns the first match, or -1.
int TFieldDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[i]->Name, name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::FindDef(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : FItems[i].get();
}

// Unlike FindDef, this throws instead of returning null.
TFieldDef* TFieldDefs::Find(std::string_view name) const {
  TFieldDef* def = FindDef(name);
  if (!def) DatabaseErrorFmt(SFieldNotFound, {}, name);
  return def;
}

// ---- Default fields -----------------------------------------------------------------------

namespace {

// Text and blob kinds keep the definition's exact type on the new field; any type not listed
// raises SUnknownFieldType, so the result is never null.
std::unique_ptr<TField> NewFieldOfType(const TFieldDef& def) {
  const std::string& name = def.Name;
  switch (def.DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return std::make_unique<TStringField>(name, def.Size, def.DataType);
    case ftSmallint: return std::make_unique<TSmallintField>(name);
    case ftInteger: return std::make_unique<TIntegerField>(name);
    case ftWord: return std::make_unique<TWordField>(name);
    case ftAutoInc: return std::make_unique<TAutoIncField>(name);
    case ftLargeint: return std::make_unique<TLargeintField>(name);
    case ftBoolean: return std::make_unique<TBooleanField>(name);
    case ftFloat: return std::make_unique<TFloatField>(name);
    case ftCurrency: return std::make_unique<TCurrencyField>(name);
    case ftBCD: return std::make_unique<TBCDField>(name);
    case ftDate: return std::make_unique<TDateField>(name);
    case ftTime: return std::make_unique<TTimeField>(name);
    case ftDateTime: return std::make_unique<TDateTimeField>(name);
    case ftBytes: return std::make_unique<TBytesField>(name, def.Size);
    case ftMemo:
    case ftFmtMemo: return std::make_unique<TMemoField>(name, def.DataType);
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return std::make_unique<TBlobField>(name, def.DataType);
    default: DatabaseErrorFmt(SUnknownFieldType, {}, name);
  }
}

}  // namespace

std::unique_ptr<TField> CreateFieldForDef(const TFieldDef& def) {
  std::unique_ptr<TField> field = NewFieldOfType(def);
  // Required comes from the flag or the faRequired attribute, while ReadOnly comes from faReadonly
  // alone.
  field->Required = def.Required || (def.Attributes & faRequired);
  field->ReadOnly = (def.Attributes & faReadonly) != 0;
  return field;
}

// ---- TFields ------------------------------------------------------------------------------

void TFields::AddField(std::unique_ptr<TField> field) {
  // Fields are only added to a closed dataset. An unnamed field skips the duplicate check, so
  // several fields may have no name.
  if (FDataSet->Active()) DatabaseError(SDataSetOpen, FDataSet->Name());
  if (!field->FieldName().empty() && FindField(field->FieldName()))
    DatabaseErrorFmt(SDuplicateFieldName, FDataSet->Name(), field->FieldName());
  // Setting the back pointer lets Index, CheckCanRead and the data calls reach the dataset; the
  // list owns the field.
  field->FDataSet = FDataSet;
  FItems.push_back(std::move(field));
}

void TFields::Clear() { FItems.clear(); }

TField* TFields::Fields(int index) const {
  // Unlike IndexOf, a bad index throws rather than returning a sentinel.
  if (index < 0 || index >= Count()) DatabaseError(SFieldIndexError, FDataSet->Name());
  return FItems[index].get();
}

// The match is case-insensitive and the first one wins; null when absent.
TField* TFields::FindField(std::string_view name) const {
  for (const auto& field : FItems)
    if (SameText(field->FieldName(), name)) return field.get();
  return nullptr;
}

TField* TFields::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (!field) DatabaseErrorFmt(SFieldNotFound, FDataSet->Name(), name);
  return field;
}

// Compares pointers rather than names; -1 when the field is absent.
int TFields::IndexOf(const TField* field) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[i].get() == field) return i;
  return -1;
}
