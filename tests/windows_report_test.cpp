// What the Windows report program does, run under Wine, when a spreadsheet
// or a browser holds one of its files open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "report/run/command.h"
#include "support/held_open.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kOutputs = {
    "WLL_2026-12.csv",  "WLL_2026-12.html", "WLL_2026.html", "WLL_records.html",
    "WLL_qualite.html", "WLL_index.html",   "WLL_climat.txt"};

// A folder of the report program and the recorded December month, whole or
// to its 21st.
class ReportBesideMonth {
 public:
  explicit ReportBesideMonth(const std::string& program) {
    if (!program.empty()) {
      fs::copy_file(program, folder_.path() + "ventrelle-report.exe");
    }
  }
  void write_month(bool whole) const {
    const std::string month =
        read_file(std::string(TEST_FIXTURES) + "/report/WLL_2026-12.txt");
    folder_.write(
        "WLL_2026-12.txt",
        whole ? month : month.substr(0, month.find("\r\n22/12/") + 2));
    // The same change time in every folder, so that the pages' stamps agree.
    const std::int64_t when = whole ? 1766383200 : 1766300000;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, (folder_.path() + "WLL_2026-12.txt").c_str(), times,
                0);
  }
  RunResult run() const {
    RunOptions options = without_input();
    options.arguments = {kReportClockOption, "--csv"};
    return run_program(program(), options);
  }
  std::string path() const { return folder_.path(); }
  std::string program() const {
    return folder_.path() + "ventrelle-report.exe";
  }
  std::string read(const std::string& name) const { return folder_.read(name); }

 private:
  ProgramFolder folder_;
};

// What the native report writes from the month, whole or not.
class Reference {
 public:
  explicit Reference(bool whole) : folder_("") {
    folder_.write_month(whole);
    report::Options options;
    options.csv = true;
    options.clock = kReportClock;
    const report::RunOutput output = report::run_report(
        options, folder_.path(), folder_.path(), VENTRELLE_VERSION);
    EXPECT_EQ(output.status, 0) << output.err;
  }
  std::string read(const std::string& name) const { return folder_.read(name); }

 private:
  ReportBesideMonth folder_;
};

// The file `name` holding `bytes`, but for the month page's stamp line,
// its second.
std::string without_stamp(const std::string& name, const std::string& bytes) {
  if (name != "WLL_2026-12.html") return bytes;
  return bytes.substr(bytes.find('\n', bytes.find('\n') + 1));
}

std::string report_program() {
  return (fs::path(std::getenv("VENTRELLE_TEST_WINDOWS_EXE")).parent_path() /
          "ventrelle-report.exe")
      .string();
}

// "Z:\\..." as Wine names a host path.
std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// The current folder of this process, and so of the programs it starts,
// until destroyed.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path before_;
};

std::string held_message(const std::string& name) {
  return name +
         " : ouvert par un autre programme, il sera mis à jour au prochain "
         "lancement" +
         eol();
}

// The CSV open in a spreadsheet, then each page and the kept climate in
// turn, while the month changes: the held file is named and every other one
// is written; once let go, it is written at the next run.
TEST(WindowsReport, AHeldCsvOrPageStopsNoOtherFile) {
  if (!testing_windows_build()) {
    GTEST_SKIP() << "No Windows program to test: the windows suite sets "
                    "VENTRELLE_TEST_WINDOWS_EXE";
  }
  const Reference part(false);
  const Reference whole(true);
  const ReportBesideMonth folder(report_program());
  folder.write_month(false);
  ASSERT_EQ(folder.run().exit_status, 0);

  bool month_whole = false;
  for (const std::string& held : kOutputs) {
    // Neither month has a flagged reading: its bytes stay, nothing to write.
    if (held == "WLL_qualite.html") continue;
    month_whole = !month_whole;
    const Reference& reference = month_whole ? whole : part;
    const Reference& before = month_whole ? part : whole;
    folder.write_month(month_whole);
    {
      HeldOpen spreadsheet(folder.path() + held);
      ASSERT_TRUE(spreadsheet.held()) << "tools/hold-open.exe did not hold it";
      const RunResult run = folder.run();
      EXPECT_EQ(run.exit_status, 1) << held;
      EXPECT_EQ(run.err, held_message(held));
      EXPECT_EQ(folder.read(held), before.read(held));
      for (const std::string& name : kOutputs) {
        if (name == held) continue;
        // The page is stamped for its CSV still to be made.
        EXPECT_EQ(without_stamp(name, folder.read(name)),
                  without_stamp(name, reference.read(name)))
            << name << " beside " << held;
      }
    }
    const RunResult run = folder.run();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    for (const std::string& name : kOutputs) {
      EXPECT_EQ(folder.read(name), reference.read(name))
          << name << " after " << held;
    }
  }
}

// Started from elsewhere, without the months beside it: the report works on
// the current folder, and writes nothing where there is no month.
TEST(WindowsReport, ABareRunWorksOnTheCurrentFolderWhenNoMonthIsBesideIt) {
  if (!testing_windows_build()) {
    GTEST_SKIP() << "No Windows program to test: the windows suite sets "
                    "VENTRELLE_TEST_WINDOWS_EXE";
  }
  const ReportBesideMonth alone(report_program());
  const ReportBesideMonth recording("");
  recording.write_month(true);
  RunResult run;
  {
    const InFolder in(recording.path());
    run = run_program(alone.program(), without_input());
  }
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(
      run.out.find(windows_path(recording.path()) + "WLL_2026-12.html" + eol()),
      0u)
      << run.out;
  EXPECT_TRUE(fs::exists(recording.path() + "WLL_index.html"));
  EXPECT_FALSE(fs::exists(alone.path() + "WLL_index.html"));

  {
    const InFolder in(alone.path());
    run = run_program(alone.program(), without_input());
  }
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, windows_path(alone.path()) +
                         " : aucun fichier WLL_aaaa-mm.txt dans ce dossier" +
                         eol());
  EXPECT_FALSE(fs::exists(alone.path() + "WLL_index.html"));
  EXPECT_FALSE(fs::exists(alone.path() + "WLL_climat.txt"));
}

}  // namespace
}  // namespace ventrelle::test_support
