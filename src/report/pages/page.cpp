/*
 * Builds the HTML page of one month as a single string. compose_month_page writes the sections in
 * reading order; helpers either return a piece of markup or append to the shared output. For the
 * charts, append_chart_sections fixes the days and the time axis once, then append_block_charts
 * gathers each block's series chart by chart and passes them to the line or daily-total builder.
 * Both builders end in append_figure, which draws the chart and repeats its tips as text. The
 * charts refer to series by address, so the summary and any computed series must outlive the
 * drawing.
 */
#include "report/pages/page.h"

#include <algorithm>

#include "format/cell_text.h"
#include "recordfile/line_format.h"
#include "report/month/quantities.h"
#include "report/pages/across_links.h"
#include "report/pages/cards.h"
#include "report/pages/charts.h"
#include "report/pages/climate_text.h"
#include "report/pages/day_tables.h"
#include "report/pages/front_page.h"
#include "report/pages/quality_page.h"
#include "report/pages/station_heading.h"
#include "report/text/style.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// The block's label as an HTML id: ASCII letters in lower case, digits kept, every other byte a
// hyphen, so "Suite 2" gives "suite-2" and an accented letter in UTF-8 gives two hyphens. Section,
// chart and rose ids all start with it, so blocks whose labels differ only in case or punctuation
// would share ids.
std::string anchor(const MonthSummary& summary, const BlockSeries& block) {
  std::string id;
  for (const char c : summary.label_of(block)) {
    id += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                  (c >= '0' && c <= '9')
              ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)
              : '-';
  }
  return id;
}

// What the reader should know before trusting the figures, one sentence per kind of problem found.
// Each is markup without its final full stop: compose_month_page writes it unescaped and adds the
// stop, so text taken from a file must be escaped before it is put here.
std::vector<std::string> notices(const MonthSummary& summary,
                                 const LineCounts& counts) {
  std::vector<std::string> out;
  if (counts.mismatched > 0) {
    out.push_back(plural(counts.mismatched,
                         "ligne ne suit pas l'en-tête et est ignorée",
                         "lignes ne suivent pas l'en-tête et sont ignorées"));
  }
  if (counts.bad_date > 0) {
    out.push_back(plural(counts.bad_date, "ligne sans date lisible est ignorée",
                         "lignes sans date lisible sont ignorées"));
  }
  // However many lines `cut` counts, the sentence speaks of the last line alone and gives no
  // number.
  if (counts.cut > 0) {
    out.push_back("La dernière ligne, coupée avant sa fin, est ignorée");
  }
  if (std::string cut = cut_cells_notice(summary.layout); !cut.empty()) {
    out.push_back(std::move(cut));
  }
  if (std::string columns = unrecognised_columns_notice(summary.layout);
      !columns.empty()) {
    out.push_back(std::move(columns));
  }
  if (summary.outside_month > 0) {
    out.push_back(plural(summary.outside_month,
                         "relevé daté d'un autre mois est laissé de côté",
                         "relevés datés d'un autre mois sont laissés de côté"));
  }
  if (summary.out_of_range > 0) {
    out.push_back(plural(summary.out_of_range,
                         "relevé hors des limites physiques est écarté",
                         "relevés hors des limites physiques sont écartés"));
  }
  // One sentence at most for the checks, with the readings left out taking precedence: 5 flags
  // with 2 left out announces 2 "écartés", while 5 flags with none left out announces 5
  // "signalés". The link needs quality_anchor to give the same id as the quality page.
  if (summary.flag_count > 0) {
    const std::string link = std::string("<a href=\"") + kQualityFileName +
                             "#" + quality_anchor(summary.year, summary.month) +
                             "\">contrôle de qualité</a>";
    out.push_back(summary.left_out > 0
                      ? plural(summary.left_out, "relevé est écarté par le ",
                               "relevés sont écartés par le ") +
                            link
                      : plural(summary.flag_count, "relevé est signalé par le ",
                               "relevés sont signalés par le ") +
                            link);
  }
  return out;
}

