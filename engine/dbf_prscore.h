// The expression parser and evaluator, and the registry of operators and functions.
//
// Compiling turns text into a chain of nodes in post-order (tokenize, check the token
// sequence, build a tree, choose overloads, point value words at their values, fold constant
// subexpressions, link); evaluating walks that chain once, with every operand buffer fixed in
// advance: no name lookup and no allocation except when a text outgrows its buffer.
//
// A parser is used by one thread at a time. The registry is built once, on first use, and is
// read-only afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbf_prsdef.h"

// ---- Registry ----

// The process-wide word lists; each parser copies them into its own list.
struct TExprRegistry {
  TExpressList BaseWords;          // brackets, comma, arithmetic, numeric comparisons, logic,
                                   // STR, DTOS, SUBSTR, UPPERCASE, LOWERCASE
  TExpressList StringOrderNoCase;  // < > <= >= <> on texts, ignoring case
  TExpressList StringEqualNoCase;  // = on whole texts, ignoring case
  TExpressList StringLikeNoCase;   // = with star patterns, ignoring case
  TExpressList StringOrderCase;
  TExpressList StringEqualCase;
  TExpressList StringLikeCase;
};
const TExprRegistry& ExprRegistry();

// ---- Parser ----

// Abstract: a subclass fills the word list and defines variables for names the list does not
// know. C++ does not dispatch to a subclass from a constructor or destructor, so a subclass
// calls FillWords as the last step of its own construction and clears its own state in its
// destructor.
class TCustomExpressionParser {
 public:
  TCustomExpressionParser();
  TCustomExpressionParser(const TCustomExpressionParser&) = delete;
  TCustomExpressionParser& operator=(const TCustomExpressionParser&) = delete;
  virtual ~TCustomExpressionParser();

  // Compiles the text (nothing for an empty text or brackets only). Raises EParserException,
  // the run-time library's conversion errors for malformed numbers, evaluation errors of
  // constant subexpressions and whatever ResolveName raises; nothing is compiled then.
  // REQUIRES: no compiled expression (DisposeChain first).
  void CompileText(const std::string& text);
  // Runs the chain; ResultBuffer then holds a NUL-terminated text, 1 byte (boolean), 4 bytes
  // (integer) or 8 bytes (large integer, float, date-time). Evaluation errors pass out and
  // leave the chain intact.
  void Evaluate();
  // The type of the compiled expression; etUnknown when nothing is compiled.
  virtual ExprValueType ResultType();
  virtual void DisposeChain();

  // Valid until the next Evaluate or compile.
  char* ResultBuffer() const { return FResultBuffer; }
  TExpressList& Words() { return FWords; }

  // Variables over storage the caller owns; each is put into the word list.
  TIntegerVariable* AddIntegerVariable(const std::string& name, int32_t* value);
  TLargeIntVariable* AddLargeIntVariable(const std::string& name, int64_t* value);
  TDateTimeVariable* AddDateTimeVariable(const std::string& name, double* value);
  TBooleanVariable* AddBooleanVariable(const std::string& name, uint8_t* value);
  TFloatVariable* AddFloatVariable(const std::string& name, double* value);
  TStringVariable* AddStringVariable(const std::string& name, char** value);

 protected:
  virtual void FillWords() = 0;
  // Must define a variable of that name (insert it into Words) or raise.
  virtual void ResolveName(const std::string& name) = 0;
  virtual std::string ExpressionText() = 0;

 private:
  // Tokens of the text; constants go into FConstants as well.
  void Tokenize(const std::string& text, TExprCollection& tokens);
  // Returns the position after the token starting at or after `pos`; sets tokenStart.
  size_t ReadToken(const std::string& text, size_t pos, size_t& tokenStart, bool& isConstant);
  size_t ReadNumber(const std::string& text, size_t pos, bool hex) const;
  void CheckSyntax(TExprCollection& tokens);
  ExprNode* BuildTree(const TExprCollection& tokens, int first, int last);
  void CheckArguments(ExprNode* node);
  int MatchArguments(ExprNode* node);
  void BindValues(ExprNode* node);
  void FoldConstants(ExprNode*& node);
  void LinkChain(ExprNode*& node, char** bufferStart, int32_t* bufferSize, char** bufferPos);
  // Frees the chain's nodes (not the words); both ends become empty.
  void ClearChain();

  // Prefix of hexadecimal numbers and the decimal point of numbers in expression text.
  static constexpr char FHexChar = '$';
  static constexpr char FDecimalChar = '.';

  TOCollection<TExprWord> FConstants;
  ExprNode* FFirstNode = nullptr;
  ExprNode* FLastNode = nullptr;
  char* FResultBuffer;
  char* FResultPos;
  int32_t FResultSize;
  TExpressList FWords;
};
