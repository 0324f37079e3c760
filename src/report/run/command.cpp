#include "report/run/command.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "failure/failure.h"
#include "format/quoted_text.h"
#include "platform/files.h"
#include "platform/system.h"
#include "report/climate/climate_of.h"
#include "report/climate/kept_climate.h"
#include "report/month/month_summary.h"
#include "report/pages/across_links.h"
#include "report/pages/climate_section.h"
#include "report/pages/climate_text.h"
#include "report/pages/csv.h"
#include "report/pages/index_page.h"
#include "report/pages/page.h"
#include "report/pages/records_page.h"
#include "report/pages/year_page.h"
#include "report/read/monthly_reader.h"
#include "report/run/page_stamp.h"
#include "report/text/failure_words.h"

namespace ventrelle::report {

namespace {

std::string with_extension(const std::string& path, const char* extension) {
  return path.substr(0, path.size() - 4) + extension;
}

std::string name_of(const std::string& path) {
  const std::string folder = directory_of(path);
  return path.compare(0, folder.size(), folder) == 0
             ? path.substr(folder.size())
             : path;
}

// The stamp of the page at `page`, if its figures stand for its month; of
// whichever version wrote the page.
std::optional<PageStamp> trusted_stamp(const std::string& page) {
  const std::optional<files::FileStamp> length = files::stamp_of(page);
  if (!length) return std::nullopt;
  std::optional<PageStamp> stamp =
      read_stamp(files::read_start(page, kStampRoom));
  if (!stamp || !is_trusted(*stamp, length->size)) return std::nullopt;
  return stamp;
}

struct Month {
  std::string path;  // of the monthly file
  int year;
  int month;
};

// The months before and after `month` among the folder's files.
struct Neighbours {
  std::optional<YearMonth> previous;
  std::optional<YearMonth> next;
};

Neighbours neighbours_in(const std::vector<Month>& folder, const Month& month) {
  auto key = [](int year, int m) { return year * 12 + m; };
  const int own = key(month.year, month.month);
  Neighbours out;
  for (const Month& other : folder) {
    const int at = key(other.year, other.month);
    if (at < own &&
        (!out.previous || at > key(out.previous->year, out.previous->month))) {
      out.previous = YearMonth{other.year, other.month};
    }
    if (at > own && (!out.next || at < key(out.next->year, out.next->month))) {
      out.next = YearMonth{other.year, other.month};
    }
  }
  return out;
}

bool same_month(const std::optional<YearMonth>& a,
                const std::optional<YearMonth>& b) {
  return a.has_value() == b.has_value() &&
         (!a || (a->year == b->year && a->month == b->month));
}

struct ReadMonth {
  MonthSummary summary;
  LineCounts counts;
  // Taken before the reading: a file changed meanwhile is read again.
  files::FileStamp source;
  // The CSV export was due and could not be written.
  bool csv_missed = false;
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
};

// The months read for their climate whose summaries wait for their pages:
// the month in progress in the usual run; a first run over years of months
// reads the others again for their pages rather than hold them all.
constexpr std::size_t kSummariesHeld = 12;

// Whether the file at `path` already holds `bytes`; one that cannot be read
// is written anew, and named if that fails too.
bool holds(const std::string& path, const std::string& bytes) {
  try {
    return files::stamp_of(path) &&
           files::read_start(path, bytes.size() + 1) == bytes;
  } catch (const std::exception&) {
    return false;
  }
}

// The stamp of the monthly file at `path`. Where it has none (a folder, a
// link to nothing) it fails as reading it does.
files::FileStamp stamp_to_read(const std::string& path) {
  if (const auto stamp = files::stamp_of(path)) return *stamp;
  files::InputFile file(path);
  throw IoError(IoCause::kFileNotFound);
}

// The cause said of a folder that holds no monthly file.
constexpr const char* kNoMonthInFolder =
    "aucun fichier WLL_aaaa-mm.txt dans ce dossier";

class Run {
 public:
  Run(const Options& options, const std::string& version)
      : options_(options), version_(version) {}

