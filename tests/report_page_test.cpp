#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "document/document.h"
#include "format/cell_text.h"
#include "format/station_time.h"
#include "recordfile/header_block.h"
#include "recordfile/observation_line.h"
#include "report/climate/climate_of.h"
#include "report/month/month_summary.h"
#include "report/month/quantities.h"
#include "report/pages/index_page.h"
#include "report/pages/page.h"
#include "report/read/monthly_reader.h"
#include "report/run/page_stamp.h"
#include "report/text/text.h"
#include "support/matches.h"
#include "support/process.h"

namespace ventrelle::report {
namespace {

using test_support::matches;
using test_support::read_file;

// Matches are counted without overlap, since the search resumes after the end of the last one:
// "aa" is found once in "aaa". The text looked for must not be empty, because the search would
// then stay where it is and the loop would not end.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

// Keeps the summary and the line counts beside the page made from them, so that a test can check
// the page against its figures or compose it again with other facts.
struct Made {
  MonthSummary summary;
  LineCounts counts;
  std::string page;
};

Made page_of(const std::string& text, int year, int month) {
  SummarySink sink({year, month});
  MonthlyReader reader({&sink});
  reader.feed(text);
  reader.finish();
  Made made{sink.finish(), reader.counts(), ""};
  const PageStamp stamp{
      "9.9.9", {text.size(), 1}, figures_of(made.summary), {}, {}};
  made.page = compose_month_page(made.summary, {"WLL_test.txt",
                                                stamp_line(stamp),
                                                "9.9.9",
                                                made.counts,
                                                {},
                                                {},
                                                "",
                                                ""});
  return made;
}

std::string fixture_month() {
  return read_file(std::string(TEST_FIXTURES) + "/report/WLL_2026-12.txt");
}

TEST(ReportPage, RecordedMonthShowsItsFiguresChartsAndDays) {
  const Made made = page_of(fixture_month(), 2026, 12);
  const std::string& page = made.page;
  EXPECT_EQ(page.substr(0, 16), "<!DOCTYPE html>\n");
  EXPECT_NE(page.find("<title>Relevés de décembre 2026</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<h1>Relevés de décembre 2026</h1>"), std::string::npos);
  // The values a touch screen cannot hover, as text: the rain's days, the
  // rose's calm and directions.
  for (const char* text :
       {"<li><b>21/12</b> 2,0\xC2\xA0mm, cumul 4,8\xC2\xA0mm</li>",
        "Calme : 0,7 % du temps.",
        "Direction la plus fréquente : SO (97,9 %)",
        "<li><b>SO</b> 97,9 %</li>"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }

  EXPECT_EQ(matches(page, "<svg class=\"chart\" id=\"([^\"]+)\""),
            (std::vector<std::string>{
                "iss-1-temperature", "iss-1-humidite", "iss-1-vent",
                "iss-1-pluie", "iss-1-solaire", "iss-1-uv", "iss-1-rose",
                "baro-1-pression", "inte-1-temperature", "inte-1-humidite"}));
  // Every chart says what it shows to those who cannot see it, in its wide
  // form and its narrow one (all but the rose have both).
  EXPECT_EQ(count_of(page, "<svg "), 19u);
  EXPECT_EQ(count_of(page, "<desc id="), 19u);
  EXPECT_EQ(count_of(page, "\" role=\"img\" aria-labelledby=\""), 19u);

  // One table row per day of the file: the 20th to the 22nd.
  const std::size_t table = page.find("<table class=\"days\">");
  ASSERT_NE(table, std::string::npos);
  const std::string days =
      page.substr(table, page.find("</table>", table) - table);
  EXPECT_EQ(matches(days, "<tr><th>([0-9/]+)</th>"),
            (std::vector<std::string>{"20/12", "21/12", "22/12"}));
  // Below the days, the month: means of the daily figures (mean Tn and Tx),
  // extremes, rain; each extreme stands out in its day's row.
  EXPECT_NE(days.find("<tr><th>Moyenne du mois</th><td>-0,5</td><td>9,5</td>"
                      "<td>4,5</td>"),
            std::string::npos);
  EXPECT_NE(days.find("<tr><th>Extrêmes du mois</th><td>-1,4</td><td>10,2"
                      "</td>"),
            std::string::npos);
  EXPECT_NE(days.find("<tr><th>Jours de pluie (RR\u00A0≥\u00A01\u00A0mm)</th>"),
            std::string::npos);
  EXPECT_NE(days.find("<tr><th>22/12</th><td>-0,1</td><td class=\"extreme\" "
                      "title=\"maximum du mois\"><b>10,2</b></td>"),
            std::string::npos);

  // The latest observation in the page's words and units.
  for (const char* row :
       {"<td>ISS 1</td><td>Intensité de pluie max. (15 min)</td><td>4,8</td>"
        "<td>mm/h</td>",
        "<td>ISS 1</td><td>Début de l&#39;averse en cours</td><td>21/12/2026"
        "</td><td></td>",
        "<td>ISS 1</td><td>Auget du pluviomètre</td><td>0,2 mm</td>"}) {
    EXPECT_NE(page.find(row), std::string::npos) << row;
  }

  // The day's rain is its last reading: 2.8, 2.0 and 8.6 mm in the file,
  // which starts on the 20th while the station counts from the 1st.
  EXPECT_NE(page.find("<dt>Pluie du mois</dt><dd><b>13,4\xC2\xA0mm</b><br>sur "
                      "les jours relevés, du 20/12 au 22/12 ; compteur du "
                      "mois de la station : <b>76,4\xC2\xA0mm</b></dd>"),
            std::string::npos);
  EXPECT_NE(page.find("<b>144</b>"), std::string::npos);
  EXPECT_NE(page.find("<dt>Couverture</dt><dd>partielle : 3 jours comptent "
                      "sur 31</dd>"),
            std::string::npos);
  EXPECT_NE(page.find("<b>27,4\xC2\xA0km/h</b> du sud-sud-ouest le 22/12"),
            std::string::npos);
  EXPECT_EQ(matches(page, "<h2>([^<]+) <span class=\"lsid\">"),
            (std::vector<std::string>{"Extérieur", "Baromètre", "Intérieur"}));
  EXPECT_NE(page.find("<h2>Extérieur <span class=\"lsid\">ISS 1 "
                      "(412307)</span></h2>"),
            std::string::npos);
  // Tips and descriptions give the cards' decimals, whatever the axis.
  EXPECT_NE(page.find("pression : minimum 1011,7\xC2\xA0hPa le 20/12 à 08:30"),
            std::string::npos);
  EXPECT_NE(page.find("<footer>Page générée par ventrelle-report"),
            std::string::npos);
  EXPECT_NE(page.find("Aucune interruption"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // Nothing to fetch: the only address is the SVG name space.
  EXPECT_EQ(count_of(page, "http"),
            count_of(page, "http://www.w3.org/2000/svg"));
  EXPECT_EQ(count_of(page, " src="), 0u);
}

// "moyenne" alone is (Tn + Tx) / 2, as in the tableau and across months; the
// mean of the readings is said to be one wherever it is shown.
TEST(ReportPage, TheReadingsMeanIsNamedSo) {
  const std::string page = page_of(fixture_month(), 2026, 12).page;
  EXPECT_NE(page.find("<br>moyenne des relevés <b>4,5\xC2\xA0°C</b>"),
            std::string::npos);
  EXPECT_NE(page.find("<th>moy. des relevés</th>"), std::string::npos);
  EXPECT_NE(page.find(", moyenne des relevés 4,5\xC2\xA0°C."),
            std::string::npos);
  for (const char* bare : {"<br>moyenne <b>", "<th>moy.</th>"}) {
    EXPECT_EQ(page.find(bare), std::string::npos) << bare;
  }
  EXPECT_EQ(count_of(page, ", moyenne "),
            count_of(page, ", moyenne des relevés "));
  MonthFigures december;
  december.year = 2026;
  december.month = 12;
  december[MonthFigure::kTempMean] = 4.5;
  EXPECT_NE(compose_index_page({december}, {}, "1")
                .find("<th>Temp. moy. des relevés (°C)</th>"),
            std::string::npos);
}

TEST(ReportPage, FileTextsAreEscapedAndLeftOutLinesAreCounted) {
  // The two readings, temp and hum, give the header two columns. Whether a line below follows the
  // header is judged by that number.
  const Json conditions = member(
      member(
          parse_document(
              R"({"data":{"ts":0,"conditions":[{"lsid":7,"data_structure_type":1,)"
              R"("txid":1,"temp":50,"hum":"<script>alert('x')</script>"}]}})"),
          "data"),
      "conditions");
  std::string text = compose_header_block(conditions);
  // Each kind of line left out in another number.
  for (int i = 0; i < 4; ++i) text += "20/11/2026 10:00; 10.0 ; 1.0 ;\r\n";
  // There is no 32nd of a month, so these two have no readable date, while the four above have a
  // valid one that lies in November.
  for (int i = 0; i < 2; ++i) text += "32/12/2026 10:00; 10.0 ; 1.0 ;\r\n";
  // This is the line that is kept, with two cells as in the header. Its second cell is markup and
  // must reach the page as plain text.
  text += "20/12/2026 10:00; 10.0 ;<script>alert('x' & \"y\")</script>;\r\n";
  // This line and the two after it have three, one and four cells where the header has two, which
  // makes the three lines that do not follow it.
  text += "20/12/2026 10:10; 10.0 ; 1.0 ; 2.0 ;\r\n";
  text += "20/12/2026 10:20; 10.0 ;\r\n";
  text += "20/12/2026 10:30; 10.0 ; 1.0 ; 2.0 ; 3.0 ;\r\n";
  // Without a line end this counts as the line cut short. It is not added to the three above,
  // although it too has a cell missing.
  text += "20/12/2026 10:40; 11.0 ;";
  const Made made = page_of(text, 2026, 12);
  EXPECT_EQ(made.page.find("<script"), std::string::npos);
  EXPECT_NE(made.page.find("&lt;script&gt;alert(&#39;x&#39; &amp; "
                           "&quot;y&quot;)&lt;/script&gt;"),
            std::string::npos);
  for (const char* notice :
       {"3 lignes ne suivent pas l'en-tête et sont ignorées",
        "2 lignes sans date lisible sont ignorées",
        "La dernière ligne, coupée avant sa fin, est ignorée",
        "4 relevés datés d'un autre mois sont laissés de côté"}) {
    EXPECT_NE(made.page.find(notice), std::string::npos) << notice;
  }
}

TEST(ReportPage, InterruptionsBeyondThoseListedAreToldOf) {
  const Json conditions =
      member(member(parse_document(R"({"data":{"ts":0,"conditions":[)"
                                   R"({"lsid":7,"data_structure_type":1,)"
                                   R"("txid":1,"temp":50}]}})"),
                    "data"),
             "conditions");
  std::string text = compose_header_block(conditions);
  // Three observations ten minutes apart, then an hour without: 101 times.
  const std::size_t gaps = MonthSummary::kMaxGaps + 1;
  // The loop includes its upper bound because 102 groups have 101 gaps between them. Groups start
  // 80 minutes apart and last 20, which leaves the hour: the first ends at 00:20 and the second
  // begins at 01:20.
  for (std::size_t cycle = 0; cycle <= gaps; ++cycle) {
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t minute = cycle * 80 + i * 10;
      // Room for the sixteen characters of the date and time and the closing zero. The last minute
      // is 101 × 80 + 20 = 8100, or 06/12 at 15:00, so the lines stay within December.
      char label[17];
      std::snprintf(label, sizeof label, "%02zu/12/2026 %02zu:%02zu",
                    1 + minute / 1440, minute / 60 % 24, minute % 60);
      text += std::string(label) + "; 10.0 ;\r\n";
    }
  }
  const Made made = page_of(text, 2026, 12);
  // The summary holds 100 of the 101 gaps, so the page has to say that there are more and list
  // just the ones kept.
  EXPECT_EQ(made.summary.gaps.size(), MonthSummary::kMaxGaps);
  EXPECT_NE(made.page.find(">100 et plus</a>"), std::string::npos);
  EXPECT_NE(made.page.find("; les 100 plus longues :"), std::string::npos);
  EXPECT_EQ(count_of(made.page, "<li>du "), MonthSummary::kMaxGaps);
}

// The month's running total of rain ends where the month's rain does: at
// the sum of each day's last reading, even when a reading before the last
// one of its ten minutes was higher (a day's counter corrected or reset).
TEST(ReportPage, TheRainRunningTotalEndsAtTheMonthsRain) {
  const Json conditions =
      member(member(parse_document(R"({"data":{"ts":0,"conditions":[)"
                                   R"({"lsid":7,"data_structure_type":1,)"
                                   R"("txid":1,"rainfall_daily":0}]}})"),
                    "data"),
             "conditions");
  const std::string header = compose_header_block(conditions);
  // Composes a page from the header and the given lines and cuts out the rain chart, from its id
  // to the first closing tag. If the chart is missing, start is npos and substr throws, which
  // fails the test.
  auto rain_chart = [&](const std::string& lines) {
    const std::string page = page_of(header + lines, 2026, 12).page;
    const std::size_t start =
        page.find("<svg class=\"chart\" id=\"iss-1-pluie\"");
    return page.substr(start, page.find("</svg>", start) - start);
  };
  // Both cases share these lines and differ in what follows at 10:02 and 10:04 on the 21st.
  const std::string days =
      "20/12/2026 10:00; 1.0  ;\r\n21/12/2026 10:00; 2.0  ;\r\n";
  // The 5.0 of 10:02 gives way to the 4.0 of 10:04, so the month ends at 1.0 + 4.0 = 5.0 mm and
  // not at 1.0 + 5.0 = 6.0 mm.
  const std::string corrected = rain_chart(
      days + "21/12/2026 10:02; 5.0  ;\r\n21/12/2026 10:04; 4.0  ;\r\n");
  EXPECT_NE(corrected.find("cumul du mois : 5,0\xC2\xA0mm"), std::string::npos);
  // The whole drawing is compared, so the higher reading must leave no trace in the curve, the
  // axis or the texts.
  EXPECT_EQ(corrected, rain_chart(days + "21/12/2026 10:04; 4.0  ;\r\n"));
}

// The day counter of October 2026, read every ten minutes from the 5th to the
// 7th: each change holds from its reading on.
struct CounterChange {
  int day;
  const char* time;
  const char* value;
};

struct RainCase {
  const char* name;
  std::vector<CounterChange> changes;
  std::vector<std::string> missing;  // "DD HH:MM"
  std::array<const char*, 3> days;   // as the day table shows them
};

std::string counter_lines(const RainCase& rain_case) {
  std::string text;
  std::string value = "0.0";
  for (int day = 5; day <= 7; ++day) {
    for (int minute = 0; minute < 1440; minute += 10) {
      char time[6];
      std::snprintf(time, sizeof time, "%02d:%02d", minute / 60, minute % 60);
      for (const CounterChange& change : rain_case.changes) {
        if (change.day == day && time == std::string(change.time)) {
          value = change.value;
        }
      }
      char key[9];
      std::snprintf(key, sizeof key, "%02d %s", day, time);
      if (std::find(rain_case.missing.begin(), rain_case.missing.end(), key) !=
          rain_case.missing.end()) {
        continue;
      }
      char label[17];
      std::snprintf(label, sizeof label, "%02d/10/2026 %s", day, time);
      std::string line = std::string(label) + ';';
      COMPLCHAMP(line, value);
      text += line + ";\r\n";
    }
  }
  return text;
}

// The text of the first capture of `pattern`.
std::string captured(const std::string& page, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(page, match, std::regex(pattern))) return "?";
  return match[1];
}

double number_in(const std::string& text) {
  std::string dotted = text;
  std::replace(dotted.begin(), dotted.end(), ',', '.');
  return std::stod(dotted);
}

TEST(ReportPage, EachDaysRainIsTheSameOnEveryFigureAndTheTotalNeverFalls) {
  const RainCase kCases[] = {
      {"on time",
       {{5, "08:00", "2.0"},
        {5, "20:00", "6.4"},
        {6, "00:00", "0.0"},
        {6, "09:00", "1.0"},
        {7, "00:00", "0.0"}},
       {},
       {"6,4", "1,0", "0,0"}},
      {"reset one reading late, after the last rain",
       {{5, "08:00", "2.0"},
        {5, "20:00", "6.4"},
        {6, "00:00", "6.6"},
        {6, "00:10", "0.0"},
        {6, "09:00", "1.0"},
        {7, "00:00", "0.0"}},
       {},
       {"6,6", "1,0", "0,0"}},
      {"reset two readings late, the new day already wet",
       {{5, "20:00", "6.4"},
        {6, "00:20", "0.2"},
        {6, "09:00", "1.0"},
        {7, "00:00", "0.0"}},
       {},
       {"6,4", "1,0", "0,0"}},
      {"reset one reading early",
       {{5, "08:00", "2.0"},
        {5, "20:00", "6.4"},
        {5, "23:50", "0.2"},
        {6, "09:00", "1.0"},
        {6, "23:50", "0.0"}},
       {},
       {"6,4", "1,0", "0,0"}},
      {"no reading at midnight",
       {{5, "08:00", "2.0"},
        {5, "20:00", "6.4"},
        {6, "00:10", "0.0"},
        {6, "09:00", "1.0"},
        {7, "00:00", "0.0"}},
       {"05 23:50", "06 00:00"},
       {"6,4", "1,0", "0,0"}},
      {"reset an hour late, summer time not followed",
       {{5, "20:00", "6.4"},
        {6, "00:30", "6.8"},
        {6, "01:00", "0.0"},
        {6, "09:00", "1.0"},
        {7, "01:00", "0.0"}},
       {},
       {"6,8", "1,0", "0,0"}},
      {"the counter starts again within the day",
       {{5, "08:00", "3.0"},
        {5, "14:00", "0.0"},
        {5, "20:00", "1.2"},
        {6, "00:00", "0.0"}},
       {},
       {"4,2", "0,0", "0,0"}},
      {"a reading corrected by the next",
       {{5, "08:00", "5.0"}, {5, "08:10", "4.8"}, {6, "00:00", "0.0"}},
       {},
       {"4,8", "0,0", "0,0"}},
      {"a day without a rain reading",
       {{5, "20:00", "6.4"},
        {6, "00:00", " ---- "},
        {7, "00:00", "0.0"},
        {7, "10:00", "2.0"}},
       {},
       {"6,4", "–", "2,0"}},
      {"a dry day, rain just after its midnight",
       {{6, "00:00", "0.2"},
        {6, "00:10", "0.4"},
        {6, "12:00", "1.4"},
        {7, "00:00", "0.0"}},
       {},
       {"0,0", "1,4", "0,0"}},
  };
  const Json conditions =
      member(member(parse_document(R"({"data":{"ts":0,"conditions":[)"
                                   R"({"lsid":7,"data_structure_type":1,)"
                                   R"("txid":1,"rainfall_daily":0}]}})"),
                    "data"),
             "conditions");
  const std::string header = compose_header_block(conditions);
  for (const RainCase& rain_case : kCases) {
    SCOPED_TRACE(rain_case.name);
    const Made made = page_of(header + counter_lines(rain_case), 2026, 10);
    const std::string& page = made.page;
    double total = 0;
    for (std::size_t d = 0; d < 3; ++d) {
      const std::string label = std::array{"05/10", "06/10", "07/10"}[d];
      const std::string expected = rain_case.days[d];
      EXPECT_EQ(captured(page, "<tr><th>" + label +
                                   "[^<]*(?:<small[^<]*"
                                   "</small>)?</th><td>([^<]*)</td>"),
                expected)
          << label;
      if (expected == "–") continue;
      total += number_in(expected);
      const std::string tip =
          captured(page, "<title>(" + label + " : [^<]*, cumul [^<]*)</title>");
      EXPECT_EQ(tip, label + " : " + expected + "\xC2\xA0mm, cumul " +
                         french(total, 1) + "\xC2\xA0mm");
    }
    const std::string month = french(total, 1);
    EXPECT_EQ(captured(page, "<dt>Pluie du mois</dt><dd><b>([^<]*)</b>"),
              month + "\xC2\xA0mm");
    EXPECT_EQ(captured(page, "<th>Total du mois</th><td>([^<]*)</td>"), month);

    // The line of the running total never falls, and ends each day at the
    // days' sum.
    const BlockSeries& block = made.summary.blocks[0];
    const Series& rain = made.summary.series[*block.of(Quantity::kRain)];
    const RunningTotal running = running_total(made.summary, rain);
    float highest = 0;
    for (std::size_t b = 0; b < running.buckets.size(); ++b) {
      const Envelope& bucket = running.buckets[b];
      if (bucket.count == 0) continue;
      EXPECT_GE(bucket.max, highest) << "ten minutes " << b;
      highest = std::max(highest, bucket.max);
    }
    EXPECT_EQ(highest, static_cast<float>(total));
  }
}

// Ten-minute observations of temperature, the day's rain and the station's
// month counter: all of the 1st, none on the 2nd, half of the 3rd.
std::string three_days(const char* month_counter) {
  // The three readings give the header three columns, and the lines added below fill them in the
  // order temperature, day's rain, month's rain.
  const Json conditions = member(
      member(parse_document(R"({"data":{"ts":0,"conditions":[{"lsid":7,)"
                            R"("data_structure_type":1,"txid":1,"temp":50,)"
                            R"("rainfall_daily":0,"rainfall_monthly":0}]}})"),
             "data"),
      "conditions");
  std::string text = compose_header_block(conditions);
  auto add = [&](int day, int count, const char* rain, const char* month) {
    // i counts steps of ten minutes, so i / 6 is the hour and i % 6 * 10 the minute. With 144
    // steps the last is 23:50, with 72 it is 11:50.
    for (int i = 0; i < count; ++i) {
      char label[17];
      std::snprintf(label, sizeof label, "%02d/12/2026 %02d:%02d", day, i / 6,
                    i % 6 * 10);
      text +=
          std::string(label) + "; 10.0 ; " + rain + " ; " + month + " ;\r\n";
    }
  };
  // The rain cells hold one value all day, so the day's last reading is 2.0 mm here and 0.4 mm on
  // the 3rd. A month counter of "2.4" therefore agrees with the days, and another value does not.
  add(1, 144, "2.0", "2.0");
  add(3, 72, "0.4", month_counter);
  return text;
}

TEST(ReportPage, PartialDaysAndMonthsAreMarked) {
  const Made made = page_of(three_days("44.8"), 2026, 12);
  const std::string& page = made.page;
  const std::size_t table = page.find("<tbody>", page.find("class=\"days\""));
  const std::string days =
      page.substr(table, page.find("</tbody>", table) - table);
  EXPECT_EQ(
      matches(days, "<tr><th>(.*?)</th>"),
      (std::vector<std::string>{
          "01/12", "02/12",
          "03/12 <small class=\"partial\">partiel, 50\xC2\xA0%</small>"}));
  EXPECT_NE(days.find("<td class=\"none\" colspan=\"4\">aucun relevé</td>"),
            std::string::npos);
  // One rain day of 1 mm or more; the month's rain is that of the file's days,
  // which the station's counter does not agree with.
  EXPECT_NE(page.find("<tr><th>Jours de pluie "
                      "(RR\u00A0≥\u00A01\u00A0mm)</th><td></td><td></td>"
                      "<td></td><td>1</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<b>2,4\xC2\xA0mm</b><br>sur les jours relevés, du "
                      "01/12 au 03/12 ; compteur du mois de la station : "
                      "<b>44,8\xC2\xA0mm</b>"),
            std::string::npos);
  EXPECT_NE(page.find("partielle : 1 jour compte sur 31"), std::string::npos);
  // A day without a rain reading leaves the other days' values in place.
  const std::size_t rain = page.find("<figcaption class=\"title\">Pluie, ");
  ASSERT_NE(rain, std::string::npos);
  EXPECT_EQ(matches(page.substr(rain, page.find("</figure>", rain) - rain),
                    "<li><b>(../12)</b>"),
            (std::vector<std::string>{"01/12", "02/12", "03/12"}));
  EXPECT_NE(page.find("<li><b>02/12</b> aucun relevé</li>", rain),
            std::string::npos);

  // A counter that agrees needs no word.
  const std::string agreed = page_of(three_days("2.4"), 2026, 12).page;
  EXPECT_NE(agreed.find("<dt>Pluie du mois</dt><dd><b>2,4\xC2\xA0mm</b></dd>"),
            std::string::npos);
}

// A day is partial exactly when the climate leaves its temperature out, its
// rain days are the climate's, and a reading no station gives is left out of
// every figure, and said so.
TEST(ReportPage, DaysArePartialAndRainDaysCountedByTheClimatesRule) {
  std::string text = compose_header_block(member(
      member(parse_document(R"({"data":{"ts":0,"conditions":[{"lsid":7,)"
                            R"("data_structure_type":1,"txid":1,"temp":50,)"
                            R"("rainfall_daily":0,"rainfall_monthly":0}]}})"),
             "data"),
      "conditions"));
  auto add = [&](int day, int minute, const char* temp, const char* rain) {
    char label[17];
    std::snprintf(label, sizeof label, "%02d/12/2026 %02d:%02d", day,
                  minute / 60, minute % 60);
    text += std::string(label) + "; " + temp + " ; " + rain + " ; 0.0 ;\r\n";
  };
  for (int minute = 0; minute < 1440; minute += 10) {
    add(1, minute,
        minute == 100   ? "61.0"
        : minute == 300 ? "-2.0"
                        : "4.0",
        "0.0");
  }
  // One reading an hour: the day counts, whatever its share of the time.
  for (int minute = 0; minute < 1440; minute += 60) {
    add(2, minute, "5.0", minute >= 600 ? "1.0" : "0.0");
  }
  // No temperature from 02:00 to 06:50 while the counter answered.
  for (int minute = 0; minute < 1440; minute += 10) {
    add(3, minute, minute >= 120 && minute < 420 ? "----" : "6.0",
        minute >= 600 ? "1.5" : "0.0");
  }
  // Half a day: its temperature does not count, but the 2 mm its counter
  // gave make it a rain day all the same.
  for (int minute = 0; minute < 720; minute += 10) {
    add(4, minute, "7.0", minute >= 300 ? "2.0" : "0.0");
  }
  const Made made = page_of(text, 2026, 12);
  const std::string& page = made.page;
  const std::size_t table = page.find("<tbody>", page.find("class=\"days\""));
  const std::string days =
      page.substr(table, page.find("</tbody>", table) - table);
  EXPECT_EQ(
      matches(days, "<tr><th>(.*?)</th>"),
      (std::vector<std::string>{
          "01/12", "02/12",
          "03/12 <small class=\"partial\">partiel, 79\xC2\xA0%</small>",
          "04/12 <small class=\"partial\">partiel, 50\xC2\xA0%</small>"}));
  const MonthClimate climate = climate_of(made.summary, {});
  ASSERT_EQ(climate.days.size(), 4u);
  ASSERT_TRUE(climate.days[0].tx);
  EXPECT_EQ(climate.days[0].tx->value, 4.0);
  const ClimateCounts counts = counts_of(climate);
  EXPECT_EQ(counts.rain_days, 3);
  EXPECT_EQ(counts.frost_days, 1);  // the 1st keeps its Tn and its real Tx
  EXPECT_NE(page.find("<tr><th>Jours de pluie "
                      "(RR\u00A0≥\u00A01\u00A0mm)</th><td></td><td></td>"
                      "<td></td><td>3</td>"),
            std::string::npos);
  EXPECT_EQ(page.find("61,0"), std::string::npos);
  EXPECT_NE(page.find("1 relevé hors des limites physiques est écarté"),
            std::string::npos);
  EXPECT_EQ(made.summary.out_of_range, 1u);
  EXPECT_EQ(figures_of(made.summary)[MonthFigure::kTempMax], 7.0);
}

// A suite whose anemometer has its own transmitter: the climate says which
// block each of its quantities comes from; one block needs no word.
TEST(ReportPage, TheClimateSaysWhichSuiteFeedsEachQuantity) {
  const auto page_with = [](const char* second) {
    const std::string header = compose_header_block(member(
        member(parse_document(
                   std::string(R"({"data":{"ts":0,"conditions":[)"
                               R"({"lsid":7,"data_structure_type":1,)"
                               R"("txid":1,"temp":50,"rainfall_daily":0,)"
                               R"("wind_speed_last":3,"wind_dir_last":90},)"
                               R"({"lsid":8,"data_structure_type":1,)"
                               R"("txid":2,)") +
                   second + "}]}}"),
               "data"),
        "conditions"));
    std::string text = header;
    for (int hour = 0; hour < 24; ++hour) {
      char label[17];
      std::snprintf(label, sizeof label, "10/03/2026 %02d:00", hour);
      text += std::string(label) + "; 5.0 ; 0.0 ; ---- ; ---- ; 12.0 ; E ;\r\n";
    }
    SummarySink sink({2026, 3});
    MonthlyReader reader({&sink});
    reader.feed(text);
    reader.finish();
    return compose_month_page(
        sink.finish(),
        {"WLL_test.txt", "", "9.9.9", {}, {}, {}, "<section></section>\n", ""});
  };
  EXPECT_NE(page_with(R"("wind_speed_last":3,"wind_dir_last":90)")
                .find("<p class=\"sources\">Température : ISS 1 ; pluie : "
                      "ISS 1 ; rafales : ISS 2.</p>"),
            std::string::npos);
  EXPECT_EQ(page_with(R"("temp":50)").find("class=\"sources\""),
            std::string::npos);
}

// A month is partial by the climate's rule on its days, not by its share of
// the time: a month read every ten minutes, then every hour, is whole; one
// with four days in a row missing is not.
TEST(ReportPage, AMonthIsPartialByTheDaysThatCount) {
  const std::string header = compose_header_block(member(
      member(parse_document(R"({"data":{"ts":0,"conditions":[{"lsid":7,)"
                            R"("data_structure_type":1,"txid":1,"temp":50,)"
                            R"("rainfall_daily":0,"rainfall_monthly":0}]}})"),
             "data"),
      "conditions"));
  struct Case {
    int missing_from, missing_to;  // days without readings, the last included
    bool complete;
  } const cases[] = {{0, -1, true}, {20, 22, true}, {20, 23, false}};
  for (const Case& c : cases) {
    std::string text = header;
    for (int day = 1; day <= 31; ++day) {
      if (day >= c.missing_from && day <= c.missing_to) continue;
      for (int minute = 0; minute < 1440; minute += day <= 16 ? 10 : 60) {
        char label[17];
        std::snprintf(label, sizeof label, "%02d/12/2026 %02d:%02d", day,
                      minute / 60, minute % 60);
        text += std::string(label) + "; 10.0 ; 0.0 ; 0.0 ;\r\n";
      }
    }
    const Made made = page_of(text, 2026, 12);
    EXPECT_EQ(made.summary.complete(), c.complete) << c.missing_from;
    EXPECT_EQ(figures_of(made.summary).complete, c.complete) << c.missing_from;
    EXPECT_EQ(made.page.find("<dt>Couverture</dt>") == std::string::npos,
              c.complete)
        << c.missing_from;
  }
}

// The title elides "de" before a vowel, as French does.
TEST(ReportPage, TitleElidesBeforeAVowel) {
  Made made = page_of(fixture_month(), 2026, 12);
  PageFacts facts{"WLL_2026-12.txt", "", "9.9.9", made.counts, {}, {}, "", ""};
  for (const auto& [month, title] :
       {std::pair{8, "<h1>Relevés d'août 2026</h1>"},
        {4, "<h1>Relevés d'avril 2026</h1>"},
        {10, "<h1>Relevés d'octobre 2026</h1>"},
        {7, "<h1>Relevés de juillet 2026</h1>"}}) {
    made.summary.month = month;
    EXPECT_NE(compose_month_page(made.summary, facts).find(title),
              std::string::npos)
        << title;
  }
}

TEST(ReportPage, LinksToTheNeighbouringMonthsThatHaveFiles) {
  const Made made = page_of(fixture_month(), 2026, 12);
  PageFacts facts{"WLL_2026-12.txt", "", "9.9.9", made.counts, {}, {}, "", ""};
  auto links = [&] {
    const std::string page = compose_month_page(made.summary, facts);
    return matches(page.substr(0, page.find("</nav>")), "href=\"([^\"]+)\"");
  };
  EXPECT_EQ(links(), (std::vector<std::string>{"WLL_index.html"}));
  facts.previous = YearMonth{2026, 10};
  facts.next = YearMonth{2027, 1};
  EXPECT_EQ(links(),
            (std::vector<std::string>{"WLL_2026-10.html", "WLL_index.html",
                                      "WLL_2027-01.html"}));
}

// A month at one observation a minute, from two outdoor suites: the page
// stays small because the charts follow pixels, not observations.
TEST(ReportPage, AMinuteByMinuteMonthGivesAPageUnderOneMegabyte) {
  const Json document = parse_document(
      read_file(std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json"));
  const Json& data = member(document, "data");
  // The header and the line come from the same recording, so their columns agree.
  std::string text = compose_header_block(member(data, "conditions"));
  const std::string line = compose_observation_line(data, {'/', ':'});
  // Skipped are the 16 characters of date and time with their semicolon, then the first reading,
  // six characters wide, with its own. The rest of the line is repeated unchanged for every
  // minute.
  const std::string cells = line.substr(17 + 7);  // after the first reading
  // In a local time one hour ahead of UTC this is midnight on 1 December. The test relies on that:
  // stamped in UTC, the first hour would fall in November and be left out of the month.
  const std::int64_t start = 1796079600;          // 2026-11-30 23:00 UTC
  // 31 days of 1440 minutes make 44640.
  for (std::int64_t minute = 0; minute < 44640; ++minute) {
    const std::int64_t ts = start + minute * 60;
    const std::string stamp = TS_TO_DATEHEURE(ts, {'/', ':'});
    // The temperature runs in tenths from -10.0 to 20.0: minute 0 gives -10.0 and minute 1 gives
    // 3.7 - 10 = -6.3. As 37 and 301 have no common factor, 301 minutes pass before a value comes
    // back.
    text += stamp.substr(0, 16) + ';';
    // A temperature that moves every minute.
    COMPLCHAMP(text,
               one_decimal(static_cast<double>((minute * 37) % 301) / 10 - 10));
    text += ';';
    text += cells;
  }
  const Made made = page_of(text, 2026, 12);
  EXPECT_EQ(made.summary.observations, 44640u);
  // That no line is left out shows that the lines put together here still fit the header.
  EXPECT_EQ(made.counts.ignored(), 0u);
  // This allows about 22 bytes per observation, less than a line of the month's file takes.
  EXPECT_LT(made.page.size(), 1000000u);
  // The table of days appears once for each of the two outdoor suites.
  EXPECT_EQ(count_of(made.page, "<table class=\"days\">"), 2u);
  EXPECT_EQ(matches(made.page, "<section class=\"charts\" id=\"([^\"]+)\""),
            (std::vector<std::string>{"iss-1", "iss-2", "baro-1", "inte-1"}));
  EXPECT_NE(made.page.find("<b>44\u202F640</b>"), std::string::npos);
}

// A misspelt key would leave its quantity out of every page without a word.
TEST(ReportQuantities, EveryRowReadsKeysOfItsRecordType) {
  for (const QuantityRow& row : kQuantities) {
    const RecordType* type = find_record_type(row.record_type);
    // The test stops here on an unknown record type, as the pointer is used below.
    ASSERT_NE(type, nullptr) << row.label;
    // The first null key ends a row's readings, so the first key must be set, or the row would
    // pass without a single key being looked up.
    EXPECT_NE(row.readings[0].key, nullptr) << row.label;
    for (const Reading& reading : row.readings) {
      if (reading.key == nullptr) break;
      EXPECT_TRUE(find_key(*type, reading.key)) << reading.key;
      // A direction is optional. Where a reading has one, it is a second key of the same record
      // type and can be misspelt just as well.
      if (reading.direction != nullptr) {
        EXPECT_TRUE(find_key(*type, reading.direction)) << reading.direction;
      }
    }
  }
}

TEST(ReportText, CountsAndWindsReadAsInFrench) {
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {count_text(9999), "9999"},
      {count_text(44640), "44\u202F640"},
      {count_text(1234567), "1\u202F234\u202F567"},
      {wind_from(0), "du nord"},
      {wind_from(12), "d'ouest"},
      {wind_from(3), "d'est-nord-est"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(ReportText, SharesAreRoundedDownAndNeverNone) {
  struct Case {
    double share;
    const char* expected;
  };
  const Case cases[] = {
      {0, "moins de 1\u00A0%"},
      {0.0001, "moins de 1\u00A0%"},
      {0.0099, "moins de 1\u00A0%"},
      {0.01, "1\u00A0%"},
      {0.725, "72\u00A0%"},
      {0.999, "99\u00A0%"},
      {1, "100\u00A0%"},
      {1.5, "100\u00A0%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(share_text(c.share), c.expected) << c.share;
  }
}

TEST(ReportStamp, ReadsBackWhatItWrote) {
  PageStamp stamp;
  stamp.version = "1.2.3";
  stamp.source = {51502, 1766383200123456789};
  stamp.figures.year = 2026;
  stamp.figures.month = 3;
  stamp.figures.observations = 144;
  stamp.figures.coverage = 0.0967741935483871;
  stamp.figures.complete = false;
  stamp.previous = YearMonth{2026, 1};
  stamp.next = YearMonth{2027, 11};
  stamp.figures[MonthFigure::kTempMin] = -1.4;
  stamp.figures[MonthFigure::kRain] = 13.4;
  // Kept exactly: the index shows 10,6 whether the page was made now or in
  // an earlier run, not 10,7 from a stamp rounded first to 10.65.
  stamp.figures[MonthFigure::kTempMean] = 10.649305555555556;
  stamp.edits = 18446744073709551557u;
  stamp.station = 18446744073709551533u;
  const std::string page = "<!DOCTYPE html>\n" + stamp_line(stamp) + "\n<html>";
  const auto read = read_stamp(page);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->edits, stamp.edits);
  EXPECT_EQ(read->station, stamp.station);
  // Without corrections or a station, the stamp is as it was before either.
  stamp.edits = 0;
  stamp.station = 0;
  EXPECT_EQ(stamp_line(stamp).find("edits"), std::string::npos);
  EXPECT_EQ(stamp_line(stamp).find("station"), std::string::npos);
  EXPECT_EQ(read->version, "1.2.3");
  EXPECT_EQ(read->source, stamp.source);
  EXPECT_EQ(read->figures.month, 3);
  EXPECT_EQ(read->figures.observations, 144u);
  EXPECT_EQ(read->figures.coverage, stamp.figures.coverage);
  EXPECT_FALSE(read->figures.complete);
  ASSERT_TRUE(read->previous && read->next);
  EXPECT_EQ(read->previous->month, 1);
  EXPECT_EQ(read->next->year, 2027);
  EXPECT_EQ(read->next->month, 11);
  EXPECT_EQ(read->figures[MonthFigure::kTempMin], -1.4);
  EXPECT_EQ(read->figures[MonthFigure::kRain], 13.4);
  EXPECT_FALSE(read->figures[MonthFigure::kGust]);
  EXPECT_EQ(read->figures.values, stamp.figures.values);
  EXPECT_EQ(compose_index_page({read->figures}, {}, "1.2.3"),
            compose_index_page({stamp.figures}, {}, "1.2.3"));
  for (const std::string& broken :
       {std::string("<!DOCTYPE html>\n<html>"),
        std::string("<!-- ventrelle-report 1.2.3 month=2026-3 -->"),
        std::string("<!-- ventrelle-report 1.2.3 source=12 month=2026-3 -->"),
        page.substr(0, page.size() - 12)}) {
    EXPECT_FALSE(read_stamp(broken)) << broken;
  }
}

// A stamp edited or damaged: its page is redone, not trusted for the index.
TEST(ReportStamp, FiguresNoPageCanHaveWrittenAreRefused) {
  const std::string start =
      "<!-- ventrelle-report 1.2.3 source=51502:1 month=2026-12 ";
  const std::string sound = "observations=144 temp_min=-1.4 temp_max=10.2";
  // The same stamp with plausible figures must be accepted first, otherwise the refusals below
  // would prove nothing.
  ASSERT_TRUE(read_stamp(start + sound + " -->"));
  // Refused are values far out of range, infinite or not a number, a minimum above its maximum, a
  // coverage outside 0 to 1, and more observations than the file has bytes: 51503 against the
  // 51502 of the source.
  for (const char* figures : {
           "observations=144 temp_min=1e300",
           "observations=144 gust=9.3e18",
           "observations=144 rain=inf",
           "observations=144 temp_mean=nan",
           "observations=144 pressure_max=-1e200",
           "observations=144 temp_min=12 temp_max=3",
           "observations=144 pressure_min=1020 pressure_max=990",
           "observations=51503",
           "observations=144 coverage=1.5",
           "observations=144 coverage=-nan",
       }) {
    EXPECT_FALSE(read_stamp(start + figures + " -->")) << figures;
  }
  // The figures are the plausible ones here, so the refusal can come from the month alone: a month
  // above 12 or below 1, or a year too early or too long.
  for (const char* month : {"2026-13", "2026-0", "1969-12", "99999-1"}) {
    EXPECT_FALSE(
        read_stamp("<!-- ventrelle-report 1.2.3 source=51502:1 month=" +
                   std::string(month) + " " + sound + " -->"))
        << month;
  }
}

// A page says its own length, the length's digits counted whatever their
// number; a page of another length, or of other rules, is not trusted.
TEST(ReportStamp, APageSaysItsLengthAndRules) {
  PageStamp stamp;
  stamp.version = "1.2.3";
  stamp.source = {51502, 1};
  stamp.figures.year = 2026;
  stamp.figures.month = 3;
  for (const std::size_t from : {800u, 9800u}) {
    // Pages of 3 digits of length to 4, and of 4 to 5.
    for (std::size_t body = from; body < from + 300; ++body) {
      const std::string page =
          "<!DOCTYPE html>\n\n<html>" + std::string(body, 'x');
      const std::string stamped = with_stamp(page, stamp);
      const auto read = read_stamp(stamped);
      ASSERT_TRUE(read) << body;
      EXPECT_EQ(read->length, stamped.size()) << body;
      EXPECT_TRUE(is_trusted(*read, stamped.size())) << body;
      EXPECT_FALSE(is_trusted(*read, stamped.size() - 1)) << body;
      EXPECT_EQ(
          stamped.substr(0, 16) + stamped.substr(stamped.find("\n<html>")),
          page)
          << body;
    }
  }
  PageStamp other = stamp;
  other.rules = kRulesVersion + 1;
  const std::string page = with_stamp("<!DOCTYPE html>\n\n<html>", other);
  ASSERT_TRUE(read_stamp(page));
  EXPECT_FALSE(is_trusted(*read_stamp(page), page.size()));
  // As a release before the rules were numbered wrote it.
  const auto unnumbered = read_stamp(
      "<!-- ventrelle-report 1.2.3 source=51502:1 month=2026-12 -->");
  ASSERT_TRUE(unnumbered);
  EXPECT_EQ(unnumbered->rules, 1);
  EXPECT_FALSE(is_trusted(*unnumbered, unnumbered->length));
}

TEST(ReportText, FixedIsDefinedForEveryDouble) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {kInf, 1, "?"},
      {-kInf, 0, "?"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "?"},
      {-0.04, 1, "0.0"},
      {-std::numeric_limits<double>::denorm_min(), 3, "0.000"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {1e15, 3, "1000000000000000.000"},
      {1e16, 3, "10000000000000000.000"},
      {0x1p62 - 1024, 0, "4611686018427386880"},
      {0x1p62, 0, "4611686018427387904"},
      {9.3e18, 0, "9300000000000000000"},
      {0x1p63, 1, "9223372036854775808.0"},
      {-0x1p63, 0, "-9223372036854775808"},
      // A station's coordinates, to the decimals they were given with.
      {-1.6778, 4, "-1.6778"},
      {48.26171234, 7, "48.2617123"},
      {179.99999995, 7, "180.0000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.text;
  }
  // The largest come out whole, every digit of them.
  for (const double value : {1e300, -1e300, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest()}) {
    const std::string text = french(value, 2);
    ASSERT_GT(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), ",00");
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size() - 3, back);
    EXPECT_EQ(back, value) << text;
  }
}

TEST(ReportText, FiguresAreRoundedOnceToTheTenthHalfAwayFromZero) {
  struct Case {
    Tenths value;
    const char* text;
  };
  const Case cases[] = {
      {{83, 2}, "4,2"},      // (4,1 + 4,2) / 2
      {{-83, 2}, "-4,2"},    // and below zero, away from it too
      {{82, 2}, "4,1"},      //
      {{7889, 20}, "39,4"},  // 39,445: below the half
      {{7891, 20}, "39,5"},  // 39,455: above it
      {{-1, 2}, "-0,1"},     // -0,05
      {{-1, 3}, "0,0"},      // no sign on what shows as zero
      {{3945, 1}, "394,5"},  // a month's DJU, a tenth as everywhere
      {{1579, 14}, "11,3"},  // 112,79 tenths
      {{0, 62}, "0,0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(french(c.value), c.text)
        << c.value.numerator << "/" << c.value.denominator;
  }
  EXPECT_EQ(with_unit(Tenths{83, 2}, "°C"), "4,2\u00A0°C");
  EXPECT_EQ(tenths_of(4.1), (Tenths{41, 1}));
  EXPECT_EQ(tenths_of(-0.3), (Tenths{-3, 1}));
}

TEST(ReportPage, ColumnsNotRecognisedAreNoticed) {
  // Resaved in an encoding that writes "°" as a byte no UTF-8 reader places.
  std::string month;
  for (const char c : fixture_month()) {
    // In UTF-8 "°" is the two bytes C2 B0. When B0 follows C2, the C2 already copied is
    // overwritten with A1 and the B0 is dropped. Other characters that begin with C2 stay as they
    // are.
    if (c == '\xB0' && !month.empty() && month.back() == '\xC2') {
      month.back() = '\xA1';
    } else {
      month += c;
    }
  }
  // The file as recorded gives no such notice, so the one below comes from the changed bytes.
  EXPECT_EQ(count_of(page_of(fixture_month(), 2026, 12).page, "non reconnue"),
            0u);
  const std::string page = page_of(month, 2026, 12).page;
  // The ten columns share one notice, which gives their number.
  EXPECT_EQ(count_of(page,
                     "<p class=\"notice\">10 colonnes non reconnues "
                     "dans l'en-tête"),
            1u);
}

// The recorded month as a spreadsheet saved it again (the CSV's golden test
// tells how) gives the same page: titles, units and the latest observation
// read alike. Only the stamp of the file's length differs.
TEST(ReportPage, AMonthSavedAgainByASpreadsheetGivesTheSamePage) {
  const auto without_stamp = [](std::string page) {
    const std::size_t second = page.find('\n') + 1;
    return page.erase(second, page.find('\n', second) + 1 - second);
  };
  const Made saved = page_of(
      read_file(std::string(TEST_FIXTURES) + "/report/saved/WLL_2026-12.txt"),
      2026, 12);
  const Made recorded = page_of(fixture_month(), 2026, 12);
  EXPECT_EQ(saved.counts.observations, 144u);
  EXPECT_NE(saved.page, recorded.page);
  EXPECT_EQ(without_stamp(saved.page), without_stamp(recorded.page));
}

TEST(ReportIndex, ListsTheMonthsByYearAndChartsThemFromTwoOn) {
  MonthFigures december;
  december.year = 2026;
  december.month = 12;
  december.observations = 44640;
  // One reading an hour: every day counts, whatever the share of the time.
  december.coverage = 0.5;
  december[MonthFigure::kTempMin] = -1.4;
  december[MonthFigure::kTempMax] = 10.2;
  december[MonthFigure::kTempMean] = 4.5;
  december[MonthFigure::kRain] = 13.4;
  MonthFigures november = december;
  november.month = 11;
  november.coverage = 0.345;
  november.complete = false;
  november[MonthFigure::kTempMin] = 2.5;
  november[MonthFigure::kTempMax] = 15.0;
  november[MonthFigure::kRain] = 20.2;
  MonthFigures january = december;
  january.year = 2027;
  january.month = 1;
  january.observations = 0;
  january.coverage = 0;

  const std::string one = compose_index_page({december}, {}, "1.0.0");
  EXPECT_NE(one.find("<a href=\"WLL_2026-12.html\">décembre 2026</a>"),
            std::string::npos);
  EXPECT_EQ(count_of(one, "<svg "), 0u);

  // Oldest first, as the charts; each year first with its figures.
  const std::string three =
      compose_index_page({january, december, november}, {}, "1.0.0");
  EXPECT_EQ(
      matches(three, "<tr[^>]*><th>(Année [0-9]+|<a href=\"[^\"]+\")"),
      (std::vector<std::string>{"Année 2026", "<a href=\"WLL_2026-11.html\"",
                                "<a href=\"WLL_2026-12.html\"", "Année 2027",
                                "<a href=\"WLL_2027-01.html\""}));
  // Of 2026: the lowest minimum, the highest maximum, the rain summed; no
  // mean of the months' means.
  EXPECT_NE(three.find("<th>Année 2026 <small class=\"partial\">partiel, "
                       "7\xC2\xA0%</small></th><td>89\u202F280</td>"
                       "<td>-1,4</td><td>15,0</td><td>–</td><td>33,6</td>"),
            std::string::npos);
  EXPECT_NE(three.find("novembre 2026</a> <small class=\"partial\">partiel, "
                       "34\xC2\xA0%</small></th>"),
            std::string::npos);
  EXPECT_NE(three.find("décembre 2026</a></th>"), std::string::npos);
  EXPECT_NE(three.find("janvier 2027</a> <small class=\"partial\">aucun "
                       "relevé</small></th>"),
            std::string::npos);
  EXPECT_EQ(count_of(three, "<svg "), 2u);
  EXPECT_EQ(count_of(three, "<desc id="), 2u);
  // Files that could not be read are named, and counted beside the months.
  const std::string unread = compose_index_page(
      {},
      {{"WLL_2027-02.txt", "pas d'en-tête au début du fichier"},
       {"WLL_<b>.txt", "accès refusé"}},
      "1.0.0");
  EXPECT_NE(unread.find("<p class=\"sub\">0 mois, 2 fichiers illisibles</p>"),
            std::string::npos);
  EXPECT_EQ(matches(unread, "<p class=\"notice\">([^\n]*)</p>"),
            (std::vector<std::string>{
                "<b>WLL_2027-02.txt</b> ne peut être lu : pas d&#39;en-tête "
                "au début du fichier.",
                "<b>WLL_&lt;b&gt;.txt</b> ne peut être lu : accès refusé."}));
  EXPECT_EQ(count_of(three, "class=\"notice\""), 0u);
  // Each year's page and the records page are linked, once.
  EXPECT_EQ(matches(three, "<a href=\"(WLL_[0-9a-z]+\\.html)\">"),
            (std::vector<std::string>{"WLL_2026.html", "WLL_2027.html",
                                      "WLL_records.html", "WLL_qualite.html"}));
}

}  // namespace
}  // namespace ventrelle::report
