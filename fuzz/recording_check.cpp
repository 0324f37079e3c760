/*
 * Composes the observation line and header block of a document in memory and aborts when either
 * breaks the layout of the monthly file. The line is checked alone first, then the header, then
 * the two against each other by their number of cells. A Failure thrown while composing ends the
 * run quietly, whereas a broken layout goes to violation, which does not return. Each check can
 * therefore rely on those before it having passed.
 */
#include "recording_check.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "format/cell_text.h"
#include "station/recording_run.h"

namespace ventrelle::fuzz {

namespace {

constexpr std::size_t kHeaderLines = 7;
// Sixteen characters and the closing semicolon; each label below has exactly this length.
constexpr std::size_t kLabelWidth = 17;
constexpr std::string_view kBlankLabel = "                ;";
constexpr std::string_view kDashLabel = "----------------;";
constexpr std::string_view kTitleLabel = "   Date/Heure   ;";
constexpr std::array<std::string_view, kHeaderLines> kLabels = {
    kBlankLabel, kDashLabel,  kTitleLabel, kBlankLabel,
    kBlankLabel, kBlankLabel, kDashLabel};

// Counts semicolons, so a cell counts once it is closed: "a;b;" has 2 cells, and so has "a;b;c".
std::size_t cells(std::string_view line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), ';'));
}

void check_observation_line(std::string_view line) {
  // The size is tested first, because size() - 2 would wrap around on a shorter line.
  if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") {
    violation("observation line without its final CR LF", line);
  }
  // The first CR or LF has to be the one that starts the final pair.
  if (line.find_first_of("\r\n") != line.size() - 2) {
    violation("CR or LF inside the observation line", line);
  }
  const std::string_view text = line.substr(0, line.size() - 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Tried at every byte offset, since a control character may be longer than one byte.
    if (control_character_length(text.substr(i)) != 0) {
      violation("control character in the observation line", line);
    }
  }
}

// The header's lines without their line ends.
std::vector<std::string_view> check_header_block(std::string_view block) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (from < block.size()) {
    const std::size_t end = block.find_first_of("\r\n", from);
    if (end == std::string_view::npos) {
      violation("header line without a line end", block.substr(from));
    }
    // At the end of the block substr gives fewer than two characters, so a lone final CR is caught
    // here too.
    if (block.substr(end, 2) != "\r\n") {
      violation("bare CR or LF in the header block", block);
    }
    lines.push_back(block.substr(from, end - from));
    from = end + 2;
  }
  // Has to come before the loop below, which indexes lines up to kHeaderLines.
  if (lines.size() != kHeaderLines) {
    violation("header block not of seven lines", block);
  }
  for (std::size_t i = 0; i < kHeaderLines; ++i) {
    if (lines[i].substr(0, kLabelWidth) != kLabels[i]) {
      violation("header line without its label column", lines[i]);
    }
  }
  if (lines[1] != lines[6]) violation("the two dash lines differ", block);
  if (cells(lines[0]) != cells(lines[1])) {
    violation("station line and dash line of different widths", block);
  }
  for (std::size_t row = 3; row < 6; ++row) {
    if (cells(lines[row]) != cells(lines[2])) {
      violation("title rows of different widths", block);
    }
  }
  // The views point into the block, so the caller must keep its text alive while using them.
  return lines;
}

}  // namespace

void violation(const char* what, std::string_view detail) {
  // The detail need not end in a NUL, so its length is passed as the precision, an int, capped at
  // 4096 bytes.
  std::fprintf(stderr, "File structure violated: %s\n%.*s\n", what,
               static_cast<int>(std::min<std::size_t>(detail.size(), 4096)),
               detail.data());
  std::abort();
}

void record_in_memory(std::string_view body) {
  try {
    const std::optional<Observation> observation =
        compose_observation(body, {});
    if (!observation) return;
    const std::string& line = observation->line;
    check_observation_line(line);
    std::string header;
    try {
      header = observation->header_block();
    } catch (const Failure&) {
      return;
    }
    const auto lines = check_header_block(header);
    // Rows 3 to 5 already match row 2, so this one comparison ties all four title rows to the
    // observation line.
    if (cells(lines[2]) != cells(line)) {
      violation("title row 1 and the observation line differ in cells",
                header + line);
    }
  } catch (const Failure&) {
  }
}

}  // namespace ventrelle::fuzz