// Which suite feeds each of the climate's outdoor quantities, when one has
// its sensor on a transmitter of its own.
std::string feeding_note(const MonthSummary& summary) {
  static constexpr Quantity kFed[] = {Quantity::kTemperature, Quantity::kRain,
                                      Quantity::kGust, Quantity::kSolar};
  // Runs parallel to kFed: blocks[i] feeds kFed[i]. A quantity with no feeding block, or whose
  // block has no readings of it, keeps its place as null so that the indexes still match.
  std::vector<const BlockSeries*> blocks;
  for (const Quantity quantity : kFed) {
    const BlockSeries* block = summary.feeding(quantity);
    blocks.push_back(block != nullptr && summary.readings(*block, quantity)
                         ? block
                         : nullptr);
  }
  // The first block found is the reference. With temperature and rain from one suite and wind from
  // another, `differ` becomes true and the note is written; with a single suite for all, or a
  // single quantity fed, it stays false.
  const BlockSeries* first = nullptr;
  bool differ = false;
  for (const BlockSeries* block : blocks) {
    if (block == nullptr) continue;
    if (first == nullptr) first = block;
    differ = differ || block != first;
  }
  if (!differ) return {};
  std::string text;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i] == nullptr) continue;
    text += text.empty() ? "" : " ; ";
    text += row_of(kFed[i]).label + std::string(" : ") +
            escaped(summary.label_of(*blocks[i]));
  }
  // Capitalises the sentence by ASCII arithmetic, so the labels of the kFed quantities must begin
  // with an unaccented lower-case letter. The text is not empty here: `differ` needs at least two
  // blocks.
  text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return "<p class=\"sources\">" + text + ".</p>\n";
}

// What the charts of a block are drawn against.
struct ChartFrame {
  const MonthSummary& summary;
  const TimeAxis& axis;
  // Indexes into the summary's midnights and a series' days, both ends included.
  DayRange days;
};

// The time axis of the days shown, both ends included. It runs to the midnight that closes the
// last day, so summary.midnights must hold one entry more than the month has days.
TimeAxis axis_for(const MonthSummary& summary, DayRange days) {
  TimeAxis axis;
  axis.from = summary.midnights[days.first];
  axis.to = summary.midnights[days.last + 1];
  const auto first =
      summary.midnights.begin() + static_cast<std::ptrdiff_t>(days.first);
  // One midnight per day plus the closing one: days 4 to 6 copy the four midnights 4, 5, 6 and 7.
  axis.midnights.assign(
      first, first + static_cast<std::ptrdiff_t>(days.last - days.first + 2));
  axis.origin = summary.start;
  // Never less than two buckets, even when the gap threshold is shorter: readings in neighbouring
  // buckets can lie almost two bucket widths apart.
  axis.join_limit =
      std::max<std::int64_t>(summary.gap_threshold(), 2 * kBucketSeconds);
  return axis;
}

// A quantity's row with its readings in one block. It owns neither, and `series` is never null:
// append_block_charts adds only the series it finds.
struct Line {
  const QuantityRow* row;
  const Series* series;
};

// Figures with their quantity's decimals, as the cards and tables give them;
// only the axis follows the chart's.
std::vector<std::string> range_tips(const ChartFrame& frame,
                                    const std::vector<Line>& lines,
                                    const std::string& unit) {
  // One tip per day shown, in order. A day without readings keeps its date alone, which
  // append_figure turns into "aucun relevé"; its minimum, maximum and mean are not read.
  std::vector<std::string> tips;
  for (std::size_t d = frame.days.first; d <= frame.days.last; ++d) {
    std::string tip = day_text(frame.summary.midnights[d]);
    for (const Line& line : lines) {
      const Aggregate& day = line.series->days[d];
      if (day.count == 0) continue;
      const int decimals = line.row->decimals;
      tip += std::string("\n") + line.row->label + " : " +
             with_unit(day.min.value, decimals, unit) + " à " +
             with_unit(day.max.value, decimals, unit) +
             ", moyenne des relevés " + with_unit(day.mean(), decimals, unit);
    }
    tips.push_back(std::move(tip));
  }
  return tips;
}

// The chart's description in words, from the month's extremes and mean. It does not check for an
// empty series, so the caller must pass one with readings.
std::string range_description(const std::string& name, const Series& series,
                              int decimals, const std::string& unit) {
  return name + " : minimum " +
         with_unit(series.month.min.value, decimals, unit) + " le " +
         day_and_time(series.month.min.instant) + ", maximum " +
         with_unit(series.month.max.value, decimals, unit) + " le " +
         day_and_time(series.month.max.instant) + ", moyenne des relevés " +
         with_unit(series.month.mean(), decimals, unit) + ".";
}

