// A month's run: its page made again only when its file, its neighbours or
// its climate changed, and its reading, which writes the CSV export too.
#include <exception>
#include <string_view>
#include <utility>

#include "report/pages/climate_section.h"
#include "report/pages/csv.h"
#include "report/pages/page.h"
#include "report/run/run.h"
#include "report/text/failure_words.h"

namespace ventrelle::report {

namespace {

// The stamp of the page at `page`, if its figures stand for its month; of
// whichever version wrote the page.
std::optional<PageStamp> trusted_stamp(const std::string& page) {
  // The length comes from the file system, since only the first kStampRoom bytes are read.
  // is_trusted() compares it with the length in the stamp, so a page cut short counts as having
  // none.
  const std::optional<files::FileStamp> length = files::stamp_of(page);
  if (!length) return std::nullopt;
  std::optional<PageStamp> stamp =
      read_stamp(files::read_start(page, kStampRoom));
  if (!stamp || !is_trusted(*stamp, length->size)) return std::nullopt;
  return stamp;
}

}  // namespace

// Gives the month's figures from the page's stamp when nothing that went into the page has
// changed, else from a reading that also makes the page again. Nothing is returned for a file that
// cannot be read: it was named when its climate was read, or it is named here. folder_climate()
// must have filled `folder` first.
std::optional<MonthFigures> Run::month_page(const MonthFile& file,
                                            const Neighbours& neighbours,
                                            FolderClimate& folder) {
  if (folder.unreadable.contains(file.path)) return std::nullopt;
  const std::string name = name_of(file.path);
  const std::string page = with_extension(file.path, ".html");
  std::string bytes;
  std::optional<PageStamp> stamp;
  try {
    const files::FileStamp source = stamp_to_read(file.path);
    stamp = page_stamp(page);
    std::string section;
    std::string tableau;
    if (folder.by_month.contains(file.month)) {
      section =
          month_climate_section(file.month, folder.months, folder.in_progress);
      tableau = month_climate_tableau(file.month, folder.months,
                                      folder.in_progress, folder.station);
    }
    // A later change in another month can alter these two texts; the digest then differs from the
    // stamped one and the page is made again, though its own file is the same.
    const std::uint64_t digest = section_digest(section + tableau);
    const std::uint64_t station = station_digest(folder.station);
    if (const auto figures =
            current_figures(stamp, file, source, neighbours, digest,
                            folder.corrections, station)) {
      return figures;
    }
    ReadMonth read = take_read(file, source, folder);
    read.summary.in_progress = folder.in_progress == file.month;
    // Stamped as of no month, the page is made again with its CSV at the
    // next run, whatever the CSV's change time says.
    stamp = PageStamp{version_,
                      read.csv_missed ? files::FileStamp{} : read.source,
                      figures_of(read.summary),
                      neighbours.previous,
                      neighbours.next,
                      digest,
                      read.edits,
                      station};
    PageFacts facts{name,
                    "",
                    version_,
                    read.counts,
                    neighbours.previous,
                    neighbours.next,
                    section,
                    tableau,
                    folder.station};
    bytes = with_stamp(compose_month_page(read.summary, facts), *stamp);
    // Moved out only once the figures and the page have been taken from it. front_months() uses
    // this summary of the last month for the index rather than read the file again.
    if (!neighbours.next) folder.latest = std::move(read.summary);
  } catch (const std::exception& failure) {
    fail(name, in_french(failure));
    return std::nullopt;
  }
  // The month's figures stand for the index and the other pages though
  // its own page could not be written.
  write_output(page, bytes);
  return stamp->figures;
}

std::optional<MonthFigures> Run::current_figures(
    const std::optional<PageStamp>& stamp, const MonthFile& file,
    const files::FileStamp& source, const Neighbours& neighbours,
    std::uint64_t digest, const FolderCorrections& corrections,
    std::uint64_t station) {
  // One difference is enough to make the page again, a new program version included. The CSV
  // counts only in a run that writes CSV files.
  if (stamp && stamp->version == version_ && stamp->source == source &&
      stamp->climate == digest && stamp->station == station &&
      corrections.current(file.month, stamp->edits) &&
      csv_is_current(with_extension(file.path, ".csv"), source) &&
      stamp->previous == neighbours.previous &&
      stamp->next == neighbours.next) {
    return stamp->figures;
  }
  return std::nullopt;
}

ReadMonth Run::take_read(const MonthFile& file, const files::FileStamp& source,
                         FolderClimate& folder) {
  // A held reading serves once: it is moved out and erased, and a second call for the same file
  // reads it again. Its CSV was already dealt with when it was read for the climate, and it keeps
  // the source stamp taken before that reading.
  if (auto held = folder.read.find(file.path); held != folder.read.end()) {
    ReadMonth read = std::move(held->second);
    folder.read.erase(held);
    return read;
  }
  ReadMonth read = read_month(file, options_.csv, folder.corrections);
  read.source = source;
  return read;
}

// Reads the file once for everything: corrections, summary and, if asked, CSV. The caller sets
// `source`, from a stamp taken before the call, so that lines added during the reading make the
// next run see a changed file.
ReadMonth Run::read_month(const MonthFile& file, bool csv,
                          FolderCorrections& corrections) {
  const std::vector<const Correction*> month =
      corrections_in(corrections.read, file.month);
  // Must outlive summary_sink, which is given a pointer into its resolved corrections.
  CorrectionsSink edits(month);
  SummarySink summary_sink(file.month, &edits.resolved().edits);
  std::optional<files::ReplacingFile> csv_file;
  std::optional<std::string> csv_failure;
  // A failure to write the CSV ends the CSV alone, not the reading.
  const auto csv_step = [&](auto&& step) {
    // Without an open file the step is skipped, so after a failure the later writes do nothing and
    // the first cause is the one reported.
    if (!csv_file) return;
    try {
      step();
    } catch (const std::exception& failure) {
      csv_failure = in_french(failure);
      csv_file.reset();
    }
  };
  std::optional<CsvSink> csv_sink;
  std::vector<ObservationSink*> sinks = {&edits, &summary_sink};
  const std::string csv_path = with_extension(file.path, ".csv");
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
    read.counts = read_monthly_file(file.path, sinks);
  } catch (const FormatError& failure) {
    // Kept for index_page(), which lists the file with this cause. Rethrown because the month has
    // no summary to give.
    unread_[file.path] = failure.what();
    throw;
  }
  read.summary = summary_sink.finish();
  const std::vector<CorrectionError> failed =
      unapplied(month, edits.resolved(), read.summary.readings_applied,
                read.summary.rain_applied);
  fail_corrections(corrections, failed);
  // When a correction failed, the digest is not recorded: digest_of() is at least 1 for a month
  // with corrections, so the page does not pass for one with all of them applied.
  if (failed.empty()) read.edits = corrections.digest_of(file.month);
  if (csv_sink) {
    // The sink finishes before the commit, so that what it still writes goes into the file. A
    // reading that throws never gets here, and its CSV is not committed.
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

bool Run::csv_is_current(const std::string& csv,
                         const files::FileStamp& source) {
  if (!options_.csv) return true;
  const auto stamp = files::stamp_of(csv);
  // A CSV written at 12:05 is current for a file last changed at 12:00, and no longer once a line
  // is added at 12:10. A missing CSV is not current.
  return stamp && stamp->modified_ns >= source.modified_ns;
}

// A page that cannot be read counts as one without a stamp: that leads to a new page, not to a
// failed month.
std::optional<PageStamp> Run::page_stamp(const std::string& page) {
  try {
    return trusted_stamp(page);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace ventrelle::report
