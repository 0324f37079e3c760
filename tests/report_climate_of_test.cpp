#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "document/document.h"
#include "format/cell_text.h"
#include "format/station_time.h"
#include "recordfile/header_block.h"
#include "report/climate/climate_file.h"
#include "report/climate/climate_of.h"
#include "report/month/month_summary.h"
#include "report/read/monthly_reader.h"
#include "support/climate_months.h"

namespace ventrelle::report {
namespace {

std::string header() { return test_support::outdoor_and_barometer_header(); }

// Cells are the text as it would stand in the file, so a test can put in dashes or absurd values
// as easily as readings. Giving only day and minute leaves an ordinary observation, and a test
// then overrides just the cells it is about.
struct Observation {
  int day;
  int minute;  // of the day, local time
  const char* temp = "5.0";
  const char* wind = "12.0";
  const char* wind_direction = "N";
  const char* gust = "20.0";
  const char* gust_direction = "E";
  const char* solar = "100";
  const char* rain = "0.0";
  const char* pressure = "1005.0";
};

// The order of the cells has to follow the columns of header(), since nothing in the line names
// them. Minute 870 becomes 14:30 in the label.
std::string line_of(const Observation& o) {
  char label[40];
  std::snprintf(label, sizeof label, "%02d/03/2026 %02d:%02d", o.day,
                o.minute / 60, o.minute % 60);
  std::string text = std::string(label) + ';';
  for (const char* cell :
       {o.temp, o.wind, o.wind_direction, o.gust, o.gust_direction, "2",
        o.solar, o.rain, o.pressure}) {
    COMPLCHAMP(text, cell);
    text += ';';
  }
  return text + "\r\n";
}

// Seconds are counted from local midnight, so an hour that the clocks skipped has to be taken off.
// On the 29th, 03:00 is midnight plus 2 hours, while 00:30 is still midnight plus 1800 seconds.
std::int64_t at(int day, int hour, int minute = 0) {
  const std::int64_t midnight =
      local_midnight(2026, 3, static_cast<unsigned>(day));
  // The clocks go forward at 02:00 on the 29th.
  const int lost = day == 29 && hour >= 3 ? 1 : 0;
  return midnight + (hour - lost) * 3600 + minute * 60;
}

// March 2026: the 1st observed all day, the 2nd until 18:30, the 29th (a
// day of 23 hours) all day, every half hour.
TEST(ClimateOf, EachDaysFiguresHoursAndTheMonthsRose) {
  std::string text = header();
  for (int minute = 0; minute < 1440; minute += 30) {
    Observation o{1, minute};
    if (minute == 5 * 60) o.temp = "-2.5";
    if (minute == 14 * 60 + 30) o.temp = "12.0";
    if (minute == 15 * 60) o.gust = "45.1", o.gust_direction = "ONO";
    if (minute == 13 * 60) o.solar = "512";
    // The counter starts again at 20:30: the day keeps what it had counted.
    if (minute == 20 * 60) o.rain = "4.0";
    if (minute == 23 * 60 + 30) o.rain = "3.2";
    if (minute == 3 * 60) o.pressure = "1001.5";
    if (minute == 22 * 60) o.pressure = "1012.0";
    text += line_of(o);
  }
  for (int minute = 0; minute <= 18 * 60 + 30; minute += 30) {
    Observation o{2, minute};
    o.wind = "0.4";
    text += line_of(o);
  }
  for (int minute = 0; minute < 1440; minute += 30) {
    if (minute >= 2 * 60 && minute < 3 * 60) continue;
    Observation o{29, minute};
    o.wind = "55.0";
    o.wind_direction = "SO";
    o.temp = minute == 0 ? "30.5" : "31.0";
    text += line_of(o);
  }
  SummarySink sink({2026, 3});
  MonthlyReader reader({&sink});
  reader.feed(text);
  reader.finish();
  const MonthClimate climate = climate_of(sink.finish(), {1234, 5678});

  EXPECT_EQ(climate.year, 2026);
  EXPECT_EQ(climate.month, 3);
  EXPECT_EQ(climate.source, (files::FileStamp{1234, 5678}));
  ASSERT_EQ(climate.days.size(), 3u);
  const DayClimate& first = climate.days[0];
  EXPECT_EQ(first.day, 1);
  EXPECT_EQ(first.hours_covered, 24);
  EXPECT_EQ(first.hours, 24);
  EXPECT_EQ(first.tn, (DayReading{-2.5, at(1, 5)}));
  EXPECT_EQ(first.tx, (DayReading{12.0, at(1, 14, 30)}));
  EXPECT_NEAR(*first.mean_temperature, (46 * 5.0 - 2.5 + 12.0) / 48, 1e-12);
  EXPECT_EQ(first.rain, 7.2);
  EXPECT_EQ(first.gust, (DayGust{45.1, at(1, 15), 13}));
  EXPECT_EQ(first.solar_max, 512);
  EXPECT_EQ(first.wind_max, 12.0);
  EXPECT_EQ(first.pressure_min, (DayReading{1001.5, at(1, 3)}));
  EXPECT_EQ(first.pressure_max, (DayReading{1012.0, at(1, 22)}));
  EXPECT_TRUE(day_counts(first, DayQuantity::kTemperature));

  EXPECT_EQ(climate.days[1].day, 2);
  EXPECT_EQ(climate.days[1].hours_covered, 19);
  EXPECT_FALSE(day_counts(climate.days[1], DayQuantity::kTemperature));
  EXPECT_EQ(climate.days[1].tx, (DayReading{5.0, at(2, 0)}));

  const DayClimate& short_day = climate.days[2];
  EXPECT_EQ(short_day.day, 29);
  EXPECT_EQ(short_day.hours, 23);
  EXPECT_EQ(short_day.hours_covered, 23);
  EXPECT_EQ(short_day.tn, (DayReading{30.5, at(29, 0)}));
  EXPECT_EQ(short_day.tx, (DayReading{31.0, at(29, 0, 30)}));

  const ClimateCounts counts = counts_of(climate);
  EXPECT_EQ(counts.counted_days, 2);
  EXPECT_EQ(counts.left_out_days, 27);
  EXPECT_EQ(counts.frost_days, 1);
  EXPECT_EQ(counts.hot_days, 1);
  EXPECT_EQ(counts.tropical_nights, 1);
  EXPECT_EQ(counts.rain_days, 1);

  ASSERT_TRUE(climate.rose);
  ClimateRose rose;
  rose.counts[0][2] = 48;   // 12 km/h from the north on the 1st
  rose.counts[10][4] = 46;  // 55 km/h from the south-west on the 29th
  rose.calm = 38;
  rose.total = 132;
  EXPECT_EQ(*climate.rose, rose);
  // What the kept text gives back is the month as drawn.
  EXPECT_EQ(parse_climate_lines(compose_climate_lines(climate)),
            (std::vector<MonthClimate>{climate}));
}

// The outdoor suite silent from noon while the barometer still answers: the
// day is covered by the suite's hours alone, too few for its Tn and Tx.
// A day counts for a quantity by the hours its readings cover: a night
// without temperatures, while the rain counter and the barometer answered,
// takes the day out of the temperature's counts and leaves it in the rain's.
TEST(ClimateOf, ADayCountsForEachQuantityByItsOwnHours) {
  struct Case {
    const char* what;
    int silent_from, silent_to;  // minutes of the day, the last included
    bool whole_suite;            // else only the temperature
    int temperature_hours, rain_hours;
  } const cases[] = {
      {"temperature 02:00-06:30", 2 * 60, 6 * 60 + 30, false, 19, 24},
      {"temperature 02:00-05:30", 2 * 60, 5 * 60 + 30, false, 20, 24},
      {"outdoor suite from noon", 12 * 60, 23 * 60 + 30, true, 12, 12},
  };
  for (const Case& c : cases) {
    std::string text = header();
    for (int minute = 0; minute < 1440; minute += 30) {
      Observation o{10, minute};
      o.temp = minute == 23 * 60 + 30 ? "-1.0" : "5.0";
      o.rain = minute >= 20 * 60 ? "1.2" : "0.0";
      if (minute >= c.silent_from && minute <= c.silent_to) {
        o.temp = "----";
        if (c.whole_suite) {
          o.wind = o.gust = o.solar = o.rain = "----";
          o.wind_direction = o.gust_direction = "----";
        }
      }
      text += line_of(o);
    }
    SummarySink sink({2026, 3});
    MonthlyReader reader({&sink});
    reader.feed(text);
    reader.finish();
    const MonthClimate climate = climate_of(sink.finish(), {});
    ASSERT_EQ(climate.days.size(), 1u) << c.what;
    const DayClimate& day = climate.days[0];
    EXPECT_EQ(day.hours_covered, 24) << c.what;  // the barometer's
    EXPECT_EQ(day.hours_of(DayQuantity::kTemperature), c.temperature_hours)
        << c.what;
    EXPECT_EQ(day.hours_of(DayQuantity::kRain), c.rain_hours) << c.what;
    EXPECT_TRUE(day_counts(day, DayQuantity::kPressure)) << c.what;
    const bool temperature = c.temperature_hours >= 20;
    const bool rain = c.rain_hours >= 20;
    EXPECT_EQ(day_counts(day, DayQuantity::kTemperature), temperature)
        << c.what;
    EXPECT_EQ(day_counts(day, DayQuantity::kRain), rain) << c.what;
    const ClimateCounts counts = counts_of(climate);
    EXPECT_EQ(counts.frost_days, temperature ? 1 : 0) << c.what;
    EXPECT_EQ(rounded_tenths(counts.heating_degree_days), temperature ? 160 : 0)
        << c.what;
    EXPECT_EQ(counts.rain_days, rain ? 1 : 0) << c.what;
    EXPECT_EQ(counts.counted_days, temperature ? 1 : 0) << c.what;
    // What decides it is kept.
    const std::vector<MonthClimate> kept =
        parse_climate_lines(compose_climate_lines(climate));
    ASSERT_EQ(kept.size(), 1u) << c.what;
    EXPECT_EQ(kept[0], climate) << c.what;
  }
}

// Readings no station gives are left out; a file without an outdoor suite
// has days without its figures and no rose.
TEST(ClimateOf, ImplausibleReadingsAndMissingSuites) {
  std::string text = header();
  Observation o{10, 600};
  o.temp = "99.0";
  o.pressure = "700.0";
  o.solar = "5000";
  text += line_of(o);
  SummarySink sink({2026, 3});
  MonthlyReader reader({&sink});
  reader.feed(text);
  reader.finish();
  MonthClimate climate = climate_of(sink.finish(), {});
  ASSERT_EQ(climate.days.size(), 1u);
  EXPECT_EQ(climate.days[0].hours_covered, 1);
  EXPECT_FALSE(climate.days[0].tn || climate.days[0].tx ||
               climate.days[0].mean_temperature || climate.days[0].solar_max ||
               climate.days[0].pressure_min);
  EXPECT_TRUE(climate.days[0].gust);

  const std::string baro_only = compose_header_block(
      member(member(parse_document(R"({"data":{"ts":0,"conditions":[)"
                                   R"({"lsid":12,"data_structure_type":3,)"
                                   R"("bar_sea_level":30.0}]}})"),
                    "data"),
             "conditions"));
  SummarySink baro_sink({2026, 3});
  MonthlyReader baro_reader({&baro_sink});
  baro_reader.feed(baro_only + "10/03/2026 10:00; 1013.2 ;\r\n");
  baro_reader.finish();
  climate = climate_of(baro_sink.finish(), {});
  ASSERT_EQ(climate.days.size(), 1u);
  EXPECT_EQ(climate.days[0].pressure_min->value, 1013.2);
  EXPECT_FALSE(climate.days[0].tn);
  EXPECT_FALSE(climate.rose);
}

// With its anemometer on a transmitter of its own, the suite's gust, rose
// and wind come from that block, its temperature and rain from the first.
TEST(ClimateOf, EachQuantityComesFromTheFirstBlockWithItsReadings) {
  const std::string text = compose_header_block(member(
      member(parse_document(
                 R"({"data":{"ts":0,"conditions":[)"
                 R"({"lsid":7,"data_structure_type":1,"txid":1,"temp":50,)"
                 R"("rainfall_daily":0,"wind_speed_last":null,)"
                 R"("wind_dir_last":null},)"
                 R"({"lsid":8,"data_structure_type":1,"txid":2,)"
                 R"("wind_speed_last":3,"wind_dir_last":90}]}})"),
             "data"),
      "conditions"));
  std::string lines = text;
  for (int hour = 0; hour < 24; ++hour) {
    char label[17];
    std::snprintf(label, sizeof label, "10/03/2026 %02d:00", hour);
    lines += std::string(label) + "; 5.0 ; 0.0 ; ---- ; ---- ; " +
             (hour == 15 ? "46.7" : "10.0") + " ; E ;\r\n";
  }
  SummarySink sink({2026, 3});
  MonthlyReader reader({&sink});
  reader.feed(lines);
  reader.finish();
  const MonthSummary summary = sink.finish();
  ASSERT_EQ(summary.blocks.size(), 2u);
  EXPECT_EQ(summary.feeding(Quantity::kTemperature), &summary.blocks[0]);
  EXPECT_EQ(summary.feeding(Quantity::kGust), &summary.blocks[1]);
  EXPECT_EQ(figures_of(summary)[MonthFigure::kGust], 46.7);
  const MonthClimate climate = climate_of(summary, {});
  ASSERT_EQ(climate.days.size(), 1u);
  ASSERT_TRUE(climate.days[0].gust);
  EXPECT_EQ(climate.days[0].gust->speed, 46.7);
  EXPECT_TRUE(day_counts(climate.days[0], DayQuantity::kGust));
  EXPECT_TRUE(day_counts(climate.days[0], DayQuantity::kTemperature));
  ASSERT_TRUE(climate.rose);
  EXPECT_EQ(climate.rose->total, 24u);
}

// The day's highest mean wind, UV index and rain rate, which only the
// records read, are kept whatever hours they cover.
TEST(ClimateOf, TheDaysHighestMeanWindUvAndRainRate) {
  const std::string header = compose_header_block(member(
      member(parse_document(R"({"data":{"ts":0,"conditions":[)"
                            R"({"lsid":7,"data_structure_type":1,"txid":1,)"
                            R"("temp":50,"wind_speed_avg_last_10_min":1,)"
                            R"("rain_rate_hi":0,)"
                            R"("uv_index":0}]}})"),
             "data"),
      "conditions"));
  std::string lines = header;
  for (int hour = 10; hour < 13; ++hour) {
    char label[17];
    std::snprintf(label, sizeof label, "10/03/2026 %02d:00", hour);
    lines +=
        std::string(label) + (hour == 11 ? "; 5.0 ; 21.6 ; 42.4 ; 3.1 ;\r\n"
                                         : "; 5.0 ; 10.0 ; 0.0 ; 2.0 ;\r\n");
  }
  SummarySink sink({2026, 3});
  MonthlyReader reader({&sink});
  reader.feed(lines);
  reader.finish();
  const MonthClimate climate = climate_of(sink.finish(), {});
  ASSERT_EQ(climate.days.size(), 1u);
  EXPECT_EQ(climate.days[0].wind_max, 21.6);
  EXPECT_EQ(climate.days[0].rain_rate_max, 42.4);
  EXPECT_EQ(climate.days[0].uv_max, 3.1);
  EXPECT_EQ(parse_climate_lines(compose_climate_lines(climate)),
            (std::vector<MonthClimate>{climate}));
}

}  // namespace
}  // namespace ventrelle::report
