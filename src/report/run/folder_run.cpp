// A folder's run across its months: their climate, kept or drawn again, the
// kept climate, the year pages, the records and quality pages and the index.
#include <algorithm>
#include <exception>
#include <utility>

#include "platform/system.h"
#include "report/climate/climate_of.h"
#include "report/pages/across_links.h"
#include "report/pages/corrections_section.h"
#include "report/pages/front_page.h"
#include "report/pages/index_page.h"
#include "report/pages/quality_page.h"
#include "report/pages/records_page.h"
#include "report/pages/year_page.h"
#include "report/read/recent_lines.h"
#include "report/run/run.h"
#include "report/text/failure_words.h"

namespace ventrelle::report {

namespace {

// The months read for their climate whose summaries wait for their pages:
// the month in progress in the usual run; a first run over years of months
// reads the others again for their pages rather than hold them all.
constexpr std::size_t kSummariesHeld = 12;

}  // namespace

FolderClimate& Run::folder_climate(const std::string& folder,
                                   const std::vector<MonthFile>& in_folder,
                                   const std::vector<MonthFile>& targets) {
  if (auto found = folders_.find(folder); found != folders_.end()) {
    return found->second;
  }
  FolderClimate& climate = folders_[folder];
  climate.kept = read_kept_climate(path_in(folder, kClimateFileName));
  climate.corrections = read_corrections(folder, in_folder);
  climate.station = read_station(folder);
  std::map<YearMonth, const MonthClimate*> kept;
  for (const MonthClimate& month : climate.kept.months) {
    kept[{month.year, month.month}] = &month;
  }
  for (const MonthFile& file : in_folder) {
    // A month not held is read again for its page, its CSV with it.
    const bool held =
        climate.read.size() < kSummariesHeld &&
        std::any_of(targets.begin(), targets.end(),
                    [&](const MonthFile& t) { return t.path == file.path; });
    add_climate(climate, file, kept, held);
  }
  for (const auto& [key, month] : climate.by_month) {
    climate.months.push_back(month);
  }
  climate.in_progress = month_in_progress(climate.months);
  return climate;
}

void Run::add_climate(FolderClimate& climate, const MonthFile& file,
                      const std::map<YearMonth, const MonthClimate*>& kept,
                      bool held) {
  const auto found = kept.find(file.month);
  try {
    const files::FileStamp source = stamp_to_read(file.path);
    if (found != kept.end() && found->second->source == source &&
        climate.corrections.current(file.month, found->second->edits)) {
      climate.by_month[file.month] = *found->second;
      return;
    }
    ReadMonth read =
        read_month(file, held && options_.csv, climate.corrections);
    read.source = source;
    MonthClimate& month = climate.by_month[file.month];
    month = climate_of(read.summary, source);
    month.edits = read.edits;
    if (held) climate.read[file.path] = std::move(read);
  } catch (const std::exception& failure) {
    climate.unreadable.insert(file.path);
    fail(name_of(file.path), in_french(failure));
    // What it held when last read stands until it can be read again:
    // a passing failure changes no page.
    if (found != kept.end()) climate.by_month[file.month] = *found->second;
  }
}

void Run::across_months(const std::string& folder) {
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
  YearPageFacts facts{version_, {}, climate.in_progress, climate.station};
  for (const MonthClimate& month : climate.months) {
    if (facts.years.empty() || facts.years.back() != month.year) {
      facts.years.push_back(month.year);
    }
  }
  for (const int year : facts.years) {
    write_output(path_in(folder, year_page_name(year)),
                 compose_year_page(year, climate.months, facts));
  }
  write_output(path_in(folder, kRecordsFileName),
               compose_records_page(climate.months, climate.in_progress,
                                    version_, climate.station));
  write_output(
      path_in(folder, kQualityFileName),
      compose_quality_page(climate.months,
                           corrections_section(climate.corrections.read,
                                               climate.corrections.failed),
                           version_, climate.station));
}

MonthSummary Run::read_recent(const MonthFile& file, std::int64_t since,
                              const FolderCorrections* corrections) {
  std::vector<const Correction*> month;
  if (corrections != nullptr) {
    month = corrections_in(corrections->read, file.month);
  }
  CorrectionsSink edits(month);
  SummarySink summary_sink(file.month, &edits.resolved().edits);
  read_monthly_file_since(file.path, {&edits, &summary_sink}, since);
  return summary_sink.finish();
}

Run::FrontMonths Run::front_months(const std::vector<MonthFile>& in_folder,
                                   FolderClimate* climate) {
  FrontMonths front;
  if (in_folder.empty()) return front;
  const MonthFile& last = in_folder.back();
  // A month this run could not read shows as its pages do: as it was.
  if (climate != nullptr && climate->unreadable.contains(last.path)) {
    return front;
  }
  const FolderCorrections* corrections =
      climate != nullptr ? &climate->corrections : nullptr;
  if (climate != nullptr && climate->latest &&
      YearMonth{climate->latest->year, climate->latest->month} == last.month) {
    front.latest = std::move(climate->latest);
  } else {
    // Its failures are the month page's to name. A day more than the week,
    // for the day its week starts on.
    try {
      const std::optional<std::int64_t> latest =
          last_observation_instant(last.path);
      front.latest = read_recent(
          last, latest ? *latest - 8 * kSecondsPerDay : 0, corrections);
    } catch (const std::exception&) {
      return front;
    }
  }
  if (front.latest->observations == 0) return front;
  const Window week = week_of(*front.latest);
  if (week.from >= front.latest->start || in_folder.size() < 2) return front;
  const MonthFile& before = in_folder[in_folder.size() - 2];
  const YearMonth wanted = month_before(last.month);
  if (before.month != wanted) return front;
  try {
    front.previous = read_recent(before, week.from, corrections);
  } catch (const std::exception&) {
    // The week's charts then start with the month.
  }
  return front;
}

void Run::index_page(const std::string& folder,
                     const std::map<std::string, MonthFigures>& made) {
  const std::string path = path_in(folder, kIndexFileName);
  try {
    std::vector<MonthFigures> months;
    std::vector<UnreadFile> unread;
    const std::vector<MonthFile> in_folder = months_in(folder);
    for (const MonthFile& file : in_folder) {
      const std::string page = with_extension(file.path, ".html");
      std::optional<MonthFigures> figures;
      if (const auto found = made.find(file.path); found != made.end()) {
        figures = found->second;
      } else if (const auto stamp = page_stamp(page)) {
        figures = stamp->figures;
      } else if (const auto climate = folders_.find(folder);
                 climate != folders_.end() && files::stamp_of(page)) {
        figures =
            month_page(file, neighbours_in(in_folder, file), climate->second);
      }
      if (const auto found = unread_.find(file.path); found != unread_.end()) {
        unread.push_back({name_of(file.path), found->second});
      }
      if (figures) months.push_back(*figures);
    }
    const auto climate = folders_.find(folder);
    FolderClimate* kept =
        climate != folders_.end() ? &climate->second : nullptr;
    // A latest month this run failed to read (a file another program
    // holds) leaves the front page as it was: a passing failure changes no
    // page. One without a header is named there.
    if (kept != nullptr && !in_folder.empty() &&
        kept->unreadable.contains(in_folder.back().path) &&
        !unread_.contains(in_folder.back().path)) {
      return;
    }
    const FrontMonths front = front_months(in_folder, kept);
    FrontFacts facts;
    facts.latest = front.latest ? &*front.latest : nullptr;
    facts.previous = front.previous ? &*front.previous : nullptr;
    if (kept != nullptr) {
      facts.months = kept->months;
      facts.in_progress = kept->in_progress;
    }
    facts.now = now_;
    write_output(
        path, compose_index_page(months, unread, version_, facts,
                                 kept != nullptr ? kept->station : Station{}));
  } catch (const std::exception& failure) {
    fail_output(path, in_french(failure));
  }
}

}  // namespace ventrelle::report
