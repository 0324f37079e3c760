// The checks a month's readings pass as it is read, before anything is drawn
// from them: a reading no weather gives is left out of every figure, chart
// and the kept climate, and listed with its reason so that the user can keep
// it or correct it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "report/month/quantities.h"

namespace ventrelle::report {

enum class Check {
  kNegativeRain,   // a day counter below zero
  kHumidity,       // outside 0 to 100 %
  kDewPoint,       // above the temperature of the same observation
  kGustBelowMean,  // below the mean wind of the same observation
  kSpike,          // a jump that comes back at the next reading
  kStuck,          // the same value for longer than weather allows
  kCounterReset,   // a day counter falling within the day: 0 mm counted
  kCounterJump,    // a day counter rising more than its rain rates allow
};

// One check of one quantity. The limits are chosen so that a real extreme
// passes: a front, a storm's gust or a downpour is no fault.
struct CheckRow {
  Check check;
  Quantity quantity;
  // The tolerance or limit, in the quantity's unit: the highest humidity,
  // the dew point's margin over the temperature, the gust's under the mean,
  // the least jump of a spike, the least unexplained counter jump.
  double limit = 0;
  // Spikes: the jump allowed grows by this much a minute between readings;
  // counter jumps: how many times what the rain rate gives is allowed.
  double per_minute = 0;
  // Spikes: the longest interval to a neighbour still judged; stuck values:
  // the longest run of one value allowed.
  std::int64_t seconds = 0;
  // Stuck values: a run at this value or above is weather (fog, saturated
  // air), never flagged.
  double stuck_from = 1e9;
  const char* rule;  // in French, for the pages' guide
};

inline constexpr CheckRow kChecks[] = {
    {.check = Check::kNegativeRain,
     .quantity = Quantity::kRain,
     .rule = "pluie du jour négative"},
    {.check = Check::kHumidity,
     .quantity = Quantity::kHumidity,
     .limit = 100,
     .rule = "humidité hors de 0 à 100 %"},
    {.check = Check::kHumidity,
     .quantity = Quantity::kIndoorHumidity,
     .limit = 100,
     .rule = "humidité hors de 0 à 100 %"},
    {.check = Check::kDewPoint,
     .quantity = Quantity::kDewPoint,
     .limit = 1,
     .rule = "point de rosée au-dessus de la température de plus de 1 °C"},
    {.check = Check::kGustBelowMean,
     .quantity = Quantity::kGust,
     .limit = 1,
     .rule = "rafale sous le vent moyen de plus de 1 km/h (mêmes 10 ou 2 "
             "min)"},
    {.check = Check::kSpike,
     .quantity = Quantity::kTemperature,
     .limit = 4,
     .per_minute = 1,
     .seconds = 30 * 60,
     .rule = "saut de plus de 4 °C, et de plus de 1 °C par minute, puis "
             "retour au relevé suivant"},
    {.check = Check::kSpike,
     .quantity = Quantity::kHumidity,
     .limit = 25,
     .per_minute = 3,
     .seconds = 30 * 60,
     .rule = "saut de plus de 25 %, et de plus de 3 % par minute, puis "
             "retour"},
    {.check = Check::kSpike,
     .quantity = Quantity::kPressure,
     .limit = 4,
     .per_minute = 0.5,
     .seconds = 30 * 60,
     .rule = "saut de plus de 4 hPa, et de plus de 0,5 hPa par minute, puis "
             "retour"},
    {.check = Check::kSpike,
     .quantity = Quantity::kWindMean,
     .limit = 40,
     .per_minute = 4,
     .seconds = 30 * 60,
     .rule = "saut de plus de 40 km/h, et de plus de 4 km/h par minute, puis "
             "retour"},
    {.check = Check::kSpike,
     .quantity = Quantity::kGust,
     .limit = 60,
     .per_minute = 6,
     .seconds = 30 * 60,
     .rule = "saut de plus de 60 km/h, et de plus de 6 km/h par minute, puis "
             "retour"},
    {.check = Check::kStuck,
     .quantity = Quantity::kTemperature,
     .seconds = 6 * 3600,
     .rule = "même valeur plus de 6 h alors que l'humidité varie"},
    {.check = Check::kStuck,
     .quantity = Quantity::kHumidity,
     .seconds = 18 * 3600,
     .stuck_from = 95,
     .rule = "même valeur plus de 18 h, sous 95 %, alors que la température "
             "varie"},
    {.check = Check::kCounterReset,
     .quantity = Quantity::kRain,
     .rule = "compteur du jour en baisse hors du minuit de la station : "
             "remise à zéro, 0 mm compté"},
    {.check = Check::kCounterJump,
     .quantity = Quantity::kRain,
     .limit = 5,
     .per_minute = 2,
     .rule = "hausse du compteur de plus de 5 mm, et de plus du double de ce "
             "que donne la plus forte intensité de pluie du relevé"},
};

// The row of `check` for `quantity`, if it has one.
constexpr const CheckRow* check_row(Check check, Quantity quantity) {
  for (const CheckRow& row : kChecks) {
    if (row.check == check && row.quantity == quantity) return &row;
  }
  return nullptr;
}

// The jump between two readings `seconds` apart beyond which a spike check
// may flag them.
constexpr double spike_limit(const CheckRow& row, std::int64_t seconds) {
  const double by_rate = row.per_minute * static_cast<double>(seconds) / 60;
  return by_rate > row.limit ? by_rate : row.limit;
}

// A block label beyond this is cut in a flag: the recorder writes short
// ones.
inline constexpr std::size_t kMaxFlagLabel = 40;

// A reading the checks flagged.
struct QualityFlag {
  Check check = Check::kSpike;
  Quantity quantity = Quantity::kTemperature;
  std::int64_t instant = 0;  // the reading's; a stuck run's first
  std::int64_t until = 0;    // a stuck run's last reading, else `instant`
  std::size_t column = 0;    // of the month's file
  // The block's label when its file has several suites of its kind.
  std::string label;
  double value = 0;
  std::optional<double> previous;  // the readings on either side
  std::optional<double> next;
  // What the reason tells: the jump or the excess, in the quantity's unit.
  double figure = 0;
  std::int64_t seconds = 0;    // the jump's interval
  std::uint64_t left_out = 1;  // readings: a run's, none for a counter reset
  friend bool operator==(const QualityFlag&, const QualityFlag&) = default;
};

// "saut de +14,2 °C en 5 min puis retour", "humidité de 103 %", "valeur
// figée 11 h", "compteur de pluie en baisse à 14:20 : remise à zéro, 0 mm
// compté".
std::string reason_of(const QualityFlag& flag);

// The line of the corrections file that keeps the flagged reading as read:
// "14/01/2025 14:35 température garder", with a range for a stuck run.
std::string keep_line(const QualityFlag& flag);

}  // namespace ventrelle::report
