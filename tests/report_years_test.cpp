#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "document/document.h"
#include "format/cell_text.h"
#include "platform/files.h"
#include "recordfile/header_block.h"
#include "report/climate/climate.h"
#include "report/climate/climate_file.h"
#include "report/climate/kept_climate.h"
#include "report/climate/rules_version.h"
#include "support/climate_months.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;
using report::MonthClimate;
using report::parse_climate_lines;

std::string header() { return test_support::outdoor_and_barometer_header(); }

std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The observation of `day` at `hour` (local time): a day's temperature
// `warmth` ± 6 °C, rain every third day, wind turning with the days.
std::string line_at(int year, int month, int day, int hour, double warmth) {
  static constexpr const char* kSectors[] = {"N", "NE", "E", "SE",
                                             "S", "SO", "O", "NO"};
  char label[40];
  std::snprintf(label, sizeof label, "%02d/%02d/%04d %02d:00", day, month, year,
                hour);
  const double wind = 5 + (hour % 4) * 5;
  std::string text = std::string(label) + ';';
  for (const std::string& cell :
       {decimal(warmth + (hour - 12) * 0.5), decimal(wind),
        std::string(kSectors[day % 8]), decimal(wind + 10),
        std::string(kSectors[(day + 1) % 8]), std::string("2"),
        std::to_string(std::max(0, (hour - 6) * (18 - hour)) * 10),
        decimal(day % 3 == 0 ? hour * 0.2 : 0), decimal(1000 + day)}) {
    COMPLCHAMP(text, cell);
    text += ';';
  }
  return text + "\r\n";
}

// A month observed every hour from its 1st to `last_day`.
std::string month_text(int year, int month, int last_day, double warmth) {
  std::string text = header();
  for (int day = 1; day <= last_day; ++day) {
    for (int hour = 0; hour < 24; ++hour) {
      text += line_at(year, month, day, hour, warmth);
    }
  }
  return text;
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct MonthSpec {
  int year;
  int month;
  int last_day;
  double warmth;
};

// June and December of 2024 and 2025 whole, June 2026 to its 10th: months
// without a change of the clocks.
constexpr MonthSpec kMonths[] = {{2024, 6, 30, 18},
                                 {2024, 12, 31, 4},
                                 {2025, 6, 30, 21},
                                 {2025, 12, 31, 2},
                                 {2026, 6, 10, 19}};

class YearsFolder {
 public:
  YearsFolder() {
    std::string pattern =
        (fs::temp_directory_path() / "ventrelle-years-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    path_ = pattern + "/";
    std::int64_t when = 1780000000;
    for (const MonthSpec& m : kMonths) {
      char name[32];
      std::snprintf(name, sizeof name, "WLL_%04d-%02d.txt", m.year, m.month);
      std::ofstream(path_ + name, std::ios::binary)
          << month_text(m.year, m.month, m.last_day, m.warmth);
      set_changed(name, when += 1000);
    }
  }
  ~YearsFolder() { fs::remove_all(path_); }

  RunResult run() const { return run_on(""); }
  // A run on the monthly file `name` alone.
  RunResult run_on(const std::string& name) const {
    RunOptions options = without_input();
    options.arguments = {kReportClockOption, path_ + name};
    return run_program(VENTRELLE_REPORT_EXE, options);
  }
  std::string path(const std::string& name) const { return path_ + name; }
  std::string read(const std::string& name) const {
    return read_bytes(path_ + name);
  }
  void set_changed(const std::string& name, std::int64_t ns) const {
    const timespec times[2] = {{ns / 1000000000, ns % 1000000000},
                               {ns / 1000000000, ns % 1000000000}};
    ::utimensat(AT_FDCWD, (path_ + name).c_str(), times, 0);
  }
  // What each file other than the months holds, with its change time.
  std::map<std::string, std::pair<std::string, std::int64_t>> written() const {
    std::map<std::string, std::pair<std::string, std::int64_t>> files;
    for (const auto& entry : fs::directory_iterator(path_)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".txt") && name != "WLL_climat.txt") continue;
      files[name] = {read(name), files::stamp_of(path_ + name)->modified_ns};
    }
    return files;
  }

 private:
  std::string path_;
};

