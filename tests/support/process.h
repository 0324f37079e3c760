// Runs the built program as a child process in a folder of its own, as a
// scheduler or a user would start it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ventrelle::test_support {

struct RunResult {
  int exit_status = -1;  // -1 when killed or timed out
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};
  // The program's own processor time, user and system: what its work cost,
  // however busy the machine was meanwhile.
  std::chrono::milliseconds processor_time{0};
};

// The report's pages say when they were made: runs whose pages are compared
// are all made at this moment (01/01/2027 01:00).
inline constexpr std::int64_t kReportClock = 1798761600;
inline const std::string kReportClockOption =
    "--clock=" + std::to_string(kReportClock);

struct RunOptions {
  std::vector<std::string> arguments;  // after the program's name
  std::string input;                   // written to standard input, then closed
  bool no_input = false;               // standard input at end of input at once
  // Instead of the pipe: standard input from the null device, or none at
  // all (closed), as a scheduler may start the program.
  enum class Stdin { kPipe, kNullDevice, kClosed } stdin_from = Stdin::kPipe;
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8", "TZ=UTC"};
  std::optional<long> file_size_limit;  // RLIMIT_FSIZE
  std::optional<long> data_limit;       // RLIMIT_DATA, the heap's bytes
  std::chrono::milliseconds time_limit{30000};
};

inline RunOptions with_input(std::string input) {
  RunOptions options;
  options.input = std::move(input);
  return options;
}

inline RunOptions without_input() {
  RunOptions options;
  options.no_input = true;
  return options;
}

RunResult run_program(const std::string& program, const RunOptions& options);

// What starts `program` as the tests start it: its arguments (behind Wine
// for the Windows build) and the environment it is given.
struct Launch {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};
Launch launch_of(const std::string& program,
                 std::vector<std::string> environment);

// What Wine needs to find itself and its prefix, and nothing else.
std::vector<std::string> wine_environment();

// A program that serves until destroyed, such as the gateway simulator
// started with `--port 0`: its "listening on ADDRESS:PORT" line is awaited.
class ServingProgram {
 public:
  ServingProgram(const std::string& program,
                 const std::vector<std::string>& arguments);
  ~ServingProgram();
  ServingProgram(const ServingProgram&) = delete;
  ServingProgram& operator=(const ServingProgram&) = delete;
  // "ADDRESS:PORT"; empty when it did not say where it listens in time.
  const std::string& address() const { return address_; }

 private:
  int pid_ = -1;
  std::string address_;
};

// The program under test: the native build, or in the tests labelled
// `windows` (VENTRELLE_TEST_UNDER_WINE set), the Windows build that
// VENTRELLE_TEST_WINDOWS_EXE names, run under Wine.
bool testing_windows_build();

// Whether strace can trace the native program here (it cannot trace one run
// under Wine, nor inside some containers).
bool strace_works();

// How the program ends its console lines.
const std::string& eol();

// A fresh temporary folder holding a copy of the program under test, inside
// a folder named `folder_name` when given; removed with everything in it when
// destroyed.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::string& folder_name = "");
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::string& path() const { return path_; }  // with trailing '/'
  std::string program() const { return path_ + name_; }
  const std::string& name() const { return name_; }
  RunResult run(const RunOptions& options = {}) const {
    return run_program(program(), options);
  }

  void write(const std::string& file, const std::string& bytes) const;
  std::string read(const std::string& file) const;
  bool exists(const std::string& file) const;
  // Names of the files in the folder, except the program, sorted.
  std::vector<std::string> files() const;

  // Puts the folder on a file system of its own with `room` bytes free
  // beside the program (copied anew), so that a test can fill it or make it
  // read-only. False, changing nothing, where this process may not mount.
  bool move_to_small_file_system(std::uintmax_t room);
  bool make_read_only();

 private:
  bool mounted_ = false;
  std::string root_;
  std::string path_;
  std::string name_;
};

std::string read_file(const std::string& path);

// Whether `err` is exactly the program's failure report; its message line in
// `message`.
bool is_failure_report(const std::string& err, std::string& message);

// "WLL_yyyy-mm.txt" of the current UTC month (the tests run with TZ=UTC).
std::string current_monthly_file();

// Returns at once, or, within a test's length of a month change, once the
// new month has begun: a test that then starts a program finds its month's
// file under current_monthly_file() from start to end. Every ProgramFolder
// waits so.
void wait_clear_of_month_change();

}  // namespace ventrelle::test_support
