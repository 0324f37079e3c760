/*
 * Builds the figures for one year as HTML with inline SVG: a calendar with a square per day, the
 * rain added up day by day beside earlier years, and the wind rose of the year's months together.
 * The calendar and the rain lines both start from days_of, which lays the months out as twelve
 * lists of pointers into the caller's data. A day's value then becomes a class number, and that
 * number ties the square, the legend and the rules of calendar_style together through names such
 * as t3. Values are compared and added in whole tenths, and become floating point only for
 * positions on the page. The rain and rose figures are empty strings when the year has nothing to
 * draw, while the calendar is always returned.
 */
#include "report/pages/year_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "report/month/month_summary.h"
#include "report/pages/charts.h"
#include "report/pages/climate_text.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// A class of values, in tenths: from `low` (inclusive) up to the next
// class's. A day goes by its value as its tooltip shows it, to a tenth, so
// that a "5,0 °C" day is in "5 à 10 °C".
struct ValueClass {
  std::int64_t low;
  const char* label;
  const char* colour;
  // On a dark page: the further from the usual, the brighter, so that the
  // wettest days stand out there too.
  const char* dark;
};

// The first bound of each table, so that any value falls in some class. The bounds after it must
// rise, because class_of keeps the last one reached.
inline constexpr std::int64_t kLowest = INT64_MIN;

// Fixed classes, so that two years' calendars read alike.
inline constexpr ValueClass kTemperatureClasses[] = {
    {kLowest, "moins de −10 °C", "#313695", "#a9b8ff"},
    {-100, "−10 à −5 °C", "#4575b4", "#7d9cf0"},
    {-50, "−5 à 0 °C", "#74add1", "#4f86c6"},
    {0, "0 à 5 °C", "#abd9e9", "#2f6394"},
    {50, "5 à 10 °C", "#e0f3f8", "#2d4a5c"},
    {100, "10 à 15 °C", "#fee090", "#6b5a26"},
    {150, "15 à 20 °C", "#fdae61", "#9a6526"},
    {200, "20 à 25 °C", "#f46d43", "#c8562f"},
    {250, "25 à 30 °C", "#d73027", "#ef6a5b"},
    {300, "30 °C et plus", "#a50026", "#ff9e9e"},
};
// "sec" is a day shown "0,0 mm".
inline constexpr ValueClass kRainClasses[] = {
    {kLowest, "sec", "#e9edf0", "#2a3238"},
    {1, "moins de 1 mm", "#c6dbef", "#23415c"},
    {10, "1 à 5 mm", "#9ecae1", "#2b5f8c"},
    {50, "5 à 10 mm", "#4292c6", "#3d86c8"},
    {100, "10 à 20 mm", "#2166ac", "#74b4ee"},
    {200, "20 mm et plus", "#08306b", "#c4e2ff"},
};

// The shades of the earlier years' rain, the latest first.
inline constexpr const char* kEarlierShades[] = {"#56636e", "#7f8c96",
                                                 "#a3aeb6", "#c1c9cf"};
// Matched by position with the light shades: both define the same names, a0 for the latest earlier
// year and so on.
inline constexpr const char* kEarlierDarkShades[] = {"#b3bec7", "#8b97a1",
                                                     "#68737c", "#4d5760"};
// The figure limits its shade number by the light table alone, so a shorter dark one would leave a
// line without its dark colour.
static_assert(std::size(kEarlierShades) == std::size(kEarlierDarkShades));

// What sets one calendar apart from the other. A class's position in `classes`, put after the
// prefix, is its CSS name, so reordering a table changes what each name means.
struct CalendarKind {
  CalendarOf of;
  const char* id;
  const char* title;
  const char* prefix;  // of the classes: "t3", "p2"
  std::span<const ValueClass> classes;
};

inline constexpr CalendarKind kCalendars[] = {
    {CalendarOf::mean_temperature, "calendrier-temperature",
     "Température moyenne de chaque jour, (Tn + Tx) / 2", "t",
     kTemperatureClasses},
    {CalendarOf::rain, "calendrier-pluie", "Pluie de chaque jour", "p",
     kRainClasses},
};

std::optional<Tenths> day_value(const DayClimate& day, CalendarOf of) {
  if (of == CalendarOf::rain) {
    // A dry day has a value, 0, and is drawn as \"sec\"; only a day without a rain reading has
    // none.
    if (day.rain) return tenths_of(*day.rain);
    return std::nullopt;
  }
  if (day.tn && day.tx) {
    // The mean stays an exact fraction: Tn 4,3 and Tx 5,6 give 99 tenths over 2. Halving here in
    // whole tenths would lose the half before the value is rounded for display. Both readings are
    // needed, since one alone gives no mean.
    return Tenths{
        tenths_of(day.tn->value).numerator + tenths_of(day.tx->value).numerator,
        2};
  }
  return std::nullopt;
}

