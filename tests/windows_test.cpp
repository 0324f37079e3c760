// What only the Windows programs do, run under Wine: the trace of a failure
// report, the windowless recorder's errors file, the console text of the
// report, and what Explorer shows of the programs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/fake_gateway.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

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
  FakeGateway gateway(close_delimited(read_file(
      std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json")));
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

}  // namespace
}  // namespace ventrelle::test_support
