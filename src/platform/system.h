// What the program asks of the operating system besides the console and
// files: its own location, the local clock and the regional separators.
#pragma once

#include <string>
#include <vector>

#include "format/year_month.h"

namespace ventrelle {

// Process-wide settings made once at start: a closed console or socket, or
// a file size limit, must give an error to handle, not end the process.
void prepare_process();

// Full path of the running executable (not of the current directory).
std::string executable_path();

// The current directory, with a trailing separator; "./" (".\" on Windows)
// when it cannot be told, as when it was removed meanwhile.
std::string current_folder();

// The directory part of `path`, with a trailing separator.
std::string directory_of(const std::string& path);

// `name` inside `folder`, with the platform's separator between them.
std::string path_in(const std::string& folder, const std::string& name);

// The program's command-line arguments after its name, as UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);

// The computer's local month, from its clock and time zone.
YearMonth local_month();

// The user's regional date and time separators, each one byte, or 0 when the
// settings give none that fits in one byte.
struct RegionalSeparators {
  char date;
  char time;
};
RegionalSeparators regional_separators();

}  // namespace ventrelle