std::size_t class_of(Tenths value, std::span<const ValueClass> classes) {
  // Rounding comes before the comparison, so that the class agrees with the figure shown. A day
  // shown 5,0 is 50 tenths, reaches the bounds up to 50 and gets class 4, \"5 à 10 °C\".
  const std::int64_t shown = rounded_tenths(value);
  std::size_t found = 0;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (shown >= classes[i].low) found = i;
  }
  return found;
}

// Each month's days by day of the month, null where there is none; the days
// not yet come, after the last observed day of the month in progress, are
// left out.
using MonthDays = std::array<std::vector<const DayClimate*>, 12>;

// The result points into `months`, which must outlive it. The months may come in any order; if a
// day appears twice, the later one is kept.
MonthDays days_of(int year, std::span<const MonthClimate> months,
                  std::optional<YearMonth> in_progress) {
  MonthDays out;
  for (int m = 1; m <= 12; ++m) {
    // Months after the one in progress keep an empty list, so they get no squares at all, unlike a
    // past month without readings, whose squares are all drawn as missing.
    if (in_progress && YearMonth{year, m} > *in_progress) break;
    out[static_cast<std::size_t>(m - 1)].assign(
        static_cast<std::size_t>(days_in_month(year, m)), nullptr);
  }
  for (const MonthClimate& month : months) {
    if (month.year != year || month.month < 1 || month.month > 12) continue;
    auto& slots = out[static_cast<std::size_t>(month.month - 1)];
    for (const DayClimate& day : month.days) {
      // Also drops the days of a month left empty above, as its list has no slots.
      if (day.day >= 1 && day.day <= static_cast<int>(slots.size())) {
        slots[static_cast<std::size_t>(day.day - 1)] = &day;
      }
    }
  }
  if (in_progress && in_progress->year == year) {
    // Only the end of the list is trimmed. If the last observed day is the 12th, twelve slots
    // remain, and a missing 5th among them stays null and is drawn as a gap.
    auto& slots = out[static_cast<std::size_t>(in_progress->month - 1)];
    while (!slots.empty() && slots.back() == nullptr) slots.pop_back();
  }
  return out;
}

constexpr int kCalendarLeft = 50;
// The pitch from one square to the next; the squares are 20 wide, which leaves 2 between them.
constexpr int kCell = 22;
constexpr int kCalendarTop = 24;

// `value` must come from day_value for the same day and the same `of`. That is what allows the
// code after the first test to follow `found`, and for temperatures its Tn and Tx, without
// checking them again.
std::string day_tip(int day, int month, const DayClimate* found,
                    const std::optional<Tenths>& value, CalendarOf of) {
  std::string tip = std::to_string(day) + ' ' + month_name(month) + " : ";
  if (!value) {
    // Tells a day with no record from one whose record lacks this quantity. Both squares look the
    // same, so only the tip shows the difference.
    if (found == nullptr) return tip + "pas de relevé";
    return tip + (of == CalendarOf::rain ? "pas de pluie relevée"
                                         : "pas de température");
  }
  if (of == CalendarOf::rain) {
    tip += with_unit(*value, "mm");
  } else {
    tip += "moyenne " + with_unit(*value, "°C") + " (Tn " +
           french(found->tn->value, 1) + ", Tx " + french(found->tx->value, 1) +
           ")";
  }
  // The same test fades the square in year_calendar_figure, so the tip and the look agree.
  if (!day_counts(*found, DayQuantity::kTemperature))
    tip += ", journée incomplète";
  return tip;
}

}  // namespace

