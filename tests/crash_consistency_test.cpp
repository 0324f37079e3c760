// The recorder and the report run under strace, killed at each call that
// changes a file of their folder and failed there with ENOSPC and EIO in turn
// (the reads of that folder failed with EIO too). After each run every file
// is as it was or whole and current, a run that ends with status 0 has
// written everything, and the next run, undisturbed, leaves the folder
// complete with no temporary file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kTraced[] =
    "trace=open,openat,creat,read,write,writev,pwrite64,ftruncate,fsync,"
    "fdatasync,close,link,linkat,rename,renameat,renameat2,unlink,unlinkat,"
    "getdents64";

struct Fault {
  const char* name;
  const char* injection;  // in strace's words
  bool kills;
  bool at_reads;
};
constexpr Fault kFaults[] = {
    {"killed", "signal=KILL", true, false},
    {"ENOSPC", "error=ENOSPC", false, false},
    {"EIO", "error=EIO", false, true},
};

// Faults that runs still show. A gap that no longer shows fails the test, so
// that its line here goes once it is mended.
struct KnownGap {
  const char* scenario;
  const char* syscall;  // any when null
  const char* fault;    // any when null
  const char* problem;  // a pattern every problem of the run holds
};
constexpr KnownGap kKnownGaps[] = {
    // Created under its own name, a new monthly file is empty until its one
    // write: a run that ends before it leaves an empty file, which the next
    // run gives its header block.
    {"new monthly file without links", "write", "killed",
     "neither old nor whole: 0 bytes"},
    // The temporary whose move failed stays when its removal fails too: the
    // run goes on to create the file, and only a later creation sweeps.
    {"new monthly file without links", "unlink", nullptr,
     "temporary file left"},
};

// One traced call: its name, arguments and result as strace shows them.
struct TracedCall {
  std::string syscall;
  std::string arguments;
  std::string result;
};

std::vector<TracedCall> parse_log(const std::string& log,
                                  std::set<std::string>& processes) {
  static const std::regex line(R"(^([0-9]+) +([a-z0-9_]+)\((.*)\) += (.*)$)");
  std::vector<TracedCall> calls;
  std::istringstream lines(log);
  std::string text;
  std::smatch match;
  while (std::getline(lines, text)) {
    if (!std::regex_match(text, match, line)) continue;
    processes.insert(match[1].str());
    calls.push_back({match[2].str(), match[3].str(), match[4].str()});
  }
  return calls;
}

// The arguments without what differs from run to run: the process number in
// temporary names, the month in monthly file names, and what a read brings
// (a failed one brings nothing).
std::string shape_of(const TracedCall& call) {
  static const std::regex temporary(R"(\.tmp[0-9]+_[0-9]+)");
  static const std::regex month(R"(WLL_[0-9]{4}-[0-9]{2}\.txt)");
  std::string arguments = call.arguments;
  if (call.syscall == "read" || call.syscall == "getdents64") {
    arguments = arguments.substr(0, arguments.find(", ")) + ", ..." +
                arguments.substr(arguments.rfind(", "));
  }
  arguments = std::regex_replace(arguments, month, "WLL_yyyy-mm.txt");
  return call.syscall + "(" +
         std::regex_replace(arguments, temporary, ".tmpN_N") + ")";
}

// A call where a fault is injected: the `index`th call of its kind.
struct Point {
  std::string syscall;
  int index;
  std::string shape;
  bool read;
};

bool names_folder(const std::string& text, const std::string& folder) {
  return text.find("<" + folder + ">") != std::string::npos ||
         text.find("<" + folder + "/") != std::string::npos ||
         text.find("\"" + folder + "/") != std::string::npos;
}

// The descriptor of a call's first argument, when it is one of `folder`.
std::optional<std::string> descriptor_in(const std::string& arguments,
                                         const std::string& folder) {
  const auto mark = arguments.find('<');
  if (mark == 0 || mark == std::string::npos ||
      arguments.find_first_not_of("0123456789") != mark) {
    return std::nullopt;
  }
  const std::string rest = arguments.substr(mark);
  if (rest.rfind("<" + folder + ">", 0) != 0 &&
      rest.rfind("<" + folder + "/", 0) != 0) {
    return std::nullopt;
  }
  return arguments.substr(0, mark);
}

