// What a run may and may not do to the monthly file: the file operations
// directly, then the whole program under a full disk and concurrent starts.

#include "recordfile/monthly_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "failure/failure.h"
#include "platform/files.h"
#include "recordfile/header_block.h"
#include "support/fake_gateway.h"
#include "support/held_open.h"
#include "support/kept_lines.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

using ::testing::StartsWith;
using namespace std::chrono_literals;

const std::string kHeader = "HEADER\r\n";
const std::string kLine = "line;\r\n";

// Counts occurrences that do not overlap, since each search resumes after the last match. The text
// looked for must not be empty, or the search would never move on.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

// The program of `folder` run under strace with `arguments`.
RunResult run_traced(const ProgramFolder& folder,
                     std::vector<std::string> arguments) {
  // The caller's arguments come after the defaults, so a later "-o" replaces /dev/null as the
  // place of the trace. "-f" follows child processes, and strace passes on the exit status of the
  // program it ran.
  RunOptions options = without_input();
  options.arguments = {"-f", "-qq", "-o", "/dev/null"};
  options.arguments.insert(options.arguments.end(), arguments.begin(),
                           arguments.end());
  options.arguments.push_back(folder.program());
  // The sanitized build's leak check cannot work under a tracer.
  options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  return run_program("/usr/bin/strace", options);
}

// The second call gives a header function that throws, which proves that the header is not asked
// for when the file already has a line. The final listing shows that no temporary name stays
// behind.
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

