// The line each month's page carries so that the index and later runs can
// use it without reading the month again: the version that wrote it, the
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
#include "report/month_summary.h"

namespace ventrelle::report {

struct PageStamp {
  std::string version;
  files::FileStamp source;
  MonthFigures figures;
  // The neighbouring months the page links to: the page is redone when
  // they change.
  std::optional<FileMonth> previous;
  std::optional<FileMonth> next;
  // Of the month page's climate section (section_digest), which the other
  // months change.
  std::uint64_t climate = 0;
};

// Enough of a page's first bytes to hold its stamp, on its second line.
inline constexpr std::size_t kStampRoom = 2048;

// "<!-- ventrelle-report VERSION source=SIZE:NANOSECONDS month=2026-12
// observations=144 coverage=1 previous=2026-11 ... -->"
std::string stamp_line(const PageStamp& stamp);

// The stamp found in the first bytes of a page, if any that a page can have
// written: figures finite and within what readings give, minima not above
// maxima, a month of the calendar, no more observations than the file's
// bytes. The page of a stamp refused is redone.
std::optional<PageStamp> read_stamp(std::string_view page_start);

}  // namespace ventrelle::report
