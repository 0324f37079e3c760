// A user's day under Wine: the recorder runs every five minutes and the
// report after it, while a spreadsheet holds one of their files in turn.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "report/run/command.h"
#include "support/fake_gateway.h"
#include "support/held_open.h"
#include "support/kept_lines.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// Both programs beside the month's file, the gateway answering each run with
// the observation of the minute it is given.
class RecordingFolder {
 public:
  RecordingFolder() {
    fs::copy_file(
        fs::path(std::getenv("VENTRELLE_TEST_WINDOWS_EXE")).parent_path() /
            "ventrelle-report.exe",
        folder_.path() + "ventrelle-report.exe");
    const std::string stem = month_.substr(0, month_.size() - 4);
    outputs_ = {stem + ".csv",
                stem + ".html",
                "WLL_" + month_.substr(4, 4) + ".html",
                "WLL_records.html",
                "WLL_qualite.html",
                "WLL_index.html",
                "WLL_climat.txt"};
  }

  const std::string& month() const { return month_; }
  const std::string& csv() const { return outputs_[0]; }
  const std::string& page() const { return outputs_[1]; }
  std::string path(const std::string& name) const {
    return folder_.path() + name;
  }
  std::string read(const std::string& name) const { return folder_.read(name); }
  // Every file but the recorder itself.
  std::vector<std::string> files() const { return folder_.files(); }
  // Those files while no line waits and no write is left half done.
  std::vector<std::string> settled() const {
    std::vector<std::string> names = outputs_;
    names.insert(names.end(),
                 {month_, "WLL_Config.txt", "ventrelle-report.exe"});
    std::sort(names.begin(), names.end());
    return names;
  }

  // The observation of `minute` minutes after 10:00 UTC on the 2nd of the
  // month: within the month that the recorder's clock names the file for,
  // so that the pages count it, whatever the hour of the run.
  RunResult record_at(int minute) const {
    std::tm start{};
    start.tm_year = year() - 1900;
    start.tm_mon = month_number() - 1;
    start.tm_mday = 2;
    start.tm_hour = 10;
    FakeGateway gateway(
        close_delimited(document_of(::timegm(&start) + 60 * minute)));
    folder_.write("WLL_Config.txt", gateway.address() + "\r\n");
    return folder_.run(without_input());
  }
  // Its time as the month's file says it, in French legal time: summer time
  // on the 2nd from April to October.
  std::string recorded_at(int minute) const {
    const bool summer = month_number() >= 4 && month_number() <= 10;
    char time[32];
    std::snprintf(time, sizeof time, "02/%02d/%04d %02d:%02d", month_number(),
                  year(), summer ? 12 : 11, minute);
    return time;
  }
  // The times of the month's observations, after its header block.
  std::vector<std::string> recorded() const {
    const std::string file = folder_.read(month_);
    std::size_t at = 0;
    for (int line = 0; line < 7 && at < file.size(); ++line) {
      at = file.find("\r\n", at) + 2;
    }
    return times_of(file.substr(at));
  }

  RunResult report() const {
    RunOptions options = without_input();
    options.arguments = {kReportClockOption, "--csv"};
    return run_program(path("ventrelle-report.exe"), options);
  }
  Files outputs() const { return read_outputs(folder_); }
  // What the native report writes from the month's file alone: its bytes
  // and change time copied into a folder of their own.
  Files expected() const {
    const ProgramFolder& alone = reference_;
    for (const std::string& name : alone.files()) {
      fs::remove(alone.path() + name);
    }
    fs::copy_file(path(month_), alone.path() + month_);
    struct stat source {};
    EXPECT_EQ(::stat(path(month_).c_str(), &source), 0);
    // As Windows keeps it: in tenths of a microsecond.
    source.st_mtim.tv_nsec -= source.st_mtim.tv_nsec % 100;
    const timespec times[2] = {source.st_mtim, source.st_mtim};
    EXPECT_EQ(::utimensat(AT_FDCWD, (alone.path() + month_).c_str(), times, 0),
              0);
    report::Options options;
    options.csv = true;
    options.clock = kReportClock;
    const report::RunOutput output = report::run_report(
        options, alone.path(), alone.path(), VENTRELLE_VERSION);
    EXPECT_EQ(output.status, 0) << output.err;
    return read_outputs(alone);
  }

 private:
  int year() const { return std::stoi(month_.substr(4, 4)); }
  int month_number() const { return std::stoi(month_.substr(9, 2)); }
  Files read_outputs(const ProgramFolder& folder) const {
    Files files;
    for (const std::string& name : outputs_) files[name] = folder.read(name);
    return files;
  }

