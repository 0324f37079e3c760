// The style sheet that the month pages and the index share, and the colours
// of their series, which it numbers as classes.
#pragma once

#include <cstddef>
#include <string>

namespace ventrelle::report {

// A series colour; the page gives it as the class "c" and its number.
enum class Colour {
  kTemperature,
  kDewPoint,
  kHumidity,
  kPressure,
  kWindMean,
  kGust,
  kRain,
  kSolar,
  kUv,
  kIndoor,
  kIndoorHumidity,
};

struct ColourRow {
  Colour colour;
  const char* light;
};

inline constexpr ColourRow kColours[] = {
    {Colour::kTemperature, "#d1495b"},
    {Colour::kDewPoint, "#2f7fc1"},
    {Colour::kHumidity, "#2a9d8f"},
    {Colour::kPressure, "#6d4c9f"},
    {Colour::kWindMean, "#3a8f4b"},
    {Colour::kGust, "#e07a1f"},
    {Colour::kRain, "#4f9fdc"},
    {Colour::kSolar, "#e0a100"},
    {Colour::kUv, "#9c3fb0"},
    {Colour::kIndoor, "#b5651d"},
    {Colour::kIndoorHumidity, "#5b8c85"},
};

// The wind rose's speed classes, slowest first: class "r" and its number.
inline constexpr const char* kRoseColours[] = {"#c6e2f5", "#86c0e8", "#4493cf",
                                               "#1f5f99", "#0d2f57"};

// "c3".
std::string colour_class(Colour colour);

// The style sheet, colour classes included.
const std::string& page_style();

}  // namespace ventrelle::report
