// One run of the report over its folders: the monthly files it reads, the
// pages it writes, and what it says of those it could not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "format/year_month.h"
#include "platform/files.h"
#include "report/climate/kept_climate.h"
#include "report/month/corrections.h"
#include "report/month/month_summary.h"
#include "report/read/monthly_reader.h"
#include "report/read/station_file.h"
#include "report/run/command.h"
#include "report/run/page_stamp.h"

namespace ventrelle::report {

struct MonthFile {
  std::string path;
  YearMonth month;
};

// "WLL_2026-07.html" for "WLL_2026-07.txt".
std::string with_extension(const std::string& path, const char* extension);
// The file's name without its folder.
std::string name_of(const std::string& path);

// The monthly files of `folder` by their names, whatever they are: one
// that is no file to read is named when read, not left out unsaid.
std::vector<MonthFile> months_in(const std::string& folder);

// What a run is on: the folders or files `options` names, else the
// program's folder `own_folder` if it holds monthly files, else
// `current_folder`.
std::vector<std::string> targets_of(const Options& options,
                                    const std::string& own_folder,
                                    const std::string& current_folder);

// The stamp of the monthly file at `path`. Where it has none (a folder, a
// link to nothing) it fails as reading it does.
files::FileStamp stamp_to_read(const std::string& path);

// The months before and after `file`'s among the folder's files.
struct Neighbours {
  std::optional<YearMonth> previous;
  std::optional<YearMonth> next;
};
Neighbours neighbours_in(const std::vector<MonthFile>& folder,
                         const MonthFile& file);

// The months a run is given (its targets), and the folder they are in.
struct TargetMonths {
  std::string folder;
  std::vector<MonthFile> months;
  std::vector<MonthFile> in_folder;  // for the pages' links
  // The folder's months could not be listed: what is kept of them is left
  // as it is.
  bool unlisted = false;
};

// The user's corrections of a folder's months, read once a run.
struct FolderCorrections {
  Corrections read;
  // The file could not be read: what was kept of the months stands.
  bool unread = false;
  // Every line not applied, the file's own errors first: for the quality
  // page, which lists the others as applied.
  std::vector<CorrectionError> failed;

  // The digest a month's page and kept climate carry of its corrections:
  // 0 for none, never 0 for some.
  std::uint64_t digest_of(YearMonth month) const;
  // Whether a page or a kept month carrying `edits` was made with the
  // month's corrections as they are now.
  bool current(YearMonth month, std::uint64_t edits) const {
    return unread || edits == digest_of(month);
  }
};

struct ReadMonth {
  MonthSummary summary;
  LineCounts counts;
  // Taken before the reading: a file changed meanwhile is read again.
  files::FileStamp source;
  // The CSV export was due and could not be written.
  bool csv_missed = false;
  // The digest of the corrections it was read with when every one applied,
  // else 0, so that a month whose corrections are wrong is read again, and
  // they named again, at each run until they are put right.
  std::uint64_t edits = 0;
};

// The months of a folder across which its year pages, records page and the
// month pages' climate sections are made.
struct FolderClimate {
  KeptClimate kept;
  std::map<YearMonth, MonthClimate> by_month;
  std::vector<MonthClimate> months;  // by month
  std::optional<YearMonth> in_progress;
  // Read for their climate, kept for their pages, a few at most.
  std::map<std::string, ReadMonth> read;
  std::set<std::string> unreadable;
  FolderCorrections corrections;
  // The latest month, read this run for its page, kept for the front page.
  std::optional<MonthSummary> latest;
  Station station;
};

// The digest a month's page carries of the station it shows: 0 for none,
// never 0 for some.
std::uint64_t station_digest(const Station& station);

class Run {
 public:
  Run(const Options& options, const std::string& version, std::int64_t now)
      : options_(options), version_(version), now_(now) {}

  // The months that `target`, a monthly file or a folder, names; nothing,
  // the target named, when it names none.
  std::optional<TargetMonths> months_of_target(const std::string& target);

  // Makes the page of one monthly file, unless it is up to date; gives the
  // month's figures for the index.
  std::optional<MonthFigures> month_page(const MonthFile& file,
                                         const Neighbours& neighbours,
                                         FolderClimate& folder);

