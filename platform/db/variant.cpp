// TVariant conversions and the equality record searches use.
#include "platform/db/variant.h"

#include <cmath>

#include "platform/db/dbconsts.h"

namespace {

[[noreturn]] void CastError() { throw EVariantError(std::string(SInvalidVarCast)); }

// The number a value stands for; false for null, arrays and text that is no number.
bool TryNumber(const TVariant& v, double& number) {
  switch (v.VarType()) {
    // True counts as -1, so TVariant(true) == TVariant(-1) holds and TVariant(true) == TVariant(1)
    // does not.
    case varBoolean: number = v.AsBoolean() ? -1 : 0; return true;  // True is -1, as the RTL has it
    case varInt64: number = static_cast<double>(v.AsInt64()); return true;
    case varDouble:
    case varDate: number = v.AsDouble(); return true;
    case varString: return TryStrToFloat(v.AsString(), number);
    default: return false;
  }
}

}  // namespace

// Wrapping the number in TDate makes VarType() answer varDate rather than varDouble, so AsString
// formats it as a date.
TVariant TVariant::FromDateTime(TDateTime value) {
  TVariant v;
  v.FValue = TDate{value};
  return v;
}

bool TVariant::AsBoolean() const {
  switch (VarType()) {
    case varBoolean: return std::get<bool>(FValue);
    case varInt64: return std::get<int64_t>(FValue) != 0;
    case varDouble: return std::get<double>(FValue) != 0;
    case varString: {
      const std::string& s = std::get<std::string>(FValue);
      if (SameText(s, STextTrue)) return true;
      if (SameText(s, STextFalse)) return false;
      double d;
      // Text that is neither "True" nor "False" is read as a number: "0" gives false, "2.5" gives
      // true, and "yes" raises.
      if (TryStrToFloat(s, d)) return d != 0;
      CastError();
    }
    default: CastError();
  }
}

int64_t TVariant::AsInt64() const {
  switch (VarType()) {
    case varBoolean: return std::get<bool>(FValue) ? -1 : 0;
    case varInt64: return std::get<int64_t>(FValue);
    case varDouble:
    case varDate: {
      double d = AsDouble();
      // The 9.2e18 bound stays below the int64 maximum (about 9.22e18), so the cast cannot
      // overflow; NaN and infinities raise too.
      if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) CastError();
      // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
      return static_cast<int64_t>(std::nearbyint(d));  // banker's rounding, as the RTL rounds
    }
    case varString: {
      int64_t i;
      // Integer text is tried first so long digit strings keep every digit; only then is the text
      // read as a float and rounded, so "2.5" gives 2.
      if (TryStrToInt64(std::get<std::string>(FValue), i)) return i;
      double d;
      if (TryStrToFloat(std::get<std::string>(FValue), d)) return TVariant(d).AsInt64();
      CastError();
    }
    default: CastError();
  }
}

double TVariant::AsDouble() const {
  switch (VarType()) {
    case varDouble: return std::get<double>(FValue);
    case varDate: return std::get<TDate>(FValue).Value;
    default: {
      double d;
      if (VarType() != varNull && VarType() != varArray && TryNumber(*this, d)) return d;
      CastError();
    }
  }
}

std::string TVariant::AsString() const {
  switch (VarType()) {
    case varBoolean: return std::string(std::get<bool>(FValue) ? STextTrue : STextFalse);
    case varInt64: return IntToStr(std::get<int64_t>(FValue));
    case varDouble: return FloatToStr(std::get<double>(FValue));
    case varString: return std::get<std::string>(FValue);
    case varDate: {
      TDateTime d = std::get<TDate>(FValue).Value;
      // A date-time with no fraction (midnight) shows the date alone; any fraction adds hh:nn:ss.
      if (d == std::trunc(d)) return DateToStr(d);
      return FormatDateTime(ShortDateFormat() + " hh:nn:ss", d);
    }
    default: CastError();
  }
}

TDateTime TVariant::AsDateTime() const {
  if (VarType() == varString) return StrToDate(std::get<std::string>(FValue));
  return AsDouble();
}

const std::vector<TVariant>& TVariant::Items() const {
  if (!IsArray()) CastError();
  return std::get<std::vector<TVariant>>(FValue);
}

bool operator==(const TVariant& a, const TVariant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  if (a.IsArray() || b.IsArray()) return a.IsArray() && b.IsArray() && a.Items() == b.Items();
  // Two strings compare byte for byte, so "1.0" and "1" differ, while "1.0" against the integer 1
  // compares equal as numbers below.
  if (a.VarType() == varString && b.VarType() == varString) return a.AsString() == b.AsString();
  double x, y;
  return TryNumber(a, x) && TryNumber(b, y) && x == y;
}

TVariant VarArrayOf(std::initializer_list<TVariant> items) {
  return TVariant(std::vector<TVariant>(items));
}
