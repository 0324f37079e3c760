/*
 * Turns a flagged reading into the two French texts shown for it: why it was flagged, and the
 * corrections line that keeps it. Both only read the flag, and take the quantity's label, unit or
 * decimals from its row in kQuantities.
 */
#include "report/month/quality.h"

#include <cmath>

#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// The sign is taken from the formatted text, so whatever does not start with '-' gets a '+', zero
// included.
std::string signed_figure(double value, int decimals) {
  const std::string text = french(value, decimals);
  return text[0] == '-' ? text : '+' + text;
}

}  // namespace

std::string reason_of(const QualityFlag& flag) {
  const QuantityRow& row = row_of(flag.quantity);
  const int decimals = row.decimals;
  switch (flag.check) {
    case Check::kNegativeRain:
      return "pluie du jour négative : " + with_unit(flag.value, 1, "mm");
    case Check::kHumidity:
      return "humidité de " + with_unit(flag.value, 0, "%");
    case Check::kDewPoint:
      return "point de rosée au-dessus de la température de " +
             with_unit(flag.figure, 1, "°C");
    case Check::kGustBelowMean:
      return "rafale sous le vent moyen de " +
             with_unit(flag.figure, 1, "km/h");
    case Check::kSpike:
      return "saut de " + signed_figure(flag.figure, decimals) + "\u00a0" +
             row.unit + " en " + duration_text(flag.seconds) + " puis retour";
    case Check::kStuck:
      // Measured from the run's first reading to its last; `seconds` is for jumps.
      return "valeur figée " + duration_text(flag.until - flag.instant);
    case Check::kCounterReset:
      return "compteur de pluie en baisse à " + time_text(flag.instant) +
             " : remise à zéro, 0\u00a0mm compté";
    case Check::kCounterJump:
      return "compteur de pluie en hausse de " + signed_figure(flag.figure, 1) +
             "\u00a0mm en " + duration_text(flag.seconds) +
             " sans intensité de pluie qui l'explique : 0\u00a0mm compté";
  }
  // Reached only by a check without a case, which gets an empty reason.
  return {};
}

std::string keep_line(const QualityFlag& flag) {
  const std::string from = date_time_text(flag.instant);
  std::string line = from;
  if (flag.until != flag.instant) {
    const std::string to = date_time_text(flag.until);
    // The cuts rely on "14/01/2025 14:35": ten characters of date, a space, five of time. A run
    // from 08:00 to 19:00 gives "14/01/2025 08:00-19:00".
    line += '-';
    // A run over midnight has no line of one day: its first day's stands.
    line += to.substr(0, 10) == from.substr(0, 10) ? to.substr(11, 5) : "23:59";
  }
  line += ' ';
  if (!flag.label.empty()) line += flag.label + ' ';
  line += row_of(flag.quantity).label;
  line += " garder";
  return line;
}

}  // namespace ventrelle::report
