#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "report/read/monthly_reader.h"
#include "report/run/command.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends as they are in the file. If the file cannot be opened, the
// failure is recorded and an empty text returned, so the test goes on to its other checks.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string fixture(const std::string& name) {
  return std::string(TEST_FIXTURES) + "/report/" + name;
}

// A temporary folder holding a copy of a report program and of the recorded
// December month.
class ReportFolder {
 public:
  explicit ReportFolder(const std::string& program = VENTRELLE_REPORT_EXE) {
    std::string pattern =
        (fs::temp_directory_path() / "ventrelle-report-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    path_ = pattern + "/";
    program_ = path_ + fs::path(program).filename().string();
    fs::copy_file(program, program_);
    write_month(read_bytes(fixture("WLL_2026-12.txt")));
  }
  ~ReportFolder() { fs::remove_all(path_); }

  const std::string& path() const { return path_; }
  const std::string& program() const { return program_; }
  void write_month(const std::string& bytes) const {
    std::ofstream(path_ + "WLL_2026-12.txt", std::ios::binary) << bytes;
    // The same change time everywhere, so that the pages' stamps agree.
    const timespec times[2] = {{1766383200, 0}, {1766383200, 0}};
    ::utimensat(AT_FDCWD, (path_ + "WLL_2026-12.txt").c_str(), times, 0);
  }
  RunResult run(std::vector<std::string> arguments = {}) const {
    RunOptions options;
    options.arguments = std::move(arguments);
    options.arguments.insert(options.arguments.begin(), kReportClockOption);
    options.no_input = true;
    return run_program(program_, options);
  }
  std::string read(const std::string& name) const {
    return read_bytes(path_ + name);
  }
  std::int64_t changed(const std::string& name) const {
    struct stat info {};
    EXPECT_EQ(::stat((path_ + name).c_str(), &info), 0) << name;
    return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
  }

 private:
  std::string path_;
  std::string program_;
};

TEST(ReportProgram, CommandLineOptions) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{"--help"},
       0,
       "Utilisation : ventrelle-report [--csv] [DOSSIER | FICHIER...]\n",
       ""},
      {{"-h"}, 0, "Utilisation : ventrelle-report", ""},
      {{"--version"}, 0, "ventrelle-report " VENTRELLE_VERSION "\n", ""},
      {{"--pages"},
       2,
       "",
       "ventrelle-report : option inconnue « --pages »\n"
       "Voir « ventrelle-report --help ».\n"},
      {{"--csv", "-x"}, 2, "", "option inconnue « -x »"},
  };
  const ReportFolder folder;
  for (const Case& c : cases) {
    const RunResult result = folder.run(c.arguments);
    EXPECT_EQ(result.exit_status, c.status) << c.arguments[0];
    EXPECT_EQ(result.out.find(c.out), 0u) << result.out;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    if (c.status == 0) {
      EXPECT_EQ(result.err, "");
      EXPECT_FALSE(fs::exists(folder.path() + "WLL_2026-12.html"));
    }
  }
}

TEST(ReportProgram, OwnFolderPagesAreRedoneOnlyWhenTheirMonthChanges) {
  const ReportFolder folder;
  RunResult result = folder.run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, folder.path() + "WLL_2026-12.html\n" + folder.path() +
                            "WLL_2026.html\n" + folder.path() +
                            "WLL_records.html\n" + folder.path() +
                            "WLL_qualite.html\n" + folder.path() +
                            "WLL_index.html\n");
  EXPECT_EQ(result.err, "");
  const std::string page = folder.read("WLL_2026-12.html");
  EXPECT_NE(page.find("<b>144</b>"), std::string::npos);
  EXPECT_NE(folder.read("WLL_index.html").find("WLL_2026-12.html"),
            std::string::npos);
  const std::int64_t written = folder.changed("WLL_2026-12.html");
  const std::int64_t index_written = folder.changed("WLL_index.html");

  result = folder.run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(folder.changed("WLL_2026-12.html"), written);
  EXPECT_EQ(folder.changed("WLL_index.html"), index_written);

  // One more observation: the month's page is made again.
  const std::string month = read_bytes(fixture("WLL_2026-12.txt"));
  std::string line = month.substr(month.rfind("\r\n", month.size() - 3) + 2);
  line.replace(0, 16, "23/12/2026 00:00");
  std::ofstream(folder.path() + "WLL_2026-12.txt",
                std::ios::binary | std::ios::app)
      << line;
  result = folder.run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out.find(folder.path() + "WLL_2026-12.html\n"), 0u);
  EXPECT_NE(folder.read("WLL_2026-12.html").find("<b>145</b>"),
            std::string::npos);
  EXPECT_NE(folder.changed("WLL_2026-12.html"), written);
}

