// Expressions bound to a table: TDbfParser turns every name that is not a word of the language
// into a variable fed from a field of the record being evaluated (TFieldVar), chooses the text
// comparisons (whole text or star patterns, with or without case), and answers the result's
// type and length. TDbfIndexParser adds the key length of an index expression.
//
// Users: the dataset's Filter (trimmed, translated texts), index keys and the master link (raw
// field bytes). A parser belongs to one owner and is used on its thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/dbf_prscore.h"
#include "platform/db/dataset.h"

class TDbfFile;
class TDbfFieldDef;

// ---- Field variables ----

// Holds the value of one field for the variable word that reads it.
class TFieldVar {
 public:
  TFieldVar(const TDbfFieldDef& fieldDef, TDbfFile& dbfFile);
  TFieldVar(const TFieldVar&) = delete;
  TFieldVar& operator=(const TFieldVar&) = delete;
  virtual ~TFieldVar() = default;

  // The storage the variable word reads.
  virtual void* ValueRef() = 0;
  virtual ExprValueType FieldResultType() const = 0;
  virtual void SetExprWord(TExprWord* word) { FExprWord = word; }
  // Loads the field's value from the record bytes (deletion flag first).
  virtual void Refresh(const uint8_t* record) = 0;
  // Whether the value Refresh met lies beyond what the variable's type holds.
  virtual bool Beyond() const { return false; }

  const std::string& FieldName() const { return FFieldName; }
  TExprWord* ExprWord() const { return FExprWord; }

 protected:
  const TDbfFieldDef& FFieldDef;
  TDbfFile& FDbfFile;
  int FFieldIndex;
  std::string FFieldName;
  TExprWord* FExprWord = nullptr;
};

// Raw: the text is the field's bytes inside the record, exactly FixedLength of them, no NUL.
// Not raw: trailing blanks dropped, translated to the ANSI code page, in an own NUL-ended buffer.
class TStringFieldVar : public TFieldVar {
 public:
  TStringFieldVar(const TDbfFieldDef& fieldDef, TDbfFile& dbfFile);
  void* ValueRef() override { return &FText; }
  ExprValueType FieldResultType() const override { return etString; }
  void SetExprWord(TExprWord* word) override;
  void Refresh(const uint8_t* record) override;
  void SetRawMode(bool raw);
  bool RawMode() const { return FRaw; }
  // The field's bytes that lie inside the record.
  int32_t Span() const { return FSpan; }

 private:
  void UpdateFixedLength();

  char* FText = nullptr;
  bool FRaw = true;
  int32_t FSpan;
  std::unique_ptr<char[]> FOwnBuffer;
};

// Any numeric field read as a double.
class TFloatFieldVar : public TFieldVar {
 public:
  using TFieldVar::TFieldVar;
  void* ValueRef() override { return &FValue; }
  ExprValueType FieldResultType() const override { return etFloat; }
  void Refresh(const uint8_t* record) override;

 private:
  double FValue = 0;
};

class TIntegerFieldVar : public TFieldVar {
 public:
  using TFieldVar::TFieldVar;
  void* ValueRef() override { return &FValue; }
  ExprValueType FieldResultType() const override { return etInteger; }
  void Refresh(const uint8_t* record) override;

 private:
  int32_t FValue = 0;
};

// A number beyond the 64-bit range (other programs write them in fields of 19 digits or more)
// is 0 here and Beyond().
class TLargeIntFieldVar : public TFieldVar {
 public:
  using TFieldVar::TFieldVar;
  void* ValueRef() override { return &FValue; }
  ExprValueType FieldResultType() const override { return etLargeInt; }
  void Refresh(const uint8_t* record) override;
  bool Beyond() const override { return FBeyond; }

 private:
  int64_t FValue = 0;
  bool FBeyond = false;
};

// The date-time number; an empty date is 0.0 (30 December 1899).
class TDateTimeFieldVar : public TFieldVar {
 public:
  using TFieldVar::TFieldVar;
  void* ValueRef() override { return &FValue; }
  ExprValueType FieldResultType() const override { return etDateTime; }
  void Refresh(const uint8_t* record) override;

 private:
  double FValue = 0;
};

class TBooleanFieldVar : public TFieldVar {
 public:
  using TFieldVar::TFieldVar;
  void* ValueRef() override { return &FValue; }
  ExprValueType FieldResultType() const override { return etBoolean; }
  void Refresh(const uint8_t* record) override;

