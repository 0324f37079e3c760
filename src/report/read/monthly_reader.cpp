/*
 * Turns the bytes of a monthly file, fed in pieces of any size, into dated observations handed to
 * sinks. Pieces are joined into lines; the first lines gather until the header's layout can be
 * built, and each later line is split into cells, dated, placed in UTC and passed on. The sinks
 * get the layout once, before any observation. Lines must come in file order, since the clock
 * places a line with the help of the one before. Lines that cannot be read are counted, not
 * thrown; a missing header throws FormatError.
 */
#include "report/read/monthly_reader.h"

#include <algorithm>
#include <cstring>

#include "format/cell_text.h"
#include "format/station_time.h"
#include "platform/files.h"
#include "recordfile/header_block.h"
#include "recordfile/line_format.h"
#include "report/read/saved_text.h"

namespace ventrelle::report {

namespace {

// No bound is checked here: parse_local_time tests the label's length before it calls this.
// `value` is left as it was on failure.
bool two_digits(std::string_view text, std::size_t at, int& value) {
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = (a - '0') * 10 + (b - '0');
  return true;
}

// A ';' is refused because it ends a cell: a label holding one would run into the next cell.
bool is_separator(char c) { return (c < '0' || c > '9') && c != ';'; }

}  // namespace

std::optional<LocalTime> parse_local_time(std::string_view label) {
  if (label.size() != kLabelWidth) return std::nullopt;
  LocalTime t;
  int century = 0;
  int year = 0;
  if (!two_digits(label, 0, t.day) || !is_separator(label[2]) ||
      !two_digits(label, 3, t.month) || !is_separator(label[5]) ||
      !two_digits(label, 6, century) || !two_digits(label, 8, year) ||
      label[10] != ' ' || !two_digits(label, 11, t.hour) ||
      !is_separator(label[13]) || !two_digits(label, 14, t.minute)) {
    return std::nullopt;
  }
  // The year is read as two pairs: "2026" gives 20 and 26, so 20 * 100 + 26.
  t.year = century * 100 + year;
  if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, static_cast<unsigned>(t.month)) ||
      t.hour > 23 || t.minute > 59) {
    return std::nullopt;
  }
  return t;
}

std::int64_t wall_seconds_of(const LocalTime& local) {
  return wall_seconds(
      days_from_civil(local.year, static_cast<unsigned>(local.month),
                      static_cast<unsigned>(local.day)),
      local.hour, local.minute);
}

LineClock::Moment LineClock::place(const LocalTime& local) {
  const std::int64_t day =
      days_from_civil(local.year, static_cast<unsigned>(local.month),
                      static_cast<unsigned>(local.day));
  const std::int64_t wall = wall_seconds(day, local.hour, local.minute);
  // The offset is looked up once per day, as successive lines mostly share theirs. The initial
  // offset_day_ of -1 is 31/12/1969, which parse_local_time refuses, so the first parsed line
  // always does the lookup.
  if (day != offset_day_) {
    offset_day_ = day;
    day_offset_ = offset_all_day(day);
  }
  Moment moment;
  moment.offset =
      day_offset_ != 0
          ? day_offset_
          : offset_at_wall_time(wall, has_previous_
                                          ? std::optional(previous_instant_)
                                          : std::nullopt);
  // Local time runs ahead by the offset, so it is subtracted: 14:00 with an offset of 3600 is
  // 13:00 UTC.
  moment.instant = wall - moment.offset;
  previous_instant_ = moment.instant;
  has_previous_ = true;
  return moment;
}

// The sinks are borrowed: they must outlive the reader, which never deletes them.
MonthlyReader::MonthlyReader(std::vector<ObservationSink*> sinks,
                             std::optional<std::int64_t> since)
    : sinks_(std::move(sinks)), since_(since) {}

void MonthlyReader::feed(std::string_view bytes) {
  // The bytes are read where they are; only a line cut between two pieces
  // is copied.
  if (!pending_.empty() || overlong_) {
    const std::size_t end = bytes.find('\n');
    const std::string_view part = bytes.substr(0, end);
    if (!overlong_ && pending_.size() + part.size() > kLongestLine) {
      // No line of the recorder's is this long: it is left out as one that
      // does not fit the header, without being held.
      overlong_ = true;
      std::string().swap(pending_);
    }
    if (!overlong_) pending_.append(part);
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    if (overlong_) {
      overlong_ = false;
      if (!layout_) {
        throw FormatError("pas d'en-tête au début du fichier");
      }
      if (handing_on()) ++counts_.mismatched;
    } else {
      // Swapping leaves pending_ empty for the next line. The '\r' is dropped after joining, so a
      // "\r\n" cut between two pieces is still handled.
      std::string line;
      line.swap(pending_);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      take_line(line);
    }
  }
  for (;;) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (found == nullptr) break;
    const std::size_t end = static_cast<std::size_t>(
        static_cast<const char*>(found) - bytes.data());
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    take_line(line);
    bytes.remove_prefix(end + 1);
  }
  // What follows the last line end waits here for the next piece, as `bytes` belongs to the
  // caller.
  pending_.assign(bytes);
}

