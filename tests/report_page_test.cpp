#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/document.h"
#include "format/cell_text.h"
#include "format/station_time.h"
#include "recordfile/header_block.h"
#include "recordfile/observation_line.h"
#include "report/index_page.h"
#include "report/month_summary.h"
#include "report/monthly_reader.h"
#include "report/page.h"
#include "report/page_stamp.h"
#include "report/quantities.h"
#include "support/matches.h"
#include "support/process.h"

namespace ventrelle::report {
namespace {

using test_support::matches;
using test_support::read_file;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

struct Made {
  MonthSummary summary;
  LineCounts counts;
  std::string page;
};

Made page_of(const std::string& text, int year, int month) {
  SummarySink sink(year, month);
  MonthlyReader reader({&sink});
  reader.feed(text);
  reader.finish();
  Made made{sink.finish(), reader.counts(), ""};
  PageStamp stamp{"9.9.9", {text.size(), 1}, figures_of(made.summary)};
  made.page = compose_month_page(
      made.summary,
      {"WLL_test.txt", stamp_line(stamp), "9.9.9", made.counts, ""});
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

  EXPECT_EQ(matches(page, "<svg class=\"chart\" id=\"([^\"]+)\""),
            (std::vector<std::string>{
                "iss-1-temperature", "iss-1-humidite", "iss-1-vent",
                "iss-1-pluie", "iss-1-solaire", "iss-1-uv", "iss-1-rose",
                "baro-1-pression", "inte-1-temperature", "inte-1-humidite"}));
  // Every chart says what it shows to those who cannot see it.
  EXPECT_EQ(count_of(page, "<svg "), 10u);
  EXPECT_EQ(count_of(page, "<desc id="), 10u);
  EXPECT_EQ(count_of(page, "\" role=\"img\" aria-labelledby=\""), 10u);

  // One table row per day of the file: the 20th to the 22nd.
  const std::size_t table = page.find("<table class=\"days\">");
  ASSERT_NE(table, std::string::npos);
  const std::string days =
      page.substr(table, page.find("</table>", table) - table);
  EXPECT_EQ(matches(days, "<tr><th>([0-9/]+)</th>"),
            (std::vector<std::string>{"20/12", "21/12", "22/12"}));

  // The day's rain is its last reading: 2.8, 2.0 and 8.6 mm in the file.
  EXPECT_NE(page.find("<dt>Pluie du mois</dt><dd><b>13,4\xC2\xA0mm</b></dd>"),
            std::string::npos);
  EXPECT_NE(page.find("<b>144</b>"), std::string::npos);
  EXPECT_NE(page.find("Aucune interruption"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // Nothing to fetch: the only address is the SVG name space.
  EXPECT_EQ(count_of(page, "http"),
            count_of(page, "http://www.w3.org/2000/svg"));
  EXPECT_EQ(count_of(page, " src="), 0u);
}

TEST(ReportPage, FileTextsAreEscapedAndLeftOutLinesAreCounted) {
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
  for (int i = 0; i < 2; ++i) text += "32/12/2026 10:00; 10.0 ; 1.0 ;\r\n";
  text += "20/12/2026 10:00; 10.0 ;<script>alert('x' & \"y\")</script>;\r\n";
  text += "20/12/2026 10:10; 10.0 ; 1.0 ; 2.0 ;\r\n";
  text += "20/12/2026 10:20; 10.0 ;\r\n";
  text += "20/12/2026 10:30; 10.0 ; 1.0 ; 2.0 ; 3.0 ;\r\n";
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
  for (std::size_t cycle = 0; cycle <= gaps; ++cycle) {
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t minute = cycle * 80 + i * 10;
      char label[17];
      std::snprintf(label, sizeof label, "%02zu/12/2026 %02zu:%02zu",
                    1 + minute / 1440, minute / 60 % 24, minute % 60);
      text += std::string(label) + "; 10.0 ;\r\n";
    }
  }
  const Made made = page_of(text, 2026, 12);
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
  auto rain_chart = [&](const std::string& lines) {
    const std::string page = page_of(header + lines, 2026, 12).page;
    const std::size_t start =
        page.find("<svg class=\"chart\" id=\"iss-1-pluie\"");
    return page.substr(start, page.find("</svg>", start) - start);
  };
  const std::string days =
      "20/12/2026 10:00; 1.0  ;\r\n21/12/2026 10:00; 2.0  ;\r\n";
  const std::string corrected = rain_chart(
      days + "21/12/2026 10:02; 5.0  ;\r\n21/12/2026 10:04; 4.0  ;\r\n");
  EXPECT_NE(corrected.find("cumul du mois : 5,0\xC2\xA0mm"), std::string::npos);
  EXPECT_EQ(corrected, rain_chart(days + "21/12/2026 10:04; 4.0  ;\r\n"));
}

// A month at one observation a minute, from two outdoor suites: the page
// stays small because the charts follow pixels, not observations.
TEST(ReportPage, AMinuteByMinuteMonthGivesAPageUnderOneMegabyte) {
  const Json document = parse_document(
      read_file(std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json"));
  const Json& data = member(document, "data");
  std::string text = compose_header_block(member(data, "conditions"));
  const std::string line = compose_observation_line(data, {'/', ':'});
  const std::string cells = line.substr(17 + 7);  // after the first reading
  const std::int64_t start = 1796079600;          // 2026-11-30 23:00 UTC
  for (std::int64_t minute = 0; minute < 44640; ++minute) {
    const std::int64_t ts = start + minute * 60;
    const std::string stamp = TS_TO_DATEHEURE(ts, {'/', ':'});
    text += stamp.substr(0, 16) + ';';
    // A temperature that moves every minute.
    COMPLCHAMP(text,
               one_decimal(static_cast<double>((minute * 37) % 301) / 10 - 10));
    text += ';';
    text += cells;
  }
  const Made made = page_of(text, 2026, 12);
  EXPECT_EQ(made.summary.observations, 44640u);
  EXPECT_EQ(made.counts.ignored(), 0u);
  EXPECT_LT(made.page.size(), 1000000u);
  EXPECT_EQ(count_of(made.page, "<table class=\"days\">"), 2u);
  EXPECT_EQ(matches(made.page, "<section class=\"charts\" id=\"([^\"]+)\""),
            (std::vector<std::string>{"iss-1", "iss-2", "pression-interieur"}));
}

// A misspelt key would leave its quantity out of every page without a word.
TEST(ReportQuantities, EveryRowReadsKeysOfItsRecordType) {
  for (const QuantityRow& row : kQuantities) {
    const RecordType* type = find_record_type(row.record_type);
    ASSERT_NE(type, nullptr) << row.label;
    EXPECT_NE(row.readings[0].key, nullptr) << row.label;
    for (const Reading& reading : row.readings) {
      if (reading.key == nullptr) break;
      EXPECT_TRUE(find_key(*type, reading.key)) << reading.key;
      if (reading.direction != nullptr) {
        EXPECT_TRUE(find_key(*type, reading.direction)) << reading.direction;
      }
    }
  }
}

TEST(ReportStamp, ReadsBackWhatItWrote) {
  PageStamp stamp;
  stamp.version = "1.2.3";
  stamp.source = {51502, 1766383200123456789};
  stamp.figures.year = 2026;
  stamp.figures.month = 3;
  stamp.figures.observations = 144;
  stamp.figures[MonthFigure::kTempMin] = -1.4;
  stamp.figures[MonthFigure::kRain] = 13.4;
  // Kept exactly: the index shows 10,6 whether the page was made now or in
  // an earlier run, not 10,7 from a stamp rounded first to 10.65.
  stamp.figures[MonthFigure::kTempMean] = 10.649305555555556;
  const std::string page = "<!DOCTYPE html>\n" + stamp_line(stamp) + "\n<html>";
  const auto read = read_stamp(page);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->version, "1.2.3");
  EXPECT_EQ(read->source, stamp.source);
  EXPECT_EQ(read->figures.month, 3);
  EXPECT_EQ(read->figures.observations, 144u);
  EXPECT_EQ(read->figures[MonthFigure::kTempMin], -1.4);
  EXPECT_EQ(read->figures[MonthFigure::kRain], 13.4);
  EXPECT_FALSE(read->figures[MonthFigure::kGust]);
  EXPECT_EQ(read->figures.values, stamp.figures.values);
  EXPECT_EQ(compose_index_page({read->figures}, "1.2.3"),
            compose_index_page({stamp.figures}, "1.2.3"));
  for (const std::string& broken :
       {std::string("<!DOCTYPE html>\n<html>"),
        std::string("<!-- ventrelle-report 1.2.3 month=2026-3 -->"),
        std::string("<!-- ventrelle-report 1.2.3 source=12 month=2026-3 -->"),
        page.substr(0, page.size() - 12)}) {
    EXPECT_FALSE(read_stamp(broken)) << broken;
  }
}

TEST(ReportIndex, ListsTheMonthsAndChartsThemFromTwoOn) {
  MonthFigures december;
  december.year = 2026;
  december.month = 12;
  december.observations = 144;
  december[MonthFigure::kTempMin] = -1.4;
  december[MonthFigure::kTempMax] = 10.2;
  december[MonthFigure::kRain] = 13.4;
  MonthFigures november = december;
  november.month = 11;
  november[MonthFigure::kRain].reset();

  const std::string one = compose_index_page({december}, "1.0.0");
  EXPECT_NE(one.find("<a href=\"WLL_2026-12.html\">décembre 2026</a>"),
            std::string::npos);
  EXPECT_EQ(count_of(one, "<svg "), 0u);

  const std::string two = compose_index_page({december, november}, "1.0.0");
  EXPECT_EQ(matches(two, "<a href=\"(WLL_[0-9]{4}-[0-9]{2}\\.html)\">"),
            (std::vector<std::string>{"WLL_2026-12.html", "WLL_2026-11.html"}));
  // Each year's page and the records page are linked, once.
  EXPECT_EQ(matches(two, "<a href=\"(WLL_[0-9a-z]+\\.html)\">"),
            (std::vector<std::string>{"WLL_2026.html", "WLL_records.html"}));
  EXPECT_EQ(count_of(two, "<svg "), 2u);
  EXPECT_EQ(count_of(two, "<desc id="), 2u);
  EXPECT_NE(two.find("<td>13,4</td>"), std::string::npos);
}

}  // namespace
}  // namespace ventrelle::report