TEST(ReportYears, AFewYearsOfMonthsGiveYearPagesRecordsAndTheKeptClimate) {
  const YearsFolder folder;
  RunResult result = folder.run();
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string expected;
  for (const char* name :
       {"WLL_2024-06.html", "WLL_2024-12.html", "WLL_2025-06.html",
        "WLL_2025-12.html", "WLL_2026-06.html", "WLL_2024.html",
        "WLL_2025.html", "WLL_2026.html", "WLL_records.html",
        "WLL_qualite.html", "WLL_index.html"}) {
    expected += folder.path(name) + "\n";
  }
  EXPECT_EQ(result.out, expected);

  // A month each, with the stamp of its monthly file.
  const std::vector<MonthClimate> kept =
      parse_climate_lines(folder.read("WLL_climat.txt"));
  ASSERT_EQ(kept.size(), std::size(kMonths));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "WLL_%04d-%02d.txt", kMonths[i].year,
                  kMonths[i].month);
    EXPECT_EQ(kept[i].source, files::stamp_of(folder.path(name))) << name;
    EXPECT_EQ(static_cast<int>(kept[i].days.size()), kMonths[i].last_day);
    EXPECT_TRUE(kept[i].rose);
  }
  const std::string index = folder.read("WLL_index.html");
  for (const char* link : {"WLL_2024.html", "WLL_2025.html", "WLL_2026.html",
                           "WLL_records.html", "WLL_qualite.html"}) {
    EXPECT_NE(index.find(std::string("<a href=\"") + link + "\""),
              std::string::npos)
        << link;
  }
  EXPECT_NE(folder.read("WLL_2025-06.html").find("<section class=\"climate\">"),
            std::string::npos);

  // Nothing changed: nothing written.
  const auto first = folder.written();
  result = folder.run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(folder.written(), first);

  // A kept file spoilt or not matching its months is made again from them,
  // and the pages, made from the same months, stay as they were.
  const std::string climate = folder.read("WLL_climat.txt");
  const std::string source = "source=" + std::to_string(kept[1].source.size);
  // A figure changed, each line still well formed: as a power cut can leave
  // a file that was not waited for.
  std::string figure_changed = climate;
  const std::size_t digit = figure_changed.find(" rain=") - 1;  // the mean's
  figure_changed[digit] = figure_changed[digit] == '9' ? '8' : '9';
  const std::string unchecked =
      climate.substr(0, climate.rfind('\n', climate.size() - 2) + 1);
  for (const std::string& spoilt :
       {std::string("garbage\n") + std::string(4000, '\xff'),
        climate.substr(0, climate.size() / 2),
        climate.substr(0, climate.find(source)) + "source=1" +
            climate.substr(climate.find(source) + source.size()),
        climate + climate, figure_changed, unchecked}) {
    std::ofstream(folder.path("WLL_climat.txt"), std::ios::binary) << spoilt;
    result = folder.run();
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(folder.read("WLL_climat.txt"), climate);
  }
  fs::remove(folder.path("WLL_climat.txt"));
  fs::create_directory(folder.path("WLL_climat.txt"));
  result = folder.run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "WLL_climat.txt : accès refusé, il sera mis à jour au prochain "
            "lancement\n");
  fs::remove(folder.path("WLL_climat.txt"));
  ASSERT_EQ(folder.run().exit_status, 0);
  EXPECT_EQ(folder.read("WLL_climat.txt"), climate);
}