 private:
  uint8_t FValue = 0;
};

// ---- Parsers ----

class TDbfParser : public TCustomExpressionParser {
 public:
  // `dbfFile` may be null and bound later (the master link binds it on activation).
  explicit TDbfParser(TDbfFile* dbfFile);
  ~TDbfParser() override;

  TDbfFile* DbfFile() const { return FDbfFile; }
  void SetDbfFile(TDbfFile* dbfFile);

  // Makes text the current expression: a bare field name is read straight from its field,
  // anything else is compiled. Raises EParserException, EDbfError ("Index based on unknown
  // field ...", "Field ... is an invalid field type ...") and conversion errors; afterwards
  // nothing is compiled.
  virtual void UseExpression(const std::string& text);
  // Refreshes every field variable from the record bytes and answers the value: the result
  // buffer of a compiled expression, else the bare field's value (for a raw string field its
  // bytes inside the record, FixedLength of them and no NUL). Valid until the next call.
  // A record whose large-integer field holds a number beyond the 64-bit range is reckoned with
  // every large-integer field read as its nearest double, so the value may then be a float
  // where the expression otherwise gives a large integer (ResultType says which).
  virtual char* EvaluateRecord(const uint8_t* record);

  // The type of the value the last EvaluateRecord answered; before any, the expression's.
  ExprValueType ResultType() override;
  void DisposeChain() override;
  // Bytes of the result: 4 integer, 1 boolean, 8 float and date-time, the field size for a bare
  // string field read raw; -1 when not known in advance.
  int32_t ResultLength();
  // The bytes of a text result EvaluateRecord answered, at most `limit`: a bare field read raw is
  // its bytes in the record, without an end; any other text ends in 0.
  size_t ResultTextLength(const char* result, size_t limit);

  const std::string& Expression() const { return FExpressionText; }
  bool IsExpression() const { return FIsExpression; }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  bool RawStrings() const { return FRawStrings; }
  bool PartialMatch() const { return FPartialMatch; }
  // These two recompile the current expression with the new text comparisons.
  void SetCaseInsensitive(bool value);
  void SetPartialMatch(bool value);
  // Switches the existing string variables in place.
  void SetRawStrings(bool value);
  // The text comparisons of a dataset filter with these options: trimmed text translated to
  // the ANSI code page, "=" matching patterns unless foNoPartialCompare, case counting unless
  // foCaseInsensitive.
  void SetFilterOptions(TFilterOptions options);

 protected:
  void FillWords() override;
  // Defines the variable of a field; EDbfError for a name that is no field or a field of a
  // type no variable can hold.
  void ResolveName(const std::string& name) override;
  std::string ExpressionText() override { return FExpressionText; }
  virtual void AfterParse(const std::string&) {}
  // The field of that name (ANSI upper case, compared exactly, first match); null when none.
  const TDbfFieldDef* FindField(const std::string& name) const;

 private:
  // The same expression and comparisons with every large-integer field read as a double.
  TDbfParser& BeyondParser();
  // Whatever changes how the expression reads or compares drops it, to be made again.
  void ForgetBeyondParser();

  TDbfFile* FDbfFile;
  // Large-integer fields become float variables (in a BeyondParser).
  bool FLargeintAsFloat = false;
  // Made on first need; EvaluateRecord used it last when FEvaluatedBeyond.
  std::unique_ptr<TDbfParser> FBeyondParser;
  bool FEvaluatedBeyond = false;
  // In binding order: the first entry is the bare field's.
  std::vector<std::pair<std::string, std::unique_ptr<TFieldVar>>> FFieldVars;
  bool FIsExpression = false;
  ExprValueType FBareFieldType = etUnknown;
  bool FCaseInsensitive = true;
  bool FRawStrings = true;
  bool FPartialMatch = false;
  std::string FExpressionText;
};

// An index key expression: also knows the key length, at most 100 bytes.
class TDbfIndexParser : public TDbfParser {
 public:
  using TDbfParser::TDbfParser;
  int32_t KeyLength() const { return FKeyLength; }

 protected:
  // Measures a key of unknown length on the blank record; EDbfError "Index result for ... too
  // long, >100 characters (...)." beyond 100 bytes.
  void AfterParse(const std::string& text) override;

 private:
  int32_t FKeyLength = 0;
};
