#include <windows.h>

#include "failure/trace.h"

namespace ventrelle {

std::vector<std::uintptr_t> capture_trace(int skip) {
  void* frames[62];
  const USHORT n =
      ::RtlCaptureStackBackTrace(static_cast<DWORD>(skip), 62, frames, nullptr);
  std::vector<std::uintptr_t> trace;
  for (USHORT i = 0; i < n; ++i) {
    trace.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
  }
  return trace;
}

std::uintptr_t load_base() {
  return reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
}

}  // namespace ventrelle
