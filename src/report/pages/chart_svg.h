// What the charts' SVG shares: its coordinates and whole numbers, as each
// chart writes them.
#pragma once

#include <string>

#include "report/text/text.h"

namespace ventrelle::report {

inline std::string coordinate(double value) { return fixed(value, 1); }

// "x,y " of a line's or a band's points.
inline void append_point(std::string& out, double x, double y) {
  append_fixed(out, x, 1);
  out += ',';
  append_fixed(out, y, 1);
  out += ' ';
}

inline std::string integer(int value) { return std::to_string(value); }

}  // namespace ventrelle::report
