// Reads the gateway's conditions document: JSON whose objects keep their
// members in document order and may be addressed by index as well as by name.
// Every failure is a DocumentError or ConversionError with its message text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ventrelle {

using Json = nlohmann::ordered_json;

// Parses UTF-8 JSON text. A member name repeated within one object is
// rejected with 'Duplicate object member: "NAME"'.
Json parse_document(std::string_view text);

// The member `name` of `object`, or nullptr when it has none (or `object` is
// not an object).
const Json* find_member(const Json& object, std::string_view name);

// The member `name` of `object`; a missing one fails with
// 'Unknown object member: "NAME"'.
const Json& member(const Json& object, std::string_view name);

// Members by position, in document order.
std::size_t member_count(const Json& object);
const std::string& member_name(const Json& object, std::size_t index);
const Json& member_value(const Json& object, std::size_t index);

// The elements of an array value; anything else fails.
const Json::array_t& elements(const Json& array);

// Whether a number was written as an integer within -2147483647..2147483647.
// Other integral numbers are 64-bit integers; numbers with a fraction or an
// exponent are floating-point.
bool is_small_integer(const Json& value);

// Integer reads. A floating-point number is rounded to the nearest integer,
// ties to even; a boolean gives 0 or 1; a string is read as a decimal
// integer; null ("Cannot convert data from Null value"), arrays and objects
// fail. read_int keeps the low 32 bits of a 64-bit integer.
std::int32_t read_int(const Json& value);
std::int64_t read_int64(const Json& value);

// Floating-point read: numbers as they are, a boolean as 0 or 1, a string as
// a decimal number written with "."; null, arrays and objects fail.
double read_float(const Json& value);

}  // namespace ventrelle