// The calls of a run that change a file of `folder` (`folder` without its
// last '/'), and its reads of one.
std::vector<Point> points_of(const std::vector<TracedCall>& calls,
                             const std::string& folder) {
  static const std::set<std::string> by_descriptor = {
      "write", "writev", "pwrite64", "ftruncate", "fsync", "fdatasync"};
  static const std::set<std::string> by_name = {
      "link",      "linkat", "rename",  "renameat",
      "renameat2", "unlink", "unlinkat"};
  std::map<std::string, int> seen;
  std::set<std::string> writable;
  std::vector<Point> points;
  for (const TracedCall& call : calls) {
    const int index = ++seen[call.syscall];
    bool changes = false;
    bool read = false;
    if (call.syscall == "open" || call.syscall == "openat" ||
        call.syscall == "creat") {
      static const std::regex writing("O_WRONLY|O_RDWR|O_CREAT|O_TRUNC");
      const bool for_writing =
          call.syscall == "creat" || std::regex_search(call.arguments, writing);
      changes = for_writing && names_folder(call.arguments, folder);
      if (changes && std::isdigit(static_cast<unsigned char>(call.result[0]))) {
        writable.insert(call.result.substr(0, call.result.find('<')));
      }
    } else if (call.syscall == "close") {
      if (const auto fd = descriptor_in(call.arguments, folder)) {
        changes = writable.erase(*fd) > 0;
      }
    } else if (by_descriptor.count(call.syscall)) {
      changes = descriptor_in(call.arguments, folder).has_value();
    } else if (by_name.count(call.syscall)) {
      changes = names_folder(call.arguments, folder);
    } else if (call.syscall == "read" || call.syscall == "getdents64") {
      read = descriptor_in(call.arguments, folder).has_value();
    }
    if (changes || read) {
      points.push_back({call.syscall, index, shape_of(call), read});
    }
  }
  return points;
}

std::string find_strace() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A file of the folder: what it holds before the run (nothing when absent),
// once the run is done, and after one run more from there.
struct Rule {
  std::string name;
  std::optional<std::string> before;
  std::string after;
  std::string after_next;
  std::time_t modified = 0;  // set before the run when not 0
  // For a monthly file: what it holds counts the lines kept for it beside
  // it ("<name>.pending", "<name>.<20 digits>.pending"), after its own bytes
  // in their order; none may stay after the next run. These are written
  // beside it before the run.
  bool keeps_lines = false;
  std::vector<std::pair<std::string, std::string>> kept_before = {};
  // One more state that a fault may soundly leave it in after the run.
  std::optional<std::string> also = std::nullopt;
};

// Where a name is that of a file of lines kept for `rule`, its place among
// them.
std::optional<std::string> kept_order(const Rule& rule,
                                      const std::string& name) {
  static const std::regex kept(R"(^(\.[0-9]{20})?\.pending$)");
  if (!rule.keeps_lines || name.rfind(rule.name, 0) != 0) return std::nullopt;
  const std::string rest = name.substr(rule.name.size());
  std::smatch match;
  if (!std::regex_match(rest, match, kept)) return std::nullopt;
  return match[1].str();
}

std::optional<std::string> before_of(const Rule& rule) {
  std::optional<std::string> bytes = rule.before;
  for (const auto& [name, lines] : rule.kept_before) {
    bytes = bytes.value_or("") + lines;
  }
  return bytes;
}

struct Scenario {
  std::string what;
  std::vector<std::string> command;
  std::string input;
  // Faults of every run, in strace's words ("link:error=EPERM"), and so no
  // point for another fault.
  std::vector<std::string> standing;
  // Called before each run: the names may follow the clock.
  std::function<std::vector<Rule>()> rules;
};

