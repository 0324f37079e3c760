// The observation line: the station time, then one cell per recognised
// reading of every station record.
#pragma once

#include <string>

#include "document/document.h"
#include "format/station_time.h"

namespace ventrelle {

// The line for the document's data object, ended by CR LF. Throws when a
// member it reads is missing or cannot be read as its unit code requires.
std::string compose_observation_line(const Json& data,
                                     DateTimeSeparators separators);

}  // namespace ventrelle
