/*
 * Checks the reading of a station description, lines of "key = value" text, and the two pieces of
 * HTML composed from it. The reading tests pass text to parse_station_file and compare both halves
 * of its result, the station and the list of errors, so that a bad line must be reported without
 * spoiling its neighbours. The HTML tests start from a Station built in place, so a fault in the
 * reading cannot make them fail. Most cases are table rows, which fill Station by position: name,
 * place, altitude, latitude, longitude, siting.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/pages/station_heading.h"
#include "report/read/station_file.h"

namespace ventrelle::report {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StationError and outside the unnamed one below. A failed comparison of errors then prints the
// line and the reason instead of raw bytes.
void PrintTo(const StationError& error, std::ostream* out) {
  *out << "ligne " << error.line << " : " << error.reason;
}

namespace {

using Number = std::optional<StationNumber>;

struct ReadCase {
  // Becomes the end of the test's name, so it must be unique in its table and hold no spaces or
  // punctuation.
  const char* name;
  std::string file;
  Station station;
};

class StationFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(StationFileRead, GivesTheStationAsWritten) {
  const ReadCase& c = GetParam();
  const StationFile read = parse_station_file(c.file);
  // Compared with an empty list rather than tested for emptiness, so that a failure prints the
  // errors themselves.
  EXPECT_EQ(read.errors, std::vector<StationError>{});
  EXPECT_EQ(read.station.name, c.station.name);
  EXPECT_EQ(read.station.place, c.station.place);
  // An absent number is an empty optional, which differs from a 0 that was read. The second part
  // of a StationNumber is the count of decimals as written: "48,50" gives 48.5 with 2.
  EXPECT_EQ(read.station.altitude, c.station.altitude);
  EXPECT_EQ(read.station.latitude, c.station.latitude);
  EXPECT_EQ(read.station.longitude, c.station.longitude);
  EXPECT_EQ(read.station.siting, c.station.siting);
}

// West and south come out negative: "1,6778°O" gives -1.6778 and "90 S" gives -90, which is still
// accepted because the limits are inclusive. U+2212 reads as a minus sign, no-break spaces are
// trimmed like plain ones, and a soft hyphen inside a key is ignored. Bytes such as \xE9 alone are
// not valid UTF-8 and are read as Windows-1252. An empty value does not use up its key, so the
// second "nom" is no duplicate.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationFileRead,
    testing::Values(
        ReadCase{"EveryKey",
                 "nom = Les Grillons\nlieu = Saint-Aubin\naltitude = 48\n"
                 "latitude = 48.1173\nlongitude = -1.6778\n"
                 "installation = abri ventilé à 1,5 m\n",
                 {"Les Grillons", "Saint-Aubin", StationNumber{48, 0},
                  StationNumber{48.1173, 4}, StationNumber{-1.6778, 4},
                  "abri ventilé à 1,5 m"}},
        ReadCase{"CommaDecimalsAndNoSpaces",
                 "altitude=48,50\nlatitude=-0,5\n",
                 {"", "", StationNumber{48.5, 2}, StationNumber{-0.5, 1},
                  Number{}, ""}},
        ReadCase{"UnitsAndHemispheres",
                 "altitude = 48 m\nlatitude = 48,1173° N\n"
                 "longitude = 1,6778°O\n",
                 {"", "", StationNumber{48, 0}, StationNumber{48.1173, 4},
                  StationNumber{-1.6778, 4}, ""}},
        ReadCase{"BelowTheSeaWithAMinusSign",
                 "altitude = \u22122,5 mètres\n",
                 {"", "", StationNumber{-2.5, 1}, Number{}, Number{}, ""}},
        ReadCase{
            "KeysAccentsCaseAndWhatDoesNotShowAside",
            "  NOM   =  Le Pré  \nLieu\u00A0=\u00A0Bourg\u00A0\n"
            "LÂTITUDE = 45\nInstal\u00ADlation = x\n",
            {"Le Pré", "Bourg", Number{}, StationNumber{45, 0}, Number{}, "x"}},
        ReadCase{
            "CrLfCommentsBlankLinesAndAByteOrderMark",
            "\xEF\xBB\xBF# ma station\r\n\r\nnom = Les Grillons # "
            "depuis 2023\r\n   \r\nlieu = Saint-Aubin\r\n",
            {"Les Grillons", "Saint-Aubin", Number{}, Number{}, Number{}, ""}},
        ReadCase{
            "Windows1252",
            "nom = Pr\xE9 \xAB sec \xBB\r\ninstallation = abri "
            "ventil\xE9\r\n",
            {"Pré « sec »", "", Number{}, Number{}, Number{}, "abri ventilé"}},
        ReadCase{"AnEmptyValueGivesNothing",
                 "nom =\nnom = Les Grillons\n",
                 {"Les Grillons", "", Number{}, Number{}, Number{}, ""}},
        ReadCase{"TextsAsTheyShowControlsMadeSpaces",
                 "nom = <b>A\x1b[31m</b>\n",
                 {"<b>A [31m</b>", "", Number{}, Number{}, Number{}, ""}},
        ReadCase{"TheLimitsThemselves",
                 "altitude = -500\nlatitude = 90 S\nlongitude = 180\n",
                 {"", "", StationNumber{-500, 0}, StationNumber{-90, 0},
                  StationNumber{180, 0}, ""}}),
    [](const testing::TestParamInfo<ReadCase>& test) {
      // Without this function GoogleTest would number the rows, and a failure would not say which
      // case it is.
      return std::string(test.param.name);
    });

struct ErrorCase {
  const char* name;
  // Given without its line end, which the test adds.
  std::string line;
  // The whole French message, compared exactly: rewording it in the parser means rewording it
  // here.
  const char* reason;
};

class StationFileError : public testing::TestWithParam<ErrorCase> {};

TEST_P(StationFileError, IsNamedWithItsLineAndTheOthersStillRead) {
  const ErrorCase& c = GetParam();
  const StationFile read = parse_station_file(
      "# station\n\nnom = Les Grillons\n" + c.line + "\nlieu = Bourg\n");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(read.errors, (std::vector<StationError>{{4, c.reason}}));
  // For KeyTwice this also shows that the first value stands and "Autre" is dropped.
  EXPECT_EQ(read.station.name, "Les Grillons");
  EXPECT_EQ(read.station.place, "Bourg");
}

// A sign and a hemisphere together are refused, even when one could be reconciled with the other.
// A value that reads but lies outside its range gets a different message from one that does not
// read; the hundred nines fall in the second kind, and only their start is quoted, closed by an
// ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationFileError,
    testing::Values(
        ErrorCase{"UnknownKey", "altitud = 48",
                  "clé inconnue « altitud » (nom, lieu, altitude, latitude, "
                  "longitude ou installation)"},
        ErrorCase{"NoEquals", "altitude 48",
                  "« = » manquant : une ligne se lit « clé = valeur »"},
        ErrorCase{"NoKey", "= 48", "clé manquante avant « = »"},
        ErrorCase{"KeyTwice", "nom = Autre", "clé « nom » déjà donnée ligne 3"},
        ErrorCase{"NotANumber", "altitude = quarante",
                  "altitude illisible « quarante » (en mètres, par exemple 48 "
                  "ou 48,5)"},
        ErrorCase{"TwoDecimalPoints", "latitude = 48,1,2",
                  "latitude illisible « 48,1,2 » (en degrés décimaux, par "
                  "exemple 48,1173)"},
        ErrorCase{"ASignAndAHemisphere", "latitude = -48 N",
                  "latitude illisible « -48 N » (en degrés décimaux, par "
                  "exemple 48,1173)"},
        ErrorCase{"AnotherHemisphere", "longitude = 1,5 N",
                  "longitude illisible « 1,5 N » (en degrés décimaux, par "
                  "exemple -1,6778)"},
        ErrorCase{"AnExponent", "altitude = 1e3",
                  "altitude illisible « 1e3 » (en mètres, par exemple 48 ou "
                  "48,5)"},
        ErrorCase{"AltitudeTooHigh", "altitude = 9000,1",
                  "altitude « 9000,1 » hors des limites (-500\u00A0m à "
                  "9000\u00A0m)"},
        ErrorCase{"LatitudeBeyondAPole", "latitude = 90,5",
                  "latitude « 90,5 » hors des limites (-90° à 90°)"},
        ErrorCase{"LongitudeBeyond", "longitude = 181 O",
                  "longitude « 181 O » hors des limites (-180° à 180°)"},
        ErrorCase{"ALongValueQuotedByItsStart",
                  "altitude = " + std::string(100, '9'),
                  "altitude illisible « 999999999999999999999999999999999999"
                  "999999999999999999999999… » (en mètres, par exemple 48 ou "
                  "48,5)"}),
    [](const testing::TestParamInfo<ErrorCase>& test) {
      return std::string(test.param.name);
    });

TEST(StationFile, ANumberNotReadLeavesItsKeyToALaterLine) {
  const StationFile read =
      parse_station_file("altitude = haut\naltitude = 48\n");
  // One error only: the failed first line does not make the second a duplicate, unlike a key whose
  // value was read.
  EXPECT_EQ(read.errors.size(), 1u);
  EXPECT_EQ(read.station.altitude, (StationNumber{48, 0}));
}

TEST(StationFile, AnOverlongTextIsCutWholeCharactersOnlyAndNamed) {
  std::string name;
  // Each "é" takes two bytes in UTF-8, so this is 100 characters but 200 bytes, and a limit
  // counted in bytes would show.
  for (int i = 0; i < 100; ++i) name += "é";
  const StationFile read = parse_station_file(
      "nom = " + name + "\ninstallation = " + std::string(400, 'x') +
      "\nlieu = " + std::string(80, 'y') + "\n");
  // The place has exactly 80 characters, the most allowed, and so is not reported.
  EXPECT_EQ(read.errors, (std::vector<StationError>{
                             {1, "valeur de plus de 80 caractères, coupée"},
                             {2, "valeur de plus de 300 caractères, coupée"}}));
  // 80 characters of two bytes make 160 bytes. The cut text is kept, with the ellipsis added
  // beyond the limit.
  EXPECT_EQ(read.station.name, name.substr(0, 160) + "…");
  EXPECT_EQ(read.station.siting, std::string(300, 'x') + "…");
  EXPECT_EQ(read.station.place, std::string(80, 'y'));
}

TEST(StationFile, NothingButCommentsIsNoStation) {
  EXPECT_TRUE(parse_station_file("").station.empty());
  // A commented-out key gives no value, and a line of only a tab and a form feed is blank, not a
  // line lacking its "=".
  const StationFile read = parse_station_file("# nom = x\r\n\r\n \t\f\r\n");
  EXPECT_TRUE(read.station.empty());
  EXPECT_TRUE(read.errors.empty());
}

struct HeadingCase {
  const char* name;
  Station station;
  // The exact markup expected, or "" when there is nothing to head the page with.
  const char* heading;
};

class StationHeading : public testing::TestWithParam<HeadingCase> {};

TEST_P(StationHeading, ComposesWhatIsGiven) {
  EXPECT_EQ(station_heading(GetParam().station), GetParam().heading);
}

// Only name, place and altitude feed the heading, so coordinates and siting alone give "".
// "Station" is put in front unless the name already begins with that whole word in either case:
// "station de Saint-Aubin" stays as it is, "Stationnement" does not. A place already contained in
// the name is not repeated.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationHeading,
    testing::Values(
        HeadingCase{"None", {}, ""},
        HeadingCase{"CoordinatesAndSitingAreForTheTableau",
                    {"", "", Number{}, StationNumber{48, 0},
                     StationNumber{-1, 0}, "abri"},
                    ""},
        HeadingCase{"NamePlaceAndAltitude",
                    {"Les Grillons", "Saint-Aubin", StationNumber{48.5, 1},
                     Number{}, Number{}, ""},
                    "<p class=\"sub\" style=\"overflow-wrap:anywhere\">Station "
                    "Les Grillons, Saint-Aubin, "
                    "48,5\u00A0m d'altitude</p>"},
        HeadingCase{"PlaceAlone",
                    {"", "Saint-Aubin", Number{}, Number{}, Number{}, ""},
                    "<p class=\"sub\" style=\"overflow-wrap:anywhere\">Station "
                    "Saint-Aubin</p>"},
        HeadingCase{"ANameThatSaysStationAndThePlaceAgain",
                    {"station de Saint-Aubin", "Saint-Aubin", Number{},
                     Number{}, Number{}, ""},
                    "<p class=\"sub\" style=\"overflow-wrap:anywhere\">"
                    "station de Saint-Aubin</p>"},
        HeadingCase{"ANameThatStartsWithTheWordOnly",
                    {"Stationnement", "", Number{}, Number{}, Number{}, ""},
                    "<p class=\"sub\" style=\"overflow-wrap:anywhere\">"
                    "Station Stationnement</p>"},
        HeadingCase{"AltitudeAlone",
                    {"", "", StationNumber{-2, 0}, Number{}, Number{}, ""},
                    "<p class=\"sub\" style=\"overflow-wrap:anywhere\">Station "
                    "à -2\u00A0m d'altitude</p>"},
        HeadingCase{"TextEscaped",
                    {"<script>&", "\"x\"", Number{}, Number{}, Number{}, ""},
                    "<p class=\"sub\" style=\"overflow-wrap:anywhere\">Station "
                    "&lt;script&gt;&amp;, "
                    "&quot;x&quot;</p>"}),
    [](const testing::TestParamInfo<HeadingCase>& test) {
      return std::string(test.param.name);
    });

TEST(StationHeading, TheTableauGivesEverythingEscaped) {
  EXPECT_EQ(station_particulars({}), "");
  // Here the sign turns back into a letter: -1.6778 with 4 decimals shows as 1,6778° O. The "<" of
  // the siting must come out as an entity.
  EXPECT_EQ(
      station_particulars({"Les Grillons", "Saint-Aubin", StationNumber{48, 0},
                           StationNumber{48.1173, 4}, StationNumber{-1.6778, 4},
                           "abri < 2 m"}),
      "<p class=\"sub\" style=\"overflow-wrap:anywhere\">Station\u00A0: Les "
      "Grillons · Lieu\u00A0: Saint-Aubin · "
      "Altitude\u00A0: 48\u00A0m · Latitude\u00A0: 48,1173°\u00A0N · "
      "Longitude\u00A0: 1,6778°\u00A0O · Installation\u00A0: abri &lt; 2 "
      "m</p>");
  // Absent fields leave neither a label nor a separator, and the other two hemispheres are
  // covered: -33.5 gives S, 151 gives E.
  EXPECT_EQ(station_particulars({"", "", Number{}, StationNumber{-33.5, 1},
                                 StationNumber{151, 0}, ""}),
            "<p class=\"sub\" style=\"overflow-wrap:anywhere\">Latitude\u00A0: "
            "33,5°\u00A0S · Longitude\u00A0: "
            "151°\u00A0E</p>");
}

}  // namespace
}  // namespace ventrelle::report
