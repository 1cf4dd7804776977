/*
 * Classifies boxed values by type code and converts between arithmetic types. Cast returns a value
 * that already has the wanted type; otherwise Read unpacks it into a Number and TryConvert builds
 * the target from that. Going through one intermediate form means a new type needs one entry in
 * each chain, not one for every pair of types.
 */
#include "ExtObject.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace Stellkit {

namespace {

// Built on the first call, so it is ready even for code that runs during static initialisation.
// Lookup is by exact type, and long counts as Int64 even on platforms where it has 32 bits.
const std::unordered_map<std::type_index, TypeCode>& Codes() {
  static const std::unordered_map<std::type_index, TypeCode> codes = {
      {typeid(bool), TypeCode::Boolean},
      {typeid(char), TypeCode::Char},
      {typeid(char16_t), TypeCode::Char},
      {typeid(signed char), TypeCode::SByte},
      {typeid(unsigned char), TypeCode::Byte},
      {typeid(short), TypeCode::Int16},
      {typeid(unsigned short), TypeCode::UInt16},
      {typeid(int), TypeCode::Int32},
      {typeid(unsigned), TypeCode::UInt32},
      {typeid(long), TypeCode::Int64},
      {typeid(long long), TypeCode::Int64},
      {typeid(unsigned long), TypeCode::UInt64},
      {typeid(unsigned long long), TypeCode::UInt64},
      {typeid(float), TypeCode::Single},
      {typeid(double), TypeCode::Double},
      {typeid(long double), TypeCode::Decimal},
      {typeid(std::chrono::system_clock::time_point), TypeCode::DateTime},
      {typeid(std::string), TypeCode::String},
  };
  return codes;
}

// Every arithmetic value, read as the widest type of its kind.
struct Number {
  // The flags say which field holds the value: f if isFloat, else u if isUnsigned, else i. Readers
  // must test isFloat first.
  bool isFloat = false;
  bool isUnsigned = false;
  long double f = 0;
  int64_t i = 0;
  uint64_t u = 0;
};

// Matches only the exact stored type and leaves n untouched on a mismatch, which lets Read chain
// the attempts with ||.
template <class T>
bool TryRead(const std::any& a, Number& n) {
  const T* p = std::any_cast<T>(&a);
  if (!p) return false;
  if constexpr (std::is_floating_point_v<T>) {
    n.isFloat = true;
    n.f = *p;
  } else if constexpr (std::is_same_v<T, char>) {
    // A character's code unit, like char16_t's: never negative, however the platform signs char.
    n.isUnsigned = true;
    n.u = static_cast<unsigned char>(*p);
  } else if constexpr (std::is_unsigned_v<T>) {
    n.isUnsigned = true;
    n.u = *p;
  } else {
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): signed char is the signed byte type; it keeps its sign
    n.i = *p;
  }
  return true;
}

// bool is not in the chain, so a boxed bool can be cast only to bool itself. An empty value
// matches nothing and gives false.
bool Read(const std::any& a, Number& n) {
  return TryRead<char>(a, n) || TryRead<char16_t>(a, n) || TryRead<signed char>(a, n) || TryRead<unsigned char>(a, n) ||
         TryRead<short>(a, n) || TryRead<unsigned short>(a, n) || TryRead<int>(a, n) || TryRead<unsigned>(a, n) ||
         TryRead<long>(a, n) || TryRead<long long>(a, n) || TryRead<unsigned long>(a, n) || TryRead<unsigned long long>(a, n) ||
         TryRead<float>(a, n) || TryRead<double>(a, n) || TryRead<long double>(a, n);
}

template <class T>
T Convert(const Number& n) {
  if constexpr (std::is_floating_point_v<T>) {
    return n.isFloat ? static_cast<T>(n.f) : n.isUnsigned ? static_cast<T>(n.u) : static_cast<T>(n.i);
  } else {
    if (n.isFloat) {
      // A float outside the target's range has no defined conversion in C++: saturate.
      if (std::isnan(n.f)) return T{};
      // Infinities survive trunc and end up at one of the limits below.
      const long double t = std::trunc(n.f);
      if (t <= static_cast<long double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
      // Where long double is no wider than double, the largest int64_t rounds up to 2^63. Testing
      // with >= catches that value before it reaches a cast that could not hold it.
      if (t >= static_cast<long double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
      return static_cast<T>(t);
    }
    // Integer to integer wraps, as an unchecked explicit conversion does.
    return n.isUnsigned ? static_cast<T>(n.u) : static_cast<T>(n.i);
  }
}

// Stores exactly a T in out, so the any_cast in the templated Cast finds the type it asks for.
template <class T>
bool TryConvert(const std::type_info& type, const Number& n, std::any& out) {
  if (type != typeid(T)) return false;
  out = Convert<T>(n);
  return true;
}

}  // namespace

TypeCode ExtObject::GetTypeCode(const std::type_info& type) {
  auto it = Codes().find(type);
  return it == Codes().end() ? TypeCode::Object : it->second;
}

// An empty std::any reports the type void, which the table lookup would class as Object, so
// emptiness is tested first.
TypeCode ExtObject::GetTypeCode(const std::any& value) {
  if (!value.has_value()) return TypeCode::Empty;
  return GetTypeCode(value.type());
}

// Relies on the order of the enumerators: codes 5 to 16 count, which leaves out Boolean (3), Char
// (4) and String (18).
bool ExtObject::IsNumeric(const std::any& value) {
  const int code = static_cast<int>(GetTypeCode(value));
  return code >= static_cast<int>(TypeCode::SByte) && code <= static_cast<int>(TypeCode::DateTime);
}

std::any ExtObject::Cast(const std::type_info& type, const std::any& data) {
  if (data.has_value() && data.type() == type) return data;
  Number n;
  // Rejects sources that are not arithmetic, such as a string or an empty value; the throw at the
  // end rejects unsupported targets.
  if (!Read(data, n)) throw std::bad_any_cast();
  std::any out;
  if (TryConvert<char>(type, n, out) || TryConvert<char16_t>(type, n, out) || TryConvert<signed char>(type, n, out) ||
      TryConvert<unsigned char>(type, n, out) || TryConvert<short>(type, n, out) || TryConvert<unsigned short>(type, n, out) ||
      TryConvert<int>(type, n, out) || TryConvert<unsigned>(type, n, out) || TryConvert<long>(type, n, out) ||
      TryConvert<long long>(type, n, out) || TryConvert<unsigned long>(type, n, out) ||
      TryConvert<unsigned long long>(type, n, out) || TryConvert<float>(type, n, out) || TryConvert<double>(type, n, out) ||
      TryConvert<long double>(type, n, out))
    return out;
  throw std::bad_any_cast();
}

}  // namespace Stellkit