  // Reads a month for its summary, with its corrections of `corrections`,
  // and writes its CSV export with `csv`. A CSV that cannot be written is
  // named and leaves the reading whole; a correction that did not apply is
  // named.
  ReadMonth read_month(const MonthFile& file, bool csv,
                       FolderCorrections& corrections);

  // The climate of the months `in_folder`, every month of `folder`: kept, or
  // drawn from the monthly file when it has changed since. The months of
  // `targets` read here wait for their pages, their CSV export written.
  FolderClimate& folder_climate(const std::string& folder,
                                const std::vector<MonthFile>& in_folder,
                                const std::vector<MonthFile>& targets);

  // The kept climate, the year pages and the records page of `folder`.
  void across_months(const std::string& folder);

  // The index of `folder`: the months `made` by this run, the others from
  // their pages' stamps. A page whose stamp is not trusted (of other rules,
  // cut short) is redone for it, so that a run on one month after an
  // upgrade lists them all, as their own pages show them.
  void index_page(const std::string& folder,
                  const std::map<std::string, MonthFigures>& made);

  // Writes `bytes` at `path` unless the file already holds them.
  void write_output(const std::string& path, const std::string& bytes);

  // A file or folder that could not be read or listed, and why.
  void fail(const std::string& name, const std::string& cause);

  // A file that could not be written at `path`; the others do not wait for
  // it, and the next run writes it.
  void fail_output(const std::string& path, const std::string& cause);

  RunOutput& output() { return output_; }

 private:
  // The page's figures when its stamp says it is up to date with its
  // monthly file, its CSV, its neighbours, its climate `digest`, its
  // corrections and its `station`.
  std::optional<MonthFigures> current_figures(
      const std::optional<PageStamp>& stamp, const MonthFile& file,
      const files::FileStamp& source, const Neighbours& neighbours,
      std::uint64_t digest, const FolderCorrections& corrections,
      std::uint64_t station);
  // The corrections file of `folder`, its own errors named; the months in
  // it that `in_folder` has no file of named too.
  FolderCorrections read_corrections(const std::string& folder,
                                     const std::vector<MonthFile>& in_folder);
  // The station's file of `folder`, its lines that cannot be read named.
  Station read_station(const std::string& folder);
  // The corrections that did not apply, named and kept for the quality
  // page.
  void fail_corrections(FolderCorrections& corrections,
                        const std::vector<CorrectionError>& failed);
  // The month read for `folder`'s climate, else read now.
  ReadMonth take_read(const MonthFile& file, const files::FileStamp& source,
                      FolderClimate& folder);
  // The month's climate kept or read again; `held` whether its reading
  // waits for its page.
  void add_climate(FolderClimate& climate, const MonthFile& file,
                   const std::map<YearMonth, const MonthClimate*>& kept,
                   bool held);

  bool csv_is_current(const std::string& csv, const files::FileStamp& source);

  // The front page's months: the latest, and the one before when the week
  // reaches into it, each read from the week's start unless already read.
  struct FrontMonths {
    std::optional<MonthSummary> latest;
    std::optional<MonthSummary> previous;
  };
  FrontMonths front_months(const std::vector<MonthFile>& in_folder,
                           FolderClimate* climate);
  // `file` read from `since` on for the front page, with its corrections;
  // what the full readings name is not named again.
  MonthSummary read_recent(const MonthFile& file, std::int64_t since,
                           const FolderCorrections* corrections);

  // The trusted stamp of the page at `page`, if it has one; a page that
  // cannot be read (a FIFO or a device there) is made anew.
  std::optional<PageStamp> page_stamp(const std::string& page);

  void say(const std::string& name, const std::string& cause);

  const Options& options_;
  const std::string& version_;
  const std::int64_t now_;  // when the pages are made
  std::map<std::string, FolderClimate> folders_;
  // The monthly files that hold no month to read, and why: the index names
  // them.
  std::map<std::string, std::string> unread_;
  RunOutput output_;
  std::set<std::string> reported_;
};

}  // namespace ventrelle::report
