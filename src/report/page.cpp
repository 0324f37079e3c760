/*
 * Builds the HTML page of one month as a single string, with the style sheet and the SVG charts
 * written into it. compose_month_page drives the rest: notices and summary cards first, then, if
 * the month has observations, the charts, wind rose and day table of each suite and the pressure
 * and indoor charts, and last the interruptions and the latest line. Helpers reach a column
 * through series_at, whose null pointer means there is nothing to show, so a row, chart or table
 * column drops out without further tests. Labels from the file are escaped where they enter the
 * page's own markup, and the resulting HTML is then inserted as it stands. Nothing is kept from
 * one call to the next.
 */
#include "report/page.h"

#include <algorithm>

#include "format/cell_text.h"
#include "report/charts.h"
#include "report/text.h"

namespace ventrelle::report {

namespace {

// The literal is in two parts because a hex escape takes every hex digit that follows: joined, the
// C would be read as part of \xB0. The French texts below are cut before an e or a c for the same
// reason. The bytes are UTF-8, as the page's charset declares.
constexpr const char* kDegrees =
    "\xC2\xB0"
    "C";
constexpr const char* kWattsPerSquareMetre = "W/m\xC2\xB2";
constexpr const char* kDash = "\xE2\x80\x93";  // en dash: no value
// U+00A0, the no-break space, so that a line never wraps between a number and its unit.
constexpr const char* kNarrowSpace = "\xC2\xA0";

// Series colours, as the style sheet numbers them.
enum Colour {
  // The order is the numbering: kTemperature is .c0 in page_style and kIndoorHumidity is .c10. A
  // value inserted in the middle shifts each later one onto another colour unless the style sheet
  // is changed with it.
  kTemperature = 0,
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

// An empty unit gives the bare number, with no trailing space; the UV index relies on this.
std::string with_unit(double value, int decimals, const std::string& unit) {
  if (unit.empty()) return french(value, decimals);
  return french(value, decimals) + kNarrowSpace + unit;
}

// The count leads the text and only 1 takes the singular form. The callers here test for a count
// above zero first, so zero is not worded.
std::string plural(std::uint64_t count, const char* one, const char* many) {
  return integer_text(static_cast<std::int64_t>(count)) + ' ' +
         (count == 1 ? one : many);
}

// Null stands both for a column the layout lacks and for one without a single value in the month,
// so a caller that gets a pointer may read the month's extremes and mean. The pointer leads into
// summary, which must outlive it.
const Series* series_at(const MonthSummary& summary,
                        const std::optional<std::size_t>& index) {
  if (!index) return nullptr;
  const Series& series = summary.series[*index];
  return series.month.count > 0 ? &series : nullptr;
}

// Returns HTML with label and lsid already escaped; callers must not escape it again, or the span
// would show as text.
std::string block_title(const MonthSummary& summary, std::size_t block) {
  const Block& b = summary.layout.blocks[block];
  std::string title = escaped(b.label);
  if (!b.lsid.empty()) {
    title += " <span class=\"lsid\">(" + escaped(b.lsid) + ")</span>";
  }
  return title;
}

// Makes an id from a block's label: ASCII letters in lower case, digits kept, any other byte a
// dash. "Bloc 2" gives "bloc-2", and an accented letter, two bytes in UTF-8, gives two dashes. The
// section and its charts both build on this id, so it has to come out the same each time.
std::string anchor(const MonthSummary& summary, std::size_t block) {
  std::string id;
  for (const char c : summary.layout.blocks[block].label) {
    id += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                  (c >= '0' && c <= '9')
              ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)
              : '-';
  }
  return id;
}

// Both fields hold finished HTML, which compose_month_page inserts without escaping.
struct Card {
  std::string title;
  std::string rows;  // <dt>/<dd> pairs
};

// Term and detail go in as HTML, since details carry <b>, <br> and links; plain text from the file
// would have to be escaped by the caller.
void add_row(Card& card, const std::string& term, const std::string& detail) {
  card.rows += "<dt>" + term + "</dt><dd>" + detail + "</dd>";
}

// The extreme must be one that was really set: callers get their series from series_at, which
// holds back those without values.
std::string extreme_text(const Extreme& extreme, int decimals,
                         const std::string& unit) {
  return "<b>" + with_unit(extreme.value, decimals, unit) + "</b> le " +
         day_and_time(extreme.instant);
}

std::string range_text(const Series& series, int decimals,
                       const std::string& unit) {
  return "min " + extreme_text(series.month.min, decimals, unit) + "<br>max " +
         extreme_text(series.month.max, decimals, unit);
}

// A negative direction means that none is known for the gust, and the " de ..." part is left out.
// The test must come before the cast to size_t, which would turn -1 into a huge sector index.
std::string gust_text(const Extreme& gust) {
  std::string text = "<b>" + with_unit(gust.value, 1, "km/h") + "</b>";
  if (gust.direction >= 0) {
    text += std::string(" de ") +
            sector_name(static_cast<std::size_t>(gust.direction));
  }
  return text + " le " + day_and_time(gust.instant);
}

// Cards come in page order: one for each suite, each pressure block and each indoor block that has
// values, then the observations, whose card is there even for an empty month.
std::vector<Card> headline_cards(const MonthSummary& summary) {
  std::vector<Card> cards;
  for (const SuiteFigures& suite : summary.suites) {
    Card card{block_title(summary, suite.block), ""};
    if (const Series* temp = series_at(summary, suite.temp)) {
      add_row(card, "Temp\xC3\xA9rature",
              range_text(*temp, 1, kDegrees) + "<br>moyenne <b>" +
                  with_unit(temp->month.mean(), 1, kDegrees) + "</b>");
    }
    // The month's rain is rain_total, not the series' maximum: the readings start again each day,
    // so the highest one is at most a single day's rain.
    if (const Series* rain = series_at(summary, suite.rain)) {
      add_row(card, "Pluie du mois",
              "<b>" + with_unit(rain_total(*rain), 1, "mm") + "</b>");
    }
    if (const Series* gust = series_at(summary, suite.gust)) {
      add_row(card, "Rafale la plus forte", gust_text(gust->month.max));
    }
    if (const Series* hum = series_at(summary, suite.hum)) {
      add_row(card, "Humidit\xC3\xA9",
              "de <b>" + with_unit(hum->month.min.value, 0, "%") +
                  "</b> \xC3\xA0 <b>" +
                  with_unit(hum->month.max.value, 0, "%") + "</b>");
    }
    if (const Series* solar = series_at(summary, suite.solar)) {
      add_row(card, "Rayonnement solaire maximal",
              extreme_text(solar->month.max, 0, kWattsPerSquareMetre));
    }
    if (const Series* uv = series_at(summary, suite.uv)) {
      add_row(card, "Indice UV maximal", extreme_text(uv->month.max, 1, ""));
    }
    // A suite none of whose columns has a value leaves its card without rows, and such a card is
    // dropped rather than shown as a bare title.
    if (!card.rows.empty()) cards.push_back(std::move(card));
  }
  // Here the card is made only once the series is known to exist, so it has a row and needs no
  // test for emptiness.
  for (const auto& [block, index] : summary.pressures) {
    if (const Series* pressure = series_at(summary, index)) {
      Card card{block_title(summary, block), ""};
      add_row(card, "Pression au niveau de la mer",
              range_text(*pressure, 1, "hPa"));
      cards.push_back(std::move(card));
    }
  }
  for (const MonthSummary::Indoor& indoor : summary.indoors) {
    Card card{block_title(summary, indoor.block), ""};
    if (const Series* temp = series_at(summary, indoor.temp)) {
      add_row(card, "Temp\xC3\xA9rature int\xC3\xA9rieure",
              range_text(*temp, 1, kDegrees));
    }
    if (const Series* hum = series_at(summary, indoor.hum)) {
      add_row(card, "Humidit\xC3\xA9 int\xC3\xA9rieure",
              "de <b>" + with_unit(hum->month.min.value, 0, "%") +
                  "</b> \xC3\xA0 <b>" +
                  with_unit(hum->month.max.value, 0, "%") + "</b>");
    }
    if (!card.rows.empty()) cards.push_back(std::move(card));
  }
  Card observations{"Observations", ""};
  add_row(observations, "Nombre",
          "<b>" +
              integer_text(static_cast<std::int64_t>(summary.observations)) +
              "</b>");
  // Without observations there is no first or last time to print, so the card stops at the count
  // of 0.
  if (summary.observations > 0) {
    add_row(
        observations, "Premi\xC3\xA8re et derni\xC3\xA8re",
        date_time_text(summary.first) + "<br>" + date_time_text(summary.last));
    // An interval of 0 stands for none known, and the row is left out.
    if (summary.usual_interval > 0) {
      add_row(observations, "Intervalle habituel",
              duration_text(summary.usual_interval));
    }
    // The link leads to the section with id "interruptions", which compose_month_page writes for
    // every month. more_gaps tells that the list was cut, so its size is then a lower bound and
    // gets "et plus".
    add_row(
        observations, "Interruptions",
        summary.gaps.empty()
            ? std::string("aucune")
            : "<a href=\"#interruptions\">" +
                  integer_text(static_cast<std::int64_t>(summary.gaps.size())) +
                  (summary.more_gaps ? " et plus" : "") + "</a>");
  }
  cards.push_back(std::move(observations));
  return cards;
}

// Each sentence is returned without its full stop, which compose_month_page adds. The first three
// counts come from reading the file's lines, the last from the summary.
std::vector<std::string> notices(const MonthSummary& summary,
                                 const LineCounts& counts) {
  std::vector<std::string> out;
  if (counts.mismatched > 0) {
    out.push_back(plural(counts.mismatched,
                         "ligne ne suit pas l'en-t\xC3\xAAte et est "
                         "ignor\xC3\xA9"
                         "e",
                         "lignes ne suivent pas l'en-t\xC3\xAAte et sont "
                         "ignor\xC3\xA9"
                         "es"));
  }
  if (counts.bad_date > 0) {
    out.push_back(plural(counts.bad_date,
                         "ligne sans date lisible est ignor\xC3\xA9"
                         "e",
                         "lignes sans date lisible sont ignor\xC3\xA9"
                         "es"));
  }
  // Worded without a count, since a file has just one last line that can be cut short.
  if (counts.cut > 0) {
    out.push_back(
        "La derni\xC3\xA8re ligne, coup\xC3\xA9"
        "e avant sa fin, est "
        "ignor\xC3\xA9"
        "e");
  }
  if (summary.outside_month > 0) {
    out.push_back(plural(summary.outside_month,
                         "relev\xC3\xA9 dat\xC3\xA9 d'un autre mois est "
                         "laiss\xC3\xA9 de c\xC3\xB4t\xC3\xA9",
                         "relev\xC3\xA9s dat\xC3\xA9s d'un autre mois sont "
                         "laiss\xC3\xA9s de c\xC3\xB4t\xC3\xA9"));
  }
  return out;
}

// Day indexes count from 0, as in summary.midnights and Series::days, not from 1 like days of the
// month.
struct DayRange {
  std::size_t first = 0;
  std::size_t last = 0;  // inclusive
};

// Limits the time axis to the given days. summary.midnights must hold one entry more than there
// are days, because a day ends at the next one's midnight.
TimeAxis axis_for(const MonthSummary& summary, DayRange days) {
  TimeAxis axis;
  axis.from = summary.midnights[days.first];
  axis.to = summary.midnights[days.last + 1];
  // The end of the range is exclusive, so + 2 takes in the midnight that closes the last day: days
  // 0 to 2 copy entries 0 to 3, four midnights for three days.
  axis.midnights.assign(summary.midnights.begin() + days.first,
                        summary.midnights.begin() + days.last + 2);
  // Buckets are numbered from the month's start, so the origin stays there even when the axis
  // begins on a later day.
  axis.origin = summary.start;
  // Two and a half usual intervals, multiplied before dividing to stay exact in integers: 300
  // gives 750, where 5 / 2 taken first would give 600. The floor of two buckets keeps the limit
  // above zero when the interval is 0 or very short.
  axis.join_limit = std::max<std::int64_t>(summary.usual_interval * 5 / 2,
                                           2 * kBucketSeconds);
  return axis;
}

std::string day_label(const MonthSummary& summary, std::size_t day) {
  return day_text(summary.midnights[day]);
}

// Gives exactly one tip for each day of the range, so that a tip's position tells its day. series
// and names run in parallel, and the pointers must not be null.
std::vector<std::string> range_tips(const MonthSummary& summary, DayRange days,
                                    const std::vector<const Series*>& series,
                                    const std::vector<std::string>& names,
                                    int decimals, const std::string& unit) {
  std::vector<std::string> tips;
  for (std::size_t d = days.first; d <= days.last; ++d) {
    std::string tip = day_label(summary, d);
    for (std::size_t i = 0; i < series.size(); ++i) {
      const Aggregate& day = series[i]->days[d];
      // A day without values has no minimum, maximum or mean to print. It keeps its tip, with the
      // date and whatever the other series have.
      if (day.count == 0) continue;
      tip += "\n" + names[i] + " : " +
             with_unit(day.min.value, decimals, unit) + " \xC3\xA0 " +
             with_unit(day.max.value, decimals, unit) + ", moyenne " +
             with_unit(day.mean(), decimals, unit);
    }
    tips.push_back(std::move(tip));
  }
  return tips;
}

// A chart's text description, from the whole month's figures. The series needs at least one value,
// which add_line_chart ensures by skipping null pointers.
std::string range_description(const std::string& name, const Series& series,
                              int decimals, const std::string& unit) {
  return name + " : minimum " +
         with_unit(series.month.min.value, decimals, unit) + " le " +
         day_and_time(series.month.min.instant) + ", maximum " +
         with_unit(series.month.max.value, decimals, unit) + " le " +
         day_and_time(series.month.max.instant) + ", moyenne " +
         with_unit(series.month.mean(), decimals, unit) + ".";
}

// The title is plain text, escaped by figure_html; the svg is finished markup and goes in
// unchanged.
struct Figure {
  std::string title;
  std::string svg;
};

std::string figure_html(const Figure& figure) {
  return "<figure><figcaption class=\"title\">" + escaped(figure.title) +
         "</figcaption>" + figure.svg + "</figure>\n";
}

// Draws those of the given lines that have data and adds one figure, or nothing if none has. lines
// and names run in parallel; the int in each line is its Colour.
void add_line_chart(std::vector<Figure>& figures, const MonthSummary& summary,
                    const TimeAxis& axis, DayRange days, const std::string& id,
                    const std::string& title, const std::string& unit,
                    int decimals,
                    const std::vector<std::pair<const Series*, int>>& lines,
                    const std::vector<std::string>& names, bool band,
                    bool from_zero = false) {
  TimeChart chart;
  chart.id = id;
  chart.title = title;
  chart.unit = unit;
  chart.decimals = decimals;
  chart.from_zero = from_zero;
  // Series and names that are really drawn, kept in step with each other. range_tips pairs them by
  // position, so the full names list would mislabel the tips once a line was skipped.
  std::vector<const Series*> shown;
  std::vector<std::string> shown_names;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Series* series = lines[i].first;
    if (series == nullptr) continue;
    // The band goes by position in the list as given, not among the lines drawn: if temperature is
    // missing, dew point is drawn without a band rather than taking over temperature's. The chart
    // points at the series' own buckets and copies none.
    chart.lines.push_back(
        {names[i], &series->buckets, lines[i].second, band && i == 0});
    shown.push_back(series);
    shown_names.push_back(names[i]);
    if (!chart.description.empty()) chart.description += ' ';
    chart.description += range_description(names[i], *series, decimals, unit);
  }
  if (chart.lines.empty()) return;
  chart.day_tips =
      range_tips(summary, days, shown, shown_names, decimals, unit);
  // The SVG is made at once, so the chart and the pointers it holds need not outlive this call.
  figures.push_back({title, svg_time_chart(chart, axis)});
}

// Draws each day's rain as a bar and the month's running total as a line. The rain series holds
// the day's total so far, starting again each day, so a day's last reading is its rain and the
// running total has to be built here. running is the caller's storage for that line and is
// overwritten.
void add_rain_chart(std::vector<Figure>& figures, const MonthSummary& summary,
                    const TimeAxis& axis, DayRange days, const std::string& id,
                    const std::string& title, const Series& rain,
                    std::vector<Envelope>& running) {
  TimeChart chart;
  chart.id = id;
  chart.title = title;
  chart.unit = "mm";
  chart.decimals = 1;
  chart.from_zero = true;
  chart.bar_color = kRain;
  // The running total: the days before, plus the day's reading so far.
  std::vector<double> before(rain.days.size() + 1, 0);
  // before[d] is the rain of all days before d. Days of 2, 0 and 5 mm give 0, 2, 2, 7. A day
  // without a last reading adds 0 and the total stays level. The sum starts at the month's first
  // day, not at days.first.
  for (std::size_t d = 0; d < rain.days.size(); ++d) {
    before[d + 1] =
        before[d] + (rain.days[d].last.set ? rain.days[d].last.value : 0);
  }
  running = rain.buckets;
  for (std::size_t b = 0; b < running.size(); ++b) {
    Envelope& bucket = running[b];
    // An empty bucket stays empty, so that the line has no point where nothing was read.
    if (bucket.count == 0) continue;
    // The bucket's day is that of its starting instant, found by counting bucket lengths from the
    // month's start.
    const double base = before[summary.day_of(
        summary.start + static_cast<std::int64_t>(b) * kBucketSeconds)];
    // The day's total so far is the bucket's highest reading, laid on top of the days before: 12.4
    // mm before and 0.6 mm so far give 13.0. bucket.max must be read before the next line
    // overwrites it.
    bucket.min = static_cast<float>(base + bucket.max);
    bucket.max = bucket.min;
    // A sum equal to the value with a count of 1 makes the bucket's mean that same value, so
    // minimum, maximum and mean agree.
    bucket.sum = bucket.min;
    bucket.count = 1;
  }
  // Borrows kDewPoint's colour so that the line stands out from the bars, which are in kRain.
  chart.lines.push_back({"cumul du mois", &running, kDewPoint, false});
  for (std::size_t d = days.first; d <= days.last; ++d) {
    const Aggregate& day = rain.days[d];
    if (!day.last.set) continue;
    // A bar spans its day from one stored midnight to the next, not a fixed 24 hours.
    chart.bars.push_back(
        {summary.midnights[d], summary.midnights[d + 1], day.last.value,
         day_label(summary, d) + " : " + with_unit(day.last.value, 1, "mm")});
    // Extends the tip of the bar just added. before[d + 1] includes day d itself, so the total
    // shown is the one at the day's end.
    chart.day_tips.push_back(chart.bars.back().tip + ", cumul " +
                             with_unit(before[d + 1], 1, "mm"));
  }
  // Days without a reading were skipped above, so with one missing the tips no longer match the
  // days by position and are dropped as a whole. The bars still carry their own.
  if (chart.day_tips.size() != days.last - days.first + 1) {
    chart.day_tips.clear();
  }
  chart.description =
      "Pluie de chaque jour (derni\xC3\xA8re valeur de la "
      "pluie du jour) et cumul du mois : " +
      with_unit(rain_total(rain), 1, "mm") + ".";
  figures.push_back({title, svg_time_chart(chart, axis)});
}

// Words the rose for its description. rose.total must be above zero, since the shares divide by
// it; compose_month_page tests this before it asks for the figure.
std::string rose_description(const WindRose& rose) {
  std::size_t best = 0;
  std::uint64_t best_count = 0;
  for (std::size_t k = 0; k < kSectors; ++k) {
    std::uint64_t sum = 0;
    for (const std::uint64_t count : rose.counts[k]) sum += count;
    // The strict comparison keeps the first of two equally frequent sectors, and leaves best_count
    // at 0 when no sector has a reading.
    if (sum > best_count) {
      best = k;
      best_count = sum;
    }
  }
  const double total = static_cast<double>(rose.total);
  std::string text =
      "Fr\xC3\xA9quence des directions du vent moyen par "
      "classe de vitesse, sur " +
      plural(rose.total, "relev\xC3\xA9", "relev\xC3\xA9s") + ".";
  // If every reading was calm there is no leading direction, and the sentence is left out.
  // Otherwise the share is of all readings counted: 120 out of 480 give 25 %.
  if (best_count > 0) {
    text += std::string(" Direction la plus fr\xC3\xA9quente : ") +
            sector_name(best) + " (" + french(best_count * 100.0 / total, 1) +
            " %).";
  }
  text += " Calme : " + french(rose.calm * 100.0 / total, 1) + " %.";
  return text;
}

// Needs suite.rose to be set and its total above zero. The chart keeps a pointer to the rose,
// which belongs to summary.
std::string rose_figure(const MonthSummary& summary, const SuiteFigures& suite,
                        const std::string& id) {
  const WindRose& rose = *suite.rose;
  RoseChart chart{id,
                  "Rose des vents, " + summary.layout.blocks[suite.block].label,
                  rose_description(rose), &rose};
  std::string out = "<figure class=\"rose\"><figcaption class=\"title\">" +
                    escaped(chart.title) + "</figcaption>" +
                    svg_wind_rose(chart);
  out += "<figcaption><ul class=\"classes\">";
  // Swatch c takes the style sheet's class .r followed by c. page_style defines r0 to r4, so a
  // sixth speed class would need a colour there too.
  for (std::size_t c = 0; c < kRoseClasses; ++c) {
    out += "<li><span class=\"swatch r" + std::to_string(c) + "\"></span>" +
           rose_class_label(c) + "</li>";
  }
  out += "</ul><p>Calme (moins de 1 km/h) : " +
         french(rose.calm * 100.0 / static_cast<double>(rose.total), 1) +
         " % du temps.</p></figcaption></figure>";
  return out;
}

// The pointer to member picks the extreme to print, so one function serves minimum, maximum and
// last. A day without values gets a dash, which keeps the row's cells in line with the header.
std::string cell(const Aggregate& day, const Extreme Aggregate::*which,
                 int decimals) {
  if (day.count == 0) return std::string("<td>") + kDash + "</td>";
  return "<td>" + french((day.*which).value, decimals) + "</td>";
}

std::string mean_cell(const Aggregate& day, int decimals) {
  if (day.count == 0) return std::string("<td>") + kDash + "</td>";
  return "<td>" + french(day.mean(), decimals) + "</td>";
}

// A column group appears only if its series has a value somewhere in the month. The tests in the
// header and in the rows must agree, in the same order and with the same number of cells, or the
// values slide under the wrong titles.
std::string daily_table(const MonthSummary& summary, const SuiteFigures& suite,
                        DayRange days) {
  const Series* temp = series_at(summary, suite.temp);
  const Series* hum = series_at(summary, suite.hum);
  const Series* rain = series_at(summary, suite.rain);
  const Series* gust = series_at(summary, suite.gust);
  const Series* solar = series_at(summary, suite.solar);
  const Series* uv = series_at(summary, suite.uv);
  // The table has room for one pressure, the first in the summary, and every suite's table repeats
  // it. If that one has no values the group is left out, even if another pressure has some.
  const Series* pressure =
      summary.pressures.empty()
          ? nullptr
          : series_at(summary, summary.pressures.front().second);
  std::string out =
      "<table class=\"days\"><thead><tr><th rowspan=\"2\">Jour</th>";
  std::string second;
  // Fills both header rows in one pass: the group's title goes straight to out, its subtitles wait
  // in second until the first row is closed. The colspan is the number of subtitles, so
  // temperature's three make a title three cells wide.
  auto group = [&](const Series* series, const char* title,
                   std::initializer_list<const char*> parts) {
    if (series == nullptr) return;
    out += "<th colspan=\"" + std::to_string(parts.size()) + "\">" + title +
           "</th>";
    for (const char* part : parts)
      second += std::string("<th>") + part + "</th>";
  };
  group(temp,
        "Temp\xC3\xA9rature (\xC2\xB0"
        "C)",
        {"min", "max", "moy."});
  group(hum, "Humidit\xC3\xA9 (%)", {"min", "max"});
  group(pressure, "Pression (hPa)", {"min", "max"});
  group(rain, "Pluie (mm)", {"jour"});
  group(gust, "Rafale (km/h)", {"max", "dir."});
  group(solar, "Solaire (W/m\xC2\xB2)", {"max"});
  group(uv, "UV", {"max"});
  out += "</tr><tr>" + second + "</tr></thead><tbody>";
  for (std::size_t d = days.first; d <= days.last; ++d) {
    out += "<tr><th>" + day_label(summary, d) + "</th>";
    if (temp) {
      out += cell(temp->days[d], &Aggregate::min, 1) +
             cell(temp->days[d], &Aggregate::max, 1) +
             mean_cell(temp->days[d], 1);
    }
    if (hum) {
      out += cell(hum->days[d], &Aggregate::min, 0) +
             cell(hum->days[d], &Aggregate::max, 0);
    }
    if (pressure) {
      out += cell(pressure->days[d], &Aggregate::min, 1) +
             cell(pressure->days[d], &Aggregate::max, 1);
    }
    // Rain takes the day's last reading, the same figure as the bar in the rain chart.
    if (rain) out += cell(rain->days[d], &Aggregate::last, 1);
    if (gust) {
      const Aggregate& day = gust->days[d];
      out += cell(day, &Aggregate::max, 1);
      out += "<td>";
      // The direction is that of the day's strongest gust. A dash covers both a day without gusts
      // and a gust without a known direction.
      out += day.count > 0 && day.max.direction >= 0
                 ? sector_name(static_cast<std::size_t>(day.max.direction))
                 : kDash;
      out += "</td>";
    }
    if (solar) out += cell(solar->days[d], &Aggregate::max, 0);
    if (uv) out += cell(uv->days[d], &Aggregate::max, 1);
    out += "</tr>";
  }
  out += "</tbody></table>";
  return out;
}

// Lists the last line of the file cell by cell, with the text as the file has it, trimmed and
// escaped but not converted or rounded.
std::string latest_table(const MonthSummary& summary) {
  std::vector<std::string_view> cells;
  split_cells(summary.last_line, cells);
  const Layout& layout = summary.layout;
  std::string out =
      "<table class=\"latest\"><thead><tr><th>Bloc</th>"
      "<th>Colonne</th><th>Valeur</th><th>Unit\xC3\xA9</th>"
      "</tr></thead><tbody>";
  // Stops at the shorter of the layout and the line, so neither list is read past its end.
  for (std::size_t c = 0; c < layout.columns.size() && c < cells.size(); ++c) {
    const Column& column = layout.columns[c];
    // A column that belongs to no block gets an empty cell; kNoBlock must not be used as an index
    // into blocks.
    const std::string block = column.block == Column::kNoBlock
                                  ? std::string()
                                  : layout.blocks[column.block].label;
    out += "<tr><td>" + escaped(block) + "</td><td>" + escaped(column.title) +
           "</td><td>" +
           (is_missing(cells[c]) ? std::string(kDash)
                                 : escaped(trimmed(cells[c]))) +
           "</td><td>" + escaped(column.unit) + "</td></tr>";
  }
  out += "</tbody></table>";
  return out;
}

}  // namespace

