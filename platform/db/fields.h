// Field definitions (TFieldDef, TFieldDefs: what the open table has) and field objects
// (TField and its classes: how the program reads and writes one column of the current record).
// A field owns no value: it reads and writes through its dataset's GetFieldData/SetFieldData.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/variant.h"
#include "platform/rtl/dateutils.h"

class TDataSet;

// Ordinals are the platform's; the engine stores and compares them.
enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};
// "String", "SmallInt", "LargeInt" ...: the names the type-mismatch message shows.
std::string_view FieldTypeName(TFieldType type);

// The value buffer a field exchanges with its dataset (GetFieldData/SetFieldData), by the
// FIELD OBJECT's DataType:
//   ftString, ftFixedChar, ftWideString  bytes + a 0 byte; room for the bound width + 1
//   ftSmallint int16   ftWord uint16   ftInteger, ftAutoInc int32   ftLargeint int64
//   ftBoolean  int16 (0 false, non-zero true)
//   ftFloat, ftCurrency double        ftBCD int64 holding the amount x 10000
//   ftDate     native: int32 day number (1 Jan 0001 = 1); otherwise a TDateTime double
//   ftTime     native: int32 milliseconds since midnight; otherwise a TDateTime double
//   ftDateTime TDateTime double in both forms
//   ftBytes    the bytes as stored, exactly DataSize() of them (the bound definition's size)
// Blob fields (memo, blob, graphic, OLE) carry no value buffer; their bytes go through
// TDataSet::CreateBlobStream, and GetFieldData(field, nullptr) only tells null or not.
inline constexpr int dsMaxStringSize = 8192;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum TFieldAttribute : unsigned { faHiddenCol = 1, faReadonly = 2, faRequired = 4, faFixed = 8 };
using TFieldAttributes = unsigned;

// ---- Field definitions --------------------------------------------------------------------

class TFieldDef {
public:
  TFieldDef(std::string name, TFieldType dataType, int size, bool required, int fieldNo)
      : Name(std::move(name)), DataType(dataType), Size(size), Required(required),
        FieldNo(fieldNo) {}

  std::string Name;
  TFieldType DataType;
  int Size;        // characters of a string, digits of a BCD; 0 for fixed-size types
  int Precision = 0;
  bool Required;
  TFieldAttributes Attributes = 0;
  int FieldNo;     // 1-based position in its TFieldDefs
};

class TFieldDefs {
public:
  // The new definition's FieldNo is Count() after adding. Raises SDuplicateFieldName for a
  // name already present (names compare ignoring ASCII case).
  TFieldDef* Add(std::string name, TFieldType dataType, int size = 0, bool required = false);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TFieldDef* Items(int index) const { return FItems.at(index).get(); }
  // -1 / nullptr when absent; Find raises "Field '%s' not found".
  int IndexOf(std::string_view name) const;
  TFieldDef* FindDef(std::string_view name) const;
  TFieldDef* Find(std::string_view name) const;

  // Out of date after a property change of the dataset; TDataSet::UpdateFieldDefs rebuilds.
  bool Updated = false;

private:
  std::vector<std::unique_ptr<TFieldDef>> FItems;
};

// ---- Fields -------------------------------------------------------------------------------

class TField {
public:
  using TFieldNotifyEvent = std::function<void(TField* Sender)>;
  // Text is filled by the handler; DisplayText tells display (true) from edit text (false).
  using TFieldGetTextEvent = std::function<void(TField* Sender, std::string& Text, bool DisplayText)>;
  using TFieldSetTextEvent = std::function<void(TField* Sender, const std::string& Text)>;

