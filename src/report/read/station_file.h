// The station's identity, WLL_Station.txt beside the monthly files: a few
// "clé = valeur" lines that every page heads itself with.
//   nom = Les Grillons
//   lieu = Saint-Aubin
//   altitude = 48
//   latitude = 48,1173
//   longitude = -1,6778
//   installation = abri ventilé à 1,5 m au-dessus d'une pelouse
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventrelle::report {

inline constexpr const char* kStationFileName = "WLL_Station.txt";

// A file this long is no station's description: it is not read.
inline constexpr std::size_t kMaxStationFile = 64 << 10;

// A number as the user wrote it, shown with the decimals written.
struct StationNumber {
  double value = 0;
  int decimals = 0;
  friend bool operator==(const StationNumber&, const StationNumber&) = default;
};

// What is not given is empty. The texts are UTF-8, without control
// characters, cut to a page's line.
struct Station {
  std::string name;
  std::string place;
  std::optional<StationNumber> altitude;   // metres
  std::optional<StationNumber> latitude;   // degrees, north above 0
  std::optional<StationNumber> longitude;  // degrees, east above 0
  std::string siting;  // the sensors' installation, in the user's words
  bool empty() const {
    return name.empty() && place.empty() && !altitude && !latitude &&
           !longitude && siting.empty();
  }
  friend bool operator==(const Station&, const Station&) = default;
};

// A line not read, or read only in part, and why, in French.
struct StationError {
  std::size_t line = 0;  // from 1
  std::string reason;
  friend bool operator==(const StationError&, const StationError&) = default;
};

struct StationFile {
  Station station;
  std::vector<StationError> errors;  // by line
};

// The station of the file's bytes: UTF-8 or Windows-1252, CR LF or LF, "#"
// starting a comment. Keys are read accents, case and spaces aside; a
// number with "," or "."; a key given twice keeps its first value. A line
// that cannot be read is an error, the others are read all the same.
StationFile parse_station_file(std::string_view bytes);

}  // namespace ventrelle::report
