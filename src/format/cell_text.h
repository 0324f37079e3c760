// The small texts that make up the cells of the monthly file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ventrelle {

// Pads `CH` to the 6-byte cell width by its length in bytes; 6 bytes or more
// are returned unchanged.
std::string COMPLCHAMP(std::string_view CH);

// The same cell text appended to `out`, so that a line is built without a
// string per cell.
void COMPLCHAMP(std::string& out, std::string_view CH);

// The length in bytes of the character at the start of `text` when it is one
// that a terminal or an editor obeys rather than shows: a control byte (0 to
// 31, 127), a C1 control (U+0080 to U+009F), a line or paragraph separator,
// or a bidirectional control, which can make a text read as another; 0 for
// any other character or byte.
std::size_t control_character_length(std::string_view text);

// The length in bytes of the character at the start of `text` when it cannot
// be seen where it stands: a control character (control_character_length),
// a character that shows nothing (the byte-order mark, a zero-width space or
// joiner, a soft hyphen, a variation selector...) or a space other than
// U+0020 (no-break, thin, ideographic...); 0 for any other character or byte,
// the plain space included.
std::size_t invisible_character_length(std::string_view text);

// The length in bytes of the well-formed UTF-8 character at the start of
// `text` (1 for ASCII), its code point in `code_point`; 0 when no character
// starts there.
std::size_t utf8_character(std::string_view text, char32_t& code_point);

// Where `text` is cut to keep at most `most` bytes of it: the length of its
// longest start that ends before a character's first byte, so that no
// character is split.
std::size_t utf8_cut(std::string_view text, std::size_t most);

// What a string reading shows in its cell before padding: its first 64
// bytes at most, cut at a UTF-8 character boundary, with every control
// character and ';' made a space, so that no received string adds a column
// or a line, reaches a terminal or an editor reading the file, or makes each
// run's line huge.
std::string string_reading_text(std::string_view reading);

// The name of a direction outside the compass.
inline constexpr char kOffCompass[] = "- -";

// The 16-point French compass name of a direction in degrees ("O" is west),
// kOffCompass outside 0 to 360.
const char* NOMVENT(std::int32_t DIR);

// One digit after a "." decimal point, rounded half away from zero as judged
// on the value's 17-significant-digit text. Negative values keep their "-"
// even when they round to zero ("-0.0"); an exact zero of either sign gives
// "0.0".
std::string one_decimal(double value);

// Decimal digits with a leading "-" for negative values.
std::string integer_text(std::int64_t value);

}  // namespace ventrelle
