// The seven-line header block that titles the columns of a new monthly file.
#pragma once

#include <string>

#include "document/document.h"

namespace ventrelle {

// The header block for the station records of the "conditions" array: station
// line, dash line, four title rows, dash line, each ended by CR LF. Throws
// when a record lacks a member the header reads.
std::string compose_header_block(const Json& conditions);

}  // namespace ventrelle
