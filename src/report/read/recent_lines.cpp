#include "report/read/recent_lines.h"

#include <algorithm>

#include "format/station_time.h"
#include "platform/files.h"

namespace ventrelle::report {

namespace {

// What one look into the file reads: a dozen of the recorder's lines.
constexpr std::size_t kLookBytes = 4096;
// Fewer bytes than this left to bisect are read through.
constexpr std::uint64_t kNearEnough = 4 * kLookBytes;
constexpr std::size_t kHeaderPiece = 4 * kLookBytes;
constexpr std::size_t kPiece = 1 << 18;

struct DatedLine {
  std::uint64_t start = 0;
  std::int64_t wall = 0;
};

// The first line with a readable date that starts at or after `from` (not 0)
// and before `end`, read forward a look at a time: the lines without one are
// stepped past.
std::optional<DatedLine> first_dated_line(files::InputFile& file,
                                          std::uint64_t from,
                                          std::uint64_t end) {
  std::string look(kLookBytes, '\0');
  std::string head;  // the line's first bytes, up to a date's
  std::uint64_t start = 0;
  bool in_head = false;
  // The byte before `from` tells whether a line starts there.
  std::uint64_t at = from - 1;
  file.seek(at);
  for (;;) {
    const std::size_t n = file.read(look.data(), look.size());
    if (n == 0) return std::nullopt;
    const std::string_view bytes(look.data(), n);
    for (std::size_t i = 0; i < bytes.size();) {
      if (!in_head) {
        const std::size_t line_end = bytes.find('\n', i);
        if (line_end == std::string_view::npos) break;
        i = line_end + 1;
        start = at + i;
        if (start >= end) return std::nullopt;
        head.clear();
        in_head = true;
        continue;
      }
      const std::string_view part =
          bytes.substr(i, std::min(kLabelWidth - head.size(), n - i));
      const std::size_t line_end = part.find('\n');
      if (line_end != std::string_view::npos) {
        // Shorter than a date: its line end starts the next line.
        i += line_end;
        in_head = false;
        continue;
      }
      head.append(part);
      i += part.size();
      if (head.size() == kLabelWidth) {
        if (const std::optional<LocalTime> local = date_of_line(head)) {
          return DatedLine{start, wall_seconds_of(*local)};
        }
        in_head = false;
      }
    }
    at += n;
  }
}

// The local time before which a line came before `since`, at either offset.
// On a day the clocks change, a line dated before it may be in the second
// pass of the hour written twice, which only the lines before it tell: that
// day is read from its midnight.
std::int64_t wall_before(std::int64_t since) {
  static const std::int64_t after_every_date =
      days_from_civil(10000, 1, 1) * kSecondsPerDay;
  if (since >= after_every_date) return after_every_date;
  std::int64_t wall = since + kWinterOffset;
  if (wall > 0) {
    const std::int64_t day = wall / kSecondsPerDay;
    if (offset_all_day(day) == 0) {
      wall = std::min(wall, day * kSecondsPerDay);
    }
  }
  return wall;
}

// Where to read from, between `low` and `high`, so that no line dated `wall`
// or later is passed over in a file in date order: the start of a line dated
// before it, or `low`, within kNearEnough of the last such line.
std::uint64_t start_before(files::InputFile& file, std::uint64_t low,
                           std::uint64_t high, std::int64_t wall) {
  while (high - low > kNearEnough) {
    const std::uint64_t middle = low + (high - low) / 2;
    const std::optional<DatedLine> line = first_dated_line(file, middle, high);
    // None dated before `wall` starts at or after `middle` but before the
    // line found after it.
    if (line && line->wall < wall) {
      low = line->start;
    } else {
      high = middle;
    }
  }
  return low;
}

// Up to buffer.size() bytes from `offset`, fewer at the file's end.
std::size_t read_at(files::InputFile& file, std::uint64_t offset,
                    std::string& buffer) {
  file.seek(offset);
  std::size_t length = 0;
  while (length < buffer.size()) {
    const std::size_t n =
        file.read(buffer.data() + length, buffer.size() - length);
    if (n == 0) break;
    length += n;
  }
  return length;
}

}  // namespace

std::optional<std::int64_t> last_observation_instant(const std::string& path) {
  files::InputFile file(path);
  // The dates of the last dated lines, the last first, back to one outside
  // the hour written twice: the moments of those after it follow from it.
  std::vector<LocalTime> dates;
  // The bytes from `start` to the last line looked at, the end of a line
  // that starts before `start`.
  std::string carried;
  std::uint64_t start = file.size();
  bool past_cut = false;
  for (std::uint64_t step = kLookBytes; start > 0; step *= 2) {
    const std::uint64_t from = start > step ? start - step : 0;
    std::string window(static_cast<std::size_t>(start - from), '\0');
    window.resize(read_at(file, from, window));
    window += carried;
    start = from;
    if (!past_cut) {
      // What follows the last line end is a line cut before its end.
      const std::size_t last_end = window.rfind('\n');
      if (last_end == std::string::npos) {
        carried.clear();
        continue;
      }
      window.resize(last_end + 1);
      past_cut = true;
    }
    std::size_t line_end = window.size();
    bool done = false;
    while (line_end > 0 && !done) {
      const std::size_t before =
          line_end >= 2 ? window.rfind('\n', line_end - 2) : std::string::npos;
      if (before == std::string::npos && from > 0) break;
      const std::size_t line_start =
          before == std::string::npos ? 0 : before + 1;
      std::string_view line(window.data() + line_start,
                            line_end - 1 - line_start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (const std::optional<LocalTime> local = date_of_line(line)) {
        dates.push_back(*local);
        done = !is_written_twice(wall_seconds_of(*local));
      }
      line_end = line_start;
    }
    if (done) break;
    window.resize(line_end);
    carried.swap(window);
  }
  if (dates.empty()) return std::nullopt;
  LineClock clock;
  std::int64_t instant = 0;
  for (auto date = dates.rbegin(); date != dates.rend(); ++date) {
    instant = clock.place(*date).instant;
  }
  return instant;
}

LineCounts read_monthly_file_since(const std::string& path,
                                   std::vector<ObservationSink*> sinks,
                                   std::int64_t since) {
  files::InputFile file(path);
  MonthlyReader reader(std::move(sinks), since);
  std::string buffer(kHeaderPiece, '\0');
  std::uint64_t read_to = 0;
  while (!reader.has_layout()) {
    const std::size_t n = file.read(buffer.data(), buffer.size());
    if (n == 0) break;
    reader.feed(std::string_view(buffer.data(), n));
    read_to += n;
  }
  if (reader.has_layout() && !reader.handing_on()) {
    // A file cut shorter meanwhile ends where it was read to.
    const std::uint64_t start = start_before(
        file, read_to, std::max(file.size(), read_to), wall_before(since));
    if (start != read_to) reader.skip_ahead();
    file.seek(start);
  }
  buffer.resize(kPiece);
  return read_to_end(file, reader, buffer);
}

}  // namespace ventrelle::report
