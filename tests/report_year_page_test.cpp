#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "format/station_time.h"
#include "report/pages/climate_section.h"
#include "report/pages/records_page.h"
#include "report/pages/year_charts.h"
#include "report/pages/year_page.h"
#include "support/climate_months.h"

namespace ventrelle::report {
namespace {

using test_support::at;

// A whole month of the same day: Tn at 05:00, Tx at 14:00, a 30 km/h gust
// from the north at 13:00.
MonthClimate whole_month(int year, int month, double tn, double tx,
                         double rain) {
  MonthClimate result;
  result.year = year;
  result.month = month;
  for (int d = 1; d <= days_in_month(year, month); ++d) {
    DayClimate day;
    day.day = d;
    day.hours_covered = 24;
    day.tn = DayReading{tn, at(year, month, d, 5)};
    day.tx = DayReading{tx, at(year, month, d, 14)};
    day.mean_temperature = (tn + tx) / 2;
    day.rain = rain;
    day.gust = DayGust{30, at(year, month, d, 13), 0};
    result.days.push_back(day);
  }
  return result;
}

DayClimate& day_of(MonthClimate& month, int day) {
  for (DayClimate& d : month.days) {
    if (d.day == day) return d;
  }
  throw std::logic_error("no such day");
}

void set_temperatures(MonthClimate& month, int day, double tn, double tx) {
  DayClimate& d = day_of(month, day);
  d.tn->value = tn;
  d.tx->value = tx;
}

// 2025, worked out by hand below, and July 2024 as its past.
std::vector<MonthClimate> recorded_months() {
  MonthClimate july_2024 = whole_month(2024, 7, 14, 22, 1);

  // January 2025: Tn 2, Tx 8, dry, but for:
  MonthClimate january = whole_month(2025, 1, 2, 8, 0);
  set_temperatures(january, 5, -3.6, -0.4);  // frost, ice day; DJU 20
  set_temperatures(january, 6, 0, 4);        // frost (threshold); DJU 16
  day_of(january, 10).rain = 12.4;           // rain day
  day_of(january, 11).rain = 1;              // rain day (threshold)
  day_of(january, 12).rain = 0.9;            // not a rain day
  // Five hours missing: not counted, yet its -8 and its rain stand.
  set_temperatures(january, 20, -8, 1);
  day_of(january, 20).rain = 3;
  day_of(january, 20).hours_covered = 19;
  day_of(january, 25).gust = DayGust{95, at(2025, 1, 25, 13), 4};
  january.days.erase(january.days.begin() + 14);  // the 15th: no reading

  // July 2025: Tn 15, Tx 24, dry, but for:
  MonthClimate july = whole_month(2025, 7, 15, 24, 0);
  set_temperatures(july, 3, 15, 25);    // summer day (threshold)
  set_temperatures(july, 4, 15, 30);    // summer, hot day (threshold)
  set_temperatures(july, 5, 20, 31.5);  // summer, hot, tropical night
  set_temperatures(july, 9, 15, 24.9);  // not a summer day
  day_of(july, 8).rain = 25.6;
  return {july_2024, january, july};
}

std::string::size_type count_of(const std::string& text,
                                const std::string& part) {
  std::string::size_type count = 0;
  for (auto at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

std::string between(const std::string& text, const std::string& from,
                    const std::string& to) {
  const auto start = text.find(from);
  if (start == std::string::npos) return {};
  const auto end = text.find(to, start);
  return text.substr(start, end == std::string::npos ? end : end - start);
}

// The relative luminance of "#rrggbb".
double luminance(const std::string& hex) {
  double sum = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double c = std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) / 255.0;
    sum += weights[i] *
           (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

// On a dark page, the rain calendar's classes grow brighter with the rain,
// so that the wettest days stand out most, and each stands out from the
// page's background.
TEST(YearPage, DarkRainCalendarBrightensWithTheRain) {
  const std::string style = calendar_style();
  const std::string dark =
      style.substr(style.find("prefers-color-scheme:dark"));
  const std::regex rain(R"(\.p([0-9])\{--c:(#[0-9a-f]{6})\})");
  std::vector<double> levels;
  for (std::sregex_iterator at(dark.begin(), dark.end(), rain), end; at != end;
       ++at) {
    levels.push_back(luminance((*at)[2]));
  }
  ASSERT_EQ(levels.size(), 6u);
  const double background = luminance("#14191e");
  for (std::size_t i = 1; i < levels.size(); ++i) {
    EXPECT_GT(levels[i], levels[i - 1]) << "class " << i;
  }
  // The wettest at a contrast of 7 or more with the page.
  EXPECT_GE((levels.back() + 0.05) / (background + 0.05), 7);
}

TEST(YearPage, YearsCountsAndExtremesCheckedByHand) {
  const std::vector<MonthClimate> months = recorded_months();
  const std::string page =
      compose_year_page(2025, months, {"1.0.0", {2024, 2025}, std::nullopt});
  // January: Tn (27 x 2 - 3.6) / 29 = 1.74, Tx (27 x 8 - 0.4 + 4) / 29 =
  // 7.57; rain 12.4 + 1 + 0.9 and the 20th's 3, which its counter gave
  // though the day is left out; frost 2 (the 20th's -8 left out with its
  // day), ice 1, rain days 3, of 5 mm and more 1, of 10 mm 1; the 25th's
  // 95 km/h gust a day of strong wind; DJU 27 x 13 + 20 + 16 = 387, to the
  // tenth as on the month's page, none to cool. No earlier January.
  EXPECT_NE(page.find("<td>1,7</td><td>7,6</td><td>-8,0 <span "
                      "class=\"at\">le 20</span></td><td>8,0 <span "
                      "class=\"at\">le 1er</span></td><td>17,3</td>"
                      "<td>387,0</td><td>0,0</td><td>–</td><td>–</td>"),
            std::string::npos);
  EXPECT_NE(page.find("janvier</a></th>"
                      "<td>2</td><td>0</td><td>0</td><td>1</td><td>0</td>"
                      "<td>0</td><td>0</td><td>0</td><td>3</td><td>1</td>"
                      "<td>1</td><td>1</td><td>0</td></tr>"),
            std::string::npos);
  // July: Tn 470 / 31 = 15.16, Tx 759.4 / 31 = 24.50; summer 3, hot 2,
  // tropical 1, rain days 1 (25.6 mm: of 5 and 10 mm too). To cool: 27 x 1.5
  // + 2 + 4.5 + 7.75 + 1.95 = 56.7. Mean (470 + 759.4) / 62 = 19.83 against
  // July 2024's 18: +1.8 °C, and 25.6 mm against 31: 83 %.
  EXPECT_NE(page.find("<td>15,2</td><td>24,5</td><td>15,0 <span "
                      "class=\"at\">le 1er</span></td><td>31,5 <span "
                      "class=\"at\">le 5</span></td><td>25,6</td>"
                      "<td>0,0</td><td>56,7</td><td>+1,8</td><td>83 %</td>"),
            std::string::npos);
  EXPECT_NE(page.find("juillet</a></th>"
                      "<td>0</td><td>0</td><td>0</td><td>0</td><td>3</td>"
                      "<td>2</td><td>0</td><td>1</td><td>1</td><td>1</td>"
                      "<td>1</td><td>0</td><td>0</td></tr>"),
            std::string::npos);
  // The year over its 60 counted days: Tn 520.4 / 60, Tx 979 / 60.
  const std::string year_rows = between(page, "<tfoot>", "</section>");
  EXPECT_NE(year_rows.find("<td>8,7</td><td>16,3</td><td>-8,0 <span "
                           "class=\"at\">le 20/01</span></td><td>31,5 <span "
                           "class=\"at\">le 05/07</span></td><td>42,9</td>"
                           "<td>387,0</td><td>56,7</td>"),
            std::string::npos);
  EXPECT_NE(year_rows.find("</th><td>2</td><td>0</td><td>0</td><td>1</td>"
                           "<td>3</td><td>2</td><td>0</td><td>1</td><td>4</td>"
                           "<td>2</td><td>2</td><td>1</td><td>0</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("2 jours laissés de côté"), std::string::npos);
}

TEST(YearPage, LinksCalendarsAndCharts) {
  const std::vector<MonthClimate> months = recorded_months();
  const std::string page = compose_year_page(
      2025, months, {"1.0.0", {2024, 2025, 2026}, YearMonth{2026, 1}});
  for (const char* link :
       {"href=\"WLL_2024.html\" rel=\"prev\"",
        "href=\"WLL_2026.html\" rel=\"next\"", "href=\"WLL_index.html\"",
        "href=\"WLL_records.html\"", "href=\"WLL_2025-01.html\"",
        "href=\"WLL_2025-07.html\""}) {
    EXPECT_NE(page.find(link), std::string::npos) << link;
  }
  EXPECT_EQ(page.find("WLL_2025-02.html"), std::string::npos);
  // Two calendars of every day of the year, the 15th of January without a
  // reading in both, the 20th pale; no script, nothing from outside.
  EXPECT_EQ(count_of(page, "<rect class=\""), 2u * 365);
  EXPECT_NE(page.find("15 janvier : pas de relevé"), std::string::npos);
  EXPECT_NE(page.find("20 janvier : moyenne -3,5\u00A0°C (Tn -8,0, Tx 1,0), "
                      "journée incomplète"),
            std::string::npos);
  EXPECT_NE(page.find("8 juillet : 25,6\u00A0mm"), std::string::npos);
  EXPECT_EQ(count_of(page, "cell p5"), 1u);  // 25.6 mm, the only day >= 20
  // 2024's and 2025's rain, a line each.
  EXPECT_NE(page.find("2024 : 31,0\u00A0mm"), std::string::npos);
  EXPECT_NE(page.find("2025 : 42,9\u00A0mm"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), page.find("http://www.w3.org/2000/svg"));
  // The months in any order make the same page.
  const std::vector<MonthClimate> reversed(months.rbegin(), months.rend());
  EXPECT_EQ(
      compose_year_page(2025, reversed,
                        {"1.0.0", {2024, 2025, 2026}, YearMonth{2026, 1}}),
      page);
}

TEST(YearPage, InProgressMonthAndFirstYear) {
  std::vector<MonthClimate> months = {whole_month(2026, 1, 1, 5, 0)};
  months[0].days.resize(10);
  ClimateRose rose;
  rose.counts[2][1] = 30;
  rose.calm = 10;
  rose.total = 40;
  months[0].rose = rose;
  const std::string page =
      compose_year_page(2026, months, {"1.0.0", {2026}, YearMonth{2026, 1}});
  // Only the ten days so far: nothing of the days not yet come.
  EXPECT_EQ(count_of(page, "<rect class=\""), 2u * 10);
  EXPECT_NE(page.find("(en cours)"), std::string::npos);
  EXPECT_EQ(page.find("rel=\"prev\""), std::string::npos);
  EXPECT_EQ(page.find("rel=\"next\""), std::string::npos);
  EXPECT_NE(page.find("Rose des vents de l&#39;année 2026</figcaption>"),
            std::string::npos);
  EXPECT_NE(page.find("Calme : 25,0 % du temps."), std::string::npos);
}

TEST(RecordsPage, AllTimeAndPerMonthCheckedByHand) {
  const std::string page =
      compose_records_page(recorded_months(), std::nullopt, "1.0.0");
  const std::string all = between(page, "<h2>Tous les temps", "</table>");
  for (const char* row : {
           "Température la plus haute</th><td>31,5\u00A0°C</td><td><a "
           "href=\"WLL_2025-07.html\">05/07/2025 à 14:00</a>",
           "Température la plus basse</th><td>-8,0\u00A0°C</td><td><a "
           "href=\"WLL_2025-01.html\">20/01/2025 à 05:00</a>",
           "Rafale la plus forte</th><td>95,0\u00A0km/h (E)</td><td><a "
           "href=\"WLL_2025-01.html\">25/01/2025 à 13:00</a>",
           "Jour le plus pluvieux</th><td>25,6\u00A0mm</td><td><a "
           "href=\"WLL_2025-07.html\">08/07/2025</a>",
           // Among complete months: January misses two days, not in a row.
           "Mois le plus pluvieux</th><td>31,0\u00A0mm</td><td><a "
           "href=\"WLL_2024-07.html\">juillet 2024</a>",
           "Mois le plus sec</th><td>17,3\u00A0mm</td><td><a "
           "href=\"WLL_2025-01.html\">janvier 2025</a>",
           "Pression la plus haute</th><td>–</td>",
           // (50.4 + 219.6) / 58 = 4.66.
           "Mois le plus froid (moyenne)</th><td>4,7\u00A0°C</td><td><a "
           "href=\"WLL_2025-01.html\">janvier 2025</a>",
       }) {
    EXPECT_NE(all.find(row), std::string::npos) << row;
  }
  const std::string july = between(page, "<h2>Records de juillet", "</table>");
  EXPECT_NE(july.find("Mois le plus sec</th><td>25,6\u00A0mm</td><td><a "
                      "href=\"WLL_2025-07.html\">juillet 2025</a>"),
            std::string::npos);
  EXPECT_NE(july.find("Mois le plus froid (moyenne)</th><td>18,0\u00A0°C"),
            std::string::npos);
  EXPECT_NE(page.find("<h2>Records de janvier"), std::string::npos);
  EXPECT_EQ(page.find("Records de février"), std::string::npos);
  EXPECT_NE(page.find("href=\"WLL_index.html\""), std::string::npos);
  EXPECT_NE(compose_records_page({}, std::nullopt, "<b>&")
                .find("ventrelle-report &lt;b&gt;&amp;."),
            std::string::npos);
}

// The month page's part of the climate: its section and its tableau.
std::string climate_of_page(YearMonth month,
                            std::span<const MonthClimate> months,
                            std::optional<YearMonth> in_progress) {
  return month_climate_section(month, months, in_progress) +
         month_climate_tableau(month, months, in_progress);
}

TEST(ClimateSection, CountsRankAnomalyAndTableau) {
  const std::vector<MonthClimate> months = recorded_months();
  const std::string july = climate_of_page({2025, 7}, months, std::nullopt);
  for (const char* part :
       {"jours d'été (Tx\u00A0≥\u00A025\u00A0°C) : <b>3</b>",
        "jours de forte chaleur (Tx\u00A0≥\u00A030\u00A0°C) : <b>2</b>",
        "nuits tropicales (Tn\u00A0≥\u00A020\u00A0°C) : <b>1</b>",
        "Mois de juillet le plus sec sur 2",
        "Mois de juillet le plus chaud sur 2",
        "+1,8 °C et 83 % de la pluie de votre mois de juillet précédent",
        "href=\"WLL_2025.html\"", "href=\"WLL_records.html\"",
        // Saturday the 5th: Tn, Tx, their mean, rain, gust, its direction,
        // its time.
        "<tr><th><span class=\"wd\">sam.</span> 5</th><td>20,0</td><td "
        "class=\"at\">05:00</td><td>31,5</td>"
        "<td class=\"at\">14:00</td><td>25,8</td><td>0,0</td><td>30,0</td>"
        "<td>N</td><td class=\"at\">13:00</td><td>–</td></tr>"}) {
    EXPECT_NE(july.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(count_of(between(july, "<tbody>", "</tbody>"), "<tr>"), 31u);

  const std::string january = climate_of_page({2025, 1}, months, std::nullopt);
  EXPECT_NE(january.find("DJU de chauffage (base 18\u00A0°C) : <b>387,0</b>"),
            std::string::npos);
  EXPECT_NE(january.find("2 jours laissés de côté"), std::string::npos);
  EXPECT_NE(
      january.find("<tr><th><span class=\"wd\">mer.</span> 15</th><td colspan"),
      std::string::npos);
  EXPECT_NE(january.find("<tr><th><span class=\"wd\">lun.</span> 20*</th>"),
            std::string::npos);
  // No earlier January: neither rank nor anomaly.
  EXPECT_EQ(january.find("précédent"), std::string::npos);
  EXPECT_EQ(january.find("le plus"), std::string::npos);

  // In progress: counted, but not ranked nor compared.
  const std::string running =
      climate_of_page({2025, 7}, months, YearMonth{2025, 7});
  EXPECT_NE(running.find("<b>3</b>"), std::string::npos);
  EXPECT_EQ(running.find("précédent"), std::string::npos);
  // With two earlier Julys, it says it rests on two.
  std::vector<MonthClimate> three = months;
  for (const MonthClimate& m : months) {
    if (m.month == 7 && m.year == 2024) {
      three.push_back(m);
      three.back().year = 2023;
    }
  }
  std::sort(three.begin(), three.end(),
            [](const MonthClimate& a, const MonthClimate& b) {
              return YearMonth{a.year, a.month} < YearMonth{b.year, b.month};
            });
  EXPECT_NE(climate_of_page({2025, 7}, three, std::nullopt)
                .find("de vos 2 mois de juillet précédents"),
            std::string::npos);
  EXPECT_EQ(climate_of_page({2023, 7}, months, std::nullopt), "");

  // Up to the 18th: no row for the days to come, nor for the decade not
  // begun.
  std::vector<MonthClimate> to_18th = months;
  to_18th[2].days.resize(18);
  const std::string early =
      month_climate_tableau({2025, 7}, to_18th, YearMonth{2025, 7});
  EXPECT_EQ(count_of(between(early, "<tbody>", "</tbody>"), "<tr>"), 18u);
  EXPECT_NE(early.find("<th>Du 11 au 20</th>"), std::string::npos);
  EXPECT_EQ(early.find("Du 21"), std::string::npos);
  // Once the month has ended, its days without a reading are rows of their
  // own.
  const std::string ended =
      month_climate_tableau({2025, 7}, to_18th, std::nullopt);
  EXPECT_EQ(count_of(between(ended, "<tbody>", "</tbody>"), "<tr>"), 31u);
  EXPECT_NE(ended.find("<th>Du 21 au 31</th><td>–</td>"), std::string::npos);
}

// edge_february's tableau, each figure worked out by hand.
TEST(ClimateSection, TheTableauOfAMonthAtItsEdges) {
  const std::vector<MonthClimate> months = {test_support::edge_february()};
  const std::string page = climate_of_page({2026, 2}, months, std::nullopt);
  const std::string nb = "\u00A0";
  const std::string parts[] = {
      // Sunday the 1st: (-5 + 3) / 2 = -1; no radiation.
      std::string("<tr><th><span class=\"wd\">dim.</span> 1er</th>"
                  "<td>-5,0</td><td class=\"at\">05:00</td><td>3,0</td>"
                  "<td class=\"at\">14:00</td><td>-1,0</td><td>0,0</td>"
                  "<td>30,0</td><td>N</td><td class=\"at\">13:00</td>"
                  "<td>–</td></tr>"),
      "<th><span class=\"wd\">sam.</span> 28</th>",
      // Tn -17.8 / 10, Tx 52.1 / 10, Tm 34.3 / 20; 29.8 mm.
      "<tr class=\"decade\"><th>Du 1er au 10</th><td>-1,8</td><td></td>"
      "<td>5,2</td><td></td><td>1,7</td><td>29,8</td>"
      "<td colspan=\"4\"></td></tr>",
      // Tm 184.9 / 20 = 9.245.
      "<tr class=\"decade\"><th>Du 11 au 20</th><td>5,1</td><td></td>"
      "<td>13,4</td><td></td><td>9,2</td><td>0,5</td>",
      "<tr class=\"decade\"><th>Du 21 au 28</th><td>2,0</td><td></td>"
      "<td>8,0</td><td></td><td>5,0</td><td>0,2</td>",
      // Tn 49.2 / 28, Tx 250 / 28, Tm 299.2 / 56; 30.5 mm.
      "<tr class=\"month\"><th>Mois</th><td>1,8</td><td></td><td>8,9</td>"
      "<td></td><td>5,3</td><td>30,5</td>",
      "<tr class=\"extremes\"><th>Extrêmes</th><td>-10,0</td>"
      "<td class=\"at\">le 3</td><td>35,0</td><td class=\"at\">le 13</td>"
      "<td></td><td>10,0 <span class=\"at\">le 7</span></td>"
      "<td>100,0</td><td>N</td><td class=\"at\">le 11</td><td></td></tr>",
      "jours de forte gelée (Tn" + nb + "≤" + nb + "−5" + nb +
          "°C)\u00A0: 3\u00A0;",
      "jours de très forte chaleur (Tx" + nb + "≥" + nb + "35" + nb +
          "°C)\u00A0: 1\u00A0;",
      "jours de pluie (RR" + nb + "≥" + nb + "10" + nb + "mm)\u00A0: 1\u00A0;",
      "jours de tempête (rafale" + nb + "≥" + nb + "100" + nb +
          "km/h)\u00A0: 1\u00A0;",
      "<li>jours de vent fort (rafale" + nb + "≥" + nb + "58" + nb +
          "km/h) : <b>3</b></li>",
      "DJU de chauffage (base 18" + nb +
          "°C)\u00A0: 370,9\u00A0; "
          "DJU de climatisation (base 18" +
          nb + "°C)\u00A0: 16,5.",
      "<li>DJU de climatisation (base 18" + nb + "°C) : <b>16,5</b></li>",
      "Tm = (Tn + Tx) / 2", "RR : hauteur de pluie du jour, en mm"};
  for (const std::string& part : parts) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(count_of(between(page, "<tbody>", "</tbody>"), "<tr>"), 28u);

  // Without an anemometer, its counts are not zero but unknown.
  std::vector<MonthClimate> calm = months;
  for (DayClimate& day : calm[0].days) day.gust.reset();
  EXPECT_NE(climate_of_page({2026, 2}, calm, std::nullopt)
                .find("jours de tempête (rafale" + nb + "≥" + nb + "100" + nb +
                      "km/h) : <b>–</b>"),
            std::string::npos);
}

// A night without temperatures while the rain counter answered: the day is
// marked and left out of the temperature's counts and ranks, not the rain's.
TEST(ClimateSection, ADayCountsForTheQuantitiesItsReadingsCover) {
  std::vector<MonthClimate> months = recorded_months();
  MonthClimate& july = months[2];
  set_temperatures(july, 10, 19.5, 40);  // a frost-free hot day, were it seen
  day_of(july, 10).rain = 2;
  day_of(july, 10)
      .hours_without[static_cast<std::size_t>(DayQuantity::kTemperature)] = 5;
  const std::string page = climate_of_page({2025, 7}, months, std::nullopt);
  for (const char* part :
       {"jours de forte chaleur (Tx\u00A0≥\u00A030\u00A0°C) : <b>2</b>",
        "jours de pluie (RR\u00A0≥\u00A01\u00A0mm) : <b>2</b>",
        "<tr><th><span class=\"wd\">jeu.</span> 10*</th>",
        "1 jour laissé de côté"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  // Four such days in a row take the month out of the temperature's ranks.
  for (const int d : {11, 12, 13}) {
    day_of(july, d)
        .hours_without[static_cast<std::size_t>(DayQuantity::kTemperature)] = 5;
  }
  EXPECT_FALSE(month_complete(july, std::nullopt, DayQuantity::kTemperature));
  EXPECT_TRUE(month_complete(july, std::nullopt, DayQuantity::kRain));
  EXPECT_FALSE(
      rank_of({2025, 7}, months, RankedBy::mean_temperature, std::nullopt));
  EXPECT_TRUE(rank_of({2025, 7}, months, RankedBy::rain, std::nullopt));
}

TEST(ClimateSection, LastDaysWithoutReadingAreLeftOutOnceTheMonthHasEnded) {
  std::vector<MonthClimate> months = recorded_months();
  months[2].days.resize(28);  // July 2025 up to the 28th
  EXPECT_NE(month_climate_section({2025, 7}, months, std::nullopt)
                .find("3 jours laissés de côté"),
            std::string::npos);
  EXPECT_NE(compose_year_page(2025, months, {"1", {2024, 2025}, std::nullopt})
                .find("5 jours laissés de côté"),  // and January's 2
            std::string::npos);
  // Still in progress: its days to come are not missing.
  EXPECT_EQ(month_climate_section({2025, 7}, months, YearMonth{2025, 7})
                .find("laissé"),
            std::string::npos);
}

// January 2025 of days whose (Tn + Tx) / 2 is exactly 4,15, a half its
// doubles round either way: (0,1 + 8,2) / 2 is just below 4,15, (0,3 + 8,0)
// / 2 just above; the other days Tn 2, Tx 8.
std::vector<MonthClimate> halves() {
  MonthClimate january = whole_month(2025, 1, 2, 8, 0);
  set_temperatures(january, 1, 0.1, 8.2);
  set_temperatures(january, 2, 0.3, 8.0);
  set_temperatures(january, 4, 0.7, 7.6);
  set_temperatures(january, 3, 10, 17);  // DJU 4,5
  return {january};
}

TEST(ClimateFigures, ExactHalvesShowAlikeOnEveryPage) {
  const std::vector<MonthClimate> months = halves();
  const std::string month = climate_of_page({2025, 1}, months, std::nullopt);
  for (const char* row :
       {"<tr><th><span class=\"wd\">mer.</span> 1er</th><td>0,1</td><td "
        "class=\"at\">05:00</td><td>8,2</td>"
        "<td class=\"at\">14:00</td><td>4,2</td>",
        "<tr><th><span class=\"wd\">jeu.</span> 2</th><td>0,3</td><td "
        "class=\"at\">05:00</td><td>8,0</td>"
        "<td class=\"at\">14:00</td><td>4,2</td>"}) {
    EXPECT_NE(month.find(row), std::string::npos) << row;
  }
  // 27 x 13 + 3 x 13,85 + 4,5 = 397,05: up to 397,1 on both pages.
  EXPECT_NE(month.find("DJU de chauffage (base 18\u00A0°C) : <b>397,1</b>"),
            std::string::npos);
  EXPECT_NE(
      month.find("DJU de chauffage (base 18\u00A0°C)\u00A0: 397,1\u00A0;"),
      std::string::npos);
  const std::string year =
      compose_year_page(2025, months, {"1", {2025}, std::nullopt});
  EXPECT_EQ(count_of(year, "<td>397,1</td>"), 2u);  // January and the year
  EXPECT_NE(year.find("2 janvier : moyenne 4,2\u00A0°C"), std::string::npos);
  EXPECT_NE(year.find("1 janvier : moyenne 4,2\u00A0°C"), std::string::npos);
}

// The class of the calendar cell whose tooltip starts with `tip`.
std::string class_of_cell(const std::string& page, const std::string& tip) {
  const auto title = page.find("<title>" + tip);
  if (title == std::string::npos) return "no cell " + tip;
  const auto rect = page.rfind("<rect class=\"", title);
  const auto from = rect + std::string("<rect class=\"").size();
  return page.substr(from, page.find('"', from) - from);
}

TEST(YearPage, CalendarColoursADayByTheValueItsTooltipShows) {
  struct Case {
    int day;
    double tn, tx, rain;
    const char* temperature_class;  // the legend's, edges going up
    const char* rain_class;
  } const cases[] = {
      {1, 0, 9.9, 0, "cell t4", "cell p0"},        // 4,95 shows 5,0: 5 à 10
      {2, 0, 9.8, 0.1, "cell t3", "cell p1"},      // 4,9: 0 à 5; moins de 1
      {3, 0, 10, 1, "cell t4", "cell p2"},         // 5,0; 1 mm: 1 à 5 mm
      {4, -10.1, 0.1, 0.9, "cell t2", "cell p1"},  // -5,0: −5 à 0
      {5, -10.1, 0, 5, "cell t1", "cell p3"},      // -5,05 shows -5,1
      {6, 19.9, 20, 20, "cell t7", "cell p5"},     // 19,95 shows 20,0
      {7, -0.1, 0, 4.9, "cell t2", "cell p2"},     // -0,05 shows -0,1
  };
  MonthClimate march = whole_month(2025, 3, 2, 8, 0);
  for (const Case& c : cases) {
    set_temperatures(march, c.day, c.tn, c.tx);
    day_of(march, c.day).rain = c.rain;
  }
  const std::vector<MonthClimate> months = {march};
  const std::string page =
      compose_year_page(2025, months, {"1", {2025}, std::nullopt});
  for (const Case& c : cases) {
    const std::string tip = std::to_string(c.day) + " mars : ";
    EXPECT_EQ(class_of_cell(page, tip + "moyenne"), c.temperature_class)
        << c.day;
    EXPECT_EQ(class_of_cell(page, tip + french(c.rain, 1)), c.rain_class)
        << c.day;
  }
  EXPECT_NE(page.find("1 mars : moyenne 5,0\u00A0°C"), std::string::npos);
}

// Julys whose means differ by less than the tenth they show.
std::vector<MonthClimate> close_julys(int count) {
  std::vector<MonthClimate> months;
  for (int i = 0; i < count; ++i) {
    // 4,15 exactly, then 4,2; every year 31 mm.
    months.push_back(whole_month(2020 + i, 7, i == 0 ? 0.1 : 0.2, 8.2, 1));
  }
  return months;
}

TEST(RecordsPage, ATieOnTheValueShownIsMarked) {
  struct Case {
    int julys;
    const char* coldest;
  } const cases[] = {
      {1, "juillet 2020</a>"},
      {2,
       "juillet 2020</a>, à égalité avec <a href=\"WLL_2021-07.html\">"
       "juillet 2021</a>"},
      {3,
       "juillet 2020</a>, à égalité avec <a href=\"WLL_2021-07.html\">"
       "juillet 2021</a> et <a href=\"WLL_2022-07.html\">juillet 2022</a>"},
      {5, "juillet 2020</a>, à égalité avec 4 autres mois"},
  };
  for (const Case& c : cases) {
    const std::string page =
        compose_records_page(close_julys(c.julys), std::nullopt, "1");
    const std::string all = between(page, "<h2>Tous les temps", "</table>");
    EXPECT_NE(all.find("Mois le plus froid (moyenne)</th><td>4,2\u00A0°C"
                       "</td><td><a href=\"WLL_2020-07.html\">" +
                       std::string(c.coldest) +
                       // The last July is within the year.
                       " <span class=\"recent\">(récent)</span></td>"),
              std::string::npos)
        << c.julys << all;
    EXPECT_NE(all.find("Mois le plus chaud (moyenne)</th><td>4,2\u00A0°C"),
              std::string::npos);
  }
  // A reading on two days: the first holds the record, the other is named.
  std::vector<MonthClimate> months = recorded_months();
  set_temperatures(months[2], 20, 15, 31.5);
  const std::string page = compose_records_page(months, std::nullopt, "1");
  EXPECT_NE(page.find("05/07/2025 à 14:00</a>, à égalité avec le <a "
                      "href=\"WLL_2025-07.html\">20/07/2025</a>"),
            std::string::npos);
}

TEST(ClimateSection, RanksTieOnTheValueShown) {
  const std::vector<MonthClimate> months = close_julys(2);
  for (const int year : {2020, 2021}) {
    const std::string section =
        month_climate_section({year, 7}, months, std::nullopt);
    EXPECT_NE(section.find("Mois de juillet le plus chaud sur 2 (à égalité)"),
              std::string::npos)
        << year;
  }
}

TEST(ClimateSection, TheMonthsRainIsEveryDaysAsItsNoteSays) {
  const std::string january =
      climate_of_page({2025, 1}, recorded_months(), std::nullopt);
  // 12,4 + 1 + 0,9 and the 20th's 3 mm: a day left out of the means and
  // counts still adds the rain its counter gave, and the note says so.
  EXPECT_NE(between(january, "<tfoot>", "</tfoot>").find("<td>17,3</td>"),
            std::string::npos);
  EXPECT_NE(january.find("Moyennes et comptes sur 29 jours"),
            std::string::npos);
  EXPECT_NE(january.find("dont la pluie compte dans celle du mois"),
            std::string::npos);
}

TEST(YearPage, APartialYearsMeansAreMarked) {
  const std::vector<MonthClimate> months = recorded_months();
  EXPECT_NE(compose_year_page(2025, months, {"1", {2025}, std::nullopt})
                .find("<th>Année 2025 <span class=\"lsid\">(partielle : 2 "
                      "mois complets sur 12)</span></th>"),
            std::string::npos);
  std::vector<MonthClimate> whole;
  for (int m = 1; m <= 12; ++m) whole.push_back(whole_month(2024, m, 5, 15, 1));
  EXPECT_NE(compose_year_page(2024, whole, {"1", {2024}, std::nullopt})
                .find("<th>Année 2024</th>"),
            std::string::npos);
}

}  // namespace
}  // namespace ventrelle::report
