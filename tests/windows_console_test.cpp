// Whether the report waits for a key before its console closes, and where
// its windowless twin, started as the Task Scheduler starts it, puts what
// went wrong.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "platform/console.h"
#include "support/process.h"
#include "support/terminal.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// The rows that wait share the facts {1, true, true, true, false} and a status of 1 or 2. The
// others depart from them in a single value, the status or one fact, except "without a console",
// which changes three; a rule that ignored one of those values would fail its row.
TEST(ConsoleWait, OnlyAFailureInAConsoleOfItsOwnWaits) {
  struct Row {
    const char* what;
    int exit_status;
    console::ConsoleFacts facts;
    bool waits;
  };
  const Row rows[] = {
      {"double-clicked, failed", 1, {1, true, true, true, false}, true},
      {"double-clicked, bad command line",
       2,
       {1, true, true, true, false},
       true},
      {"double-clicked, done", 0, {1, true, true, true, false}, false},
      {"from a command prompt", 1, {2, true, true, true, false}, false},
      {"from a .cmd run by a prompt", 1, {3, true, true, true, false}, false},
      {"without a console", 1, {0, false, false, true, false}, false},
      {"input redirected", 1, {1, false, true, true, false}, false},
      {"output redirected", 1, {1, true, false, true, false}, false},
      {"where nobody sees it", 1, {1, true, true, false, false}, false},
      {"by the Task Scheduler, in a window",
       1,
       {1, true, true, true, true},
       false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(console::waits_before_closing(row.exit_status, row.facts),
              row.waits)
        << row.what;
  }
  // A terminal's window outlives what it runs.
  if (!testing_windows_build()) {
    // Asks for the facts of the test process itself, with a failing status, so that the facts
    // alone must prevent the wait.
    EXPECT_FALSE(console::waits_before_closing(1, console::console_facts()));
  }
}

// Looked for as part of the output, both where the wait must happen and where it must not.
const char kWaitLine[] = "Appuyez sur une touche pour fermer.";

// The report program beside a recorded month whose page cannot be written
// (a folder holds its name), or beside a month with nothing in its way.
class ReportFolder {
 public:
  // The program keeps its own file name in the copy, so the same class serves the console build
  // and the windowless one.
  ReportFolder(const std::string& program, bool failing) {
    fs::copy_file(program,
                  folder_.path() + fs::path(program).filename().string());
    fs::copy_file(std::string(TEST_FIXTURES) + "/report/WLL_2026-12.txt",
                  folder_.path() + "WLL_2026-12.txt");
    if (failing) {
      fs::create_directory(folder_.path() + "WLL_2026-12.html");
    }
  }
  const ProgramFolder& folder() const { return folder_; }

 private:
  ProgramFolder folder_;
};

class WindowsConsole : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test's body from running, so the bodies can count on a Windows build
  // being there.
  void SetUp() override {
    if (!testing_windows_build()) {
      GTEST_SKIP() << "No Windows program to test: the windows suite sets "
                      "VENTRELLE_TEST_WINDOWS_EXE";
    }
  }
  // The path is built straight from getenv, which gives null when the variable is unset, so this
  // is to be called from a test's body and not before SetUp has checked.
  static std::string beside_recorder(const std::string& name) {
    return (fs::path(std::getenv("VENTRELLE_TEST_WINDOWS_EXE")).parent_path() /
            name)
        .string();
  }
};

// Wine gives a program started on a terminal a console of its own, as
// Explorer does on a double-click.
TEST_F(WindowsConsole, FailedReportWaitsForAKeyInAConsoleOfItsOwn) {
  // Declared before the terminal and so destroyed after it: a program still running is killed
  // before its folder's object goes.
  const ReportFolder failing(beside_recorder("ventrelle-report.exe"), true);
  TerminalRun terminal(failing.folder().path() + "ventrelle-report.exe");
  ASSERT_TRUE(terminal.wait_for(kWaitLine, 60s)) << terminal.shown();
  // Seeing the line does not prove a wait, as the program could print it and end. Outlasting the
  // pause and then ending after the key does.
  EXPECT_TRUE(terminal.still_running_after(1500ms)) << terminal.shown();
  terminal.type("x");
  const RunResult run = terminal.finish(20s);
  EXPECT_EQ(run.exit_status, 1) << run.out;

  // The same program with nothing in its way must end by itself, with no key typed and no line
  // shown.
  const ReportFolder done(beside_recorder("ventrelle-report.exe"), false);
  TerminalRun quiet(done.folder().path() + "ventrelle-report.exe");
  const RunResult ended = quiet.finish(60s);
  EXPECT_EQ(ended.exit_status, 0) << ended.err;
  EXPECT_THAT(ended.out, Not(HasSubstr(kWaitLine)));
}

