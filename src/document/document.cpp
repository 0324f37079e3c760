#include "document/document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "format/quoted_text.h"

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
  // nearbyint rounds ties to even in the default rounding mode.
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
    throw ConversionError("\"" + shown(text) + "\" is an invalid integer");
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
    throw ConversionError("\"" + shown(text) +
                          "\" is an invalid floating point value");
  }
  return value;
}

// The document's deepest nesting: the gateway's is four levels deep.
constexpr std::size_t kMaxDepth = 64;
// The tree takes 16 bytes and more per value: without a bound, 8 MiB of
// "{}," would take over 200 MB. The gateway's documents hold a few hundred
// values.
constexpr std::size_t kMaxValues = 500000;

// The member names of one object being built, for the duplicate check: an
// open-addressing table of indices into its members, so that each name costs
// a few probes whatever the object's size.
class MemberNames {
 public:
  // Whether no member so far is called `name`; if so, `name` is recorded as
  // the name of the member about to be appended.
  bool add(const Json::object_t& members, const std::string& name) {
    if (2 * (members.size() + 1) > slots_.size()) grow(members);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(name) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == 0) {
        slots_[i] = static_cast<std::uint32_t>(members.size() + 1);
        return true;
      }
      if (name_at(members, slots_[i]) == name) return false;
    }
  }

 private:
  static std::size_t hash(std::string_view name) {
    return std::hash<std::string_view>{}(name);
  }

  // Slots hold the member's index plus one; 0 is a free slot.
  static_assert(kMaxValues < std::numeric_limits<std::uint32_t>::max());
  static const std::string& name_at(const Json::object_t& members,
                                    std::uint32_t slot) {
    return (members.begin() + (slot - 1))->first;
  }

  void grow(const Json::object_t& members) {
    std::vector<std::uint32_t> bigger(
        std::max<std::size_t>(16, 2 * slots_.size()));
    const std::size_t mask = bigger.size() - 1;
    for (const std::uint32_t slot : slots_) {
      if (slot == 0) continue;
      std::size_t i = hash(name_at(members, slot)) & mask;
      while (bigger[i] != 0) i = (i + 1) & mask;
      bigger[i] = slot;
    }
    slots_.swap(bigger);
  }

  std::vector<std::uint32_t> slots_;
};

// Appends a member with a null value. The vector would copy every value to
// grow, its keys being const; the values are moved to a bigger one instead,
// so that a member holding a large tree is never copied.
Json& append_member(Json::object_t& members, std::string&& name) {
  if (members.size() == members.capacity()) {
    Json::object_t bigger;
    bigger.reserve(std::max<std::size_t>(4, 2 * members.size()));
    for (auto& [key, value] : members)
      bigger.emplace_back(key, std::move(value));
    members.swap(bigger);
  }
  return members.emplace_back(std::move(name), nullptr).second;
}

// Builds the tree from the parser's events, one pass, rejecting a repeated
// member name as soon as its key is read.
class TreeBuilder {
 public:
  explicit TreeBuilder(Json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Json::number_integer_t value) { return put(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return put(value);
  }
  bool string(Json::string_t& value) { return put(std::move(value)); }
  bool binary(Json::binary_t&) { return false; }  // not in JSON text

  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& name) {
    Open& object = open_.back();
    auto& members = object.container->get_ref<Json::object_t&>();
    if (!object.names.add(members, name)) {
      throw DocumentError("Duplicate object member: \"" + shown(name) + "\"");
    }
    member_value_ = &append_member(members, std::move(name));
    return true;
  }

  bool parse_error(std::size_t, const std::string& token,
                   const nlohmann::json::exception& error) {
    throw DocumentError(readable(error.what(), token));
  }

 private:
  struct Open {
    Json* container;
    MemberNames names;
  };

  // Where the next value goes: the root, the member whose key was just read,
  // or a new element of the innermost array.
  Json& next_place() {
    if (++values_ > kMaxValues) {
      throw DocumentError("Document holding more than " +
                          std::to_string(kMaxValues) + " values");
    }
    if (open_.empty()) return root_;
    Json& container = *open_.back().container;
    if (container.is_object()) return *member_value_;
    return container.get_ref<Json::array_t&>().emplace_back();
  }

  template <typename Value>
  bool put(Value&& value) {
    next_place() = Json(std::forward<Value>(value));
    return true;
  }

  bool open(Json::value_t kind) {
    if (open_.size() == kMaxDepth) {
      throw DocumentError("Document nested deeper than " +
                          std::to_string(kMaxDepth) + " levels");
    }
    Json& place = next_place();
    place = Json(kind);
    open_.push_back({&place, {}});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  // The library's message without its own prefix ("[json.exception...] "),
  // which says nothing to a user, and with the text it quotes from the
  // document shortened and escaped.
  static std::string readable(std::string message, const std::string& token) {
    const auto bracket = message.find("] ");
    if (message.rfind("[json.exception", 0) == 0 &&
        bracket != std::string::npos) {
      message.erase(0, bracket + 2);
    }
    const std::string quoted = "'" + token + "'";
    if (const auto at = message.find(quoted); at != std::string::npos) {
      message.replace(at, quoted.size(), "'" + shown(token) + "'");
    }
    return message;
  }

  Json& root_;
  std::vector<Open> open_;
  Json* member_value_ = nullptr;
  std::size_t values_ = 0;
};

// The library ends its input at a NUL byte, as in a C string; the whole text
// is the document here. Line and column are counted as the library does.
[[noreturn]] void nul_after_document(std::string_view text, std::size_t at) {
  const std::size_t line_start = text.rfind('\n', at);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                   text.begin(), text.begin() + at, '\n'));
  const std::size_t column =
      at - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
  throw DocumentError("parse error at line " + std::to_string(line) +
                      ", column " + std::to_string(column) +
                      ": syntax error while parsing value - unexpected "
                      "'<U+0000>'; expected end of input");
}

}  // namespace

Json parse_document(std::string_view text) {
  Json root;
  TreeBuilder builder(root);
  Json::sax_parse(text.data(), text.data() + text.size(), &builder);
  // A NUL inside a string or before the document's end already fails.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    nul_after_document(text, nul);
  }
  return root;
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

std::int64_t read_int64(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      // Beyond the signed 64-bit range, as an integral number written with
      // an exponent would be.
      const auto n = value.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(
                  std::numeric_limits<std::int64_t>::max())) {
        throw ConversionError("Value out of integer range");
      }
      return static_cast<std::int64_t>(n);
    }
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