// A line that is not ended gets its end first, and a file with no line yet gets the header before
// the run's line. Existing bytes are never rewritten, so each expected text begins with the old
// one.
TEST(MonthlyFile, LineStartsALineOfItsOwnWhateverTheFileEndsWith) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  // Only what is missing is added: "old;\r" gets a lone "\n", while "old;12." gets "\r\n". Zeros
  // count as part of a line, so the 6 bytes become 8 before the new line. A lone byte-order mark
  // needs no line end, but spaces and tabs do, and both are followed by the header.
  const Case cases[] = {
      // As a run killed while creating it under its own name leaves it.
      {"empty", "", kHeader + kLine},
      {"a whole line", "old;\r\n", "old;\r\n" + kLine},
      {"a line ended by LF alone", "old;\n", "old;\n" + kLine},
      {"a line cut before its LF", "old;\r", "old;\r\n" + kLine},
      {"part of a line", "old;12.", "old;12.\r\n" + kLine},
      {"one byte", "o", "o\r\n" + kLine},
      {"zeros a power cut left", std::string("old;\0\0", 6),
       std::string("old;\0\0\r\n", 8) + kLine},
      // Emptied by hand and saved by an editor: no line yet.
      {"only a byte-order mark", "\xEF\xBB\xBF",
       "\xEF\xBB\xBF" + kHeader + kLine},
      {"only line ends", "\r\n\r\n", "\r\n\r\n" + kHeader + kLine},
      {"only spaces and tabs", " \t ", " \t \r\n" + kHeader + kLine},
      {"a byte-order mark and a line end", "\xEF\xBB\xBF\r\n",
       "\xEF\xBB\xBF\r\n" + kHeader + kLine},
      {"a byte-order mark and a line", "\xEF\xBB\xBFold;\r\n",
       "\xEF\xBB\xBFold;\r\n" + kLine},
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

// Lines that could not be added earlier wait in files beside the month's own. This run's line must
// come after those of its month, or the file would no longer be in the order of the readings.
TEST(MonthlyFile, PendingLinesGoToTheirOwnMonthsFileInTheirOrder) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  const std::string month = "WLL_2026-12.txt";
  const std::string pending = "WLL_2026-12.txt.pending";
  struct Case {
    const char* what;
    Files before;
    Files after;
  };
  // The kept file without a number goes first, then the numbered ones by their 20 digits, whatever
  // order they were written in here. Names with 19 digits, with a letter among the digits or with
  // month 13 are left alone. An earlier month receives its kept lines but not the run's line; if
  // its file is gone, its lines stay kept, whereas this month's file is created anew.
  const Case cases[] = {
      {"this month's",
       {{month, kHeader + "old;\r\n"}, {pending, "p1;\r\np2;\r\n"}},
       {{month, kHeader + "old;\r\np1;\r\np2;\r\n" + kLine}}},
      {"this month's, the last one cut",
       {{month, kHeader}, {pending, "p1;\r\np2"}},
       {{month, kHeader + "p1;\r\np2\r\n" + kLine}}},
      {"this month's, empty",
       {{month, kHeader}, {pending, ""}},
       {{month, kHeader + kLine}}},
      {"this month's, its file gone",
       {{pending, "p1;\r\n"}},
       {{month, kHeader + "p1;\r\n" + kLine}}},
      {"this month's, each in a file of its own",
       {{month, kHeader},
        {month + ".01798761600000000002.pending", "p3;\r\n"},
        {pending, "p1;\r\n"},
        {month + ".01798761600000000001.pending", "p2;\r\n"}},
       {{month, kHeader + "p1;\r\np2;\r\np3;\r\n" + kLine}}},
      {"this month's, each in a file of its own, its file gone",
       {{month + ".01798761600000000002.pending", "p2;\r\n"},
        {month + ".01798761600000000001.pending", "p1;\r\n"}},
       {{month, kHeader + "p1;\r\np2;\r\n" + kLine}}},
      {"files named otherwise",
       {{month, kHeader},
        {month + ".1798761600000000001.pending", "x;\r\n"},
        {month + ".0179876160000000000x.pending", "x;\r\n"},
        {"WLL_2026-13.txt.pending", "x;\r\n"}},
       {{month, kHeader + kLine},
        {month + ".1798761600000000001.pending", "x;\r\n"},
        {month + ".0179876160000000000x.pending", "x;\r\n"},
        {"WLL_2026-13.txt.pending", "x;\r\n"}}},
      {"the month before's",
       {{"WLL_2026-11.txt", kHeader + "old;\r\n"},
        {"WLL_2026-11.txt.pending", "p1;\r\n"},
        {"WLL_2026-11.txt.01798761600000000001.pending", "p2;\r\n"}},
       {{"WLL_2026-11.txt", kHeader + "old;\r\np1;\r\np2;\r\n"},
        {month, kHeader + kLine}}},
      {"of a month whose file is gone",
       {{"WLL_2026-10.txt.pending", "p1;\r\n"}},
       {{"WLL_2026-10.txt.pending", "p1;\r\n"}, {month, kHeader + kLine}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder;
    for (const auto& [name, bytes] : c.before) folder.write(name, bytes);
    // An empty result means there is nothing to tell the user.
    EXPECT_EQ(record_in_monthly_file(
                  folder.path() + month, [] { return kHeader; }, kLine),
              "");
    Files after;
    for (const std::string& name : folder.files()) {
      after.emplace_back(name, folder.read(name));
    }
    // Both lists are sorted because the rows are not written in the order of the folder listing;
    // only names and contents matter.
    std::sort(after.begin(), after.end());
    Files expected = c.after;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
  }
}

// The note beside the month's file says, for each kept file, how long the month's file is once its
// lines are in. With it a later run can tell lines already added from those still to add, so a
// kill at any of these points neither doubles nor loses a line.
TEST(MonthlyFile, KeptLinesAreAddedOnceWhereARunWasKilledAddingThem) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  const std::string month = "WLL_2026-12.txt";
  const std::string note = month + ".adding";
  const std::string first = month + ".pending";
  const std::string second = month + ".01798761600000000001.pending";
  const std::string added = kHeader + "p1;\r\np2;\r\n";
  // The header's 8 bytes and the 5 of "p1;\r\n" make 13.
  const std::string at_p1 = std::to_string(kHeader.size() + 5);
  // A further 5 bytes for "p2;\r\n" make 18.
  const std::string at_p2 = std::to_string(added.size());
  struct Case {
    const char* what;
    Files before;
    std::string after;
  };
  // In the first row the file is 25 bytes long and has both lines ending at 13 and 18, so the kept
  // files are only removed. Length alone does not decide: in the row where other lines came, the
  // file has 27 bytes, but bytes 13 to 18 hold "line;" and so p2 is still added. In the last row
  // the note names the month's own file, which must be neither removed nor taken for kept lines.
  const Case cases[] = {
      {"killed before removing them",
       {{month, added + kLine},
        {first, "p1;\r\n"},
        {second, "p2;\r\n"},
        {note, at_p1 + " " + first + "\n" + at_p2 + " " + second + "\n"}},
       added + kLine + kLine},
      {"killed after removing the first",
       {{month, added + kLine},
        {second, "p2;\r\n"},
        {note, at_p1 + " " + first + "\n" + at_p2 + " " + second + "\n"}},
       added + kLine + kLine},
      {"killed before adding them",
       {{month, kHeader},
        {first, "p1;\r\n"},
        {second, "p2;\r\n"},
        {note, at_p1 + " " + first + "\n" + at_p2 + " " + second + "\n"}},
       added + kLine},
      {"cut back after the first",
       {{month, kHeader + "p1;\r\n"},
        {second, "p2;\r\n"},
        {note, at_p1 + " " + first + "\n" + at_p2 + " " + second + "\n"}},
       added + kLine},
      {"its note left after other lines came",
       {{month, kHeader + "p1;\r\n" + kLine + kLine},
        {second, "p2;\r\n"},
        {note, at_p1 + " " + first + "\n" + at_p2 + " " + second + "\n"}},
       kHeader + "p1;\r\n" + kLine + kLine + "p2;\r\n" + kLine},
      {"a note that means nothing",
       {{month, kHeader},
        {first, "p1;\r\n"},
        {note, "x\n12 \n" + at_p1 + " WLL_2026-12.txt\n-1 " + first}},
       kHeader + "p1;\r\n" + kLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder;
    for (const auto& [name, bytes] : c.before) folder.write(name, bytes);
    EXPECT_EQ(record_in_monthly_file(
                  folder.path() + month, [] { return kHeader; }, kLine),
              "");
    EXPECT_EQ(folder.read(month), c.after);
    // The note goes too, along with the kept files, even when it made no sense.
    EXPECT_EQ(folder.files(), std::vector<std::string>{month});
  }
}

TEST(MonthlyFile, MoreKeptFilesThanAreOpenAtOnceGoInTheirOrder) {
  // Fewer open files than kept ones, as a month of runs under a held file
  // makes.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  // Only the soft limit is lowered. The hard one stays, so the old value can be set again, and
  // taking the smaller of the two never raises a limit that was already below 512.
  rlimit fewer = before;
  fewer.rlim_cur = std::min<rlim_t>(before.rlim_cur, 512);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &fewer), 0);
  // Puts the limit back on every way out, including a failed ASSERT, which returns from the test.
  // Declared before the folder, it is destroyed after it, so the clean-up of the folder still runs
  // under the lower limit.
  struct Restored {
    rlimit limit;
    ~Restored() { ::setrlimit(RLIMIT_NOFILE, &limit); }
  } restored{before};
  ProgramFolder folder;
  const std::string month = "WLL_2026-12.txt";
  folder.write(month, kHeader);
  std::string lines;
  for (int i = 1; i <= 1500; ++i) {
    std::string digits = std::to_string(i);
    // Pads to 20 digits, so that 1500 gets 16 zeros in front. Without padding, "10" would sort
    // before "2" and the lines would not come back in the order they were made.
    digits.insert(0, 20 - digits.size(), '0');
    const std::string line = std::to_string(i) + ";\r\n";
    folder.write(month + "." + digits + ".pending", line);
    lines += line;
  }
  EXPECT_EQ(record_in_monthly_file(
                folder.path() + month, [] { return kHeader; }, kLine),
            "");
  // All 1500 lines must be there in numerical order, before the run's own.
  EXPECT_EQ(folder.read(month), kHeader + lines + kLine);
  EXPECT_EQ(folder.files(), std::vector<std::string>{month});
}