void set_modified(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string described(const std::optional<std::string>& bytes) {
  if (!bytes) return "absent";
  return std::to_string(bytes->size()) + " bytes";
}

class CrashConsistency : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing_windows_build()) GTEST_SKIP() << "Native programs only";
    strace_ = find_strace();
    if (strace_.empty()) GTEST_SKIP() << "strace is not installed";
    RunOptions options = without_input();
    options.arguments = {"-o", "/dev/null", "--", "/bin/true"};
    if (run_program(strace_, options).exit_status != 0) {
      GTEST_SKIP() << "strace cannot trace here (ptrace not permitted)";
    }
    std::string pattern =
        (fs::temp_directory_path() / "ventrelle-trace-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    logs_ = pattern;
  }
  void TearDown() override {
    if (!logs_.empty()) fs::remove_all(logs_);
  }

  RunResult run(const Scenario& scenario, const std::string& injection,
                std::string* log) {
    RunOptions options;
    if (log != nullptr) {
      options.arguments = {"-f", "-y", "-o", logs_ + "/log", "-e", kTraced};
      for (const std::string& standing : scenario.standing) {
        options.arguments.insert(options.arguments.end(),
                                 {"-e", "inject=" + standing});
      }
      if (!injection.empty()) {
        options.arguments.insert(options.arguments.end(), {"-e", injection});
      }
      options.arguments.push_back("--");
    }
    options.arguments.insert(options.arguments.end(),
                             scenario.command.begin() + (log ? 0 : 1),
                             scenario.command.end());
    options.input = scenario.input;
    options.no_input = scenario.input.empty();
    // The sanitizers' leak check traces the process itself, which a traced
    // process cannot.
    options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    options.time_limit = 20s;
    RunResult result =
        run_program(log ? strace_ : scenario.command[0], options);
    if (log != nullptr) *log = read_file(logs_ + "/log");
    return result;
  }

  // Empties `folder` but for the program and writes the files of `rules`.
  static void prepare(const ProgramFolder& folder,
                      const std::vector<Rule>& rules) {
    for (const std::string& name : folder.files()) {
      fs::remove_all(folder.path() + name);
    }
    for (const Rule& rule : rules) {
      for (const auto& [name, lines] : rule.kept_before) {
        folder.write(name, lines);
      }
      if (!rule.before) continue;
      folder.write(rule.name, *rule.before);
      if (rule.modified != 0) {
        set_modified(folder.path() + rule.name, rule.modified);
      }
    }
  }

  // What the folder holds for `rule`: the file's bytes, then those of the
  // files of lines kept for it.
  static std::optional<std::string> held_for(const ProgramFolder& folder,
                                             const Rule& rule) {
    std::optional<std::string> held =
        folder.exists(rule.name) ? std::optional(folder.read(rule.name))
                                 : std::nullopt;
    // A run killed as it removed the files of lines it added leaves a note
    // of where each one's lines end in the monthly file: those found there
    // are added.
    std::map<std::string, std::uint64_t> noted;
    if (rule.keeps_lines && folder.exists(rule.name + ".adding")) {
      std::istringstream note(folder.read(rule.name + ".adding"));
      std::uint64_t end = 0;
      std::string name;
      while (note >> end >> name) noted[name] = end;
    }
    std::vector<std::pair<std::string, std::string>> kept;
    for (const std::string& name : folder.files()) {
      if (const auto order = kept_order(rule, name)) {
        kept.emplace_back(*order, name);
      }
    }
    std::sort(kept.begin(), kept.end());
    for (const auto& [order, name] : kept) {
      const std::string lines = folder.read(name);
      const auto end = noted.find(name);
      if (held && end != noted.end() && end->second >= lines.size() &&
          end->second <= held->size() &&
          held->compare(end->second - lines.size(), lines.size(), lines) == 0) {
        continue;
      }
      held = held.value_or("") + lines;
    }
    return held;
  }

  // What is wrong with the folder, one text per fault.
  static std::vector<std::string> check_folder(
      const ProgramFolder& folder, const std::vector<Rule>& rules,
      const std::map<std::string, std::optional<std::string>>& expected,
      bool temporaries_allowed) {
    std::vector<std::string> problems;
    std::set<std::string> named;
    for (const Rule& rule : rules) named.insert(rule.name);
    for (const std::string& name : folder.files()) {
      if (named.count(name)) continue;
      if (std::any_of(rules.begin(), rules.end(), [&](const Rule& rule) {
            return kept_order(rule, name).has_value();
          })) {
        if (!temporaries_allowed) {
          problems.push_back("lines still kept after the next run: " + name);
        }
        continue;
      }
      // What a run killed while adding kept lines notes of them.
      if (std::any_of(rules.begin(), rules.end(), [&](const Rule& rule) {
            return rule.keeps_lines && name == rule.name + ".adding";
          })) {
        if (!temporaries_allowed) {
          problems.push_back("note left after the next run: " + name);
        }
        continue;
      }
      if (files::is_temporary_name(name)) {
        if (!temporaries_allowed) {
          problems.push_back("temporary file left after the next run: " + name);
        }
      } else {
        problems.push_back("unexpected file " + name);
      }
    }
    for (const Rule& rule : rules) {
      const std::optional<std::string> held = held_for(folder, rule);
      const auto want = expected.find(rule.name);
      if (want != expected.end()) {
        if (held != want->second) {
          problems.push_back(rule.name + " holds " + described(held) +
                             ", not the " + described(want->second) +
                             " expected");
        }
      } else if (held != before_of(rule) && held != rule.after &&
                 !(rule.also && held == rule.also)) {
        problems.push_back(rule.name +
                           " is neither old nor whole: " + described(held));
      }
    }
    return problems;
  }

  // Runs `scenario` once traced, then once for each fault at each of its
  // points, each followed by an undisturbed run.
  void check_every_fault(const ProgramFolder& folder,
                         const Scenario& scenario) {
    const auto start = std::chrono::steady_clock::now();
    std::string folder_path = folder.path();
    folder_path.pop_back();

    prepare(folder, scenario.rules());
    std::string log;
    const RunResult clean = run(scenario, "", &log);
    ASSERT_EQ(clean.exit_status, 0) << clean.err;
    std::set<std::string> processes;
    const std::vector<Point> points =
        points_of(parse_log(log, processes), folder_path);
    ASSERT_EQ(processes.size(), 1u)
        << "the fault counts are per thread; the run had " << processes.size();
    ASSERT_FALSE(points.empty()) << log;

    std::map<const KnownGap*, std::string> gaps_seen;  // where they showed
    int injections = 0;
    for (const Point& point : points) {
      const bool standing =
          std::any_of(scenario.standing.begin(), scenario.standing.end(),
                      [&](const std::string& s) {
                        return s.rfind(point.syscall + ":", 0) == 0;
                      });
      for (const Fault& fault : kFaults) {
        if (standing || (point.read && !fault.at_reads)) continue;
        const std::string where =
            scenario.what + ", " + fault.name + " at " + point.syscall + " #" +
            std::to_string(point.index) + " " + point.shape.substr(0, 160);
        std::vector<std::string> problems;
        // A month that begins meanwhile changes the names: once more then.
        for (int attempt = 0; attempt < 3; ++attempt) {
          const std::string month = current_monthly_file();
          problems = inject(folder, scenario, point, fault);
          if (current_monthly_file() == month) break;
        }
        ++injections;
        if (problems.empty()) continue;
        const KnownGap* known =
            known_gap(scenario.what, point, fault, problems);
        if (known != nullptr) {
          gaps_seen[known] += "\n  " + where;
          continue;
        }
        std::string text;
        for (const std::string& problem : problems) text += "\n  " + problem;
        ADD_FAILURE() << where << text;
      }
    }
    for (const KnownGap& gap : kKnownGaps) {
      if (scenario.what == gap.scenario && !gaps_seen.count(&gap)) {
        ADD_FAILURE() << "The known gap \"" << gap.problem << "\" at "
                      << (gap.syscall ? gap.syscall : "any call") << " ("
                      << (gap.fault ? gap.fault : "any fault")
                      << ") no longer shows in " << scenario.what
                      << ": remove it from kKnownGaps";
      } else if (scenario.what == gap.scenario) {
        std::cout << "Known gap still open, " << gap.problem << ":"
                  << gaps_seen[&gap] << '\n';
      }
    }
    std::cout << scenario.what << ": " << points.size() << " calls, "
              << injections << " faults injected in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count()
              << " ms\n";
  }

  std::vector<std::string> inject(const ProgramFolder& folder,
                                  const Scenario& scenario, const Point& point,
                                  const Fault& fault) {
    const std::vector<Rule> rules = scenario.rules();
    prepare(folder, rules);
    std::string log;
    const RunResult faulty =
        run(scenario,
            "inject=" + point.syscall + ":" + fault.injection +
                ":when=" + std::to_string(point.index),
            &log);
    std::vector<std::string> problems;

    std::set<std::string> processes;
    const std::vector<TracedCall> calls = parse_log(log, processes);
    const bool killed =
        log.find("+++ killed by SIGKILL +++") != std::string::npos;
    bool hit = false;
    for (const TracedCall& call : calls) {
      const bool injected =
          killed ? call.result == "?"
                 : call.result.find("(INJECTED)") != std::string::npos;
      // Standing faults show as injected too.
      if (injected && call.syscall == point.syscall) {
        hit = shape_of(call) == point.shape;
      }
    }
    if (!hit) problems.push_back("the run took another path: no fault there");
    if (killed != fault.kills) {
      problems.push_back("strace ended with status " +
                         std::to_string(faulty.exit_status));
    }

    std::map<std::string, std::optional<std::string>> expected;
    if (!killed && faulty.exit_status == 0) {
      // Status 0 says that everything is written.
      for (const Rule& rule : rules) expected[rule.name] = rule.after;
    } else if (!killed && faulty.err.empty()) {
      problems.push_back("status " + std::to_string(faulty.exit_status) +
                         " without a word on standard error");
    }
    for (const std::string& problem :
         check_folder(folder, rules, expected, true)) {
      problems.push_back("after the run: " + problem);
    }

    // Aged as a temporary abandoned long ago, so that the next run may
    // remove it.
    const std::time_t long_ago =
        std::time(nullptr) - 2 * files::kAbandonedAfter.count();
    expected.clear();
    for (const Rule& rule : rules) {
      const bool done = held_for(folder, rule) == rule.after;
      expected[rule.name] = done ? rule.after_next : rule.after;
    }
    for (const std::string& name : folder.files()) {
      if (files::is_temporary_name(name)) {
        set_modified(folder.path() + name, long_ago);
      }
    }
    const RunResult next =
        run(scenario, "", scenario.standing.empty() ? nullptr : &log);
    if (next.exit_status != 0) {
      problems.push_back("the next run ended with status " +
                         std::to_string(next.exit_status) + ": " + next.err);
    }
    for (const std::string& problem :
         check_folder(folder, rules, expected, false)) {
      problems.push_back("after the next run: " + problem);
    }
    return problems;
  }

  static const KnownGap* known_gap(const std::string& scenario,
                                   const Point& point, const Fault& fault,
                                   const std::vector<std::string>& problems) {
    for (const KnownGap& gap : kKnownGaps) {
      if (scenario != gap.scenario) continue;
      if (gap.syscall != nullptr && point.syscall != gap.syscall) continue;
      if (gap.fault != nullptr && std::string(fault.name) != gap.fault) {
        continue;
      }
      bool all = true;
      for (const std::string& problem : problems) {
        all = all && std::regex_search(problem, std::regex(gap.problem));
      }
      if (all) return &gap;
    }
    return nullptr;
  }

  std::string strace_;
  std::string logs_;
};

