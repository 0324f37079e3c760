/*
 * Runs a helper program that holds a file open, with pipes on its standard input and output. The
 * constructor forks it and waits for its first line, which must start with "held" to count as
 * success. Closing the input pipe asks it to let go, after which release() reaps it.
 */
#include "support/held_open.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "support/process.h"

namespace ventrelle::test_support {

namespace {

std::string holder_program() {
  const char* program = std::getenv("VENTRELLE_TEST_WINDOWS_EXE");
  if (program == nullptr) return "";
  const std::string path = program;
  // "/a/b/app.exe" gives "/a/b/tools/hold-open.exe"; without a slash, npos + 1 wraps to 0 and the
  // prefix is empty.
  return path.substr(0, path.find_last_of('/') + 1) + "tools/hold-open.exe";
}

}  // namespace

HeldOpen::HeldOpen(const std::string& path) {
  const std::string program = holder_program();
  int in[2], out[2];
  if (program.empty() || ::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) {
    return;
  }
  std::string windows_path = "Z:" + path;
  std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
  Launch launch = launch_of(program, {});
  launch.arguments.push_back(windows_path);
  std::vector<char*> argv, envp;
  for (auto& a : launch.arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : launch.environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  std::string said;
  pollfd ready{out[0], POLLIN, 0};
  char buffer[64];
  ssize_t n;
  // The line may come in pieces; end of output or 20 silent seconds stops the wait.
  while (said.find('\n') == std::string::npos &&
         ::poll(&ready, 1, 20000) == 1 &&
         (n = ::read(out[0], buffer, sizeof buffer)) > 0) {
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  held_ = said.rfind("held", 0) == 0;
}

HeldOpen::~HeldOpen() { release(); }

void HeldOpen::release() {
  if (pid_ <= 0) return;
  ::close(input_);
  ::waitpid(pid_, nullptr, 0);
  // Makes a second call, such as the destructor's, do nothing.
  pid_ = -1;
}

}  // namespace ventrelle::test_support