// The .c and .r classes set just the variable --c, and .line, .band, .bar, .petal and .swatch draw
// with it, so a colour is changed in one place. c0 to c10 follow the Colour enum and r0 to r4 the
// wind classes. Printing hides the hover areas. The raw string ends at the first closing bracket
// followed by a double quote, so the CSS must not contain that pair.
const char* page_style() {
  return R"(:root{color-scheme:light}
*{box-sizing:border-box}
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;margin:0 auto;max-width:1080px;padding:18px 22px 40px;color:#1f2a33;background:#fff;line-height:1.45}
h1{font-size:1.75rem;margin:.1em 0 .1em}
h2{font-size:1.25rem;margin:1.6em 0 .6em;padding-bottom:.2em;border-bottom:2px solid #e3e8ec}
h3{font-size:1.05rem;margin:0 0 .4em}
a{color:#1f5f99}
.sub{color:#56636e;margin:0 0 1em}
.notice{background:#fff6e0;border-left:4px solid #e0a100;padding:6px 12px;margin:6px 0}
.cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(250px,1fr));gap:12px}
.card{border:1px solid #d8dee3;border-radius:8px;padding:10px 14px;break-inside:avoid}
.card dl{margin:0}
.card dt{font-size:.85rem;color:#56636e;margin-top:.45em}
.card dd{margin:0}
.lsid{font-weight:normal;color:#76828c;font-size:.85em}
figure{margin:0 0 22px;break-inside:avoid}
figure.rose{max-width:440px}
figcaption{font-size:.9rem;color:#3d4953}
figcaption.title{font-size:1rem;font-weight:600;color:#1f2a33;margin-bottom:2px}
.classes{list-style:none;padding:0;margin:4px 0;display:flex;flex-wrap:wrap;gap:4px 14px}
.swatch{display:inline-block;width:12px;height:12px;margin-right:5px;vertical-align:-1px;border-radius:2px;background:var(--c)}
svg.chart{width:100%;height:auto;display:block;overflow:visible}
svg.chart title+desc+*{pointer-events:none}
.chart text{font-size:12px;fill:#3d4953}
.chart .legend{font-size:13px;fill:#1f2a33}
.chart .unit{font-size:12px;fill:#56636e}
.chart .compass{font-size:15px;font-weight:bold;fill:#1f2a33}
.grid line,.grid circle{stroke:#dde3e8;stroke-width:1;fill:none}
.grid line.day{stroke:#c9d1d8;stroke-dasharray:2 3}
.line{fill:none;stroke:var(--c);stroke-width:1.7;stroke-linejoin:round;stroke-linecap:round}
.band{fill:var(--c);opacity:.2}
.dot,.key,.bar,.petal{fill:var(--c)}
.bar{opacity:.75}
.tip{fill:transparent}
.tip:hover{fill:rgba(31,42,51,.06)}
.c0{--c:#d1495b}.c1{--c:#2f7fc1}.c2{--c:#2a9d8f}.c3{--c:#6d4c9f}.c4{--c:#3a8f4b}.c5{--c:#e07a1f}.c6{--c:#4f9fdc}.c7{--c:#e0a100}.c8{--c:#9c3fb0}.c9{--c:#b5651d}.c10{--c:#5b8c85}
.r0{--c:#c6e2f5}.r1{--c:#86c0e8}.r2{--c:#4493cf}.r3{--c:#1f5f99}.r4{--c:#0d2f57}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums;font-size:.92rem}
th,td{padding:3px 7px;border-bottom:1px solid #e6eaee;text-align:right}
thead th{background:#f3f6f8;text-align:center;font-weight:600}
tbody th{text-align:left;font-weight:600;white-space:nowrap}
table.latest td{text-align:left}
.scroll{overflow-x:auto}
ul.gaps{columns:2 22em}
footer{margin-top:2.5em;color:#76828c;font-size:.85rem}
@media print{body{max-width:none;padding:0;font-size:10pt}.tip{display:none}a{color:inherit;text-decoration:none}h2{break-after:avoid}.scroll{overflow:visible}thead{display:table-header-group}tr{break-inside:avoid}}
@page{size:A4;margin:14mm}
)";
}

// Writes the page from top to bottom into one string, so the order of the statements is the order
// on the page.
std::string compose_month_page(const MonthSummary& summary,
                               const PageFacts& facts) {
  const std::string title = std::string("Relev\xC3\xA9s de ") +
                            month_name(summary.month) + ' ' +
                            integer_text(summary.year);
  std::string out;
  // Half a mebibyte set aside up front (1 << 19 is 524288 bytes) spares repeated copying as the
  // page grows. It is no limit.
  out.reserve(1 << 19);
  out += "<!DOCTYPE html>\n";
  // Goes in as given, without escaping, on the line after the doctype, so it must itself be valid
  // HTML in that place.
  out += facts.stamp_line;
  out +=
      "\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<meta name=\"generator\" "
      "content=\"ventrelle-report " +
      escaped(facts.version) + "\">\n<title>" + title + "</title>\n<style>\n" +
      page_style() + "</style>\n</head>\n<body>\n";
  out +=
      "<header><h1>" + title + "</h1><p class=\"sub\">D'apr\xC3\xA8s " +
      escaped(facts.source_name) +
      " \xC2\xB7 <a href=\"WLL_index.html\">tous les mois</a></p></header>\n";
  for (const std::string& notice : notices(summary, facts.counts)) {
    out += "<p class=\"notice\">" + notice + ".</p>\n";
  }

  out += "<section id=\"en-bref\"><h2>En bref</h2><div class=\"cards\">";
  for (const Card& card : headline_cards(summary)) {
    out += "<div class=\"card\"><h3>" + card.title + "</h3><dl>" + card.rows +
           "</dl></div>";
  }
  out += "</div></section>\n";

  // Without observations first and last name no day, so everything that depends on a range of days
  // stays inside the else branch.
  if (summary.observations == 0) {
    out += "<p>Aucun relev\xC3\xA9 de ce mois dans le fichier.</p>\n";
  } else {
    // The charts and tables run from the first day with an observation to the last, so a month
    // still under way is not drawn with empty days at its end.
    const DayRange days{summary.day_of(summary.first),
                        summary.day_of(summary.last)};
    const TimeAxis axis = axis_for(summary, days);
    // One running rain total for each suite, sized before the loop so that the vectors do not move
    // while a chart points into one.
    std::vector<std::vector<Envelope>> running(summary.suites.size());
    for (std::size_t s = 0; s < summary.suites.size(); ++s) {
      const SuiteFigures& suite = summary.suites[s];
      const std::string id = anchor(summary, suite.block);
      const std::string label = summary.layout.blocks[suite.block].label;
      std::vector<Figure> figures;
      // Temperature comes first because the band goes to the first line; dew point is a plain line
      // over it.
      add_line_chart(figures, summary, axis, days, id + "-temperature",
                     "Temp\xC3\xA9rature ext\xC3\xA9rieure et point de "
                     "ros\xC3\xA9"
                     "e, " +
                         label,
                     kDegrees, 1,
                     {{series_at(summary, suite.temp), kTemperature},
                      {series_at(summary, suite.dew), kDewPoint}},
                     {"temp\xC3\xA9rature",
                      "point de ros\xC3\xA9"
                      "e"},
                     true);
      add_line_chart(figures, summary, axis, days, id + "-humidite",
                     "Humidit\xC3\xA9, " + label, "%", 0,
                     {{series_at(summary, suite.hum), kHumidity}},
                     {"humidit\xC3\xA9 relative"}, true);
      // No band here, and the axis starts at zero so that heights compare as speeds.
      add_line_chart(figures, summary, axis, days, id + "-vent",
                     "Vent, " + label, "km/h", 0,
                     {{series_at(summary, suite.wind), kWindMean},
                      {series_at(summary, suite.gust), kGust}},
                     {"vent moyen", "rafales"}, false, true);
      if (const Series* rain = series_at(summary, suite.rain)) {
        add_rain_chart(figures, summary, axis, days, id + "-pluie",
                       "Pluie, " + label, *rain, running[s]);
      }
      add_line_chart(figures, summary, axis, days, id + "-solaire",
                     "Rayonnement solaire, " + label, kWattsPerSquareMetre, 0,
                     {{series_at(summary, suite.solar), kSolar}},
                     {"rayonnement solaire"}, true, true);
      add_line_chart(
          figures, summary, axis, days, id + "-uv", "Indice UV, " + label, "",
          1, {{series_at(summary, suite.uv), kUv}}, {"indice UV"}, true, true);
      out += "<section class=\"charts\" id=\"" + id + "\"><h2>" +
             block_title(summary, suite.block) + "</h2>\n";
      for (const Figure& figure : figures) out += figure_html(figure);
      // Both tests are needed: the rose may be absent, and one with a total of 0 would make its
      // percentages divide by zero.
      if (suite.rose && suite.rose->total > 0) {
        out += rose_figure(summary, suite, id + "-rose") + "\n";
      }
      out += "<h3>Jour par jour</h3><div class=\"scroll\">" +
             daily_table(summary, suite, days) + "</div>\n</section>\n";
    }

    // These figures are gathered before anything is written, so that the section and its heading
    // appear only if there is at least one chart to put in them.
    std::vector<Figure> others;
    for (const auto& [block, index] : summary.pressures) {
      add_line_chart(
          others, summary, axis, days, anchor(summary, block) + "-pression",
          "Pression au niveau de la mer, " + summary.layout.blocks[block].label,
          "hPa", 0, {{series_at(summary, index), kPressure}}, {"pression"},
          true);
    }
    for (const MonthSummary::Indoor& indoor : summary.indoors) {
      const std::string label = summary.layout.blocks[indoor.block].label;
      add_line_chart(others, summary, axis, days,
                     anchor(summary, indoor.block) + "-temperature",
                     "Temp\xC3\xA9rature int\xC3\xA9rieure, " + label, kDegrees,
                     1, {{series_at(summary, indoor.temp), kIndoor}},
                     {"temp\xC3\xA9rature int\xC3\xA9rieure"}, true);
      add_line_chart(others, summary, axis, days,
                     anchor(summary, indoor.block) + "-humidite",
                     "Humidit\xC3\xA9 int\xC3\xA9rieure, " + label, "%", 0,
                     {{series_at(summary, indoor.hum), kIndoorHumidity}},
                     {"humidit\xC3\xA9 int\xC3\xA9rieure"}, true);
    }
    if (!others.empty()) {
      out +=
          "<section class=\"charts\" id=\"pression-interieur\"><h2>"
          "Pression et int\xC3\xA9rieur</h2>\n";
      for (const Figure& figure : others) out += figure_html(figure);
      out += "</section>\n";
    }
  }

  // Written even when there is no gap or no observation, since the card at the top links to this
  // id.
  out += "<section id=\"interruptions\"><h2>Interruptions</h2>";
  if (summary.gaps.empty()) {
    out += "<p>Aucune interruption";
    // The sentence about a regular interval needs one to quote; with 0 the paragraph ends after
    // "Aucune interruption".
    if (summary.usual_interval > 0) {
      out +=
          " : les relev\xC3\xA9s se suivent \xC3\xA0 l'intervalle "
          "habituel (" +
          duration_text(summary.usual_interval) + ")";
    }
    out += ".</p>";
  } else {
    // The wording states the factor of two and a half in plain text, the same that axis_for uses
    // for join_limit. Changing the rule means changing this sentence as well.
    out +=
        "<p>Relev\xC3\xA9s s\xC3\xA9par\xC3\xA9s de plus de deux fois et "
        "demie l'intervalle habituel (" +
        duration_text(summary.usual_interval) + ")";
    // When the list was cut, the text says that these are the kMaxGaps longest. The explicit
    // std::string gives both branches of the conditional one type.
    out += summary.more_gaps ? std::string(" ; les ") +
                                   integer_text(static_cast<std::int64_t>(
                                       MonthSummary::kMaxGaps)) +
                                   " plus longues :</p>"
                             : " :</p>";
    out += "<ul class=\"gaps\">";
    for (const Gap& gap : summary.gaps) {
      out += "<li>du " + day_and_time(gap.from) + " au " +
             day_and_time(gap.to) + " (" + duration_text(gap.to - gap.from) +
             ")</li>";
    }
    out += "</ul>";
  }
  out += "</section>\n";

  // The heading dates the line by summary.last, so last_line must be the line of that same
  // observation.
  if (!summary.last_line.empty()) {
    out += "<section id=\"dernier-releve\"><h2>Dernier relev\xC3\xA9 : " +
           date_time_text(summary.last) + "</h2><div class=\"scroll\">" +
           latest_table(summary) + "</div></section>\n";
  }
  out +=
      "<footer>Page \xC3\xA9"
      "crite par ventrelle-report " +
      escaped(facts.version) + " d'apr\xC3\xA8s " + escaped(facts.source_name) +
      ".</footer>\n</body>\n</html>\n";
  return out;
}

}  // namespace ventrelle::report
