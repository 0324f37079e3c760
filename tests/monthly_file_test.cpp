// What a run may and may not do to the monthly file: the file operations
// directly, then the whole program under a full disk and concurrent starts.

#include "recordfile/monthly_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "failure/failure.h"
#include "platform/files.h"
#include "support/fake_gateway.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

using ::testing::StartsWith;

const std::string kHeader = "HEADER\r\n";
const std::string kLine = "line;\r\n";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

TEST(MonthlyFile, NameComesFromTheLocalDate) {
  EXPECT_EQ(monthly_file_name({2026, 3}), "WLL_2026-03.txt");
  EXPECT_EQ(monthly_file_name({2031, 12}), "WLL_2031-12.txt");
}

TEST(MonthlyFile, NewFileGetsHeaderAndLineAndLaterRunsOnlyALine) {
  ProgramFolder folder;
  const std::string path = folder.path() + "WLL_2026-12.txt";
  record_in_monthly_file(
      path, [] { return kHeader; }, kLine);
  EXPECT_EQ(read_file(path), kHeader + kLine);
  record_in_monthly_file(
      path, []() -> std::string { throw std::logic_error("not needed"); },
      kLine);
  EXPECT_EQ(read_file(path), kHeader + kLine + kLine);
  EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_2026-12.txt"});
}

TEST(MonthlyFile, LineStartsALineOfItsOwnWhateverTheFileEndsWith) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"empty", "", kLine},
      {"a whole line", "old;\r\n", "old;\r\n" + kLine},
      {"a line ended by LF alone", "old;\n", "old;\n" + kLine},
      {"a line cut before its LF", "old;\r", "old;\r\n" + kLine},
      {"part of a line", "old;12.", "old;12.\r\n" + kLine},
      {"one byte", "o", "o\r\n" + kLine},
      {"zeros a power cut left", std::string("old;\0\0", 6),
       std::string("old;\0\0\r\n", 8) + kLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder;
    folder.write("WLL_2026-12.txt", c.before);
    record_in_monthly_file(
        folder.path() + "WLL_2026-12.txt", [] { return kHeader; }, kLine);
    EXPECT_EQ(folder.read("WLL_2026-12.txt"), c.after);
  }
}

TEST(MonthlyFile, FailingHeaderLeavesNoFile) {
  ProgramFolder folder;
  EXPECT_THROW(
      record_in_monthly_file(
          folder.path() + "WLL_2026-12.txt",
          []() -> std::string { throw DocumentError("no lsid"); }, kLine),
      DocumentError);
  EXPECT_EQ(folder.files(), std::vector<std::string>{});
}

TEST(MonthlyFile, MissingFolderIsAnInputOutputError) {
  ProgramFolder folder;
  try {
    record_in_monthly_file(
        folder.path() + "gone/WLL_2026-12.txt", [] { return kHeader; }, kLine);
    FAIL() << "no failure";
  } catch (const IoError& e) {
    EXPECT_EQ(e.message(), "File not found");
  }
}

TEST(MonthlyFile, ConcurrentCreationKeepsOneHeaderAndEveryLine) {
  ProgramFolder folder;
  const std::string path = folder.path() + "WLL_2026-12.txt";
  std::vector<std::thread> runs;
  for (int i = 0; i < 16; ++i) {
    runs.emplace_back([&] {
      record_in_monthly_file(
          path, [] { return kHeader; }, kLine);
    });
  }
  for (auto& run : runs) run.join();
  const std::string file = read_file(path);
  EXPECT_THAT(file, StartsWith(kHeader));
  EXPECT_EQ(count(file, kHeader), 1u);
  EXPECT_EQ(count(file, kLine), 16u);
  EXPECT_EQ(file.size(), kHeader.size() + 16 * kLine.size());
  EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_2026-12.txt"});
}

TEST(MonthlyFile, SecondNameLeftByAKilledCreationGoesAtTheNextCreation) {
  ProgramFolder folder;
  folder.write("WLL_2026-11.txt", kHeader + kLine);
  // As young as the file itself, which appends keep young.
  ASSERT_EQ(::link((folder.path() + "WLL_2026-11.txt").c_str(),
                   (folder.path() + "WLL_2026-11.txt.tmp4242_0").c_str()),
            0);
  record_in_monthly_file(
      folder.path() + "WLL_2026-12.txt", [] { return kHeader; }, kLine);
  EXPECT_EQ(folder.files(),
            (std::vector<std::string>{"WLL_2026-11.txt", "WLL_2026-12.txt"}));
  EXPECT_EQ(folder.read("WLL_2026-11.txt"), kHeader + kLine);
}

