// The console: the first-run dialogue, whose texts are ASCII, and the
// programs' output. Lines end as the platform's console expects.
#pragma once

#include <cstddef>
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

// What decides whether the console closes with the program.
struct ConsoleFacts {
  // Processes attached to the console, this one included; 0 without one.
  std::size_t attached_processes = 0;
  // Standard input is the console's keyboard.
  bool input_is_console = false;
  // Standard output is the console's window, where the wait is announced.
  bool output_is_console = false;
  // The console is in a session that a person sees.
  bool seen = false;
  // The Task Scheduler started the program: its window, if any, is nobody's
  // to close, and a run that waited would hold back the next ones.
  bool scheduled = false;
};

// This process's console facts. On POSIX systems, where a terminal's window
// outlives the programs it runs, none that would make a program wait.
ConsoleFacts console_facts();

// Whether a program ending with `exit_status` waits for a key first, so that
// whoever started it can read why it failed: only after a failure, and only
// in a console opened for it alone (a double-click in Explorer), which would
// close with it, seen and typed into. Started from another program's console
// (a command prompt), with input or output elsewhere, unseen or by the Task
// Scheduler, it never waits.
inline bool waits_before_closing(int exit_status, const ConsoleFacts& facts) {
  return exit_status != 0 && facts.attached_processes == 1 &&
         facts.input_is_console && facts.output_is_console && facts.seen &&
         !facts.scheduled;
}

enum class Stream { kOutput, kError };

// UTF-8 `text` in one piece on standard output or error: a console shows its
// characters, whatever its code page; a file or a pipe gets its bytes. Each
// '\n' ends a line as the platform's console lines end. Error text of a
// program without a standard error goes where write_error puts it.
void write_text(Stream stream, const std::string& text);

}  // namespace ventrelle::console
