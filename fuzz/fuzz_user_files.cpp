// The files the user writes beside the monthly files, the corrections and
// the station: whatever they hold, reading them ends, and what the pages
// show of the station stays one paragraph of escaped text, its texts cut to
// their bounds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/month/corrections.h"
#include "report/pages/station_heading.h"
#include "report/read/station_file.h"

namespace {

// A paragraph's own tags: its one "<p ...>" and its "</p>".
bool is_one_paragraph(const std::string& shown) {
  return shown.empty() || (std::count(shown.begin(), shown.end(), '<') == 2 &&
                           std::count(shown.begin(), shown.end(), '>') == 2 &&
                           shown.starts_with("<p ") && shown.ends_with("</p>"));
}

// Characters of at most four bytes, and the "…" of a text cut.
bool is_bounded(const std::string& text, std::size_t characters) {
  return text.size() <= characters * 4 + 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace ventrelle::report;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  parse_corrections(bytes);
  const Station station = parse_station_file(bytes).station;
  if (!is_one_paragraph(station_heading(station)) ||
      !is_one_paragraph(station_particulars(station)) ||
      !is_bounded(station.name, 80) || !is_bounded(station.place, 80) ||
      !is_bounded(station.siting, 300)) {
    __builtin_trap();
  }
  return 0;
}
