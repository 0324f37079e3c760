/*
 * Builds the front page's sections as HTML text from FrontFacts: the current weather, today and
 * yesterday, rain totals, sensor states, two sets of charts and the month's wind rose.
 * front_sections runs them in page order, once it has made sure that the latest summary exists and
 * holds observations, which the section builders rely on. Present readings come from that summary
 * through fed and latest_of, while past days, months and years come from the kept climates in
 * facts.months. Charts read ten-minute buckets joined from the previous and latest summaries. A
 * missing figure travels as an empty string, a null pointer or an empty optional, and its row is
 * usually left out.
 */
#include "report/pages/front_page.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "format/cell_text.h"
#include "format/station_time.h"
#include "recordfile/line_format.h"
#include "report/pages/across_links.h"
#include "report/pages/cards.h"
#include "report/pages/charts.h"
#include "report/pages/climate_text.h"
#include "report/pages/page.h"
#include "report/read/column_labels.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// A sensor silent this long is said to be, without more, and its last
// reading is no longer shown as the weather now: the front page reads the
// latest week or more, never less, so either reading tells it alike.
constexpr std::int64_t kSilentLongest = 7 * kSecondsPerDay;

// "21:30" today, "02/01 à 21:30" another day.
std::string when_text(std::int64_t instant, std::int64_t now) {
  return day_text(instant) == day_text(now) ? time_text(instant)
                                            : day_and_time(instant);
}

// Seconds between observations, with five minutes assumed when the summary has no usual interval.
// Without that fallback the silence limit in silent_for would be zero, and the slightest delay
// would announce a silent station.
std::int64_t interval_of(const MonthSummary& summary) {
  return summary.usual_interval > 0 ? summary.usual_interval : 300;
}

// The series of `quantity` that the pages take, and its summary's block.
struct Fed {
  // Both pointers are set or both are null, so callers test only `series` before they use `block`.
  // They point into the summary, which must outlive them.
  const BlockSeries* block = nullptr;
  const Series* series = nullptr;
};

// A null summary is accepted because joined passes facts.previous, which may be null. A block that
// feeds the quantity but has no series for it counts as no feed at all.
Fed fed(const MonthSummary* summary, Quantity quantity) {
  if (summary == nullptr) return {};
  const BlockSeries* block = summary->feeding(quantity);
  if (block == nullptr || !block->of(quantity)) return {};
  return {block, &summary->series[*block->of(quantity)]};
}

// The latest reading of a series the checks kept, unless it is too old to
// stand for now.
const Extreme* latest_of(const MonthSummary& summary, const Series* series) {
  // The count is tested first, since `last` means nothing before a reading was kept. Age is taken
  // from the summary's latest observation, not from the page's clock, so a stopped station still
  // shows its final values; a reading exactly seven days behind is already too old.
  if (series == nullptr || series->month.count == 0 ||
      summary.last - series->month.last.instant >= kSilentLongest) {
    return nullptr;
  }
  return &series->month.last;
}

// The latest observation's cell of `key` in `block`, as written.
std::optional<std::string_view> latest_text(const MonthSummary& summary,
                                            const BlockSeries& block,
                                            const char* key) {
  // The same key can belong to several blocks, so the column is looked up by block and key
  // together.
  const std::optional<std::size_t> column =
      summary.layout.column_of(block.block, key);
  if (!column) return std::nullopt;
  std::vector<std::string_view> cells;
  split_cells(summary.last_line, cells);
  // A line may hold fewer cells than its layout has columns; such a cell is treated as absent
  // instead of being read past the end.
  if (*column >= cells.size()) return std::nullopt;
  return cells[*column];
}

// That cell read as a number.
std::optional<double> latest_cell(const MonthSummary& summary,
                                  const BlockSeries& block, const char* key) {
  const std::optional<std::string_view> text = latest_text(summary, block, key);
  return text ? number_of(*text) : std::nullopt;
}

// The words of that cell's code.
const char* latest_code(const MonthSummary& summary, const BlockSeries& block,
                        const char* key) {
  const std::optional<std::string_view> text = latest_text(summary, block, key);
  // Null when there is no such cell, so callers test the pointer before they append it to a
  // string.
  return text ? code_words(key, trimmed(*text)) : nullptr;
}

std::string value_text(const Extreme& reading, Quantity quantity) {
  const QuantityRow& row = row_of(quantity);
  return with_unit(reading.value, row.decimals, row.unit);
}

