// The monthly record file "WLL_yyyy-mm.txt".
#pragma once

#include <functional>
#include <string>

#include "platform/system.h"

namespace ventrelle {

std::string monthly_file_name(LocalDate date);

// Where the lines of a monthly file wait while another program keeps it
// open against writers: its name followed by ".pending".
std::string pending_file_name(const std::string& monthly_file);

// Appends `line` to the file at `path`; when there is none, creates it with
// the header block (made by `compose_header` only then) followed by the line,
// both appearing at once. Never leaves a file without its header or with part
// of a line. Lines kept pending for it go first, in their order, and lines
// kept pending for other months' files of the folder are added to those.
// While another program keeps the file open against writers, the line is
// kept pending instead. Returns what the user is told about lines kept
// pending (whole lines, each ended by '\n'), or nothing.
std::string record_in_monthly_file(
    const std::string& path, const std::function<std::string()>& compose_header,
    const std::string& line);

}  // namespace ventrelle
