// A monthly file written cell by cell, as the recorder writes it from one
// gateway answer's records, for the report's tests of a month's rules.
#pragma once

#include <map>
#include <string>

#include "report/month/month_summary.h"
#include "report/month/reading_edits.h"
#include "report/read/monthly_reader.h"

namespace ventrelle::test_support {

class MonthText {
 public:
  // `conditions`: the records of the answer whose header block the file
  // starts with, as JSON without its brackets.
  MonthText(int year, int month, const std::string& conditions);

  // An observation at `minute` of `day`, local time, each cell by its key in
  // the first block that has it; cells not given are missing.
  void add(int day, int minute,
           const std::map<std::string, std::string>& cells);

  const std::string& text() const { return text_; }
  // The column of `key` in the first block.
  std::size_t column(const char* key) const;
  report::MonthSummary summary(const report::MonthEdits* edits = nullptr) const;

 private:
  int year_;
  int month_;
  std::string text_;
  report::Layout layout_;
};

}  // namespace ventrelle::test_support
