#include "report/read/station_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "format/cell_text.h"
#include "report/read/user_text.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// A page's heading holds a name and a place on one line, the siting in a
// few; a longer text is cut.
constexpr std::size_t kLongestName = 80;
constexpr std::size_t kLongestSiting = 300;
// What a message quotes of a value.
constexpr std::size_t kLongestQuoted = 60;
// Beyond a centimetre or a ten-millionth of a degree, digits say nothing.
constexpr int kMostDecimals = 7;

// A number's range, and the words that may follow it: a unit, which leaves
// its sign, or a hemisphere, which gives it.
struct NumberRule {
  double low;
  double high;
  const char* unit;
  const char* what;           // "en mètres, par exemple 48 ou 48,5"
  std::string_view units;     // words, one space apart
  std::string_view positive;  // words
  std::string_view negative;  // words
};

constexpr NumberRule kAltitude{
    -500, 9000, "m", "en mètres, par exemple 48 ou 48,5", "m metre metres",
    {},   {}};
constexpr NumberRule kLatitude{
    -90, 90,       "°",    "en degrés décimaux, par exemple 48,1173",
    {},  "n nord", "s sud"};
constexpr NumberRule kLongitude{
    -180, 180,     "°",        "en degrés décimaux, par exemple -1,6778",
    {},   "e est", "o ouest w"};

struct KeyRow {
  const char* key;
  std::string Station::*text;  // or
  std::optional<StationNumber> Station::*number;
  std::size_t longest;     // of a text
  const NumberRule* rule;  // of a number
};

constexpr KeyRow kKeys[] = {
    {"nom", &Station::name, nullptr, kLongestName, nullptr},
    {"lieu", &Station::place, nullptr, kLongestName, nullptr},
    {"altitude", nullptr, &Station::altitude, 0, &kAltitude},
    {"latitude", nullptr, &Station::latitude, 0, &kLatitude},
    {"longitude", nullptr, &Station::longitude, 0, &kLongitude},
    {"installation", &Station::siting, nullptr, kLongestSiting, nullptr},
};

// Without the spaces at either end, a no-break space or an invisible
// character pasted along included.
std::string_view trimmed(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view rest = text.substr(at);
    const std::size_t invisible = invisible_character_length(rest);
    if (invisible > 0 || rest[0] == ' ') {
      at += std::max<std::size_t>(invisible, 1);
      if (end == 0) start = at;
      continue;
    }
    char32_t c = 0;
    at += std::max<std::size_t>(1, utf8_character(rest, c));
    end = at;
  }
  return end == 0 ? std::string_view() : text.substr(start, end - start);
}

// A key as it is compared: a character it does not show (a soft hyphen)
// is no part of it.
std::string key_of(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t invisible = invisible_character_length(text);
    if (invisible == 0) out += text[0];
    text.remove_prefix(std::max<std::size_t>(invisible, 1));
  }
  return folded(out);
}

// The byte where the character after the first `count` starts, or the end.
std::size_t after_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; at < text.size(); ++n) {
    if (n == count) return at;
    char32_t c = 0;
    at += std::max<std::size_t>(1, utf8_character(text.substr(at), c));
  }
  return at;
}

// "« 48 mètres »", its start only for a long one.
std::string quoted(std::string_view text) {
  const std::size_t cut = after_characters(text, kLongestQuoted);
  std::string out = "« " + std::string(text.substr(0, cut));
  if (cut < text.size()) out += "…";
  return out + " »";
}

bool is_word_in(std::string_view word, std::string_view words) {
  while (!words.empty()) {
    const std::size_t space = std::min(words.find(' '), words.size());
    if (words.substr(0, space) == word) return true;
    words.remove_prefix(std::min(space + 1, words.size()));
  }
  return false;
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (static_cast<unsigned char>(c) & 0x80) != 0;
}