// The chart in both its forms, and its tips as text under it, for those
// who cannot hover. Charts are most of a page: each is written straight
// into it rather than through strings of its own.
void append_figure(std::string& out, const std::string& title,
                   const TimeChart& chart, const TimeAxis& axis) {
  out += "<figure><figcaption class=\"title\">";
  out += escaped(title);
  out += "</figcaption>";
  out += svg_time_chart(chart, axis);
  out += svg_time_chart(chart, axis, ChartForm::kNarrow);
  if (!chart.day_tips.empty()) {
    out +=
        "<details><summary>Valeurs jour par jour</summary><ul "
        "class=\"values\">";
    // A tip starts with its day, "20/12", then a line per series or " : ".
    for (const std::string& tip : chart.day_tips) {
      // Splits off the five characters of the date; the bound keeps substr from throwing on a
      // shorter tip. "20/12 : 2 mm" leaves "2 mm" once its " : " is dropped, and a tip with a line
      // per series loses its first line break, the others becoming " ; ". Changing how the tips
      // are built, or the length of day_text, means changing this too.
      std::string rest = tip.substr(std::min<std::size_t>(tip.size(), 5));
      if (rest.rfind(" : ", 0) == 0) rest.erase(0, 3);
      if (rest.rfind('\n', 0) == 0) rest.erase(0, 1);
      for (std::size_t at = rest.find('\n'); at != std::string::npos;
           at = rest.find('\n', at)) {
        rest.replace(at, 1, " ; ");
      }
      if (rest.empty()) rest = "aucun relevé";
      out += "<li><b>" + escaped(tip.substr(0, 5)) + "</b> " + escaped(rest) +
             "</li>";
    }
    out += "</ul></details>";
  }
  out += "</figure>\n";
}

// One chart with a line per quantity. `lines` must not be empty, and its quantities must share a
// unit: the first one's serves the axis, the tips and the description.
void append_line_chart(std::string& out, const ChartFrame& frame,
                       const ChartRow& chart_row, const std::string& id,
                       const std::string& title,
                       const std::vector<Line>& lines) {
  TimeChart chart;
  chart.id = id;
  chart.title = title;
  chart.unit = lines.front().row->unit;
  chart.decimals = chart_row.decimals;
  chart.from_zero = chart_row.from_zero;
  for (const Line& line : lines) {
    chart.lines.push_back({line.row->label, &line.series->buckets,
                           line.row->colour, line.row->band, line.row->peak});
    if (!chart.description.empty()) chart.description += ' ';
    chart.description += range_description(line.row->label, *line.series,
                                           line.row->decimals, chart.unit);
  }
  chart.day_tips = range_tips(frame, lines, chart.unit);
  append_figure(out, title, chart, frame.axis);
}

// Daily bars of the day's total and the month's running total.
void append_daily_total_chart(std::string& out, const ChartFrame& frame,
                              const ChartRow& chart_row, const std::string& id,
                              const std::string& title, const Line& line) {
  const MonthSummary& summary = frame.summary;
  const Series& series = *line.series;
  const std::string unit = line.row->unit;
  auto amount = [&](double value) {
    return with_unit(value, line.row->decimals, unit);
  };
  TimeChart chart;
  chart.id = id;
  chart.title = title;
  chart.unit = unit;
  chart.decimals = chart_row.decimals;
  chart.from_zero = chart_row.from_zero;
  chart.bar_colour = line.row->colour;
  // The chart takes the address of these buckets, so `running` must live until append_figure has
  // drawn it.
  const RunningTotal running = running_total(summary, series);
  chart.lines.push_back(
      {chart_row.total_label, &running.buckets, chart_row.total_colour, false});
  // A tip for every day, as the other charts have: a day without a reading
  // has its date alone.
  for (std::size_t d = frame.days.first; d <= frame.days.last; ++d) {
    std::string tip = day_text(summary.midnights[d]);
    if (const std::optional<double>& rain = series.amount(d)) {
      tip += " : " + amount(*rain);
      // The bar spans midnight to midnight rather than a fixed 24 hours, so it follows a day of 23
      // or 25 hours. It copies the tip at this point, with the day's amount only; the running
      // total is added afterwards for the day's own tip.
      chart.bars.push_back(
          {summary.midnights[d], summary.midnights[d + 1], *rain, tip});
      // The total before day d + 1 is the one reached at the end of day d, so `before` needs an
      // entry past the last day.
      tip += ", cumul " + amount(running.before[d + 1]);
    }
    chart.day_tips.push_back(std::move(tip));
  }
  chart.description =
      chart_row.total_description + amount(rain_total(series)) + ".";
  append_figure(out, title, chart, frame.axis);
}

