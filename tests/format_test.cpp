/*
 * Checks the station's text formatting against tables of inputs and exact expected strings: cell
 * padding, cleaning of text readings, compass names, decimal and integer text, and conversion of
 * timestamps to local or UTC dates. The rows sit mostly on edges, such as the last value before a
 * change and the first one after it, or the limits of an integer type. Tables are walked in a loop
 * whose failure message prints the input, so a failing row can be found. The tests share no state,
 * and the small row structs serve several tests where the column types match.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "failure/failure.h"
#include "format/cell_text.h"
#include "format/station_time.h"

namespace ventrelle {
namespace {

// Serves both the padding and the text-reading tables. The fields are std::string because some
// rows hold NUL bytes, which a plain C string would end at.
struct PaddingCase {
  std::string input;
  std::string expected;
};

// The rows fix a width of six bytes: shorter text gets spaces on both sides, and text of six bytes
// or more comes back unchanged. Odd remainders are pinned row by row: "N" gets three spaces before
// and two after, "- -" one before and two after, "-10.0" one before and none after.
TEST(CellTextComplchamp, PadsByByteLength) {
  // Guards the table itself: four spaces, two bytes of degree sign and one letter make 7. In a
  // source encoding with another length for the sign, the rows below would test something else.
  ASSERT_EQ(std::string("  °C  ").size(), 7u);
  const PaddingCase cases[] = {
      {"", "      "},
      {"N", "   N  "},
      {"hi", "  hi  "},
      {"- -", " - -  "},
      {"22.5", " 22.5 "},
      {"-10.0", " -10.0"},
      {"1013.2", "1013.2"},
      {"_dirav", "_dirav"},
      {"    ", "      "},
      // Counted in bytes: the degree sign is two bytes of UTF-8.
      {"  °C  ", "  °C  "},
      {"°C", " °C  "},
      {" W/m² ", " W/m² "},
      {"temperature", "temperature"},
  };
  for (const PaddingCase& c : cases) {
    EXPECT_EQ(COMPLCHAMP(c.input), c.expected) << '"' << c.input << '"';
  }
}

// The rows pin two rules: a control character becomes one space, and the result holds at most 64
// bytes without splitting a UTF-8 character. Stray or incomplete bytes such as "\x80" or a final
// "\xC2" pass through unchanged.
TEST(CellTextStringReading, BoundsTheTextAndBlanksControlCharacters) {
  // One byte short of the limit, so a two-byte character added here would end at byte 65 and has
  // to be dropped whole.
  const std::string sixty_three(63, 'a');
  // Built in a loop because the first control is NUL. The 32 codes below 0x20 plus DEL give the 33
  // spaces expected below.
  std::string ascii_controls;
  for (char c = 0; c < 0x20; ++c) ascii_controls += c;
  ascii_controls += '\x7F';
  // The explicit length 9 keeps the leading NUL in its row. Literals are split after escapes such
  // as "\x80" because a hex escape takes in every hex digit that follows, so a "b" right after it
  // would become part of the number.
  const PaddingCase cases[] = {
      {"n/a", "n/a"},
      {"", ""},
      {"a;b\r\nc", "a b  c"},
      {std::string("\0\x1B[2J\a\x7F\tx", 9), "  [2J   x"},
      {ascii_controls, std::string(33, ' ')},
      // C1 controls (NEL, CSI, ...), one space per character.
      {"a\xC2\x80"
       "b\xC2\x85"
       "c\xC2\x9B"
       "2Jd\xC2\x9F",
       "a b c 2Jd "},
      // Line and paragraph separators, and every bidirectional control.
      {"\xE2\x80\xA8|\xE2\x80\xA9|\xD8\x9C|\xE2\x80\x8E|\xE2\x80\x8F|"
       "\xE2\x80\xAA|\xE2\x80\xAB|\xE2\x80\xAC|\xE2\x80\xAD|\xE2\x80\xAE|"
       "\xE2\x81\xA6|\xE2\x81\xA7|\xE2\x81\xA8|\xE2\x81\xA9",
       " | | | | | | | | | | | | | "},
      // Their neighbours are text: no-break spaces, joiners, "é".
      {"\xC2\xA0\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xAA\xC3\xA9",
       "\xC2\xA0\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xAA\xC3\xA9"},
      {"\xC3\xA9\x80\xFF", "\xC3\xA9\x80\xFF"},
      {"x\xC2", "x\xC2"},
      {std::string(64, 'b'), std::string(64, 'b')},
      {std::string(7'000'000, 'b'), std::string(64, 'b')},
      // Cut before a character that would straddle the 64th byte.
      {sixty_three + "\xC3\xA9z", sixty_three},
      {sixty_three + "z\xC3\xA9", sixty_three + "z"},
      {std::string(62, 'a') + "\xE2\x80\xA6", std::string(62, 'a')},
  };
  for (const PaddingCase& c : cases) {
    // The message is cut to 80 bytes because one row is seven million bytes long.
    EXPECT_EQ(string_reading_text(c.input), c.expected)
        << '"' << c.input.substr(0, 80) << '"';
  }
}

struct CompassCase {
  std::int32_t degrees;
  std::string name;
};

// Rows come in pairs, the first and last whole degree of a name, so a boundary moved by one degree
// fails. The ranges alternate between 23 and 22 degrees, as in NNE from 12 to 34 and NE from 35 to
// 56. North wraps round, from 350 to 360 and from 0 to 11, and anything outside 0 to 360 gives "-
// -".
TEST(CellTextNomvent, NamesEveryRangeAtItsEdges) {
  const CompassCase cases[] = {
      {std::numeric_limits<std::int32_t>::min(), "- -"},
      {-1, "- -"},
      {0, "N"},
      {11, "N"},
      {12, "NNE"},
      {34, "NNE"},
      {35, "NE"},
      {56, "NE"},
      {57, "ENE"},
      {79, "ENE"},
      {80, "E"},
      {101, "E"},
      {102, "ESE"},
      {124, "ESE"},
      {125, "SE"},
      {146, "SE"},
      {147, "SSE"},
      {169, "SSE"},
      {170, "S"},
      {191, "S"},
      {192, "SSO"},
      {214, "SSO"},
      {215, "SO"},
      {236, "SO"},
      {237, "OSO"},
      {259, "OSO"},
      {260, "O"},
      {281, "O"},
      {282, "ONO"},
      {304, "ONO"},
      {305, "NO"},
      {326, "NO"},
      {327, "NNO"},
      {349, "NNO"},
      {350, "N"},
      {360, "N"},
      {361, "- -"},
      {std::numeric_limits<std::int32_t>::max(), "- -"},
  };
  for (const CompassCase& c : cases) {
    EXPECT_EQ(NOMVENT(c.degrees), c.name) << c.degrees;
  }
}

struct DecimalCase {
  double value;
  std::string expected;
};

TEST(CellTextOneDecimal, RoundsHalfAwayFromZeroOnSeventeenDigitText) {
  // Negative zero loses its sign, but a negative value that rounds to zero keeps it, as -0.04
  // does. The nextafter row is the closest double below 1016.05 and must already round the other
  // way. Rows written as expressions cover results of arithmetic, which may differ from a literal
  // in the last bits.
  const DecimalCase cases[] = {
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {0.15, "0.1"},
      {2.35, "2.4"},
      {0.25, "0.3"},
      {-0.25, "-0.3"},
      {9.96, "10.0"},
      {99.95, "100.0"},
      {0.96, "1.0"},
      {0.05, "0.1"},
      {0.04, "0.0"},
      {-0.04, "-0.0"},
      {-0.05, "-0.1"},
      {-1e-300, "-0.0"},
      {5e-324, "0.0"},
      {22.5, "22.5"},
      {-10.0, "-10.0"},
      {1013.2, "1013.2"},
      {1016.05, "1016.1"},
      {std::nextafter(1016.05, 0.0), "1016.0"},
      // Stored just below the half, but the 17-digit text is the exact half.
      {116627.45, "116627.5"},
      {118977.95, "118978.0"},
      {3.05, "3.0"},
      {(14.0 - 32) * 5 / 9, "-10.0"},
      {(72.5 - 32) * 5 / 9, "22.5"},
      {0.06 * 33.8639, "2.0"},
      {2 * 1.60934, "3.2"},
      {123456789.25, "123456789.3"},
      {1e20, "100000000000000000000.0"},
      {-1e20, "-100000000000000000000.0"},
  };
  for (const DecimalCase& c : cases) {
    EXPECT_EQ(one_decimal(c.value), c.expected) << c.value;
  }
}

// The length is 309 integer digits plus ".0". Seventeen significant digits are followed by 292
// zeros, since the digits come from the 17-digit text and not from the exact binary value.
TEST(CellTextOneDecimal, WritesEveryIntegerDigitOfTheLargestDouble) {
  const std::string text = one_decimal(std::numeric_limits<double>::max());
  EXPECT_EQ(text.size(), 311u);
  EXPECT_EQ(text.substr(0, 17), "17976931348623157");
  EXPECT_EQ(text.substr(17), std::string(292, '0') + ".0");
}

TEST(CellTextOneDecimal, NamesInfinityAndNan) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(one_decimal(inf), "Inf");
  EXPECT_EQ(one_decimal(-inf), "-Inf");
  EXPECT_EQ(one_decimal(std::numeric_limits<double>::quiet_NaN()), "Nan");
  // The product overflows to infinity at run time or compile time alike, so a computed overflow
  // must read the same as the constant.
  EXPECT_EQ(one_decimal(1e308 * 10), "Inf");
}

// The smallest 64-bit value has no positive counterpart, so code that negates first and then
// writes digits would overflow on the last row.
TEST(CellTextIntegerText, WritesSignAndDigitsOnly) {
  EXPECT_EQ(integer_text(0), "0");
  EXPECT_EQ(integer_text(1), "1");
  EXPECT_EQ(integer_text(-42), "-42");
  EXPECT_EQ(integer_text(1234567), "1234567");
  EXPECT_EQ(integer_text(std::numeric_limits<std::int64_t>::max()),
            "9223372036854775807");
  EXPECT_EQ(integer_text(std::numeric_limits<std::int64_t>::min()),
            "-9223372036854775808");
}

struct CalendarDateCase {
  unsigned day;
  unsigned month;
  std::int64_t year;
  bool winter;
};

// The switch dates themselves belong to the new period: the last Sunday of March is already false
// and the last Sunday of October already true. The function sees no hour, so it cannot place the
// change within the day.
TEST(StationTimeHeurehiver, DecidesPerDate) {
  // The extreme years check that the weekday arithmetic does not overflow. The largest year ends
  // in 5807, which leaves 207 when divided by 400, hence the comparison with 2207.
  const CalendarDateCase cases[] = {
      {1, 1, 2024, true},
      {29, 2, 2024, true},
      {30, 3, 2024, true},
      {31, 3, 2024, false},
      {1, 4, 2024, false},
      {15, 7, 2024, false},
      {26, 10, 2024, false},
      {27, 10, 2024, true},
      {31, 10, 2024, true},
      {30, 11, 2024, true},
      {25, 12, 2024, true},
      // 2025: last Sundays on 30 March and 26 October.
      {29, 3, 2025, true},
      {30, 3, 2025, false},
      {31, 3, 2025, false},
      {25, 10, 2025, false},
      {26, 10, 2025, true},
      // 2100 is not a leap year: last Sundays on 28 March and 31 October.
      {27, 3, 2100, true},
      {28, 3, 2100, false},
      {30, 10, 2100, false},
      {31, 10, 2100, true},
      // 1900: last Sundays on 25 March and 28 October.
      {24, 3, 1900, true},
      {25, 3, 1900, false},
      {27, 10, 1900, false},
      {28, 10, 1900, true},
      // 1965: last Sundays on 28 March and 31 October.
      {27, 3, 1965, true},
      {28, 3, 1965, false},
      {30, 10, 1965, false},
      {31, 10, 1965, true},
      // The weekdays repeat every 400 years: these years fall as 2207 (last
      // Sunday of March on the 29th) and 2192 (on the 25th).
      {28, 3, std::numeric_limits<std::int64_t>::max(), true},
      {29, 3, std::numeric_limits<std::int64_t>::max(), false},
      {24, 3, std::numeric_limits<std::int64_t>::min(), true},
      {25, 3, std::numeric_limits<std::int64_t>::min(), false},
  };
  for (const CalendarDateCase& c : cases) {
    EXPECT_EQ(HEUREHIVER(c.day, c.month, c.year), c.winter)
        << c.day << '/' << c.month << '/' << c.year;
  }
}

struct TimestampCase {
  std::int64_t ts;
  std::string expected;
};

// The offset changes at 01:00 UTC, not at midnight. 1711839600 falls on a date that HEUREHIVER
// already counts as summer, yet its offset is still one hour. In autumn the hour from 02:00 occurs
// twice, so 1729987200 and 1729990800 give the same text.
TEST(StationTimeTsToDateheure, FollowsLegalTimeAroundTheSwitches) {
  const TimestampCase cases[] = {
      // 2024: last Sundays on 31 March and 27 October.
      {1711839600, "31/03/2024 00:00:00"},  // Sat 30 March 23:00 UTC
      {1711846799, "31/03/2024 01:59:59"},
      {1711846800, "31/03/2024 03:00:00"},
      {1729983600, "27/10/2024 01:00:00"},  // Sat 26 October 23:00 UTC
      {1729987200, "27/10/2024 02:00:00"},
      {1729990799, "27/10/2024 02:59:59"},
      {1729990800, "27/10/2024 02:00:00"},
      // 2025: last Sundays on 30 March and 26 October.
      {1743296399, "30/03/2025 01:59:59"},
      {1743296400, "30/03/2025 03:00:00"},
      {1761433200, "26/10/2025 01:00:00"},  // Sat 25 October 23:00 UTC
      {1761440399, "26/10/2025 02:59:59"},
      {1761440400, "26/10/2025 02:00:00"},
      // 2026: last Sundays on 29 March and 25 October.
      {1774745999, "29/03/2026 01:59:59"},
      {1774746000, "29/03/2026 03:00:00"},
      {1792889999, "25/10/2026 02:59:59"},
      {1792890000, "25/10/2026 02:00:00"},
      // 2100: 28 March, a date the 2000-2099 weekday shortcut gets wrong.
      {4109878799, "28/03/2100 01:59:59"},
      {4109878800, "28/03/2100 03:00:00"},
  };
  for (const TimestampCase& c : cases) {
    EXPECT_EQ(TS_TO_DATEHEURE(c.ts, {}), c.expected) << c.ts;
  }
}

// Adding one hour in winter or two in summer can carry into the next day, month or year, and the
// rows cover each of these.
TEST(StationTimeTsToDateheure, ShiftsMidsummerAndMidwinter) {
  const TimestampCase cases[] = {
      {1721044800, "15/07/2024 14:00:00"},
      {1721082600, "16/07/2024 00:30:00"},  // 22:30 UTC
      {1736942400, "15/01/2025 13:00:00"},
      {1735687800, "01/01/2025 00:30:00"},  // New Year's Eve 23:30 UTC
      {1709251199, "01/03/2024 00:59:59"},  // end of 29 February UTC
      {1593206161, "26/06/2020 23:16:01"},
  };
  for (const TimestampCase& c : cases) {
    EXPECT_EQ(TS_TO_DATEHEURE(c.ts, {}), c.expected) << c.ts;
  }
}

// Times before 1970 must round down to the earlier second and day. The 1965 row shows the two-hour
// summer offset applied to that year as well: 22:15:09 UTC becomes 00:15:09 on the next day.
TEST(StationTimeTsToDateheure, HandlesDatesOutsideThe32BitRange) {
  const TimestampCase cases[] = {
      {2225874030, "14/07/2040 12:20:30"},
      {0, "01/01/1970 01:00:00"},
      {-1800, "01/01/1970 00:30:00"},
      {-140924691, "15/07/1965 00:15:09"},
      {-62135600400, "01/01/0001 00:00:00"},
      {253402297199, "31/12/9999 23:59:59"},
  };
  for (const TimestampCase& c : cases) {
    EXPECT_EQ(TS_TO_DATEHEURE(c.ts, {}), c.expected) << c.ts;
  }
}

// A five-digit year would push the time out of the line's time field.
TEST(StationTimeTsToDateheure, LocalDateOutsideYearsOneTo9999Fails) {
  // The first two values lie one second beyond the accepted range tested above. The limits of the
  // type also check that adding the offset does not overflow before the range is tested.
  for (const std::int64_t ts :
       {std::int64_t{-62135600401}, std::int64_t{253402297200},
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min()}) {
    try {
      TS_TO_DATEHEURE(ts, {});
      // Reached only when the call returns without throwing. Otherwise a missing exception would
      // let the test pass.
      ADD_FAILURE() << ts << " gave a date";
    } catch (const DocumentError& e) {
      EXPECT_EQ(e.message(), "Timestamp " + std::to_string(ts) +
                                 " is outside years 1 to 9999");
    }
  }
}

// The first separator goes into the date and the second into the time. Swapping them between the
// two calls catches an exchange of the two.
TEST(StationTimeTsToDateheure, UsesTheGivenSeparators) {
  EXPECT_EQ(TS_TO_DATEHEURE(1721082600, {'.', '-'}), "16.07.2024 00-30-00");
  EXPECT_EQ(TS_TO_DATEHEURE(1721082600, {'-', '.'}), "16-07-2024 00.30.00");
}

// Unlike the local conversion, this one accepts years beyond 9999 and keeps the last two digits,
// so 1 January 10000 gives "010100". The smallest timestamp falls in year -292277022657, whose
// remainder by 100 is taken upwards from zero as 43.
TEST(StationTimeUtcDateDdmmyy, WritesTheUtcDate) {
  const TimestampCase cases[] = {
      {1593206161, "260620"},
      {1735687800, "311224"},  // 23:30 UTC: still the last day of the year
      {0, "010170"},
      {-1800, "311269"},
      {2225874030, "140740"},
      {253402300800, "010100"},
      {std::numeric_limits<std::int64_t>::min(), "270143"},
  };
  for (const TimestampCase& c : cases) {
    EXPECT_EQ(utc_date_ddmmyy(c.ts), c.expected) << c.ts;
  }
}

}  // namespace
}  // namespace ventrelle