  // Makes the page of one monthly file, unless it is up to date; gives the
  // month's figures for the index.
  std::optional<MonthFigures> month_page(const Month& month,
                                         const Neighbours& neighbours,
                                         FolderClimate& folder) {
    if (folder.unreadable.contains(month.path)) return std::nullopt;
    const std::string name = name_of(month.path);
    const std::string page = with_extension(month.path, ".html");
    std::string bytes;
    std::optional<PageStamp> stamp;
    try {
      const files::FileStamp source = stamp_to_read(month.path);
      const std::string csv = with_extension(month.path, ".csv");
      stamp = page_stamp(page);
      const YearMonth key{month.year, month.month};
      std::string section;
      std::string tableau;
      if (folder.by_month.contains(key)) {
        section = month_climate_section(key, folder.months, folder.in_progress);
        tableau = month_climate_tableau(key, folder.months, folder.in_progress);
      }
      const std::uint64_t digest = section_digest(section + tableau);
      if (stamp && stamp->version == version_ && stamp->source == source &&
          stamp->climate == digest && csv_is_current(csv, source) &&
          same_month(stamp->previous, neighbours.previous) &&
          same_month(stamp->next, neighbours.next)) {
        return stamp->figures;
      }

      ReadMonth read;
      if (auto held = folder.read.find(month.path); held != folder.read.end()) {
        read = std::move(held->second);
        folder.read.erase(held);
      } else {
        read = read_month(month, options_.csv);
        read.source = source;
      }
      const MonthSummary& summary = read.summary;
      // Stamped as of no month, the page is made again with its CSV at the
      // next run, whatever the CSV's change time says.
      stamp = PageStamp{version_,
                        read.csv_missed ? files::FileStamp{} : read.source,
                        figures_of(summary),
                        neighbours.previous,
                        neighbours.next,
                        digest};
      PageFacts facts{name,
                      "",
                      version_,
                      read.counts,
                      neighbours.previous,
                      neighbours.next,
                      section,
                      tableau};
      bytes = with_stamp(compose_month_page(summary, facts), *stamp);
    } catch (const std::exception& failure) {
      fail(name, in_french(failure));
      return std::nullopt;
    }
    // The month's figures stand for the index and the other pages though
    // its own page could not be written.
    write_output(page, bytes);
    return stamp->figures;
  }

  // Reads a month for its summary, and writes its CSV export with `csv`. A
  // CSV that cannot be written is named and leaves the reading whole.
  ReadMonth read_month(const Month& month, bool csv) {
    SummarySink summary_sink({month.year, month.month});
    std::optional<files::ReplacingFile> csv_file;
    std::optional<std::string> csv_failure;
    // A failure to write the CSV ends the CSV alone, not the reading.
    const auto csv_step = [&](auto&& step) {
      if (!csv_file) return;
      try {
        step();
      } catch (const std::exception& failure) {
        csv_failure = in_french(failure);
        csv_file.reset();
      }
    };
    std::optional<CsvSink> csv_sink;
    std::vector<ObservationSink*> sinks = {&summary_sink};
    const std::string csv_path = with_extension(month.path, ".csv");
    if (csv) {
      try {
        csv_file.emplace(csv_path);
      } catch (const std::exception& failure) {
        csv_failure = in_french(failure);
      }
      csv_sink.emplace([&](std::string_view bytes) {
        csv_step([&] { csv_file->write(bytes); });
      });
      sinks.push_back(&*csv_sink);
    }
    ReadMonth read;
    try {
      read.counts = read_monthly_file(month.path, sinks);
    } catch (const FormatError& failure) {
      unread_[month.path] = failure.what();
      throw;
    }
    read.summary = summary_sink.finish();
    if (csv_sink) {
      csv_sink->finish();
      csv_step([&] {
        csv_file->commit();
        output_.out += csv_path + "\n";
      });
    }
    if (csv_failure) {
      fail_output(csv_path, *csv_failure);
      read.csv_missed = true;
    }
    return read;
  }

  // The climate of the months `in_folder`, every month of `folder`: kept, or
  // drawn from the monthly file when it has changed since. The months of
  // `targets` read here wait for their pages, their CSV export written.
  FolderClimate& folder_climate(const std::string& folder,
                                const std::vector<Month>& in_folder,
                                const std::vector<Month>& targets) {
    if (auto found = folders_.find(folder); found != folders_.end()) {
      return found->second;
    }
    FolderClimate& climate = folders_[folder];
    climate.kept = read_kept_climate(path_in(folder, kClimateFileName));
    std::map<YearMonth, const MonthClimate*> kept;
    for (const MonthClimate& month : climate.kept.months) {
      kept[{month.year, month.month}] = &month;
    }
    for (const Month& month : in_folder) {
      const YearMonth key{month.year, month.month};
      try {
        const files::FileStamp source = stamp_to_read(month.path);
        if (const auto found = kept.find(key);
            found != kept.end() && found->second->source == source) {
          climate.by_month[key] = *found->second;
          continue;
        }
        // A month not held is read again for its page, its CSV with it.
        const bool held =
            climate.read.size() < kSummariesHeld &&
            std::any_of(targets.begin(), targets.end(),
                        [&](const Month& t) { return t.path == month.path; });
        ReadMonth read = read_month(month, held && options_.csv);
        read.source = source;
        climate.by_month[key] = climate_of(read.summary, source);
        if (held) climate.read[month.path] = std::move(read);
      } catch (const std::exception& failure) {
        climate.unreadable.insert(month.path);
        fail(name_of(month.path), in_french(failure));
        // What it held when last read stands until it can be read again:
        // a passing failure changes no page.
        if (const auto found = kept.find(key); found != kept.end()) {
          climate.by_month[key] = *found->second;
        }
      }
    }
    for (const auto& [key, month] : climate.by_month) {
      climate.months.push_back(month);
    }
    climate.in_progress = month_in_progress(climate.months);
    return climate;
  }

