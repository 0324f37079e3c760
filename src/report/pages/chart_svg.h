// What the charts' SVG shares: its coordinates and whole numbers, as each
// chart writes them.
#pragma once

#include <string>

#include "report/text/text.h"

namespace ventrelle::report {

inline std::string coordinate(double value) { return fixed(value, 1); }

inline std::string integer(int value) { return std::to_string(value); }

}  // namespace ventrelle::report
