/*
 * Starts a program on a pseudo-terminal and gathers what it writes there and on its separate error
 * pipe. The constructor forks and launches it, and pump is the one place that reads its output.
 * The waiting methods and type call pump while they wait, so that the program does not stall on a
 * full terminal or pipe. exited and finish collect the exit status and set reaped_, after which
 * the process id is no longer used.
 */
#include "support/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ventrelle::test_support {

TerminalRun::TerminalRun(const std::string& program, Input input) {
  int slave = -1;
  winsize size{25, 80, 0, 0};
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Close-on-exec keeps these ends out of the started program; the copies dup2 makes on 0, 1 and 2
  // do not carry the flag and stay open.
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int in[2] = {-1, -1};
  if (input == Input::kPipeHeldOpen && ::pipe2(in, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  Launch launch =
      launch_of(program, {"LC_ALL=C.UTF-8", "TZ=UTC", "TERM=xterm"});
  // Both arrays point into the strings of `launch`, which must outlive them, and end in the null
  // that execve needs. They are built before the fork, so the child has nothing left to allocate.
  std::vector<char*> argv, envp;
  for (auto& a : launch.arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : launch.environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  start_ = std::chrono::steady_clock::now();
  pid_ = ::fork();
  // The child never leaves this block: execve replaces it, or _exit ends it with 127, the shell's
  // status for a command not found, without running the test's own exit handlers.
  if (pid_ == 0) {
    // A session of its own with the terminal as its controlling one, as a
    // shell starts a program.
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(in[0] >= 0 ? in[0] : slave, 0);
    ::dup2(slave, 1);
    ::dup2(err[1], 2);
    ::close(slave);
    ::close(master_);
    // A blocked signal mask and an ignored SIGPIPE both survive execve, so the program would
    // otherwise inherit the test's.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(slave);
  ::close(err[1]);
  // With this process's copies of the slave and of the writing end closed, the reads can come to
  // an end once the program's side has closed its own.
  err_ = err[0];
  if (in[0] >= 0) ::close(in[0]);
  input_ = in[1];
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
  ::fcntl(err_, F_SETFL, O_NONBLOCK);
}

// The id is signalled only while unreaped; afterwards the system may have given it to another
// process.
TerminalRun::~TerminalRun() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (err_ >= 0) ::close(err_);
  if (input_ >= 0) ::close(input_);
}

// One call reads at most 4096 bytes from each descriptor. A timeout or a failed poll counts as
// still open, and the end of the error pipe does not alter the result.
bool TerminalRun::pump(std::chrono::milliseconds wait) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {err_, POLLIN, 0}};
  const int ready = ::poll(fds, 2, static_cast<int>(wait.count()));
  if (ready <= 0) return true;
  char buffer[4096];
  bool open = true;
  // Any event leads to a read, a hang-up too, since output may still be waiting behind it.
  if (fds[0].revents != 0) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      shown_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EAGAIN) {
      open = false;  // EIO: every holder of the terminal has closed it
    }
  }
  if (fds[1].revents != 0) {
    const ssize_t n = ::read(err_, buffer, sizeof buffer);
    if (n > 0) err_text_.append(buffer, static_cast<std::size_t>(n));
  }
  return open;
}

bool TerminalRun::exited() {
  if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

// The text is looked for before the clock, so text already shown is found even with a limit of
// zero. The search covers the gathered output, so text split between two reads is found as well.
bool TerminalRun::wait_for(const std::string& text,
                           std::chrono::milliseconds limit, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (shown_.find(text, from) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A closed terminal is not enough to give up: the loop goes on until the process itself has
    // ended or time runs out.
    if (!pump(std::chrono::milliseconds(20)) && exited()) {
      return shown_.find(text, from) != std::string::npos;
    }
  }
}

bool TerminalRun::still_running_after(std::chrono::milliseconds pause) {
  const auto deadline = std::chrono::steady_clock::now() + pause;
  while (std::chrono::steady_clock::now() < deadline) {
    pump(std::chrono::milliseconds(20));
    if (exited()) return false;
  }
  return !exited();
}

void TerminalRun::type(const std::string& keys) {
  // A program that stops reading fills the terminal's input: the keys left
  // are dropped then, and what the program shows tells the test.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (char key : keys) {
    // One key at a time, as fingers do.
    while (::write(master_, &key, 1) != 1) {
      // Only a full input or an interrupted call is worth another try. The deadline is shared by
      // all the keys, not renewed for each.
      if ((errno != EAGAIN && errno != EINTR) ||
          std::chrono::steady_clock::now() >= deadline) {
        return;
      }
      // Reading its output meanwhile, so that it is not held up writing.
      pump(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// SIGKILL cannot be caught or ignored, which is why the waitpid after it may block. The same
// deadline also bounds the reading of what is left over.
RunResult TerminalRun::finish(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!exited()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      reaped_ = true;
      break;
    }
    pump(std::chrono::milliseconds(20));
  }
  // What is still in the terminal and the pipe once the program has gone.
  while (pump(std::chrono::milliseconds(50)) &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, 0) == 0) break;
  }
  RunResult result;
  // A program ended by a signal, the kill at the limit included, gives -1, so it cannot pass for
  // one that exited with 1.
  result.exit_status = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  result.out = shown_;
  result.err = err_text_;
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  return result;
}

}  // namespace ventrelle::test_support
