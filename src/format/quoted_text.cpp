/*
 * Both quoting functions walk the same kept start of the text, at most 64 bytes; one escapes
 * control characters byte by byte, the other writes unseen characters as code points and malformed
 * bytes singly.
 */
#include "format/quoted_text.h"

#include <cstdio>

#include "format/cell_text.h"

namespace ventrelle {

namespace {

constexpr std::size_t kMaxQuoted = 64;

std::size_t quoted_end(std::string_view text) {
  return utf8_cut(text, kMaxQuoted);
}

const char kEllipsis[] = "\xE2\x80\xA6";

}  // namespace

std::string shown(std::string_view text) {
  const std::size_t end = quoted_end(text);
  std::string quoted;
  quoted.reserve(end + 8);
  for (std::size_t i = 0; i < end;) {
    const std::size_t control =
        control_character_length(text.substr(i, end - i));
    if (control == 0) {
      quoted += text[i++];
      continue;
    }
    // Each byte of the character is escaped, not just its first: U+0085, bytes C2 85, comes out as
    // \xC2\x85.
    for (const std::size_t last = i + control; i < last; ++i) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X",
                    static_cast<unsigned char>(text[i]));
      quoted += escaped;
    }
  }
  if (end < text.size()) quoted += kEllipsis;
  return quoted;
}

std::string visible(std::string_view text) {
  const std::size_t end = quoted_end(text);
  // Searched in the whole text, not the kept start, so a space just before the cut stays plain
  // when more than spaces follows. For spaces alone this is npos, which makes each one outer.
  const std::size_t first_kept = text.find_first_not_of(' ');
  const std::size_t last_kept = text.find_last_not_of(' ');
  std::string quoted;
  quoted.reserve(end + 16);
  for (std::size_t i = 0; i < end;) {
    const std::string_view rest = text.substr(i, end - i);
    char32_t code_point = 0;
    const std::size_t length = utf8_character(rest, code_point);
    char written[16];
    // Only one byte is skipped, so a well-formed character right after a stray byte is still
    // recognised.
    if (length == 0) {
      std::snprintf(written, sizeof written, "<0x%02X>",
                    static_cast<unsigned char>(text[i]));
      quoted += written;
      ++i;
      continue;
    }
    const bool outer_space =
        text[i] == ' ' && (i < first_kept || i > last_kept);
    if (outer_space || invisible_character_length(rest) != 0) {
      std::snprintf(written, sizeof written, "<U+%04X>",
                    static_cast<unsigned>(code_point));
      quoted += written;
    } else {
      quoted.append(rest.substr(0, length));
    }
    i += length;
  }
  if (end < text.size()) quoted += kEllipsis;
  return quoted;
}

}  // namespace ventrelle
