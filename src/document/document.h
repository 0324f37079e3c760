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

// Parses UTF-8 JSON text, all of it: only whitespace may follow the
// document. A member name repeated within one object is rejected with
// 'Duplicate object member: "NAME"'; nesting deeper than 64 arrays and
// objects, and more than 500000 values in all, are rejected too. Integral
// numbers are 64-bit integers (those from 2^63 to 2^64-1 are kept, but fail
// every integer read); numbers with a fraction or an exponent are
// floating-point.
Json parse_document(std::string_view text);

// The member `name` of `object`, or nullptr when it has none (or `object` is
// not an object). The members are scanned in order: a caller looks up a few
// names per object, so that the cost stays in proportion to the document.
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

// Integer reads. A floating-point number is rounded to the nearest integer,
// ties to even; a boolean gives 0 or 1; a string is read as a decimal
// integer; null ("Cannot convert data from Null value"), arrays and objects
// fail. read_int keeps the low 32 bits of a 64-bit integer. A value outside
// the signed 64-bit range fails with "Value out of integer range".
std::int32_t read_int(const Json& value);
std::int64_t read_int64(const Json& value);

// Floating-point read: numbers as they are, a boolean as 0 or 1, a string as
// a decimal number written with "."; null, arrays and objects fail.
double read_float(const Json& value);

}  // namespace ventrelle
