#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "format/cell_text.h"
#include "format/station_time.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The monthly file's columns the tests plant readings in.
constexpr std::size_t kTemp = 1;
constexpr std::size_t kGust = 19;  // wind speed hi last 10 min

// `text` with the cell `column` of the line of `label` ("14/01/2025 14:30")
// made `value`.
void plant(std::string& text, const std::string& label, std::size_t column,
           const char* value) {
  const std::size_t line = text.find("\n" + label + ";");
  ASSERT_NE(line, std::string::npos) << label;
  std::size_t at = line + 1;
  for (std::size_t i = 0; i < column; ++i) at = text.find(';', at) + 1;
  const std::size_t end = text.find(';', at);
  text.replace(at, end - at, COMPLCHAMP(value));
}

// The kept climate's day lines, by day.
std::map<int, std::string> kept_days(const std::string& climate) {
  std::map<int, std::string> days;
  std::size_t at = 0;
  while ((at = climate.find("\nday ", at)) != std::string::npos) {
    const std::size_t end = climate.find('\n', at + 1);
    const std::string line = climate.substr(at + 1, end - at - 1);
    days[std::stoi(line.substr(4))] = line;
    at = end;
  }
  return days;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const std::string kCelsius = "\u00A0°C";

// January 2025 read every half hour by the recorder's own writer, with a
// spike of 45 °C on the 14th at 14:30, a real 38 °C on the 20th at 06:00
// and a gust of 250 km/h on the 14th from 15:00 to 15:30.
class CorrectionsRun : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (fs::temp_directory_path() / "ventrelle-corrections-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    path_ = pattern + "/";
    const std::int64_t start = local_midnight(2025, 1, 1);
    RunOptions options = without_input();
    options.arguments = {std::to_string(start), std::to_string(31 * 48),
                         "1800"};
    const RunResult made = run_program(MONTH_FILE_EXE, options);
    ASSERT_EQ(made.exit_status, 0) << made.err;
    month_ = made.out;
    plant(month_, "14/01/2025 14:30", kTemp, "45.0");
    plant(month_, "20/01/2025 06:00", kTemp, "38.0");
    plant(month_, "14/01/2025 15:00", kGust, "250.0");
    plant(month_, "14/01/2025 15:30", kGust, "250.0");
    std::ofstream(path_ + "WLL_2025-01.txt", std::ios::binary) << month_;
    const timespec times[2] = {{1738364400, 0}, {1738364400, 0}};
    ::utimensat(AT_FDCWD, (path_ + "WLL_2025-01.txt").c_str(), times, 0);
  }
  void TearDown() override { fs::remove_all(path_); }

  RunResult run() const {
    RunOptions options = without_input();
    options.arguments = {kReportClockOption, path_};
    return run_program(VENTRELLE_REPORT_EXE, options);
  }
  std::string read(const std::string& name) const {
    return read_bytes(path_ + name);
  }
  void correct(const std::string& text) const {
    std::ofstream(path_ + "WLL_Corrections.txt", std::ios::binary) << text;
  }
  std::string written(const std::vector<std::string>& names) const {
    std::string out;
    for (const std::string& name : names) out += path_ + name + "\n";
    return out;
  }

  std::string path_;
  std::string month_;
};