// A reading of the latest observation, or when its sensor is behind the
// others, with the time it was read.
std::string now_value(const FrontFacts& facts, Quantity quantity,
                      std::string& out_label) {
  // Returns an empty string when there is no usable reading, and callers then drop the row.
  // facts.latest must not be null. The label is set before that test, so it is filled in either
  // way.
  const Fed f = fed(facts.latest, quantity);
  const Extreme* reading = latest_of(*facts.latest, f.series);
  out_label = row_of(quantity).label;
  if (reading == nullptr) return {};
  std::string text = value_text(*reading, quantity);
  // A negative direction means none was read; the test must come before the cast, which would turn
  // it into a huge index.
  if (reading->direction >= 0 &&
      (quantity == Quantity::kWindMean || quantity == Quantity::kGust)) {
    text += " " + wind_from(static_cast<std::size_t>(reading->direction));
  }
  // Example: if the latest observation is of 14:30 and this sensor last read at 14:10, the text
  // ends with "(à 14:10)". A reading as recent as the observation carries no time, as the
  // section's heading gives it.
  if (reading->instant < facts.latest->last) {
    text += " (à " + when_text(reading->instant, facts.now) + ")";
  }
  return text;
}

std::string capitalised(std::string text) {
  // Works on a plain ASCII first letter only. The first byte of an accented letter in UTF-8 is
  // outside a to z, so such a text is left whole rather than having one byte of it changed.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

// Each pair in a <div>, so that a grid lays them out together.
std::string row_html(const std::string& label, const std::string& value) {
  // The label is escaped here but the value goes in as given, so a caller escapes whatever in it
  // needs escaping.
  return "<div><dt>" + escaped(capitalised(label)) + "</dt><dd>" + value +
         "</dd></div>";
}

// The three-hour change of the sea-level pressure: the barometer's own
// figure, else the latest reading against the one three hours before.
std::optional<double> pressure_change(const FrontFacts& facts) {
  const Fed f = fed(facts.latest, Quantity::kPressure);
  if (f.series == nullptr) return std::nullopt;
  // The barometer's column is looked for in the block that feeds the pressure; an absent cell or
  // one that is no number leads to the calculation below.
  if (const auto trend = latest_cell(*facts.latest, *f.block, "bar_trend")) {
    return trend;
  }
  const Extreme* now = latest_of(*facts.latest, f.series);
  if (now == nullptr) return std::nullopt;
  const MonthSummary& summary = *facts.latest;
  const std::int64_t then = now->instant - 3 * 3600;
  // Only the latest summary is searched, so in its first three hours there is no computed change.
  // The test also keeps the bucket index below from being made out of a negative number.
  if (then < summary.start) return std::nullopt;
  const auto bucket =
      static_cast<std::size_t>((then - summary.start) / kBucketSeconds);
  if (bucket >= f.series->buckets.size()) return std::nullopt;
  const Envelope& at = f.series->buckets[bucket];
  // An empty bucket has no mean, and dividing by its count would be a division by zero.
  if (at.count == 0) return std::nullopt;
  // The earlier value is a bucket's mean, the later one a single reading. Example: a reading of
  // 1015.2 at 14:37 is set against the bucket holding 11:37; with a sum of 2028.0 over 2 readings
  // its mean is 1014.0, and the change is +1.2.
  return now->value - at.sum / static_cast<float>(at.count);
}

// The month's page, the year's and the records.
std::string links_line(const FrontFacts& facts) {
  const MonthSummary& summary = *facts.latest;
  const YearMonth month{summary.year, summary.month};
  return "<p class=\"links\">Voir <a href=\"" + month_stem(month) + ".html\">" +
         month_and_year(month.year, month.month) + "</a> · <a href=\"" +
         year_page_name(month.year) + "\">l'année " + integer_text(month.year) +
         "</a> · <a href=\"" + kRecordsFileName +
         "\">les records</a> · <a href=\"#mois\">tous les mois</a></p>\n";
}

// Reads only facts.latest and facts.now, which lets latest_cards call it with the rest of the
// facts left unset.
std::string now_cards(const FrontFacts& facts) {
  const MonthSummary& summary = *facts.latest;
  std::string rows;
  std::string label;
  std::string big;
  if (const std::string t = now_value(facts, Quantity::kTemperature, label);
      !t.empty()) {
    big = "<p class=\"big\">" + escaped(t) + "</p>";
  }
  for (const Quantity quantity : {Quantity::kHumidity, Quantity::kDewPoint,
                                  Quantity::kWindMean, Quantity::kGust}) {
    if (const std::string v = now_value(facts, quantity, label); !v.empty()) {
      rows += row_html(label, escaped(v));
    }
  }
  const Fed rain = fed(facts.latest, Quantity::kRain);
  // A rain gauge without a recent reading loses its whole row, rather than showing a day's total
  // that no longer moves.
  if (rain.series != nullptr && latest_of(summary, rain.series) != nullptr) {
    const std::size_t today = summary.day_of(summary.last);
    // The dash stays when the gauge is answering but the day has no amount; a rate may still
    // follow it.
    std::string text = kDash;
    if (const std::optional<double>& amount = rain.series->amount(today)) {
      text = with_unit(*amount, 1, "mm");
    }
    if (const auto rate = latest_cell(summary, *rain.block, "rain_rate_last")) {
      text += ", intensité " + with_unit(*rate, 1, "mm/h");
    }
    rows += row_html("pluie du jour", escaped(text));
  }
  if (std::string v = now_value(facts, Quantity::kPressure, label);
      !v.empty()) {
    // The tendency only follows a pressure that is itself shown, so it never stands alone in a
    // row.
    if (const auto change = pressure_change(facts)) {
      v += ", " + tendency_text(*change);
    }
    rows += row_html(label, escaped(v));
  }
  for (const Quantity quantity : {Quantity::kSolar, Quantity::kUv}) {
    if (const std::string v = now_value(facts, quantity, label); !v.empty()) {
      rows += row_html(label, escaped(v));
    }
  }
  std::string indoor;
  for (const Quantity quantity :
       {Quantity::kIndoorTemperature, Quantity::kIndoorHumidity}) {
    if (const std::string v = now_value(facts, quantity, label); !v.empty()) {
      indoor += row_html(label, escaped(v));
    }
  }
  std::string out = "<div class=\"cards\"><div class=\"card\">" + big + "<dl>" +
                    rows + "</dl></div>";
  // Indoor readings have a card of their own, left out entirely when neither of the two has a
  // value.
  if (!indoor.empty()) {
    out +=
        "<div class=\"card\"><h3>Intérieur</h3><dl>" + indoor + "</dl></div>";
  }
  return out + "</div>";
}

std::string now_section(const FrontFacts& facts) {
  return "<section class=\"now\"><h2>Relevé de " +
         when_text(facts.latest->last, facts.now) + "</h2>" + now_cards(facts) +
         "</section>\n";
}

// The kept day `day` (0-based) of `month`, if it has one.
const DayClimate* day_in(const MonthClimate& month, int day) {
  // Days are searched by number, not indexed, because a month may lack some of them. The argument
  // counts from 0 and the kept day from 1: asking for 0 finds day 1.
  for (const DayClimate& kept : month.days) {
    if (kept.day == day + 1) return &kept;
  }
  return nullptr;
}

// A day's card: Tn and Tx with their times, the rain, the strongest gust,
// as the month's tableau gives them.
std::string day_card(const char* title, const DayClimate* day, bool so_far) {
  std::string rows;
  if (day != nullptr) {
    // The mark is for a finished day whose temperatures do not count as complete. A day still
    // running is incomplete by nature and its title says so, hence `so_far` turns it off.
    const char* partial =
        !so_far && !day_counts(*day, DayQuantity::kTemperature) ? " (partiel)"
                                                                : "";
    if (day->tn) {
      rows += row_html("Tn", with_unit(day->tn->value, 1, "°C") + " à " +
                                 time_text(day->tn->instant) + partial);
    }
    if (day->tx) {
      rows += row_html("Tx", with_unit(day->tx->value, 1, "°C") + " à " +
                                 time_text(day->tx->instant) + partial);
    }
    if (day->rain) rows += row_html("pluie", with_unit(*day->rain, 1, "mm"));
    if (day->gust) {
      std::string text = with_unit(day->gust->speed, 1, "km/h");
      if (day->gust->sector >= 0) {
        text += " " + wind_from(static_cast<std::size_t>(day->gust->sector));
      }
      rows += row_html("rafale la plus forte",
                       escaped(text) + " à " + time_text(day->gust->instant));
    }
  }
  // Reached both for a day that was not kept and for a kept day with none of these figures.
  if (rows.empty()) rows = "<dd>aucun relevé</dd>";
  return std::string("<div class=\"card\"><h3>") + title + "</h3><dl>" + rows +
         "</dl></div>";
}

std::string days_section(const FrontFacts& facts) {
  const MonthSummary& summary = *facts.latest;
  const YearMonth key{summary.year, summary.month};
  const MonthClimate* month = find_month(key, facts.months);
  // Today is the day of the latest observation, not of facts.now, so both cards keep matching the
  // readings when the station has stopped.
  const int today = static_cast<int>(summary.day_of(summary.last));
  const DayClimate* yesterday = nullptr;
  // On the first of a month yesterday belongs to the month before, as its last day. Example: on 1
  // March of a common year days_in_month gives 28, and index 27 finds day 28. If the needed month
  // is not kept, yesterday stays null and its card says there is no reading.
  if (today > 0) {
    if (month != nullptr) yesterday = day_in(*month, today - 1);
  } else if (const MonthClimate* before =
                 find_month(month_before(key), facts.months)) {
    yesterday = day_in(
        *before,
        days_in_month(before->year, static_cast<unsigned>(before->month)) - 1);
  }
  return "<section><h2>Aujourd'hui et hier</h2><div class=\"cards two\">" +
         day_card("Aujourd'hui jusqu'ici",
                  month != nullptr ? day_in(*month, today) : nullptr, true) +
         day_card("Hier", yesterday, false) + "</div></section>\n";
}

// The rain over the last 7 days, today's so far included, from the days'
// figures the month pages give.
std::optional<double> week_rain(const FrontFacts& facts) {
  const MonthSummary& summary = *facts.latest;
  // A running day number lets the loop step back across month and year ends with a plain
  // decrement. Example: from 3 March of a common year it visits 3, 2 and 1 March, then 28 to 25
  // February.
  std::int64_t days =
      days_from_civil(summary.year, static_cast<unsigned>(summary.month), 1) +
      static_cast<std::int64_t>(summary.day_of(summary.last));
  double total = 0;
  // Tells seven days without any figure, which give no row, from seven dry days, which give 0.
  // Days lacking a figure are passed over and the sum covers the others.
  bool any = false;
  for (int back = 0; back < 7; ++back, --days) {
    const CivilDate date = civil_from_days(days);
    const MonthClimate* month =
        find_month({static_cast<int>(date.year), static_cast<int>(date.month)},
                   facts.months);
    if (month == nullptr) continue;
    const DayClimate* day = day_in(*month, static_cast<int>(date.day) - 1);
    if (day != nullptr && day->rain) {
      total += *day->rain;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return total;
}

// Declared ahead because rain_section calls both, while their definitions stand lower beside the
// chart code.
std::vector<Envelope> joined(const FrontFacts& facts, Quantity quantity,
                             const Window& window);
std::vector<DayBar> rain_bars(const std::vector<Envelope>& counter,
                              const Window& window, std::int64_t step);

// The last 24 hours, to the end of the latest observation's ten minutes.
Window day_of(const MonthSummary& summary) {
  // The end is the first bucket edge after the latest observation, counted from the summary's
  // start. Example: 14:37 gives 14:40, and 14:40 exactly gives 14:50, so the observation always
  // falls inside a window whose end is excluded.
  const std::int64_t to =
      summary.start +
      ((summary.last - summary.start) / kBucketSeconds + 1) * kBucketSeconds;
  return {to - kSecondsPerDay, to};
}

std::string rain_section(const FrontFacts& facts) {
  const MonthSummary& summary = *facts.latest;
  const Fed rain = fed(facts.latest, Quantity::kRain);
  if (rain.series == nullptr) return {};
  std::string rows;
  // The station's own count, else what its day counter rose by.
  std::optional<double> day =
      latest_cell(summary, *rain.block, "rainfall_last_24_hr");
  // The fallback adds up the hourly bars of the same 24-hour window as the chart, so the total
  // agrees with the bars, each already rounded to a tenth.
  if (!day) {
    const Window window = day_of(summary);
    double total = 0;
    for (const DayBar& bar :
         rain_bars(joined(facts, Quantity::kRain, window), window, 3600)) {
      total += bar.value;
    }
    day = total;
  }
  rows += row_html("24 dernières heures", with_unit(*day, 1, "mm"));
  if (const auto week = week_rain(facts)) {
    rows += row_html("7 derniers jours, aujourd'hui compris",
                     with_unit(*week, 1, "mm"));
  }
  const YearMonth key{summary.year, summary.month};
  if (const MonthClimate* month = find_month(key, facts.months)) {
    if (const auto total = figures_of(*month).rain) {
      rows += row_html(month_name(summary.month) + std::string(" jusqu'ici"),
                       with_unit(*total, "mm"));
    }
  }
  if (const auto year = year_figures(facts.months, summary.year).rain) {
    rows += row_html(integer_text(summary.year) + " jusqu'ici",
                     with_unit(*year, "mm"));
  }
  return "<section><h2>Pluie</h2><div class=\"cards\"><div "
         "class=\"card\"><dl>" +
         rows + "</dl></div></div></section>\n";
}

// What a sensor of a quantity is called when it is silent.
struct SensorRow {
  Quantity quantity;
  const char* name;
};

// The order here is the order in which a block's silent sensors are named. A quantity without a
// row is never reported silent.
constexpr SensorRow kSensors[] = {
    {Quantity::kTemperature, "thermomètre"},
    {Quantity::kHumidity, "hygromètre"},
    {Quantity::kRain, "pluviomètre"},
    {Quantity::kWindMean, "anémomètre"},
    {Quantity::kSolar, "capteur de rayonnement solaire"},
    {Quantity::kUv, "capteur UV"},
    {Quantity::kPressure, "baromètre"},
    {Quantity::kIndoorTemperature, "thermomètre intérieur"},
};

// The share of the last day's observations that `block` answered in: the
// observations of each ten minutes are as many as its busiest series has.
std::optional<double> reception(const MonthSummary& summary,
                                const BlockSeries& block) {
  // The day is cut at the summary's start, before which there are no buckets and the subtraction
  // below would go negative.
  const std::int64_t from =
      std::max(summary.start, summary.last - kSecondsPerDay);
  const auto first =
      static_cast<std::size_t>((from - summary.start) / kBucketSeconds);
  const auto last =
      static_cast<std::size_t>((summary.last - summary.start) / kBucketSeconds);
  std::uint64_t answered = 0;
  std::uint64_t observed = 0;
  // The last bucket is included, since it holds the latest observation. Example: over two buckets
  // whose busiest series have 2 readings each, a block with 2 and then 1 gives 3 / 4. The block's
  // series are among those of the summary, so the share cannot exceed 1.
  for (std::size_t b = first; b <= last; ++b) {
    std::uint32_t busiest = 0;
    for (const Series& series : summary.series) {
      // Series need not have equally many buckets; one that ends earlier adds nothing.
      if (b < series.buckets.size()) {
        busiest = std::max(busiest, series.buckets[b].count);
      }
    }
    std::uint32_t own = 0;
    for (const std::optional<std::size_t>& index : block.series) {
      if (index && b < summary.series[*index].buckets.size()) {
        own = std::max(own, summary.series[*index].buckets[b].count);
      }
    }
    answered += own;
    observed += busiest;
  }
  if (observed == 0) return std::nullopt;
  return static_cast<double>(answered) / static_cast<double>(observed);
}

std::string sensors_section(const FrontFacts& facts) {
  const MonthSummary& summary = *facts.latest;
  // Lateness allowed before a sensor is called silent: a number of usual intervals, but at least
  // an hour, so a station with short intervals does not report every brief dropout.
  const std::int64_t late =
      std::max<std::int64_t>(3600, kSilentIntervals * interval_of(summary));
  std::string cards;
  summary.by_record_type([&](const BlockSeries& block) {
    std::vector<std::string> states;
    if (const char* battery =
            latest_code(summary, block, "trans_battery_flag")) {
      states.push_back(std::string("pile ") + battery);
    }
    // These two record types are given no reception share.
    if (block.record_type != kBaroType && block.record_type != kIndoorType) {
      if (const auto share = reception(summary, block)) {
        states.push_back("réception " + share_text(*share) + " sur 24 h");
      }
    }
    // A normal reception goes without saying.
    if (const auto rx = latest_cell(summary, block, "rx_state");
        rx && *rx != 0) {
      // A code without known words adds nothing, rather than a bare number.
      if (const char* words = latest_code(summary, block, "rx_state")) {
        states.push_back(std::string("réception ") + words);
      }
    }
    for (const SensorRow& sensor : kSensors) {
      if (!block.of(sensor.quantity)) continue;
      // The front page reads the latest week or more: what went silent
      // before it is told alike however much of the month was read.
      const Series* series = summary.readings(block, sensor.quantity);
      // A sensor with no series of readings is counted from the summary's first observation. Its
      // true silence may have begun earlier, which is why the text further down says "au moins".
      const std::int64_t behind =
          summary.last -
          (series != nullptr ? series->month.last.instant : summary.first);
      // This test must come before the one for a null series, so that a week's silence is worded
      // the same whether or not an older reading was found.
      if (behind >= kSilentLongest) {
        states.push_back(std::string(sensor.name) + " muet depuis plus de " +
                         duration_text(kSilentLongest));
      } else if (behind <= late) {
        continue;
      } else if (series == nullptr) {
        states.push_back(std::string(sensor.name) + " muet depuis au moins " +
                         duration_text(behind));
      } else {
        states.push_back(std::string(sensor.name) + " muet depuis " +
                         duration_text(behind));
      }
    }
    // Leaves only this block's callback: a block with nothing to tell gets no line, and the next
    // is still visited.
    if (states.empty()) return;
    std::string text;
    for (const std::string& state : states) {
      text += (text.empty() ? "" : ", ") + state;
    }
    cards += "<li>" + block_title(summary, block) + " : " +
             escaped(capitalised(text)) + "</li>";
  });
  if (cards.empty()) return {};
  return "<section><h2>Capteurs</h2><ul class=\"sensors\">" + cards +
         "</ul></section>\n";
}

// A chart's envelopes: its summaries' ten-minute ones joined.
std::vector<Envelope> joined(const FrontFacts& facts, Quantity quantity,
                             const Window& window) {
  std::vector<Envelope> out(
      static_cast<std::size_t>((window.to - window.from) / kBucketSeconds));
  // Latest comes second, so its bucket would win where both summaries cover an instant. A window
  // opening before the month's start takes its first buckets from the previous summary and the
  // others from the latest; a null previous simply leaves its part empty.
  for (const MonthSummary* summary : {facts.previous, facts.latest}) {
    const Fed f = fed(summary, quantity);
    if (f.series == nullptr) continue;
    for (std::size_t b = 0; b < out.size(); ++b) {
      const std::int64_t at =
          window.from + static_cast<std::int64_t>(b) * kBucketSeconds;
      // Outside the summary's span the index would be negative or belong to another time; such
      // buckets stay as constructed, which keeps every position in step with the window.
      if (at < summary->start || at >= summary->end) continue;
      const auto own =
          static_cast<std::size_t>((at - summary->start) / kBucketSeconds);
      if (own < f.series->buckets.size()) out[b] = f.series->buckets[own];
    }
  }
  return out;
}

TimeAxis axis_of(const FrontFacts& facts, const Window& window, bool hours) {
  TimeAxis axis;
  axis.from = window.from;
  axis.to = window.to;
  axis.origin = window.from;
  axis.hours = hours;
  // The list opens with the window's start and closes with its end, whether or not they are
  // midnights. day_bars takes each neighbouring pair as one day, so a week gives eight entries and
  // seven days.
  axis.midnights.push_back(window.from);
  // The division gives the day in universal time, which can differ from the local one; starting a
  // day earlier makes sure no local midnight is missed. The eleven days tried then reach past the
  // end of a week's window.
  const auto first_day =
      static_cast<std::int64_t>(
          std::floor(static_cast<double>(window.from) / kSecondsPerDay)) -
      1;
  for (std::int64_t day = first_day; day <= first_day + 10; ++day) {
    const CivilDate date = civil_from_days(day);
    const std::int64_t midnight =
        local_midnight(date.year, date.month, date.day);
    // Strict on both sides, since the two ends are added separately and a repeated entry would
    // make a day of no length.
    if (midnight > window.from && midnight < window.to) {
      axis.midnights.push_back(midnight);
    }
  }
  axis.midnights.push_back(window.to);
  axis.join_limit =
      std::max<std::int64_t>(facts.latest->gap_threshold(), 2 * kBucketSeconds);
  return axis;
}

// The rain of each step of the window (an hour, a day) from the day
// counter's ten-minute highs: what it rose by, and after a fall (the
// counter's midnight) what it reached since.
std::vector<DayBar> rain_bars(const std::vector<Envelope>& counter,
                              const Window& window, std::int64_t step) {
  std::vector<DayBar> bars;
  // The high of the last bucket that had readings. It is empty until the first one, which only
  // sets the level to count from: rain fallen before the window is not added.
  std::optional<float> before;
  for (std::size_t b = 0; b < counter.size(); ++b) {
    const std::int64_t at =
        window.from + static_cast<std::int64_t>(b) * kBucketSeconds;
    const std::int64_t start = window.from + (at - window.from) / step * step;
    // The bar is opened before the bucket is checked for readings, so an hour without any still
    // has its place, with a value of 0.
    if (bars.empty() || bars.back().from != start) {
      bars.push_back({start, std::min(start + step, window.to), 0, {}});
    }
    const Envelope& bucket = counter[b];
    // An empty bucket leaves `before` as it was, so what fell during a gap is credited to the
    // first bucket read after it.
    if (bucket.count == 0) continue;
    if (before) {
      // Example: highs of 2.0, 2.6 and 0.4 add 0.6, then 0.4 after the counter's reset, 1.0 in
      // all. A plain difference would have taken 2.2 away at the reset.
      bars.back().value +=
          bucket.max >= *before ? bucket.max - *before : bucket.max;
    }
    before = bucket.max;
  }
  for (DayBar& bar : bars) {
    // Rounding to a tenth removes the small errors left by subtracting floats, so a rise of 0.6 is
    // not held as 0.5999999. It is done once per bar, after the sum.
    bar.value = std::round(bar.value * 10) / 10;
    bar.tip = time_text(bar.from) + " à " + time_text(bar.to) + " : " +
              with_unit(bar.value, 1, "mm");
  }
  return bars;
}

// The days' rain bars of the week, from the days' figures.
std::vector<DayBar> day_bars(const FrontFacts& facts, const TimeAxis& axis) {
  std::vector<DayBar> bars;
  for (std::size_t d = 0; d + 1 < axis.midnights.size(); ++d) {
    const std::int64_t from = axis.midnights[d];
    // The offset is added before dividing because a local midnight may fall on the previous date
    // in universal time: with one hour of offset it is 23:00 the day before, and every bar would
    // take the wrong day's figure.
    const CivilDate date =
        civil_from_days((from + legal_time_offset(from)) / kSecondsPerDay);
    const int year = static_cast<int>(date.year);
    const int month = static_cast<int>(date.month);
    const int day = static_cast<int>(date.day);
    const MonthClimate* kept = find_month({year, month}, facts.months);
    if (kept == nullptr) continue;
    const DayClimate* figures = day_in(*kept, day - 1);
    // A day without a rain figure gets no bar, which is not the same as a bar of 0.
    if (figures == nullptr || !figures->rain) continue;
    bars.push_back(
        {from, axis.midnights[d + 1], *figures->rain,
         day_text(from) + " : " + with_unit(*figures->rain, 1, "mm")});
  }
  return bars;
}

}  // namespace

// Seven whole local days, the last being that of the latest observation. Example: an observation
// on 3 March of a common year gives 25 February at 00:00 to 4 March at 00:00. Both ends are real
// midnights rather than multiples of 86400 seconds, as days with a clock change are shorter or
// longer.
Window week_of(const MonthSummary& summary) {
  const std::size_t today = summary.day_of(summary.last);
  const CivilDate first = civil_from_days(
      days_from_civil(summary.year, static_cast<unsigned>(summary.month), 1) +
      static_cast<std::int64_t>(today) - 6);
  return {local_midnight(first.year, first.month, first.day),
          summary.midnights[today + 1]};
}

namespace {

void append_window_charts(std::string& out, const FrontFacts& facts,
                          const Window& window, bool hours,
                          const std::string& id, const char* title) {
  const TimeAxis axis = axis_of(facts, window, hours);
  std::vector<std::vector<Envelope>> held;
  // The lines drawn below keep pointers to elements of `held`. Room for one entry per quantity is
  // reserved at the start so that adding a later one does not move them; without it those pointers
  // would dangle.
  held.reserve(kQuantityCount);
  std::string figures;
  for (const Chart chart :
       {Chart::kTemperature, Chart::kRain, Chart::kWind, Chart::kPressure}) {
    const ChartRow& chart_row = row_of(chart);
    TimeChart drawn;
    drawn.id = id + "-" + chart_row.id;
    drawn.title = chart_row.title;
    drawn.decimals = chart_row.decimals;
    drawn.from_zero = chart_row.from_zero;
    for (const QuantityRow& row : kQuantities) {
      // The latest summary alone decides which quantities are drawn; the previous one only
      // supplies their older buckets.
      if (row.chart != chart ||
          fed(facts.latest, row.quantity).series == nullptr) {
        continue;
      }
      held.push_back(joined(facts, row.quantity, window));
      // Each row of the chart overwrites the unit, so quantities sharing a chart must share a
      // unit.
      drawn.unit = row.unit;
      if (chart == Chart::kRain) {
        drawn.bar_colour = row.colour;
        drawn.bar_label = hours ? "par heure" : "par jour";
        drawn.bars = hours ? rain_bars(held.back(), window, 3600)
                           : day_bars(facts, axis);
        // Bars of nothing but zero say it less clearly than words.
        if (std::all_of(drawn.bars.begin(), drawn.bars.end(),
                        [](const DayBar& bar) { return bar.value == 0; })) {
          // all_of is also true for an empty list. No bars means no figures, so the sentence
          // claiming no rain is written only when there were bars and all were zero.
          if (!drawn.bars.empty()) {
            figures += "<p class=\"sub\">Pluie : aucune.</p>\n";
          }
          drawn.bars.clear();
        }
      } else {
        drawn.lines.push_back(
            {row.label, &held.back(), row.colour, row.band, row.peak});
      }
    }
    // Also passes over a rain chart whose bars were just cleared, leaving its sentence in place of
    // the figure.
    if (drawn.lines.empty() && drawn.bars.empty()) continue;
    drawn.description = std::string(chart_row.title) + ", " + title + ".";
    figures += "<figure><figcaption class=\"title\">" +
               escaped(chart_row.title) + "</figcaption>" +
               svg_time_chart(drawn, axis) +
               svg_time_chart(drawn, axis, ChartForm::kNarrow) + "</figure>\n";
  }
  // Without a figure or a sentence the heading would stand over nothing, so the section is left
  // out.
  if (figures.empty()) return;
  out += "<section class=\"charts\"><h2>" + std::string(title) + "</h2>" +
         figures + "</section>\n";
}

}  // namespace

// The limits apply to the unrounded size of the change, and each belongs to the stronger class.
// Examples: -0.4 is stable, 1.2 is "en hausse", 3.5 is already "en forte hausse" and -5 is "en
// forte baisse".
const char* tendency_words(double change) {
  const double magnitude = std::fabs(change);
  return magnitude < 0.5 ? "→ stable"
         : magnitude < 3.5
             ? (change > 0 ? "↗ en hausse" : "↘ en baisse")
             : (change > 0 ? "↑ en forte hausse" : "↓ en forte baisse");
}

std::string tendency_text(double change) {
  std::string figure = french(std::fabs(change), 1);
  // The sign depends on the rounded figure, so a tiny change reads "0,0" and not "−0,0". Example:
  // -1.2 gives "↘ en baisse, −1,2 hPa en 3 h".
  if (figure != "0,0") figure = (change > 0 ? "+" : "−") + figure;
  return std::string(tendency_words(change)) + ", " + figure + kNoBreakSpace +
         "hPa en 3" + kNoBreakSpace + "h";
}

std::string latest_cards(const MonthSummary& summary) {
  FrontFacts facts;
  facts.latest = &summary;
  // Taking the observation's own time as now means that a reading of the same day shows its hour
  // alone, whenever the page is made.
  facts.now = summary.last;
  return now_cards(facts);
}

// facts.latest must not be null here. The second time is compared with itself, so it is always an
// hour without a date.
std::string freshness_text(const FrontFacts& facts) {
  return "Relevé de " + when_text(facts.latest->last, facts.now) +
         ", page faite à " + when_text(facts.now, facts.now);
}

// Compares the station with the page's clock, whereas sensors_section compares each sensor with
// the latest observation. A stopped station therefore gives this one notice and does not make all
// its sensors look silent. A delay exactly at the limit is not yet silence.
std::optional<std::int64_t> silent_for(const FrontFacts& facts) {
  const std::int64_t behind = facts.now - facts.latest->last;
  if (behind <= kSilentIntervals * interval_of(*facts.latest)) {
    return std::nullopt;
  }
  return behind;
}

std::string front_sections(const FrontFacts& facts) {
  // This guard covers every call below, as the section builders use facts.latest and its latest
  // observation without testing them again.
  if (facts.latest == nullptr || facts.latest->observations == 0) return {};
  std::string out;
  if (const auto silent = silent_for(facts)) {
    out += "<p class=\"notice silent\"><b>Station muette depuis " +
           duration_text(*silent) +
           "</b> : les valeurs ci-dessous ne sont plus à jour.</p>\n";
  }
  out += links_line(facts);
  out += now_section(facts);
  out += days_section(facts);
  out += rain_section(facts);
  out += sensors_section(facts);
  const MonthSummary& summary = *facts.latest;
  // The two calls differ in more than their span: `true` draws rain per hour from the counter,
  // `false` per day from the kept figures. The ids keep the charts of the two sections apart.
  append_window_charts(out, facts, day_of(summary), true, "jour",
                       "Dernières 24 heures");
  append_window_charts(out, facts, week_of(summary), false, "semaine",
                       "7 derniers jours");
  // The month's rose so far, as its page draws it: the kept month's.
  if (const MonthClimate* month =
          find_month({summary.year, summary.month}, facts.months);
      month != nullptr && month->rose && month->rose->total > 0) {
    // A rose with a total of 0 has nothing to draw, so the section appears only once the month has
    // counted some wind.
    out += "<section class=\"charts\"><h2>Vent du mois</h2>" +
           rose_figure("rose-mois",
                       "Rose des vents de " +
                           month_and_year(summary.year, summary.month) +
                           " jusqu'ici",
                       *month->rose) +
           "</section>\n";
  }
  return out;
}

}  // namespace ventrelle::report