// More months than a run holds between their climate and their pages: the
// others are read twice, their CSV written once.
TEST(ReportYears, AFirstRunOverManyMonthsWritesEachCsvOnce) {
  std::string pattern =
      (fs::temp_directory_path() / "ventrelle-csvs-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern + "/";
  std::vector<std::string> expected;
  for (int i = 0; i < 14; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "WLL_%04d-%02d", 2024 + i / 12,
                  i % 12 + 1);
    std::ofstream(folder + name + ".txt", std::ios::binary)
        << month_text(2024 + i / 12, i % 12 + 1, 1, 10);
    expected.push_back(folder + name + ".csv");
  }
  RunOptions options = without_input();
  options.arguments = {kReportClockOption, "--csv", folder};
  const RunResult result = run_program(VENTRELLE_REPORT_EXE, options);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::vector<std::string> csvs;
  for (std::size_t at = 0, end;
       (end = result.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = result.out.substr(at, end - at);
    if (line.ends_with(".csv")) csvs.push_back(line);
  }
  std::sort(csvs.begin(), csvs.end());
  EXPECT_EQ(csvs, expected);
  fs::remove_all(folder);
}

// A month done on its own in a folder that cannot be listed: the months
// kept beside it are not lost for want of their files.
TEST(ReportYears, AFolderThatCannotBeListedKeepsItsMonths) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace programs here";
  const YearsFolder folder;
  ASSERT_EQ(folder.run().exit_status, 0);
  const std::string kept = folder.read("WLL_climat.txt");
  std::ofstream(folder.path("WLL_2026-06.txt"),
                std::ios::binary | std::ios::app)
      << line_at(2026, 6, 11, 0, 19);
  RunOptions options = without_input();
  // Leaks cannot be looked for in a traced program.
  options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  // The first open of the folder, the listing, refused.
  options.arguments = {"-f",
                       "-qq",
                       "-o",
                       "/dev/null",
                       "-P",
                       folder.path(""),
                       "-e",
                       "trace=openat",
                       "-e",
                       "inject=openat:error=EACCES:when=1",
                       VENTRELLE_REPORT_EXE,
                       folder.path("WLL_2026-06.txt")};
  const RunResult result = run_program("/usr/bin/strace", options);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out.find(folder.path("WLL_2026-06.html") + "\n"), 0u)
      << result.out;
  EXPECT_EQ(folder.read("WLL_climat.txt"), kept);
}

// A monthly file that is no file to read (its archive disk not mounted, say)
// is named, and every page and the kept climate keep what they held of it.
TEST(ReportYears, AMonthThatIsNoFileIsNamedAndKeepsItsPlace) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* cause;
  };
  const Case cases[] = {
      {"FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); },
       "accès refusé"},
      {"folder", [](const std::string& path) { fs::create_directory(path); },
       "accès refusé"},
      {"link to nothing",
       [](const std::string& path) {
         fs::create_symlink("/nonexistent/archive/WLL_2024-12.txt", path);
       },
       "fichier introuvable"},
      {"link to a folder",
       [](const std::string& path) { fs::create_directory_symlink("/", path); },
       "accès refusé"},
      {"device",
       [](const std::string& path) { fs::create_symlink("/dev/null", path); },
       "accès refusé"},
  };
  for (const Case& c : cases) {
    const YearsFolder folder;
    ASSERT_EQ(folder.run().exit_status, 0);
    const auto before = folder.written();
    fs::remove(folder.path("WLL_2024-12.txt"));
    c.make(folder.path("WLL_2024-12.txt"));
    const RunResult result = folder.run();
    EXPECT_EQ(result.exit_status, 1) << c.what;
    EXPECT_EQ(result.err, std::string("WLL_2024-12.txt : ") + c.cause + "\n")
        << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    EXPECT_EQ(folder.written(), before) << c.what;
  }
}

