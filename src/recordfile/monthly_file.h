// The monthly record file "WLL_yyyy-mm.txt".
#pragma once

#include <functional>
#include <string>

#include "platform/system.h"

namespace ventrelle {

std::string monthly_file_name(LocalDate date);

// Appends `line` to the file at `path`; when there is none, creates it with
// the header block (made by `compose_header` only then) followed by the line,
// both appearing at once. Never leaves a file without its header or with part
// of a line.
void record_in_monthly_file(const std::string& path,
                            const std::function<std::string()>& compose_header,
                            const std::string& line);

}  // namespace ventrelle
