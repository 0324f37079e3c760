// The line each month's page carries so that the index and later runs can
// use it without reading the month again: the version that wrote it and the
// rules version its figures were drawn by, the page's own length, the
// length and change time of the monthly file it was made from, and the
// month's figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "recordfile/line_format.h"
#include "report/climate/rules_version.h"
#include "report/month/month_summary.h"

namespace ventrelle::report {

struct PageStamp {
  std::string version;
  files::FileStamp source;
  MonthFigures figures;
  // The neighbouring months the page links to: the page is redone when
  // they change.
  std::optional<YearMonth> previous;
  std::optional<YearMonth> next;
  // Of the month page's climate section (section_digest), which the other
  // months change.
  std::uint64_t climate = 0;
  // Of the user's corrections the month was read with, 0 for none: the page
  // is redone when they change.
  std::uint64_t edits = 0;
  // Of the station the page shows (station_digest), 0 for none: the page is
  // redone when its file changes.
  std::uint64_t station = 0;
  int rules = kRulesVersion;
  // Of the whole page, stamp included: a page cut short is told by it.
  std::uint64_t length = 0;
};

// Enough of a page's first bytes to hold its stamp, on its second line.
inline constexpr std::size_t kStampRoom = 2048;

// "<!-- ventrelle-report VERSION rules=2 length=48213
// source=SIZE:NANOSECONDS month=2026-12 observations=144 coverage=1
// previous=2026-11 ... -->"
std::string stamp_line(const PageStamp& stamp);

// `page`, composed with an empty second line, with the line of `stamp` there
// and the length of the page so stamped in it.
std::string with_stamp(std::string_view page, PageStamp stamp);

// The stamp found in the first bytes of a page, if any that a page can have
// written: figures finite and within what readings give, minima not above
// maxima, a month of the calendar, no more observations than the file's
// bytes. The page of a stamp refused is redone.
// A stamp without rules is of version 1.
std::optional<PageStamp> read_stamp(std::string_view page_start);

// Whether the figures of `stamp`, read from a page of `page_length` bytes,
// stand for its month: drawn by these rules, on a page still whole.
bool is_trusted(const PageStamp& stamp, std::uint64_t page_length);

}  // namespace ventrelle::report