// The usual run: one more observation in the month in progress. The other
// months are not read again: one of them spoilt under the same length and
// change time goes unnoticed, and its year still shows its figures.
TEST(ReportYears, ANewLineReadsTheMonthInProgressAlone) {
  const YearsFolder folder;
  ASSERT_EQ(folder.run().exit_status, 0);
  const auto before = folder.written();
  const std::string old_month = "WLL_2024-12.txt";
  const files::FileStamp stamp = *files::stamp_of(folder.path(old_month));
  std::ofstream(folder.path(old_month), std::ios::binary)
      << std::string(stamp.size, 'x');
  folder.set_changed(old_month, stamp.modified_ns);
  ASSERT_EQ(files::stamp_of(folder.path(old_month)), stamp);

  std::ofstream(folder.path("WLL_2026-06.txt"),
                std::ios::binary | std::ios::app)
      << line_at(2026, 6, 11, 0, 19);
  const RunResult result = folder.run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find(folder.path("WLL_2026-06.html\n")), 0u)
      << result.out;
  EXPECT_EQ(result.out.find("WLL_2024"), std::string::npos) << result.out;
  const auto after = folder.written();
  EXPECT_EQ(after.at("WLL_2024.html"), before.at("WLL_2024.html"));
  EXPECT_EQ(after.at("WLL_2024-12.html"), before.at("WLL_2024-12.html"));
  const std::vector<MonthClimate> kept =
      parse_climate_lines(folder.read("WLL_climat.txt"));
  ASSERT_EQ(kept.size(), std::size(kMonths));
  EXPECT_EQ(kept[1], parse_climate_lines(before.at("WLL_climat.txt").first)[1]);
  EXPECT_EQ(kept.back().days.size(), 11u);
}

// June 2026 recorded to its end now ranks among the Junes: the pages of the
// other Junes say so, though their months have not changed, and the
// Decembers' pages stay as they were.
TEST(ReportYears, MonthPagesAreRedoneWhenTheirClimateSectionChanges) {
  const YearsFolder folder;
  ASSERT_EQ(folder.run().exit_status, 0);
  const std::string june = folder.read("WLL_2025-06.html");
  std::string rest;
  for (int day = 11; day <= 30; ++day) {
    for (int hour = 0; hour < 24; ++hour) {
      rest += line_at(2026, 6, day, hour, 19);
    }
  }
  std::ofstream(folder.path("WLL_2026-06.txt"),
                std::ios::binary | std::ios::app)
      << rest;
  const RunResult result = folder.run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  for (const char* name :
       {"WLL_2024-06.html", "WLL_2025-06.html", "WLL_2026-06.html"}) {
    EXPECT_NE(result.out.find(folder.path(name)), std::string::npos) << name;
  }
  for (const char* name : {"WLL_2024-12.html", "WLL_2025-12.html"}) {
    EXPECT_EQ(result.out.find(folder.path(name)), std::string::npos) << name;
  }
  EXPECT_NE(folder.read("WLL_2025-06.html"), june);
  EXPECT_EQ(folder.run().out, "");
}

