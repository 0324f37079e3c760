// What only the Windows programs do, run under Wine: the trace of a failure
// report, the windowless recorder's errors file, the console text of the
// report, and what Explorer shows of the programs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/fake_gateway.h"
#include "support/process.h"
#include "support/terminal.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// These tests start Windows programs through a pipe, a terminal or the scheduled-start helper,
// then compare exit status, output and written files with literal expectations. Two of them share
// one deliberately failing run, whose report is reduced to offsets from the image's start. One
// test bounds those offsets by the size in the PE header; the other turns them into addresses and
// asks objdump for the function names. The headers are decoded from the file's bytes through a
// single little-endian reader. The fixture skips everything unless the Windows build is under
// test, and tests needing the helper check its variable before they use it.
class WindowsProgram : public ::testing::Test {
 protected:
  // A skip raised here also keeps the test's body from running, so bodies build paths from the
  // recorder's variable without checking again.
  void SetUp() override {
    if (!testing_windows_build()) {
      GTEST_SKIP() << "No Windows program to test: the windows suite sets "
                      "VENTRELLE_TEST_WINDOWS_EXE";
    }
  }
  // A program built beside the recorder.
  static std::string beside_recorder(const std::string& name) {
    // The name may include a subfolder, as "symbols/ventrelle.exe" does.
    return (fs::path(std::getenv("VENTRELLE_TEST_WINDOWS_EXE")).parent_path() /
            name)
        .string();
  }
};

// The value is built from the highest byte down: 80 01 00 00 gives 0x180. Reading past the end
// throws, because at() checks the range.
std::uint32_t little_endian_at(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) {
    // Without the cast a byte such as 0x80 could be sign-extended to 0xFFFFFF80 and overwrite the
    // bytes already shifted in.
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  }
  return value;
}

// How many bytes the executable's image spans once loaded.
std::uint32_t size_of_image(const std::string& exe) {
  const std::string bytes = read_file(exe);
  // The DOS header keeps the offset of the PE signature at 0x3C.
  const std::size_t pe = little_endian_at(bytes, 0x3C);
  // The explicit length keeps the two NULs, at which a plain literal would end.
  EXPECT_EQ(bytes.substr(pe, 4), std::string("PE\0\0", 4));
  // Past the signature and the file header, at its place in the optional
  // header.
  return little_endian_at(bytes, pe + 4 + 20 + 56);
}

