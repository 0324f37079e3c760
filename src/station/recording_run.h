// One recording run: fetch the current conditions, then record them in the
// monthly file beside the executable.
#pragma once

#include <string>

namespace ventrelle {

// `IPADDRESS` is the configured address with its port. Returns "" when the
// request succeeded, else "Erreur reseau : " and the failure's message. A
// document without a "data" object writes "ERREUR LECTURE" on the console;
// any other failure propagates.
std::string LIREDATA(const std::string& IPADDRESS);

}  // namespace ventrelle
