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

// Each colour reads on the light page and on the dark one.
struct ColourRow {
  Colour colour;
  const char* light;
  const char* dark;
};

inline constexpr ColourRow kColours[] = {
    {Colour::kTemperature, "#d1495b", "#ff7d8b"},
    {Colour::kDewPoint, "#2f7fc1", "#6db5f2"},
    {Colour::kHumidity, "#2a9d8f", "#4fd2c1"},
    {Colour::kPressure, "#6d4c9f", "#b495ec"},
    {Colour::kWindMean, "#3a8f4b", "#6fcf80"},
    {Colour::kGust, "#e07a1f", "#ffa552"},
    {Colour::kRain, "#4f9fdc", "#7fc2f3"},
    {Colour::kSolar, "#e0a100", "#ffcb3d"},
    {Colour::kUv, "#9c3fb0", "#d784ea"},
    {Colour::kIndoor, "#b5651d", "#e39a55"},
    {Colour::kIndoorHumidity, "#5b8c85", "#8fc6be"},
};

struct RoseColour {
  const char* name;
  const char* light;
  const char* dark;
};

// The wind rose's speed classes, slowest first. The slowest stands out from
// either background, the fastest the most.
inline constexpr RoseColour kRoseColours[] = {{"r0", "#a1dab4", "#225ea8"},
                                              {"r1", "#41b6c4", "#1d91c0"},
                                              {"r2", "#2c7fb8", "#41b6c4"},
                                              {"r3", "#253494", "#a1dab4"},
                                              {"r4", "#081d58", "#edf8b1"}};

// "c3".
std::string colour_class(Colour colour);

// The style sheet, colour classes included.
const std::string& page_style();

}  // namespace ventrelle::report