// The block's charts, in the order of kCharts; a chart without readings is
// left out.
void append_block_charts(std::string& out, const ChartFrame& frame,
                         const BlockSeries& block) {
  for (const ChartRow& chart_row : kCharts) {
    std::vector<Line> lines;
    for (const QuantityRow& row : kQuantities) {
      // A quantity belongs here only if both its chart and its record type match; the lines then
      // follow the order of kQuantities.
      if (row.chart != chart_row.chart ||
          row.record_type != block.record_type) {
        continue;
      }
      if (const Series* series = frame.summary.readings(block, row.quantity)) {
        lines.push_back({&row, series});
      }
    }
    if (lines.empty()) continue;
    const std::string id = anchor(frame.summary, block) + '-' + chart_row.id;
    const std::string title =
        std::string(chart_row.title) + ", " + frame.summary.label_of(block);
    // A daily total chart draws one quantity: should several share it, only the first in
    // kQuantities is shown.
    if (chart_row.kind == ChartKind::kDailyTotal) {
      append_daily_total_chart(out, frame, chart_row, id, title, lines.front());
    } else {
      append_line_chart(out, frame, chart_row, id, title, lines);
    }
  }
}

// Everything up to the opening of the body. The stamp line and the title go in as they are, so the
// caller must give them ready for HTML; only the version is escaped.
std::string page_head(const std::string& title, const PageFacts& facts) {
  return "<!DOCTYPE html>\n" + facts.stamp_line +
         "\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1\">\n<meta name=\"generator\" "
         "content=\"ventrelle-report " +
         escaped(facts.version) + "\">\n<title>" + title +
         "</title>\n<style>\n" + page_style() + "</style>\n</head>\n<body>\n";
}

// A section per block, named for what it measures; an outdoor suite's has
// its wind rose and daily table.
void append_chart_sections(std::string& out, const MonthSummary& summary) {
  // One range of days and one axis for all the blocks, so their charts line up in time.
  // compose_month_page calls this only when the month has observations.
  const DayRange days = summary.observed_days();
  const TimeAxis axis = axis_for(summary, days);
  const ChartFrame frame{summary, axis, days};
  summary.by_record_type([&](const BlockSeries& block) {
    // The section is written straight into the page, and its start kept so that it can be taken
    // back if nothing follows the heading.
    const std::size_t section_start = out.size();
    const std::string id = anchor(summary, block);
    out += "<section class=\"charts\" id=\"" + id + "\"><h2>" +
           block_title(summary, block) + "</h2>\n";
    const std::size_t charts_start = out.size();
    append_block_charts(out, frame, block);
    // No chart was added: the heading is removed and the next block is tried. An outdoor suite
    // keeps its section even so, for its daily table.
    if (out.size() == charts_start && block.record_type != kIssType) {
      out.resize(section_start);
      return;
    }
    if (block.record_type == kIssType) {
      if (block.rose && block.rose->total > 0) {
        out += rose_figure(id + "-rose",
                           "Rose des vents, " + summary.label_of(block),
                           *block.rose) +
               "\n";
      }
      out += "<h3>Jour par jour</h3><div class=\"scroll\">" +
             daily_table(summary, block, days) + "</div>\n";
    }
    out += "</section>\n";
  });
}

// A link to a neighbouring month's page. The arrow goes inside the link, on one side, the other
// being passed empty.
std::string month_link(YearMonth month, const char* rel,
                       const char* arrow_before, const char* arrow_after) {
  return std::string("<a rel=\"") + rel + "\" href=\"" + month_stem(month) +
         ".html\">" + arrow_before + month_and_year(month.year, month.month) +
         arrow_after + "</a>";
}