// The failure report of a run whose month's file is a folder.
RunResult failed_run(const ProgramFolder& folder) {
  // The gateway gives a usable observation, so that the run gets as far as the month's file. It
  // must exist before the configuration, which holds its address.
  FakeGateway gateway(close_delimited(
      read_file(std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json")));
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  // A folder of that name cannot be opened as a file, which is what makes the run fail.
  EXPECT_EQ(::mkdir((folder.path() + current_monthly_file()).c_str(), 0755), 0);
  RunResult run = folder.run(without_input());
  // ASSERT macros cannot be used in a function that returns a value, so failures here do not stop
  // the test; callers check HasFailure() before they use the report.
  EXPECT_EQ(run.exit_status, 217) << run.err;
  std::string message;
  EXPECT_TRUE(is_failure_report(run.err, message)) << run.err;
  return run;
}

// The offsets of a failure report, innermost first.
std::vector<std::uint32_t> offsets_of(const std::string& report) {
  // Exactly eight uppercase digits are captured, without the dollar sign: "$0001A2B0" gives
  // 0x1A2B0. Eight digits always fit in 32 bits.
  const std::regex address("\\$([0-9A-F]{8})");
  std::vector<std::uint32_t> offsets;
  for (std::sregex_iterator it(report.begin(), report.end(), address), end;
       it != end; ++it) {
    offsets.push_back(
        static_cast<std::uint32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
  }
  return offsets;
}

TEST_F(WindowsProgram, FailureTraceHoldsOnlyAddressesInTheProgram) {
  ProgramFolder folder;
  const RunResult run = failed_run(folder);
  ASSERT_FALSE(HasFailure());

  const std::uint32_t image = size_of_image(folder.program());
  const std::vector<std::uint32_t> offsets = offsets_of(run.err);
  // An address in a system library would fall outside the image. With no offsets this loop would
  // pass, hence the count checked after it.
  for (const std::uint32_t offset : offsets) {
    EXPECT_GT(offset, 0u) << run.err;
    EXPECT_LT(offset, image) << run.err;
  }
  // The raising code and its callers up to the program's start.
  EXPECT_GE(offsets.size(), 3u) << run.err;
}

struct Section {
  std::uint32_t address = 0;  // once loaded, from the image's start
  std::string bytes;
};

// The sections of a PE image by name.
std::map<std::string, Section> sections_of(const std::string& bytes) {
  const std::size_t pe = little_endian_at(bytes, 0x3C);
  // The section count and the optional header's size are 16-bit fields; the mask drops the two
  // neighbouring bytes that the four-byte read brings along.
  const std::size_t count = little_endian_at(bytes, pe + 6) & 0xFFFF;
  const std::size_t optional_header = little_endian_at(bytes, pe + 20) & 0xFFFF;
  std::map<std::string, Section> sections;
  for (std::size_t i = 0; i < count; ++i) {
    // The section table follows the signature, the file header and the optional header, in entries
    // of 40 bytes. With pe at 0x80 and an optional header of 240 bytes, the entries start at 392,
    // 432 and so on.
    const std::size_t at = pe + 24 + optional_header + 40 * i;
    // Names are padded with NULs to eight bytes; going through c_str() cuts the padding, and a
    // name of full length stays whole.
    const std::string name = bytes.substr(at, 8).c_str();
    // The smaller of the size in memory and the size in the file: 0x1234 against 0x1400 leaves out
    // the file's padding, and a zero-filled section with nothing stored gives no bytes.
    const std::uint32_t size = std::min(little_endian_at(bytes, at + 8),
                                        little_endian_at(bytes, at + 16));
    sections[name] = {little_endian_at(bytes, at + 12),
                      bytes.substr(little_endian_at(bytes, at + 20), size)};
  }
  return sections;
}

// Where a PE32+ image starts once loaded, as the linker chose it.
std::uint64_t image_base(const std::string& bytes) {
  // The base is a 64-bit field, 24 bytes into the optional header. Its high half is widened before
  // the shift: halves 1 and 0x40000000 give 0x140000000.
  const std::size_t at = little_endian_at(bytes, 0x3C) + 4 + 20 + 24;
  return std::uint64_t{little_endian_at(bytes, at + 4)} << 32 |
         little_endian_at(bytes, at);
}

// The standard output of a shell command line.
std::string output_of(const std::string& command) {
  // A command that cannot be started gives an empty string, and its exit status is not reported:
  // callers notice a failure by the text they miss.
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, n);
  }
  ::pclose(pipe);
  return out;
}

// The copy of the program with its symbols that packaging keeps beside the
// zip, read as the troubleshooting guide reads it.
TEST_F(WindowsProgram, SymbolsCopyNamesTheFunctionsOfAFailureTrace) {
  const std::string symbols = beside_recorder("symbols/ventrelle.exe");
  ASSERT_TRUE(fs::exists(symbols)) << symbols;
  const std::string copy = read_file(symbols);
  // 0x140000000 in the guide's command.
  ASSERT_EQ(image_base(copy), 0x140000000u);
  // The copy's symbols fit the program if each section of the program has the same address and
  // bytes there. The loop follows the program's sections, so the copy may hold more, such as debug
  // data.
  const auto program_sections =
      sections_of(read_file(std::getenv("VENTRELLE_TEST_WINDOWS_EXE")));
  const auto copy_sections = sections_of(copy);
  for (const auto& [name, section] : program_sections) {
    const auto it = copy_sections.find(name);
    ASSERT_NE(it, copy_sections.end()) << name;
    EXPECT_EQ(it->second.address, section.address) << name;
    // A plain truth check, so that a difference does not print whole sections of binary.
    EXPECT_TRUE(it->second.bytes == section.bytes) << name << " differs";
  }

  ProgramFolder folder;
  const RunResult run = failed_run(folder);
  ASSERT_FALSE(HasFailure());
  // Started in mid-function, objdump heads its listing with a line such as "0000000140001a2b
  // <main+0x1b>:". The group takes the name up to the last "+0x", so demangled names may contain
  // angle brackets.
  const std::regex label("\n[0-9a-f]+ <(.+)\\+0x[0-9a-f]+>:\n");
  std::vector<std::string> names;
  for (const std::uint32_t offset : offsets_of(run.err)) {
    // The trace counts from the image's start while objdump expects linked addresses: offset
    // 0x1A2B becomes 0x140001A2B.
    const std::uint64_t at = 0x140000000u + offset;
    // Stopping one byte further limits the listing to the instruction there, and -C demangles the
    // names so that the namespace can be matched below.
    const std::string listing = output_of(
        "x86_64-w64-mingw32-objdump -d -C --start-address=" +
        std::to_string(at) + " --stop-address=" + std::to_string(at + 1) +
        " '" + symbols + "'");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(listing, match, label))
        << "no function at $" << std::hex << offset << ":\n"
        << listing;
    names.push_back(match[1]);
  }
  // Must come before front(), which is undefined on an empty vector.
  ASSERT_FALSE(names.empty()) << run.err;
  EXPECT_THAT(names.front(), StartsWith("ventrelle::")) << run.err;
  EXPECT_THAT(names, Contains("main")) << run.err;
}

// "Z:\\..." as Wine names a host path.
std::string windows_path(std::string path) {
  // "/tmp/a/" becomes "Z:\tmp\a\"; the final separator is kept, so callers can append a file name
  // directly.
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

// The inner block ends the terminal and its folder before the piped run creates its own, so that
// second run starts with no page made.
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
  // A good folder and a missing file in one run: the status is 1 and the missing file is named on
  // standard error, yet the folder's page is still made and listed.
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
  // The helper is the program run here, with the recorder's Windows path as its argument. Tests
  // must first make sure that the helper's variable is set.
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
  // Escapes the characters special to a regex, so that the dot of "WLL_Config.txt" matches a dot
  // and nothing else; "$&" stands for the character found.
  const std::string literal =
      std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  // Checks the shape of the date and time, not their value, so the hour of the run does not
  // matter.
  return "[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} " + literal +
         "\r\n";
}

TEST_F(WindowsProgram, WindowlessRunWritesWhyItRecordsNothing) {
  if (std::getenv("VENTRELLE_TEST_SCHEDULED_START") == nullptr) {
    GTEST_SKIP() << "VENTRELLE_TEST_SCHEDULED_START names no scheduled-start";
  }
  // A well-formed answer without any reading: the gateway is reached, but there is nothing to
  // record.
  FakeGateway no_data(close_delimited("{}"));
  struct Case {
    // Null means that no configuration is written. Any other text is a mere marker, since the file
    // then receives the gateway's address.
    const char* configuration;
    std::string reason;
  };
  const Case cases[] = {
      {nullptr, kNoConfiguration},
      {"no data", "ERREUR LECTURE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // A new folder for each case, so that the errors file can hold no more than that case's entry.
    const Windowless recorder(beside_recorder("ventrellew.exe"));
    if (c.configuration != nullptr) {
      recorder.folder().write("WLL_Config.txt", no_data.address() + "\r\n");
    }
    const RunResult run = recorder.run();
    // The run succeeds and prints nothing even when it records nothing, so the errors file is
    // where the reason shows.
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
  // One folder serves all three runs, so that their entries gather in the same file.
  const Windowless recorder(beside_recorder("ventrellew.exe"));
  ASSERT_EQ(recorder.run().exit_status, 0);
  const std::string first = recorder.folder().read("WLL_Erreurs.txt");
  ASSERT_EQ(recorder.run().exit_status, 0);
  FakeGateway no_data(close_delimited("{}"));
  // Written after two runs without it, which changes the reason of the third.
  recorder.folder().write("WLL_Config.txt", no_data.address() + "\r\n");
  ASSERT_EQ(recorder.run().exit_status, 0);

  const std::string errors = recorder.folder().read("WLL_Erreurs.txt");
  // The first entry must stay byte for byte; a file rewritten with a new time would fail here.
  EXPECT_EQ(errors.substr(0, first.size()), first);
  // The whole file has to match: three entries in order, the repeated reason written twice and not
  // merged.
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
  // The resource reader is found beside the scheduled-start helper, so one variable locates both.
  const std::string resource_info =
      (fs::path(scheduled_start).parent_path() / "resource-info.exe").string();
  struct Case {
    const char* program;
    const char* description;
  };
  // One literal is split before "ches" because c is a hexadecimal digit, which the escape before
  // it would otherwise absorb.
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
    // Fatal, because substr() below would throw if the manifest were not found.
    ASSERT_NE(manifest, std::string::npos) << shown;
    for (const char* setting :
         {"<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
          ">UTF-8</activeCodePage>", ">true</longPathAware>",
          "<requestedExecutionLevel level=\"asInvoker\""}) {
      // Searched from the manifest onwards, so that text in the earlier lines cannot satisfy a
      // setting.
      EXPECT_THAT(shown.substr(manifest), HasSubstr(setting));
    }
  }
}

}  // namespace
}  // namespace ventrelle::test_support