  virtual ~TField() = default;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  // -- Identity and binding (FieldName, FieldKind, Size: REQUIRES an inactive dataset)
  TDataSet* DataSet() const { return FDataSet; }
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(std::string name);
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind kind);
  TFieldType DataType() const { return FDataType; }
  // Declared size: characters of a string field (values are cut to it when written).
  int Size() const { return FSize; }
  void SetSize(int size);
  // Bytes of the value buffer (see above); 0 for blob fields.
  virtual int DataSize() const;
  // 1-based number of the bound definition; -1 for calculated and lookup fields; 0 unbound.
  int FieldNo() const { return FFieldNo; }
  // Position in DataSet()->Fields(); -1 when the field belongs to no dataset.
  int Index() const;
  // Offset of a calculated field's slot in the calc area: one byte "has a value", then
  // DataSize() bytes. Assigned by the dataset at open.
  int Offset() const { return FOffset; }
  virtual bool IsBlob() const { return false; }

  // -- Presentation and rules
  std::string DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(std::string label) { FDisplayLabel = std::move(label); }
  std::string DisplayName() const { return DisplayLabel(); }
  // Characters a grid column gives the field; default the declared size (strings) or 10.
  int DisplayWidth() const;
  void SetDisplayWidth(int width) { FDisplayWidth = width; }
  bool Visible = true;
  bool ReadOnly = false;
  bool Required = false;
  // Dataset open, field not read-only, dataset modifiable (data fields).
  bool CanModify() const;

  // -- Value of the current record. Readers answer the empty/zero value for null; setters
  // need the dataset in edit or insert state ("Dataset not in edit or insert mode") and a
  // modifiable field ("Field '%s' cannot be modified"); conversions the class does not
  // support raise "Cannot access field '%s' as type %s".
  bool IsNull() const;
  void Clear();
  virtual std::string AsString() const;
  virtual void SetAsString(const std::string& value);
  virtual int32_t AsInteger() const;
  virtual void SetAsInteger(int32_t value);
  virtual int64_t AsLargeInt() const;
  virtual void SetAsLargeInt(int64_t value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime value);
  // Null for a null field; otherwise the value in its natural kind.
  virtual TVariant AsVariant() const;
  virtual void SetAsVariant(const TVariant& value);  // null clears
  TVariant Value() const { return AsVariant(); }
  void SetValue(const TVariant& value) { SetAsVariant(value); }

  // Edit text and display text: OnGetText when assigned, else the class's own text.
  // SetText: OnSetText when assigned, else SetAsString.
  std::string Text() const;
  std::string DisplayText() const;
  void SetText(const std::string& text);

  // Asks the controls to focus this field (data links get FocusControl).
  void FocusControl();

  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;
  // Called with the new value visible through the field, before it is stored; raising
  // keeps the old value.
  TFieldNotifyEvent OnValidate;

  // -- Raw access in the value-buffer format above. GetData answers false for null (buffer
  // untouched); with a null buffer it only answers. SetData(nullptr) stores null.
  bool GetData(void* buffer, bool nativeFormat = true) const;
  void SetData(const void* buffer, bool nativeFormat = true);
  // The dataset's GetFieldBeyondRange for this field; false while OnValidate reads the value
  // being set, which the value buffer holds whole.
  bool GetBeyondRange(double& nearest) const;

protected:
  TField(TFieldType dataType, std::string fieldName, int size);

  // The class's own text (without OnGetText); DisplayText may differ from edit text.
  virtual void GetText(std::string& text, bool displayText) const;
  [[noreturn]] void AccessError(std::string_view typeName) const;
  // Raises unless the dataset can take a value for this field now.
  void CheckCanWrite() const;
  // Raises SDataSetClosed (or SDataSetMissing) unless the field can be read now.
  void CheckCanRead() const;

private:
  friend class TDataSet;
  friend class TFields;

  TDataSet* FDataSet = nullptr;
  std::string FFieldName;
  TFieldKind FFieldKind = fkData;
  TFieldType FDataType;
  int FSize;
  int FBoundSize = 0;  // definition size at binding (string buffers must hold it)
  int FFieldNo = 0;
  int FOffset = 0;
  std::string FDisplayLabel;
  int FDisplayWidth = 0;
  // While OnValidate runs, reads see the value being set.
  mutable const void* FValidateBuffer = nullptr;
  mutable bool FValidating = false;
};

class TStringField : public TField {
public:
  TStringField(std::string fieldName = {}, int size = 20, TFieldType type = ftString);
  // Translate stored text through TDataSet::Translate (from/to the table's code page).
  bool Transliterate = true;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;  // cut to Size() bytes
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override;
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  TVariant AsVariant() const override;
};

// Integer family: value readable as any integer, float, text.
class TNumericField : public TField {
protected:
  using TField::TField;
};

class TLargeintField;
class TIntegerField : public TNumericField {
public:
  explicit TIntegerField(std::string fieldName = {});
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override;  // range-checked for the class
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;  // "" clears
  TVariant AsVariant() const override;

protected:
  TIntegerField(TFieldType type, std::string fieldName, int64_t minValue, int64_t maxValue);
  // The value of a non-null field; 0 for null.
  int64_t ReadInteger(bool& isNull) const;
  void WriteInteger(int64_t value);

private:
  int64_t FMinRange, FMaxRange;
};
class TSmallintField : public TIntegerField {
public:
  explicit TSmallintField(std::string fieldName = {});
};
class TWordField : public TIntegerField {
public:
  explicit TWordField(std::string fieldName = {});
};
class TAutoIncField : public TIntegerField {
public:
  explicit TAutoIncField(std::string fieldName = {});
};
// A stored number beyond the 64-bit range (another program may write one in a field of 19
// digits or more) reads as its nearest double, as a float field's would; read as an integer it
// raises "Cannot access field '%s' as type LargeInt" (Integer) rather than give another number.
class TLargeintField : public TIntegerField {
public:
  explicit TLargeintField(std::string fieldName = {});
  int32_t AsInteger() const override;
  int64_t AsLargeInt() const override;
  double AsFloat() const override;
  std::string AsString() const override;
  TVariant AsVariant() const override;
};