  // The kept climate, the year pages and the records page of `folder`.
  void across_months(const std::string& folder) {
    const auto found = folders_.find(folder);
    if (found == folders_.end()) return;
    FolderClimate& climate = found->second;
    climate.read.clear();
    try {
      write_kept_climate(path_in(folder, kClimateFileName), climate.months,
                         climate.kept.bytes);
    } catch (const std::exception& failure) {
      fail_output(path_in(folder, kClimateFileName), in_french(failure));
    }
    if (climate.months.empty()) return;
    YearPageFacts facts{version_, {}, climate.in_progress};
    for (const MonthClimate& month : climate.months) {
      if (facts.years.empty() || facts.years.back() != month.year) {
        facts.years.push_back(month.year);
      }
    }
    for (const int year : facts.years) {
      write_output(path_in(folder, year_page_name(year)),
                   compose_year_page(year, climate.months, facts));
    }
    write_output(
        path_in(folder, kRecordsFileName),
        compose_records_page(climate.months, climate.in_progress, version_));
  }

  // Writes `bytes` at `path` unless the file already holds them.
  void write_output(const std::string& path, const std::string& bytes) {
    try {
      if (holds(path, bytes)) return;
      files::ReplacingFile file(path);
      file.write(bytes);
      file.commit();
      output_.out += path + "\n";
    } catch (const std::exception& failure) {
      fail_output(path, in_french(failure));
    }
  }

  // The index of `folder`: the months `made` by this run, the others from
  // their pages' stamps. A page whose stamp is not trusted (of other rules,
  // cut short) is redone for it, so that a run on one month after an
  // upgrade lists them all, as their own pages show them.
  void index_page(const std::string& folder,
                  const std::map<std::string, MonthFigures>& made) {
    const std::string path = path_in(folder, kIndexFileName);
    try {
      std::vector<MonthFigures> months;
      std::vector<UnreadFile> unread;
      const std::vector<Month> in_folder = months_in(folder);
      for (const Month& month : in_folder) {
        const std::string page = with_extension(month.path, ".html");
        std::optional<MonthFigures> figures;
        if (const auto found = made.find(month.path); found != made.end()) {
          figures = found->second;
        } else if (const auto stamp = page_stamp(page)) {
          figures = stamp->figures;
        } else if (const auto climate = folders_.find(folder);
                   climate != folders_.end() && files::stamp_of(page)) {
          figures = month_page(month, neighbours_in(in_folder, month),
                               climate->second);
        }
        if (const auto found = unread_.find(month.path);
            found != unread_.end()) {
          unread.push_back({name_of(month.path), found->second});
        }
        if (figures) months.push_back(*figures);
      }
      write_output(path, compose_index_page(months, unread, version_));
    } catch (const std::exception& failure) {
      fail_output(path, in_french(failure));
    }
  }

  // The monthly files of `folder` by their names, whatever they are: one
  // that is no file to read is named when read, not left out unsaid.
  static std::vector<Month> months_in(const std::string& folder) {
    std::vector<Month> months;
    for (const std::string& name : files::names_in(folder)) {
      if (const auto month = month_of_file_name(name)) {
        months.push_back({path_in(folder, name), month->year, month->month});
      }
    }
    std::sort(months.begin(), months.end(),
              [](const Month& a, const Month& b) { return a.path < b.path; });
    return months;
  }

  // A file or folder that could not be read or listed, and why.
  void fail(const std::string& name, const std::string& cause) {
    say(name, cause);
  }

  // A file that could not be written at `path`; the others do not wait for
  // it, and the next run writes it.
  void fail_output(const std::string& path, const std::string& cause) {
    say(name_of(path), cause + ", il sera mis à jour au prochain lancement");
  }

  RunOutput& output() { return output_; }

 private:
  bool csv_is_current(const std::string& csv, const files::FileStamp& source) {
    if (!options_.csv) return true;
    const auto stamp = files::stamp_of(csv);
    return stamp && stamp->modified_ns >= source.modified_ns;
  }

