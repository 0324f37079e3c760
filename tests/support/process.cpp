/*
 * Runs the program under test as a child process and prepares the folder it works in. For
 * run_program, launch_of chooses between starting the program directly and starting it through
 * Wine; run_program then feeds its input, gathers its output and reaps it, while a ServingProgram
 * stays up until its destructor. A ProgramFolder holds its own copy of the program in a temporary
 * directory that it removes at the end. Two environment variables select the Windows build, and
 * with it the program's name and the line ends expected.
 */
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

namespace ventrelle::test_support {

namespace fs = std::filesystem;

namespace {

bool under_wine() {
  return std::getenv("VENTRELLE_TEST_UNDER_WINE") != nullptr;
}

// Null outside Wine even when the path is set, so a non-null result alone tells the other
// functions that the Windows build is tested.
const char* windows_build() {
  return under_wine() ? std::getenv("VENTRELLE_TEST_WINDOWS_EXE") : nullptr;
}

// A Windows-labelled run that names no program skips everything, rather than
// passing on the native program.
class WindowsProgramNamed : public ::testing::Environment {
 public:
  void SetUp() override {
    if (under_wine() && windows_build() == nullptr) {
      GTEST_SKIP() << "No Windows program to test: set "
                      "VENTRELLE_TEST_WINDOWS_EXE to its path.";
    }
  }
};

// Registers the environment during static initialisation, before the tests run. GoogleTest takes
// ownership of the object and deletes it.
[[maybe_unused]] const auto* const windows_program_named =
    ::testing::AddGlobalTestEnvironment(new WindowsProgramNamed);

}  // namespace

std::vector<std::string> wine_environment() {
  std::vector<std::string> environment;
  for (const char* name : {"PATH", "HOME", "WINEPREFIX", "WINESERVER"}) {
    if (const char* value = std::getenv(name)) {
      environment.push_back(std::string(name) + "=" + value);
    }
  }
  // Silences Wine's own debug messages, which would otherwise mix with the program's standard
  // error.
  environment.push_back("WINEDEBUG=-all");
  return environment;
}

bool testing_windows_build() { return windows_build() != nullptr; }

// Traces a real command, because strace can be installed and still be forbidden to trace, as in
// some containers. With the Windows build the answer is false without a run.
bool strace_works() {
  RunOptions options = without_input();
  options.arguments = {"-qq", "-o", "/dev/null", "/bin/true"};
  return !testing_windows_build() &&
         run_program("/usr/bin/strace", options).exit_status == 0;
}

const std::string& eol() {
  static const std::string line_end = testing_windows_build() ? "\r\n" : "\n";
  return line_end;
}

// The program's path is the first argument, or the second after Wine's, and run_program adds the
// options behind it.
Launch launch_of(const std::string& program,
                 std::vector<std::string> environment) {
  Launch launch{{program}, std::move(environment)};
  if (testing_windows_build()) {
    const auto wine = wine_environment();
    launch.environment.insert(launch.environment.end(), wine.begin(),
                              wine.end());
    launch.arguments.insert(launch.arguments.begin(), "/usr/bin/wine");
  }
  return launch;
}

RunResult run_program(const std::string& program, const RunOptions& options) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) ||
      ::pipe2(err, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  // This becomes the child's whole environment: a variable of the tests reaches it only through
  // the options or Wine's list.
  Launch launch = launch_of(program, options.environment);
  std::vector<std::string>& env_copy = launch.environment;
  std::vector<std::string>& arguments = launch.arguments;
  arguments.insert(arguments.end(), options.arguments.begin(),
                   options.arguments.end());
  // execve takes null-ended arrays of pointers into these strings, so the strings and their
  // vectors must not change from here on. Building them before the fork leaves the child little
  // more than system calls to make.
  std::vector<char*> envp;
  for (auto& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The pipes are close-on-exec but the copies made by dup2 are not, so the program inherits no
    // pipe ends beyond its standard streams.
    switch (options.stdin_from) {
      case RunOptions::Stdin::kPipe:
        ::dup2(in[0], 0);
        break;
      case RunOptions::Stdin::kNullDevice:
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        break;
      case RunOptions::Stdin::kClosed:
        ::close(0);
        break;
    }
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // As a scheduler starts it: whatever this process ignores or blocks
    // must not shelter the program.
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Soft and hard limits are equal, so an unprivileged program cannot raise them again. As
    // signals are back at their defaults, writing past the file limit raises SIGXFSZ, which ends a
    // program that does not handle it.
    if (options.file_size_limit) {
      rlimit limit{static_cast<rlim_t>(*options.file_size_limit),
                   static_cast<rlim_t>(*options.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.data_limit) {
      rlimit limit{static_cast<rlim_t>(*options.data_limit),
                   static_cast<rlim_t>(*options.data_limit)};
      ::setrlimit(RLIMIT_DATA, &limit);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);

  ::signal(SIGPIPE, SIG_IGN);
  // With SIGPIPE ignored, a program that ends without reading its input makes this write fail
  // instead of ending the tests. Closing the pipe afterwards is what gives the program its end of
  // input.
  if (!options.no_input && !options.input.empty()) {
    ssize_t ignored =
        ::write(in[1], options.input.data(), options.input.size());
    static_cast<void>(ignored);
  }
  ::close(in[1]);

  RunResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  // Reads what is there; false once nothing more can come from `i`.
  auto drain = [&](int i) {
    char buffer[4096];
    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    ::close(fds[i].fd);
    // A negative descriptor marks the stream as done: poll skips it, and the loop below ends once
    // both are negative.
    fds[i].fd = -1;
    return false;
  };
  int status = 0;
  rusage usage{};
  bool exited = false;
  bool killed = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto spent = std::chrono::steady_clock::now() - start;
    const auto left =
        options.time_limit -
        std::chrono::duration_cast<std::chrono::milliseconds>(spent);
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    // Waits 50 ms at most, so the program's end is noticed below even when the pipes stay open and
    // silent.
    const int ready =
        ::poll(fds, 2, static_cast<int>(std::min<long>(left.count(), 50)));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not only POLLIN: a pipe whose writers are gone may report just POLLHUP,
      // and it takes the read that finds the end to close it.
      if (fds[i].fd >= 0 && fds[i].revents != 0) drain(i);
    }
    // Processes the program started (Wine's services) may keep the pipes
    // open after it ended: once it has, what it wrote is all there.
    if (!exited && ::wait4(pid, &status, WNOHANG, &usage) == pid) {
      exited = true;
      // Non-blocking, so that once the pipe is empty the read fails and drain closes it, instead
      // of waiting on a process that still holds the other end.
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0) continue;
        ::fcntl(fds[i].fd, F_SETFL, O_NONBLOCK);
        while (drain(i)) {
        }
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  // Reaps a program that was killed or that closed its outputs before ending; this also fills in
  // the status and the processor time used below.
  if (!exited) ::wait4(pid, &status, 0, &usage);
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  const auto spent = [](const timeval& time) {
    return std::chrono::seconds(time.tv_sec) +
           std::chrono::microseconds(time.tv_usec);
  };
  result.processor_time = std::chrono::duration_cast<std::chrono::milliseconds>(
      spent(usage.ru_utime) + spent(usage.ru_stime));
  // A program ended by a signal or by the time limit leaves exit_status as it was initialised. A
  // failed execve shows as 127.
  if (!killed && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

// Starts the program with the tests' own environment and waits for its first line. From "listening
// on X" it keeps X as the address; another line, an early end or ten seconds without a full line
// leave address_ as it was.
ServingProgram::ServingProgram(const std::string& program,
                               const std::vector<std::string>& arguments) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const std::string listening = "listening on ";
  std::string said;
  // The line may arrive in several reads, which share one deadline rather than getting ten seconds
  // each.
  while (said.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{out[0], POLLIN, 0};
    if (left.count() <= 0 ||
        ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    char buffer[256];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const auto end = said.find_first_of("\r\n");
  if (said.rfind(listening, 0) == 0 && end != std::string::npos) {
    address_ = said.substr(listening.size(), end - listening.size());
  }
}

ServingProgram::~ServingProgram() {
  // After a failed fork pid_ is -1, and kill with -1 would signal every process the user is
  // allowed to signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

// Monthly file names carry the UTC month, so a test running across its change could look for the
// wrong file. With 70 seconds left this sleeps 71, into the new month; with 90 or more it returns
// at once.
void wait_clear_of_month_change() {
  constexpr std::time_t kLongestTest = 90;
  const std::time_t now = std::time(nullptr);
  std::tm next{};
  ::gmtime_r(&now, &next);
  // Without the day set to 1, 31 January plus a month would be normalised by timegm into March.
  // Month 12, reached from December, becomes January of the next year.
  next.tm_mday = 1;
  next.tm_hour = next.tm_min = next.tm_sec = 0;
  ++next.tm_mon;
  const std::time_t left = ::timegm(&next) - now;
  if (left < kLongestTest) ::sleep(static_cast<unsigned>(left + 1));
}

ProgramFolder::ProgramFolder(const std::string& folder_name)
    : name_(testing_windows_build() ? "ventrelle.exe" : "ventrelle") {
  wait_clear_of_month_change();
  std::string pattern =
      (fs::temp_directory_path() / "ventrelle-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  // mkdtemp has put the real name into pattern. root_ is what the destructor removes, path_ where
  // the program lives; both end in "/" so that file names can be appended directly.
  root_ = pattern + "/";
  path_ = root_;
  if (!folder_name.empty()) {
    path_ += folder_name + "/";
    fs::create_directory(path_);
  }
  const char* windows = windows_build();
  fs::copy_file(windows != nullptr ? windows : VENTRELLE_EXE, path_ + name_);
}

ProgramFolder::~ProgramFolder() {
  // A mount point cannot be removed, so the unmount comes first; MNT_DETACH lets it succeed even
  // while something still uses the mount.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void ProgramFolder::write(const std::string& file,
                          const std::string& bytes) const {
  std::ofstream(path_ + file, std::ios::binary) << bytes;
}

std::string ProgramFolder::read(const std::string& file) const {
  return read_file(path_ + file);
}

bool ProgramFolder::exists(const std::string& file) const {
  return fs::exists(path_ + file);
}

std::vector<std::string> ProgramFolder::files() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    const std::string name = entry.path().filename().string();
    if (name != name_) names.push_back(name);
  }
  // Directory order is unspecified; sorting lets a test compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

bool ProgramFolder::move_to_small_file_system(std::uintmax_t room) {
  const char* windows = windows_build();
  const std::string program = windows != nullptr ? windows : VENTRELLE_EXE;
  const std::uintmax_t size = fs::file_size(program) + room + 4096;
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
              ("size=" + std::to_string(size)).c_str()) != 0) {
    return false;
  }
  // Set before the copy, so the destructor unmounts even if copying throws. The new mount hides
  // what the folder held, which is why the program is copied again.
  mounted_ = true;
  fs::copy_file(program, path_ + name_);
  return true;
}

bool ProgramFolder::make_read_only() {
  // A remount replaces the mount's flags, so those of the first mount are given again beside the
  // read-only one.
  return mounted_ &&
         ::mount(nullptr, path_.c_str(), nullptr,
                 MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

// The whole of `err` must match: the address line, a class name with its message, any number of
// indented addresses and an empty line. `message` gets the text after the class name and colon,
// and is left untouched when nothing matches.
bool is_failure_report(const std::string& err, std::string& message) {
  const std::regex report("An unhandled exception occurred at \\$[0-9A-F]{8}:" +
                          eol() + "[A-Za-z]+: ([^\r\n]*)" + eol() +
                          "(  \\$[0-9A-F]{8}" + eol() + ")*" + eol());
  std::smatch match;
  if (!std::regex_match(err, match, report)) return false;
  message = match[1].str();
  return true;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string current_monthly_file() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char name[32];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 give "WLL_2024-03.txt".
  std::snprintf(name, sizeof name, "WLL_%04d-%02d.txt", utc.tm_year + 1900,
                utc.tm_mon + 1);
  return name;
}

}  // namespace ventrelle::test_support