// A folder standing under the file's name makes the file impossible to open for writing. The
// failure concerns the ended month alone: it is reported in the returned text and not thrown, and
// the run's line still reaches its own month.
TEST(MonthlyFile, AnEndedMonthThatCannotTakeItsLinesKeepsThemPending) {
  ProgramFolder folder;
  const std::string month = "WLL_2026-12.txt";
  std::filesystem::create_directory(folder.path() + "WLL_2026-11.txt");
  folder.write("WLL_2026-11.txt.pending", "p1;\r\n");
  EXPECT_EQ(record_in_monthly_file(
                folder.path() + month, [] { return kHeader; }, kLine),
            "Fichier inaccessible : WLL_2026-11.txt (Access denied) ; les "
            "lignes gardees pour WLL_2026-11.txt y seront ajoutees au "
            "prochain lancement.\n");
  EXPECT_EQ(folder.read(month), kHeader + kLine);
  EXPECT_EQ(folder.read("WLL_2026-11.txt.pending"), "p1;\r\n");
}

// The ended month's file holds no line yet and this answer lists no station:
// its lines wait, and the run's line, in its own month, is told of no more.
TEST(MonthlyFile, AnEndedMonthThatNeedsAHeaderThisAnswerCannotTitleWaits) {
  ProgramFolder folder;
  const std::string month = "WLL_2026-12.txt";
  // This month already has its header, so the header function that throws can be called only for
  // the ended month.
  folder.write(month, kHeader);
  folder.write("WLL_2026-11.txt", "");
  folder.write("WLL_2026-11.txt.pending", "p1;\r\n");
  EXPECT_EQ(
      record_in_monthly_file(
          folder.path() + month,
          []() -> std::string { throw NothingToTitle("no station"); }, kLine),
      "Aucune station dans la reponse pour l'en-tete de WLL_2026-11.txt "
      "; les lignes gardees pour WLL_2026-11.txt y seront ajoutees au "
      "prochain lancement.\n");
  EXPECT_EQ(folder.read(month), kHeader + kLine);
  EXPECT_EQ(folder.read("WLL_2026-11.txt"), "");
  EXPECT_EQ(folder.read("WLL_2026-11.txt.pending"), "p1;\r\n");
}

// The error of the header function reaches the caller unchanged, and neither the file nor a
// temporary one is left in the folder.
TEST(MonthlyFile, FailingHeaderLeavesNoFile) {
  ProgramFolder folder;
  EXPECT_THROW(
      record_in_monthly_file(
          folder.path() + "WLL_2026-12.txt",
          []() -> std::string { throw DocumentError("no lsid"); }, kLine),
      DocumentError);
  EXPECT_EQ(folder.files(), std::vector<std::string>{});
}

// A missing folder is reported as an IoError with this text. FAIL covers the case in which the
// call returns without throwing.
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

// Sixteen threads race to create one file. One of them puts the header in, and those that come
// second must append to what they find instead of replacing it.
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
  // The size, 8 + 16 * 7 = 120 bytes, also rules out stray bytes that the counts alone would not
  // notice.
  EXPECT_EQ(file.size(), kHeader.size() + 16 * kLine.size());
  EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_2026-12.txt"});
}

