// The run-time library's exception family and its text conversions: Format, integer and
// float text, trimming and ASCII case. Messages are the run-time library's own texts.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// ---- Exceptions -------------------------------------------------------------------------

// Root of every error the system raises; carries the text the default error display shows.
class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// Silent exception: handlers stop what they do and show nothing.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
  using Exception::Exception;
};
// Throws EAbort("Operation aborted").
[[noreturn]] void Abort();

// Text that is not a number or date of the requested kind, or a Format argument mismatch.
class EConvertError : public Exception { using Exception::Exception; };

// Arithmetic faults the run-time library reports.
class EIntError : public Exception { using Exception::Exception; };
class EDivByZero : public EIntError {
public:
  EDivByZero() : EIntError("Division by zero") {}
};
class EMathError : public Exception { using Exception::Exception; };
class EZeroDivide : public EMathError {
public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

// An object of another class than the one the operation needs (the `as` of the platform).
class EInvalidCast : public Exception {
public:
  EInvalidCast() : Exception("Invalid class typecast") {}
};

// A failed operating-system call; ErrorCode is the OS error number (errno) when known.
class EOSError : public Exception {
public:
  explicit EOSError(std::string message, int errorCode = 0)
      : Exception(std::move(message)), FErrorCode(errorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }

private:
  int FErrorCode;
};

// File input/output failures.
class EInOutError : public Exception {
public:
  explicit EInOutError(std::string message, int errorCode = 0)
      : Exception(std::move(message)), FErrorCode(errorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }

private:
  int FErrorCode;
};

// Stream failures: short reads and writes ("Stream read error", "Stream write error").
class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError {
public:
  EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
public:
  EWriteError() : EStreamError("Stream write error") {}
};
// A file the OS refused to open: "Cannot open file \"<name>\". <OS reason>".
class EFOpenError : public EStreamError {
public:
  EFOpenError(const std::string& fileName, const std::string& reason);
};

// ---- Format -------------------------------------------------------------------------------

// One argument of Format: an integer, a float or a text (a char counts as a one-letter text).
class TFormatArg {
public:
  enum class TKind { Integer, Unsigned, Float, String };

  template <std::signed_integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>)
  TFormatArg(T v) : Kind(TKind::Integer), IntValue(v) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  TFormatArg(T v) : Kind(TKind::Unsigned), UIntValue(v) {}
  TFormatArg(bool v) : Kind(TKind::Integer), IntValue(v ? 1 : 0) {}
  TFormatArg(double v) : Kind(TKind::Float), FloatValue(v) {}
  TFormatArg(float v) : Kind(TKind::Float), FloatValue(v) {}
  TFormatArg(long double v) : Kind(TKind::Float), FloatValue(static_cast<double>(v)) {}
  TFormatArg(char v) : Kind(TKind::String), StrValue(1, v) {}
  TFormatArg(const char* v) : Kind(TKind::String), StrValue(v ? v : "") {}
  TFormatArg(std::string_view v) : Kind(TKind::String), StrValue(v) {}
  TFormatArg(const std::string& v) : Kind(TKind::String), StrValue(v) {}

  TKind Kind;
  int64_t IntValue = 0;
  uint64_t UIntValue = 0;
  double FloatValue = 0;
  std::string StrValue;
};

// Format with the run-time library's specifiers: "%" ["index:"] ["-"] [width] ["." prec] type,
// width and prec may be "*" (taken from an integer argument). Types: d u x (integers; prec =
// minimum digits), e f g n (floats; f/n default 2 decimals, n with "," thousands, e/g default
// 15 digits, decimal separator from DecimalSeparator()), s (text; prec = maximum length),
// "%%" a percent sign. A missing argument or one of the wrong kind raises EConvertError
// "Format '<fmt>' invalid or incompatible with argument".
std::string FormatArgs(std::string_view fmt, const std::vector<TFormatArg>& args);

template <typename... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  return FormatArgs(fmt, std::vector<TFormatArg>{TFormatArg(args)...});
}

// ---- Number text --------------------------------------------------------------------------

// Process setting used by float text conversions and Format; default '.'.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

std::string IntToStr(int64_t value);
// A currency amount held as its count of ten-thousandths, exactly: the whole part, then the
// separator and up to four decimals without trailing zeros ("12.5", "12", "-0.0001",
// "922337203685477.5807"). A double cannot hold every amount, so none is made on the way.
std::string CurrToStr(int64_t tenThousandths, char separator);
std::string CurrToStr(int64_t tenThousandths);  // with DecimalSeparator()
// Upper-case hexadecimal, zero-padded to at least `digits` characters.
std::string IntToHex(uint64_t value, int digits);

// Decimal with optional leading blanks and sign, or hexadecimal after "$" or "0x"; no trailing
// characters. Out of range or malformed: EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t fallback);
bool TryStrToInt(std::string_view text, int32_t& value);
int64_t StrToInt64(std::string_view text);
int64_t StrToInt64Def(std::string_view text, int64_t fallback);
bool TryStrToInt64(std::string_view text, int64_t& value);

// The run-time library's float layouts. Precision is significant digits (1..18); the value
// is rounded to them first and then, for ffFixed and ffNumber, to Digits decimals.
//  ffGeneral: shortest of fixed or scientific ("1.5E-7"); scientific when the integer part has
//             more than Precision digits or the value is below 0.00001; Digits = minimum
//             exponent digits.
//  ffExponent: "-d.dddE+ddd" with Precision digits and at least Digits exponent digits.
//  ffFixed:   Digits decimals; ffNumber: the same with "," between thousands. Both fall back
//             to ffGeneral when the integer part has more than Precision digits.
// Non-finite values give "NAN", "INF" and "-INF".
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);

// 15 significant digits, trailing zeros dropped; scientific ("1E20", "1.5E-7") when the
// integer part has more than 15 digits or the value is below 0.00001; "NAN", "INF", "-INF".
std::string FloatToStr(double value);
// Leading/trailing blanks, sign, digits with DecimalSeparator(), optional E[+-]digits.
// Otherwise EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double fallback);
bool TryStrToFloat(std::string_view text, double& value);

// ---- Plain text ---------------------------------------------------------------------------

// Trim removes characters <= ' ' (blanks and control characters) at the ends, as the RTL does.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// ASCII letters only; other bytes are left as they are (see AnsiUpperCase for code pages).
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Ordinal comparisons; negative, 0 or positive. CompareText ignores ASCII case.
int CompareStr(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
