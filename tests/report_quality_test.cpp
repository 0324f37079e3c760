// The quality checks on planted faults: each flagged or kept as a careful
// reader of the station would judge it, with its reason, and a flagged
// reading in no figure of the month, its days or the kept climate.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "format/cell_text.h"
#include "format/station_time.h"
#include "recordfile/header_block.h"
#include "report/climate/climate_file.h"
#include "report/climate/climate_of.h"
#include "report/month/month_summary.h"
#include "report/month/quality.h"
#include "report/read/monthly_reader.h"
#include "report/text/text.h"
#include "support/month_text.h"
#include "support/process.h"

namespace ventrelle::report {
namespace {

using test_support::kReportClockOption;
using test_support::ProgramFolder;
using test_support::run_program;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::without_input;

// A monthly file of one outdoor suite and a barometer, written cell by cell
// by key.
// The gateway answer the month's header block is written from.
constexpr const char* kConditions =
    R"({"lsid":11,"data_structure_type":1,"txid":1,"temp":50,)"
    R"("hum":80,"dew_point":40,)"
    R"("wind_speed_avg_last_10_min":1,)"
    R"("wind_dir_scalar_avg_last_10_min":0,)"
    R"("wind_speed_hi_last_10_min":2,)"
    R"("wind_dir_at_hi_speed_last_10_min":0,"rain_size":2,)"
    R"("rain_rate_last":0,"rain_rate_hi":0,)"
    R"("rainfall_daily":0,"rainfall_monthly":0},)"
    R"({"lsid":12,"data_structure_type":3,)"
    R"("bar_sea_level":30.0,"bar_trend":0})";

// Handing kConditions to the base class fixes the header: one outdoor suite with wind and rain,
// then a barometer. quiet_day writes its cells by the same keys, and series_of relies on that
// order of blocks. The class carries its base's name, so a plain MonthText in these tests is this
// one, and the base has to be written with its namespace.
class MonthText : public test_support::MonthText {
 public:
  MonthText(int year, int month)
      : test_support::MonthText(year, month, kConditions) {}
};

std::string figure(double value) { return fixed(value, 1); }

using Cells = std::map<std::string, std::string>;

// A quiet day: every five minutes from midnight, the temperature at 5,0 and
// 5,1 by turns, the humidity moving, the wind steady, no rain. `plant`
// changes the cells of the observation it is given (its index).
std::string quiet_day(MonthText& text, int readings,
                      const std::function<void(int, Cells&)>& plant) {
  // Readings fall on the 14th at i * 5 minutes, so 288 of them fill the day exactly, from 00:00 to
  // 23:55, and a larger count would run past midnight.
  for (int i = 0; i < readings; ++i) {
    // The quiet values must trip no check by themselves. Temperature and pressure change at every
    // reading, so neither looks stuck; humidity cycles from 80 to 84; and the dew point of -5.0
    // stays below even the planted -3.2, so a cold fault does not raise a dew point flag as well.
    Cells cells = {{"temp", i % 2 == 0 ? "5.0" : "5.1"},
                   {"hum", std::to_string(80 + i % 5)},
                   {"dew_point", "-5.0"},
                   {"wind_speed_avg_last_10_min", "10.0"},
                   {"wind_dir_scalar_avg_last_10_min", "N"},
                   {"wind_speed_hi_last_10_min", "20.0"},
                   {"wind_dir_at_hi_speed_last_10_min", "N"},
                   {"rain_rate_last", "0.0"},
                   {"rain_rate_hi", "0.0"},
                   {"rainfall_daily", "0.0"},
                   {"bar_sea_level", i % 2 == 0 ? "1013.0" : "1013.2"}};
    // The plant runs once the quiet cells are filled in and before the row is written, so it can
    // replace a value, or several together, and whatever it does not touch stays quiet.
    plant(i, cells);
    text.add(14, i * 5, cells);
  }
  return {};
}

// Pressure is looked up in block 1, the barometer, and every other quantity in block 0, the suite.
// The result of of() is dereferenced unchecked, so the quantity must exist in its block. The
// reference points into the summary, which has to outlive it; that is why the tests hold the
// summary in a local first.
const Series& series_of(const MonthSummary& summary, Quantity quantity) {
  return summary.series[*summary.blocks[quantity == Quantity::kPressure ? 1 : 0]
                             .of(quantity)];
}

// 14:35 is the 175th reading of the day.
constexpr int kAt = 175;

// One case of the table: a fault to plant and the verdict expected. When check is empty the test
// wants no flag at all, and the fields after it are not looked at.
struct Planted {
  const char* name;
  std::function<void(int, Cells&)> plant;
  std::optional<Check> check;  // none when the reading is kept
  Quantity quantity = Quantity::kTemperature;
  // The full French text reason_of must give, compared character for character, including the
  // no-break space before the unit, the decimal comma and the sign.
  const char* reason = "";
  // How many readings the flag removes. One suits a single bad value; a stuck run removes its
  // whole length; a counter reset or jump removes none, because the reading stays and just its
  // rain counts as zero.
  std::uint64_t left_out = 1;
};

// Changes one cell of one reading and leaves the others as they are. Faults that last, such as a
// front or a counter step, use a plain comparison on i instead.
void at(int i, int index, Cells& cells, const char* key, std::string value) {
  if (i == index) cells[key] = std::move(value);
}

// Most limits are tested from both sides. From a neighbour at 5.0, a jump to 10.0 is kept and one
// to 10.1 is flagged. Against a temperature of 5.1, a dew point of 6.0 is kept and 6.2, which is
// 1.1 above, is flagged. Against a mean wind of 10.0, a gust of 9.0 is kept and 8.9 is flagged.
// Humidity is kept at 100 and flagged at 103. Changing a limit means moving both cases of its
// pair.
const Planted kPlanted[] = {
    {"spike up", [](int i, Cells& c) { at(i, kAt, c, "temp", "19.2"); },
     Check::kSpike, Quantity::kTemperature,
     "saut de +14,2\u00a0°C en 5 min puis retour"},
    {"spike down", [](int i, Cells& c) { at(i, kAt, c, "temp", "-3.2"); },
     Check::kSpike, Quantity::kTemperature,
     "saut de -8,2\u00a0°C en 5 min puis retour"},
    {"a real front that stays",
     [](int i, Cells& c) {
       // The drop from 5.0 to -3.1 is about as large as the flagged downward spike, but the values
       // stay low afterwards. A spike needs the return, so this one is kept.
       if (i >= kAt) c["temp"] = i % 2 == 0 ? "-3.0" : "-3.1";
     },
     std::nullopt},
    {"a spike of the limit's jump",
     [](int i, Cells& c) { at(i, kAt, c, "temp", "10.0"); }, std::nullopt},
    {"a spike just over the limit",
     [](int i, Cells& c) { at(i, kAt, c, "temp", "10.1"); }, Check::kSpike,
     Quantity::kTemperature, "saut de +5,1\u00a0°C en 5 min puis retour"},
    {"a pressure spike",
     [](int i, Cells& c) { at(i, kAt, c, "bar_sea_level", "1003.0"); },
     Check::kSpike, Quantity::kPressure,
     "saut de -10,0\u00a0hPa en 5 min puis retour"},
    {"a gust spike of a calm day",
     [](int i, Cells& c) {
       // The mean wind stays at 10.0, so the gust alone jumps, from 20.0 to 160.9, and a single
       // flag results.
       at(i, kAt, c, "wind_speed_hi_last_10_min", "160.9");
     },
     Check::kSpike, Quantity::kGust,
     "saut de +140,9\u00a0km/h en 5 min puis retour"},
    {"humidity of 103 %", [](int i, Cells& c) { at(i, kAt, c, "hum", "103"); },
     Check::kHumidity, Quantity::kHumidity, "humidité de 103\u00a0%"},
    {"humidity of 100 %", [](int i, Cells& c) { at(i, kAt, c, "hum", "100"); },
     std::nullopt},
    {"dew point above the temperature",
     [](int i, Cells& c) { at(i, kAt, c, "dew_point", "6.2"); },
     Check::kDewPoint, Quantity::kDewPoint,
     "point de rosée au-dessus de la température de 1,1\u00a0°C"},
    {"dew point at the tolerance",
     [](int i, Cells& c) { at(i, kAt, c, "dew_point", "6.0"); }, std::nullopt},
    {"a gust below the mean",
     [](int i, Cells& c) { at(i, kAt, c, "wind_speed_hi_last_10_min", "8.9"); },
     Check::kGustBelowMean, Quantity::kGust,
     "rafale sous le vent moyen de 1,1\u00a0km/h"},
    {"a gust at the tolerance below the mean",
     [](int i, Cells& c) { at(i, kAt, c, "wind_speed_hi_last_10_min", "9.0"); },
     std::nullopt},
    {"negative rain",
     [](int i, Cells& c) { at(i, kAt, c, "rainfall_daily", "-0.2"); },
     Check::kNegativeRain, Quantity::kRain,
     "pluie du jour négative : -0,2\u00a0mm"},
    {"a counter reset at 14:20",
     [](int i, Cells& c) {
       // The counter rises to 2.0 at 12:30 with no rain rate, which is under the jump limit and
       // raises nothing. The fall at index 172, 860 minutes or 14:20, is then the one flag.
       if (i >= 150 && i < 172) c["rainfall_daily"] = "2.0";
       if (i >= 172) c["rainfall_daily"] = "0.0";
     },
     Check::kCounterReset, Quantity::kRain,
     "compteur de pluie en baisse à 14:20 : remise à zéro, 0\u00a0mm compté",
     0},
    {"a counter jump without a rain rate",
     [](int i, Cells& c) {
       // The counter stays at its new height to the end of the day. Falling back at the next
       // reading would be a drop, and so a counter reset as well as a jump.
       if (i >= kAt) c["rainfall_daily"] = "30.0";
     },
     Check::kCounterJump, Quantity::kRain,
     "compteur de pluie en hausse de +30,0\u00a0mm en 5 min sans intensité de "
     "pluie qui l'explique : 0\u00a0mm compté",
     0},
    {"a counter jump of the limit",
     [](int i, Cells& c) {
       // A rise of exactly 5.0 mm with no rain rate is still accepted.
       if (i >= kAt) c["rainfall_daily"] = "5.0";
     },
     std::nullopt},
    {"a counter jump its rain rate explains",
     [](int i, Cells& c) {
       // A rate of 100 mm an hour brings about 8.3 mm in five minutes. The check allows twice
       // that, about 16.7 mm, so a rise of 16.0 passes and the 17.0 of the next case does not.
       if (i >= kAt) c["rainfall_daily"] = "16.0";
       at(i, kAt, c, "rain_rate_hi", "100.0");
     },
     std::nullopt},
    {"a counter jump twice what its rain rate explains",
     [](int i, Cells& c) {
       if (i >= kAt) c["rainfall_daily"] = "17.0";
       at(i, kAt, c, "rain_rate_hi", "100.0");
     },
     Check::kCounterJump, Quantity::kRain,
     "compteur de pluie en hausse de +17,0\u00a0mm en 5 min sans intensité de "
     "pluie qui l'explique : 0\u00a0mm compté",
     0},
    {"a temperature stuck 6 h 5 min while the humidity moves",
     [](int i, Cells& c) {
       // Indexes 100 to 173 are 74 readings but 73 steps of five minutes, 365 minutes or 6 h 5
       // min. The value 4.4 differs from the quiet 5.0 and 5.1, so the run starts and ends exactly
       // where planted, and the step to it is far too small for a spike.
       if (i >= 100 && i <= 173) c["temp"] = "4.4";
     },
     Check::kStuck, Quantity::kTemperature, "valeur figée 6 h 5 min", 74},
    {"a temperature at one value 6 h",
     [](int i, Cells& c) {
       // One reading fewer gives 72 steps, exactly six hours, which is not yet stuck: the run must
       // last longer than that.
       if (i >= 100 && i <= 172) c["temp"] = "4.4";
     },
     std::nullopt},
    {"a temperature at one value 7 h while the humidity does not move",
     [](int i, Cells& c) {
       // The run is well past six hours, but humidity is held at 90 over the same readings.
       // Without another quantity moving, still air is as likely as a stuck sensor, so nothing is
       // flagged.
       if (i >= 100 && i <= 190) {
         c["temp"] = "4.4";
         c["hum"] = "90";
       }
     },
     std::nullopt},
    {"a humidity at 97 % all day", [](int, Cells& c) { c["hum"] = "97"; },
     std::nullopt},
};

TEST(ReportQuality, PlantedFaultsAreFlaggedAndLeftOutOrKept) {
  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.name);
    MonthText text(2025, 1);
    quiet_day(text, 288, planted.plant);
    const MonthSummary summary = text.summary();
    if (!planted.check) {
      EXPECT_EQ(summary.flag_count, 0u);
      EXPECT_TRUE(summary.flags.empty());
      // This loop has nothing to do when the case passes. When it fails, it prints the reason of
      // each unexpected flag, which the bare count would not tell.
      for (const QualityFlag& flag : summary.flags) {
        ADD_FAILURE() << reason_of(flag);
      }
      continue;
    }
    // The assertion guards the access to flags[0]. It also ends the whole test on failure, so the
    // cases after the failing one are not run.
    ASSERT_EQ(summary.flags.size(), 1u);
    EXPECT_EQ(summary.flag_count, 1u);
    const QualityFlag& flag = summary.flags[0];
    EXPECT_EQ(flag.check, *planted.check);
    EXPECT_EQ(flag.quantity, planted.quantity);
    EXPECT_EQ(reason_of(flag), planted.reason);
    EXPECT_EQ(flag.left_out, planted.left_out);
    EXPECT_EQ(summary.left_out, planted.left_out);
  }
}

