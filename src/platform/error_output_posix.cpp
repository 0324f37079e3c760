/*
 * Copies the text byte for byte to stderr; failures go unreported.
 */
#include <cstdio>

#include "platform/error_output.h"

namespace ventrelle {

void write_error(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace ventrelle