std::string calendar_style() {
  std::string out =
      // Sideways scrolling on a phone rather than text too small to read:
      // wide enough that 13 units of the widest (800) still make 11 pixels.
      ".calendar svg.chart,.wide svg.chart{min-width:680px}.calendar "
      ".cell{fill:var(--c)}.calendar .none{fill:none;stroke:#8a96a0;"
      "stroke-dasharray:2 2}.calendar .partial{opacity:.5}"
      ".swatch.none{background:none;border:1px dashed #8a96a0}"
      ".swatch.partial{background:#8a96a0;opacity:.5}\n";
  for (const CalendarKind& kind : kCalendars) {
    for (std::size_t i = 0; i < kind.classes.size(); ++i) {
      // Each rule only sets the variable --c, which the .cell rule turns into a fill. The dark
      // page can thus change the colours without repeating the rest.
      out += '.' + std::string(kind.prefix) + std::to_string(i) +
             "{--c:" + kind.classes[i].colour + '}';
    }
    out += '\n';
  }
  for (std::size_t i = 0; i < std::size(kEarlierShades); ++i) {
    out += ".a" + std::to_string(i) + "{--c:" + kEarlierShades[i] + '}';
  }
  // The dark rules have the same selectors as the light ones, so they win only by coming after
  // them. They are for screens, so a printed page keeps the light colours.
  out +=
      ".line.current{stroke-width:2.6}\n@media screen and "
      "(prefers-color-scheme:dark){";
  for (const CalendarKind& kind : kCalendars) {
    for (std::size_t i = 0; i < kind.classes.size(); ++i) {
      out += '.' + std::string(kind.prefix) + std::to_string(i) +
             "{--c:" + kind.classes[i].dark + '}';
    }
  }
  for (std::size_t i = 0; i < std::size(kEarlierDarkShades); ++i) {
    out += ".a" + std::to_string(i) + "{--c:" + kEarlierDarkShades[i] + '}';
  }
  return out + "}\n";
}

std::string year_calendar_figure(int year, std::span<const MonthClimate> months,
                                 std::optional<YearMonth> in_progress,
                                 CalendarOf of) {
  // Each CalendarOf needs its row in kCalendars: the result of the search is used as found, so a
  // new kind of calendar must be added there first.
  const CalendarKind& kind =
      *std::find_if(std::begin(kCalendars), std::end(kCalendars),
                    [of](const CalendarKind& k) { return k.of == of; });
  const MonthDays days = days_of(year, months, in_progress);
  int shown = 0;
  // The squares are gathered apart because the description, written when the SVG is opened, gives
  // the number of days with a value, known only after the loop.
  std::string cells;
  for (int m = 1; m <= 12; ++m) {
    const int y = kCalendarTop + (m - 1) * kCell;
    // Written before the days are looked at, so a month not yet begun still has its name and the
    // calendar always has twelve rows.
    cells += "<text x=\"" + std::to_string(kCalendarLeft - 6) + "\" y=\"" +
             std::to_string(y + 15) + "\" text-anchor=\"end\">" +
             month_abbreviation(m) + "</text>";
    const auto& slots = days[static_cast<std::size_t>(m - 1)];
    for (std::size_t d = 0; d < slots.size(); ++d) {
      const DayClimate* found = slots[d];
      const std::optional<Tenths> value =
          found ? day_value(*found, of) : std::nullopt;
      std::string cls = "none";
      if (value) {
        ++shown;
        cls = "cell " + std::string(kind.prefix) +
              std::to_string(class_of(*value, kind.classes));
        if (!day_counts(*found, DayQuantity::kTemperature)) cls += " partial";
      }
      cells += "<rect class=\"" + cls + "\" x=\"" +
               std::to_string(kCalendarLeft + static_cast<int>(d) * kCell) +
               "\" y=\"" + std::to_string(y) + "\" width=\"20\" " +
               "height=\"20\" rx=\"3\"><title>" +
               escaped(day_tip(static_cast<int>(d) + 1, m, found, value, of)) +
               "</title></rect>";
    }
  }
  std::string out = "<figure class=\"calendar\"><figcaption class=\"title\">" +
                    std::string(kind.title) +
                    "</figcaption><div class=\"scroll\">";
  // The size always allows for 31 days and 12 months, 736 by 292 units, however much of the year
  // has passed.
  open_svg(out, kind.id, std::string(kind.title) + ", " + std::to_string(year),
           "Un carré par jour, un rang par mois ; " +
               plural(static_cast<std::uint64_t>(shown), "jour a une valeur",
                      "jours ont une valeur") +
               ".",
           kCalendarLeft + 31 * kCell + 4, kCalendarTop + 12 * kCell + 4);
  out += "<g class=\"grid\">";
  for (const int d : {1, 5, 10, 15, 20, 25, 30}) {
    // The 10 is half a square, which centres the number over its column: day 1 is at 50 + 0 + 10 =
    // 60.
    out += "<text x=\"" + std::to_string(kCalendarLeft + (d - 1) * kCell + 10) +
           "\" y=\"16\" text-anchor=\"middle\">" + std::to_string(d) +
           "</text>";
  }
  out += "</g>" + cells + "</svg></div><figcaption><ul class=\"classes\">";
  for (std::size_t i = 0; i < kind.classes.size(); ++i) {
    // The swatches carry the same class names as the squares and so take their colours from the
    // same rules, light or dark.
    out += "<li><span class=\"swatch " + std::string(kind.prefix) +
           std::to_string(i) + "\"></span>" + kind.classes[i].label + "</li>";
  }
  out +=
      "<li><span class=\"swatch none\"></span>pas de relevé</li><li><span "
      "class=\"swatch partial\"></span>journée incomplète (pâle)</li>"
      "</ul></figcaption></figure>\n";
  return out;
}