constexpr char kConfiguration[] = "WLL_Config.txt";

// The recorder against the simulator with its clock pinned: every answer
// the same, so every run appends the same line.
class RecorderCrash : public CrashConsistency {
 protected:
  void SetUp() override {
    CrashConsistency::SetUp();
    if (IsSkipped()) return;
    simulator_.emplace(
        GATEWAY_SIM_EXE,
        std::vector<std::string>{"--port", "0", "--clock", "2026-12-19T12:00"});
    ASSERT_NE(simulator_->address(), "");
    configuration_ = simulator_->address() + "\r\n";
    // The monthly file after one, two and three runs, all in one month.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string month = current_monthly_file();
      ProgramFolder reference;
      reference.write(kConfiguration, configuration_);
      month_after_.clear();
      for (int run = 0; run < 3; ++run) {
        const RunResult result = reference.run(without_input());
        ASSERT_EQ(result.exit_status, 0) << result.err;
        month_after_.push_back(reference.read(month));
      }
      if (current_monthly_file() == month) break;
    }
    ASSERT_GT(month_after_[0].size(), 0u);
  }

  // With `kept` lines (one each) waiting in files of their own, named
  // after the monthly file by the given ends, before the run's.
  Scenario scenario(
      const std::string& what, const ProgramFolder& folder, bool configured,
      int lines_before, std::vector<std::string> standing = {},
      std::vector<std::pair<std::string, std::string>> kept = {}) {
    Scenario made{what, {folder.program()}, "", std::move(standing), nullptr};
    if (!configured) made.input = simulator_->address() + "\n";
    const std::string configuration = configuration_;
    const std::vector<std::string> month = month_after_;
    made.rules = [=] {
      Rule stored{kConfiguration, std::nullopt, configuration, configuration};
      if (configured) stored.before = configuration;
      Rule monthly{current_monthly_file(), std::nullopt, month[lines_before],
                   month[lines_before + 1]};
      monthly.keeps_lines = true;
      if (lines_before > 0) monthly.before = month[lines_before - 1];
      if (!kept.empty()) {
        const std::string before = monthly.before.value_or(month[0].substr(
            0, month[0].size() - (month[1].size() - month[0].size())));
        const std::string line = month[1].substr(month[0].size());
        std::string lines;
        for (const auto& [end, kept_line] : kept) {
          monthly.kept_before.emplace_back(monthly.name + end, kept_line);
          lines += kept_line;
        }
        monthly.after = before + lines + line;
        monthly.after_next = monthly.after + line;
      }
      return std::vector<Rule>{stored, monthly};
    };
    return made;
  }

  std::optional<ServingProgram> simulator_;
  std::string configuration_;
  std::vector<std::string> month_after_;
};

