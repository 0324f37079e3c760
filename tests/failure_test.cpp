// How texts from outside, and those the user wrote, are quoted in failure
// messages.

#include "failure/failure.h"

#include <gtest/gtest.h>

#include "format/quoted_text.h"

namespace ventrelle {
namespace {

// Feeds byte strings to shown() and visible() and compares the results byte for byte. Both leave
// accents alone and cut plain text over 64 bytes with an ellipsis. They differ in notation:
// shown() writes out each byte of a control or reordering character as \xNN, while visible() names
// its code point as <U+NNNN> and keeps <0xNN> for bytes that are not valid UTF-8.
TEST(Shown, QuotesOutsideTextSafely) {
  struct Row {
    const char* what;
    std::string text;
    std::string expected;
  };
  // The limit counts bytes, and a character is kept whole or dropped: after 63 letters a two-byte
  // é would end at byte 65 and goes, after 62 it ends at 64 and stays.
  const std::string sixty_four(64, 'a');
  // Some literals are split because a hex escape takes in every hex digit after it: joined, \x9B
  // and 2J would be read as \x9B2.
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
  // The 3 is the ellipsis in UTF-8, E2 80 A6.
  EXPECT_EQ(shown(std::string(7'000'000, 'x')).size(), 64u + 3u);
}

TEST(Visible, ShowsWhatCannotBeSeenInWhatTheUserWrote) {
  struct Row {
    const char* what;
    std::string text;
    std::string expected;
  };
  // The byte-order mark after 63 letters would end at byte 66, so it is dropped whole and not even
  // its <U+FEFF> appears.
  const std::string sixty_four(64, 'a');
  // The surrogate, overlong and past-the-end rows would decode to U+D800, U+002F and U+110000;
  // none is accepted, so each byte is shown alone.
  const Row rows[] = {
      {"plain address", "192.168.1.20", "192.168.1.20"},
      {"empty", "", ""},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "127.0.0.1",
       "<U+FEFF>127.0.0.1"},
      {"tab after", "127.0.0.1\t", "127.0.0.1<U+0009>"},
      {"spaces at both ends", "  127.0.0.1 ",
       "<U+0020><U+0020>127.0.0.1<U+0020>"},
      {"space inside stays", "box 2", "box 2"},
      {"only spaces", "  ", "<U+0020><U+0020>"},
      {"NUL and escape", std::string("a\0\x1B[2J", 6), "a<U+0000><U+001B>[2J"},
      {"line end", "a\r\n", "a<U+000D><U+000A>"},
      {"C1 control", "\xC2\x9B", "<U+009B>"},
      {"no-break space", "127.0.0.1\xC2\xA0", "127.0.0.1<U+00A0>"},
      {"zero-width space", "127.0\xE2\x80\x8B.0.1", "127.0<U+200B>.0.1"},
      {"soft hyphen", "pas\xC2\xADserelle", "pas<U+00AD>serelle"},
      {"right-to-left override",
       "\xE2\x80\xAE"
       "1.0",
       "<U+202E>1.0"},
      {"tag character", "a\xF3\xA0\x80\x81", "a<U+E0001>"},
      {"visible accents stay", "m\xC3\xA9t\xC3\xA9o", "m\xC3\xA9t\xC3\xA9o"},
      {"byte of another code page", "m\xE9t\xE9o", "m<0xE9>t<0xE9>o"},
      {"cut sequence", "a\xE2\x80", "a<0xE2><0x80>"},
      // Sequences of the right shape that encode no character.
      {"surrogate", "a\xED\xA0\x80", "a<0xED><0xA0><0x80>"},
      {"overlong '/'", "a\xE0\x80\xAF", "a<0xE0><0x80><0xAF>"},
      {"past U+10FFFF", "a\xF4\x90\x80\x80", "a<0xF4><0x90><0x80><0x80>"},
      {"exactly the limit", sixty_four, sixty_four},
      {"one byte over", sixty_four + "b", sixty_four + "\xE2\x80\xA6"},
      {"cut inside a character", std::string(63, 'a') + "\xEF\xBB\xBF",
       std::string(63, 'a') + "\xE2\x80\xA6"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(visible(row.text), row.expected) << row.what;
  }
}

}  // namespace
}  // namespace ventrelle
