/*
 * Gathers the columns of every recognised record into one shared list, with a small Block per
 * record marking its slice, then writes the seven lines from those. The columns come from
 * append_columns, the walk the observation line also makes, so titles and readings keep the same
 * order. The text is begun only after every record has been read, so a document that throws yields
 * no partial header.
 */
#include "recordfile/header_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "format/cell_text.h"
#include "recordfile/catalogue.h"

namespace ventrelle {

namespace {

constexpr std::string_view kBlankLabel = "                ;";
constexpr std::string_view kBlankCell = "      ;";
constexpr std::string_view kDashCell = "------;";
constexpr std::string_view kLineEnd = "\r\n";

// The columns of one record of a known type: columns[first, first + width).
struct Block {
  const RecordType* type;
  std::size_t ordinal;
  std::int64_t lsid;
  std::size_t first;
  std::size_t width;
};

// The station line always gives a record its two label cells, so the dash
// line matches it even for a record with fewer columns.
std::size_t station_cells(const Block& block) {
  return std::max<std::size_t>(block.width, 2);
}

void append_dash_line(std::string& out, const std::vector<Block>& blocks) {
  out += kDashLabel;
  for (const Block& block : blocks) {
    for (std::size_t i = 0; i < station_cells(block); ++i) out += kDashCell;
  }
  out += kLineEnd;
}

}  // namespace

std::string compose_header_block(const Json& conditions) {
  const Json::array_t& records = elements(conditions);
  std::vector<Block> blocks;
  blocks.reserve(records.size());
  std::vector<Column> columns;
  columns.reserve(records.size() * 16);
  // Wider than a byte: a 256th record of a type keeps counting.
  std::size_t ordinals[4] = {};

  for (const Json& record : records) {
    const std::size_t first = columns.size();
    const RecordType* type = append_columns(record, columns);
    // An unknown type added no columns, so the next record's slice still begins where the last one
    // ended.
    if (type == nullptr) continue;
    Block block{};
    block.type = type;
    // Catalogue types run from 1 to 4, hence the minus one; two records of the same type are
    // numbered 1 and 2. A fifth type would need a larger array.
    block.ordinal = ++ordinals[type->type - 1];
    block.lsid = read_int64(member(record, "lsid"));
    block.first = first;
    block.width = columns.size() - first;
    blocks.push_back(block);
  }
  if (blocks.empty()) throw NothingToTitle("No station record to title");

  std::size_t cells = 0;
  for (const Block& block : blocks) cells += station_cells(block);
  std::string out;
  out.reserve(7 * (kBlankLabel.size() + kLineEnd.size()) + 7 * 7 * cells +
              16 * blocks.size());

  out += kBlankLabel;
  for (const Block& block : blocks) {
    out += block.type->label_prefix;
    out += integer_text(static_cast<std::int64_t>(block.ordinal));
    out += block.type->after_ordinal;
    out += integer_text(block.lsid);
    out += ';';
    // The ordinal and the lsid fill the first two cells, so a record of five columns gets three
    // blank ones here.
    for (std::size_t i = 2; i < block.width; ++i) out += kBlankCell;
  }
  out += kLineEnd;
  append_dash_line(out, blocks);

  for (std::size_t row = 0; row < kTitleRows; ++row) {
    out += row == 0 ? kTitleLabel : kBlankLabel;
    for (const Block& block : blocks) {
      const char* const* titles = block.type->titles[row];
      for (std::size_t i = block.first; i < block.first + block.width; ++i) {
        // Titles are looked up by key index, not by position, since a record may list its readings
        // in any order.
        COMPLCHAMP(out, titles[columns[i].key]);
        out += ';';
      }
    }
    out += kLineEnd;
  }
  append_dash_line(out, blocks);
  return out;
}

}  // namespace ventrelle