namespace {

constexpr int kWidth = 800;
constexpr int kLeft = 56;
// The plot runs from 56 to 784 across and from 34 to 250 down; the margins around it hold the
// amounts, the months and the unit.
constexpr int kRight = 784;
constexpr int kTop = 34;
constexpr int kBottom = 250;
constexpr int kHeight = 290;

// Days before the 1st of `month` in a leap year: every year is drawn on the
// same axis, the 1st of March at the same place.
int day_of_axis(int month, int day) {
  // Any leap year would do for 2024. The 1st of March is 31 + 29 + 1 - 1 = 60 in every year; in a
  // common year place 59 stays unused and the line runs straight across it.
  int before = 0;
  for (int m = 1; m < month; ++m) before += days_in_month(2024, m);
  return before + day - 1;
}

struct YearLine {
  int year;
  std::vector<std::string> segments;  // polyline points, broken at gaps
  std::int64_t total = 0;             // tenths of a mm, summed exactly
  // Set by the first rain reading, even one of 0, so that a dry year is told from a year without
  // readings: both have a total of 0.
  bool any = false;
};

double x_on_axis(int axis_day) {
  // Gives where a day starts; the next day's place is where it ends. Day 0 starts at 56, and 366,
  // the end of the 31st of December, is at 784.
  return kLeft + static_cast<double>(axis_day) * (kRight - kLeft) / 366.0;
}

std::string y_on_axis(double value, const Ticks& ticks) {
  // Turned over because y grows downwards: the lowest tick is at 250 and the highest at 34. On an
  // axis from 0 to 800, a value of 200 is at 250 - 200 * 216 / 800 = 196. The two ticks must
  // differ.
  return fixed(kBottom - (value - ticks.low) * (kBottom - kTop) /
                             (ticks.high - ticks.low),
               1);
}

YearLine accumulate(int year, std::span<const MonthClimate> months,
                    const Ticks& ticks) {
  YearLine line{year, {}, 0, false};
  // No month in progress is needed here: days not yet come are null and, like any other gap, draw
  // nothing.
  const MonthDays days = days_of(year, months, std::nullopt);
  bool joined = false;
  for (int m = 1; m <= 12; ++m) {
    const auto& slots = days[static_cast<std::size_t>(m - 1)];
    for (std::size_t d = 0; d < slots.size(); ++d) {
      // The days the year's total is over.
      if (!slots[d] || !slots[d]->rain) {
        // A missing reading ends the segment but keeps the total, so the line resumes at the
        // height where it stopped.
        joined = false;
        continue;
      }
      const std::int64_t rain = tenths_of(*slots[d]->rain).numerator;
      line.total += rain;
      line.any = true;
      const int axis_day = day_of_axis(m, static_cast<int>(d) + 1);
      if (!joined) {
        // The line starts where the day starts, from the total before it.
        line.segments.emplace_back();
        // The total already includes this day, hence the subtraction: with 12,0 mm before it and
        // 3,0 mm on the day, the segment starts at 12,0 and rises to 15,0.
        line.segments.back() +=
            fixed(x_on_axis(axis_day), 1) + ',' +
            y_on_axis(static_cast<double>(line.total - rain) / 10, ticks);
      }
      line.segments.back() +=
          ' ' + fixed(x_on_axis(axis_day + 1), 1) + ',' +
          y_on_axis(static_cast<double>(line.total) / 10, ticks);
      joined = true;
    }
  }
  return line;
}

}  // namespace

