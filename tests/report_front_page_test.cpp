// The front page of a folder whose latest month began yesterday: the latest
// observation, today and yesterday as the kept climate (the month pages'
// figures) has them, charts that cross into the previous month's file, the
// silent station's banner, and the sensors' state.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "format/station_time.h"
#include "report/climate/kept_climate.h"
#include "report/pages/front_page.h"
#include "report/run/command.h"
#include "report/text/text.h"
#include "support/month_text.h"

namespace ventrelle::report {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConditions =
    R"({"lsid":11,"data_structure_type":1,"txid":1,"temp":50,)"
    R"("hum":80,"dew_point":40,)"
    R"("wind_speed_avg_last_10_min":1,)"
    R"("wind_dir_scalar_avg_last_10_min":0,)"
    R"("wind_speed_hi_last_10_min":2,)"
    R"("wind_dir_at_hi_speed_last_10_min":0,"rain_size":2,)"
    R"("rain_rate_last":0,"rainfall_last_24_hr":0,)"
    R"("trans_battery_flag":0,"rainfall_daily":0},)"
    R"({"lsid":12,"data_structure_type":3,)"
    R"("bar_sea_level":30.0,"bar_trend":0})";

using Cells = std::map<std::string, std::string>;

// Every ten minutes, the temperature following the hour, 2 mm of rain on
// the 31st at 10:00; `change` changes the cells of a reading.
// The last day ends at `end` minutes.
std::string month_file(int year, int month, int days, int end,
                       const std::function<void(int, int, Cells&)>& change) {
  test_support::MonthText text(year, month, kConditions);
  for (int day = 1; day <= days; ++day) {
    for (int minute = 0; minute < (day == days ? end : 1440); minute += 10) {
      const int hour = minute / 60;
      const bool wet = month == 12 && day == 31 && hour >= 10;
      const bool morning = month == 1 && day == 2 && hour >= 6;
      Cells cells = {
          {"temp", std::to_string(hour / 2) + "." + std::to_string(day % 10)},
          {"hum", std::to_string(80 + minute / 10 % 5)},
          {"dew_point", "-1.0"},
          {"wind_speed_avg_last_10_min", "10.0"},
          {"wind_dir_scalar_avg_last_10_min", "N"},
          {"wind_speed_hi_last_10_min", hour == 14 ? "40.0" : "20.0"},
          {"wind_dir_at_hi_speed_last_10_min", "NO"},
          {"rain_rate_last", "0.0"},
          {"rainfall_last_24_hr", "2.0"},
          {"trans_battery_flag", "0"},
          {"rainfall_daily", wet       ? "2.0"
                             : morning ? "1.2"
                                       : "0.0"},
          {"bar_sea_level", "1013.0"},
          {"bar_trend", "-1.8"}};
      change(day, minute, cells);
      text.add(day, minute, cells);
    }
  }
  return text.text();
}

class FrontFolder {
 public:
  FrontFolder() {
    std::string pattern =
        (fs::temp_directory_path() / "ventrelle-front-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    path_ = pattern + "/";
  }
  ~FrontFolder() { fs::remove_all(path_); }
  FrontFolder(const FrontFolder&) = delete;
  FrontFolder& operator=(const FrontFolder&) = delete;

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The front page made at `now`.
  std::string front_at(std::int64_t now) const {
    Options options;
    options.paths = {path_};
    options.clock = now;
    run_report(options, path_, path_, "1.0");
    return read("WLL_index.html");
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The text of the section that starts with `heading`.
std::string section(const std::string& page, const std::string& heading) {
  const std::size_t at = page.find("<h2>" + heading);
  if (at == std::string::npos) return {};
  return page.substr(at, page.find("</section>", at) - at);
}

const auto kNoChange = [](int, int, Cells&) {};

// 02/01/2027 20:50, the latest reading of the folder below.
const std::int64_t kLatest = local_midnight(2027, 1, 2) + 20 * 3600 + 50 * 60;

class FrontPage : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("WLL_2026-12.txt", month_file(2026, 12, 31, 1440, kNoChange));
    folder_.write(
        "WLL_2027-01.txt",
        month_file(2027, 1, 2, 20 * 60 + 51, [](int day, int minute, Cells& c) {
          // The rain gauge silent since 16:00 on the 2nd.
          if (day == 2 && minute >= 16 * 60) {
            c.erase("rainfall_daily");
            c.erase("rain_rate_last");
          }
          if (day == 2 && minute == 20 * 60 + 50) {
            c["trans_battery_flag"] = "1";
          }
        }));
  }
  FrontFolder folder_;
};

TEST_F(FrontPage, ShowsTheLatestReadingTodayAndYesterdayAsTheMonthPages) {
  const std::string page = folder_.front_at(kLatest + 120);
  EXPECT_TRUE(has(page, "<title>Le temps maintenant</title>"));
  EXPECT_TRUE(has(page, "<meta http-equiv=\"refresh\" content=\"300\">"));
  EXPECT_TRUE(has(page, "Relevé de 20:50, page faite à 20:52"));
  EXPECT_FALSE(has(page, "Station muette"));
  const std::string now = section(page, "Relevé de 20:50");
  EXPECT_TRUE(has(now, ">10,2\u00a0°C<")) << now;
  EXPECT_TRUE(has(now, "20,0\u00a0km/h du nord-ouest"));
  EXPECT_TRUE(has(now, "↘ en baisse, −1,8\u00a0hPa en 3\u00a0h"));

  // Today and yesterday, the 31st of the previous month's file, as the
  // kept climate the month pages are made from gives them.
  const KeptClimate kept = read_kept_climate(folder_.path() + "WLL_climat.txt");
  ASSERT_EQ(kept.months.size(), 2u);
  ASSERT_EQ(kept.months[1].days.size(), 2u);
  const DayClimate& yesterday = kept.months[1].days[0];
  const DayClimate& today = kept.months[1].days[1];
  const std::string days = section(page, "Aujourd'hui et hier");
  const std::size_t split = days.find("<h3>Hier</h3>");
  ASSERT_NE(split, std::string::npos);
  for (const auto& [day, text] : {std::pair{&today, days.substr(0, split)},
                                  std::pair{&yesterday, days.substr(split)}}) {
    EXPECT_TRUE(has(text, with_unit(day->tx->value, 1, "°C") + " à " +
                              date_time_text(day->tx->instant).substr(11)))
        << text;
    EXPECT_TRUE(has(text, with_unit(day->gust->speed, 1, "km/h")));
  }
  EXPECT_TRUE(has(days, "40,0\u00a0km/h du nord-ouest à 14:00"));

  const std::string rain = section(page, "Pluie");
  EXPECT_TRUE(
      has(rain, "7 derniers jours, aujourd&#39;hui compris</dt><dd>3,2"))
      << rain;
  EXPECT_TRUE(has(rain, "24 dernières heures</dt><dd>2,0"));
}

// The week's charts run from the 27th of the previous month, read from its
// own file, to the end of today.
TEST_F(FrontPage, TheWeekCrossesIntoThePreviousMonthsFile) {
  const std::string page = folder_.front_at(kLatest + 60);
  const std::string week = section(page, "7 derniers jours");
  for (const char* day : {">27/12<", ">31/12<", ">01/01<", ">02/01<"}) {
    EXPECT_TRUE(has(week, day)) << day;
  }
  EXPECT_FALSE(has(week, ">26/12<"));
  // The bar of the 31st's rain, the previous month's.
  EXPECT_TRUE(has(week, "<title>31/12 : 2,0\u00a0mm</title>"));
  const std::string day = section(page, "Dernières 24 heures");
  EXPECT_TRUE(has(day, "par heure"));
  EXPECT_TRUE(has(day, "<title>06:00 à 07:00 : 1,2\u00a0mm</title>"));
  EXPECT_TRUE(has(day, ">18\u00a0h<"));
  // The month's rose so far, in the classes of every page.
  EXPECT_TRUE(has(page, "Rose des vents de janvier 2027 jusqu&#39;ici"));
  EXPECT_TRUE(has(page, "calme : moins de 1,6"));
  EXPECT_LT(page.size(), 300u * 1024);
}

TEST_F(FrontPage, AStationSilentForHoursHasItsBanner) {
  const std::string page = folder_.front_at(kLatest + 2 * 3600 + 10 * 60);
  EXPECT_TRUE(has(page,
                  "Station muette depuis 2 h 10 min</b> : les valeurs "
                  "ci-dessous ne sont plus à jour."));
  EXPECT_TRUE(has(page, "Relevé de 20:50, page faite à 23:00"));
}

TEST_F(FrontPage, SaysTheSensorsState) {
  const std::string sensors =
      section(folder_.front_at(kLatest + 60), "Capteurs");
  EXPECT_TRUE(has(sensors, "Pile faible")) << sensors;
  EXPECT_TRUE(has(sensors, "réception 100\u00a0% sur 24 h"));
  EXPECT_TRUE(has(sensors, "pluviomètre muet depuis 5 h"));
}

// Without the station's own count, the last 24 hours' rain is what the day
// counter rose by, its midnight fall counting from zero.
TEST(FrontPageRain, TheLastDaysRainFromTheDayCounter) {
  const FrontFolder folder;
  folder.write(
      "WLL_2027-01.txt",
      month_file(2027, 1, 2, 20 * 60 + 51, [](int day, int minute, Cells& c) {
        c.erase("rainfall_last_24_hr");
        if (day == 1 && minute >= 22 * 60) {
          c["rainfall_daily"] = "0.8";
        }
      }));
  const std::string rain = section(folder.front_at(kLatest + 60), "Pluie");
  EXPECT_TRUE(has(rain, "24 dernières heures</dt><dd>2,0\u00a0mm")) << rain;
}

// A sensor silent for over a week is told alike whether the run read the
// whole month (it changed) or its last week only (it did not).
TEST(FrontPageSensors, ASilenceOfOverAWeekIsToldAlikeByEitherReading) {
  const FrontFolder folder;
  folder.write("WLL_2027-01.txt",
               month_file(2027, 1, 20, 12 * 60, [](int day, int, Cells& c) {
                 if (day >= 5) c.erase("rainfall_daily");
               }));
  const std::int64_t now = local_midnight(2027, 1, 20) + 12 * 3600;
  const std::string whole = folder.front_at(now);
  const std::string sensors = section(whole, "Capteurs");
  EXPECT_TRUE(has(sensors, "pluviomètre muet depuis plus de 7 j")) << sensors;
  EXPECT_TRUE(folder.front_at(now) == whole);
}

TEST(FrontPageText, TendencyInWords) {
  const struct {
    double change;
    const char* text;
  } kCases[] = {
      {-1.8, "↘ en baisse, −1,8\u00a0hPa en 3\u00a0h"},
      {0.4, "→ stable, +0,4\u00a0hPa en 3\u00a0h"},
      {0, "→ stable, 0,0\u00a0hPa en 3\u00a0h"},
      {0.5, "↗ en hausse, +0,5\u00a0hPa en 3\u00a0h"},
      {3.5, "↑ en forte hausse, +3,5\u00a0hPa en 3\u00a0h"},
      {-4.2, "↓ en forte baisse, −4,2\u00a0hPa en 3\u00a0h"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(tendency_text(c.change), c.text) << c.change;
  }
}

}  // namespace
}  // namespace ventrelle::report
