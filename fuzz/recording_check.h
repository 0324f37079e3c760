// What both fuzz targets do with a document: the recording run's work in
// memory, with the monthly file's structure checked on what it composes.
#pragma once

#include <string_view>

namespace ventrelle::fuzz {

// Composes the observation line and the header block of `body` with the
// recording run's own code. The program's own failures are expected
// outcomes; a composed text that would break the file's structure aborts
// with a description.
void record_in_memory(std::string_view body);

// Reports `what` on standard error and aborts, so the fuzzer keeps the input.
[[noreturn]] void violation(const char* what, std::string_view detail);

}  // namespace ventrelle::fuzz
