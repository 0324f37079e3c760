// The program under test started on a pseudo-terminal, as a person at a
// terminal starts it: its standard input and output are the terminal, its
// standard error stays a pipe of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "support/process.h"

namespace ventrelle::test_support {

class TerminalRun {
 public:
  // Where standard input comes from: the terminal, or a pipe that this end
  // holds open without writing to it, as when input is redirected from
  // another program, so that a program reading it would wait for ever.
  enum class Input { kTerminal, kPipeHeldOpen };

  explicit TerminalRun(const std::string& program,
                       Input input = Input::kTerminal);
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // Waits until what the terminal has shown holds `text` after `from`; false
  // when the program ends or the time runs out first.
  bool wait_for(const std::string& text, std::chrono::milliseconds limit,
                std::size_t from = 0);
  // Whether the program is still running once `pause` has passed.
  bool still_running_after(std::chrono::milliseconds pause);
  // Keys as a terminal sends them (Enter is "\r"); those that do not fit in
  // the terminal's input within 5 s are dropped.
  void type(const std::string& keys);
  // Waits for the end (killing the program at `limit`) and gives what it
  // showed in `out` and wrote in `err`.
  RunResult finish(std::chrono::milliseconds limit);

  const std::string& shown() const { return shown_; }

 private:
  // Reads what is there, waiting at most `wait`; false once the terminal has
  // no writer left.
  bool pump(std::chrono::milliseconds wait);
  bool exited();

  int master_ = -1;
  int err_ = -1;
  int input_ = -1;  // the held pipe's writing end
  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
  std::string shown_;
  std::string err_text_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace ventrelle::test_support