// The address typed in the first-run dialogue is stored, then the first
// line recorded.
TEST_F(RecorderCrash, FirstRun) {
  ProgramFolder folder;
  check_every_fault(folder, scenario("first run", folder, false, 0));
}

TEST_F(RecorderCrash, NewMonthlyFile) {
  ProgramFolder folder;
  check_every_fault(folder, scenario("new monthly file", folder, true, 0));
}

// As in a folder that can neither link a file nor move one without
// replacing (some network drives): the new file is created under its own
// name and written there.
TEST_F(RecorderCrash, NewMonthlyFileWithoutLinks) {
  ProgramFolder folder;
  check_every_fault(folder,
                    scenario("new monthly file without links", folder, true, 0,
                             {"link:error=EPERM", "renameat2:error=EINVAL"}));
}

TEST_F(RecorderCrash, AppendToMonthlyFile) {
  ProgramFolder folder;
  check_every_fault(folder,
                    scenario("append to monthly file", folder, true, 1));
}

// Lines kept while the monthly file was held open: one in the file that
// earlier versions kept them all in, one in a file of its own.
TEST_F(RecorderCrash, AddKeptLines) {
  ProgramFolder folder;
  check_every_fault(folder, scenario("add kept lines", folder, true, 1, {},
                                     {{".pending", "19/12/2026 11:50;kept\r\n"},
                                      {".01797674400000000000.pending",
                                       "19/12/2026 11:55;kept too\r\n"}}));
}

