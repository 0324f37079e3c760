/*
 * Collects the thread's raw stack addresses and, separately, the executable's load address that
 * makes them relative.
 */
#include <execinfo.h>
#include <link.h>

#include "failure/trace.h"

namespace ventrelle {

std::vector<std::uintptr_t> capture_trace(int skip) {
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  std::vector<std::uintptr_t> trace;
  // The 64 frames include the skipped ones; a `skip` of n or more gives an empty trace.
  for (int i = skip; i < n; ++i) {
    trace.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
  }
  return trace;
}

std::uintptr_t load_base() {
  std::uintptr_t base = 0;
  // The first object reported is the executable itself.
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        *static_cast<std::uintptr_t*>(data) = info->dlpi_addr;
        // Non-zero ends the iteration, so later shared libraries cannot overwrite the base.
        return 1;
      },
      &base);
  return base;
}

}  // namespace ventrelle