// No flagged reading reaches an extreme, a day's figure, a count of
// readings, the rain or the kept climate.
TEST(ReportQuality, AFlaggedReadingReachesNoFigure) {
  MonthText text(2025, 1);
  // Five faults are planted at separate times: two temperature spikes, a gust spike, a humidity of
  // 103 and a counter jump.
  quiet_day(text, 288, [](int i, Cells& c) {
    at(i, 50, c, "temp", "45.0");
    at(i, 60, c, "temp", "-30.0");
    // The dew point goes down with the temperature of -30.0. Left at -5.0 it would stand 25
    // degrees above it and add a sixth flag.
    at(i, 60, c, "dew_point", "-32.0");
    at(i, 70, c, "wind_speed_hi_last_10_min", "160.9");
    at(i, 80, c, "hum", "103");
    if (i >= kAt) c["rainfall_daily"] = "30.0";
    // The counter goes on from 30.0 to 30.4 after the flagged jump. The 30.0 must count nothing
    // and become the new base, so that the month's rain is the 0.4 added later.
    if (i >= 200) c["rainfall_daily"] = "30.4";
    at(i, 200, c, "rain_rate_hi", "10.0");
  });
  const MonthSummary summary = text.summary();
  EXPECT_EQ(summary.flag_count, 5u);
  const Series& temperature = series_of(summary, Quantity::kTemperature);
  EXPECT_EQ(figure(temperature.month.max.value), "5.1");
  EXPECT_EQ(figure(temperature.month.min.value), "5.0");
  // The two temperature spikes are missing from the 288 readings of the day.
  EXPECT_EQ(temperature.month.count, 286u);
  EXPECT_EQ(series_of(summary, Quantity::kGust).month.max.value, 20.0);
  EXPECT_EQ(series_of(summary, Quantity::kHumidity).month.max.value, 84.0);
  // The jump counts nothing; what the counter adds after it does.
  EXPECT_EQ(figure(rain_total(series_of(summary, Quantity::kRain))), "0.4");

  const MonthClimate climate = climate_of(summary, {1, 1});
  ASSERT_EQ(climate.days.size(), 1u);
  const DayClimate& day = climate.days[0];
  ASSERT_TRUE(day.tx && day.tn && day.gust && day.rain);
  EXPECT_EQ(figure(day.tx->value), "5.1");
  EXPECT_EQ(figure(day.tn->value), "5.0");
  EXPECT_EQ(day.gust->speed, 20.0);
  EXPECT_EQ(figure(*day.rain), "0.4");
  ASSERT_TRUE(climate.rose);
  // The rose counts the mean wind, which is sound at all 288 readings; the flagged gust takes
  // nothing from it.
  EXPECT_EQ(climate.rose->total, 288u);
}

