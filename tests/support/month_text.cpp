/*
 * Builds a month's file in memory and reads it back through the report's own code. The constructor
 * writes the header block and keeps the layout read from it; add places each row's cells by that
 * layout, and summary feeds the accumulated text to the reader.
 */
#include "support/month_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "format/cell_text.h"
#include "recordfile/header_block.h"

namespace ventrelle::test_support {

MonthText::MonthText(int year, int month, const std::string& conditions)
    : year_(year), month_(month) {
  text_ = compose_header_block(
      member(member(parse_document(R"({"data":{"ts":0,"conditions":[)" +
                                   conditions + "]}}"),
                    "data"),
             "conditions"));
  std::vector<std::string_view> lines;
  // The block is read as seven CRLF-ended lines; adding 2 steps over each line break.
  for (std::size_t at = 0; lines.size() < 7;) {
    const std::size_t end = text_.find("\r\n", at);
    lines.push_back(std::string_view(text_).substr(at, end - at));
    at = end + 2;
  }
  layout_ = report::read_header(lines);
}

void MonthText::add(int day, int minute,
                    const std::map<std::string, std::string>& cells) {
  char label[40];
  std::snprintf(label, sizeof label, "%02d/%02d/%04d %02d:%02d", day, month_,
                year_, minute / 60, minute % 60);
  // Cells start as missing, so a row has one per column of the layout whichever keys are given.
  std::vector<std::string> row(layout_.columns.size(), "----");
  for (const auto& [key, value] : cells) {
    auto column = layout_.column_of(0, key);
    if (!column && layout_.blocks.size() > 1)
      column = layout_.column_of(1, key);
    // An unknown key fails the test without stopping it, and its value is left out of the row.
    EXPECT_TRUE(column) << key;
    if (column) row[*column] = value;
  }
  text_ += label;
  text_ += ';';
  for (const std::string& cell : row) {
    COMPLCHAMP(text_, cell);
    text_ += ';';
  }
  text_ += "\r\n";
}

std::size_t MonthText::column(const char* key) const {
  return *layout_.column_of(0, key);
}

report::MonthSummary MonthText::summary(const report::MonthEdits* edits) const {
  report::SummarySink sink({year_, month_}, edits);
  report::MonthlyReader reader({&sink});
  reader.feed(text_);
  reader.finish();
  return sink.finish();
}

}  // namespace ventrelle::test_support
