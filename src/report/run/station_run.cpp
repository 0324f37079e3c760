// The station's file in a run: read once for a folder, each line that
// cannot be read named; a file that cannot be read leaves the pages as
// without it.
#include <algorithm>
#include <exception>

#include "platform/system.h"
#include "report/climate/kept_climate.h"
#include "report/pages/station_heading.h"
#include "report/run/run.h"
#include "report/text/failure_words.h"
#include "report/text/text.h"

namespace ventrelle::report {

std::uint64_t station_digest(const Station& station) {
  if (station.empty()) return 0;
  return std::max<std::uint64_t>(
      1,
      section_digest(station_heading(station) + station_particulars(station)));
}

Station Run::read_station(const std::string& folder) {
  const std::string path = path_in(folder, kStationFileName);
  StationFile read;
  try {
    const std::optional<files::FileStamp> stamp = files::stamp_of(path);
    if (!stamp) return {};
    if (stamp->size > kMaxStationFile) {
      fail(kStationFileName,
           "fichier de plus de " + integer_text(kMaxStationFile >> 10) +
               " Kio, non lu : les pages sont faites sans lui");
      return {};
    }
    read = parse_station_file(files::read_start(path, kMaxStationFile));
  } catch (const std::exception& failure) {
    fail(kStationFileName,
         in_french(failure) + " : les pages sont faites sans lui");
    return {};
  }
  for (const StationError& error : read.errors) {
    fail(std::string(kStationFileName) + ", ligne " +
             integer_text(static_cast<std::int64_t>(error.line)),
         error.reason);
  }
  return read.station;
}

}  // namespace ventrelle::report
