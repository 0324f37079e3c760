/*
 * Judges whether a text's bytes are UTF-8 and, where they are not, rewrites them one byte at a
 * time through a Windows-1252 table. The same check serves as_utf8 and character_count, so both
 * read a given text the same way. The header test compares raw bytes and decodes nothing.
 */
#include "report/read/saved_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "format/cell_text.h"
#include "recordfile/line_format.h"

namespace ventrelle::report {

namespace {

bool is_utf8(std::string_view text) {
  // Most of a file is ASCII: passed over eight bytes at a time.
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  // The first word with a non-ASCII byte ends this loop for good: the rest, like a tail under
  // eight bytes, goes through the character loop below.
  for (std::uint64_t word; text.size() >= sizeof word;) {
    std::memcpy(&word, text.data(), sizeof word);
    if ((word & kHighs) != 0) break;
    text.remove_prefix(sizeof word);
  }
  while (!text.empty()) {
    char32_t code_point = 0;
    const std::size_t length = utf8_character(text, code_point);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// The characters of Windows-1252 from 0x80 to 0x9F, those it leaves
// undefined as U+FFFD; from 0xA0 on it is Latin-1.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Three bytes are enough for a char16_t: 0x20AC gives E2 82 AC.
void append_utf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// The result views `text` or `storage`, so it holds only while that one is left unchanged.
std::string_view as_utf8(std::string_view text, std::string& storage) {
  if (is_utf8(text)) return text;
  storage.clear();
  // One byte becomes three at most.
  storage.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    append_utf8(storage, byte >= 0x80 && byte < 0xA0
                             ? kWindows1252[byte - 0x80]
                             : static_cast<char16_t>(byte));
  }
  return storage;
}

std::size_t character_count(std::string_view text) {
  if (!is_utf8(text)) return text.size();
  // Continuation bytes (10xxxxxx) are left out, so a character counts once, by its first byte.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool saved_by_a_spreadsheet(const std::vector<std::string_view>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](std::string_view line) {
    // On an empty line find gives npos, which settles the test before back() is reached.
    return line.find(kCellEnd) != kLabelWidth || line.back() != kCellEnd;
  });
}

}  // namespace ventrelle::report
