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
#include "report/month_summary.h"

namespace ventrelle::report {

struct PageStamp {
  std::string version;
  files::FileStamp source;
  MonthFigures figures;
  // Of the month page's climate section (section_digest), which the other
  // months change.
  std::uint64_t climate = 0;
};

// Enough of a page's first bytes to hold its stamp, on its second line.
inline constexpr std::size_t kStampRoom = 2048;

// "<!-- ventrelle-report VERSION source=SIZE:NANOSECONDS month=2026-12 ... -->"
std::string stamp_line(const PageStamp& stamp);

// The stamp found in the first bytes of a page, if any.
std::optional<PageStamp> read_stamp(std::string_view page_start);

}  // namespace ventrelle::report
