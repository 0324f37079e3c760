// What the report shows of each quantity, one row each: the columns it is
// read from, its French names, unit and decimals, its colour, and where it
// appears: chart, headline card, daily table, the index's month figures.
// The summary, the page and the index all read these tables, so a quantity
// is added by adding its row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "recordfile/catalogue.h"
#include "report/style.h"
#include "report/text.h"

namespace ventrelle::report {

// Each quantity, in the order of kQuantities.
enum class Quantity : std::size_t {
  kTemperature,
  kDewPoint,
  kRain,
  kWindMean,
  kGust,
  kHumidity,
  kSolar,
  kUv,
  kPressure,
  kIndoorTemperature,
  kIndoorHumidity,
};

// Each chart, in the order they appear in their block's section.
enum class Chart : std::size_t {
  kTemperature,
  kHumidity,
  kWind,
  kRain,
  kSolar,
  kUv,
  kPressure,
  kIndoorTemperature,
  kIndoorHumidity,
  kNone,
};

// A figure of a day's or the month's readings.
enum class Statistic {
  kNone,
  kMin,
  kMax,
  kMean,
  kLast,       // the latest reading, as a rain-of-the-day total stands
  kTotal,      // the sum of each day's latest reading
  kDirection,  // the wind's sector at the maximum
};

// A column the quantity is read from: a key of the block's type and, for a
// speed, the key of its direction.
struct Reading {
  const char* key = nullptr;
  const char* direction = nullptr;
};

enum class CardForm {
  kNone,
  kRange,         // minimum and maximum, with their moments
  kRangeAndMean,  // the same and the month's mean
  kSpan,          // "de 40 % à 98 %"
  kHighest,       // the maximum and its moment
  kStrongest,     // the maximum, its direction and its moment
  kTotal,         // the month's total
};

// The quantity's row in its block's headline card.
struct Card {
  CardForm form = CardForm::kNone;
  const char* title = nullptr;
};

// The quantity's group of columns in the daily table.
struct DayColumns {
  const char* title = nullptr;  // the unit follows in brackets
  std::array<Statistic, 3> statistics{};
  int rank = 0;  // place in the table, lowest first
};

struct QuantityRow {
  Quantity quantity;
  std::int32_t record_type;  // of the blocks that record it
  // The first of these columns that the header has.
  std::array<Reading, 4> readings;
  const char* label;  // of its line and in the tips: "point de rosée"
  const char* unit;   // "°C", or empty
  int decimals;       // of its figures in cards, tables and the index
  Colour colour;
  Chart chart;
  bool band;  // the minimum-maximum band behind its line
  Card card;
  DayColumns day;
};

enum class ChartKind {
  kLines,       // a line per quantity, drawn from ten-minute envelopes
  kDailyTotal,  // a bar per day and the month's running total
};

struct ChartRow {
  Chart chart;
  const char* id;     // after the block's anchor: "iss-1-vent"
  const char* title;  // before the block's label: "Vent, ISS 1"
  int decimals;       // of its axis, tips and description
  bool from_zero;     // the vertical axis includes 0
  ChartKind kind = ChartKind::kLines;
  // For a daily total: the running total's legend and colour, and the
  // description's start.
  const char* total_label = nullptr;
  Colour total_colour = Colour::kTemperature;
  const char* total_description = nullptr;
};

// Each figure of the index, in the order of kMonthFigures.
enum class MonthFigure : std::size_t {
  kTempMin,
  kTempMax,
  kTempMean,
  kRain,
  kGust,
  kPressureMin,
  kPressureMax,
};

// A figure of the month on the index and in the page's stamp. Of each record
// type, the figures come from its first block whose first figure has a
// value, or from the blocks before it.
struct MonthFigureRow {
  MonthFigure figure;
  const char* name;     // in the stamp: "temp_min"
  const char* heading;  // of the index column, the unit following
  Quantity quantity;
  Statistic statistic;
};

// A chart of the index, over the months: a range per month from `low` to
// `high`, or a bar from zero to `high` when `low` is `high`.
struct MonthChartRow {
  const char* id;
  const char* caption;
  const char* title;
  const char* description;
  MonthFigure low;
  MonthFigure high;
};

inline constexpr QuantityRow kQuantities[] = {
    {Quantity::kTemperature, kIssType, {{{"temp"}}}, "température", "°C", 1,
     Colour::kTemperature, Chart::kTemperature, true,
     {CardForm::kRangeAndMean, "Température"},
     {"Température", {Statistic::kMin, Statistic::kMax, Statistic::kMean}, 1}},
    {Quantity::kDewPoint, kIssType, {{{"dew_point"}}}, "point de rosée", "°C",
     1, Colour::kDewPoint, Chart::kTemperature, false, {}, {}},
    {Quantity::kRain, kIssType, {{{"rainfall_daily"}}}, "pluie", "mm", 1,
     Colour::kRain, Chart::kRain, false, {CardForm::kTotal, "Pluie du mois"},
     {"Pluie", {Statistic::kLast}, 4}},
    {Quantity::kWindMean, kIssType,
     {{{"wind_speed_avg_last_10_min"},
       {"wind_speed_avg_last_2_min"},
       {"wind_speed_avg_last_1_min"},
       {"wind_speed_last"}}},
     "vent moyen", "km/h", 1, Colour::kWindMean, Chart::kWind, false, {}, {}},
    {Quantity::kGust, kIssType,
     {{{"wind_speed_hi_last_10_min", "wind_dir_at_hi_speed_last_10_min"},
       {"wind_speed_hi_last_2_min", "wind_dir_at_hi_speed_last_2_min"},
       {"wind_speed_last", "wind_dir_last"}}},
     "rafales", "km/h", 1, Colour::kGust, Chart::kWind, false,
     {CardForm::kStrongest, "Rafale la plus forte"},
     {"Rafale", {Statistic::kMax, Statistic::kDirection}, 5}},
    {Quantity::kHumidity, kIssType, {{{"hum"}}}, "humidité relative", "%", 0,
     Colour::kHumidity, Chart::kHumidity, true, {CardForm::kSpan, "Humidité"},
     {"Humidité", {Statistic::kMin, Statistic::kMax}, 2}},
    {Quantity::kSolar, kIssType, {{{"solar_rad"}}}, "rayonnement solaire",
     "W/m²", 0, Colour::kSolar, Chart::kSolar, true,
     {CardForm::kHighest, "Rayonnement solaire maximal"},
     {"Solaire", {Statistic::kMax}, 6}},
    {Quantity::kUv, kIssType, {{{"uv_index"}}}, "indice UV", "", 1,
     Colour::kUv, Chart::kUv, true, {CardForm::kHighest, "Indice UV maximal"},
     {"UV", {Statistic::kMax}, 7}},
    {Quantity::kPressure, kBaroType, {{{"bar_sea_level"}}}, "pression", "hPa",
     1, Colour::kPressure, Chart::kPressure, true,
     {CardForm::kRange, "Pression au niveau de la mer"},
     {"Pression", {Statistic::kMin, Statistic::kMax}, 3}},
    {Quantity::kIndoorTemperature, kIndoorType, {{{"temp_in"}}},
     "température intérieure", "°C", 1, Colour::kIndoor,
     Chart::kIndoorTemperature, true,
     {CardForm::kRange, "Température intérieure"}, {}},
    {Quantity::kIndoorHumidity, kIndoorType, {{{"hum_in"}}},
     "humidité intérieure", "%", 0, Colour::kIndoorHumidity,
     Chart::kIndoorHumidity, true, {CardForm::kSpan, "Humidité intérieure"},
     {}},
};

inline constexpr ChartRow kCharts[] = {
    {Chart::kTemperature, "temperature",
     "Température extérieure et point de rosée", 1, false},
    {Chart::kHumidity, "humidite", "Humidité", 0, false},
    {Chart::kWind, "vent", "Vent", 0, true},
    {Chart::kRain, "pluie", "Pluie", 1, true, ChartKind::kDailyTotal,
     "cumul du mois", Colour::kDewPoint,
     "Pluie de chaque jour (dernière valeur de la pluie du jour) et cumul du "
     "mois : "},
    {Chart::kSolar, "solaire", "Rayonnement solaire", 0, true},
    {Chart::kUv, "uv", "Indice UV", 1, true},
    {Chart::kPressure, "pression", "Pression au niveau de la mer", 0, false},
    {Chart::kIndoorTemperature, "temperature", "Température intérieure", 1,
     false},
    {Chart::kIndoorHumidity, "humidite", "Humidité intérieure", 0, false},
};

inline constexpr MonthFigureRow kMonthFigures[] = {
    {MonthFigure::kTempMin, "temp_min", "Temp. min", Quantity::kTemperature,
     Statistic::kMin},
    {MonthFigure::kTempMax, "temp_max", "Temp. max", Quantity::kTemperature,
     Statistic::kMax},
    {MonthFigure::kTempMean, "temp_mean", "Temp. moy.", Quantity::kTemperature,
     Statistic::kMean},
    {MonthFigure::kRain, "rain", "Pluie", Quantity::kRain, Statistic::kTotal},
    {MonthFigure::kGust, "gust", "Rafale max", Quantity::kGust, Statistic::kMax},
    {MonthFigure::kPressureMin, "pressure_min", "Pression min",
     Quantity::kPressure, Statistic::kMin},
    {MonthFigure::kPressureMax, "pressure_max", "Pression max",
     Quantity::kPressure, Statistic::kMax},
};

inline constexpr MonthChartRow kMonthCharts[] = {
    {"temperatures", "Températures minimale et maximale",
     "Températures minimale et maximale de chaque mois",
     "Pour chaque mois, de la température la plus basse à la plus haute.",
     MonthFigure::kTempMin, MonthFigure::kTempMax},
    {"pluie", "Pluie", "Pluie de chaque mois",
     "Pour chaque mois, la somme des pluies de ses jours.", MonthFigure::kRain,
     MonthFigure::kRain},
};

inline constexpr std::size_t kQuantityCount = std::size(kQuantities);
inline constexpr std::size_t kMonthFigureCount = std::size(kMonthFigures);

// Each row stands at the place of its name.
constexpr bool in_order() {
  for (std::size_t i = 0; i < kQuantityCount; ++i) {
    if (static_cast<std::size_t>(kQuantities[i].quantity) != i) return false;
  }
  for (std::size_t i = 0; i < std::size(kCharts); ++i) {
    if (static_cast<std::size_t>(kCharts[i].chart) != i) return false;
  }
  for (std::size_t i = 0; i < kMonthFigureCount; ++i) {
    if (static_cast<std::size_t>(kMonthFigures[i].figure) != i) return false;
  }
  return std::size(kCharts) == static_cast<std::size_t>(Chart::kNone);
}
static_assert(in_order());

inline const QuantityRow& row_of(Quantity quantity) {
  return kQuantities[static_cast<std::size_t>(quantity)];
}
inline const ChartRow& row_of(Chart chart) {
  return kCharts[static_cast<std::size_t>(chart)];
}
inline const MonthFigureRow& row_of(MonthFigure figure) {
  return kMonthFigures[static_cast<std::size_t>(figure)];
}

}  // namespace ventrelle::report
