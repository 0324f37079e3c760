// The files a user writes beside the monthly files (the corrections, the
// station): UTF-8 or Windows-1252, each line read as the one it is, CR LF or
// LF, "#" starting a comment; and names compared however they are spelt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ventrelle::report {

struct UserLine {
  std::size_t number = 0;  // from 1
  // As UTF-8, without its comment, every control character made a space:
  // what reaches a terminal or a page is shown, never obeyed.
  std::string text;
};

// The lines of `bytes` that hold more than blanks once their comment is
// gone; a UTF-8 byte-order mark is passed over.
std::vector<UserLine> user_lines(std::string_view bytes);

// Lower case without accents, words one space apart: how a name is
// compared, written as the user likes.
std::string folded(std::string_view text);

}  // namespace ventrelle::report