// Whether strace can trace and inject faults here (ptrace may be denied).
bool strace_works() {
  RunOptions options = without_input();
  options.arguments = {"-qq", "-o", "/dev/null", "/bin/true"};
  return !testing_windows_build() &&
         run_program("/usr/bin/strace", options).exit_status == 0;
}

TEST(MonthlyFile, RunKilledRightAfterCreatingTheFileLeavesNoSecondName) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  FakeGateway gateway(close_delimited(
      read_file(std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  // Killed at the first name it removes: where a hard link put the file in
  // place, the temporary name it was written under.
  RunOptions options = without_input();
  options.arguments = {"-f", "-qq", "-o", "/dev/null",
                       "-e", "trace=unlink,unlinkat",
                       "-e", "inject=unlink,unlinkat:signal=KILL",
                       folder.program()};
  const RunResult run = run_program("/usr/bin/strace", options);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(folder.files(), (std::vector<std::string>{current_monthly_file(),
                                                      "WLL_Config.txt"}));
}

// The signals blocked for thread `tid` of this process, as the kernel shows
// them.
sigset_t blocked_in(pid_t tid) {
  sigset_t blocked;
  sigemptyset(&blocked);
  const std::string status =
      read_file("/proc/self/task/" + std::to_string(tid) + "/status");
  const auto at = status.find("SigBlk:");
  if (at == std::string::npos) return blocked;
  const unsigned long long mask =
      std::stoull(status.substr(at + 7), nullptr, 16);
  for (int signal = 1; signal < 64; ++signal) {
    if (mask & (1ull << (signal - 1))) sigaddset(&blocked, signal);
  }
  return blocked;
}

// Stops a write in the middle: the second page of the bytes is filled only
// when the test says so, and the writing thread waits in the kernel until
// then.
class HalfWrittenBytes {
 public:
  HalfWrittenBytes() {
    page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    fd_ = static_cast<int>(::syscall(SYS_userfaultfd, O_CLOEXEC));
    if (fd_ < 0) return;
    uffdio_api api{UFFD_API, 0, 0};
    void* memory = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (::ioctl(fd_, UFFDIO_API, &api) != 0 || memory == MAP_FAILED) return;
    memory_ = static_cast<char*>(memory);
    std::fill(memory_, memory_ + page_, 'x');
    uffdio_register region{};
    region.range = {reinterpret_cast<std::uintptr_t>(memory_ + page_), page_};
    region.mode = UFFDIO_REGISTER_MODE_MISSING;
    ready_ = ::ioctl(fd_, UFFDIO_REGISTER, &region) == 0;
  }
  ~HalfWrittenBytes() {
    if (memory_ != nullptr) ::munmap(memory_, 2 * page_);
    if (fd_ >= 0) ::close(fd_);
  }
  bool ready() const { return ready_; }
  std::string_view bytes() const { return {memory_, 2 * page_}; }

  // Waits (five seconds at most) until a write has stopped at the missing
  // page, then lets it go on.
  bool stopped_then_resumed() {
    pollfd wait{fd_, POLLIN, 0};
    uffd_msg message{};
    const bool seen = ::poll(&wait, 1, 5000) == 1 &&
                      ::read(fd_, &message, sizeof message) == sizeof message;
    if (seen) stopped();
    // Filled in any case, so that no write is left waiting.
    std::vector<char> page(page_, 'y');
    uffdio_copy copy{};
    copy.dst = reinterpret_cast<std::uintptr_t>(memory_ + page_);
    copy.src = reinterpret_cast<std::uintptr_t>(page.data());
    copy.len = page_;
    return ::ioctl(fd_, UFFDIO_COPY, &copy) == 0 && seen;
  }
  std::function<void()> stopped = [] {};

 private:
  std::size_t page_ = 0;
  int fd_ = -1;
  char* memory_ = nullptr;
  bool ready_ = false;
};

TEST(MonthlyFile, SignalsThatEndARunWaitWhileAFileIsHalfWritten) {
  struct Case {
    const char* what;
    std::function<void(const std::string&, std::string_view)> write;
  };
  const Case cases[] = {
      {"appending",
       [](const std::string& path, std::string_view bytes) {
         std::FILE* file = std::fopen(path.c_str(), "wb");
         std::fclose(file);
         files::append_to_existing(path, bytes);
       }},
      {"creating",
       [](const std::string& path, std::string_view bytes) {
         files::create_new(path, bytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HalfWrittenBytes bytes;
    if (!bytes.ready()) GTEST_SKIP() << "userfaultfd is not available here";
    ProgramFolder folder;
    const std::string path = folder.path() + "WLL_2026-12.txt";
    std::promise<pid_t> writer_id;
    sigset_t after{};
    std::thread writer([&] {
      writer_id.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
      c.write(path, bytes.bytes());
      ::pthread_sigmask(SIG_BLOCK, nullptr, &after);
    });
    const pid_t tid = writer_id.get_future().get();
    sigset_t during{};
    bytes.stopped = [&] { during = blocked_in(tid); };
    const bool resumed = bytes.stopped_then_resumed();
    writer.join();
    ASSERT_TRUE(resumed);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
      EXPECT_TRUE(sigismember(&during, signal)) << signal;
      EXPECT_FALSE(sigismember(&after, signal)) << signal;
    }
    EXPECT_EQ(read_file(path), std::string(bytes.bytes()));
  }
}

std::string fixture(const std::string& name) {
  return read_file(std::string(GATEWAY_FIXTURES) + "/" + name);
}

TEST(MonthlyFileRun, FullDiskLeavesTheFileAsItWas) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "a file size limit stops Wine itself, not the program";
  }
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  // Room for some bytes, the line end of a cut line too, but not the line.
  for (const std::string before :
       {"existing header\r\nexisting line\r\n", "existing header\r\ncut"}) {
    SCOPED_TRACE(before);
    ProgramFolder folder;
    folder.write("WLL_Config.txt", gateway.address() + "\r\n");
    folder.write(current_monthly_file(), before);

    RunOptions options;
    options.no_input = true;
    options.file_size_limit = static_cast<long>(before.size()) + 20;
    const RunResult run = folder.run(options);
    EXPECT_EQ(run.exit_status, 217);
    EXPECT_THAT(run.err, StartsWith("An unhandled exception occurred at $"));
    EXPECT_THAT(run.err, ::testing::HasSubstr(": Disk Full\n"));
    EXPECT_EQ(folder.read(current_monthly_file()), before);
  }
}

TEST(MonthlyFileRun, FullDiskCreatesNoFile) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "a file size limit stops Wine itself, not the program";
  }
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  RunOptions options;
  options.no_input = true;
  options.file_size_limit = 300;
  const RunResult run = folder.run(options);
  EXPECT_EQ(run.exit_status, 217);
  EXPECT_THAT(run.err, ::testing::HasSubstr(": Disk Full\n"));
  EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_Config.txt"});
}

