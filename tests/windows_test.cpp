// What only the Windows programs do, run under Wine: the trace of a failure
// report, the windowless recorder's errors file, the console text of the
// report, and what Explorer shows of the programs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/fake_gateway.h"
#include "support/process.h"
#include "support/terminal.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

class WindowsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_windows_build()) {
      GTEST_SKIP() << "No Windows program to test: the windows suite sets "
                      "VENTRELLE_TEST_WINDOWS_EXE";
    }
  }
  // A program built beside the recorder.
  static std::string beside_recorder(const std::string& name) {
    return (fs::path(std::getenv("VENTRELLE_TEST_WINDOWS_EXE")).parent_path() /
            name)
        .string();
  }
};

std::uint32_t little_endian_at(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  }
  return value;
}

// How many bytes the executable's image spans once loaded.
std::uint32_t size_of_image(const std::string& exe) {
  const std::string bytes = read_file(exe);
  const std::size_t pe = little_endian_at(bytes, 0x3C);
  EXPECT_EQ(bytes.substr(pe, 4), std::string("PE\0\0", 4));
  // Past the signature and the file header, at its place in the optional
  // header.
  return little_endian_at(bytes, pe + 4 + 20 + 56);
}

TEST_F(WindowsProgram, FailureTraceHoldsOnlyAddressesInTheProgram) {
  FakeGateway gateway(close_delimited(
      read_file(std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  ASSERT_EQ(::mkdir((folder.path() + current_monthly_file()).c_str(), 0755), 0);
  const RunResult run = folder.run(without_input());
  ASSERT_EQ(run.exit_status, 217) << run.err;
  std::string message;
  ASSERT_TRUE(is_failure_report(run.err, message)) << run.err;

  const std::uint32_t image = size_of_image(folder.program());
  const std::regex address("\\$([0-9A-F]{8})");
  std::size_t frames = 0;
  for (std::sregex_iterator it(run.err.begin(), run.err.end(), address), end;
       it != end; ++it, ++frames) {
    const auto offset = std::stoul((*it)[1].str(), nullptr, 16);
    EXPECT_GT(offset, 0u) << run.err;
    EXPECT_LT(offset, image) << run.err;
  }
  // The raising code and its callers up to the program's start.
  EXPECT_GE(frames, 3u) << run.err;
}

// "Z:\\..." as Wine names a host path.
std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// The report program and a recorded month in a folder named with accents.
class ReportInMeteo {
 public:
  explicit ReportInMeteo(const std::string& program)
      : folder_("M\xC3\xA9t\xC3\xA9o") {
    fs::copy_file(program, folder_.path() + "ventrelle-report.exe");
    fs::copy_file(std::string(TEST_FIXTURES) + "/report/WLL_2026-12.txt",
                  folder_.path() + "WLL_2026-12.txt");
  }
  std::string program() const {
    return folder_.path() + "ventrelle-report.exe";
  }
  // The page of the month as the program names it.
  std::string page() const {
    return windows_path(folder_.path()) + "WLL_2026-12.html";
  }
  std::string path() const { return folder_.path(); }

 private:
  ProgramFolder folder_;
};

TEST_F(WindowsProgram, ReportPathsAreCharactersOnAConsoleAndUtf8BytesInPipes) {
  {
    const ReportInMeteo meteo(beside_recorder("ventrelle-report.exe"));
    TerminalRun terminal(meteo.program());
    const RunResult run = terminal.finish(60s);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Wine's console redraws its cursor between characters.
    const std::string shown = std::regex_replace(
        terminal.shown(), std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
    EXPECT_THAT(shown, HasSubstr(meteo.page() + "\r")) << shown;
  }
  const ReportInMeteo meteo(beside_recorder("ventrelle-report.exe"));
  const std::string absent =
      windows_path(meteo.path()) + "WLL_2026-11 \xC3\xA9t\xC3\xA9.txt";
  RunOptions options = without_input();
  options.arguments = {windows_path(meteo.path()), absent};
  const RunResult run = run_program(meteo.program(), options);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_THAT(run.out, StartsWith(meteo.page() + "\r\n"));
  EXPECT_THAT(run.err, StartsWith(absent + " : "));
}

// The windowless recorder in a folder of its own, started as the Task
// Scheduler starts it.
class Windowless {
 public:
  explicit Windowless(const std::string& program) {
    fs::copy_file(program, folder_.path() + "ventrellew.exe");
  }
  RunResult run() const {
    RunOptions options = without_input();
    std::string exe = "Z:" + folder_.path() + "ventrellew.exe";
    std::replace(exe.begin(), exe.end(), '/', '\\');
    options.arguments = {exe};
    return run_program(std::getenv("VENTRELLE_TEST_SCHEDULED_START"), options);
  }
  const ProgramFolder& folder() const { return folder_; }

 private:
  ProgramFolder folder_;
};

const std::string kNoConfiguration =
    "Configuration absente : pas de WLL_Config.txt, le premier lancement se "
    "fait dans une console.";

// One entry of the errors file: the local date and time, then `text`.
std::string entry_pattern(const std::string& text) {
  const std::string literal =
      std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  return "[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} " + literal +
         "\r\n";
}

TEST_F(WindowsProgram, WindowlessRunWritesWhyItRecordsNothing) {
  if (std::getenv("VENTRELLE_TEST_SCHEDULED_START") == nullptr) {
    GTEST_SKIP() << "VENTRELLE_TEST_SCHEDULED_START names no scheduled-start";
  }
  FakeGateway no_data(close_delimited("{}"));
  struct Case {
    const char* configuration;
    std::string reason;
  };
  const Case cases[] = {
      {nullptr, kNoConfiguration},
      {"no data", "ERREUR LECTURE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const Windowless recorder(beside_recorder("ventrellew.exe"));
    if (c.configuration != nullptr) {
      recorder.folder().write("WLL_Config.txt", no_data.address() + "\r\n");
    }
    const RunResult run = recorder.run();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_FALSE(recorder.folder().exists(current_monthly_file()));
    const std::string errors = recorder.folder().read("WLL_Erreurs.txt");
    EXPECT_TRUE(std::regex_match(errors, std::regex(entry_pattern(c.reason))))
        << errors;
  }
}

TEST_F(WindowsProgram, ErrorsFileKeepsTheEntriesOfSuccessiveRuns) {
  if (std::getenv("VENTRELLE_TEST_SCHEDULED_START") == nullptr) {
    GTEST_SKIP() << "VENTRELLE_TEST_SCHEDULED_START names no scheduled-start";
  }
  const Windowless recorder(beside_recorder("ventrellew.exe"));
  ASSERT_EQ(recorder.run().exit_status, 0);
  const std::string first = recorder.folder().read("WLL_Erreurs.txt");
  ASSERT_EQ(recorder.run().exit_status, 0);
  FakeGateway no_data(close_delimited("{}"));
  recorder.folder().write("WLL_Config.txt", no_data.address() + "\r\n");
  ASSERT_EQ(recorder.run().exit_status, 0);

  const std::string errors = recorder.folder().read("WLL_Erreurs.txt");
  EXPECT_EQ(errors.substr(0, first.size()), first);
  EXPECT_TRUE(
      std::regex_match(errors, std::regex(entry_pattern(kNoConfiguration) +
                                          entry_pattern(kNoConfiguration) +
                                          entry_pattern("ERREUR LECTURE"))))
      << errors;
}

TEST_F(WindowsProgram, EachProgramShowsItsVersionIconAndManifest) {
  const char* scheduled_start = std::getenv("VENTRELLE_TEST_SCHEDULED_START");
  if (scheduled_start == nullptr) {
    GTEST_SKIP() << "VENTRELLE_TEST_SCHEDULED_START names no tools folder";
  }
  const std::string resource_info =
      (fs::path(scheduled_start).parent_path() / "resource-info.exe").string();
  struct Case {
    const char* program;
    const char* description;
  };
  const Case cases[] = {
      {"ventrelle",
       "Ventrelle : relev\xC3\xA9 de la station m\xC3\xA9t\xC3\xA9o, "
       "en console"},
      {"ventrellew",
       "Ventrelle : relev\xC3\xA9 de la station m\xC3\xA9t\xC3\xA9o, sans "
       "fen\xC3\xAAtre (Planificateur de t\xC3\xA2"
       "ches)"},
      {"ventrelle-report", "Ventrelle : pages et export du relev\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string exe = std::string(c.program) + ".exe";
    RunOptions options = without_input();
    options.arguments = {windows_path(beside_recorder(exe))};
    const RunResult run = run_program(resource_info, options);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string shown = "\n" + run.out;
    for (const std::string& line :
         {std::string("fixed-file-version=1.0.0.0"),
          std::string("fixed-product-version=1.0.0.0"),
          std::string("FileVersion=1.0.0"), std::string("ProductVersion=1.0.0"),
          std::string("ProductName=Ventrelle"),
          "FileDescription=" + std::string(c.description),
          "OriginalFilename=" + exe,
          std::string("icon-sizes=16,24,32,48,256")}) {
      EXPECT_THAT(shown, HasSubstr("\n" + line + "\n")) << shown;
    }
    const std::size_t manifest = shown.find("\nmanifest=<?xml");
    ASSERT_NE(manifest, std::string::npos) << shown;
    for (const char* setting :
         {"<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
          ">UTF-8</activeCodePage>", ">true</longPathAware>",
          "<requestedExecutionLevel level=\"asInvoker\""}) {
      EXPECT_THAT(shown.substr(manifest), HasSubstr(setting));
    }
  }
}

}  // namespace
}  // namespace ventrelle::test_support
