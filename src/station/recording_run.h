// One recording run: fetch the current conditions, compose what they give the
// monthly file, and record it there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "document/document.h"
#include "format/station_time.h"

namespace ventrelle {

// What the recording run's request gave: the answer's body, or none and the
// result text "Erreur reseau : " with the failure's message.
struct Fetched {
  std::optional<std::string> body;
  std::string result;
};

// The request for the current conditions at `IPADDRESS`, the configured
// address with its port. Never throws.
Fetched LIREDATA(const std::string& IPADDRESS);

// What one answer gives the monthly file: its observation line, and the
// header block that a new file starts with, composed only when asked for.
struct Observation {
  std::string line;
  Json data;

  // Throws when a record lacks a member the header reads.
  std::string header_block() const;
};

// The observation in the answer `body`, or nothing when it holds no "data"
// object ("ERREUR LECTURE"). Throws when the body is not JSON or the data
// object lacks what the line reads.
std::optional<Observation> compose_observation(std::string_view body,
                                               DateTimeSeparators separators);

// The date and time separators of the user's regional settings, or the
// French ones where these give none.
DateTimeSeparators station_time_separators();

}  // namespace ventrelle