TEST(MonthlyFileRun, FailingDocumentChangesNoFile) {
  FakeGateway gateway(
      close_delimited(R"({"data":{"ts":1593335885,"conditions":[)"
                      R"({"data_structure_type":3,"bar_trend":0.1}]}})"));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  // The header would need the barometer's lsid: nothing may be created.
  RunResult run = folder.run(without_input());
  EXPECT_EQ(run.exit_status, 217);
  EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_Config.txt"});

  // An existing file needs no header, so the line is recorded.
  folder.write(current_monthly_file(), "old\r\n");
  run = folder.run(without_input());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_THAT(folder.read(current_monthly_file()), StartsWith("old\r\n"));
}

TEST(MonthlyFileRun, ConcurrentFirstRunsWriteOneHeaderAndEveryLine) {
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  constexpr int kRuns = 32;
  std::vector<std::future<RunResult>> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::async(std::launch::async,
                              [&] { return folder.run(without_input()); }));
  }
  for (auto& run : runs) EXPECT_EQ(run.get().exit_status, 0);

  const std::string file = folder.read(current_monthly_file());
  EXPECT_EQ(count(file, "Date/Heure"), 1u);
  // Seven header lines, then one complete line per run.
  EXPECT_EQ(count(file, "\r\n"), 7u + kRuns);
  EXPECT_EQ(count(file, "\n"), 7u + kRuns);
  // Every run recorded the same document: each line is the same, whole.
  const std::string golden =
      read_file(std::string(TEST_FIXTURES) + "/golden/two-iss-baro-indoor.txt");
  const std::string line =
      golden.substr(golden.rfind("\r\n", golden.size() - 3) + 2);
  EXPECT_EQ(count(file, line), static_cast<std::size_t>(kRuns));
  EXPECT_EQ(folder.files(), (std::vector<std::string>{current_monthly_file(),
                                                      "WLL_Config.txt"}));
}

}  // namespace
}  // namespace ventrelle::test_support