// The left-over name is a hard link to the finished file of another month, so removing it takes
// away a name and not the data. It has to go on account of its form, since its age tells nothing.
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
TEST(MonthlyFile, RunKilledRightAfterCreatingTheFileLeavesNoSecondName) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  FakeGateway gateway(close_delimited(
      read_file(std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  // Killed at the first name it removes: where a hard link put the file in
  // place, the temporary name it was written under.
  const RunResult run =
      run_traced(folder, {"-e", "trace=unlink,unlinkat", "-e",
                          "inject=unlink,unlinkat:signal=KILL"});
  // The first attempt to remove a name would have killed the run, so a status of 0 shows that it
  // put the file in place without removing any.
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(folder.files(), (std::vector<std::string>{current_monthly_file(),
                                                      "WLL_Config.txt"}));
}

// The signals blocked for thread `tid` of this process, as the kernel shows
// them.
sigset_t blocked_in(pid_t tid) {
  // Filled from the "SigBlk:" field, a hexadecimal mask in which signal n is bit n - 1: SIGTERM,
  // number 15, is 0x4000. If the field is not found, the set stays empty, and a check that a
  // signal is blocked then fails.
  sigset_t blocked;
  sigemptyset(&blocked);
  const std::string status =
      read_file("/proc/self/task/" + std::to_string(tid) + "/status");
  const auto at = status.find("SigBlk:");
  if (at == std::string::npos) return blocked;
  // 7 is the length of "SigBlk:"; stoull skips the blank that follows it.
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
  // Leaves ready_ false if any step fails, so that the test can skip where the kernel refuses this
  // facility. The flag is set last, once the second page is being watched.
  HalfWrittenBytes() {
    page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    fd_ = static_cast<int>(::syscall(SYS_userfaultfd, O_CLOEXEC));
    if (fd_ < 0) return;
    // The kernel wants this handshake on a new descriptor before it accepts a registration.
    uffdio_api api{UFFD_API, 0, 0};
    void* memory = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (::ioctl(fd_, UFFDIO_API, &api) != 0 || memory == MAP_FAILED) return;
    memory_ = static_cast<char*>(memory);
    // Writing to the first page makes it present. The second must stay untouched, because the
    // first access to it is the event waited for.
    std::fill(memory_, memory_ + page_, 'x');
    uffdio_register region{};
    region.range = {reinterpret_cast<std::uintptr_t>(memory_ + page_), page_};
    // In this mode an access to a page that has no memory yet is reported on fd_, and the thread
    // making it sleeps until the page is supplied.
    region.mode = UFFDIO_REGISTER_MODE_MISSING;
    ready_ = ::ioctl(fd_, UFFDIO_REGISTER, &region) == 0;
  }
  ~HalfWrittenBytes() {
    if (memory_ != nullptr) ::munmap(memory_, 2 * page_);
    if (fd_ >= 0) ::close(fd_);
  }
  bool ready() const { return ready_; }
  // Whoever reads the second half before the page is filled is suspended, so the testing thread
  // may look at these bytes only after stopped_then_resumed.
  std::string_view bytes() const { return {memory_, 2 * page_}; }

  // Waits (five seconds at most) until a write has stopped at the missing
  // page, then lets it go on.
  bool stopped_then_resumed() {
    pollfd wait{fd_, POLLIN, 0};
    uffd_msg message{};
    // The descriptor becomes readable when a thread is stopped. Reading one whole message confirms
    // it, and the order of the two calls matters because an early read would not be bounded by the
    // five seconds.
    const bool seen = ::poll(&wait, 1, 5000) == 1 &&
                      ::read(fd_, &message, sizeof message) == sizeof message;
    // Runs while the writer is still suspended, the one moment at which its state in the middle of
    // a write can be observed.
    if (seen) stopped();
    // Filled in any case, so that no write is left waiting.
    std::vector<char> page(page_, 'y');
    // Copies a page of 'y' into the missing place and wakes the thread waiting for it, so the
    // finished bytes are one page of 'x' and one of 'y'.
    uffdio_copy copy{};
    copy.dst = reinterpret_cast<std::uintptr_t>(memory_ + page_);
    copy.src = reinterpret_cast<std::uintptr_t>(page.data());
    copy.len = page_;
    // The copy is made first, so the page is supplied even if no stop was seen; the result is true
    // only if both happened.
    return ::ioctl(fd_, UFFDIO_COPY, &copy) == 0 && seen;
  }
  // Set by the test before it waits; does nothing by default.
  std::function<void()> stopped = [] {};

 private:
  std::size_t page_ = 0;
  int fd_ = -1;
  char* memory_ = nullptr;
  bool ready_ = false;
};

// A signal that ended the program in the middle of a write would leave part of a line. The
// writer's blocked signals are therefore read twice, while its write is suspended and after it has
// returned.
TEST(MonthlyFile, SignalsThatEndARunWaitWhileAFileIsHalfWritten) {
  struct Case {
    const char* what;
    std::function<void(const std::string&, std::string_view)> write;
  };
  // Appending needs a file that exists, so an empty one is made first. Creating must start without
  // one.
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
    // Hands over the writer's kernel thread number, which names its folder under /proc/self/task.
    // It is set before the write starts, since the thread can do nothing more once it is
    // suspended.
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
    // Joined before the ASSERT, because returning with a thread still joinable would end the whole
    // test program. The join also makes it sound to read the mask that the thread stored last.
    writer.join();
    ASSERT_TRUE(resumed);
    // Each of these signals must be held back during the write and let through again afterwards,
    // or the program could no longer be stopped with them.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
      EXPECT_TRUE(sigismember(&during, signal)) << signal;
      EXPECT_FALSE(sigismember(&after, signal)) << signal;
    }
    // The pause must not cost a byte: the file holds both pages in full.
    EXPECT_EQ(read_file(path), std::string(bytes.bytes()));
  }
}

std::string fixture(const std::string& name) {
  return read_file(std::string(GATEWAY_FIXTURES) + "/" + name);
}

// The run has to take back whatever it managed to write before the limit stopped it, including a
// line end added to a cut line.
TEST(MonthlyFileRun, FullDiskLeavesTheFileAsItWas) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "a file size limit stops Wine itself, not the program";
  }
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  // Room for some bytes, the line end of a cut line too, but not the line.
  for (const std::string before : {"existing header\r\nexisting line\r\n",
                                   "existing header\r\ncut", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(before);
    ProgramFolder folder;
    folder.write("WLL_Config.txt", gateway.address() + "\r\n");
    folder.write(current_monthly_file(), before);

    RunOptions options;
    options.no_input = true;
    // The first text has 32 bytes, so the file may grow to 52 and the new line does not fit. For
    // the lone byte-order mark the limit is 23 bytes, too few for the header.
    options.file_size_limit = static_cast<long>(before.size()) + 20;
    const RunResult run = folder.run(options);
    EXPECT_EQ(run.exit_status, 217);
    EXPECT_THAT(run.err, StartsWith("An unhandled exception occurred at $"));
    EXPECT_THAT(run.err, ::testing::HasSubstr(": Disk Full\n"));
    EXPECT_EQ(folder.read(current_monthly_file()), before);
  }
}

