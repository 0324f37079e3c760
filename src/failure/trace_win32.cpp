#include <windows.h>

#include "failure/trace.h"

namespace ventrelle {

namespace {

// Where the executable's image ends in memory, from its own PE headers.
std::uintptr_t image_end(std::uintptr_t base) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + static_cast<std::uintptr_t>(dos->e_lfanew));
  return base + nt->OptionalHeader.SizeOfImage;
}

}  // namespace

std::vector<std::uintptr_t> capture_trace(int skip) {
  void* frames[62];
  const USHORT n =
      ::RtlCaptureStackBackTrace(static_cast<DWORD>(skip), 62, frames, nullptr);
  const std::uintptr_t begin = load_base();
  const std::uintptr_t end = image_end(begin);
  // The walk is exact only as far as the program's own unwind tables reach:
  // past the first frame in other code (the system's start of the thread)
  // it guesses, and what it finds there points anywhere.
  std::vector<std::uintptr_t> trace;
  for (USHORT i = 0; i < n; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
    if (address <= begin || address >= end) break;
    trace.push_back(address);
  }
  return trace;
}

std::uintptr_t load_base() {
  return reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
}

}  // namespace ventrelle
