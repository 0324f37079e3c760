#include "report/read/monthly_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "format/cell_text.h"
#include "format/station_time.h"
#include "platform/files.h"
#include "recordfile/header_block.h"
#include "recordfile/line_format.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// A header line's label column: its text before the first ';'. A spreadsheet
// saves it trimmed, so it is matched by its text.
std::string_view header_label(std::string_view line) {
  return trimmed(line.substr(0, line.find(kCellEnd)));
}

// The cells after the label column of a header line, each ended by ';' as
// the recorder writes them; a spreadsheet leaves out the final ';', its last
// cell then ended by the line's end.
std::string_view header_cell_text(std::string_view line) {
  const std::size_t label_end = line.find(kCellEnd);
  return label_end == std::string_view::npos ? std::string_view()
                                             : line.substr(label_end + 1);
}

std::size_t header_cell_count(std::string_view line) {
  const std::string_view text = header_cell_text(line);
  const auto ends =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), kCellEnd));
  return ends + (text.empty() || text.back() == kCellEnd ? 0 : 1);
}

// The cells of a header line, at most `width`, and empty ones up to `width`.
void split_header_cells(std::string_view line, std::size_t width,
                        std::vector<std::string_view>& cells) {
  cells.clear();
  std::string_view text = header_cell_text(line);
  while (!text.empty() && cells.size() < width) {
    const std::size_t end = std::min(text.find(kCellEnd), text.size());
    cells.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  cells.resize(width);
}

// A dash line, or one a spreadsheet emptied: each cell dashes or nothing.
bool is_dash_line(std::string_view line) {
  for (;;) {
    const std::size_t end = line.find(kCellEnd);
    const std::string_view cell = trimmed(line.substr(0, end));
    if (cell.find_first_not_of('-') != std::string_view::npos) return false;
    if (end == std::string_view::npos) return true;
    line.remove_prefix(end + 1);
  }
}

// The block that a station line cell such as "ISS 1 " opens, if it is one.
const RecordType* label_type(std::string_view cell) {
  const std::string_view text = trimmed(cell);
  for (const RecordType& type : record_types()) {
    const std::string_view prefix = type.label_prefix;
    if (text.size() <= prefix.size() ||
        text.substr(0, prefix.size()) != prefix) {
      continue;
    }
    const std::string_view ordinal = text.substr(prefix.size());
    bool digits = true;
    for (const char c : ordinal) digits = digits && c >= '0' && c <= '9';
    if (digits) return &type;
  }
  return nullptr;
}

struct StationLabel {
  Block block;
  std::size_t position;
};

bool titles_match(const RecordType& type, std::size_t key,
                  const std::string_view (&titles)[kTitleRows]) {
  for (std::size_t row = 0; row < kTitleRows; ++row) {
    if (trimmed(type.titles[row][key]) != titles[row]) return false;
  }
  return true;
}

// The first key of `type` from `hint` on (wrapping around) that bears these
// titles and is not taken yet: two keys may share their titles, and the
// header lists them in table order.
std::optional<std::size_t> match_key(
    const RecordType& type, const std::string_view (&titles)[kTitleRows],
    std::size_t hint, const std::vector<bool>& taken) {
  for (std::size_t step = 0; step < type.key_count; ++step) {
    const std::size_t key = (hint + step) % type.key_count;
    if (!taken[key] && titles_match(type, key, titles)) return key;
  }
  return std::nullopt;
}

bool two_digits(std::string_view text, std::size_t at, int& value) {
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = (a - '0') * 10 + (b - '0');
  return true;
}

bool is_separator(char c) { return (c < '0' || c > '9') && c != ';'; }

bool is_utf8(std::string_view text) {
  // Most of a file is ASCII: passed over eight bytes at a time.
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  for (std::uint64_t word; text.size() >= sizeof word;) {
    std::memcpy(&word, text.data(), sizeof word);
    if ((word & kHighs) != 0) break;
    text.remove_prefix(sizeof word);
  }
  while (!text.empty()) {
    char32_t code_point = 0;
    const std::size_t length = utf8_character(text, code_point);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// The characters of Windows-1252 from 0x80 to 0x9F, those it leaves
// undefined as U+FFFD; from 0xA0 on it is Latin-1.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void append_utf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// `text` as UTF-8: itself when it is, else read as Windows-1252, the
// encoding a spreadsheet on Windows saves a file in; `storage` holds what
// is read so. No text of the one reads as the other but for improbable
// pairs ("Ã©").
std::string_view as_utf8(std::string_view text, std::string& storage) {
  if (is_utf8(text)) return text;
  storage.clear();
  storage.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    append_utf8(storage, byte >= 0x80 && byte < 0xA0
                             ? kWindows1252[byte - 0x80]
                             : static_cast<char16_t>(byte));
  }
  return storage;
}

}  // namespace

std::optional<std::size_t> Layout::column_of(std::size_t block,
                                             std::string_view key) const {
  const RecordType* type = blocks[block].type;
  if (type == nullptr) return std::nullopt;
  const std::optional<std::size_t> index = find_key(*type, key);
  if (!index || *index >= blocks[block].key_columns.size()) return std::nullopt;
  return blocks[block].key_columns[*index];
}

std::string Layout::heading(std::size_t column) const {
  const FileColumn& c = columns[column];
  std::string text;
  if (c.block != FileColumn::kNoBlock) text = blocks[c.block].label;
  if (!c.title.empty()) {
    if (!text.empty()) text += ' ';
    text += c.title;
  }
  if (!c.unit.empty()) {
    text += " (";
    text += c.unit;
    text += ')';
  }
  return text;
}

std::vector<std::size_t> Layout::unrecognised() const {
  std::vector<std::size_t> found;
  for (std::size_t column = 0; column < columns.size(); ++column) {
    if (!columns[column].key) found.push_back(column);
  }
  return found;
}

std::string unrecognised_columns_notice(const Layout& layout) {
  const std::vector<std::size_t> columns = layout.unrecognised();
  if (columns.empty()) return std::string();
  std::string out = plural(columns.size(),
                           "colonne non reconnue dans l'en-tête, absente des "
                           "chiffres et des graphiques",
                           "colonnes non reconnues dans l'en-tête, absentes "
                           "des chiffres et des graphiques");
  out += " : ";
  const std::size_t named = std::min(columns.size(), kNamedColumns);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) out += ", ";
    const std::string heading = layout.heading(columns[i]);
    const std::string_view shown =
        std::string_view(heading).substr(0, utf8_cut(heading, kLongestNamed));
    out += heading.empty() ? "(sans titre)" : escaped(shown);
    if (shown.size() < heading.size()) out += "…";
  }
  if (named < columns.size()) {
    out += " et " +
           integer_text(static_cast<std::int64_t>(columns.size() - named)) +
           (columns.size() - named == 1 ? " autre" : " autres");
  }
  return out;
}

