// The console of the first-run dialogue. Texts are ASCII; lines end as the
// platform's console expects.
#pragma once

#include <string>

namespace ventrelle::console {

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

}  // namespace ventrelle::console