TEST_F(CorrectionsRun, EachChangesExactlyWhatItShouldOnEveryPage) {
  RunResult result = run();
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::map<int, std::string> before = kept_days(read("WLL_climat.txt"));
  // The checks already leave the spike out, and list it.
  EXPECT_FALSE(has(before.at(14), "tx=45@"));
  EXPECT_FALSE(has(read("WLL_records.html"), "45,0" + kCelsius));
  EXPECT_TRUE(has(read("WLL_qualite.html"), "45,0"));
  EXPECT_TRUE(has(read("WLL_2025-01.html"), "<b>250,0"));

  // In Windows-1252, with CR LF, a comment, a bad line and one that names
  // no reading of the month: both named, the others applied.
  correct(
      "# relev\xE9s faux\r\n"
      "14/01/2025 14:30 temp\xE9rature = 3,2\r\n"
      "20/01/2025 06:00 Temperature garder\r\n"
      "14/01/2025 15:00-15:30 rafale ignorer\r\n"
      "05/01/2025 pluie = 12.4\r\n"
      "14/01/2025 14:35 température ignorer\r\n"
      "15/01/2025 10:00 températur ignorer\r\n");
  result = run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "WLL_Corrections.txt, ligne 7 : quantité inconnue « températur »\n"
            "WLL_Corrections.txt, ligne 6 : aucun relevé de température le "
            "14/01/2025 à 14:35\n");
  EXPECT_EQ(result.out,
            written({"WLL_2025-01.html", "WLL_2025.html", "WLL_records.html",
                     "WLL_qualite.html", "WLL_index.html"}));
  EXPECT_TRUE(has(read("WLL_qualite.html"), "températur"));

  const std::map<int, std::string> after = kept_days(read("WLL_climat.txt"));
  ASSERT_EQ(after.size(), before.size());
  std::set<int> changed;
  for (const auto& [day, line] : after) {
    if (line != before.at(day)) changed.insert(day);
  }
  // The 20th only where the checks would leave its reading out but for the
  // line that keeps it.
  changed.erase(20);
  EXPECT_EQ(changed, (std::set<int>{5, 14}));
  EXPECT_FALSE(has(after.at(14), "tx=45@"));
  EXPECT_FALSE(has(after.at(14), "gust=250@"));
  EXPECT_TRUE(
      has(after.at(20),
          "tx=38@" + std::to_string(local_midnight(2025, 1, 20) + 6 * 3600)));
  EXPECT_TRUE(has(after.at(5), " rain=12.4 "));

  const std::string page = read("WLL_2025-01.html");
  EXPECT_TRUE(has(page, "max <b>38,0" + kCelsius + "</b> le 20/01 à 06:00"));
  EXPECT_FALSE(has(page, "<b>250,0"));
  EXPECT_TRUE(has(page, "<td>12,4 <small class=\"corrected\""));
  for (const std::string name :
       {"WLL_2025.html", "WLL_records.html", "WLL_index.html"}) {
    const std::string other = read(name);
    EXPECT_TRUE(has(other, "38,0")) << name;
    EXPECT_FALSE(has(other, "250,0")) << name;
    EXPECT_FALSE(has(other, "45,0" + kCelsius)) << name;
  }
  EXPECT_EQ(read("WLL_2025-01.txt"), month_);

  // The lines still wrong are named at each run; nothing changes.
  result = run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err, "");

  // Put right, then a day's rain changed: the pages it touches are redone.
  correct(
      "14/01/2025 14:30 température = 3,2\n"
      "20/01/2025 06:00 température garder\n"
      "14/01/2025 15:00-15:30 rafale ignorer\n"
      "05/01/2025 pluie = 12,4\n");
  result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // Its page stamped with corrections that all apply, and the quality page
  // without the lines that did not.
  EXPECT_EQ(result.out, written({"WLL_2025-01.html", "WLL_qualite.html"}));
  EXPECT_EQ(run().out, "");
  correct(
      "14/01/2025 14:30 température = 3,2\n"
      "20/01/2025 06:00 température garder\n"
      "14/01/2025 15:00-15:30 rafale ignorer\n"
      "05/01/2025 pluie = 10\n");
  result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // The quality page lists the corrections applied.
  EXPECT_EQ(result.out,
            written({"WLL_2025-01.html", "WLL_2025.html", "WLL_records.html",
                     "WLL_qualite.html", "WLL_index.html"}));
  EXPECT_TRUE(has(kept_days(read("WLL_climat.txt")).at(5), " rain=10 "));

  // Without the file, the month is as recorded again.
  fs::remove(path_ + "WLL_Corrections.txt");
  result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(kept_days(read("WLL_climat.txt")), before);
  EXPECT_EQ(read("WLL_2025-01.txt"), month_);
}

}  // namespace
}  // namespace ventrelle::test_support