// What a release before the rules were numbered left: WLL_climat.txt without
// its rules line and with a day drawn by another rule, and month pages
// stamped by an older version, without rules nor length. A run on the month
// in progress alone redoes all of it as a run on the folder would, the index
// listing every month, and the next run has nothing left to redo.
TEST(ReportYears, AnUpgradeRedoesWhatItsRulesChanged) {
  const YearsFolder folder;
  ASSERT_EQ(folder.run().exit_status, 0);
  const auto fresh = folder.written();

  std::string climate = folder.read("WLL_climat.txt");
  ASSERT_TRUE(climate.starts_with("rules "));
  climate = climate.substr(climate.find('\n') + 1);
  climate.erase(climate.rfind("check "));
  const std::size_t digit = climate.find(" rain=") - 1;  // a day's mean
  climate[digit] = climate[digit] == '9' ? '8' : '9';
  char digest[17];
  std::snprintf(
      digest, sizeof digest, "%016llx",
      static_cast<unsigned long long>(report::section_digest(climate)));
  std::ofstream(folder.path("WLL_climat.txt"), std::ios::binary)
      << climate << "check " << digest << "\n";
  for (const auto& [name, file] : fresh) {
    if (name.size() != 16 || name[8] != '-') continue;  // WLL_yyyy-mm.html
    std::string page = file.first;
    const std::size_t start = page.find('\n') + 1;
    const std::size_t source = page.find(" source=", start);
    ASSERT_NE(source, std::string::npos) << name;
    page.replace(start, source - start, "<!-- ventrelle-report 0.9");
    std::ofstream(folder.path(name), std::ios::binary) << page;
  }

  RunResult result = folder.run_on("WLL_2026-06.txt");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto after = folder.written();
  ASSERT_EQ(after.size(), fresh.size());
  for (const auto& [name, file] : fresh) {
    EXPECT_TRUE(after.at(name).first == file.first) << name;
  }
  result = folder.run_on("WLL_2026-06.txt");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");
}

// What the previous release kept: its rules' number, its days without the
// day's highest mean wind. The months are drawn again from their files, so
// that the records name it, and every page comes out as a first run's.
TEST(ReportYears, AKeptFileOfThePreviousRulesIsDrawnAgain) {
  const YearsFolder folder;
  ASSERT_EQ(folder.run().exit_status, 0);
  const auto fresh = folder.written();
  ASSERT_NE(fresh.at("WLL_records.html").first.find("Vent moyen le plus fort"),
            std::string::npos);

  const std::string kept = folder.read("WLL_climat.txt");
  std::string days = kept.substr(kept.find('\n') + 1);
  days.erase(days.rfind("check "));
  std::size_t removed = 0;
  for (std::size_t at = days.find(" wind="); at != std::string::npos;
       at = days.find(" wind=", at), ++removed) {
    days.erase(at, days.find_first_of(" \n", at + 1) - at);
  }
  ASSERT_GT(removed, 0u);
  const std::string previous =
      "rules " + std::to_string(report::kRulesVersion - 1) + "\n" + days;
  char digest[17];
  std::snprintf(
      digest, sizeof digest, "%016llx",
      static_cast<unsigned long long>(report::section_digest(previous)));
  std::ofstream(folder.path("WLL_climat.txt"), std::ios::binary)
      << previous << "check " << digest << "\n";

  const RunResult result = folder.run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(folder.read("WLL_climat.txt"), kept);
  EXPECT_EQ(folder.read("WLL_records.html"),
            fresh.at("WLL_records.html").first);
}

// A page cut short by something else than a run (a sync tool, a copy onto a
// full disk) is redone, by a run on its folder or on another month.
TEST(ReportYears, APageCutShortIsRedone) {
  const YearsFolder folder;
  ASSERT_EQ(folder.run().exit_status, 0);
  const auto fresh = folder.written();
  const std::string page = fresh.at("WLL_2024-12.html").first;
  const std::size_t second_line = page.find('\n', page.find('\n') + 1) + 1;
  for (const std::size_t length :
       {second_line, page.size() / 2, page.size() - 1}) {
    for (const char* target : {"", "WLL_2026-06.txt"}) {
      std::ofstream(folder.path("WLL_2024-12.html"), std::ios::binary)
          << page.substr(0, length);
      const RunResult result = folder.run_on(target);
      EXPECT_EQ(result.exit_status, 0) << result.err;
      EXPECT_EQ(result.out, folder.path("WLL_2024-12.html") + "\n")
          << length << " " << target;
      EXPECT_TRUE(folder.read("WLL_2024-12.html") == page)
          << length << " " << target;
      EXPECT_TRUE(folder.read("WLL_index.html") ==
                  fresh.at("WLL_index.html").first)
          << length << " " << target;
    }
  }
}

}  // namespace
}  // namespace ventrelle::test_support
