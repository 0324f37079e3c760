// The console: the first-run dialogue, whose texts are ASCII, and the
// programs' output. Lines end as the platform's console expects.
#pragma once

#include <string>

namespace ventrelle::console {

// Whether there is anywhere to show console lines (a console, a file or a
// pipe): the windowless Windows build has none.
bool has_output();

// Clears the window and homes the cursor, only when output is a terminal.
void clear();

void write_line(const std::string& text);

// One line typed by the user (at most 254 bytes kept, line end removed). With
// input from a pipe or file, the next line of it; at end of input, what is
// left (possibly nothing).
std::string read_line();

// Waits until a key is pressed, without reading it. Without a terminal, ends
// on any waiting byte or at end of input, so a run without a console never
// hangs.
void wait_for_key();

enum class Stream { kOutput, kError };

// UTF-8 `text` in one piece on standard output or error: a console shows its
// characters, whatever its code page; a file or a pipe gets its bytes. Each
// '\n' ends a line as the platform's console lines end.
void write_text(Stream stream, const std::string& text);

}  // namespace ventrelle::console
