// The one-line configuration file "WLL_Config.txt" beside the executable, and
// the first-run dialogue that creates it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ventrelle {

inline constexpr const char* FICH = "WLL_Config.txt";

// The stored address, or nothing when there is no configuration: no file,
// or something other than a regular file, at its place. A file that is there
// but cannot be read throws, so that a scheduled run says why it records
// nothing rather than wait for an address that nobody types.
std::optional<std::string> read_configuration(const std::string& NOMCOMPLET);

// Stores `MONIP` as the file's only line.
void store_configuration(const std::string& NOMCOMPLET,
                         const std::string& MONIP);

// The French first-run dialogue on the console. Returns the accepted address
// (already stored), or nothing when the probe rejected it.
std::optional<std::string> run_first_setup(
    const std::string& NOMCOMPLET,
    const std::function<bool(const std::string&)>& probe);

}  // namespace ventrelle
