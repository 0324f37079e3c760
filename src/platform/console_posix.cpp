#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace ventrelle::console {

namespace {

constexpr std::size_t kMaxLine = 254;

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Nowhere to report a console that cannot be written to.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool has_output() { return ::fcntl(STDOUT_FILENO, F_GETFD) != -1; }

void clear() {
  if (::isatty(STDOUT_FILENO)) write_all(STDOUT_FILENO, "\x1b[H\x1b[2J");
}

void write_line(const std::string& text) {
  write_all(STDOUT_FILENO, text + '\n');
}

std::string read_line() {
  // Byte by byte, so that nothing after the line is taken from a pipe: the
  // wait for a key must still see what follows.
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    if (line.size() < kMaxLine) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void wait_for_key() {
  termios saved{};
  const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    // A key press becomes readable only outside line mode.
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  pollfd input{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&input, 1, 50);
    if (ready < 0 && errno == EINTR) continue;
    // Readable, at end of input, or no usable input at all: the wait is over.
    if (ready != 0) break;
  }
  if (terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

ConsoleFacts console_facts() { return {}; }

void write_text(Stream stream, const std::string& text) {
  write_all(stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO, text);
}

}  // namespace ventrelle::console
