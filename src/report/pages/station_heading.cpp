#include "report/pages/station_heading.h"

#include <cmath>

#include "report/read/user_text.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// A name of one long word (a place's) wraps rather than widen a phone's
// page; the style sheet, which pages without a station share, is left as
// it is.
constexpr const char* kParagraph =
    "<p class=\"sub\" style=\"overflow-wrap:anywhere\">";

bool says_station(const std::string& name) {
  const std::string word = folded(name);
  return word == "station" || word.starts_with("station ");
}

std::string altitude_text(const StationNumber& altitude) {
  return french(altitude.value, altitude.decimals) + kNoBreakSpace + "m";
}

// "48,1173° N", "1,6778° O": French writes west O.
std::string degrees_text(const StationNumber& angle, const char* positive,
                         const char* negative) {
  return french(std::fabs(angle.value), angle.decimals) + "°" + kNoBreakSpace +
         (angle.value < 0 ? negative : positive);
}

std::string station_title(const Station& station) {
  const std::string& lead = station.name.empty() ? station.place : station.name;
  std::string out;
  if (!lead.empty()) {
    if (!says_station(lead)) out = "Station ";
    out += escaped(lead);
  }
  // A name that says its place already ("Station de Saint-Aubin") is not
  // followed by it again.
  if (!station.name.empty() && !station.place.empty() &&
      folded(station.name).find(folded(station.place)) == std::string::npos) {
    out += ", " + escaped(station.place);
  }
  if (station.altitude) {
    out += out.empty() ? "Station à " : ", ";
    out += altitude_text(*station.altitude) + " d'altitude";
  }
  return out;
}

}  // namespace

std::string station_heading(const Station& station) {
  const std::string title = station_title(station);
  if (title.empty()) return {};
  return kParagraph + title + "</p>";
}

std::string station_particulars(const Station& station) {
  std::string out;
  const auto add = [&](const char* label, const std::string& text) {
    if (text.empty()) return;
    out += out.empty() ? kParagraph : " · ";
    // Never a line's end between a label and its colon.
    out += std::string(label) + kNoBreakSpace + ": " + text;
  };
  add("Station", escaped(station.name));
  add("Lieu", escaped(station.place));
  if (station.altitude) add("Altitude", altitude_text(*station.altitude));
  if (station.latitude) {
    add("Latitude", degrees_text(*station.latitude, "N", "S"));
  }
  if (station.longitude) {
    add("Longitude", degrees_text(*station.longitude, "E", "O"));
  }
  add("Installation", escaped(station.siting));
  return out.empty() ? out : out + "</p>";
}

}  // namespace ventrelle::report