// The report over pages, index and export written from an older state of
// the month.
class ReportCrash : public CrashConsistency {
 protected:
  // Fixed change times, so that the pages' stamps are the same in every
  // folder.
  static constexpr std::time_t kOlder = 1766300000;
  static constexpr std::time_t kNewer = 1766383200;

  void SetUp() override {
    CrashConsistency::SetUp();
    if (IsSkipped()) return;
    month_ = read_file(std::string(TEST_FIXTURES) + "/report/WLL_2026-12.txt");
    ASSERT_GT(month_.size(), 0u);
    older_month_ =
        month_.substr(0, month_.rfind("\r\n", month_.size() / 2) + 2);
  }

  // What the report writes from `month`, changed at `when`.
  std::map<std::string, std::string> written(const std::string& month,
                                             std::time_t when, bool csv) {
    ProgramFolder reference;
    reference.write(kMonth, month);
    set_modified(reference.path() + kMonth, when);
    RunOptions options = without_input();
    options.arguments.push_back(kReportClockOption);
    if (csv) options.arguments.push_back("--csv");
    options.arguments.push_back(reference.path());
    const RunResult result = run_program(VENTRELLE_REPORT_EXE, options);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    std::map<std::string, std::string> files;
    for (const std::string& name : reference.files()) {
      if (name != kMonth) files[name] = reference.read(name);
    }
    return files;
  }