// A new month's file changes its neighbour's "next" link: that page is
// redone once, whether the run is on the folder or on the new file alone.
TEST(ReportProgram, APageIsRedoneWhenItsNeighbouringMonthsChange) {
  const ReportFolder folder;
  ASSERT_EQ(folder.run().exit_status, 0);
  // The links to the neighbouring months stand before the end of the navigation, so the rest of
  // the page is cut off.
  auto links = [&](const char* name) {
    const std::string page = folder.read(name);
    return page.substr(0, page.find("</nav>"));
  };
  EXPECT_EQ(links("WLL_2026-12.html").find("rel="), std::string::npos);

  // The copy holds December's lines under January's name. Its presence is enough for the links,
  // whatever its lines are worth.
  fs::copy_file(folder.path() + "WLL_2026-12.txt",
                folder.path() + "WLL_2027-01.txt");
  RunResult result = folder.run({folder.path() + "WLL_2027-01.txt"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(links("WLL_2027-01.html")
                .find("<a rel=\"prev\" href=\"WLL_2026-12.html\">"),
            std::string::npos);
  // The earlier page learns of it at the next run on the folder.
  result = folder.run();
  // December's link has changed but not its figures, so no other page is written.
  EXPECT_EQ(result.out, folder.path() + "WLL_2026-12.html\n");
  EXPECT_NE(links("WLL_2026-12.html")
                .find("<a rel=\"next\" href=\"WLL_2027-01.html\">"),
            std::string::npos);
  // The new neighbour is now part of December's stamp, so the page is not redone again.
  EXPECT_EQ(folder.run().out, "");
}

// Each page links to the months just before and after its own among the
// folder's, across a year's end and over the months missing.
TEST(ReportProgram, APageLinksToItsNearestMonthsEitherSide) {
  const ReportFolder folder;
  for (const char* name : {"WLL_2026-10.txt", "WLL_2027-03.txt",
                           "WLL_2028-01.txt", "WLL_2025-12.txt"}) {
    fs::copy_file(folder.path() + "WLL_2026-12.txt", folder.path() + name);
  }
  ASSERT_EQ(folder.run().exit_status, 0);
  struct Case {
    const char* page;
    const char* previous;  // empty: none
    const char* next;
  };
  const Case cases[] = {
      {"WLL_2025-12.html", "", "WLL_2026-10.html"},
      {"WLL_2026-10.html", "WLL_2025-12.html", "WLL_2026-12.html"},
      {"WLL_2026-12.html", "WLL_2026-10.html", "WLL_2027-03.html"},
      {"WLL_2027-03.html", "WLL_2026-12.html", "WLL_2028-01.html"},
      {"WLL_2028-01.html", "WLL_2027-03.html", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string page = folder.read(c.page);
    const std::string links = page.substr(0, page.find("</nav>"));
    const auto link_of = [&](const char* rel) {
      const std::string start = std::string("<a rel=\"") + rel + "\" href=\"";
      const std::size_t at = links.find(start);
      if (at == std::string::npos) return std::string();
      const std::size_t from = at + start.size();
      return links.substr(from, links.find('"', from) - from);
    };
    EXPECT_EQ(link_of("prev"), c.previous);
    EXPECT_EQ(link_of("next"), c.next);
  }
}

TEST(ReportProgram, CsvOfAFileArgumentHasTheGoldenBytes) {
  const ReportFolder folder;
  const RunResult result =
      folder.run({"--csv", folder.path() + "WLL_2026-12.txt"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(folder.read("WLL_2026-12.csv"),
            read_bytes(fixture("golden/WLL_2026-12.csv")));
  EXPECT_TRUE(fs::exists(folder.path() + "WLL_2026-12.html"));
  // Only the finished files are left: no temporary one.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names,
            (std::set<std::string>{
                "ventrelle-report", "WLL_2026-12.txt", "WLL_2026-12.csv",
                "WLL_2026-12.html", "WLL_2026.html", "WLL_records.html",
                "WLL_qualite.html", "WLL_climat.txt", "WLL_index.html"}));
}

TEST(ReportProgram, UnreadableFilesAreNamedAndTheOthersStillDone) {
  const ReportFolder folder;
  std::ofstream(folder.path() + "WLL_2026-11.txt", std::ios::binary)
      << "22/11/2026 05:50; 1.0 ;\r\n";
  std::ofstream(folder.path() + "notes.txt") << "not a month\n";
  const RunResult result =
      folder.run({folder.path(), folder.path() + "WLL_2026-10.txt",
                  folder.path() + "notes.txt"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(
      result.err,
      "WLL_2026-11.txt : pas d'en-tête au début du fichier\n" + folder.path() +
          "WLL_2026-10.txt : fichier introuvable\n" + folder.path() +
          "notes.txt : pas un nom de fichier mensuel (WLL_aaaa-mm.txt)\n");
  EXPECT_TRUE(fs::exists(folder.path() + "WLL_2026-12.html"));
  EXPECT_FALSE(fs::exists(folder.path() + "WLL_2026-11.html"));
  // The index, where the month would be looked for, says why it is not.
  const std::string index = folder.read("WLL_index.html");
  EXPECT_NE(index.find("<p class=\"sub\">1 mois, 1 fichier illisible</p>"),
            std::string::npos);
  EXPECT_NE(index.find("<b>WLL_2026-11.txt</b> ne peut être lu : pas "
                       "d&#39;en-tête au début du fichier.</p>"),
            std::string::npos);
}

TEST(ReportProgram, TheIndexListsEveryMonthAndIsNamedWhenNotWritten) {
  const ReportFolder folder;
  fs::copy_file(folder.path() + "WLL_2026-12.txt",
                folder.path() + "WLL_2026-11.txt");
  ASSERT_EQ(folder.run().exit_status, 0);
  // A run on one month's file still lists the others.
  std::ofstream(folder.path() + "WLL_2026-12.txt",
                std::ios::binary | std::ios::app)
      << "\r\n";
  RunResult result = folder.run({folder.path() + "WLL_2026-12.txt"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // The month's figures are the same: so is the index, left as it was.
  EXPECT_EQ(result.out, folder.path() + "WLL_2026-12.html\n");
  const std::string index = folder.read("WLL_index.html");
  EXPECT_NE(index.find("WLL_2026-11.html"), std::string::npos);
  EXPECT_NE(index.find("WLL_2026-12.html"), std::string::npos);

  fs::remove(folder.path() + "WLL_index.html");
  fs::create_directory(folder.path() + "WLL_index.html");
  result = folder.run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "WLL_index.html : accès refusé, il sera mis à jour au prochain "
            "lancement\n");
}

// Nothing the report opens may block it or never end: a FIFO where a page
// or the index should be is replaced by the page, a month that is the zero
// device is named.
TEST(ReportProgram, FifosAndDevicesAreNamedWithoutWaiting) {
  const ReportFolder folder;
  fs::copy_file(folder.path() + "WLL_2026-12.txt",
                folder.path() + "WLL_2026-11.txt");
  ASSERT_EQ(::mkfifo((folder.path() + "WLL_2026-11.html").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((folder.path() + "WLL_index.html").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", folder.path() + "WLL_2026-10.txt");
  RunOptions options;
  options.arguments = {folder.path(), folder.path() + "WLL_2026-10.txt"};
  options.no_input = true;
  options.time_limit = std::chrono::seconds(10);
  const RunResult result = run_program(folder.program(), options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "WLL_2026-10.txt : accès refusé\n");
  EXPECT_EQ(result.out,
            folder.path() + "WLL_2026-11.html\n" + folder.path() +
                "WLL_2026-12.html\n" + folder.path() + "WLL_2026.html\n" +
                folder.path() + "WLL_records.html\n" + folder.path() +
                "WLL_qualite.html\n" + folder.path() + "WLL_index.html\n");
  EXPECT_TRUE(fs::is_regular_file(folder.path() + "WLL_index.html"));
}

// What a run writes in a folder of the recorded December month.
const std::vector<std::string> kOutputs = {
    "WLL_2026-12.csv",  "WLL_2026-12.html", "WLL_2026.html", "WLL_records.html",
    "WLL_qualite.html", "WLL_index.html",   "WLL_climat.txt"};

// The file `name` holding `bytes`, but for the month page's stamp line,
// its second.
std::string without_stamp(const std::string& name, const std::string& bytes) {
  if (name != "WLL_2026-12.html") return bytes;
  return bytes.substr(bytes.find('\n', bytes.find('\n') + 1));
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// One output that cannot be written (a folder at its name, as a file held
// open on Windows) is named; every other one is written, the month's figures
// in them, and the next run writes it.
TEST(ReportProgram, EachOutputStandsAlone) {
  const ReportFolder reference;
  ASSERT_EQ(reference.run({"--csv"}).exit_status, 0);
  for (const std::string& blocked : kOutputs) {
    const ReportFolder folder;
    fs::create_directory(folder.path() + blocked);
    RunResult result = folder.run({"--csv"});
    EXPECT_EQ(result.exit_status, 1) << blocked;
    EXPECT_EQ(result.err, blocked +
                              " : accès refusé, il sera mis à jour au "
                              "prochain lancement\n");
    for (const std::string& name : kOutputs) {
      if (name == blocked) continue;
      ASSERT_TRUE(fs::is_regular_file(folder.path() + name))
          << name << " beside " << blocked;
      // The page is stamped for its CSV still to be made.
      EXPECT_EQ(without_stamp(name, folder.read(name)),
                without_stamp(name, reference.read(name)))
          << name << " beside " << blocked;
    }
    fs::remove(folder.path() + blocked);
    result = folder.run({"--csv"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    for (const std::string& name : kOutputs) {
      EXPECT_EQ(folder.read(name), reference.read(name))
          << name << " after " << blocked;
    }
    EXPECT_EQ(folder.run({"--csv"}).out, "") << blocked;
  }
}

// The recorded month's observation every 10 minutes to the 22nd: its CSV
// outgrows its pages.
std::string long_month() {
  const std::string month = read_bytes(fixture("WLL_2026-12.txt"));
  const std::size_t first = month.find("\r\n22/12/2026") + 2;
  const std::size_t last = month.rfind("\r\n", month.size() - 3) + 2;
  const std::string cells = month.substr(last + 16);
  std::string text = month.substr(0, first);
  for (int day = 1; day <= 22; ++day) {
    for (int minute = 0; minute < 24 * 60; minute += 10) {
      char label[17];
      std::snprintf(label, sizeof label, "%02d/12/2026 %02d:%02d", day,
                    minute / 60, minute % 60);
      text += label + cells;
    }
  }
  return text;
}

TEST(ReportProgram, ACsvPastTheFileSizeLimitStopsNoPage) {
  const ReportFolder folder;
  folder.write_month(long_month());
  const ReportFolder reference;
  reference.write_month(long_month());
  ASSERT_EQ(reference.run({"--csv"}).exit_status, 0);
  std::uintmax_t largest_page = 0;
  for (const std::string& name : kOutputs) {
    if (name.ends_with(".csv")) continue;
    largest_page =
        std::max(largest_page, fs::file_size(reference.path() + name));
  }
  const std::uintmax_t csv = fs::file_size(reference.path() + kOutputs[0]);
  ASSERT_LT(largest_page, csv);

  RunOptions options;
  options.arguments = {kReportClockOption, "--csv"};
  options.no_input = true;
  options.file_size_limit = static_cast<long>((largest_page + csv) / 2);
  RunResult result = run_program(folder.program(), options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "WLL_2026-12.csv : disque plein, il sera mis à jour au prochain "
            "lancement\n");
  std::set<std::string> written(kOutputs.begin() + 1, kOutputs.end());
  written.insert({"ventrelle-report", "WLL_2026-12.txt"});
  EXPECT_EQ(names_in(folder.path()), written);
  EXPECT_EQ(folder.read("WLL_index.html"), reference.read("WLL_index.html"));
  EXPECT_EQ(folder.read("WLL_2026.html"), reference.read("WLL_2026.html"));

  result = folder.run({"--csv"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(folder.read("WLL_2026-12.csv"), reference.read("WLL_2026-12.csv"));
  EXPECT_EQ(folder.read("WLL_2026-12.html"),
            reference.read("WLL_2026-12.html"));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The cells of a line, the label column first, without their ';'.
std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  for (std::size_t start = 0; start < line.size();) {
    const std::size_t end = line.find(';', start);
    cells.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return cells;
}

std::string line_of(const std::vector<std::string>& cells) {
  std::string line;
  for (const std::string& cell : cells) line += cell + ';';
  return line + "\r\n";
}

// The recorded month's header with every cell after the label column
// lengthened, by what `fill` gives for the line, until each line is all but
// as long as the reader takes a line.
std::string lengthened(const std::string& month,
                       char (*fill)(std::size_t line)) {
  const std::vector<std::string> lines = lines_of(month);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> cells = cells_of(lines[i]);
    if (i < 7) {
      const std::size_t more =
          (report::kLongestLine - 1024 - lines[i].size()) / (cells.size() - 1);
      for (std::size_t c = 1; c < cells.size(); ++c) {
        cells[c].erase(cells[c].find_last_not_of(' ') + 1);
        cells[c].append(more, fill(i));
      }
    }
    out += line_of(cells);
  }
  return out;
}

// The recorded month's outdoor suite as often as a header may name sensors,
// each label as long as the station line allows, and the month's first
// observation with those columns.
std::string widest(const std::string& month) {
  const std::vector<std::string> lines = lines_of(month);
  const std::size_t suite = 39;
  const std::size_t label =
      report::kLongestLine / report::kMostBlocks - suite * 8;
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::vector<std::string> cells = cells_of(lines[i]);
    std::vector<std::string> wide = {cells[0]};
    for (std::size_t block = 1; block <= report::kMostBlocks; ++block) {
      wide.insert(wide.end(), cells.begin() + 1, cells.begin() + 1 + suite);
      if (i == 0) {
        wide[wide.size() - suite] =
            "ISS " + std::to_string(block) + std::string(label, '0');
      }
    }
    out += line_of(wide);
  }
  return out;
}

// Whatever a header holds, as long as each of its lines is one the reader
// takes, a run needs no more than 64 MiB and writes no page or CSV over
// 2 MiB. Each block adds its charts and tables, which grow with its readings,
// so the widest header is given one observation.
TEST(ReportProgram, NoHeaderMakesARunCostly) {
  struct Case {
    const char* name;
    std::string (*month)(const std::string& recorded);
    const char* notice;
  };
  const Case cases[] = {
      {"a label of four million characters",
       [](const std::string& recorded) {
         return std::string(16, ' ') + ";ISS " + std::string(3999996, '7') +
                " ;" + recorded.substr(24);
       },
       "Le nom du bloc 1 est coupé : 4\u202F000\u202F000 caractères"},
      {"every header cell as long as its line allows",
       [](const std::string& recorded) {
         return lengthened(recorded, [](std::size_t line) {
           return line == 0 ? '7' : line == 1 || line == 6 ? '-' : 'x';
         });
       },
       "textes de l'en-tête sont coupés : le nom du bloc 1 ("},
      {"the most sensors, labels filling the station line", widest,
       "64 textes de l'en-tête sont coupés"},
  };
  const std::string recorded = read_bytes(fixture("WLL_2026-12.txt"));
  ASSERT_EQ(recorded.substr(0, 24), std::string(16, ' ') + ";ISS 1 ;");
  for (const Case& c : cases) {
    const ReportFolder folder;
    folder.write_month(c.month(recorded));
    RunOptions options = without_input();
    options.arguments = {"--csv"};
#ifndef __SANITIZE_ADDRESS__
    // The sanitized build maps its shadow memory as data.
    options.data_limit = 64L << 20;
#endif
    const RunResult result = run_program(folder.program(), options);
    EXPECT_EQ(result.exit_status, 0) << c.name << ": " << result.err;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (!name.ends_with(".html") && !name.ends_with(".csv")) continue;
      EXPECT_LE(entry.file_size(), 2u << 20) << c.name << ": " << name;
    }
    EXPECT_NE(folder.read("WLL_2026-12.html").find(c.notice), std::string::npos)
        << c.name;
  }
}

// `program` started in `folder` as its current folder.
RunResult run_in(const std::string& folder, const std::string& program,
                 const std::vector<std::string>& arguments = {}) {
  RunOptions options;
  options.arguments = {"-c", "cd \"$0\" && exec \"$@\"", folder, program};
  options.arguments.insert(options.arguments.end(), arguments.begin(),
                           arguments.end());
  options.no_input = true;
  return run_program("/bin/sh", options);
}

// As the current folder names itself.
std::string real(const std::string& folder) {
  return fs::canonical(folder).string() + "/";
}

// Without a folder named, the program's own folder when the monthly files
// are beside it, else the current folder; never a folder without them.
TEST(ReportProgram, ABareRunWorksOnTheFolderOfTheMonths) {
  const ReportFolder recording;
  const ReportFolder installed;  // the program alone, as in /usr/bin
  fs::remove(installed.path() + "WLL_2026-12.txt");
  const std::set<std::string> program_alone = {"ventrelle-report"};

  RunResult result = run_in(recording.path(), installed.program());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out.find(real(recording.path()) + "WLL_2026-12.html\n"), 0u)
      << result.out;
  EXPECT_TRUE(fs::exists(recording.path() + "WLL_index.html"));
  EXPECT_EQ(names_in(installed.path()), program_alone);

  // Beside its months, the program keeps to them.
  const ReportFolder elsewhere;
  result = run_in(elsewhere.path(), recording.program(), {"--csv"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(fs::exists(recording.path() + "WLL_2026-12.csv"));
  EXPECT_EQ(names_in(elsewhere.path()),
            (std::set<std::string>{"ventrelle-report", "WLL_2026-12.txt"}));

  result = run_in(installed.path(), installed.program());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, real(installed.path()) +
                            " : aucun fichier WLL_aaaa-mm.txt dans ce "
                            "dossier\n");
  EXPECT_EQ(names_in(installed.path()), program_alone);

  result = run_in(recording.path(), recording.program(),
                  {"--csv", installed.path()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, installed.path() +
                            " : aucun fichier WLL_aaaa-mm.txt dans ce "
                            "dossier\n");
  EXPECT_EQ(names_in(installed.path()), program_alone);
}

// A run leaves no temporary file of its own, and removes those that killed
// runs left, once they are old enough not to be some run's under way.
TEST(ReportProgram, TemporaryFilesAreNotLeftBehind) {
  const ReportFolder folder;
  std::ofstream(folder.path() + "WLL_2026-11.txt") << "no header\r\n";
  const std::string stale = "WLL_2026-12.csv.tmp4242_0";
  const std::string fresh = "WLL_2026-12.html.tmp4243_0";
  for (const std::string& name : {stale, fresh, std::string("notes.tmp")}) {
    std::ofstream(folder.path() + name) << "x";
  }
  const std::time_t hour_ago = std::time(nullptr) - 3600;
  const timespec old_times[2] = {{hour_ago, 0}, {hour_ago, 0}};
  for (const std::string& name : {stale, std::string("notes.tmp")}) {
    ::utimensat(AT_FDCWD, (folder.path() + name).c_str(), old_times, 0);
  }
  const RunResult result = folder.run({"--csv"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "WLL_2026-11.txt : pas d'en-tête au début du fichier\n");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{
                       "ventrelle-report", "WLL_2026-11.txt", "WLL_2026-12.txt",
                       "WLL_2026-12.html", "WLL_2026-12.csv", "WLL_index.html",
                       "WLL_2026.html", "WLL_records.html", "WLL_qualite.html",
                       "WLL_climat.txt", fresh, "notes.tmp"}));
}

// A file replaced piece by piece is half written from its first piece: the
// signals that end a run wait from the start of the replacement to its end.
TEST(ReportProgram, EndingSignalsWaitForTheWholeReplacement) {
  const ReportFolder folder;
  const std::string path = folder.path() + "WLL_2026-12.csv";
  // With no new set given, pthread_sigmask changes nothing and returns the mask of the calling
  // thread.
  auto blocked = [] {
    sigset_t mask{};
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1;
  };
  // If the signals were blocked from the start, the checks that follow would prove nothing.
  ASSERT_FALSE(blocked());
  {
    // Going out of scope without commit() gives the replacement up: no file appears at the path
    // and the signals are let through again.
    files::ReplacingFile file(path);
    EXPECT_TRUE(blocked());
    file.write("abandoned");
  }
  EXPECT_FALSE(blocked());
  EXPECT_FALSE(fs::exists(path));
  {
    files::ReplacingFile file(path);
    file.write("whole");
    file.commit();
    // commit() does not let the signals through yet. That happens when the object goes out of
    // scope.
    EXPECT_TRUE(blocked());
  }
  EXPECT_FALSE(blocked());
  EXPECT_EQ(folder.read("WLL_2026-12.csv"), "whole");
  // The three are the program, the month's file and the CSV, so neither replacement left a
  // temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()),
                          fs::directory_iterator()),
            3);
}

// The Windows program, run under Wine, writes the bytes that the native
// code writes.
TEST(ReportProgram, WindowsProgramWritesTheSameBytes) {
  const char* recorder = std::getenv("VENTRELLE_TEST_WINDOWS_EXE");
  if (!testing_windows_build() || recorder == nullptr) {
    GTEST_SKIP() << "No Windows program to test: the windows suite sets "
                    "VENTRELLE_TEST_WINDOWS_EXE";
  }
  const ReportFolder native_folder;
  report::Options options;
  options.csv = true;
  options.clock = kReportClock;
  const report::RunOutput native = report::run_report(
      options, native_folder.path(), native_folder.path(), VENTRELLE_VERSION);
  ASSERT_EQ(native.status, 0) << native.err;

  const ReportFolder windows_folder(
      (fs::path(recorder).parent_path() / "ventrelle-report.exe").string());
  const RunResult wine = windows_folder.run({"--csv"});
  ASSERT_EQ(wine.exit_status, 0) << wine.err;
  const auto same_bytes = [&] {
    for (const char* name :
         {"WLL_2026-12.csv", "WLL_2026-12.html", "WLL_2026.html",
          "WLL_records.html", "WLL_qualite.html", "WLL_climat.txt",
          "WLL_index.html"}) {
      EXPECT_EQ(windows_folder.read(name), native_folder.read(name)) << name;
    }
  };
  same_bytes();
  // Again, the month unchanged: the front page reads its last days from the
  // file's end, and the same page comes of it.
  const RunResult again = windows_folder.run({"--csv"});
  ASSERT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(windows_folder.read("WLL_index.html"),
            native_folder.read("WLL_index.html"));

  // The station's file as Notepad saves it in ANSI, read the same way.
  for (const ReportFolder* folder : {&native_folder, &windows_folder}) {
    std::ofstream(folder->path() + "WLL_Station.txt", std::ios::binary)
        << "nom = Le Pr\xE9\r\naltitude = 48,5\r\nlatitude = 48,26\r\n"
           "installation = abri ventil\xE9\r\n";
  }
  ASSERT_EQ(report::run_report(options, native_folder.path(),
                               native_folder.path(), VENTRELLE_VERSION)
                .status,
            0);
  ASSERT_EQ(windows_folder.run({"--csv"}).exit_status, 0);
  EXPECT_NE(windows_folder.read("WLL_2026-12.html").find("Station Le Pré"),
            std::string::npos);
  same_bytes();
}

}  // namespace
}  // namespace ventrelle::test_support
