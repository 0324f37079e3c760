#include "document/document.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

#include "failure/failure.h"

namespace ventrelle {

namespace {

const char* kind_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "Null";
    case Json::value_t::object:
      return "Object";
    case Json::value_t::array:
      return "Array";
    case Json::value_t::string:
      return "String";
    case Json::value_t::boolean:
      return "Boolean";
    default:
      return "Number";
  }
}

[[noreturn]] void cannot_convert(const Json& value) {
  throw ConversionError(std::string("Cannot convert data from ") +
                        kind_name(value) + " value");
}

const Json::object_t& object_of(const Json& value) {
  if (!value.is_object()) {
    throw DocumentError(std::string("Object expected, found ") +
                        kind_name(value) + " value");
  }
  return value.get_ref<const Json::object_t&>();
}

std::int64_t round_to_int64(double x) {
  // rint rounds ties to even in the default rounding mode.
  const double r = std::nearbyint(x);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) {
    throw ConversionError("Value out of integer range");
  }
  return static_cast<std::int64_t>(r);
}

std::int64_t string_to_int64(const std::string& text) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (end - begin > 1 && *begin == '+' && begin[1] != '-') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (begin == end || ec != std::errc() || ptr != end) {
    throw ConversionError("\"" + text + "\" is an invalid integer");
  }
  return value;
}

double string_to_double(const std::string& text) {
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (end - begin > 1 && *begin == '+' && begin[1] != '-') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (begin == end || ec != std::errc() || ptr != end ||
      !std::isfinite(value)) {
    throw ConversionError("\"" + text +
                          "\" is an invalid floating point value");
  }
  return value;
}

// Keeps one set of member names per object being parsed, innermost last.
class DuplicateGuard {
 public:
  bool operator()(int /*depth*/, nlohmann::json::parse_event_t event,
                  Json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
        open_.emplace_back();
        break;
      case Event::object_end:
        open_.pop_back();
        break;
      case Event::key: {
        const auto& name = parsed.get_ref<const std::string&>();
        if (!open_.back().insert(name).second) {
          throw DocumentError("Duplicate object member: \"" + name + "\"");
        }
        break;
      }
      default:
        break;
    }
    return true;
  }

 private:
  std::vector<std::set<std::string>> open_;
};

}  // namespace

Json parse_document(std::string_view text) {
  DuplicateGuard guard;
  try {
    return Json::parse(text.begin(), text.end(), std::ref(guard));
  } catch (const nlohmann::json::exception& e) {
    // The library's own prefix ("[json.exception...] ") says nothing to a user.
    std::string message = e.what();
    const auto bracket = message.find("] ");
    if (message.rfind("[json.exception", 0) == 0 &&
        bracket != std::string::npos) {
      message.erase(0, bracket + 2);
    }
    throw DocumentError(message);
  }
}

const Json* find_member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto& members = object.get_ref<const Json::object_t&>();
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

const Json& member(const Json& object, std::string_view name) {
  object_of(object);
  const Json* found = find_member(object, name);
  if (found == nullptr) {
    throw DocumentError("Unknown object member: \"" + std::string(name) + "\"");
  }
  return *found;
}

std::size_t member_count(const Json& object) {
  return object_of(object).size();
}

const std::string& member_name(const Json& object, std::size_t index) {
  return (object_of(object).begin() + static_cast<std::ptrdiff_t>(index))
      ->first;
}

const Json& member_value(const Json& object, std::size_t index) {
  return (object_of(object).begin() + static_cast<std::ptrdiff_t>(index))
      ->second;
}

const Json::array_t& elements(const Json& array) {
  if (!array.is_array()) {
    throw DocumentError(std::string("Array expected, found ") +
                        kind_name(array) + " value");
  }
  return array.get_ref<const Json::array_t&>();
}

bool is_small_integer(const Json& value) {
  if (value.is_number_unsigned()) {
    return value.get<std::uint64_t>() <= 2147483647u;
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    return n >= -2147483647 && n <= 2147483647;
  }
  return false;
}

std::int64_t read_int64(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned:
      return static_cast<std::int64_t>(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return round_to_int64(value.get<double>());
    case Json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case Json::value_t::string:
      return string_to_int64(value.get_ref<const std::string&>());
    default:
      cannot_convert(value);
  }
}

std::int32_t read_int(const Json& value) {
  if (value.is_number_float() || value.is_string()) {
    const std::int64_t n = read_int64(value);
    if (n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max()) {
      throw ConversionError("Value out of integer range");
    }
    return static_cast<std::int32_t>(n);
  }
  // A 64-bit integer keeps its low 32 bits.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(read_int64(value))));
}

double read_float(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return static_cast<double>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return static_cast<double>(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::boolean:
      return value.get<bool>() ? 1.0 : 0.0;
    case Json::value_t::string:
      return string_to_double(value.get_ref<const std::string&>());
    default:
      cannot_convert(value);
  }
}

}  // namespace ventrelle
