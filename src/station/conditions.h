// Where the gateway's current-conditions document is asked for, by the
// recording run and the address probe alike.
#pragma once

#include <string>

namespace ventrelle {

// The configured address with ":80" appended, unless it already ends with
// ":" and digits of its own.
std::string address_with_port(const std::string& address);

// The URL of the current-conditions document at `address`.
std::string conditions_url(const std::string& address);

}  // namespace ventrelle
