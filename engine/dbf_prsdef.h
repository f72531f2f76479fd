// The words of the expression language: value types, the result holder every evaluation step
// writes through, constants, variables, punctuation, functions and operators, the expression
// node they are evaluated on, and the sorted word lists through which names are looked up.
//
// Words are shared by reference count between word lists (the process-wide registry and each
// parser's own list); a word is freed when the last list holding it lets it go. Constants are
// owned by the parser that made them. Single-threaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/dbf_prssupp.h"
#include "engine/dbf_str.h"
#include "platform/rtl/sysutils.h"

// ---- Errors ----

// Syntax and type errors of an expression.
class EParserException : public Exception {
 public:
  using Exception::Exception;
};

// ---- Value types ----

enum ExprValueType : uint8_t {
  etInteger = 0,
  etString = 1,
  etBoolean = 2,
  etLargeInt = 3,
  etFloat = 4,
  etDateTime = 5,
  etLeftBracket = 6,
  etRightBracket = 7,
  etComma = 8,
  etUnknown = 9,
};

// "I", "S", "B", "L", "F", "D" name the six value types in type strings; any other letter is
// etUnknown.
ExprValueType ExprCharToExprType(char letter);

// ---- Result holder ----

// Writes into a buffer owned by someone else, reached through three cells (start, write
// position, capacity) so that a reallocation is seen by every reader of those cells.
// Buffers are allocated with new[] and only ever grow.
class TDynamicType {
 public:
  TDynamicType(char** bufferStart, char** bufferPos, int32_t* bufferSize)
      : FBufferStart(bufferStart), FBufferPos(bufferPos), FBufferSize(bufferSize) {}

  char* Position() const { return *FBufferPos; }
  // Back to the buffer's start, before a node that overwrites rather than appends.
  void Rewind() { *FBufferPos = *FBufferStart; }

  // Makes room for n more bytes at the write position.
  void EnsureSpace(int64_t n);
  // Reallocates to newSize bytes (not exact: rounded down to 32, plus 32), keeping the contents
  // that fit and the write offset.
  void Resize(int64_t newSize, bool exact);
  // Copies the bytes to the write position, moves past them and writes a NUL there.
  void Append(const char* bytes, int64_t length);

 private:
  char** FBufferStart;
  char** FBufferPos;
  int32_t* FBufferSize;
};

// ---- Expression node ----

inline constexpr int MaxArg = 6;

class TExprWord;
struct ExprNode;
using TExprFunc = void (*)(ExprNode* node);

// One step of an evaluation chain. The node owns its result holder and the buffers of its
// arguments (those with a non-zero argSize); in the node of a value word, argValue[0] is the
// word's value and argValue[1] its fixed-length cell, both owned by the word.
struct ExprNode {
  ExprNode() {
    for (auto& type : argType) type = etUnknown;
  }
  ExprNode(const ExprNode&) = delete;
  ExprNode& operator=(const ExprNode&) = delete;
  ~ExprNode() {
    for (int i = 0; i < MaxArg; ++i)
      if (argSize[i] > 0) delete[] argValue[i];
  }

  TExprFunc evalRoutine = nullptr;
  ExprNode* next = nullptr;
  std::unique_ptr<TDynamicType> result;
  TExprWord* word = nullptr;
  bool resetPos = false;
  bool asCall = false;
  char* argValue[MaxArg] = {};
  char* argPos[MaxArg] = {};
  int32_t argSize[MaxArg] = {};
  ExprValueType argType[MaxArg];
  ExprNode* argNode[MaxArg] = {};  // the argument subtrees, while compiling
};

// ---- Words ----

// Anything an expression is made of. refCount counts the word lists that hold the word.
class TExprWord {
 public:
  TExprWord(std::string name, TExprFunc evalRoutine)
      : FName(std::move(name)), FEvalRoutine(evalRoutine) {}
  TExprWord(const TExprWord&) = delete;
  TExprWord& operator=(const TExprWord&) = delete;
  virtual ~TExprWord() = default;

  const std::string& Name() const { return FName; }
  TExprFunc EvalRoutine() const { return FEvalRoutine; }
  int32_t RefCount() const { return FRefCount; }
  void AddRef() { ++FRefCount; }
  // Returns the count left.
  int32_t Release() { return --FRefCount; }

