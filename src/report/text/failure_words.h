// Why a file could not be read or written, in the report's words.
#pragma once

#include <exception>
#include <string>

namespace ventrelle::report {

// A file's failure by its cause in French, followed by its detail where there
// is one; a cause the report has no words for, and any failure that is no
// file's, by its own message.
std::string in_french(const std::exception& failure);

}  // namespace ventrelle::report
