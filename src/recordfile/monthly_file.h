// The monthly record file "WLL_yyyy-mm.txt".
#pragma once

#include <functional>
#include <string>

namespace ventrelle {

// Appends `line` to the file at `path`; when there is none, creates it with
// the header block (made by `compose_header` only then) followed by the line,
// both appearing at once. A file that holds no line yet (nothing, a
// byte-order mark, blanks) gets the header block first. Never leaves a file
// without its header or with part of a line.
//
// Where a file stands in the way (another program keeps the month's file
// open against writers, or a file of lines kept earlier that is open or
// cannot be read), the line is kept instead in a file of its own beside it,
// "WLL_yyyy-mm.txt." + 20 digits + ".pending", which is never written again.
// The first run that can add them adds every kept line before its own, in
// their order, and removes their files; lines kept for an ended month go to
// that month's file. Returns what the user is told of lines kept (whole
// lines, each ended by '\n'), or nothing.
std::string record_in_monthly_file(
    const std::string& path, const std::function<std::string()>& compose_header,
    const std::string& line);

}  // namespace ventrelle