// A wind mean spike leaves the rose too, which counts the mean wind.
TEST(ReportQuality, AMeanWindSpikeIsNotInTheRose) {
  MonthText text(2025, 1);
  quiet_day(text, 288, [](int i, Cells& c) {
    at(i, kAt, c, "wind_speed_avg_last_10_min", "90.0");
    // The gust rises along with the mean, to stay above it. Both then jump and return, which gives
    // two spike flags and no gust below the mean.
    at(i, kAt, c, "wind_speed_hi_last_10_min", "95.0");
  });
  const MonthSummary summary = text.summary();
  ASSERT_EQ(summary.flag_count, 2u);
  ASSERT_TRUE(summary.blocks[0].rose);
  EXPECT_EQ(summary.blocks[0].rose->total, 287u);
  EXPECT_EQ(series_of(summary, Quantity::kWindMean).month.max.value, 10.0);
}

// The user's word is taken before the checks: a kept reading is not
// judged, a replaced one is read in its place, one left out is not there.
TEST(ReportQuality, EditsComeBeforeTheChecks) {
  MonthText text(2025, 1);
  quiet_day(text, 288, [](int i, Cells& c) {
    at(i, kAt, c, "temp", "19.2");
    at(i, 10, c, "hum", "103");
  });
  const MonthSummary read = text.summary();
  ASSERT_EQ(read.flag_count, 2u);
  // Flags come in order of time: the humidity fault at index 10, 00:50, is first and the spike at
  // 14:35 second.
  const std::int64_t spike = read.flags[1].instant;
  const std::int64_t humid = read.flags[0].instant;
  // Applies one action to both faults, each named by its instant and its column, and reads the
  // same text again. The value matters for a replacement; the other two actions are given 0, which
  // must not show in the figures.
  const auto edited = [&](ReadingEdit::Action action, double value) {
    MonthEdits edits;
    edits.readings = {{{humid, text.column("hum")}, action, value},
                      {{spike, text.column("temp")}, action, value}};
    return text.summary(&edits);
  };

  const MonthSummary kept = edited(ReadingEdit::Action::kKeep, 0);
  EXPECT_EQ(kept.flag_count, 0u);
  EXPECT_EQ(series_of(kept, Quantity::kTemperature).month.max.value, 19.2);
  EXPECT_EQ(series_of(kept, Quantity::kHumidity).month.max.value, 103);

  const MonthSummary replaced = edited(ReadingEdit::Action::kReplace, 7.5);
  EXPECT_EQ(replaced.flag_count, 0u);
  // At 7.5 the replaced reading is 2.5 above its neighbours, within the spike limit, so it stands
  // as the month's highest and still counts among the 288.
  EXPECT_EQ(series_of(replaced, Quantity::kTemperature).month.max.value, 7.5);
  EXPECT_EQ(series_of(replaced, Quantity::kTemperature).month.count, 288u);

  const MonthSummary left = edited(ReadingEdit::Action::kLeaveOut, 0);
  // A reading the user leaves out is gone from the count but raises no flag of its own.
  EXPECT_EQ(left.flag_count, 0u);
  EXPECT_EQ(series_of(left, Quantity::kTemperature).month.count, 287u);
  EXPECT_EQ(series_of(left, Quantity::kHumidity).month.count, 287u);
}