// "48", "-1,6778", "48.5 m", "1,6778° O"; none when it is no number the
// rule reads.
std::optional<StationNumber> read_number(std::string_view text,
                                         const NumberRule& rule) {
  std::string_view rest = text;
  int hemisphere = 0;
  std::size_t letters = rest.size();
  while (letters > 0 && is_letter(rest[letters - 1])) --letters;
  // The degree sign is no letter, though its bytes are not ASCII.
  if (rest.substr(letters).starts_with("\u00B0")) letters += 2;
  if (letters < rest.size()) {
    const std::string word = folded(rest.substr(letters));
    if (is_word_in(word, rule.positive)) {
      hemisphere = 1;
    } else if (is_word_in(word, rule.negative)) {
      hemisphere = -1;
    } else if (!is_word_in(word, rule.units)) {
      return std::nullopt;
    }
    rest = trimmed(rest.substr(0, letters));
  }
  if (rule.unit == std::string_view("°") && rest.ends_with("\u00B0")) {
    rest = trimmed(rest.substr(0, rest.size() - 2));
  }
  std::string number;
  if (rest.starts_with("\u2212")) {
    number = "-";
    rest.remove_prefix(3);
  } else if (rest.starts_with('-') || rest.starts_with('+')) {
    if (rest[0] == '-') number = "-";
    rest.remove_prefix(1);
  }
  if (hemisphere != 0 && !number.empty()) return std::nullopt;
  int decimals = -1;
  bool digits = false;
  for (const char c : rest) {
    if (c >= '0' && c <= '9') {
      number += c;
      digits = true;
      if (decimals >= 0) ++decimals;
    } else if ((c == ',' || c == '.') && decimals < 0) {
      number += '.';
      decimals = 0;
    } else {
      return std::nullopt;
    }
  }
  if (!digits || number.size() > 24) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) {
    return std::nullopt;
  }
  if (hemisphere < 0) value = -value;
  // "-0" is shown as 0.
  if (value == 0) value = 0;
  return StationNumber{value, std::clamp(decimals, 0, kMostDecimals)};
}

std::string bound_text(double value, const char* unit) {
  const std::string number = fixed(value, 0);
  return unit == std::string_view("°") ? number + unit
                                       : number + kNoBreakSpace + unit;
}

// The value of `row` read into `station`, or why it cannot be.
std::optional<std::string> read_value(const KeyRow& row, std::string_view value,
                                      Station& station) {
  if (row.text != nullptr) {
    const std::size_t cut = after_characters(value, row.longest);
    station.*row.text = std::string(trimmed(value.substr(0, cut)));
    if (cut == value.size()) return std::nullopt;
    station.*row.text += "…";
    return "valeur de plus de " +
           integer_text(static_cast<std::int64_t>(row.longest)) +
           " caractères, coupée";
  }
  const NumberRule& rule = *row.rule;
  const std::optional<StationNumber> number = read_number(value, rule);
  if (!number) {
    return std::string(row.key) + " illisible " + quoted(value) + " (" +
           rule.what + ")";
  }
  if (!(number->value >= rule.low && number->value <= rule.high)) {
    return std::string(row.key) + " " + quoted(value) + " hors des limites (" +
           bound_text(rule.low, rule.unit) + " à " +
           bound_text(rule.high, rule.unit) + ")";
  }
  station.*row.number = *number;
  return std::nullopt;
}

}  // namespace

StationFile parse_station_file(std::string_view bytes) {
  StationFile out;
  std::size_t given[std::size(kKeys)] = {};
  for (const UserLine& line : user_lines(bytes)) {
    const std::string_view text = line.text;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      out.errors.push_back(
          {line.number, "« = » manquant : une ligne se lit « clé = valeur »"});
      continue;
    }
    const std::string_view key = trimmed(text.substr(0, equals));
    const std::string_view value = trimmed(text.substr(equals + 1));
    const std::string name = key_of(key);
    const KeyRow* row = nullptr;
    for (const KeyRow& candidate : kKeys) {
      if (name == candidate.key) row = &candidate;
    }
    if (row == nullptr) {
      out.errors.push_back(
          {line.number,
           key.empty() ? std::string("clé manquante avant « = »")
                       : "clé inconnue " + quoted(key) +
                             " (nom, lieu, altitude, latitude, longitude ou "
                             "installation)"});
      continue;
    }
    // An empty value gives nothing, as a line left out would.
    if (value.empty()) continue;
    std::size_t& first = given[row - kKeys];
    if (first != 0) {
      out.errors.push_back(
          {line.number, "clé « " + std::string(row->key) +
                            " » déjà donnée ligne " +
                            integer_text(static_cast<std::int64_t>(first))});
      continue;
    }
    auto failure = read_value(*row, value, out.station);
    // A number that does not read leaves its key to a later line; a text
    // cut is given all the same.
    if (row->text != nullptr || !failure) first = line.number;
    if (failure) out.errors.push_back({line.number, std::move(*failure)});
  }
  return out;
}

}  // namespace ventrelle::report
