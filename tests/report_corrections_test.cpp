/*
 * Follows hand-written corrections from their text to their effect on a month's summary. Parsing
 * yields the accepted lines and the errors, each with its line number. The lines of one month are
 * then resolved against that month's column layout into edits keyed by time and column. Last, the
 * edits are applied while the month's text is read, and the lines that matched no reading are
 * reported. The tests take these stages in that order, and the later ones build small month files
 * in memory instead of reading any from disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "document/document.h"
#include "format/cell_text.h"
#include "format/station_time.h"
#include "recordfile/header_block.h"
#include "report/month/corrections.h"
#include "report/month/month_summary.h"
#include "report/pages/corrections_section.h"
#include "report/read/monthly_reader.h"
#include "support/climate_months.h"

namespace ventrelle::report {

// GoogleTest finds this function by argument-dependent lookup, which does not follow the
// using-directive of an unnamed namespace, so it has to stay outside the one below. With it, a
// failed comparison prints the line, text and reason instead of raw bytes.
void PrintTo(const CorrectionError& error, std::ostream* out) {
  *out << "ligne " << error.line << " « " << error.text
       << " » : " << error.reason;
}

namespace {

using Action = ReadingEdit::Action;

// One line of text and what it must parse to. The value is 0 for the actions that carry none.
struct ParseCase {
  const char* name;
  std::string line;
  int day;
  // A single time sets both ends to the same minute, a range sets them apart, and a line for a
  // whole day leaves both empty.
  std::optional<int> from;  // minutes of the day
  std::optional<int> to;
  const char* block;
  Quantity quantity;
  Action action;
  double value;
};

class CorrectionLine : public testing::TestWithParam<ParseCase> {};

// The line ending is added here, so each case also checks that the carriage return does not stick
// to the last word or number. The message of the first assertion is evaluated only when it fails,
// which is when there is an error to take the front of.
TEST_P(CorrectionLine, ReadsAsWritten) {
  const ParseCase& c = GetParam();
  const Corrections read = parse_corrections(c.line + "\r\n");
  ASSERT_TRUE(read.errors.empty()) << read.errors.front().reason;
  ASSERT_EQ(read.lines.size(), 1u);
  const Correction& got = read.lines.front();
  EXPECT_EQ(got.line, 1u);
  // All the cases are dated 2025, so the year is not a field of the case.
  EXPECT_EQ(got.year, 2025);
  EXPECT_EQ(got.day, c.day);
  EXPECT_EQ(got.from, c.from);
  EXPECT_EQ(got.to, c.to);
  EXPECT_EQ(got.block, c.block);
  EXPECT_EQ(got.quantity, c.quantity);
  EXPECT_EQ(got.action, c.action);
  EXPECT_EQ(got.value, c.value);
}

constexpr int k1435 = 14 * 60 + 35;

// The same instruction is spelled with and without accents, in capitals, with a comma or a point,
// and with no space around the equals sign. In "LongestNameWins" both words must be taken as the
// quantity, or "intérieure" would be left over where the action is expected. In "Windows1252" the
// lone byte E9 is é in that encoding but no valid UTF-8 before an "r". The range 14:00-16:30
// becomes minutes 840 to 990 of the day.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorrectionLine,
    testing::Values(
        ParseCase{"LeaveOut", "14/01/2025 14:35 température ignorer", 14, k1435,
                  k1435, "", Quantity::kTemperature, Action::kLeaveOut, 0},
        ParseCase{"ReplaceComma", "14/01/2025 14:35 température = 3,2", 14,
                  k1435, k1435, "", Quantity::kTemperature, Action::kReplace,
                  3.2},
        ParseCase{"ReplacePointNoAccentUpperCase",
                  "14/01/2025 14:35 TEMPERATURE =3.2", 14, k1435, k1435, "",
                  Quantity::kTemperature, Action::kReplace, 3.2},
        ParseCase{"ReplaceNegativeTight", "14/01/2025 14:35 température=-1,5",
                  14, k1435, k1435, "", Quantity::kTemperature,
                  Action::kReplace, -1.5},
        ParseCase{"Keep", "14/01/2025 14:35 Température GARDER", 14, k1435,
                  k1435, "", Quantity::kTemperature, Action::kKeep, 0},
        ParseCase{"DayRain", "02/01/2025 pluie = 12,4", 2, std::nullopt,
                  std::nullopt, "", Quantity::kRain, Action::kReplace, 12.4},
        ParseCase{"RangeOfGusts", "14/01/2025 14:00-16:30 rafale ignorer", 14,
                  14 * 60, 16 * 60 + 30, "", Quantity::kGust, Action::kLeaveOut,
                  0},
        ParseCase{"BlockLabel", "14/01/2025 14:35 ISS 2 température ignorer",
                  14, k1435, k1435, "ISS 2", Quantity::kTemperature,
                  Action::kLeaveOut, 0},
        ParseCase{"LongestNameWins",
                  "14/01/2025 14:35 Humidité intérieure ignorer", 14, k1435,
                  k1435, "", Quantity::kIndoorHumidity, Action::kLeaveOut, 0},
        ParseCase{"PageLabel", "14/01/2025 14:35 point de rosee  ignorer", 14,
                  k1435, k1435, "", Quantity::kDewPoint, Action::kLeaveOut, 0},
        ParseCase{"Windows1252", "14/01/2025 14:35 temp\xE9rature ignorer", 14,
                  k1435, k1435, "", Quantity::kTemperature, Action::kLeaveOut,
                  0},
        ParseCase{"Comment",
                  "\t14/01/2025 14:35 pluie ignorer   # compteur bloqué", 14,
                  k1435, k1435, "", Quantity::kRain, Action::kLeaveOut, 0}),
    [](const testing::TestParamInfo<ParseCase>& test) {
      // The name becomes the end of the test's name, so it has to be unique in the suite and made
      // of letters, digits or underscores.
      return std::string(test.param.name);
    });

// A line that must be refused, with the exact reason the user is given.
struct ErrorCase {
  const char* name;
  const char* line;
  const char* reason;
};

class BadCorrectionLine : public testing::TestWithParam<ErrorCase> {};

// The bad line is placed fourth, after a comment, a blank line and a good line, and another good
// line follows it. Errors and corrections must therefore number the lines as an editor does,
// counting comments and blank lines, and one error must not stop the parsing.
TEST_P(BadCorrectionLine, IsNamedWithItsLineAndTheOthersStillApply) {
  const ErrorCase& c = GetParam();
  const Corrections read = parse_corrections(
      std::string("# corrections\n\n14/01/2025 14:35 température ignorer\n") +
      c.line + "\n02/01/2025 pluie = 1\n");
  ASSERT_EQ(read.errors.size(), 1u);
  EXPECT_EQ(read.errors.front().line, 4u);
  EXPECT_EQ(read.errors.front().reason, c.reason);
  ASSERT_EQ(read.lines.size(), 2u);
  EXPECT_EQ(read.lines[0].line, 3u);
  EXPECT_EQ(read.lines[1].line, 5u);
}

// Some cases sit right at a limit: 2025 is no leap year, so 29 February is impossible; 24:00 and
// 14:60 are one past the last hour and minute; 60,1 is just above the 60 °C allowed. In
// "NoQuantity" the word "ignorer" is taken as the action, which leaves the quantity missing rather
// than unknown. A date without a time is accepted for rain alone, and then only with "= valeur",
// since a day's total can be given but not left out or kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCorrectionLine,
    testing::Values(
        ErrorCase{"UnknownQuantity", "14/01/2025 14:35 températur ignorer",
                  "quantité inconnue « températur »"},
        ErrorCase{"NoQuantity", "14/01/2025 14:35 ignorer",
                  "quantité manquante"},
        ErrorCase{"ImpossibleDate", "29/02/2025 14:35 température ignorer",
                  "date impossible « 29/02/2025 »"},
        ErrorCase{"NoDate", "lundi 14:35 température ignorer",
                  "date illisible « lundi »"},
        ErrorCase{"ShortYear", "14/01/25 14:35 température ignorer",
                  "date illisible « 14/01/25 »"},
        ErrorCase{"ImpossibleTime", "14/01/2025 24:00 température ignorer",
                  "heure impossible « 24:00 »"},
        ErrorCase{"ImpossibleMinute", "14/01/2025 14:60 température ignorer",
                  "heure impossible « 14:60 »"},
        ErrorCase{"RangeBackwards", "14/01/2025 16:30-14:00 rafale ignorer",
                  "plage horaire à l'envers « 16:30-14:00 »"},
        ErrorCase{"BadValue", "14/01/2025 14:35 température = 3,2,1",
                  "valeur illisible « 3,2,1 »"},
        ErrorCase{"NoValue",
                  "14/01/2025 14:35 température =", "valeur illisible «  »"},
        ErrorCase{"UnknownAction", "14/01/2025 14:35 température effacer",
                  "action inconnue « effacer » (ignorer, garder ou = valeur)"},
        ErrorCase{"NoTime", "14/01/2025 température ignorer",
                  "heure manquante (hh:mm ou hh:mm-hh:mm)"},
        ErrorCase{"DayRainNotGiven", "02/01/2025 pluie ignorer",
                  "la pluie d'un jour se donne par « = valeur »"},
        ErrorCase{"DayRainNegative", "02/01/2025 pluie = -2",
                  "valeur hors des limites de pluie (0 à 2000\u00A0mm)"},
        ErrorCase{"NoStationGivesIt", "14/01/2025 14:35 température = 60,1",
                  "valeur hors des limites de température (-90 à "
                  "60\u00A0°C)"}),
    [](const testing::TestParamInfo<ErrorCase>& test) {
      return std::string(test.param.name);
    });

// The text of an error is made fit to be shown: the escape character becomes a space, so it cannot
// act on a terminal, and a long line is cut.
TEST(Corrections, ALineTooLongOrWithControlsIsShownNotObeyed) {
  const Corrections read = parse_corrections(
      "14/01/2025 14:35 temp\x1b[31m ignorer\n14/01/2025 14:35 " +
      std::string(300, 'x') + " ignorer\n");
  ASSERT_EQ(read.errors.size(), 2u);
  EXPECT_EQ(read.errors[0].text, "14/01/2025 14:35 temp [31m ignorer");
  EXPECT_EQ(read.errors[1].reason, "ligne de plus de 200 octets");
  // The date, the time and the spaces after them take 17 bytes, so 43 of the 300 letters fit
  // before the cut at 60, where an ellipsis marks it.
  EXPECT_EQ(read.errors[1].text,
            "14/01/2025 14:35 " + std::string(60 - 17, 'x') + "…");
}

// The table follows the order of the lines, not that of success and failure. Of three lines two
// fail, which leaves one counted as applied. The "<b>" in the second line must come out escaped in
// both the correction and its reason, since both repeat what the user typed.
TEST(Corrections, TheQualitySectionListsEveryLineAppliedOrWhyNot) {
  const Corrections read = parse_corrections(
      "14/01/2025 14:35 température ignorer\n"
      "14/01/2025 14:35 températur <b> ignorer\n"
      "14/01/2025 14:40 température = 2\n");
  std::vector<CorrectionError> failed = read.errors;
  // This line parses well, so its error is added by hand, in the form that reading the month gives
  // when no reading matches.
  failed.push_back({3, "14/01/2025 14:40 température = 2",
                    "aucun relevé de température le 14/01/2025 à 14:40"});
  EXPECT_EQ(
      corrections_section(read, failed),
      "<h2 id=\"corrections\">Corrections de WLL_Corrections.txt</h2><p>1 "
      "correction appliquée, 2 lignes non appliquées.</p><div "
      "class=\"scroll\"><table class=\"corrections\"><thead><tr><th>Ligne</"
      "th><th>Correction</th><th>Résultat</th></tr></thead><tbody><tr><td>1</"
      "td><td style=\"text-align:left\"><code>14/01/2025 14:35 température "
      "ignorer</code></td><td style=\"text-align:left\">appliquée</td></"
      "tr><tr class=\"failed\"><td>2</td><td "
      "style=\"text-align:left\"><code>14/01/2025 14:35 températur &lt;b&gt; "
      "ignorer</code></td><td style=\"text-align:left\">non appliquée : "
      "quantité inconnue « températur &lt;b&gt; »</td></tr><tr "
      "class=\"failed\"><td>3</td><td style=\"text-align:left\"><code>14/01/"
      "2025 14:40 température = 2</code></td><td "
      "style=\"text-align:left\">non appliquée : aucun relevé de "
      "température le 14/01/2025 à 14:40</td></tr></tbody></table></div>");
  // A file holding nothing but a comment gives no section at all, not an empty table.
  EXPECT_EQ(corrections_section(parse_corrections("# rien\n"), {}), "");
}

// The first two texts differ in line ends, date separators, spacing, accents, capitals, decimal
// mark and a trailing comment, yet ask for the same edits, so their text must be equal. The third
// changes one value by 0,1 and must differ. Comparing these texts thus tells whether a month's
// corrections really changed.
TEST(Corrections, SpellingAsideTheSameEditsReadAsTheSameText) {
  const Corrections a = parse_corrections(
      "14/01/2025 14:35 Température = 3,2\r\n02/01/2025 pluie = 1\r\n");
  const Corrections b = parse_corrections(
      "14.01.2025  14:35 temperature =3.2  # relevé faux\n02/01/2025 "
      "Pluie=1\n");
  const Corrections c = parse_corrections(
      "14/01/2025 14:35 température = 3,3\n02/01/2025 pluie = 1\n");
  EXPECT_EQ(corrections_text(corrections_in(a, {2025, 1})),
            corrections_text(corrections_in(b, {2025, 1})));
  EXPECT_NE(corrections_text(corrections_in(a, {2025, 1})),
            corrections_text(corrections_in(c, {2025, 1})));
  // Both lines are dated January, so February gets none of them.
  EXPECT_TRUE(corrections_in(a, {2025, 2}).empty());
}

// The layout of a header block, as the reader takes its lines.
Layout layout_from(std::string_view header) {
  // These are views into the header's own characters, so the header has to stay alive until they
  // have been read.
  std::vector<std::string_view> lines;
  while (!header.empty()) {
    const std::size_t end = header.find('\n');
    std::string_view line = header.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // After a last line without a newline, end is npos and end + 1 would wrap round to 0. Nothing
    // would then be removed and the loop would never end, so the whole rest is dropped instead.
    header.remove_prefix(end == std::string_view::npos ? header.size()
                                                       : end + 1);
  }
  return read_header(lines);
}

// An outdoor suite and a barometer, or two outdoor suites.
Layout layout_of(bool two_suites) {
  if (!two_suites) {
    return layout_from(test_support::outdoor_and_barometer_header());
  }
  // The two conditions differ in lsid and txid but are both of type 1, so each key exists in two
  // blocks, numbered 0 and 1 in the layout. Nesting the calls in one expression keeps the parsed
  // document alive until the header has been composed from it.
  return layout_from(compose_header_block(member(
      member(
          parse_document(
              R"({"data":{"ts":0,"conditions":[)"
              R"({"lsid":11,"data_structure_type":1,"txid":1,"temp":50},)"
              R"({"lsid":12,"data_structure_type":1,"txid":2,"temp":50}]}})"),
          "data"),
      "conditions")));
}

// The helper takes whole hours only, so the minutes are added as seconds: 14:35 is 14:00 plus
// 2100.
std::int64_t local(int year, int month, int day, int hour, int minute) {
  return test_support::at(year, month, day, hour) + minute * 60;
}

// Picks out the month's lines first, as the origins in the result are positions in that shorter
// list.
ResolvedEdits resolved(const Corrections& corrections, YearMonth month,
                       const Layout& layout) {
  return resolve_corrections(corrections_in(corrections, month), layout);
}

TEST(Corrections, ResolveToTheColumnsOfTheMonthsLayoutOneEditAKey) {
  const Layout layout = layout_of(false);
  const std::size_t temp = *layout.column_of(0, "temp");
  const std::size_t gust = *layout.column_of(0, "wind_speed_hi_last_10_min");
  // Two lines set the same temperature reading and two give the same day's rain, to show that the
  // later one wins. The last line belongs to February and must neither give an edit nor an error.
  const Corrections corrections = parse_corrections(
      "14/01/2025 14:35 température = 3,2\n"
      "14/01/2025 14:00-14:02 rafale ignorer\n"
      "14/01/2025 14:35 température = 4,5\n"
      "02/01/2025 pluie = 1\n"
      "02/01/2025 pluie = 2\n"
      "14/02/2025 14:35 température ignorer\n");
  const ResolvedEdits got = resolved(corrections, {2025, 1}, layout);
  EXPECT_TRUE(got.errors.empty());
  // A range becomes one edit for each minute, both ends included, so 14:00-14:02 gives three. The
  // edits are ordered by time, which puts the gusts before the temperature although its line comes
  // first in the text.
  const MonthEdits expected{
      {{{local(2025, 1, 14, 14, 0), gust}, Action::kLeaveOut, 0},
       {{local(2025, 1, 14, 14, 1), gust}, Action::kLeaveOut, 0},
       {{local(2025, 1, 14, 14, 2), gust}, Action::kLeaveOut, 0},
       {{local(2025, 1, 14, 14, 35), temp}, Action::kReplace, 4.5}},
      {{2, 2}}};
  EXPECT_EQ(got.edits, expected);
  // The origins count from 0: the three gust edits come from the second line, the temperature from
  // the third, which replaced the first, and the rain from the fifth. They are what lets an edit
  // that found no reading be traced back to its line.
  EXPECT_EQ(got.reading_origin, (std::vector<std::size_t>{1, 1, 1, 2}));
  EXPECT_EQ(got.rain_origin, (std::vector<std::size_t>{4}));
}

// On 26 October 2025 the local time 02:30 comes twice, 2.5 and then 3.5 hours after midnight. The
// text cannot say which one is meant, so the line gives an edit for each.
TEST(Corrections, TheHourTheClocksGoBackHoldsTwoReadingsAMinute) {
  const Layout layout = layout_of(false);
  const std::size_t temp = *layout.column_of(0, "temp");
  const ResolvedEdits got =
      resolved(parse_corrections("26/10/2025 02:30 température ignorer\n"),
               {2025, 10}, layout);
  const std::int64_t midnight = local_midnight(2025, 10, 26);
  ASSERT_EQ(got.edits.readings.size(), 2u);
  EXPECT_EQ(got.edits.readings[0].key,
            (ReadingKey{midnight + 2 * 3600 + 1800, temp}));
  EXPECT_EQ(got.edits.readings[1].key,
            (ReadingKey{midnight + 3 * 3600 + 1800, temp}));
}

TEST(Corrections, ABlockNamedOrNeededIsFoundOrTheLineIsNamed) {
  // With two outdoor suites a bare "température" is ambiguous, and there is no barometer to give a
  // pressure. Only the first line resolves, to block 1, and its lower-case "iss 2" shows that the
  // label's case does not matter.
  const Layout two = layout_of(true);
  const Corrections corrections = parse_corrections(
      "14/01/2025 14:35 iss 2 température ignorer\n"
      "14/01/2025 14:35 température ignorer\n"
      "14/01/2025 14:35 ISS 3 température ignorer\n"
      "14/01/2025 14:35 pression ignorer\n");
  const ResolvedEdits got = resolved(corrections, {2025, 1}, two);
  ASSERT_EQ(got.edits.readings.size(), 1u);
  EXPECT_EQ(got.edits.readings[0].key.column, *two.column_of(1, "temp"));
  EXPECT_EQ(got.errors,
            (std::vector<CorrectionError>{
                {2, "14/01/2025 14:35 température ignorer",
                 "plusieurs blocs ont une colonne de température (ISS 1, "
                 "ISS 2) : nommez le bloc avant la quantité"},
                {3, "14/01/2025 14:35 ISS 3 température ignorer",
                 "aucun bloc « ISS 3 » ayant une colonne de température dans "
                 "le fichier du mois"},
                {4, "14/01/2025 14:35 pression ignorer",
                 "aucune colonne de pression dans le fichier du mois"}}));
}

// The default cells are ordinary readings, so a test sets only the ones it is about and any other
// value in the summary comes from these.
struct Observation {
  int day;
  int minute;  // of the day, local time
  const char* temp = "5.0";
  const char* gust = "20.0";
  const char* rain = "0.0";
};

// Builds one line of the monthly file. The cells have to follow the column order of
// outdoor_and_barometer_header, and each is closed by a semicolon, the last one too. The month is
// fixed to January 2025.
std::string line_of(const Observation& o) {
  char label[40];
  std::snprintf(label, sizeof label, "%02d/01/2025 %02d:%02d", o.day,
                o.minute / 60, o.minute % 60);
  std::string text = std::string(label) + ';';
  for (const char* cell :
       {o.temp, "12.0", "N", o.gust, "E", "2", "100", o.rain, "1005.0"}) {
    COMPLCHAMP(text, cell);
    text += ';';
  }
  return text + "\r\n";
}

// Two days of January 2025 read every half hour, with a spike at 14:30 on
// the 14th, a gust of 250 km/h from 14:00 to 15:00 and a counter at 4 mm.
TEST(Corrections, ApplyAsTheMonthIsReadAndSayWhichFoundNoReading) {
  std::string text = test_support::outdoor_and_barometer_header();
  for (const int day : {2, 14}) {
    for (int minute = 0; minute < 1440; minute += 30) {
      Observation o{day, minute};
      // Three odd temperatures on the 14th take three different paths: 45.0 is replaced, 58.0 is
      // kept at the user's word, and 70.0 is left out even though a line asks to keep it.
      if (day == 14 && minute == 14 * 60 + 30) o.temp = "45.0";
      if (day == 14 && minute == 3 * 60) o.temp = "58.0";
      if (day == 14 && minute == 4 * 60) o.temp = "70.0";
      if (day == 14 && minute >= 14 * 60 && minute <= 15 * 60) o.gust = "250";
      if (day == 2 && minute >= 12 * 60) o.rain = "4.0";
      text += line_of(o);
    }
  }
  // The first five lines have readings to act on. The sixth names 14:35, which falls between two
  // half-hourly readings, and the seventh a day that has no lines at all.
  const Corrections corrections = parse_corrections(
      "14/01/2025 14:30 température = 3,2\n"
      "14/01/2025 03:00 température garder\n"
      "14/01/2025 04:00 température garder\n"
      "14/01/2025 14:00-15:00 rafale ignorer\n"
      "02/01/2025 pluie = 12,4\n"
      "14/01/2025 14:35 température ignorer\n"
      "03/01/2025 pluie = 1\n");
  const std::vector<const Correction*> month =
      corrections_in(corrections, {2025, 1});
  // Which columns the lines refer to is known only once the header has been read. The summary is
  // therefore given the address of edits that are filled in during feed, and the object holding
  // them has to outlive the reading.
  CorrectionsSink edits(month);
  SummarySink sink({2025, 1}, &edits.resolved().edits);
  MonthlyReader reader({&edits, &sink});
  reader.feed(text);
  // The reader is finished before the sink, so that the last line has reached the summary when its
  // totals are taken.
  reader.finish();
  const MonthSummary summary = sink.finish();

  // Days are indexed from 0 in the summary, so 13 stands for the 14th and 1 for the 2nd.
  const Series& temp =
      summary.series[*summary.blocks[0].of(Quantity::kTemperature)];
  const Series& gust = summary.series[*summary.blocks[0].of(Quantity::kGust)];
  const Series& rain = summary.series[*summary.blocks[0].of(Quantity::kRain)];
  // The spike replaced; a reading kept still within what a station gives.
  EXPECT_EQ(temp.days[13].max.value, 58.0);
  // Every other temperature is 5.0 or more, so a minimum of 3.2 can only be the replacement value.
  EXPECT_EQ(temp.days[13].min.value, 3.2);
  EXPECT_TRUE(summary.replaced(temp, local(2025, 1, 14, 14, 30)));
  EXPECT_FALSE(summary.replaced(temp, local(2025, 1, 14, 3, 0)));
  // The reading of 70.0 is the one counted here, and leaving it out brings the day's 48 readings
  // down to 47. The replaced and the kept reading both still count.
  EXPECT_EQ(summary.out_of_range, 1u);
  EXPECT_EQ(temp.days[13].count, 47u);
  EXPECT_EQ(gust.days[13].max.value, 20.0);
  // The range covers the readings of 14:00, 14:30 and 15:00, and with them gone the usual 20.0 is
  // the highest gust left.
  EXPECT_EQ(gust.days[13].count, 48u - 3u);
  // The total given by hand takes the place of the 4 mm on the counter instead of being added to
  // it.
  EXPECT_EQ(rain.amount(1), 12.4);
  EXPECT_TRUE(summary.rain_given(1));
  EXPECT_FALSE(summary.rain_given(13));
  EXPECT_EQ(rain.hours[1], 24);

  // A line is reported only if none of its edits met a reading. The gust range stands for 61
  // minutes of which three have a reading, and that is enough. The line that keeps 70.0 is not
  // reported either, since it did find its reading, even though that stays out of the summary.
  EXPECT_EQ(
      unapplied(month, edits.resolved(), summary.readings_applied,
                summary.rain_applied),
      (std::vector<CorrectionError>{
          {6, "14/01/2025 14:35 température ignorer",
           "aucun relevé de température le 14/01/2025 à 14:35"},
          {7, "03/01/2025 pluie = 1", "aucun relevé de pluie le 03/01/2025"}}));
}

// The counterpart of the test above, with no edits passed to the sink: the 70.0 at 01:00 is left
// out by the range check alone, and no reading is marked as edited.
TEST(Corrections, WithoutEditsTheMonthReadsAsBefore) {
  std::string text = test_support::outdoor_and_barometer_header();
  for (int minute = 0; minute < 1440; minute += 30) {
    Observation o{2, minute};
    if (minute == 60) o.temp = "70.0";
    text += line_of(o);
  }
  SummarySink sink({2025, 1});
  MonthlyReader reader({&sink});
  reader.feed(text);
  reader.finish();
  const MonthSummary summary = sink.finish();
  EXPECT_EQ(summary.out_of_range, 1u);
  EXPECT_TRUE(summary.readings_applied.empty());
}

}  // namespace
}  // namespace ventrelle::report
