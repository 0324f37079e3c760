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
#include "report/text/style.h"
#include "report/text/text.h"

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
  kRainRate,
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
  kLast,       // a day counter's amount, as the rain of the day
  kTotal,      // the sum of the days' amounts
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

// The readings no station on earth gives: left out as the month is read, so
// that no page, chart or figure draws anything from them.
struct ReadingRange {
  double low = -1e9;
  double high = 1e9;
  bool holds(double value) const { return value >= low && value <= high; }
};
inline constexpr ReadingRange kTemperatureRange{-90, 60};  // °C
inline constexpr ReadingRange kRainRange{0, 2000};         // mm in a day
inline constexpr ReadingRange kGustRange{0, 500};          // km/h
inline constexpr ReadingRange kPressureRange{850, 1100};   // hPa
inline constexpr ReadingRange kSolarRange{0, 2000};        // W/m²
inline constexpr ReadingRange kRainRateRange{0, 2000};     // mm/h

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
  Chart chart = Chart::kNone;
  bool band = false;     // the minimum-maximum band behind its line
  bool peak = false;     // its line follows the highest reading of each column
  Card card{};           // none by default
  DayColumns day{};      // none by default
  ReadingRange range{};  // any reading by default
};

enum class ChartKind {
  kLines,       // a line per quantity, drawn from ten-minute envelopes
  kDailyTotal,  // a bar per day and the month's running total
};

