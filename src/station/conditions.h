// The gateway's current-conditions document: where it is asked for, and the
// "data" object of an answer, as both the recording run and the address probe
// read it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "document/document.h"

namespace ventrelle {

// The configured address with ":80" appended, unless it already ends with
// ":" and digits of its own.
std::string address_with_port(const std::string& address);

// The URL of the current-conditions document at `address`.
std::string conditions_url(const std::string& address);

// A gateway lists a dozen transmitters and sensors at most; a document with
// more records than this is no gateway's, and would make lines of megabytes.
inline constexpr std::size_t kMaxStationRecords = 64;

// The station records of a data object: its "conditions" array. Fails when
// there is none, or when it holds more than kMaxStationRecords records.
const Json::array_t& station_records(const Json& data);

// The answer's "data" object, or nothing when the body is blank, its root is
// not an object or its "data" member is missing or not an object. Text that
// is not JSON throws the reader's DocumentError.
std::optional<Json> read_data_object(std::string_view body);

}  // namespace ventrelle