  virtual bool IsOperator() const { return false; }
  virtual int32_t FixedLength() const { return -1; }
  virtual bool IsVariable() const { return false; }
  virtual ExprValueType ResultType() const { return etUnknown; }
  virtual int MinArgs() const { return 0; }
  virtual int MaxArgs() const { return 0; }
  virtual const std::string& Description() const;
  virtual const std::string& TypeSpec() const;
  virtual const std::string& ShortName() const;
  virtual void SetFixedLength(int32_t) {}
  virtual int32_t* FixedLengthRef() { return nullptr; }
  virtual char* ValueRef() { return nullptr; }
  virtual bool IsFunction() const { return false; }

  // Constants and variables: their node points straight at their value.
  bool IsValueWord() const;

 private:
  std::string FName;
  TExprFunc FEvalRoutine;
  int32_t FRefCount = 0;
};

// The seven routines of value words. argValue[0] is the value, argValue[1] the fixed-length
// cell of a string variable. Numbers and booleans overwrite the buffer's start; texts append.
void FuncFloatCopy(ExprNode* node);
void FuncBooleanCopy(ExprNode* node);
void FuncStringConstantAppend(ExprNode* node);
void FuncStringVariableAppend(ExprNode* node);
void FuncDateTimeCopy(ExprNode* node);
void FuncIntegerCopy(ExprNode* node);
void FuncLargeIntCopy(ExprNode* node);

// ---- Constants ----

class TConstant : public TExprWord {
 public:
  TConstant(std::string name, ExprValueType resultType, TExprFunc evalRoutine)
      : TExprWord(std::move(name), evalRoutine), FResultType(resultType) {}
  ExprValueType ResultType() const override { return FResultType; }

 private:
  ExprValueType FResultType;
};

class TFloatConstant : public TConstant {
 public:
  // A literal: converted with the run-time library (EConvertError when malformed); "" is 0.0.
  explicit TFloatConstant(const std::string& text);
  // A computed value; the name stays empty.
  explicit TFloatConstant(double value);
  char* ValueRef() override { return reinterpret_cast<char*>(&FValue); }

 private:
  double FValue;
};

class TStringConstant : public TConstant {
 public:
  // A literal: one pair of matching single or double quotes around it is removed.
  explicit TStringConstant(const std::string& text);
  char* ValueRef() override { return FValue.data(); }
  const std::string& Value() const { return FValue; }

 private:
  std::string FValue;
};

class TIntegerConstant : public TConstant {
 public:
  explicit TIntegerConstant(int32_t value);
  char* ValueRef() override { return reinterpret_cast<char*>(&FValue); }

 private:
  int32_t FValue;
};

class TBooleanConstant : public TConstant {
 public:
  TBooleanConstant(std::string name, uint8_t value)
      : TConstant(std::move(name), etBoolean, FuncBooleanCopy), FValue(value) {}
  char* ValueRef() override { return reinterpret_cast<char*>(&FValue); }

 private:
  uint8_t FValue;
};

// ---- Variables ----

// A named value whose storage belongs to whoever defined the variable.
class TVariable : public TExprWord {
 public:
  TVariable(std::string name, ExprValueType resultType, TExprFunc evalRoutine, void* valueRef)
      : TExprWord(std::move(name), evalRoutine),
        FResultType(resultType),
        FValueRef(static_cast<char*>(valueRef)) {}
  bool IsVariable() const override { return true; }
  ExprValueType ResultType() const override { return FResultType; }
  char* ValueRef() override { return FValueRef; }

 private:
  ExprValueType FResultType;
  char* FValueRef;
};

// valueRef: a double.
class TFloatVariable : public TVariable {
 public:
  TFloatVariable(std::string name, double* valueRef)
      : TVariable(std::move(name), etFloat, FuncFloatCopy, valueRef) {}
};

// valueRef: a cell holding the address of the text. A fixed length of 0 or more means the text
// is exactly that many bytes and has no NUL; -1 means it ends at its NUL.
class TStringVariable : public TVariable {
 public:
  TStringVariable(std::string name, char** valueRef)
      : TVariable(std::move(name), etString, FuncStringVariableAppend, valueRef) {}
  int32_t FixedLength() const override { return FFixedLength; }
  void SetFixedLength(int32_t length) override { FFixedLength = length; }
  int32_t* FixedLengthRef() override { return &FFixedLength; }

