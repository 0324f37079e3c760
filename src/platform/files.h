// File operations with the guarantees the program's files need: nothing half
// written is ever left behind. Every failure is an IoError whose message
// names the cause ("Access denied", "Disk Full", "File not found", ...).
#pragma once

#include <string>
#include <string_view>

namespace ventrelle::files {

// Whether `path` can be opened for reading; never fails.
bool can_open_for_reading(const std::string& path);

// The first line of the file: its bytes up to the first CR, LF or byte 26.
std::string read_first_line(const std::string& path);

// Writes `bytes` as the whole content of `path`, replacing any existing file
// at once: under a temporary name in the same folder, then renamed.
void replace_file(const std::string& path, std::string_view bytes);

// Appends `bytes` to an existing file with one write, under an exclusive lock
// so that concurrent runs do not interleave. Returns false, touching nothing,
// when there is no file at `path`. A failed append cuts the file back to its
// length before the append, then throws.
bool append_to_existing(const std::string& path, std::string_view bytes);

// Creates `path` holding `bytes`: written under a temporary name in the same
// folder, then moved into place without replacing a file that appeared
// meanwhile. Returns false, leaving any such file alone, when `path` exists.
bool create_new(const std::string& path, std::string_view bytes);

}  // namespace ventrelle::files