namespace {

// Whether a spreadsheet saved the header: its label column trimmed, or a
// line without its final ';'.
bool saved_by_a_spreadsheet(const std::vector<std::string_view>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](std::string_view line) {
    return line.find(kCellEnd) != kLabelWidth || line.back() != kCellEnd;
  });
}

// The count of columns the title rows agree on, once the block's shape is
// checked. A row a spreadsheet saved may lack its last cells: it leaves them
// out with their ';' when they are empty.
std::size_t header_width(const std::vector<std::string_view>& lines) {
  if (lines.size() != kHeaderLines || !is_dash_line(lines[1]) ||
      lines[2].find(kCellEnd) == std::string_view::npos ||
      header_label(lines[2]) != trimmed(kTitleLabel.substr(0, kLabelWidth)) ||
      !is_dash_line(lines[6])) {
    throw FormatError("pas d'en-tête au début du fichier");
  }
  std::size_t width = 0;
  for (std::size_t row = 0; row < kTitleRows; ++row) {
    width = std::max(width, header_cell_count(lines[2 + row]));
  }
  if (saved_by_a_spreadsheet(lines)) return width;
  for (std::size_t row = 0; row < kTitleRows; ++row) {
    if (header_cell_count(lines[2 + row]) != width) {
      throw FormatError(
          "les lignes de titres de l'en-tête n'ont pas la même longueur");
    }
  }
  return width;
}

// The blocks the station line opens, refused before anything is kept for
// their columns when there are more, or more columns, than the recorder
// writes: a hostile header then costs no more than a look at its bytes.
std::vector<StationLabel> station_labels(std::string_view station_line,
                                         std::size_t width) {
  std::vector<StationLabel> labels;
  std::size_t keys = 0;
  std::string_view station = header_cell_text(station_line);
  for (std::size_t i = 0; !station.empty(); ++i) {
    const std::size_t end = std::min(station.find(kCellEnd), station.size());
    const std::string_view cell = station.substr(0, end);
    station.remove_prefix(std::min(end + 1, station.size()));
    if (!labels.empty() && labels.back().position + 1 == i) {
      std::string decoded;
      labels.back().block.lsid = as_utf8(trimmed(cell), decoded);
    }
    const RecordType* type = label_type(cell);
    if (type == nullptr) continue;
    if (labels.size() == kMostBlocks) {
      throw FormatError("l'en-tête nomme plus de " +
                        std::to_string(kMostBlocks) +
                        " capteurs, plus qu'une page ne peut en montrer");
    }
    Block block;
    block.label = std::string(trimmed(cell));
    block.type = type;
    keys += type->key_count;
    labels.push_back({std::move(block), i});
  }
  if (width > keys) {
    throw FormatError(
        "l'en-tête est plus large que ceux qu'écrit l'enregistreur : " +
        std::to_string(width) + " colonnes pour des capteurs de " +
        std::to_string(keys) + " mesures");
  }
  return labels;
}

}  // namespace