  ProgramFolder folder_;
  // Made with it, so that the month cannot change between them.
  ProgramFolder reference_;
  std::string month_ = current_monthly_file();
  std::vector<std::string> outputs_;
};

// A page without its stamp line, its second: a month's page made while its
// CSV could not be is stamped to be made again.
std::string without_stamp(const std::string& page) {
  return page.substr(page.find('\n', page.find('\n') + 1));
}

// The report run while `held`, one of its own files, is open in another
// program (none: while only the recorder's may be): that file is named and
// left as it was, every other one is what the month's file alone gives.
void expect_report_beside(const RecordingFolder& day,
                          const std::string& held = "") {
  const Files before = day.outputs();
  const RunResult run = day.report();
  const Files expected = day.expected();
  const Files after = day.outputs();
  if (held.empty()) {
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const auto& [name, bytes] : after) {
      EXPECT_EQ(bytes, expected.at(name)) << name;
    }
    return;
  }
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, held +
                         " : ouvert par un autre programme, il sera mis à "
                         "jour au prochain lancement" +
                         eol());
  for (const auto& [name, bytes] : after) {
    if (name == held) {
      EXPECT_EQ(bytes, before.at(name)) << name;
    } else if (name == day.page()) {
      EXPECT_EQ(without_stamp(bytes), without_stamp(expected.at(name)));
    } else {
      EXPECT_EQ(bytes, expected.at(name)) << name;
    }
  }
}

TEST(WindowsSpreadsheet, FilesHeldInTurnLoseNoObservationAndStopNoOtherFile) {
  if (!testing_windows_build()) {
    GTEST_SKIP() << "No Windows program to test: the windows suite sets "
                    "VENTRELLE_TEST_WINDOWS_EXE";
  }
  const RecordingFolder day;
  const std::string& month = day.month();
  std::vector<std::string> recorded = {day.recorded_at(0)};

  RunResult run = day.record_at(0);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  std::string kept;
  {
    SCOPED_TRACE("the month's file held");
    HeldOpen spreadsheet(day.path(month));
    ASSERT_TRUE(spreadsheet.held()) << "tools/hold-open.exe did not hold it";
    // Read as the spreadsheet lets others read it.
    expect_report_beside(day);
    run = day.record_at(5);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    kept = kept_file_named_in(run.err, month);
    EXPECT_EQ(run.err, kept_line_notice(month, kept));
    EXPECT_EQ(times_of(day.read(kept)),
              std::vector<std::string>{day.recorded_at(5)});
    expect_report_beside(day);
  }
  EXPECT_EQ(day.recorded(), recorded);

  {
    // Opened as the notice names it.
    SCOPED_TRACE("the kept line's file held");
    HeldOpen spreadsheet(day.path(kept));
    ASSERT_TRUE(spreadsheet.held()) << "tools/hold-open.exe did not hold it";
    run = day.record_at(10);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::string next = kept_file_named_in(run.err, month);
    EXPECT_EQ(run.err, kept_line_notice(kept, next));
    EXPECT_EQ(times_of(day.read(next)),
              std::vector<std::string>{day.recorded_at(10)});
    expect_report_beside(day);
  }
  EXPECT_EQ(day.recorded(), recorded);

  {
    SCOPED_TRACE("the CSV held");
    HeldOpen spreadsheet(day.path(day.csv()));
    ASSERT_TRUE(spreadsheet.held()) << "tools/hold-open.exe did not hold it";
    run = day.record_at(15);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expect_report_beside(day, day.csv());
    EXPECT_EQ(day.files(), day.settled());
  }
  // The kept lines went in first, in their order.
  for (const int minute : {5, 10, 15}) {
    recorded.push_back(day.recorded_at(minute));
  }
  EXPECT_EQ(day.recorded(), recorded);

  {
    SCOPED_TRACE("the month's page held");
    HeldOpen browser(day.path(day.page()));
    ASSERT_TRUE(browser.held()) << "tools/hold-open.exe did not hold it";
    run = day.record_at(20);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expect_report_beside(day, day.page());
    EXPECT_EQ(day.files(), day.settled());
  }
  recorded.push_back(day.recorded_at(20));
  EXPECT_EQ(day.recorded(), recorded);

  // Nothing held any more: every file up to date, nothing left waiting.
  run = day.record_at(25);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  expect_report_beside(day);
  recorded.push_back(day.recorded_at(25));
  EXPECT_EQ(day.recorded(), recorded);
  EXPECT_EQ(day.files(), day.settled());
}

}  // namespace
}  // namespace ventrelle::test_support
