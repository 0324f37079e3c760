/*
 * Splits raw bytes into numbered, cleaned lines, and folds words to a plain form for comparison.
 * Each line loses its comment, is decoded through as_utf8, then gets a space for each control
 * character. Folding lowers case, drops Latin-1 accents and squeezes blanks, so that spellings
 * differing only in these compare equal byte for byte.
 */
#include "report/read/user_text.h"

#include <algorithm>

#include "format/cell_text.h"
#include "report/read/saved_text.h"

namespace ventrelle::report {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  char bytes[4];
  std::size_t n = 0;
  if (c < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
  } else {
    if (c < 0x10000) {
      bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
    } else {
      bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    }
    bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
  out.append(bytes, n);
}

}  // namespace

std::vector<UserLine> user_lines(std::string_view bytes) {
  std::vector<UserLine> out;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string storage;
  std::size_t number = 0;
  while (!bytes.empty()) {
    // Counted before blank lines are dropped, so the numbers match the file's own lines.
    ++number;
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    std::string_view raw = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    // Cut before decoding: the encoding is judged line by line, on what is left without the
    // comment.
    raw = raw.substr(0, raw.find('#'));
    UserLine line{number, {}};
    for (std::string_view rest = as_utf8(raw, storage); !rest.empty();) {
      const std::size_t control = control_character_length(rest);
      line.text += control > 0 ? std::string_view(" ") : rest.substr(0, 1);
      rest.remove_prefix(std::max<std::size_t>(control, 1));
    }
    // A line of controls alone is as blank as it shows.
    if (std::all_of(line.text.begin(), line.text.end(), is_blank)) continue;
    out.push_back(std::move(line));
  }
  return out;
}

std::string folded(std::string_view text) {
  std::string out;
  bool space = false;
  while (!text.empty()) {
    if (is_blank(text[0])) {
      // Held until another character comes: blanks at either end leave nothing, a run inside
      // leaves one space.
      space = !out.empty();
      text.remove_prefix(1);
      continue;
    }
    if (space) out += ' ';
    space = false;
    char32_t c = 0;
    std::size_t length = utf8_character(text, c);
    // A byte that starts no valid UTF-8 character is taken as its Latin-1 code.
    if (length == 0) {
      c = static_cast<unsigned char>(text[0]);
      length = 1;
    }
    text.remove_prefix(length);
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
      // Latin-1's letters, upper and lower case alike.
      static constexpr char kBase[] = "aaaaaaaceeeeiiiidnooooo_ouuuuyty";
      // Both cases share their low five bits: É (0xC9) and é (0xE9) give index 9, 'e'.
      c = static_cast<unsigned char>(kBase[(c & 0x1F)]);
    } else if (c == 0x0153 || c == 0x0152) {
      // One character becomes two letters, so it is appended here and skips append_utf8.
      out += "oe";
      continue;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace ventrelle::report