TEST_F(WindowsConsole, ReportWithRedirectedInputNeverWaits) {
  const ReportFolder failing(beside_recorder("ventrelle-report.exe"), true);
  // Were it to wait, only the test's time limit would end it: nobody writes.
  TerminalRun terminal(failing.folder().path() + "ventrelle-report.exe",
                       TerminalRun::Input::kPipeHeldOpen);
  // A program that did wait would be killed at 60 s and give -1, failing the check for 1.
  const RunResult run = terminal.finish(60s);
  EXPECT_EQ(run.exit_status, 1) << run.out;
  EXPECT_THAT(run.out, Not(HasSubstr(kWaitLine)));
}

// "dd/mm/yyyy hh:mm:ss " then `text`.
std::string entry_pattern(const std::string& text) {
  // Puts a backslash before each character special to a regex, so that paths match as written:
  // Z:\tmp becomes Z:\\tmp, and a dot matches only a dot.
  const std::string literal =
      std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  return "[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} " + literal;
}

// Wine's path of a host path.
std::string windows_path(std::string path) {
  // Expects an absolute path: /tmp/a.exe becomes Z:\tmp\a.exe.
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

std::string replaced(std::string text, const std::string& from,
                     const std::string& to) {
  // The search resumes behind the inserted text, so a `to` that holds `from` does not loop: "aa"
  // with "a" turned into "ab" gives "abab". `from` must not be empty, since an empty string is
  // found at each position.
  for (auto at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Takes the console build's error text as the model, then runs the windowless build through the
// scheduled-start program, once failing and once not, and compares the errors file with that
// model.
TEST_F(WindowsConsole, WindowlessReportWritesItsFailuresToTheErrorsFile) {
  const char* scheduled_start = std::getenv("VENTRELLE_TEST_SCHEDULED_START");
  if (scheduled_start == nullptr) {
    GTEST_SKIP() << "VENTRELLE_TEST_SCHEDULED_START names no scheduled-start";
  }
  // What the console build says of the same folder, on its standard error.
  const ReportFolder console_run(beside_recorder("ventrelle-report.exe"), true);
  const RunResult shown = run_program(
      console_run.folder().path() + "ventrelle-report.exe", without_input());
  // Fatal, because the expected entry is made from this text: were it empty, the pattern would ask
  // for a date and time alone.
  ASSERT_EQ(shown.exit_status, 1);
  ASSERT_NE(shown.err, "");

  for (const bool failing : {true, false}) {
    SCOPED_TRACE(failing ? "failing" : "done");
    const ReportFolder twin(beside_recorder("ventrelle-reportw.exe"), failing);
    RunOptions options = without_input();
    options.arguments = {
        windows_path(twin.folder().path() + "ventrelle-reportw.exe")};
    const RunResult run = run_program(scheduled_start, options);
    EXPECT_EQ(run.exit_status, failing ? 1 : 0);
    // Joined, so that one check demands silence on both streams.
    EXPECT_EQ(run.out + run.err, "");
    // Expected in the failing round too: a month page that cannot be written must not stop the
    // index.
    EXPECT_TRUE(twin.folder().exists("WLL_index.html"));
    if (!failing) {
      EXPECT_FALSE(twin.folder().exists("WLL_Erreurs.txt"));
      continue;
    }
    // Both CR LF ended, the folder's name for its own.
    const std::string expected =
        replaced(shown.err, windows_path(console_run.folder().path()),
                 windows_path(twin.folder().path()));
    const std::string errors = twin.folder().read("WLL_Erreurs.txt");
    // regex_match must cover the whole file, so a second entry or any stray text fails.
    EXPECT_TRUE(std::regex_match(errors, std::regex(entry_pattern(expected))))
        << errors << "\nwhere the console build shows\n"
        << shown.err;
  }
}

TEST_F(WindowsConsole, WindowlessReportShowsItsVersionAndIcon) {
  const char* scheduled_start = std::getenv("VENTRELLE_TEST_SCHEDULED_START");
  if (scheduled_start == nullptr) {
    GTEST_SKIP() << "VENTRELLE_TEST_SCHEDULED_START names no tools folder";
  }
  RunOptions options = without_input();
  options.arguments = {windows_path(beside_recorder("ventrelle-reportw.exe"))};
  // The resource reader is looked for in the folder that holds the scheduled-start program, so the
  // one variable locates both.
  const RunResult run = run_program(
      (fs::path(scheduled_start).parent_path() / "resource-info.exe").string(),
      options);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // The accented letters are spelled as UTF-8 bytes. The literal is cut before "ches" because c is
  // a hexadecimal digit and would be read as part of the escape \xA2.
  for (const std::string line :
       {"FileVersion=" VENTRELLE_VERSION,
        "FileDescription=Ventrelle : pages et export du relev\xC3\xA9, sans "
        "fen\xC3\xAAtre (Planificateur de t\xC3\xA2"
        "ches)",
        "OriginalFilename=ventrelle-reportw.exe", "icon-sizes=16,24,32,48,256",
        ">UTF-8</activeCodePage>"}) {
    EXPECT_THAT(run.out, HasSubstr(line)) << run.out;
  }
}

}  // namespace
}  // namespace ventrelle::test_support