std::string rain_accumulation_figure(int year,
                                     std::span<const MonthClimate> months) {
  std::vector<int> years;
  for (const MonthClimate& month : months) {
    // Years after the one shown are left out, so an older year's figure doesn't change as later
    // ones are added.
    if (month.year <= year &&
        std::find(years.begin(), years.end(), month.year) == years.end()) {
      years.push_back(month.year);
    }
  }
  // The order matters below: the year shown must be the last line, for the test of lines.back(),
  // the full stop of the description and the shades by age.
  std::sort(years.begin(), years.end());
  double highest = 0;
  for (const int y : years) {
    const std::optional<Tenths> rain = year_figures(months, y).rain;
    if (rain) highest = std::max(highest, value_of(*rain));
  }
  // One axis serves all the years, so it is set by the wettest. The floor of 1 mm keeps the axis
  // from having no height when none had rain.
  const Ticks ticks = ticks_for(0, std::max(highest, 1.0), true);
  std::vector<YearLine> lines;
  for (const int y : years) {
    YearLine line = accumulate(y, months, ticks);
    // Years without any rain reading are dropped before ages are counted, so they don't use up a
    // shade.
    if (line.any) lines.push_back(std::move(line));
  }
  // Earlier years alone don't make a figure: without a rain reading in the year shown there is
  // nothing to compare them with.
  if (lines.empty() || lines.back().year != year) return {};

  std::string out =
      "<figure class=\"wide\"><figcaption class=\"title\">Pluie cumulée "
      "depuis le 1er janvier</figcaption><div class=\"scroll\">";
  std::string description =
      "Cumul de la pluie jour après jour, une ligne par "
      "année ; ";
  for (const YearLine& line : lines) {
    description += std::to_string(line.year) + " : " +
                   with_unit(Tenths{line.total, 1}, "mm") +
                   (line.year == year ? "." : ", ");
  }
  open_svg(out, "pluie-cumulee", "Pluie cumulée, " + std::to_string(year),
           description, kWidth, kHeight);
  out += "<g class=\"grid\">";
  // Rounded for the same reason as any quotient of doubles used as a count: a result just under a
  // whole number would lose the top line. The loop includes 0, which draws the base of the axis.
  const int steps =
      static_cast<int>(std::lround((ticks.high - ticks.low) / ticks.step));
  for (int i = 0; i <= steps; ++i) {
    const double value = ticks.low + i * ticks.step;
    const std::string y = y_on_axis(value, ticks);
    out += "<line x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
           std::to_string(kRight) + "\" y1=\"" + y + "\" y2=\"" + y +
           "\"/><text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + y +
           "\" dy=\"4\" text-anchor=\"end\">" + french(value, ticks.decimals) +
           "</text>";
  }
  for (int m = 1; m <= 12; ++m) {
    const std::string x = fixed(x_on_axis(day_of_axis(m, 1)), 1);
    out += "<line class=\"day\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" +
           std::to_string(kTop) + "\" y2=\"" + std::to_string(kBottom) +
           "\"/><text x=\"" +
           fixed(x_on_axis(day_of_axis(m, 1)) +
                     days_in_month(2024, m) * (kRight - kLeft) / 732.0,
                 1) +
           "\" y=\"" + std::to_string(kBottom + 18) +
           "\" text-anchor=\"middle\">" + month_abbreviation(m) + "</text>";
  }
  out += "</g><text class=\"unit\" x=\"" + std::to_string(kRight) +
         "\" y=\"19\" text-anchor=\"end\">mm</text>";
  std::string legend = "<figcaption><ul class=\"classes\">";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const YearLine& line = lines[i];
    // Counted back from the year shown, which is 0 and, being drawn last, lies over the others.
    const std::size_t age = lines.size() - 1 - i;
    // Years older than the table of shades share its last one: with seven lines, ages 1 to 6 give
    // a0, a1, a2, a3, a3 and a3.
    const std::string cls =
        age == 0
            ? "line current " + colour_class(Colour::kRain)
            : "line earlier a" + std::to_string(std::min(
                                     age - 1, std::size(kEarlierShades) - 1));
    for (const std::string& points : line.segments) {
      out += "<polyline class=\"" + cls + "\" points=\"" + points + "\"/>";
    }
    // Drops the five characters of \"line \", so that the swatch takes the line's colour class
    // without its stroke rules. The number must follow that prefix.
    legend += "<li><span class=\"swatch " + cls.substr(5) + "\"></span>" +
              std::to_string(line.year) + " : " +
              with_unit(Tenths{line.total, 1}, "mm") + "</li>";
  }
  return out + "</svg></div>" + legend + "</ul></figcaption></figure>\n";
}

std::string year_rose_figure(int year, std::span<const MonthClimate> months) {
  RoseCounts rose;
  for (const MonthClimate& month : months) {
    // Counts are added, not percentages, so a month weighs by its number of readings. Months
    // without a rose are passed over.
    if (month.year == year && month.rose) rose += *month.rose;
  }
  // Tests the readings and not the wind: a year that was calm throughout still gets its figure.
  if (rose.total == 0) return {};
  return rose_figure("rose-annee",
                     "Rose des vents de l'année " + std::to_string(year),
                     rose) +
         "\n";
}

}  // namespace ventrelle::report
