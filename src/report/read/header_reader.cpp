// The monthly file's header block as written or as a spreadsheet saved it:
// its sensors, each column's block and key, and the notice of the others.
#include <algorithm>

#include "format/cell_text.h"
#include "recordfile/header_block.h"
#include "recordfile/line_format.h"
#include "report/read/monthly_reader.h"
#include "report/read/saved_text.h"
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

// A header cell's text as kept: read as as_utf8 reads it, its first `most`
// bytes only, cut at a character and followed by "…", when it is longer, so
// that no cell of megabytes is copied or decoded whole.
struct KeptText {
  std::string text;
  std::size_t characters = 0;  // of the whole cell
  bool cut = false;
};

KeptText kept_text(std::string_view cell, std::size_t most) {
  KeptText kept;
  std::string decoded;
  const std::size_t end = utf8_cut(cell, most);
  kept.text = as_utf8(cell.substr(0, end), decoded);
  kept.characters = character_count(cell);
  if (end < cell.size()) {
    kept.text += "…";
    kept.cut = true;
  }
  return kept;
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

namespace {

std::string cut_cell_name(const CutCell& cell) {
  using enum CutCell::Kind;
  // The date's column comes first in the file.
  const std::size_t number = cell.kind == kLabel || cell.kind == kLsid
                                 ? cell.position + 1
                                 : cell.position + 2;
  const char* name = "";
  switch (cell.kind) {
    case kLabel:
      name = "le nom du bloc ";
      break;
    case kLsid:
      name = "l'identifiant du bloc ";
      break;
    case kTitle:
      name = "le titre de la colonne ";
      break;
    case kUnit:
      name = "l'unité de la colonne ";
      break;
  }
  return name + integer_text(static_cast<std::int64_t>(number));
}

std::string characters_text(const CutCell& cell) {
  return plural(cell.characters, "caractère", "caractères");
}

}  // namespace

std::string cut_cells_notice(const Layout& layout) {
  const std::vector<CutCell>& cut = layout.cut;
  if (cut.empty()) return std::string();
  if (cut.size() == 1) {
    std::string out = cut_cell_name(cut.front());
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
    out += cut.front().kind == CutCell::Kind::kUnit ? " est coupée : "
                                                    : " est coupé : ";
    return out + characters_text(cut.front());
  }
  std::string out = plural(cut.size(), "texte de l'en-tête est coupé",
                           "textes de l'en-tête sont coupés");
  out += " : ";
  const std::size_t named = std::min(cut.size(), kNamedColumns);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) out += ", ";
    out += cut_cell_name(cut[i]) + " (" + characters_text(cut[i]) + ")";
  }
  if (named < cut.size()) {
    out += " et " +
           integer_text(static_cast<std::int64_t>(cut.size() - named)) +
           (cut.size() - named == 1 ? " autre" : " autres");
  }
  return out;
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
// Labels and lsids cut are added to `cut`.
std::vector<StationLabel> station_labels(std::string_view station_line,
                                         std::size_t width,
                                         std::vector<CutCell>& cut) {
  std::vector<StationLabel> labels;
  std::size_t keys = 0;
  std::string_view station = header_cell_text(station_line);
  for (std::size_t i = 0; !station.empty(); ++i) {
    const std::size_t end = std::min(station.find(kCellEnd), station.size());
    const std::string_view cell = station.substr(0, end);
    station.remove_prefix(std::min(end + 1, station.size()));
    if (!labels.empty() && labels.back().position + 1 == i) {
      KeptText lsid = kept_text(trimmed(cell), kLongestHeaderCell);
      if (lsid.cut) {
        cut.push_back(
            {CutCell::Kind::kLsid, labels.size() - 1, lsid.characters});
      }
      labels.back().block.lsid = std::move(lsid.text);
    }
    const RecordType* type = label_type(cell);
    if (type == nullptr) continue;
    if (labels.size() == kMostBlocks) {
      throw FormatError("l'en-tête nomme plus de " +
                        std::to_string(kMostBlocks) +
                        " capteurs, plus qu'une page ne peut en montrer");
    }
    Block block;
    KeptText label = kept_text(trimmed(cell), kLongestLabel);
    if (label.cut) {
      cut.push_back({CutCell::Kind::kLabel, labels.size(), label.characters});
    }
    block.label = std::move(label.text);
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

// Gives each column its block and key. Columns go to the current block
// while its type knows their titles; a block begins where its label stands,
// or where a title its predecessor cannot take (or has taken already)
// appears.
class ColumnMatcher {
 public:
  ColumnMatcher(Layout& layout, const std::vector<StationLabel>& labels)
      : layout_(layout), labels_(labels) {}

  // Adds the column at `c`, titled `titles`, to the layout.
  void add(std::size_t c, const std::string_view (&titles)[kTitleRows]) {
    const std::size_t next = following();
    if (next < labels_.size() && labels_[next].position == c) enter(next);
    const std::optional<std::size_t> key = key_of(titles);
    FileColumn column;
    column.block = current_;
    if (key) {
      column.key = key;
      taken_[*key] = true;
      layout_.blocks[current_].key_columns[*key] = layout_.columns.size();
      hint_ = *key + 1;
    }
    for (std::size_t row = 0; row + 1 < kTitleRows; ++row) {
      if (titles[row].empty()) continue;
      if (!column.title.empty()) column.title += ' ';
      column.title += titles[row];
    }
    column.unit = titles[kTitleRows - 1];
    layout_.columns.push_back(std::move(column));
  }

 private:
  std::size_t following() const {
    return current_ == FileColumn::kNoBlock ? 0 : current_ + 1;
  }

  void enter(std::size_t block) {
    current_ = block;
    taken_.assign(layout_.blocks[block].type->key_count, false);
    layout_.blocks[block].key_columns.assign(taken_.size(), std::nullopt);
    hint_ = 0;
  }

  // The key these titles are of, in the current block or else the next,
  // which it then enters.
  std::optional<std::size_t> key_of(
      const std::string_view (&titles)[kTitleRows]) {
    std::optional<std::size_t> key;
    if (current_ != FileColumn::kNoBlock) {
      key = match_key(*layout_.blocks[current_].type, titles, hint_, taken_);
    }
    if (key) return key;
    const std::size_t next = following();
    if (next >= labels_.size()) return std::nullopt;
    const RecordType& type = *layout_.blocks[next].type;
    const std::vector<bool> none(type.key_count, false);
    if (const auto found = match_key(type, titles, 0, none)) {
      enter(next);
      return found;
    }
    return std::nullopt;
  }

  Layout& layout_;
  const std::vector<StationLabel>& labels_;
  std::size_t current_ = FileColumn::kNoBlock;
  std::vector<bool> taken_;
  std::size_t hint_ = 0;
};

}  // namespace

Layout read_header(const std::vector<std::string_view>& lines) {
  const std::size_t width = header_width(lines);
  Layout layout;
  const std::vector<StationLabel> labels =
      station_labels(lines[0], width, layout.cut);
  std::vector<std::string_view> rows[kTitleRows];
  for (std::size_t row = 0; row < kTitleRows; ++row) {
    split_header_cells(lines[2 + row], width, rows[row]);
  }

  for (const StationLabel& label : labels) layout.blocks.push_back(label.block);
  ColumnMatcher matcher(layout, labels);
  for (std::size_t c = 0; c < width; ++c) {
    KeptText kept[kTitleRows];
    std::string_view titles[kTitleRows];
    for (std::size_t row = 0; row < kTitleRows; ++row) {
      kept[row] = kept_text(trimmed(rows[row][c]), kLongestHeaderCell);
      titles[row] = kept[row].text;
    }
    matcher.add(c, titles);
    // The title's characters as its rows are joined, by a space each.
    bool title_cut = false;
    std::size_t characters = 0;
    std::size_t parts = 0;
    for (std::size_t row = 0; row + 1 < kTitleRows; ++row) {
      title_cut = title_cut || kept[row].cut;
      characters += kept[row].characters;
      parts += kept[row].characters > 0 ? 1 : 0;
    }
    if (title_cut) {
      layout.cut.push_back({CutCell::Kind::kTitle, c, characters + parts - 1});
    }
    if (kept[kTitleRows - 1].cut) {
      layout.cut.push_back(
          {CutCell::Kind::kUnit, c, kept[kTitleRows - 1].characters});
    }
  }
  return layout;
}

}  // namespace ventrelle::report