// A stuck run is held no longer than the rule's hold, and its readings are
// left out, each counted, with one line to keep them all.
TEST(ReportQuality, AStuckRunIsOneFlagWithItsRange) {
  MonthText text(2025, 1);
  quiet_day(text, 288, [](int i, Cells& c) {
    // The 132 readings from index 24 to 155 span 131 steps, 655 minutes or 10 h 55 min. Leaving
    // them out of 288 gives the count of 156 below.
    if (i >= 24 && i < 156) c["temp"] = "4.4";  // 02:00 to 12:55
  });
  const MonthSummary summary = text.summary();
  ASSERT_EQ(summary.flags.size(), 1u);
  const QualityFlag& flag = summary.flags[0];
  EXPECT_EQ(reason_of(flag), "valeur figée 10 h 55 min");
  EXPECT_EQ(flag.left_out, 132u);
  EXPECT_EQ(keep_line(flag), "14/01/2025 02:00-12:55 température garder");
  EXPECT_EQ(series_of(summary, Quantity::kTemperature).month.count, 156u);
}

// A run found stuck across midnight is taken back out of both days and
// every ten minutes it touched, as if never read; a reading the user kept
// within it stays.
TEST(ReportQuality, AStuckRunAcrossMidnightLeavesNoTrace) {
  // Builds the same twelve hours twice: once with the stuck run, and once with its temperature
  // cells missing, as the model of what must remain when the run is taken out.
  const auto month = [](bool with_run) {
    MonthText text(2025, 1);
    for (int i = 0; i < 144; ++i) {  // 14/01 18:00 to 15/01 05:55
      const int minute = 18 * 60 + i * 5;
      const int day = 14 + minute / 1440;
      const int at = minute % 1440;
      Cells cells = {{"temp", i % 2 == 0 ? "5.0" : "5.1"},
                     {"hum", std::to_string(80 + i % 5)}};
      // Minutes count from midnight of the 14th and go on past 1440, so the run lasts from 22:00
      // to 04:25 the next day: 78 readings.
      const bool in_run = minute >= 22 * 60 && minute < 28 * 60 + 30;
      if (in_run) cells["temp"] = "4.4";
      // The midnight reading stays in both texts, because the edit below keeps it. Without this
      // exception the two months would differ by that one reading.
      if (in_run && !with_run && minute != 24 * 60) cells.erase("temp");
      text.add(day, at, cells);
    }
    return text;
  };
  const MonthText flagged_text = month(true);
  MonthEdits edits;
  edits.readings = {{{local_midnight(2025, 1, 15), flagged_text.column("temp")},
                     ReadingEdit::Action::kKeep,
                     0}};
  const MonthSummary flagged = flagged_text.summary(&edits);
  const MonthSummary without = month(false).summary(&edits);
  ASSERT_EQ(flagged.flag_count, 1u);
  // The kept midnight reading is not left out, hence 77 of 78, but it does not break the run.
  // Split there, the parts would last 115 and 260 minutes, both under six hours, and neither would
  // be flagged.
  EXPECT_EQ(flagged.flags[0].left_out, 77u);
  const Series& a = series_of(flagged, Quantity::kTemperature);
  const Series& b = series_of(without, Quantity::kTemperature);
  // Sums are compared exactly, without tolerance, so taking the run back out must leave no
  // rounding residue. The instants are compared too, since an extreme could have the right value
  // at the wrong time.
  const auto same = [](const Aggregate& x, const Aggregate& y) {
    return x.count == y.count && x.sum == y.sum && x.min.value == y.min.value &&
           x.min.instant == y.min.instant && x.max.value == y.max.value &&
           x.max.instant == y.max.instant && x.last.instant == y.last.instant;
  };
  EXPECT_TRUE(same(a.month, b.month));
  // The month's lowest value is the kept reading itself, which shows that the user's word held
  // inside a flagged run.
  EXPECT_EQ(a.month.min.value, 4.4);
  for (std::size_t day = 0; day < a.days.size(); ++day) {
    EXPECT_TRUE(same(a.days[day], b.days[day])) << "day " << day + 1;
  }
  for (std::size_t at = 0; at < a.buckets.size(); ++at) {
    const Envelope& x = a.buckets[at];
    const Envelope& y = b.buckets[at];
    EXPECT_TRUE(x.count == y.count && x.sum == y.sum && x.min == y.min &&
                x.max == y.max)
        << "ten minutes " << at;
  }
}

