// The framework's error class EDatabaseError and the fixed English texts of its messages.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/sysutils.h"

class EDatabaseError : public Exception { using Exception::Exception; };

// Raises EDatabaseError(message), prefixed "<componentName>: " when a name is given, so that
// a failing dataset or field tells the user which one it was.
[[noreturn]] void DatabaseError(std::string_view message, std::string_view componentName = {});
template <typename... Args>
[[noreturn]] void DatabaseErrorFmt(std::string_view format, std::string_view componentName,
                                   const Args&... args) {
  DatabaseError(Format(format, args...), componentName);
}

// Messages. %s/%d/%g arguments in the order shown.
inline constexpr std::string_view SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr std::string_view SDataSetClosed =
    "Cannot perform this operation on a closed dataset";
inline constexpr std::string_view SDataSetEmpty =
    "Cannot perform this operation on an empty dataset";
inline constexpr std::string_view SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr std::string_view SNotEditing = "Dataset not in edit or insert mode";
inline constexpr std::string_view SRecordNotFound = "Record not found";
inline constexpr std::string_view SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr std::string_view SFieldNotFound = "Field '%s' not found";                // name
inline constexpr std::string_view SDuplicateFieldName = "Duplicate field name '%s'";     // name
inline constexpr std::string_view SFieldTypeMismatch =
    "Type mismatch for field '%s', expecting: %s actual: %s";  // name, field type, definition type
inline constexpr std::string_view SUnknownFieldType = "Field '%s' is of an unknown type";  // name
inline constexpr std::string_view SFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr std::string_view SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr std::string_view SFieldRequired = "Field '%s' must have a value";
inline constexpr std::string_view SDataSetMissing = "Field '%s' has no dataset";
inline constexpr std::string_view SFieldIndexError = "Field index out of range";
inline constexpr std::string_view SInvalidIntegerValue =
    "'%s' is not a valid integer value for field '%s'";  // text, field
inline constexpr std::string_view SInvalidFloatValue =
    "'%s' is not a valid floating point value for field '%s'";
inline constexpr std::string_view SInvalidBoolValue =
    "'%s' is not a valid boolean value for field '%s'";
inline constexpr std::string_view SFieldRangeError =
    "%g is not a valid value for field '%s'. The allowed range is %g to %g";  // value, field, min, max
inline constexpr std::string_view SInvalidVarCast = "Invalid variant type conversion";
inline constexpr std::string_view STextTrue = "True";
inline constexpr std::string_view STextFalse = "False";
