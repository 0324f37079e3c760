// The packages as a user gets them: the zip unpacked into a folder of its own
// and its programs run there under Wine, the .deb installed into a throwaway
// root and its programs run from there, each against the gateway simulator.
// The package to test is named at run time (VENTRELLE_TEST_DEB,
// VENTRELLE_TEST_ZIP); without it the test is skipped.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class TemporaryFolder {
 public:
  TemporaryFolder() {
    wait_clear_of_month_change();
    std::string pattern =
        (fs::temp_directory_path() / "ventrelle-package-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

RunResult run(const std::string& program,
              std::vector<std::string> arguments = {}, std::string input = {}) {
  RunOptions options = with_input(std::move(input));
  options.arguments = std::move(arguments);
  return run_program(program, options);
}

RunResult run_under_wine(std::vector<std::string> arguments,
                         std::string input = {}) {
  RunOptions options = with_input(std::move(input));
  options.arguments = std::move(arguments);
  const auto wine = wine_environment();
  options.environment.insert(options.environment.end(), wine.begin(),
                             wine.end());
  return run_program("/usr/bin/wine", options);
}

// The Windows path of a host path, through Wine's drive for the root.
std::string windows_path(const fs::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The value of the first `key=` line of a systemd unit.
std::string unit_value(const std::string& unit, const std::string& key) {
  std::istringstream lines(unit);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

void replace_all(std::string& text, const std::string& from,
                 const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A new monthly file: its seven header lines, then `observations` lines.
void expect_monthly_file(const fs::path& file, std::size_t observations) {
  const std::string text = read_file(file.string());
  EXPECT_EQ(line_count(text), 7 + observations) << text;
  EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
}

TEST(DebianPackage, InstalledProgramsRunFromTheirPlaces) {
  const char* deb = std::getenv("VENTRELLE_TEST_DEB");
  if (deb == nullptr) GTEST_SKIP() << "VENTRELLE_TEST_DEB names no package";

  const RunResult fields =
      run("/usr/bin/dpkg-deb", {"-f", deb, "Depends", "Maintainer"});
  ASSERT_EQ(fields.exit_status, 0) << fields.err;
  // The programs are linked static: at most the C library is asked for.
  EXPECT_THAT(fields.out, ::testing::Not(HasSubstr("Depends:")));
  EXPECT_THAT(fields.out, ::testing::MatchesRegex("Maintainer: .+ <.+@.+>\n"));

  TemporaryFolder root;
  const RunResult unpacked =
      run("/usr/bin/dpkg", {"-x", deb, root.path().string()});
  ASSERT_EQ(unpacked.exit_status, 0) << unpacked.err;
  const fs::path recorder = root.path() / "usr/lib/ventrelle/ventrelle";
  const fs::path examples = root.path() / "usr/share/doc/ventrelle/examples";
  ASSERT_TRUE(fs::exists(recorder));
  const std::string service =
      read_file((examples / "ventrelle.service").string());
  EXPECT_EQ(unit_value(service, "ExecStart"), "%h/meteo/ventrelle");
  EXPECT_THAT(read_file((examples / "ventrelle.timer").string()),
              HasSubstr("\nOnCalendar=*:0/5\n"));

  const ServingProgram simulator(
      (root.path() / "usr/bin/ventrelle-gateway-sim").string(),
      {"--port", "0", "--clock", "2026-12-19T12:00"});
  ASSERT_NE(simulator.address(), "");

  // As the README says: a copy in the user's folder, started once.
  const fs::path meteo = root.path() / "home/me/meteo";
  fs::create_directories(meteo);
  fs::copy_file(recorder, meteo / "ventrelle");
  const RunResult first =
      run((meteo / "ventrelle").string(), {}, simulator.address() + "\n");
  EXPECT_EQ(first.exit_status, 0) << first.err;
  EXPECT_THAT(first.out, HasSubstr(") est valide."));
  EXPECT_EQ(read_file((meteo / "WLL_Config.txt").string()),
            simulator.address() + "\r\n");
  const RunResult scheduled = run((meteo / "ventrelle").string());
  EXPECT_EQ(scheduled.exit_status, 0) << scheduled.err;
  EXPECT_EQ(scheduled.err, "");
  expect_monthly_file(meteo / current_monthly_file(), 2);

  // The service's step after the recording, as systemd would run it with
  // this root for / and home/me for the home folder: the pages, quietly, and
  // its failure ignored ("-").
  std::string pages = unit_value(service, "ExecStopPost");
  ASSERT_EQ(pages.substr(0, 1), "-");
  pages.erase(0, 1);
  replace_all(pages, "%h", (root.path() / "home/me").string());
  replace_all(pages, "/usr/bin/", (root.path() / "usr/bin/").string());
  const RunResult reported = run("/bin/sh", {"-c", pages});
  EXPECT_EQ(reported.exit_status, 0) << reported.err;
  EXPECT_EQ(reported.out + reported.err, "");
  EXPECT_TRUE(fs::exists(meteo / "WLL_index.html"));
}

class WindowsZip : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zip = std::getenv("VENTRELLE_TEST_ZIP");
    const char* start = std::getenv("VENTRELLE_TEST_SCHEDULED_START");
    if (zip == nullptr || start == nullptr) {
      GTEST_SKIP() << "VENTRELLE_TEST_ZIP and VENTRELLE_TEST_SCHEDULED_START "
                      "name no zip and no scheduled-start.exe";
    }
    scheduled_start_ = start;
    fs::create_directory(meteo_);
    const RunResult unpacked =
        run(CMAKE_COMMAND, {"-E", "chdir", meteo_.string(), CMAKE_COMMAND, "-E",
                            "tar", "xf", zip});
    ASSERT_EQ(unpacked.exit_status, 0) << unpacked.err;
  }

  // As the Task Scheduler starts it: no console, no standard handles, in
  // another folder than its own.
  RunResult run_scheduled() const {
    return run_under_wine(
        {scheduled_start_, windows_path(meteo_ / "ventrellew.exe")});
  }

  TemporaryFolder folder_;
  const fs::path meteo_ = folder_.path() / "Meteo";
  std::string scheduled_start_;
};

TEST_F(WindowsZip, HoldsTheProgramsAndAFrenchReadMe) {
  EXPECT_EQ(names_in(meteo_),
            (std::vector<std::string>{
                "LISEZMOI.txt", "Planifier.cmd", "Rapport avec CSV.cmd",
                "Ventrelle.xml", "ventrelle-report.exe",
                "ventrelle-reportw.exe", "ventrelle.exe", "ventrellew.exe"}));
  const std::string read_me = read_file((meteo_ / "LISEZMOI.txt").string());
  // UTF-8 that Notepad recognises, CR LF line ends only.
  EXPECT_EQ(read_me.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_FALSE(std::regex_search(read_me, std::regex("(^|[^\r])\n")));
  EXPECT_THAT(read_me,
              HasSubstr("schtasks /Create /TN Ventrelle /XML Ventrelle.xml"));
  EXPECT_THAT(read_me, HasSubstr("WLL_Erreurs.txt"));
  // Every file the zip holds is introduced.
  for (const std::string& name : names_in(meteo_)) {
    EXPECT_THAT(read_me, HasSubstr(name));
  }
}

// One task that records, then makes the pages, with the programs of the
// folder as the zip's text says it, C:\Meteo. The definition and the script
// that rewrites its folder are ASCII, read alike in every code page. (The
// script itself needs PowerShell and the Task Scheduler, which Wine has not.)
TEST_F(WindowsZip, TaskDefinitionRecordsThenMakesThePages) {
  const auto is_ascii = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x80;
    });
  };
  const std::string text = read_file((meteo_ / "Ventrelle.xml").string());
  EXPECT_TRUE(is_ascii(text));
  EXPECT_TRUE(is_ascii(read_file((meteo_ / "Planifier.cmd").string())));

  namespace pt = boost::property_tree;
  pt::ptree tree;
  std::istringstream in(text);
  ASSERT_NO_THROW(pt::read_xml(in, tree));
  const pt::ptree& task = tree.get_child("Task");
  EXPECT_EQ(task.get("Triggers.TimeTrigger.Repetition.Interval", ""), "PT5M");
  EXPECT_EQ(task.get("Settings.ExecutionTimeLimit", ""), "PT1M");
  // A laptop on its battery records too.
  EXPECT_EQ(task.get("Settings.DisallowStartIfOnBatteries", ""), "false");
  EXPECT_EQ(task.get("Settings.StopIfGoingOnBatteries", ""), "false");
  // As the user, while logged on: no password, no administrator rights.
  const pt::ptree& principal = task.get_child("Principals.Principal");
  EXPECT_EQ(principal.get("LogonType", ""), "InteractiveToken");
  EXPECT_EQ(principal.get("RunLevel", ""), "LeastPrivilege");
  EXPECT_EQ(principal.count("UserId"), 0u);

  std::vector<std::string> actions;
  for (const auto& [name, action] : task.get_child("Actions")) {
    if (name != "Exec") continue;
    actions.push_back(action.get("Command", "") + " in " +
                      action.get("WorkingDirectory", ""));
  }
  EXPECT_EQ(actions, (std::vector<std::string>{
                         R"("C:\Meteo\ventrellew.exe" in C:\Meteo)",
                         R"("C:\Meteo\ventrelle-reportw.exe" in C:\Meteo)"}));
}

// Double-clicked in a folder named with a space and accents: the pages and
// the CSV of the months beside it, and its status, the report's.
TEST_F(WindowsZip, CsvCommandWritesTheExportBesideIt) {
  const fs::path folder = folder_.path() / "M\xC3\xA9t\xC3\xA9o Maison";
  fs::create_directory(folder);
  for (const char* name : {"Rapport avec CSV.cmd", "ventrelle-report.exe"}) {
    fs::copy_file(meteo_ / name, folder / name);
  }
  fs::copy_file(std::string(TEST_FIXTURES) + "/report/WLL_2026-12.txt",
                folder / "WLL_2026-12.txt");
  const std::vector<std::string> command = {
      "cmd", "/c", windows_path(folder / "Rapport avec CSV.cmd")};
  const RunResult done = run_under_wine(command);
  EXPECT_EQ(done.exit_status, 0) << done.out << done.err;
  EXPECT_TRUE(fs::exists(folder / "WLL_2026-12.csv"));
  EXPECT_TRUE(fs::exists(folder / "WLL_2026-12.html"));

  // The window stays until a key, which the end of input stands for here.
  fs::remove(folder / "WLL_2026-12.csv");
  fs::create_directory(folder / "WLL_2026-12.csv");
  const RunResult failed = run_under_wine(command);
  EXPECT_EQ(failed.exit_status, 1) << failed.out << failed.err;
  EXPECT_THAT(failed.err, HasSubstr("WLL_2026-12."));
}

TEST_F(WindowsZip, UnpackedProgramsRecordAndTheScheduledFormShowsNothing) {
  std::string failed_address;
  {
    const ServingProgram simulator(
        GATEWAY_SIM_EXE, {"--port", "0", "--clock", "2026-12-19T12:00"});
    ASSERT_NE(simulator.address(), "");
    failed_address = simulator.address();

    const RunResult first = run_under_wine(
        {(meteo_ / "ventrelle.exe").string()}, simulator.address() + "\n");
    EXPECT_EQ(first.exit_status, 0) << first.err;
    EXPECT_THAT(first.out, HasSubstr(") est valide.\r\n"));

    const RunResult scheduled = run_scheduled();
    EXPECT_EQ(scheduled.exit_status, 0);
    EXPECT_EQ(scheduled.out + scheduled.err, "");
    expect_monthly_file(meteo_ / current_monthly_file(), 2);
    EXPECT_FALSE(fs::exists(meteo_ / "WLL_Erreurs.txt"));
  }

  // The simulator is gone: the reason goes to the errors file, stamped.
  const std::string before =
      read_file((meteo_ / current_monthly_file()).string());
  const RunResult unreachable = run_scheduled();
  EXPECT_EQ(unreachable.exit_status, 0);
  EXPECT_EQ(unreachable.out + unreachable.err, "");
  EXPECT_EQ(read_file((meteo_ / current_monthly_file()).string()), before);
  const std::string errors = read_file((meteo_ / "WLL_Erreurs.txt").string());
  const std::size_t stamp = std::string("dd/mm/yyyy hh:mm:ss ").size();
  EXPECT_TRUE(std::regex_match(
      errors.substr(0, stamp),
      std::regex("[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} ")))
      << errors;
  EXPECT_EQ(errors.substr(std::min(stamp, errors.size())),
            "Erreur reseau : Connect to " + failed_address + " failed.\r\n");
}

}  // namespace
}  // namespace ventrelle::test_support