// Here no file exists beforehand, so nothing may remain at all, neither the month's file nor a
// temporary one.
TEST(MonthlyFileRun, FullDiskCreatesNoFile) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "a file size limit stops Wine itself, not the program";
  }
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  RunOptions options;
  options.no_input = true;
  // Too little for the header and the first line together.
  options.file_size_limit = 300;
  const RunResult run = folder.run(options);
  EXPECT_EQ(run.exit_status, 217);
  EXPECT_THAT(run.err, ::testing::HasSubstr(": Disk Full\n"));
  EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_Config.txt"});
}

// A folder with the month's file and lines kept for it, whose runs each
// record the observation of the minute they are given.
class KeptLinesFolder {
 public:
  // Both members are ready here, as month_ has its own initialiser and is set before this body
  // runs.
  KeptLinesFolder() { folder_.write(month_, kBefore); }
  const ProgramFolder& folder() const { return folder_; }
  const std::string& month() const { return month_; }
  // Each run gets a gateway of its own, so the configuration is written again with the new
  // address. Minute 0 is recorded as "28/06/2020 11:18" and minute 5 as "28/06/2020 11:23". With
  // strace arguments given, the program runs under strace.
  RunResult run_at(int minute, std::vector<std::string> traced = {}) const {
    FakeGateway gateway(close_delimited(document_at(minute)));
    folder_.write("WLL_Config.txt", gateway.address() + "\r\n");
    return traced.empty() ? folder_.run(without_input())
                          : run_traced(folder_, std::move(traced));
  }
  // The files of kept lines, in their order.
  std::vector<std::string> kept() const {
    std::vector<std::string> names;
    for (const std::string& name : folder_.files()) {
      // Asking for both the beginning and the ending leaves out the month's file and its ".adding"
      // note.
      if (name.rfind(month_ + ".", 0) == 0 && name.ends_with(".pending")) {
        names.push_back(name);
      }
    }
    // The one of earlier versions first.
    std::stable_partition(names.begin(), names.end(), [&](const auto& name) {
      // By its bytes ".pending" would come after ".0", since 'p' is greater than the digits,
      // although its lines are the oldest. The partition is stable, so the numbered names keep
      // their order.
      return name == month_ + ".pending";
    });
    return names;
  }

  static inline const std::string kBefore =
      "existing header\r\nexisting line\r\n";

 private:
  ProgramFolder folder_;
  std::string month_ = current_monthly_file();
};