struct ChartRow {
  Chart chart;
  const char* id;          // after the block's anchor: "iss-1-vent"
  const char* title;       // before the block's label: "Vent, ISS 1"
  int decimals;            // of its axis; tips take their quantity's
  bool from_zero = false;  // the vertical axis includes 0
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

// A figure of the month on the index and in the page's stamp, from the block
// that feeds its quantity (`MonthSummary::feeding`).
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

// In the order of the headline cards' rows; a chart draws its lines in this
// order, the daily table its groups by rank.
inline constexpr QuantityRow kQuantities[] = {
    {.quantity = Quantity::kTemperature,
     .record_type = kIssType,
     .readings = {{{"temp"}}},
     .label = "température",
     .unit = "°C",
     .decimals = 1,
     .colour = Colour::kTemperature,
     .chart = Chart::kTemperature,
     .band = true,
     .card = {CardForm::kRangeAndMean, "Température"},
     .day = {"Température",
             {Statistic::kMin, Statistic::kMax, Statistic::kMean},
             1},
     .range = kTemperatureRange},
    {.quantity = Quantity::kDewPoint,
     .record_type = kIssType,
     .readings = {{{"dew_point"}}},
     .label = "point de rosée",
     .unit = "°C",
     .decimals = 1,
     .colour = Colour::kDewPoint,
     .chart = Chart::kTemperature},
    {.quantity = Quantity::kRain,
     .record_type = kIssType,
     .readings = {{{"rainfall_daily"}}},
     .label = "pluie",
     .unit = "mm",
     .decimals = 1,
     .colour = Colour::kRain,
     .chart = Chart::kRain,
     .card = {CardForm::kTotal, "Pluie du mois"},
     .day = {"Pluie", {Statistic::kLast}, 4},
     .range = kRainRange},
    {.quantity = Quantity::kWindMean,
     .record_type = kIssType,
     .readings = {{{"wind_speed_avg_last_10_min"},
                   {"wind_speed_avg_last_2_min"},
                   {"wind_speed_avg_last_1_min"},
                   {"wind_speed_last"}}},
     .label = "vent moyen",
     .unit = "km/h",
     .decimals = 1,
     .colour = Colour::kWindMean,
     .chart = Chart::kWind,
     .band = true,
     .day = {"Vent moyen", {Statistic::kMean}, 5}},
    {.quantity = Quantity::kGust,
     .record_type = kIssType,
     .readings =
         {{{"wind_speed_hi_last_10_min", "wind_dir_at_hi_speed_last_10_min"},
           {"wind_speed_hi_last_2_min", "wind_dir_at_hi_speed_last_2_min"},
           {"wind_speed_last", "wind_dir_last"}}},
     .label = "rafales",
     .unit = "km/h",
     .decimals = 1,
     .colour = Colour::kGust,
     .chart = Chart::kWind,
     .peak = true,
     .card = {CardForm::kStrongest, "Rafale la plus forte"},
     .day = {"Rafale", {Statistic::kMax, Statistic::kDirection}, 5},
     .range = kGustRange},
    {.quantity = Quantity::kHumidity,
     .record_type = kIssType,
     .readings = {{{"hum"}}},
     .label = "humidité relative",
     .unit = "%",
     .decimals = 0,
     .colour = Colour::kHumidity,
     .chart = Chart::kHumidity,
     .band = true,
     .card = {CardForm::kSpan, "Humidité"},
     .day = {"Humidité", {Statistic::kMin, Statistic::kMax}, 2}},
    {.quantity = Quantity::kSolar,
     .record_type = kIssType,
     .readings = {{{"solar_rad"}}},
     .label = "rayonnement solaire",
     .unit = "W/m²",
     .decimals = 0,
     .colour = Colour::kSolar,
     .chart = Chart::kSolar,
     .band = true,
     .card = {CardForm::kHighest, "Rayonnement solaire maximal"},
     .day = {"Solaire", {Statistic::kMax}, 6},
     .range = kSolarRange},
    {.quantity = Quantity::kUv,
     .record_type = kIssType,
     .readings = {{{"uv_index"}}},
     .label = "indice UV",
     .unit = "",
     .decimals = 1,
     .colour = Colour::kUv,
     .chart = Chart::kUv,
     .band = true,
     .card = {CardForm::kHighest, "Indice UV maximal"},
     .day = {"UV", {Statistic::kMax}, 7}},
    {.quantity = Quantity::kPressure,
     .record_type = kBaroType,
     .readings = {{{"bar_sea_level"}}},
     .label = "pression",
     .unit = "hPa",
     .decimals = 1,
     .colour = Colour::kPressure,
     .chart = Chart::kPressure,
     .band = true,
     .card = {CardForm::kRange, "Pression au niveau de la mer"},
     .day = {"Pression", {Statistic::kMin, Statistic::kMax}, 3},
     .range = kPressureRange},
    {.quantity = Quantity::kIndoorTemperature,
     .record_type = kIndoorType,
     .readings = {{{"temp_in"}}},
     .label = "température intérieure",
     .unit = "°C",
     .decimals = 1,
     .colour = Colour::kIndoor,
     .chart = Chart::kIndoorTemperature,
     .band = true,
     .card = {CardForm::kRange, "Température intérieure"}},
    {.quantity = Quantity::kIndoorHumidity,
     .record_type = kIndoorType,
     .readings = {{{"hum_in"}}},
     .label = "humidité intérieure",
     .unit = "%",
     .decimals = 0,
     .colour = Colour::kIndoorHumidity,
     .chart = Chart::kIndoorHumidity,
     .band = true,
     .card = {CardForm::kSpan, "Humidité intérieure"}},
    // Kept for the records only: the recorder converts its tips to mm/h.
    {.quantity = Quantity::kRainRate,
     .record_type = kIssType,
     .readings = {{{"rain_rate_hi"}, {"rain_rate_last"}}},
     .label = "intensité de pluie",
     .unit = "mm/h",
     .decimals = 1,
     .colour = Colour::kRain,
     .range = kRainRateRange},
};

inline constexpr ChartRow kCharts[] = {
    {.chart = Chart::kTemperature,
     .id = "temperature",
     .title = "Température extérieure et point de rosée",
     .decimals = 1},
    {.chart = Chart::kHumidity,
     .id = "humidite",
     .title = "Humidité",
     .decimals = 0},
    {.chart = Chart::kWind,
     .id = "vent",
     .title = "Vent",
     .decimals = 0,
     .from_zero = true},
    {.chart = Chart::kRain,
     .id = "pluie",
     .title = "Pluie",
     .decimals = 1,
     .from_zero = true,
     .kind = ChartKind::kDailyTotal,
     .total_label = "cumul du mois",
     .total_colour = Colour::kDewPoint,
     .total_description = "Pluie de chaque jour (compteur du jour de la "
                          "station, remis à zéro à son minuit) et cumul du "
                          "mois : "},
    {.chart = Chart::kSolar,
     .id = "solaire",
     .title = "Rayonnement solaire",
     .decimals = 0,
     .from_zero = true},
    {.chart = Chart::kUv,
     .id = "uv",
     .title = "Indice UV",
     .decimals = 1,
     .from_zero = true},
    {.chart = Chart::kPressure,
     .id = "pression",
     .title = "Pression au niveau de la mer",
     .decimals = 0},
    {.chart = Chart::kIndoorTemperature,
     .id = "temperature",
     .title = "Température intérieure",
     .decimals = 1},
    {.chart = Chart::kIndoorHumidity,
     .id = "humidite",
     .title = "Humidité intérieure",
     .decimals = 0},
};

inline constexpr MonthFigureRow kMonthFigures[] = {
    {MonthFigure::kTempMin, "temp_min", "Temp. min", Quantity::kTemperature,
     Statistic::kMin},
    {MonthFigure::kTempMax, "temp_max", "Temp. max", Quantity::kTemperature,
     Statistic::kMax},
    {MonthFigure::kTempMean, "temp_mean", "Temp. moy. des relevés",
     Quantity::kTemperature, Statistic::kMean},
    {MonthFigure::kRain, "rain", "Pluie", Quantity::kRain, Statistic::kTotal},
    {MonthFigure::kGust, "gust", "Rafale max", Quantity::kGust,
     Statistic::kMax},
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