 private:
  int32_t FFixedLength = -1;
};

// valueRef: a date-time number (double).
class TDateTimeVariable : public TVariable {
 public:
  TDateTimeVariable(std::string name, double* valueRef)
      : TVariable(std::move(name), etDateTime, FuncDateTimeCopy, valueRef) {}
};

class TIntegerVariable : public TVariable {
 public:
  TIntegerVariable(std::string name, int32_t* valueRef)
      : TVariable(std::move(name), etInteger, FuncIntegerCopy, valueRef) {}
};

class TLargeIntVariable : public TVariable {
 public:
  TLargeIntVariable(std::string name, int64_t* valueRef)
      : TVariable(std::move(name), etLargeInt, FuncLargeIntCopy, valueRef) {}
};

// valueRef: one byte, 0 or 1.
class TBooleanVariable : public TVariable {
 public:
  TBooleanVariable(std::string name, uint8_t* valueRef)
      : TVariable(std::move(name), etBoolean, FuncBooleanCopy, valueRef) {}
};

// ---- Punctuation (token lists only) ----

class TLeftBracket : public TExprWord {
 public:
  TLeftBracket() : TExprWord("(", nullptr) {}
  ExprValueType ResultType() const override { return etLeftBracket; }
};

class TRightBracket : public TExprWord {
 public:
  TRightBracket() : TExprWord(")", nullptr) {}
  ExprValueType ResultType() const override { return etRightBracket; }
};

class TComma : public TExprWord {
 public:
  TComma() : TExprWord(",", nullptr) {}
  ExprValueType ResultType() const override { return etComma; }
};

// ---- Functions and operators ----

// One overload: a type string gives one letter per argument. Raises EParserException
// "Too many arguments" for a type string of more than six letters.
class TFunction : public TExprWord {
 public:
  // An operator: all arguments required.
  TFunction(std::string name, int priority, TExprFunc evalRoutine, ExprValueType resultType,
            std::string typeSpec);
  // A named function, also found by `shortName` when that is not empty.
  TFunction(std::string name, std::string description, TExprFunc evalRoutine,
            ExprValueType resultType, int minArgs, std::string typeSpec, std::string shortName);

  bool IsOperator() const override { return FIsOperator; }
  ExprValueType ResultType() const override { return FResultType; }
  int MinArgs() const override { return FMinArgs; }
  int MaxArgs() const override { return FMaxArgs; }
  const std::string& Description() const override { return FDescription; }
  const std::string& TypeSpec() const override { return FTypeSpec; }
  const std::string& ShortName() const override { return FShortName; }
  bool IsFunction() const override { return true; }
  int Priority() const { return FPriority; }

 private:
  bool FIsOperator;
  int FPriority;
  int FMinArgs;
  int FMaxArgs;
  std::string FDescription;
  std::string FTypeSpec;
  std::string FShortName;
  ExprValueType FResultType;
};

// ---- Word lists ----

// ASCII case-insensitive order of names: a-z compare as A-Z, other bytes by value.
int CompareWordNames(const char* a, const char* b);

// The words of one ShortName, kept beside a TExpressList; refers to them, never frees them.
class TExpressShortList : public TSortedCollection<TExprWord, const char*> {
 public:
  ~TExpressShortList() override { Clear(); }
  int Compare(const char* key1, const char* key2) const override;
  const char* KeyOf(TExprWord* item) const override { return item->ShortName().c_str(); }
  void DisposeItem(TExprWord*) override {}
};

// Words sorted by name; same-named words (overloads) stand together, the newest inserted first.
// Holding a word counts one reference; disposing of it drops that reference and frees the word
// when none is left.
class TExpressList : public TSortedCollection<TExprWord, const char*> {
 public:
  ~TExpressList() override { DisposeAll(); }

  int Compare(const char* key1, const char* key2) const override;
  const char* KeyOf(TExprWord* item) const override { return item->Name().c_str(); }
  int Insert(TExprWord* word) override;
  void DisposeItem(TExprWord* word) override;
  // By name, else by short name (answering the word's place in this list); never by prefix.
  bool Search(const char* name, int& index) const;

 private:
  TExpressShortList FShortList;
};

// The tokens of one parse; refers to words, never frees them.
using TExprCollection = TNoOwnerCollection<TExprWord>;
