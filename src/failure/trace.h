// The return addresses that a failure carries to the top-level report.
#pragma once

#include <cstdint>
#include <vector>

namespace ventrelle {

// Return addresses of the calling thread, innermost first, without the
// `skip` innermost frames (this function counts as one).
std::vector<std::uintptr_t> capture_trace(int skip);

// Where the executable is loaded: subtracting it gives the addresses that
// addr2line resolves.
std::uintptr_t load_base();

}  // namespace ventrelle
