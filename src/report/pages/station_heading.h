// The station as the pages show it, composed here alone: every page's
// heading and the particulars of the month's printed tableau.
#pragma once

#include <string>

#include "report/read/station_file.h"

namespace ventrelle::report {

// The line under a page's title: "Station Les Grillons, Saint-Aubin, 48 m
// d'altitude", its name (else its place) after "Station" unless the name
// starts with it, its place, its altitude; nothing when the station has
// none of them.
std::string station_heading(const Station& station);

// A paragraph of everything the station's file gives, for the tableau:
// "Station : Les Grillons · Lieu : Saint-Aubin · Altitude : 48 m ·
// Latitude : 48,1173° N · Longitude : 1,6778° O · Installation : ...", or
// nothing.
std::string station_particulars(const Station& station);

}  // namespace ventrelle::report