// With two suites, a flag names its suite, and so does the line keeping it.
TEST(ReportQuality, AFlagOfTheSecondSuiteNamesIt) {
  // The header is built from its own gateway answer with two suites, since the MonthText of these
  // tests is tied to a single one. The rows are then written by hand, one temperature column for
  // each suite.
  std::string text = compose_header_block(member(
      member(
          parse_document(
              R"({"data":{"ts":0,"conditions":[)"
              R"({"lsid":11,"data_structure_type":1,"txid":1,"temp":50},)"
              R"({"lsid":12,"data_structure_type":1,"txid":2,"temp":50}]}})"),
          "data"),
      "conditions"));
  for (int i = 0; i < 288; ++i) {
    char label[40];
    std::snprintf(label, sizeof label, "14/01/2025 %02d:%02d", i * 5 / 60,
                  i * 5 % 60);
    const char* steady = i % 2 == 0 ? "5.0" : "5.1";
    // The spike goes into the second column alone. The first suite stays quiet, so the one flag
    // has to carry the second suite's label.
    text += std::string(label) + ";" + steady + ";" +
            (i == kAt ? "19.2" : steady) + ";\r\n";
  }
  SummarySink sink({2025, 1});
  MonthlyReader reader({&sink});
  reader.feed(text);
  // The reader is finished before the sink is asked for its summary, so that whatever the reader
  // still holds has reached the sink.
  reader.finish();
  const MonthSummary summary = sink.finish();
  ASSERT_EQ(summary.flags.size(), 1u);
  EXPECT_EQ(summary.flags[0].label, "ISS 2");
  EXPECT_EQ(keep_line(summary.flags[0]),
            "14/01/2025 14:35 ISS 2 température garder");
}