  // The month's page made while its CSV cannot be written: stamped so that
  // the next run makes both again.
  std::string page_without_csv() {
    ProgramFolder reference;
    reference.write(kMonth, month_);
    set_modified(reference.path() + kMonth, kNewer);
    fs::create_directory(reference.path() + "WLL_2026-12.csv");
    RunOptions options = without_input();
    options.arguments = {kReportClockOption, "--csv", reference.path()};
    const RunResult result = run_program(VENTRELLE_REPORT_EXE, options);
    EXPECT_EQ(result.exit_status, 1) << result.err;
    return reference.read("WLL_2026-12.html");
  }

  Scenario scenario(const std::string& what, const ProgramFolder& folder,
                    bool csv) {
    Scenario made{
        what, {VENTRELLE_REPORT_EXE, kReportClockOption}, "", {}, nullptr};
    if (csv) made.command.push_back("--csv");
    made.command.push_back(folder.path());
    const auto older = written(older_month_, kOlder, csv);
    const auto newer = written(month_, kNewer, csv);
    // The page, the year page, the records and quality pages, the kept
    // climate and the index, and the CSV.
    EXPECT_EQ(newer.size(), csv ? 7u : 6u);
    std::vector<Rule> rules = {{kMonth, month_, month_, month_, kNewer}};
    for (const auto& [name, bytes] : newer) {
      const auto old = older.find(name);
      if (old == older.end()) {
        ADD_FAILURE() << name << " was not written from the older month";
        continue;
      }
      // Neither month has a flagged reading: the same quality page.
      if (name != "WLL_qualite.html") {
        EXPECT_NE(old->second, bytes) << name;
      }
      rules.push_back({name, old->second, bytes, bytes});
    }
    if (csv) {
      for (Rule& rule : rules) {
        if (rule.name == "WLL_2026-12.html") rule.also = page_without_csv();
      }
    }
    made.rules = [rules] { return rules; };
    return made;
  }

  static constexpr char kMonth[] = "WLL_2026-12.txt";
  std::string month_;
  std::string older_month_;
};

TEST_F(ReportCrash, Pages) {
  ProgramFolder folder;
  check_every_fault(folder, scenario("report pages", folder, false));
}

TEST_F(ReportCrash, PagesAndCsv) {
  ProgramFolder folder;
  check_every_fault(folder, scenario("report with CSV", folder, true));
}

}  // namespace
}  // namespace ventrelle::test_support