Layout read_header(const std::vector<std::string_view>& lines) {
  const std::size_t width = header_width(lines);
  const std::vector<StationLabel> labels = station_labels(lines[0], width);
  std::vector<std::string_view> rows[kTitleRows];
  for (std::size_t row = 0; row < kTitleRows; ++row) {
    split_header_cells(lines[2 + row], width, rows[row]);
  }

  Layout layout;
  for (const StationLabel& label : labels) layout.blocks.push_back(label.block);
  // Columns go to the current block while its type knows their titles;
  // a block begins where its label stands, or where a title its
  // predecessor cannot take (or has taken already) appears.
  std::size_t current = FileColumn::kNoBlock;
  std::vector<bool> taken;
  std::size_t hint = 0;
  auto enter = [&](std::size_t block) {
    current = block;
    taken.assign(layout.blocks[block].type->key_count, false);
    layout.blocks[block].key_columns.assign(taken.size(), std::nullopt);
    hint = 0;
  };
  for (std::size_t c = 0; c < width; ++c) {
    std::string decoded[kTitleRows];
    std::string_view titles[kTitleRows];
    for (std::size_t row = 0; row < kTitleRows; ++row) {
      titles[row] = as_utf8(trimmed(rows[row][c]), decoded[row]);
    }
    const std::size_t next = current == FileColumn::kNoBlock ? 0 : current + 1;
    if (next < labels.size() && labels[next].position == c) enter(next);
    std::optional<std::size_t> key;
    if (current != FileColumn::kNoBlock) {
      key = match_key(*layout.blocks[current].type, titles, hint, taken);
    }
    if (!key) {
      const std::size_t following =
          current == FileColumn::kNoBlock ? 0 : current + 1;
      if (following < labels.size()) {
        const std::vector<bool> none(layout.blocks[following].type->key_count,
                                     false);
        if (const auto found =
                match_key(*layout.blocks[following].type, titles, 0, none)) {
          enter(following);
          key = found;
        }
      }
    }
    FileColumn column;
    column.block = current;
    if (key) {
      column.key = key;
      taken[*key] = true;
      layout.blocks[current].key_columns[*key] = layout.columns.size();
      hint = *key + 1;
    }
    for (std::size_t row = 0; row + 1 < kTitleRows; ++row) {
      if (titles[row].empty()) continue;
      if (!column.title.empty()) column.title += ' ';
      column.title += titles[row];
    }
    column.unit = titles[kTitleRows - 1];
    layout.columns.push_back(std::move(column));
  }
  return layout;
}

std::optional<LocalTime> parse_local_time(std::string_view label) {
  if (label.size() != kLabelWidth) return std::nullopt;
  LocalTime t;
  int century = 0;
  int year = 0;
  if (!two_digits(label, 0, t.day) || !is_separator(label[2]) ||
      !two_digits(label, 3, t.month) || !is_separator(label[5]) ||
      !two_digits(label, 6, century) || !two_digits(label, 8, year) ||
      label[10] != ' ' || !two_digits(label, 11, t.hour) ||
      !is_separator(label[13]) || !two_digits(label, 14, t.minute)) {
    return std::nullopt;
  }
  t.year = century * 100 + year;
  if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, static_cast<unsigned>(t.month)) ||
      t.hour > 23 || t.minute > 59) {
    return std::nullopt;
  }
  return t;
}

MonthlyReader::MonthlyReader(std::vector<ObservationSink*> sinks)
    : sinks_(std::move(sinks)) {}

void MonthlyReader::feed(std::string_view bytes) {
  // The bytes are read where they are; only a line cut between two pieces
  // is copied.
  if (!pending_.empty() || overlong_) {
    const std::size_t end = bytes.find('\n');
    const std::string_view part = bytes.substr(0, end);
    if (!overlong_ && pending_.size() + part.size() > kLongestLine) {
      // No line of the recorder's is this long: it is left out as one that
      // does not fit the header, without being held.
      overlong_ = true;
      std::string().swap(pending_);
    }
    if (!overlong_) pending_.append(part);
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    if (overlong_) {
      overlong_ = false;
      if (!layout_) {
        throw FormatError("pas d'en-tête au début du fichier");
      }
      ++counts_.mismatched;
    } else {
      std::string line;
      line.swap(pending_);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      take_line(line);
    }
  }
  for (;;) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (found == nullptr) break;
    const std::size_t end = static_cast<std::size_t>(
        static_cast<const char*>(found) - bytes.data());
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    take_line(line);
    bytes.remove_prefix(end + 1);
  }
  pending_.assign(bytes);
}

