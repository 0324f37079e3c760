/*
 * Checks how a recorded line is cut into cells, which cells count as holding no reading, and how a
 * month turns into a file name and back.
 */
#include "recordfile/line_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/cell_text.h"

namespace ventrelle {
namespace {

// The label column is skipped by its width of 17 bytes, 16 and a ';'. The result is true only if
// that ';' is there, the last cell is closed and the limit is not exceeded; otherwise the cells
// found so far are still given.
TEST(LineFormat, SplitsTheCellsAfterTheLabelColumn) {
  struct Case {
    std::string line;
    std::size_t limit;
    bool whole;
    std::vector<std::string_view> cells;
  };
  const Case cases[] = {
      {"22/12/2026 05:50; 12.5 ;  NNE ;", 9, true, {" 12.5 ", "  NNE "}},
      {"22/12/2026 05:50;", 9, true, {}},
      {"22/12/2026 05:50; 12.5 ; 80", 9, false, {" 12.5 "}},  // cut short
      {"22/12/2026 05:50; 1 ; 2 ; 3 ;", 2, false, {" 1 ", " 2 "}},
      {"22/12/2026 05:50x 1 ;", 9, false, {" 1 "}},  // no label column
      {"22/12/2026 05:5", 9, false, {}},
      // Longer than a word, for the eight-at-a-time search.
      {"                ;abcdefghijkl;;mnopqrstuvwxyz012;",
       9,
       true,
       {"abcdefghijkl", "", "mnopqrstuvwxyz012"}},
      // Several ends in one word, beside bytes one bit away from ';' (':',
      // and the 0xBB of "»").
      {"                ;a;:;;\xc2\xbb;x:;;:\xbb;",
       9,
       true,
       {"a", ":", "", "\xc2\xbb", "x:", "", ":\xbb"}},
  };
  for (const Case& c : cases) {
    // Starts with a cell in it to show that old content is dropped.
    std::vector<std::string_view> cells = {"left over"};
    EXPECT_EQ(split_cells(c.line, cells, c.limit), c.whole) << c.line;
    EXPECT_EQ(cells, c.cells) << c.line;
  }
}

// A wind index of 0 and the text "0.0" are readings; -1 and blanks are not.
TEST(LineFormat, MarksWhatTheRecorderWritesForNoReading) {
  EXPECT_TRUE(is_missing(kMissingCell));
  EXPECT_TRUE(is_missing(COMPLCHAMP(NOMVENT(-1))));
  EXPECT_TRUE(is_missing("      "));
  EXPECT_FALSE(is_missing(COMPLCHAMP("0.0")));
  EXPECT_FALSE(is_missing(COMPLCHAMP(NOMVENT(0))));
}

TEST(LineFormat, NamesTheMonthlyFile) {
  EXPECT_EQ(monthly_file_name({2026, 3}), "WLL_2026-03.txt");
  EXPECT_EQ(month_stem({2031, 12}), "WLL_2031-12");
  struct Case {
    const char* name;
    int year;  // 0: not a monthly file's name
    int month;
  };
  const Case cases[] = {
      {"WLL_2026-03.txt", 2026, 3}, {"WLL_1970-12.txt", 1970, 12},
      {"WLL_1969-12.txt", 0, 0},    {"WLL_2026-13.txt", 0, 0},
      {"WLL_2026-00.txt", 0, 0},    {"WLL_2026-3.txt", 0, 0},
      {"WLL_2026_03.txt", 0, 0},    {"WLL_2026-03.html", 0, 0},
      {"wll_2026-03.txt", 0, 0},    {"WLL_20a6-03.txt", 0, 0},
  };
  // Years before 1970, months outside 1 to 12, one-digit months and other letter case give no
  // month.
  for (const Case& c : cases) {
    const std::optional<YearMonth> month = month_of_file_name(c.name);
    ASSERT_EQ(month.has_value(), c.year != 0) << c.name;
    if (month) {
      EXPECT_EQ(month->year, c.year) << c.name;
      EXPECT_EQ(month->month, c.month) << c.name;
    }
  }
}

}  // namespace
}  // namespace ventrelle
