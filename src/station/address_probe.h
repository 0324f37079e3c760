// Whether a typed address answers like a weather-station gateway.
#pragma once

#include <string>

namespace ventrelle {

// True when the address (used as typed) serves a conditions document whose
// first station record has a record type of at most 4. Never throws.
bool TEST_IP(const std::string& IPADDRESS);

}  // namespace ventrelle
