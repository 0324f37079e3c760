/*
 * Builds the month's headline cards as HTML text. Each block handed over by by_record_type is
 * walked through kQuantities; a quantity with a card form and with readings gives one row, worded
 * by its form. The observations' card comes last and is there even for a month without
 * observations. Titles and details are joined as HTML, so text from the data has to be escaped
 * before it is joined.
 */
#include "report/cards.h"

#include "format/cell_text.h"
#include "report/quantities.h"
#include "report/text.h"

namespace ventrelle::report {

namespace {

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

// The card's text of one quantity.
std::string card_text(const QuantityRow& row, const Series& series) {
  const std::string unit = row.unit;
  const Extreme& max = series.month.max;
  switch (row.card.form) {
    case CardForm::kRange:
      return range_text(series, row.decimals, unit);
    case CardForm::kRangeAndMean:
      return range_text(series, row.decimals, unit) + "<br>moyenne <b>" +
             with_unit(series.month.mean(), row.decimals, unit) + "</b>";
    // The bounds alone, without the day and time of either.
    case CardForm::kSpan:
      return "de <b>" + with_unit(series.month.min.value, row.decimals, unit) +
             "</b> à <b>" + with_unit(max.value, row.decimals, unit) + "</b>";
    case CardForm::kHighest:
      return extreme_text(max, row.decimals, unit);
    case CardForm::kStrongest: {
      std::string text =
          "<b>" + with_unit(max.value, row.decimals, unit) + "</b>";
      // A negative direction stands for none; the words are then left out, and the cast to an
      // index is not made from a negative number.
      if (max.direction >= 0) {
        text += std::string(" de ") +
                sector_name(static_cast<std::size_t>(max.direction));
      }
      return text + " le " + day_and_time(max.instant);
    }
    // The total comes from rain_total, so this form suits rain and no other quantity.
    case CardForm::kTotal:
      return "<b>" + with_unit(rain_total(series), row.decimals, unit) + "</b>";
    // headline_cards skips these rows, so the empty text is not shown.
    case CardForm::kNone:
      break;
  }
  return {};
}

// Neither argument is escaped here: block_title has already escaped the label and the identifier.
std::string card_html(const std::string& title, const std::string& rows) {
  return "<div class=\"card\"><h3>" + title + "</h3><dl>" + rows +
         "</dl></div>";
}

std::string card_row(const std::string& term, const std::string& detail) {
  return "<dt>" + term + "</dt><dd>" + detail + "</dd>";
}

std::string observations_card(const MonthSummary& summary) {
  std::string rows = card_row(
      "Nombre",
      "<b>" + integer_text(static_cast<std::int64_t>(summary.observations)) +
          "</b>");
  // Without observations there is no first or last one to show.
  if (summary.observations > 0) {
    rows += card_row(
        "Première et dernière",
        date_time_text(summary.first) + "<br>" + date_time_text(summary.last));
    // Zero stands for no usual interval, and the row is dropped.
    if (summary.usual_interval > 0) {
      rows += card_row("Intervalle habituel",
                       duration_text(summary.usual_interval));
    }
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
      // A null series gives no row.
      if (const Series* series = summary.readings(block, row.quantity)) {
        rows += card_row(row.card.title, card_text(row, *series));
      }
    }
    // A block with no row gets no card at all, not an empty one.
    if (!rows.empty()) out += card_html(block_title(summary, block), rows);
  });
  return out + observations_card(summary);
}

std::string block_title(const MonthSummary& summary, const BlockSeries& block) {
  const Block& b = summary.layout.blocks[block.block];
  std::string title = escaped(b.label);
  if (!b.lsid.empty()) {
    title += " <span class=\"lsid\">(" + escaped(b.lsid) + ")</span>";
  }
  return title;
}

}  // namespace ventrelle::report
