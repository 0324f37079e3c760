// The last days of a monthly file, found by the dates of its lines without
// reading the file whole: a page of the latest hours reads a few kilobytes of
// the month before, not its megabytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/read/monthly_reader.h"

namespace ventrelle::report {

// The moment (seconds since 1970-01-01 00:00 UTC, as Row::instant) of the last
// dated line of the monthly file at `path`, read from its end: a few
// kilobytes, more only where its last lines have no readable date. A line is
// dated by its first cell, whether or not its cells fit the header; a last
// line cut before its line end is passed over, as a whole read leaves it out.
// Nothing when no line is dated. Throws IoError when the file cannot be read.
std::optional<std::int64_t> last_observation_instant(const std::string& path);

// Reads the monthly file at `path` into `sinks` as read_monthly_file does, but
// hands on only its observation lines from the first dated at or after
// `since`: the Rows of a whole read for those lines, and the counts of those
// lines. After the header block, the place to start is found by bisecting
// the file by its lines' dates, a few reads of a few kilobytes, and the lines
// are read from a little before `since` (an hour or so, from midnight on a
// day the clocks change), those before it for their moments only.
// In a file out of order, where a clock was set back by some time, the start
// found may come after lines that a whole read hands on: at most those of
// that time, lines dated within it of `since`.
// Throws IoError when the file cannot be read, FormatError when it has no
// header block.
LineCounts read_monthly_file_since(const std::string& path,
                                   std::vector<ObservationSink*> sinks,
                                   std::int64_t since);

}  // namespace ventrelle::report
