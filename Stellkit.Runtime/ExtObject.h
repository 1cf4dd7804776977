#pragma once
// Questions about boxed values (std::any). Type codes follow the common runtime numbering;
// long double stands in for the decimal type and system_clock::time_point for date-time.
#include <any>
#include <typeinfo>

namespace Stellkit {

enum class TypeCode {
  Empty = 0,
  Object = 1,
  DBNull = 2,
  Boolean = 3,
  Char = 4,
  SByte = 5,
  Byte = 6,
  Int16 = 7,
  UInt16 = 8,
  Int32 = 9,
  UInt32 = 10,
  Int64 = 11,
  UInt64 = 12,
  Single = 13,
  Double = 14,
  Decimal = 15,
  DateTime = 16,
  String = 18
};

struct ExtObject {
  static TypeCode GetTypeCode(const std::any& value);
  static TypeCode GetTypeCode(const std::type_info& type);
  // Integers of every width, floats, decimals and date-time values.
  static bool IsNumeric(const std::any& value);
  // Explicit conversion of `data` to `type`: between numeric types (and characters), or the
  // value itself when it already has that type. Throws std::bad_any_cast for any other pair.
  // Float to integer truncates toward zero and saturates at the integer's range.
  static std::any Cast(const std::type_info& type, const std::any& data);
  template <class T>
  static T Cast(const std::any& data) {
    return std::any_cast<T>(Cast(typeid(T), data));
  }
};

}  // namespace Stellkit
