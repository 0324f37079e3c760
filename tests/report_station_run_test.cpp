/*
 * Runs the report program on a temporary directory and checks how a station description file
 * changes the HTML pages it writes there. The fixture fills the directory with two month files
 * made by a second program, and its helpers run the report, read pages back and build the expected
 * list of written paths. The single test then compares exit status, output, error text and page
 * contents after each change to the description. Its steps share the directory, so each run starts
 * from the pages the last one left.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "format/station_time.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;

// The order matters: written() joins these names into text compared exactly with the program's
// output, and the test takes entries 0 and 1 as the December and January pages.
const std::vector<std::string> kPages = {
    "WLL_2024-12.html", "WLL_2025-01.html", "WLL_2024.html", "WLL_2025.html",
    "WLL_records.html", "WLL_qualite.html", "WLL_index.html"};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The part of a page between its title and the end of its heading.
std::string heading_of(const std::string& page) {
  // The result starts with the closing h1 tag itself and stops before the closing header tag. If
  // either is missing it is empty, so a starts_with check on it fails.
  const std::size_t start = page.find("</h1>");
  const std::size_t end = page.find("</header>", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  return page.substr(start, end - start);
}

// Every hour from 14 December 2024 to 5 January 2025, as the recorder
// writes them, in the two months' files.
class StationRun : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (fs::temp_directory_path() / "ventrelle-station-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real directory name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    path_ = pattern + "/";
    // 14 to 31 December is 18 days, so 432 hourly steps; 1 to 5 January gives 120.
    write_month("WLL_2024-12.txt", local_midnight(2024, 12, 14), 18 * 24);
    write_month("WLL_2025-01.txt", local_midnight(2025, 1, 1), 5 * 24);
  }
  void TearDown() override { fs::remove_all(path_); }

  void write_month(const std::string& name, std::int64_t start, int hours) {
    RunOptions options = without_input();
    options.arguments = {std::to_string(start), std::to_string(hours), "3600"};
    const RunResult made = run_program(MONTH_FILE_EXE, options);
    // A failure here leaves this helper but not SetUp, which goes on to its next call; GoogleTest
    // then skips the test body and still runs TearDown.
    ASSERT_EQ(made.exit_status, 0) << made.err;
    std::ofstream(path_ + name, std::ios::binary) << made.out;
    // The temporary stream above is closed at the end of its statement, so no later write can
    // replace this fixed modification time, 7 January 2025 at 00:00 UTC, after the last reading.
    const timespec times[2] = {{1736208000, 0}, {1736208000, 0}};
    ::utimensat(AT_FDCWD, (path_ + name).c_str(), times, 0);
  }
  RunResult run() const {
    RunOptions options = without_input();
    options.arguments = {kReportClockOption, path_};
    return run_program(VENTRELLE_REPORT_EXE, options);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ + name, std::ios::binary);
    // ASSERT_TRUE cannot be used in a function that returns a value. A missing page is recorded as
    // a failure and read as an empty string.
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::map<std::string, std::string> pages() const {
    std::map<std::string, std::string> out;
    for (const std::string& name : kPages) out[name] = read(name);
    return out;
  }
  void describe(const std::string& text) const {
    // Replaces the whole file at each call. Binary mode keeps the CR LF endings and the single
    // Windows-1252 byte as given.
    std::ofstream(path_ + "WLL_Station.txt", std::ios::binary) << text;
  }
  std::string written(const std::vector<std::string>& names) const {
    std::string out;
    for (const std::string& name : names) out += path_ + name + "\n";
    return out;
  }

  // Ends with a slash, so file names are appended directly.
  std::string path_;
};

TEST_F(StationRun, HeadsEveryPageRedoesThemWhenItChangesAndNamesItsBadLines) {
  RunResult result = run();
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Taken before any description exists; the later steps without a usable one must give back these
  // exact bytes.
  const std::map<std::string, std::string> without = pages();
  EXPECT_TRUE(has(without.at("WLL_records.html"),
                  "Sur 2 mois de relevés, depuis le 14/12/2024</p>"));

  // Comments alone describe no station: nothing changes.
  describe("# nom = Les Grillons\r\n\r\n");
  result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");

  // In Windows-1252, with CR LF, a key misspelt and one given twice: both
  // named, the others shown on every page.
  describe(
      "# Ma station\r\n"
      "nom = Les Grillons\r\n"
      "lieu = Saint-Aubin\r\n"
      "altitud = 48\r\n"
      "altitude = 48\r\n"
      "latitude = 48,1173\r\n"
      "longitude = 1,6778 O\r\n"
      "installation = abri ventil\xE9 <2 m>\r\n"
      "nom = Autre\r\n");
  result = run();
  EXPECT_EQ(result.exit_status, 1);
  const std::string named =
      "WLL_Station.txt, ligne 4 : clé inconnue « altitud » (nom, lieu, "
      "altitude, latitude, longitude ou installation)\n"
      "WLL_Station.txt, ligne 9 : clé « nom » déjà donnée ligne 2\n";
  EXPECT_EQ(result.err, named);
  EXPECT_EQ(result.out, written(kPages));
  const std::string heading =
      "</h1><p class=\"sub\" style=\"overflow-wrap:anywhere\">Station Les "
      "Grillons, Saint-Aubin, "
      "48\u00A0m d'altitude</p>";
  for (const std::string& name : kPages) {
    EXPECT_TRUE(heading_of(read(name)).starts_with(heading)) << name;
  }
  for (const auto& [name, month] : std::map<std::string, std::string>{
           {kPages[0], "décembre 2024"}, {kPages[1], "janvier 2025"}}) {
    const std::string page = read(name);
    EXPECT_TRUE(
        has(page, "mensuel, " + month +
                      "</h2><p class=\"sub\" style=\"overflow-wrap:anywhere\">"
                      "Station\u00A0: Les Grillons · "
                      "Lieu\u00A0: Saint-Aubin · Altitude\u00A0: 48\u00A0m · "
                      "Latitude\u00A0: 48,1173°\u00A0N · Longitude\u00A0: "
                      "1,6778°\u00A0O · Installation\u00A0: abri ventilé "
                      "&lt;2 m&gt;</p>"))
        << name;
    // The angle brackets from the description must not reach the page unescaped.
    EXPECT_FALSE(has(page, "<2 m>")) << name;
  }

  // The lines still wrong are named at each run; nothing changes.
  result = run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, named);
  EXPECT_EQ(result.out, "");

  // A change redoes every page that shows it, the month pages too.
  describe("nom = Les Grillons\nlieu = Saint-Aubin\naltitude = 50\n");
  result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, written(kPages));
  EXPECT_TRUE(has(read("WLL_2025-01.html"), "50\u00A0m d'altitude"));
  EXPECT_FALSE(has(read("WLL_2025-01.html"), "Latitude"));
  EXPECT_EQ(run().out, "");

  // A file that cannot be read is named, and the pages are as without it.
  fs::remove(path_ + "WLL_Station.txt");
  // Mode 0600 lets the owner read, so the refusal expected below comes from this being a FIFO and
  // not from its permissions.
  ASSERT_EQ(::mkfifo((path_ + "WLL_Station.txt").c_str(), 0600), 0);
  result = run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "WLL_Station.txt : accès refusé : les pages sont faites sans "
            "lui\n");
  EXPECT_EQ(pages(), without);

  // The FIFO has to go first: opening it for writing with no reader would block describe().
  fs::remove(path_ + "WLL_Station.txt");
  describe("nom = Les Grillons\n");
  // Puts the station back on the pages, so that the run after the deletion has something to undo
  // and lists every page again.
  ASSERT_EQ(run().exit_status, 0);
  // Deleted, the pages are as they were before it, byte for byte.
  fs::remove(path_ + "WLL_Station.txt");
  result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, written(kPages));
  EXPECT_EQ(pages(), without);
}

}  // namespace
}  // namespace ventrelle::test_support