TEST(ReportQuality, TheKeepLineNamesTheReading) {
  MonthText text(2025, 1);
  quiet_day(text, 288, [](int i, Cells& c) { at(i, kAt, c, "temp", "19.2"); });
  const MonthSummary summary = text.summary();
  ASSERT_EQ(summary.flags.size(), 1u);
  EXPECT_EQ(keep_line(summary.flags[0]), "14/01/2025 14:35 température garder");
  // The flag carries the readings on each side, at indexes 174 and 176, both even and so 5.0.
  EXPECT_EQ(summary.flags[0].previous, 5.0);
  EXPECT_EQ(summary.flags[0].next, 5.0);
}

// The months the recorder writes, from the simulated gateway, have no fault
// for the checks to flag.
TEST(ReportQuality, RecordedMonthsHaveNoFlag) {
  const std::filesystem::path folder =
      std::filesystem::path(TEST_FIXTURES) / "report";
  // Binary mode hands the reader the file's line ends unchanged on every platform.
  std::ifstream in(folder / "WLL_2026-12.txt", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // A fixture that cannot be opened reads as an empty string, so this stops the test with a clear
  // cause.
  ASSERT_FALSE(bytes.empty());
  SummarySink sink({2026, 12});
  MonthlyReader reader({&sink});
  reader.feed(bytes);
  reader.finish();
  const MonthSummary summary = sink.finish();
  // Without this, a file from which no observation was read would pass as a month without flags.
  EXPECT_GT(summary.observations, 0u);
  EXPECT_EQ(summary.flag_count, 0u);
  for (const QualityFlag& flag : summary.flags) {
    ADD_FAILURE() << keep_line(flag) << ": " << reason_of(flag);
  }
}

// The kept climate gives back each flag as drawn, its label with its spaces
// and a neighbour it has not.
TEST(ReportQuality, TheKeptClimateKeepsTheFlags) {
  MonthText text(2025, 1);
  quiet_day(text, 288, [](int i, Cells& c) {
    at(i, kAt, c, "temp", "19.2");
    at(i, 10, c, "hum", "103");
    // The stuck run gives a second kind of flag, covering a range, between the humidity fault and
    // the spike in time. It is therefore flags[1], the one given a label with a space below.
    if (i >= 24 && i < 156) c["temp"] = "4.4";
  });
  MonthClimate climate = climate_of(text.summary(), {1, 2});
  ASSERT_EQ(climate.flags.size(), 3u);
  climate.flags[1].label = "ISS 2";
  const std::string lines = compose_climate_lines(climate);
  EXPECT_EQ(parse_climate_lines(lines), std::vector<MonthClimate>{climate});
  // A flag line cut, or one more than announced, spoils the month.
  for (const std::string& spoiled :
       {lines.substr(0, lines.rfind("flag ")),
        lines + lines.substr(lines.rfind("flag "))}) {
    EXPECT_TRUE(parse_climate_lines(spoiled).empty());
  }
}

// A run lists a month's flags on the quality page, links the month page
// there, and keeps the list when the month is not read again.
TEST(ReportQuality, TheRunWritesTheQualityPage) {
  MonthText january(2025, 1);
  quiet_day(january, 288,
            [](int i, Cells& c) { at(i, kAt, c, "temp", "19.2"); });
  MonthText february(2025, 2);
  for (int i = 0; i < 288; ++i) {
    // February has a single steady temperature and nothing to flag, so it shows that a month
    // without flags gets no section on the quality page and no link to it.
    february.add(3, i * 5, {{"temp", i % 2 == 0 ? "6.0" : "6.1"}});
  }
  ProgramFolder folder;
  folder.write("WLL_2025-01.txt", january.text());
  folder.write("WLL_2025-02.txt", february.text());
  RunOptions options = without_input();
  options.arguments = {kReportClockOption, folder.path()};
  RunResult result = run_program(VENTRELLE_REPORT_EXE, options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::string page = folder.read("WLL_qualite.html");
  EXPECT_NE(page.find("<section id=\"m2025-01\">"), std::string::npos);
  EXPECT_EQ(page.find("<section id=\"m2025-02\">"), std::string::npos);
  EXPECT_NE(page.find("<td>14/01/2025 14:35</td><td>température</td>"
                      "<td>19,2\u00a0°C</td><td>avant 5,0\u00a0°C · après "
                      "5,0\u00a0°C</td><td>saut de +14,2\u00a0°C en 5 min "
                      "puis retour</td><td class=\"line\">14/01/2025 14:35 "
                      "température garder</td>"),
            std::string::npos);
  EXPECT_NE(folder.read("WLL_2025-01.html")
                .find("1 relevé est écarté par le <a "
                      "href=\"WLL_qualite.html#m2025-01\">contrôle de "
                      "qualité</a>"),
            std::string::npos);
  EXPECT_EQ(folder.read("WLL_2025-02.html").find("WLL_qualite.html"),
            std::string::npos);
  EXPECT_NE(folder.read("WLL_index.html").find("href=\"WLL_qualite.html\""),
            std::string::npos);

  // February changes; January, not read again, keeps its flag.
  february.add(4, 0, {{"temp", "6.0"}});
  folder.write("WLL_2025-02.txt", february.text());
  result = run_program(VENTRELLE_REPORT_EXE, options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // January's page is not named in the second run's output, yet the quality page must be identical
  // to the first. Its flag therefore has to come from what the first run kept.
  EXPECT_EQ(result.out.find("WLL_2025-01.html"), std::string::npos);
  EXPECT_EQ(folder.read("WLL_qualite.html"), page);
}

}  // namespace
}  // namespace ventrelle::report
