// The seven-line header block that titles the columns of a new monthly file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "document/document.h"
#include "failure/failure.h"
#include "recordfile/line_format.h"

namespace ventrelle {

// The block's shape, which readers of a monthly file recognise it by: seven
// lines, whose label column (16 bytes and ';') is dashes on the dash lines and
// "Date/Heure" on the first of the four title rows.
inline constexpr std::size_t kHeaderLines = 7;
inline constexpr std::size_t kTitleRows = 4;
inline constexpr std::string_view kDashLabel = "----------------;";
inline constexpr std::string_view kTitleLabel = "   Date/Heure   ;";
static_assert(kDashLabel.size() == kLabelWidth + 1 &&
              kTitleLabel.size() == kLabelWidth + 1);

// No record of a known type to title: a gateway that has just started
// answers with none. A month's file created from such an answer would title
// the date alone, and none of the readings of its later lines.
class NothingToTitle : public DocumentError {
 public:
  using DocumentError::DocumentError;
};

// The header block for the station records of the "conditions" array: station
// line, dash line, four title rows, dash line, each ended by CR LF. Throws
// when a record lacks a member the header reads, and NothingToTitle when no
// record is of a known type.
std::string compose_header_block(const Json& conditions);

}  // namespace ventrelle