// A line that went in ahead of unread kept ones would break the order, so the run keeps its own
// line as well and still ends with status 0. The readable kept file also waits, because it comes
// after the unreadable one.
TEST(MonthlyFile, LinesKeptInAFileThatCannotBeReadWaitWithTheRunsLine) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  KeptLinesFolder kept;
  const ProgramFolder& folder = kept.folder();
  const std::string unreadable = kept.month() + ".pending";
  folder.write(unreadable, "kept first;\r\n");
  // Named as a clock far ahead would: the run's line goes after it all the
  // same.
  const std::string later = kept.month() + ".09999999999999999999.pending";
  folder.write(later, "kept next;\r\n");
  // "-P" limits the trace to calls on this one path, so only the reading of that kept file fails.
  const RunResult run =
      kept.run_at(0, {"-P", folder.path() + unreadable, "-e", "trace=read",
                      "-e", "inject=read:error=EIO"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The number is one more than the greatest already there, 09999999999999999999 + 1, and not the
  // time of the clock, which would place the line before a file named far ahead.
  const std::string own = kept.month() + ".10000000000000000000.pending";
  EXPECT_EQ(run.err, "Fichier inaccessible : " + unreadable +
                         " (Input/output error) ; la ligne est gardee dans " +
                         own + " et sera ajoutee au prochain lancement.\n");
  EXPECT_EQ(folder.read(kept.month()), KeptLinesFolder::kBefore);
  EXPECT_EQ(kept.kept(), (std::vector<std::string>{unreadable, later, own}));
  EXPECT_THAT(folder.read(own), StartsWith("28/06/2020 11:18;"));

  const RunResult next = kept.run_at(5);
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_EQ(next.err, "");
  const std::string first =
      KeptLinesFolder::kBefore + "kept first;\r\nkept next;\r\n";
  const std::string after = folder.read(kept.month());
  ASSERT_THAT(after, StartsWith(first));
  // What follows the old kept lines must be exactly two lines: the one kept by the first run,
  // then, directly after its line end, that of this run.
  const std::string lines = after.substr(first.size());
  EXPECT_THAT(lines, StartsWith("28/06/2020 11:18;"));
  EXPECT_EQ(lines.find("28/06/2020 11:23;"), lines.find("\r\n") + 2);
  EXPECT_EQ(count(lines, "\r\n"), 2u);
  EXPECT_EQ(kept.kept(), std::vector<std::string>{});
}

// The next run adds the line "kept;" kept before, then the line of the run
// at minute 0 and its own, and leaves no kept file.
void expect_next_run_adds_them_in_order(const KeptLinesFolder& kept) {
  // The 7 skipped below are the bytes of "kept;\r\n". The lines behind them are compared by their
  // times, so a line added twice or out of order shows.
  const RunResult next = kept.run_at(5);
  EXPECT_EQ(next.err, "");
  const std::string after = kept.folder().read(kept.month());
  ASSERT_THAT(after, StartsWith(KeptLinesFolder::kBefore + "kept;\r\n"));
  EXPECT_EQ(times_of(after.substr(KeptLinesFolder::kBefore.size() + 7)),
            (std::vector<std::string>{"28/06/2020 11:18", "28/06/2020 11:23"}));
  EXPECT_EQ(kept.kept(), std::vector<std::string>{});
}

// Without the note a run cannot know whether the kept lines are already in the file. It therefore
// adds nothing and keeps its own line behind them.
TEST(MonthlyFile, LineKeptBehindANoteThatCannotBeReadGoesAfterTheKeptOnes) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  KeptLinesFolder kept;
  const ProgramFolder& folder = kept.folder();
  const std::string note = kept.month() + ".adding";
  // Named as a clock far ahead would.
  const std::string later = kept.month() + ".09999999999999999999.pending";
  folder.write(later, "kept;\r\n");
  // A length of 1 does not fit a file in which the lines would end far later, so the next run,
  // which can read the note, must still add them.
  folder.write(note, "1 " + later + "\n");
  const RunResult run =
      kept.run_at(0, {"-P", folder.path() + note, "-e", "trace=read", "-e",
                      "inject=read:error=EIO"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::string own = kept.month() + ".10000000000000000000.pending";
  EXPECT_EQ(run.err, "Fichier inaccessible : " + note +
                         " (Input/output error) ; la ligne est gardee dans " +
                         own + " et sera ajoutee au prochain lancement.\n");
  EXPECT_EQ(kept.kept(), (std::vector<std::string>{later, own}));

  expect_next_run_adds_them_in_order(kept);
}

TEST(MonthlyFile, LineIsKeptWhereTheFolderCannotBeListedForKeptLines) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  KeptLinesFolder kept;
  const ProgramFolder& folder = kept.folder();
  folder.write(kept.month() + ".pending", "kept;\r\n");
  // Only the first listing fails. The run cannot then know of the kept lines, so it must not add
  // its own to the month's file.
  const RunResult run = kept.run_at(0, {"-e", "trace=getdents64", "-e",
                                        "inject=getdents64:error=EIO:when=1"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Taken from the message, as the number in the name is not known beforehand. The earlier file
  // has no number and so still goes first in the next run.
  const std::string own = kept_file_named_in(run.err, kept.month());
  EXPECT_EQ(run.err, "Dossier illisible : " + folder.path() +
                         " (Input/output error) ; la ligne est gardee dans " +
                         own + " et sera ajoutee au prochain lancement.\n");
  EXPECT_EQ(folder.read(kept.month()), KeptLinesFolder::kBefore);

  expect_next_run_adds_them_in_order(kept);
}

// A folder that may be written and not read: no run could have kept a line
// there, so the run's line goes in unsaid.
TEST(MonthlyFile, LineGoesInWhereTheFolderMayNotBeListed) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  KeptLinesFolder kept;
  // The same call fails as in the test above, but with a refusal instead of an input error, and
  // the outcome is the opposite: the line is added and no message appears.
  const RunResult run =
      kept.run_at(0, {"-e", "trace=getdents64", "-e",
                      "inject=getdents64:error=EACCES:when=1"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(kept.folder().read(kept.month()),
              StartsWith(KeptLinesFolder::kBefore + "28/06/2020 11:18;"));
  EXPECT_EQ(kept.kept(), std::vector<std::string>{});
}

// Between the writing of kept lines and the removal of their file, a stop would leave the lines in
// both places. The signal sent at the write must therefore take effect only after the removal, by
// which time the run's own line is in as well.
TEST(MonthlyFile, StopWhileKeptLinesAreAddedWaitsUntilTheirFileIsGone) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  KeptLinesFolder kept;
  const ProgramFolder& folder = kept.folder();
  const std::string file = kept.month() + ".pending";
  folder.write(file, "kept;\r\n");
  // Stopped as their lines are written, before their file goes.
  const RunResult run =
      kept.run_at(0, {"-P", folder.path() + kept.month(), "-e", "trace=write",
                      "-e", "inject=write:signal=TERM"});
  // The signal was held back and not lost: the run still ends as a stopped one.
  EXPECT_NE(run.exit_status, 0);
  EXPECT_EQ(kept.kept(), std::vector<std::string>{});
  const std::string after = folder.read(kept.month());
  EXPECT_THAT(after, StartsWith(KeptLinesFolder::kBefore +
                                "kept;\r\n28/06/2020 11:18;"));

  const RunResult next = kept.run_at(5);
  EXPECT_EQ(next.exit_status, 0) << next.err;
  // The next run only appends, and the kept line is still there once.
  EXPECT_THAT(folder.read(kept.month()), StartsWith(after));
  EXPECT_EQ(count(folder.read(kept.month()), "kept;"), 1u);
}

// A kept file is on the disk before its lines are added: removed while they
// are still only in the cache of the monthly file, its lines would not
// outlast a power cut.
TEST(MonthlyFile, KeptLinesAreOnTheDiskBeforeTheirFileGoes) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  KeptLinesFolder kept;
  const ProgramFolder& folder = kept.folder();
  const std::string file = kept.month() + ".pending";
  folder.write(file, "kept;\r\n");
  // The process number keeps test programs running side by side from sharing a log.
  const std::string log = ::testing::TempDir() + "kept-lines-calls-" +
                          std::to_string(::getpid()) + ".log";
  // "-y" prints the path behind each descriptor, as in "fsync(5</folder/file>)", which is how a
  // flush of the month's file is told from others. This "-o" takes the place of the one that
  // run_traced gives first.
  const RunResult run = kept.run_at(
      0,
      {"-y", "-e", "trace=write,fsync,fdatasync,unlink,unlinkat", "-o", log});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  ASSERT_EQ(kept.kept(), std::vector<std::string>{});
  ASSERT_THAT(folder.read(kept.month()),
              StartsWith(KeptLinesFolder::kBefore + "kept;\r\n"));

  const std::string calls = read_file(log);
  std::remove(log.c_str());
  const std::string month_fd = "<" + folder.path() + kept.month() + ">";
  // Paths shown by "-y" stand between angle brackets, so the kept file's full path in quotes marks
  // the call that removes it.
  const auto removed = calls.find("\"" + folder.path() + file + "\"");
  ASSERT_NE(removed, std::string::npos) << calls;
  // Stays npos, the greatest value, if the month's file was never flushed, so the comparison at
  // the end fails in that case too.
  std::size_t flushed = std::string::npos;
  for (const char* call : {"fsync(", "fdatasync("}) {
    for (auto at = calls.find(call); at != std::string::npos;
         at = calls.find(call, at + 1)) {
      // The first "<" after the call's name opens the path of the descriptor being flushed. The
      // smallest position found is that of the earliest flush.
      if (calls.compare(calls.find_first_of("<", at), month_fd.size(),
                        month_fd) == 0) {
        flushed = std::min(flushed, at);
      }
    }
  }
  EXPECT_LT(flushed, removed) << calls;
}

// A run where nothing moves without replacing nor links, held two seconds
// before it takes the lock on the month's file it created; returned once that
// file is there (or after 20 s).
std::future<RunResult> start_creating_without_links(const ProgramFolder& folder,
                                                    const std::string& month) {
  // The injected errors make both ways of putting a finished file in place fail, and the first
  // flock is delayed by 2000000 microseconds. The thread holds the folder by reference, so the
  // caller's folder must outlive the future.
  std::future<RunResult> creating = std::async(std::launch::async, [&folder] {
    return run_traced(folder, {"-e", "trace=link,renameat2,flock", "-e",
                               "inject=link:error=EPERM", "-e",
                               "inject=renameat2:error=EINVAL", "-e",
                               "inject=flock:delay_enter=2000000:when=1"});
  });
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Callers check again that the file exists, since the wait may also have ended by its deadline.
  while (!folder.exists(month) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  return creating;
}

// In a folder that can neither move a file without replacing nor link, the
// month's file is created empty under its name, then written once its
// creator holds the lock: another run may find it empty first.
TEST(MonthlyFile,
     RunThatCreatedTheFileAddsOnlyItsLineWhereAnotherWroteItFirst) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  const std::string month = current_monthly_file();
  std::future<RunResult> creating = start_creating_without_links(folder, month);
  ASSERT_TRUE(folder.exists(month));
  // Runs to its end within the two seconds for which the creator is held back. It finds the file
  // empty and writes the header and its own line.
  const RunResult other = folder.run(without_input());
  const RunResult created = creating.get();
  EXPECT_EQ(other.exit_status, 0) << other.err;
  EXPECT_EQ(created.exit_status, 0) << created.err;
  const std::string file = folder.read(month);
  EXPECT_EQ(count(file, "Date/Heure"), 1u) << file;
  // Seven header lines and one line from each of the two runs. A creator that did not look again
  // after taking the lock would write the header twice.
  EXPECT_EQ(count(file, "\r\n"), 7u + 2u);
  EXPECT_EQ(folder.files(),
            (std::vector<std::string>{month, "WLL_Config.txt"}));
}

// There, a run that finds the new file locked by its writer past its patience
// leaves it to that writer.
TEST(MonthlyFile, RunThatCreatedTheFileLeavesItToAnotherThatHoldsItsLock) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  const std::string month = current_monthly_file();
  std::future<RunResult> creating = start_creating_without_links(folder, month);
  ASSERT_TRUE(folder.exists(month));
  // Another run, slow to write what it found empty.
  const int other =
      ::open((folder.path() + month).c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  // Obtained without waiting, because the creator is still held back before its own attempt to
  // lock.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const std::string written = kHeader + kLine;
  ASSERT_EQ(::write(other, written.data(), written.size()),
            static_cast<ssize_t>(written.size()));
  // Waits for the creator to end while the lock is still held. Closing the descriptor earlier
  // would release the lock and let the creator in.
  const RunResult created = creating.get();
  ::close(other);
  // The creator gives up with an error, but it must not remove the file it made, which now holds
  // what another run wrote.
  EXPECT_EQ(created.exit_status, 217);
  EXPECT_THAT(created.err,
              ::testing::HasSubstr("File locked by another program"));
  ASSERT_TRUE(folder.exists(month));
  EXPECT_EQ(folder.read(month), written);
}

// Goes through three states: the month's file is held, then one of the kept files, then neither.
// At each step the lines must stay in the order of their readings, and the message must name the
// file that is really in the way.
TEST(MonthlyFileRun, LinesWaitWhileAnotherProgramHoldsTheFileOrTheirOwnOpen) {
  if (!testing_windows_build()) {
    GTEST_SKIP() << "only Windows lets a program keep others from writing a "
                    "file it holds open";
  }
  KeptLinesFolder kept;
  const ProgramFolder& folder = kept.folder();
  const std::string month = kept.month();
  const std::string earlier = month + ".pending";
  // Kept by an earlier version: before the others.
  folder.write(earlier, "28/06/2020 11:10;\r\n");
  std::vector<std::string> names;
  {
    HeldOpen spreadsheet(folder.path() + month);
    ASSERT_TRUE(spreadsheet.held()) << "tools/hold-open.exe did not hold it";
    for (const int minute : {0, 5}) {
      const RunResult run = kept.run_at(minute);
      EXPECT_EQ(run.exit_status, 0) << run.err;
      names.push_back(kept_file_named_in(run.err, month));
      EXPECT_EQ(run.err, kept_line_notice(month, names.back()));
      // As long as for a lock.
      EXPECT_GE(run.elapsed.count(), 2900);
    }
  }
  EXPECT_EQ(folder.read(month), KeptLinesFolder::kBefore);
  // Each run made a file of its own, and the later run's name sorts after the earlier one's.
  ASSERT_EQ(kept.kept(),
            (std::vector<std::string>{earlier, names[0], names[1]}));
  EXPECT_EQ(times_of(folder.read(names[0])),
            std::vector<std::string>{"28/06/2020 11:18"});
  EXPECT_EQ(times_of(folder.read(names[1])),
            std::vector<std::string>{"28/06/2020 11:23"});
  {
    // Opened as the message names it: the lines kept before it go in, the
    // others wait behind it.
    HeldOpen looking_at_them(folder.path() + names[0]);
    ASSERT_TRUE(looking_at_them.held());
    // These runs record 11:25 and 11:26. The month's file is free by now, yet their lines may not
    // overtake those of the held file.
    for (const int minute : {7, 8}) {
      const RunResult run = kept.run_at(minute);
      EXPECT_EQ(run.exit_status, 0) << run.err;
      names.push_back(kept_file_named_in(run.err, month));
      EXPECT_EQ(run.err, kept_line_notice(names[0], names.back()));
    }
    EXPECT_EQ(folder.read(month),
              KeptLinesFolder::kBefore + "28/06/2020 11:10;\r\n");
    EXPECT_EQ(kept.kept(), (std::vector<std::string>{names[0], names[1],
                                                     names[2], names[3]}));
  }
  const RunResult run = kept.run_at(10);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string after = folder.read(month);
  ASSERT_THAT(after, StartsWith(KeptLinesFolder::kBefore));
  // The times are 11:18 plus the minute of each run, after the 11:10 kept at the start. This list
  // would show a line that was lost, doubled or moved.
  EXPECT_EQ(times_of(after.substr(KeptLinesFolder::kBefore.size())),
            (std::vector<std::string>{"28/06/2020 11:10", "28/06/2020 11:18",
                                      "28/06/2020 11:23", "28/06/2020 11:25",
                                      "28/06/2020 11:26", "28/06/2020 11:28"}));
  EXPECT_EQ(folder.files(),
            (std::vector<std::string>{month, "WLL_Config.txt"}));
}

TEST(MonthlyFileRun, LinesOfAMonthThatEndedWaitForTheirOwnFile) {
  if (!testing_windows_build()) {
    GTEST_SKIP() << "only Windows lets a program keep others from writing a "
                    "file it holds open";
  }
  FakeGateway gateway(close_delimited(document_at(0)));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  const std::string ended = "WLL_2020-01.txt";
  folder.write(ended, "header\r\n");
  folder.write(ended + ".pending", "31/01/2020 23:55;\r\n");
  {
    // Holds the ended month's file only, so the run's own line is still recorded while the lines
    // of that month wait.
    HeldOpen spreadsheet(folder.path() + ended);
    ASSERT_TRUE(spreadsheet.held()) << "tools/hold-open.exe did not hold it";
    const RunResult run = folder.run(without_input());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "Fichier occupe : " + ended +
                           " est ouvert par un autre programme ; les lignes "
                           "gardees pour " +
                           ended + " y seront ajoutees au prochain lancement." +
                           eol());
    EXPECT_EQ(folder.read(ended), "header\r\n");
    EXPECT_THAT(folder.read(current_monthly_file()),
                ::testing::HasSubstr("28/06/2020 11:18;"));
  }
  // With the file released, the next run adds the kept line, says nothing and removes the kept
  // file.
  const RunResult run = folder.run(without_input());
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(folder.read(ended), "header\r\n31/01/2020 23:55;\r\n");
  EXPECT_FALSE(folder.exists(ended + ".pending"));
}

// One document gives two outcomes: creating the file fails because the header cannot be made,
// while adding a line to an existing file works.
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

// The same race as with threads above, but between whole programs, which share no memory and can
// agree only through the file system.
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
  for (auto& run : runs) {
    const RunResult result = run.get();
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
  }

  const std::string file = folder.read(current_monthly_file());
  EXPECT_EQ(count(file, "Date/Heure"), 1u);
  // Seven header lines, then one complete line per run.
  EXPECT_EQ(count(file, "\r\n"), 7u + kRuns);
  // As many LF as CR LF pairs means that no line end was split or written in part.
  EXPECT_EQ(count(file, "\n"), 7u + kRuns);
  // Every run recorded the same document: each line is the same, whole.
  const std::string golden =
      read_file(std::string(TEST_FIXTURES) + "/golden/two-iss-baro-indoor.txt");
  // Cuts out the last line with its end. The search starts at size - 3, just before the final
  // "\r\n", and so finds the end of the line before; adding 2 steps past it. In "h\r\nL;\r\n", of
  // 7 bytes, it finds position 1 and yields "L;\r\n".
  const std::string line =
      golden.substr(golden.rfind("\r\n", golden.size() - 3) + 2);
  EXPECT_EQ(count(file, line), static_cast<std::size_t>(kRuns));
  EXPECT_EQ(folder.files(), (std::vector<std::string>{current_monthly_file(),
                                                      "WLL_Config.txt"}));
}

}  // namespace
}  // namespace ventrelle::test_support
