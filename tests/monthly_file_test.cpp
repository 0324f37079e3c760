// What a run may and may not do to the monthly file: the file operations
// directly, then the whole program under a full disk and concurrent starts.

#include "recordfile/monthly_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>

#include "failure/failure.h"
#include "support/fake_gateway.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

using ::testing::StartsWith;

const std::string kHeader = "HEADER\r\n";
const std::string kLine = "line;\r\n";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

TEST(MonthlyFile, NameComesFromTheLocalDate) {
  EXPECT_EQ(monthly_file_name({2026, 3}), "WLL_2026-03.txt");
  EXPECT_EQ(monthly_file_name({2031, 12}), "WLL_2031-12.txt");
}

TEST(MonthlyFile, NewFileGetsHeaderAndLineAndLaterRunsOnlyALine) {
  ProgramFolder folder;
  const std::string path = folder.path() + "WLL_2026-12.txt";
  record_in_monthly_file(
      path, [] { return kHeader; }, kLine);
  EXPECT_EQ(read_file(path), kHeader + kLine);
  record_in_monthly_file(
      path, []() -> std::string { throw std::logic_error("not needed"); },
      kLine);
  EXPECT_EQ(read_file(path), kHeader + kLine + kLine);
  EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_2026-12.txt"});
}

TEST(MonthlyFile, LineFollowsTheLastByteOfAFileWithoutLineBreak) {
  ProgramFolder folder;
  folder.write("WLL_2026-12.txt", "edited by hand");
  record_in_monthly_file(
      folder.path() + "WLL_2026-12.txt", [] { return kHeader; }, kLine);
  EXPECT_EQ(folder.read("WLL_2026-12.txt"), "edited by hand" + kLine);
}

TEST(MonthlyFile, FailingHeaderLeavesNoFile) {
  ProgramFolder folder;
  EXPECT_THROW(
      record_in_monthly_file(
          folder.path() + "WLL_2026-12.txt",
          []() -> std::string { throw DocumentError("no lsid"); }, kLine),
      DocumentError);
  EXPECT_EQ(folder.files(), std::vector<std::string>{});
}

TEST(MonthlyFile, MissingFolderIsAnInputOutputError) {
  ProgramFolder folder;
  try {
    record_in_monthly_file(
        folder.path() + "gone/WLL_2026-12.txt", [] { return kHeader; }, kLine);
    FAIL() << "no failure";
  } catch (const IoError& e) {
    EXPECT_EQ(e.message(), "File not found");
  }
}

TEST(MonthlyFile, ConcurrentCreationKeepsOneHeaderAndEveryLine) {
  ProgramFolder folder;
  const std::string path = folder.path() + "WLL_2026-12.txt";
  std::vector<std::thread> runs;
  for (int i = 0; i < 16; ++i) {
    runs.emplace_back([&] {
      record_in_monthly_file(
          path, [] { return kHeader; }, kLine);
    });
  }
  for (auto& run : runs) run.join();
  const std::string file = read_file(path);
  EXPECT_THAT(file, StartsWith(kHeader));
  EXPECT_EQ(count(file, kHeader), 1u);
  EXPECT_EQ(count(file, kLine), 16u);
  EXPECT_EQ(file.size(), kHeader.size() + 16 * kLine.size());
  EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_2026-12.txt"});
}

std::string fixture(const std::string& name) {
  return read_file(std::string(GATEWAY_FIXTURES) + "/" + name);
}

TEST(MonthlyFileRun, FullDiskLeavesTheFileAsItWas) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "a file size limit stops Wine itself, not the program";
  }
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  const std::string before = "existing header\r\nexisting line\r\n";
  folder.write(current_monthly_file(), before);

  RunOptions options;
  options.no_input = true;
  options.file_size_limit = static_cast<long>(before.size()) + 20;
  const RunResult run = folder.run(options);
  EXPECT_EQ(run.exit_status, 217);
  EXPECT_THAT(run.err, StartsWith("An unhandled exception occurred at $"));
  EXPECT_THAT(run.err, ::testing::HasSubstr(": Disk Full\n"));
  EXPECT_EQ(folder.read(current_monthly_file()), before);
}

TEST(MonthlyFileRun, FullDiskCreatesNoFile) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "a file size limit stops Wine itself, not the program";
  }
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  RunOptions options;
  options.no_input = true;
  options.file_size_limit = 300;
  const RunResult run = folder.run(options);
  EXPECT_EQ(run.exit_status, 217);
  EXPECT_THAT(run.err, ::testing::HasSubstr(": Disk Full\n"));
  EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_Config.txt"});
}

TEST(MonthlyFileRun, FailingDocumentChangesNoFile) {
  FakeGateway gateway(
      close_delimited(R"({"data":{"ts":1593335885,"conditions":[)"
                      R"({"data_structure_type":3,"bar_trend":0.1}]}})"));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  // The header would need the barometer's lsid: nothing may be created.
  RunResult run = folder.run(without_input());
  EXPECT_EQ(run.exit_status, 217);
  EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_Config.txt"});

  // An existing file needs no header, so the line is recorded.
  folder.write(current_monthly_file(), "old\r\n");
  run = folder.run(without_input());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_THAT(folder.read(current_monthly_file()), StartsWith("old\r\n"));
}

TEST(MonthlyFileRun, ConcurrentFirstRunsWriteOneHeaderAndEveryLine) {
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\n");
  constexpr int kRuns = 32;
  std::vector<std::future<RunResult>> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::async(std::launch::async,
                              [&] { return folder.run(without_input()); }));
  }
  for (auto& run : runs) EXPECT_EQ(run.get().exit_status, 0);

  const std::string file = folder.read(current_monthly_file());
  EXPECT_EQ(count(file, "Date/Heure"), 1u);
  // Seven header lines, then one complete line per run.
  EXPECT_EQ(count(file, "\r\n"), 7u + kRuns);
  EXPECT_EQ(count(file, "\n"), 7u + kRuns);
  // Every run recorded the same document: each line is the same, whole.
  const std::string golden =
      read_file(std::string(TEST_FIXTURES) + "/golden/two-iss-baro-indoor.txt");
  const std::string line =
      golden.substr(golden.rfind("\r\n", golden.size() - 3) + 2);
  EXPECT_EQ(count(file, line), static_cast<std::size_t>(kRuns));
  EXPECT_EQ(folder.files(), (std::vector<std::string>{current_monthly_file(),
                                                      "WLL_Config.txt"}));
}

}  // namespace
}  // namespace ventrelle::test_support
