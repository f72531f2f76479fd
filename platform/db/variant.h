// TVariant: the framework's loosely typed value (null, Boolean, integer, float, text bytes,
// date-time, array) as Field.Value, Locate keys and Lookup results carry it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

enum TVarType { varNull, varBoolean, varInt64, varDouble, varString, varDate, varArray };

// A conversion the value does not allow ("Invalid variant type conversion").
class EVariantError : public Exception { using Exception::Exception; };

class TVariant {
public:
  TVariant() = default;  // null
  TVariant(bool v) : FValue(v) {}
  TVariant(int v) : FValue(int64_t{v}) {}
  TVariant(int64_t v) : FValue(v) {}
  TVariant(double v) : FValue(v) {}
  TVariant(const char* v) : FValue(std::string(v)) {}
  TVariant(std::string v) : FValue(std::move(v)) {}
  TVariant(std::vector<TVariant> items) : FValue(std::move(items)) {}
  static TVariant FromDateTime(TDateTime value);

  TVarType VarType() const { return static_cast<TVarType>(FValue.index()); }
  bool IsNull() const { return VarType() == varNull; }
  bool IsArray() const { return VarType() == varArray; }

  // Conversions in the run-time library's manner; null, arrays and text that is not a
  // number raise EVariantError. Text of a Boolean is "True"/"False"; of a date-time the
  // short date format (with the time when there is one).
  bool AsBoolean() const;
  int64_t AsInt64() const;
  double AsDouble() const;  // a date-time gives its date-time number
  std::string AsString() const;
  TDateTime AsDateTime() const;

  // REQUIRES: IsArray().
  const std::vector<TVariant>& Items() const;

  // Equality as the framework's record search uses it: null equals only null; numbers (and
  // date-times) compare numerically whatever their kind; text compares byte for byte, and with
  // a number as the number it spells (text that is no number is unequal); arrays item by item.
  friend bool operator==(const TVariant& a, const TVariant& b);

private:
  struct TDate {
    TDateTime Value;
    bool operator==(const TDate&) const = default;
  };
  std::variant<std::monostate, bool, int64_t, double, std::string, TDate, std::vector<TVariant>>
      FValue;
};

inline const TVariant Null{};
// A one-dimensional array of values, as Locate takes for several key fields.
TVariant VarArrayOf(std::initializer_list<TVariant> items);