  // The trusted stamp of the page at `page`, if it has one; a page that
  // cannot be read (a FIFO or a device there) is made anew.
  std::optional<PageStamp> page_stamp(const std::string& page) {
    try {
      return trusted_stamp(page);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  void say(const std::string& name, const std::string& cause) {
    // A month failing for its climate fails again for its page.
    const std::string line = name + " : " + cause + "\n";
    if (!reported_.insert(line).second) return;
    output_.err += line;
    output_.status = kSomeFileFailed;
  }

  const Options& options_;
  const std::string& version_;
  std::map<std::string, FolderClimate> folders_;
  // The monthly files that hold no month to read, and why: the index names
  // them.
  std::map<std::string, std::string> unread_;
  RunOutput output_;
  std::set<std::string> reported_;
};

// Whether `folder` holds monthly files, as the folder of a station does.
bool holds_months(const std::string& folder) {
  try {
    return !Run::months_in(folder).empty();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::optional<Options> parse_command_line(const std::vector<std::string>& args,
                                          std::string& error) {
  Options options;
  bool only_paths = false;
  for (const std::string& arg : args) {
    if (only_paths || arg.empty() || arg[0] != '-' || arg == "-") {
      options.paths.push_back(arg);
    } else if (arg == "--") {
      only_paths = true;
    } else if (arg == "--csv") {
      options.csv = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "-V" || arg == "--version") {
      options.version = true;
    } else {
      error = "option inconnue « " + shown(arg) + " »";
      return std::nullopt;
    }
  }
  return options;
}

std::string help_text() {
  return "Utilisation : ventrelle-report [--csv] [DOSSIER | FICHIER...]\n"
         "\n"
         "Écrit WLL_aaaa-mm.html à côté de chaque fichier mensuel\n"
         "WLL_aaaa-mm.txt, une page de graphiques et de chiffres du jour,\n"
         "WLL_index.html, la liste des mois, WLL_aaaa.html, une page par\n"
         "année, et WLL_records.html, les records de tous les mois ; ce qu'il\n"
         "en garde est dans WLL_climat.txt. Sans DOSSIER ni FICHIER, le\n"
         "dossier du programme s'il contient des fichiers mensuels, sinon le\n"
         "dossier courant ; rien n'est écrit dans un dossier qui n'en\n"
         "contient aucun. Une page dont le fichier mensuel et les mois\n"
         "voisins n'ont pas changé depuis qu'elle a été écrite est laissée\n"
         "telle quelle. Un fichier qui n'a pu être écrit (ouvert par un\n"
         "autre programme, par exemple) est nommé et sera mis à jour au\n"
         "prochain lancement ; les autres sont écrits quand même.\n"
         "\n"
         "  --csv          écrit aussi WLL_aaaa-mm.csv, les relevés pour\n"
         "                 les tableurs\n"
         "  -h, --help     affiche cette aide\n"
         "  -V, --version  affiche la version\n"
         "\n"
         "Code de sortie : 0 fait, 1 un fichier n'a pu être lu ou écrit,\n"
         "2 ligne de commande incorrecte.\n";
}

RunOutput run_report(const Options& options, const std::string& own_folder,
                     const std::string& current_folder,
                     const std::string& version) {
  Run run(options, version);
  std::vector<std::string> targets = options.paths;
  if (targets.empty()) {
    targets.push_back(holds_months(own_folder) ? own_folder : current_folder);
  }

  // The index of each folder, listing the months of this run and those of
  // earlier pages.
  std::vector<std::string> folders;
  // Folders whose months could not be listed: what is kept of their months
  // is left as it is.
  std::set<std::string> unlisted;
  std::map<std::string, std::map<std::string, MonthFigures>> made;
  for (const std::string& target : targets) {
    std::vector<Month> months;
    std::vector<Month> in_folder;  // for the pages' links
    std::string folder;
    try {
      if (files::stamp_of(target)) {
        const auto month = month_of_file_name(name_of(target));
        if (!month) {
          run.fail(target, "pas un nom de fichier mensuel (WLL_aaaa-mm.txt)");
          continue;
        }
        months.push_back({target, month->year, month->month});
        folder = directory_of(target);
        try {
          in_folder = Run::months_in(folder);
        } catch (const std::exception&) {
          // The file is still done, without links to its neighbours.
          unlisted.insert(folder);
        }
      } else {
        months = Run::months_in(target);
        if (months.empty()) {
          // Not the folder of a station: nothing is written there.
          run.fail(target, kNoMonthInFolder);
          continue;
        }
        folder = target;
        in_folder = months;
      }
    } catch (const std::exception& failure) {
      run.fail(target, in_french(failure));
      continue;
    }
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
    FolderClimate& climate = run.folder_climate(folder, in_folder, months);
    for (const Month& month : months) {
      if (const auto figures =
              run.month_page(month, neighbours_in(in_folder, month), climate)) {
        made[folder][month.path] = *figures;
      }
    }
  }
  for (const std::string& folder : folders) {
    // What a killed run left is found here, not only in the folders that
    // the recorder writes a new month in.
    files::remove_abandoned_temporaries_beside(path_in(folder, kIndexFileName));
    if (!unlisted.contains(folder)) run.across_months(folder);
    run.index_page(folder, made[folder]);
  }
  return std::move(run.output());
}

}  // namespace ventrelle::report
