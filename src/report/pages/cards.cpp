/*
 * Turns a month's summary into French HTML cards. For each block, headline_cards walks the
 * kQuantities table, keeps the quantities that have both a card form and readings, and has
 * card_text word each one by its form. Rain totals may gain a note that sets the file's sum
 * against the station's own counter, read back from the last line of the file. The observations'
 * card closes the list whatever the blocks gave.
 */
#include "report/pages/cards.h"

#include <optional>
#include <string_view>
#include <vector>

#include "format/cell_text.h"
#include "recordfile/line_format.h"
#include "report/month/quantities.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// Goes by the instant of the extreme, not its value: the mark appears when the reading taken then
// was replaced.
std::string mark_of(const MonthSummary& summary, const Series& series,
                    const Extreme& extreme) {
  return summary.replaced(series, extreme.instant) ? kCorrectedMark : "";
}

std::string extreme_text(const MonthSummary& summary, const Series& series,
                         const Extreme& extreme, int decimals,
                         const std::string& unit) {
  return "<b>" + with_unit(extreme.value, decimals, unit) + "</b>" +
         mark_of(summary, series, extreme) + " le " +
         day_and_time(extreme.instant);
}

std::string range_text(const MonthSummary& summary, const Series& series,
                       int decimals, const std::string& unit) {
  return "min " +
         extreme_text(summary, series, series.month.min, decimals, unit) +
         "<br>max " +
         extreme_text(summary, series, series.month.max, decimals, unit);
}

// Whether a day's rain of the month's is the user's.
bool rain_given(const MonthSummary& summary) {
  // Days are counted from 0 here, so a month of 31 days asks for 0 to 30.
  for (std::size_t d = 0; d < static_cast<std::size_t>(summary.days); ++d) {
    if (summary.rain_given(d)) return true;
  }
  return false;
}

// The station's own rain of the month at the latest observation, if the
// block records it.
std::optional<double> station_month_rain(const MonthSummary& summary,
                                         const BlockSeries& block) {
  // The column is looked up for this block alone, since several blocks can share the line.
  const auto column = summary.layout.column_of(block.block, "rainfall_monthly");
  if (!column) return std::nullopt;
  std::vector<std::string_view> cells;
  split_cells(summary.last_line, cells);
  // A line can hold fewer cells than the layout has columns; without this test the index would run
  // past the end.
  if (*column >= cells.size()) return std::nullopt;
  return number_of(cells[*column]);
}

// What the month's total covers, when the station counts otherwise: the
// days of the file.
std::string rain_note(const MonthSummary& summary, const BlockSeries& block,
                      const QuantityRow& row, const Series& series) {
  const std::optional<double> station = station_month_rain(summary, block);
  // The two amounts are compared as they would be printed, not as doubles: at one decimal, 12.04
  // and 11.96 both read 12,0 and need no note. A month without observations stops here too, before
  // its observed days are asked for.
  if (!station || summary.observations == 0 ||
      french(*station, row.decimals) ==
          french(rain_total(series), row.decimals)) {
    return {};
  }
  // Both ends are day indexes from 0, and the midnight that starts each day gives its date.
  const DayRange days = summary.observed_days();
  return "<br>sur les jours relevés, du " +
         day_text(summary.midnights[days.first]) + " au " +
         day_text(summary.midnights[days.last]) +
         " ; compteur du mois de la station : <b>" +
         with_unit(*station, row.decimals, row.unit) + "</b>";
}

// The card's text of one quantity.
std::string card_text(const MonthSummary& summary, const QuantityRow& row,
                      const Series& series) {
  const std::string unit = row.unit;
  const Extreme& max = series.month.max;
  switch (row.card.form) {
    case CardForm::kRange:
      return range_text(summary, series, row.decimals, unit);
    case CardForm::kRangeAndMean:
      return range_text(summary, series, row.decimals, unit) +
             "<br>moyenne des relevés <b>" +
             with_unit(series.month.mean(), row.decimals, unit) + "</b>";
    // Each end carries its own mark, as one may be corrected and the other not; neither is dated.
    case CardForm::kSpan:
      return "de <b>" + with_unit(series.month.min.value, row.decimals, unit) +
             "</b>" + mark_of(summary, series, series.month.min) + " à <b>" +
             with_unit(max.value, row.decimals, unit) + "</b>" +
             mark_of(summary, series, max);
    case CardForm::kHighest:
      return extreme_text(summary, series, max, row.decimals, unit);
    case CardForm::kStrongest: {
      std::string text = "<b>" + with_unit(max.value, row.decimals, unit) +
                         "</b>" + mark_of(summary, series, max);
      // A negative direction means that none is known; it must not reach the cast, which would
      // turn it into a huge index.
      if (max.direction >= 0) {
        text += ' ' + wind_from(static_cast<std::size_t>(max.direction));
      }
      return text + " le " + day_and_time(max.instant);
    }
    case CardForm::kTotal:
      // A sum has no instant of its own to look up, so one corrected day in the month is enough to
      // mark it.
      return "<b>" + with_unit(rain_total(series), row.decimals, unit) +
             "</b>" + (rain_given(summary) ? kCorrectedMark : "");
    // headline_cards passes over this form before it calls, so the empty text below is only a
    // fallback.
    case CardForm::kNone:
      break;
  }
  return {};
}

