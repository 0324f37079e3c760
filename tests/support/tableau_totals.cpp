/*
 * Adds the tableau's days up in whole tenths and hands the resulting exact figures to a Figures,
 * to be held against what the pages show. Days enter through add_day, and add merges one total
 * into another, as months into a year. Sums and counts stay apart until derive divides them, so
 * merging loses no digit. Two lists of days are kept beside the sums because the thresholds of the
 * day counts are known only from the names in Figures. The pages of a subject must therefore be
 * read before derive is called for it.
 */
#include "support/tableau_totals.h"

#include <algorithm>
#include <regex>

namespace ventrelle::test_support {

namespace {

// Rounds half away from zero: half the divisor is added with the sum's own sign, since integer
// division cuts towards zero. A sum of 200 tenths over 3 gives 20000001 / 3 = 6666667, that is
// 6.666667, and -200 gives -6.666667. `count` must be above zero.
Decimal exact_mean(std::int64_t sum_tenths, std::int64_t count) {
  constexpr std::int64_t kScale = 100000;  // to 10^-6 from tenths
  const std::int64_t scaled = sum_tenths * kScale;
  const std::int64_t half = count / 2;
  return {(scaled >= 0 ? scaled + half : scaled - half) / count, 6};
}

// The days that a count's key, "jours Tx ≥ 25 °C", takes in: of `counted`
// for a temperature, of every day for the rain and the gust, since a day
// short of readings holds at least the rain its counter gave and the gust
// it saw.
std::optional<std::int64_t> count_of(const std::string& key,
                                     const std::vector<TableauDay>& counted,
                                     const std::vector<TableauDay>& all) {
  // The signs are alternatives and not a bracketed set because ≤ and ≥ take several bytes in
  // UTF-8, and this regex matches byte by byte. A name that does not fit, such as "jours comptés",
  // gives no count.
  static const std::regex kRule(R"(^jours (Tn|Tx|RR|rafale) (≤|≥|<|>) (\S+) )");
  std::smatch match;
  if (!std::regex_search(key, match, kRule)) return std::nullopt;
  const auto threshold = number_in(match[3].str());
  if (!threshold) return std::nullopt;
  // Brought to the scale of the readings: a whole 25 becomes 250 tenths.
  const std::int64_t tenths = threshold->decimals == 0
                                  ? threshold->units * 10
                                  : threshold->rounded(1).units;
  const std::string op = match[2];
  const bool temperature = match[1] == "Tn" || match[1] == "Tx";
  const std::vector<TableauDay>& days = temperature ? counted : all;
  std::int64_t count = 0;
  for (const TableauDay& day : days) {
    const auto& value = match[1] == "Tn"   ? day.tn
                        : match[1] == "Tx" ? day.tx
                        : match[1] == "RR" ? day.rain
                                           : day.gust;
    // A missing reading is no zero: without this, a day without rain data would count under "RR
    // <".
    if (!value) continue;
    const std::int64_t v = value->units;
    count += op == "≤"   ? v <= tenths
             : op == "≥" ? v >= tenths
             : op == "<" ? v < tenths
                         : v > tenths;
  }
  return count;
}

}  // namespace

// Extremes, rain and all_days take the day whether it is counted or not; the early return keeps a
// day left out from the means and the degree days. The comparisons are strict, so on a tie the day
// added first keeps its date.
void Totals::add_day(const TableauDay& day, Month m) {
  const When date{day.day, m.month, m.year, {}};
  if (day.tn && (!lowest || day.tn->units < lowest->units)) {
    lowest = day.tn;
    lowest_at = date;
    lowest_at.time = day.tn_at;
  }
  if (day.tx && (!highest || day.tx->units > highest->units)) {
    highest = day.tx;
    highest_at = date;
    highest_at.time = day.tx_at;
  }
  if (day.gust && (!gust || day.gust->units > gust->units)) {
    gust = day.gust;
    gust_at = date;
    gust_at.time = day.gust_at;
  }
  // A day without a single reading raises neither counted nor left_out, though it still enters the
  // lists.
  const bool observed = day.tn || day.tx || day.rain || day.gust;
  all_days.push_back(day);
  if (day.rain) rain += day.rain->units;
  if (!day.counted) {
    left_out += observed ? 1 : 0;
    return;
  }
  counted += observed ? 1 : 0;
  counted_days.push_back(day);
  if (day.tn) {
    tn_sum += day.tn->units;
    ++tn_count;
  }
  if (day.tx) {
    tx_sum += day.tx->units;
    ++tx_count;
  }
  // tm_sum holds Tn + Tx unhalved, to stay in whole numbers. With Tn 5.0 and Tx 11.0 it grows by
  // 160, and heating by 360 - 160 = 200 twentieths, or 10 degrees; cooling grows by 0.
  if (day.tn && day.tx) {
    tm_sum += day.tn->units + day.tx->units;
    ++tm_count;
    // In twentieths of a degree: 18 °C is 360.
    heating += std::max<std::int64_t>(0, 360 - day.tn->units - day.tx->units);
    cooling += std::max<std::int64_t>(0, day.tn->units + day.tx->units - 360);
  }
}
// On equal extremes this total's own date stays, so months have to be added in calendar order for
// the earliest to be kept.
void Totals::add(const Totals& other) {
  tn_sum += other.tn_sum;
  tn_count += other.tn_count;
  tx_sum += other.tx_sum;
  tx_count += other.tx_count;
  tm_sum += other.tm_sum;
  tm_count += other.tm_count;
  rain += other.rain;
  heating += other.heating;
  cooling += other.cooling;
  counted += other.counted;
  left_out += other.left_out;
  counted_days.insert(counted_days.end(), other.counted_days.begin(),
                      other.counted_days.end());
  all_days.insert(all_days.end(), other.all_days.begin(), other.all_days.end());
  if (other.lowest && (!lowest || other.lowest->units < lowest->units)) {
    lowest = other.lowest;
    lowest_at = other.lowest_at;
  }
  if (other.highest && (!highest || other.highest->units > highest->units)) {
    highest = other.highest;
    highest_at = other.highest_at;
  }
  if (other.gust && (!gust || other.gust->units > gust->units)) {
    gust = other.gust;
    gust_at = other.gust_at;
  }
}
// A mean without a day behind it is left out, which also avoids dividing by zero; rain, day counts
// and degree days are given even at 0.
void Totals::derive(Figures& figures, const std::string& subject,
                    bool with_mean) const {
  if (tn_count > 0) {
    figures.derive(subject, "Tn moyenne", kTableauDays,
                   exact_mean(tn_sum, tn_count));
  }
  if (tx_count > 0) {
    figures.derive(subject, "Tx moyenne", kTableauDays,
                   exact_mean(tx_sum, tx_count));
  }
  if (with_mean && tm_count > 0) {
    // Twice the count, because each day put two temperatures into tm_sum.
    figures.derive(subject, "Tm", kTableauDays,
                   exact_mean(tm_sum, tm_count * 2));
  }
  figures.derive(subject, "pluie", kTableauDays, {rain, 1});
  figures.derive(subject, "jours comptés", kTableauDays, {counted, 0});
  figures.derive(subject, "jours laissés de côté", kTableauDays, {left_out, 0});
  // A twentieth is five hundredths: 200 twentieths become 1000 with two decimals, 10.00.
  figures.derive(subject, "DJU", kTableauDays, {heating * 5, 2});
  figures.derive(subject, "DJU climatisation", kTableauDays, {cooling * 5, 2});
  // Each count the pages show, by the definition they give it.
  for (const std::string& key : figures.names(subject)) {
    if (const auto count = count_of(key, counted_days, all_days)) {
      figures.derive(subject, key, kTableauDays, {*count, 0});
    }
  }
  if (lowest) {
    figures.derive(subject, "Tn la plus basse", kTableauDays, *lowest,
                   lowest_at);
  }
  if (highest) {
    figures.derive(subject, "Tx la plus haute", kTableauDays, *highest,
                   highest_at);
  }
  if (gust) figures.derive(subject, "rafale", kTableauDays, *gust, gust_at);
}

}  // namespace ventrelle::test_support
