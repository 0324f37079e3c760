// A document text straight to the recording run's work in memory.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recording_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  ventrelle::fuzz::record_in_memory(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
