// The command line of ventrelle-report and what a run does with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ventrelle::report {

constexpr int kDone = 0;
constexpr int kSomeFileFailed = 1;
constexpr int kBadCommandLine = 2;

struct Options {
  bool csv = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> paths;  // folders or monthly files
  // When the pages are made, seconds since 1970-01-01 00:00 UTC: the
  // computer's clock unless given (`--clock=`), so that a check can pin it.
  std::optional<std::int64_t> clock;
};

// The options, or the message of a bad command line in `error`.
std::optional<Options> parse_command_line(const std::vector<std::string>& args,
                                          std::string& error);

std::string help_text();

struct RunOutput {
  std::string out;  // one line per page or export written
  std::string err;  // one line per file that could not be read or written
  int status = kDone;
};

// Writes the pages (and exports) of the monthly files that `options` names.
// When it names none: those of `own_folder`, the program's, if it holds any
// (the programs sit beside the files), else those of `current_folder`. A
// folder without a monthly file is named and nothing is written there.
RunOutput run_report(const Options& options, const std::string& own_folder,
                     const std::string& current_folder,
                     const std::string& version);

}  // namespace ventrelle::report