// The page's links to the other pages, in a line.
std::string month_links(const PageFacts& facts) {
  // At either end of the months the missing neighbour is left out with its separator, and the link
  // to the index remains.
  std::string out = "<nav class=\"months\">";
  if (facts.previous) {
    out += month_link(*facts.previous, "prev", "← ", "") + " · ";
  }
  out += std::string("<a href=\"") + kIndexFileName + "\">tous les mois</a>";
  if (facts.next) out += " · " + month_link(*facts.next, "next", "", " →");
  return out + "</nav>";
}

// The section is written even without a gap, so that its absence of interruptions is stated and
// its id exists.
std::string interruptions(const MonthSummary& summary) {
  std::string out = "<section id=\"interruptions\"><h2>Interruptions</h2>";
  if (summary.gaps.empty()) {
    out += "<p>Aucune interruption";
    if (summary.usual_interval > 0) {
      out += " : les relevés se suivent à l'intervalle habituel (" +
             duration_text(summary.usual_interval) + ")";
    }
    return out + ".</p></section>\n";
  }
  // The factor is written out in words here and not taken from gap_threshold(), so the two must be
  // changed together.
  out +=
      "<p>Relevés séparés de plus de deux fois et demie l'intervalle "
      "habituel (" +
      duration_text(summary.usual_interval) + ")";
  // When there were more gaps than the summary keeps, the sentence says that these are only the
  // longest.
  out += summary.more_gaps ? " ; les " +
                                 integer_text(static_cast<std::int64_t>(
                                     MonthSummary::kMaxGaps)) +
                                 " plus longues :</p>"
                           : std::string(" :</p>");
  out += "<ul class=\"gaps\">";
  for (const Gap& gap : summary.gaps) {
    out += "<li>du " + day_and_time(gap.from) + " au " + day_and_time(gap.to) +
           " (" + duration_text(gap.to - gap.from) + ")</li>";
  }
  return out + "</ul></section>\n";
}

}  // namespace

// The whole page, from the doctype to the closing tag. The climate section and tableau come ready
// made in `facts` and are inserted unescaped, either possibly empty; the source's name and the
// version are escaped here.
std::string compose_month_page(const MonthSummary& summary,
                               const PageFacts& facts) {
  // "Relevés d'août 2026".
  const std::string title =
      "Relevés " + of_month(summary.month) + " " + integer_text(summary.year);
  std::string out;
  // Untouched, the room costs nothing; a page that outgrew it would be
  // copied whole.
  out.reserve(1 << 20);
  out += page_head(title, facts);
  out += "<header><h1>" + title + "</h1>" + station_heading(facts.station) +
         "<p class=\"sub\">D'après " + escaped(facts.source_name) + "</p>" +
         month_links(facts) + "</header>\n";
  for (const std::string& notice : notices(summary, facts.counts)) {
    out += "<p class=\"notice\">" + notice + ".</p>\n";
  }
  out += "<section id=\"en-bref\"><h2>En bref</h2><div class=\"cards\">" +
         headline_cards(summary) + "</div></section>\n";
  out += facts.climate_section;
  // The note tells where the climate's figures come from, so it is written only after a climate
  // section.
  if (!facts.climate_section.empty()) out += feeding_note(summary);
  if (summary.observations == 0) {
    out += "<p>Aucun relevé de ce mois dans le fichier.</p>\n";
  } else {
    append_chart_sections(out, summary);
  }
  out += interruptions(summary);
  // Depends on the last line kept, not on the count of observations, so it is tested apart from
  // the charts above.
  if (!summary.last_line.empty()) {
    // The readings that matter first; every column of the file on demand.
    out +=
        "<section id=\"dernier-releve\" class=\"now\"><h2>Dernier relevé : " +
        date_time_text(summary.last) + "</h2>" + latest_cards(summary) +
        "<details><summary>Toutes les valeurs du relevé</summary><div "
        "class=\"scroll\">" +
        latest_table(summary) + "</div></details></section>\n";
  }
  out += facts.climate_tableau;
  out += "<footer>Page générée par ventrelle-report " + escaped(facts.version) +
         " d'après " + escaped(facts.source_name) +
         ".</footer>\n</body>\n</html>\n";
  return out;
}

}  // namespace ventrelle::report