void MonthlyReader::finish() {
  if (!pending_.empty() || overlong_) {
    if (layout_) ++counts_.cut;
    pending_.clear();
    overlong_ = false;
  }
  if (!layout_) throw FormatError("pas d'en-tête au début du fichier");
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// A line that holds no cell's text: a spreadsheet saves an empty row as
// its separators.
bool holds_nothing(std::string_view line) {
  return line.find_first_not_of(" \t\r;") == std::string_view::npos;
}

// Whether the cells of an observation line are padded, as the recorder
// writes them, not trimmed as a spreadsheet saves them.
bool is_padded(std::string_view line) {
  for (std::size_t at = line.find(' ', kLabelWidth);
       at != std::string_view::npos; at = line.find(' ', at + 1)) {
    if (line[at - 1] == kCellEnd || at + 1 == line.size() ||
        line[at + 1] == kCellEnd) {
      return true;
    }
  }
  return false;
}

}  // namespace

void MonthlyReader::take_line(std::string_view line) {
  if (layout_) {
    take_observation(line);
    return;
  }
  if (at_start_ && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    line.remove_prefix(kByteOrderMark.size());
  }
  at_start_ = false;
  if (header_lines_.empty() && is_blank(line)) return;
  header_lines_.emplace_back(line);
  if (header_lines_.size() < kHeaderLines) return;
  const std::vector<std::string_view> lines(header_lines_.begin(),
                                            header_lines_.end());
  layout_ = read_header(lines);
  saved_ = saved_by_a_spreadsheet(lines);
  cells_.reserve(layout_->columns.size());
  for (ObservationSink* sink : sinks_) sink->start(*layout_);
}

// Splits `line` into cells_, one per column. A spreadsheet that saved the
// header saved the lines with it: perhaps in Windows-1252, read as such, and
// without their empty last cells and their ';', given back to them.
bool MonthlyReader::split_observation(std::string_view& line) {
  const std::size_t width = layout_->columns.size();
  const auto split = [&] {
    return split_cells(line, cells_, width) && cells_.size() == width;
  };
  if (!saved_) return split();
  line = as_utf8(line, decoded_);
  if (line.back() == kCellEnd && split()) return true;
  if (line.size() <= kLabelWidth || is_padded(line)) return false;
  ended_.assign(line);
  if (line.back() != kCellEnd) ended_ += kCellEnd;
  line = ended_;
  if (!split_cells(line, cells_, width)) return false;
  if (cells_.size() == width) return true;
  ended_.append(width - cells_.size(), kCellEnd);
  line = ended_;
  return split();
}

void MonthlyReader::take_observation(std::string_view line) {
  if (holds_nothing(line)) return;
  if (!split_observation(line)) {
    ++counts_.mismatched;
    return;
  }
  const std::optional<LocalTime> local =
      parse_local_time(line.substr(0, kLabelWidth));
  if (!local) {
    ++counts_.bad_date;
    return;
  }

  const std::int64_t day =
      days_from_civil(local->year, static_cast<unsigned>(local->month),
                      static_cast<unsigned>(local->day));
  const std::int64_t wall = wall_seconds(day, local->hour, local->minute);
  Row observation;
  if (day != offset_day_) {
    offset_day_ = day;
    day_offset_ = offset_all_day(day);
  }
  observation.offset =
      day_offset_ != 0
          ? day_offset_
          : offset_at_wall_time(wall, has_previous_
                                          ? std::optional(previous_instant_)
                                          : std::nullopt);
  observation.instant = wall - observation.offset;
  observation.local = *local;
  observation.line = line;
  observation.cells = &cells_;
  previous_instant_ = observation.instant;
  has_previous_ = true;
  ++counts_.observations;
  for (ObservationSink* sink : sinks_) sink->observe(observation);
}

LineCounts read_monthly_file(const std::string& path,
                             std::vector<ObservationSink*> sinks) {
  files::InputFile file(path);
  MonthlyReader reader(std::move(sinks));
  std::string buffer(1 << 18, '\0');
  for (;;) {
    const std::size_t n = file.read(buffer.data(), buffer.size());
    if (n == 0) break;
    reader.feed(std::string_view(buffer.data(), n));
  }
  reader.finish();
  return reader.counts();
}

}  // namespace ventrelle::report