class TFloatField : public TNumericField {
public:
  explicit TFloatField(std::string fieldName = {}, TFieldType type = ftFloat);
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  int32_t AsInteger() const override;  // rounded
  void SetAsInteger(int32_t value) override;
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;  // "" clears
  TVariant AsVariant() const override;
};
// Currency as a float.
class TCurrencyField : public TFloatField {
public:
  explicit TCurrencyField(std::string fieldName = {});
};
// BCD kept as a scaled 64-bit integer (amount x 10000), seen as a float; its text is the exact
// amount, which the float may round.
class TBCDField : public TFloatField {
public:
  explicit TBCDField(std::string fieldName = {});
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  std::string AsString() const override;
};

class TBooleanField : public TField {
public:
  explicit TBooleanField(std::string fieldName = {});
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  std::string AsString() const override;               // "True" / "False", "" for null
  void SetAsString(const std::string& value) override;  // a prefix of True/False, any case
  TVariant AsVariant() const override;
};

// Date, time and date-time fields; the value is a TDateTime.
class TDateTimeField : public TField {
public:
  explicit TDateTimeField(std::string fieldName = {}, TFieldType type = ftDateTime);
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  std::string AsString() const override;  // short date format; date-time adds hh:nn:ss
  void SetAsString(const std::string& value) override;  // "" clears
  TVariant AsVariant() const override;
};
class TDateField : public TDateTimeField {
public:
  explicit TDateField(std::string fieldName = {});
};
class TTimeField : public TDateTimeField {
public:
  explicit TTimeField(std::string fieldName = {});
};

// A fixed number of raw bytes kept in the record itself (a level-25 table's null flags). The
// value is the bytes, not text: no translation, no end at a 0 byte.
class TBytesField : public TField {
public:
  explicit TBytesField(std::string fieldName = {}, int size = 16);
  std::string AsString() const override;  // all DataSize() bytes; "" for null
  // Shorter values are padded with 0 bytes, longer ones cut to DataSize(), as a fixed-width
  // field of the platform does with text.
  void SetAsString(const std::string& value) override;
  TVariant AsVariant() const override;  // the bytes as a string
};

// Bytes read and written whole through the dataset's blob stream.
class TBlobField : public TField {
public:
  explicit TBlobField(std::string fieldName = {}, TFieldType type = ftBlob);
  bool IsBlob() const override { return true; }
  // Whether the dataset's blob stream translates the bytes (text) between the table's code
  // page and the program's; memo fields do, binary blobs do not.
  bool Transliterate = false;
  std::string AsString() const override;  // all bytes
  void SetAsString(const std::string& value) override;
  TVariant AsVariant() const override;

protected:
  void GetText(std::string& text, bool displayText) const override;  // display "(BLOB)"/"(blob)"
};
class TMemoField : public TBlobField {
public:
  explicit TMemoField(std::string fieldName = {}, TFieldType type = ftMemo);
protected:
  void GetText(std::string& text, bool displayText) const override;  // display "(MEMO)"/"(memo)"
};

// Converts a value buffer of field's type between the native form and the framework's form
// (ftDate, ftTime: day number / milliseconds <-> TDateTime); other types are copied.
void DataConvert(const TField& field, const void* source, void* dest, bool toNative);

// The field class the framework creates for a definition of this type (default fields);
// raises SUnknownFieldType for types without one.
std::unique_ptr<TField> CreateFieldForDef(const TFieldDef& def);

// ---- A dataset's field list ---------------------------------------------------------------

class TFields {
public:
  explicit TFields(TDataSet* dataSet) : FDataSet(dataSet) {}
  // Takes ownership and attaches the field to the dataset. REQUIRES an inactive dataset.
  // Raises SDuplicateFieldName when a field of that name exists.
  template <typename F>
  F* Add(std::unique_ptr<F> field) {
    F* raw = field.get();
    AddField(std::move(field));
    return raw;
  }
  void AddField(std::unique_ptr<TField> field);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises SFieldIndexError outside 0..Count()-1.
  TField* Fields(int index) const;
  TField* operator[](int index) const { return Fields(index); }
  // Names compare ignoring ASCII case. FindField: nullptr when absent; FieldByName raises
  // "<dataset>: Field '%s' not found".
  TField* FindField(std::string_view name) const;
  TField* FieldByName(std::string_view name) const;
  int IndexOf(const TField* field) const;

private:
  TDataSet* FDataSet;
  std::vector<std::unique_ptr<TField>> FItems;
};