// Title and rows are taken as finished HTML: block_title puts a span in its title, so escaping
// belongs to whoever builds the text.
std::string card_html(const std::string& title, const std::string& rows) {
  return "<div class=\"card\"><h3>" + title + "</h3><dl>" + rows +
         "</dl></div>";
}

std::string card_row(const std::string& term, const std::string& detail) {
  return "<dt>" + term + "</dt><dd>" + detail + "</dd>";
}

// "12 jours comptent sur 31", by the temperature as the climate counts
// them; the share of the month's time for a month without one.
std::string counted_days_text(const MonthSummary& summary) {
  const int counted = summary.counted_days();
  if (counted < 0) {
    // The range includes both ends: 31 days give 0 to 30.
    return share_text(summary.coverage(
               {0, static_cast<std::size_t>(summary.days) - 1})) +
           " du mois";
  }
  return plural(static_cast<std::uint64_t>(counted), "jour compte",
                "jours comptent") +
         " sur " + std::to_string(summary.days);
}

std::string observations_card(const MonthSummary& summary) {
  std::string rows =
      card_row("Nombre", "<b>" + count_text(summary.observations) + "</b>");
  // Without observations there is no first or last instant to print, and the card keeps its count
  // alone.
  if (summary.observations > 0) {
    rows += card_row(
        "Première et dernière",
        date_time_text(summary.first) + "<br>" + date_time_text(summary.last));
    // A month in progress is said to be so even though it is also incomplete; a finished and
    // complete month gets no coverage row.
    if (summary.in_progress) {
      rows += card_row("Couverture", "mois en cours");
    } else if (!summary.complete()) {
      rows +=
          card_row("Couverture", "partielle : " + counted_days_text(summary));
    }
    if (summary.usual_interval > 0) {
      rows += card_row("Intervalle habituel",
                       duration_text(summary.usual_interval));
    }
    // The link needs an element with the id "interruptions" in the page. When more_gaps is set,
    // the number is only that of the gaps listed, hence "et plus".
    rows += card_row(
        "Interruptions",
        summary.gaps.empty()
            ? std::string("aucune")
            : "<a href=\"#interruptions\">" +
                  integer_text(static_cast<std::int64_t>(summary.gaps.size())) +
                  (summary.more_gaps ? " et plus" : "") + "</a>");
  }
  return card_html("Observations", rows);
}

}  // namespace

std::string headline_cards(const MonthSummary& summary) {
  std::string out;
  summary.by_record_type([&](const BlockSeries& block) {
    std::string rows;
    for (const QuantityRow& row : kQuantities) {
      if (row.card.form == CardForm::kNone) continue;
      // A null series means that the block has no readings of this quantity, and the row is left
      // out rather than shown empty.
      if (const Series* series = summary.readings(block, row.quantity)) {
        std::string text = card_text(summary, row, *series);
        if (row.card.form == CardForm::kTotal) {
          text += rain_note(summary, block, row, *series);
        }
        rows += card_row(row.card.title, text);
      }
    }
    // A block none of whose quantities made a row gets no card, not an empty one.
    if (!rows.empty()) out += card_html(block_title(summary, block), rows);
  });
  return out + observations_card(summary);
}

// Returns HTML, not plain text: the label and identifier are escaped here, so callers must not
// escape the result again.
std::string block_title(const MonthSummary& summary, const BlockSeries& block) {
  const Block& b = summary.layout.blocks[block.block];
  std::string detail = escaped(b.label);
  if (!b.lsid.empty()) detail += " (" + escaped(b.lsid) + ")";
  return std::string(measured_by(block.record_type)) +
         " <span class=\"lsid\">" + detail + "</span>";
}

// The results are string literals, so the pointer stays valid; a type outside the cases still gets
// a heading.
const char* measured_by(std::int32_t record_type) {
  switch (record_type) {
    case kIssType:
      return "Extérieur";
    case kAgriType:
      return "Sol et feuillage";
    case kBaroType:
      return "Baromètre";
    case kIndoorType:
      return "Intérieur";
    default:
      return "Capteur";
  }
}

}  // namespace ventrelle::report
