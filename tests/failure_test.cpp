// How texts from outside are quoted in failure messages.

#include "failure/failure.h"

#include <gtest/gtest.h>

namespace ventrelle {
namespace {

// Covers both halves of shown(): which bytes it rewrites as \xNN, and where it cuts text longer
// than 64 bytes. The cut never splits a character: 63 letters and a two-byte one make 65 bytes, so
// only the 63 are kept.
TEST(Shown, QuotesOutsideTextSafely) {
  struct Row {
    const char* what;
    std::string text;
    std::string expected;
  };
  const std::string sixty_four(64, 'a');
  // Literals are split where a hex digit follows an escape, since \x9B2 would be read as one
  // number.
  const Row rows[] = {
      {"plain", "HTTP/1.1", "HTTP/1.1"},
      {"empty", "", ""},
      {"escape sequence", "\x1b]0;pwned\x07", "\\x1B]0;pwned\\x07"},
      {"line ends and NUL", std::string("a\r\nb\0c", 6), "a\\x0D\\x0Ab\\x00c"},
      {"DEL", "\x7f", "\\x7F"},
      {"C1 control sequence",
       "\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},
      {"reordered text",
       "\xE2\x80\xAE"
       "cba\xE2\x80\xA8",
       "\\xE2\\x80\\xAEcba\\xE2\\x80\\xA8"},
      {"other characters", "\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},
      {"exactly the limit", sixty_four, sixty_four},
      {"one byte over", sixty_four + "b", sixty_four + "\xE2\x80\xA6"},
      {"cut inside a character", std::string(63, 'a') + "\xC3\xA9" + "z",
       std::string(63, 'a') + "\xE2\x80\xA6"},
      {"character ending at the limit", std::string(62, 'a') + "\xC3\xA9z",
       std::string(62, 'a') + "\xC3\xA9\xE2\x80\xA6"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(shown(row.text), row.expected) << row.what;
  }
  // 64 bytes kept plus the three of the ellipsis, however long the input.
  EXPECT_EQ(shown(std::string(7'000'000, 'x')).size(), 64u + 3u);
}

}  // namespace
}  // namespace ventrelle