void MonthlyReader::finish() {
  if (!pending_.empty() || overlong_) {
    // A last line without its line end may be incomplete, so it is counted and not read. When that
    // line is the header's seventh, no layout exists and the check below throws.
    if (layout_ && handing_on()) ++counts_.cut;
    pending_.clear();
    overlong_ = false;
  }
  if (!layout_) throw FormatError("pas d'en-tête au début du fichier");
}

// The layout, the counts and `since` are kept, so the header need not be fed again.
void MonthlyReader::skip_ahead() {
  std::string().swap(pending_);
  overlong_ = false;
  clock_.forget();
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// A line that holds no cell's text: a spreadsheet saves an empty row as
// its separators.
bool holds_nothing(std::string_view line) {
  return line.find_first_not_of(" \t\r;") == std::string_view::npos;
}

// Whether the cells of an observation line are padded, as the recorder
// writes them, not trimmed as a spreadsheet saves them.
bool is_padded(std::string_view line) {
  // A space counts as padding beside a ';' or at the line's end: "; 12.5;" is padded, while a
  // space between two words is not. The search starts past the label, whose own space would mean
  // nothing.
  for (std::size_t at = line.find(' ', kLabelWidth);
       at != std::string_view::npos; at = line.find(' ', at + 1)) {
    if (line[at - 1] == kCellEnd || at + 1 == line.size() ||
        line[at + 1] == kCellEnd) {
      return true;
    }
  }
  return false;
}

}  // namespace

void MonthlyReader::take_line(std::string_view line) {
  if (layout_) {
    take_observation(line);
    return;
  }
  if (at_start_ && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    line.remove_prefix(kByteOrderMark.size());
  }
  at_start_ = false;
  if (header_lines_.empty() && is_blank(line)) return;
  // Header lines are copied, because the views end with the piece they came from.
  header_lines_.emplace_back(line);
  if (header_lines_.size() < kHeaderLines) return;
  const std::vector<std::string_view> lines(header_lines_.begin(),
                                            header_lines_.end());
  layout_ = read_header(lines);
  saved_ = saved_by_a_spreadsheet(lines);
  // The layout holds its own texts: a header of megabytes is not kept for
  // the rest of the file.
  std::vector<std::string>().swap(header_lines_);
  cells_.reserve(layout_->columns.size());
  for (ObservationSink* sink : sinks_) sink->start(*layout_);
}

// Splits `line` into cells_, one per column. A spreadsheet that saved the
// header saved the lines with it: perhaps in Windows-1252, read as such, and
// without their empty last cells and their ';', given back to them.
bool MonthlyReader::split_observation(std::string_view& line) {
  const std::size_t width = layout_->columns.size();
  const auto split = [&] {
    return split_cells(line, cells_, width) && cells_.size() == width;
  };
  if (!saved_) return split();
  line = as_utf8(line, decoded_);
  if (line.back() == kCellEnd && split()) return true;
  // A padded line was not trimmed by a spreadsheet, so its lack of cells is not made up for: it
  // counts as mismatched.
  if (line.size() <= kLabelWidth || is_padded(line)) return false;
  ended_.assign(line);
  if (line.back() != kCellEnd) ended_ += kCellEnd;
  line = ended_;
  if (!split_cells(line, cells_, width)) return false;
  if (cells_.size() == width) return true;
  // With 5 columns and 3 cells found, two ';' are added. Appending may move ended_'s bytes, so
  // `line` is set and split again rather than keeping the old views.
  ended_.append(width - cells_.size(), kCellEnd);
  line = ended_;
  return split();
}

void MonthlyReader::take_observation(std::string_view line) {
  if (holds_nothing(line)) return;
  if (!split_observation(line)) {
    if (handing_on()) ++counts_.mismatched;
    return;
  }
  const std::optional<LocalTime> local = date_of_line(line);
  if (!local) {
    if (handing_on()) ++counts_.bad_date;
    return;
  }

  // The clock takes the line before `since_` is tested, so that skipped lines still help to place
  // those after them.
  const LineClock::Moment moment = clock_.place(*local);
  if (since_) {
    if (moment.instant < *since_) return;
    // Once reached, the limit is gone for good: a later line with an earlier moment is still
    // handed on.
    since_.reset();
  }
  Row observation;
  observation.instant = moment.instant;
  observation.offset = moment.offset;
  observation.local = *local;
  observation.line = line;
  // The row's line and cells are views that the next line replaces, so a sink must copy what it
  // keeps beyond observe().
  observation.cells = &cells_;
  ++counts_.observations;
  for (ObservationSink* sink : sinks_) sink->observe(observation);
}

LineCounts read_to_end(files::InputFile& file, MonthlyReader& reader,
                       std::string& buffer) {
  for (;;) {
    // The buffer's size, not its capacity, sets the piece read, so it must not be empty.
    const std::size_t n = file.read(buffer.data(), buffer.size());
    if (n == 0) break;
    reader.feed(std::string_view(buffer.data(), n));
  }
  reader.finish();
  return reader.counts();
}

LineCounts read_monthly_file(const std::string& path,
                             std::vector<ObservationSink*> sinks) {
  files::InputFile file(path);
  MonthlyReader reader(std::move(sinks));
  std::string buffer(1 << 18, '\0');
  return read_to_end(file, reader, buffer);
}

}  // namespace ventrelle::report
