#include "report/pages/csv.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ventrelle::report {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kPiece = 1 << 16;

// The titles of the two columns of an observation's time.
constexpr std::string_view kLocalTimeTitle = "Date/Heure";
constexpr std::string_view kInstantTitle = "Date/Heure ISO 8601";

// "22/12/2026 05:50;2026-12-22T05:50+01:00;".
constexpr std::size_t kTimesLength = 16 + 1 + 22 + 1;

char* write_two_digits(char* p, std::int64_t value) {
  *p++ = static_cast<char>('0' + value / 10 % 10);
  *p++ = static_cast<char>('0' + value % 10);
  return p;
}

// The local time as a French spreadsheet reads a date and time: the
// autumn's hour written twice repeats here, the ISO time beside it tells
// its two passes apart.
char* write_local_time(char* p, const LocalTime& local) {
  p = write_two_digits(p, local.day);
  *p++ = '/';
  p = write_two_digits(p, local.month);
  *p++ = '/';
  p = write_two_digits(p, local.year / 100);
  p = write_two_digits(p, local.year % 100);
  *p++ = ' ';
  p = write_two_digits(p, local.hour);
  *p++ = ':';
  return write_two_digits(p, local.minute);
}

char* write_iso_local_time(char* p, const LocalTime& local,
                           std::int64_t offset) {
  p = write_two_digits(p, local.year / 100);
  p = write_two_digits(p, local.year % 100);
  *p++ = '-';
  p = write_two_digits(p, local.month);
  *p++ = '-';
  p = write_two_digits(p, local.day);
  *p++ = 'T';
  p = write_two_digits(p, local.hour);
  *p++ = ':';
  p = write_two_digits(p, local.minute);
  *p++ = offset < 0 ? '-' : '+';
  const std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  p = write_two_digits(p, minutes / 60);
  *p++ = ':';
  return write_two_digits(p, minutes % 60);
}

// A plain decimal number such as "-12.5", or "-12,5" as a French text
// reading might be: a spreadsheet takes it for a number, never a formula.
bool is_number(const char* c, std::size_t n) {
  bool digits = false;
  bool mark = false;
  for (std::size_t i = n > 0 && c[0] == '-' ? 1 : 0; i < n; ++i) {
    if (c[i] >= '0' && c[i] <= '9') {
      digits = true;
    } else if ((c[i] == '.' || c[i] == ',') && !mark) {
      mark = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Copies the number of `n` bytes at `c` to `out` with a decimal comma, in
// one pass; returns the end, or nullptr (what was written is to be written
// over) when the text is no number.
char* copy_number(const char* c, std::size_t n, char* out) {
  bool digits = false;
  bool mark = false;
  std::size_t i = 0;
  if (n > 0 && c[0] == '-') *out++ = c[i++];
  for (; i < n; ++i) {
    const char x = c[i];
    if (x >= '0' && x <= '9') {
      digits = true;
      *out++ = x;
    } else if ((x == '.' || x == ',') && !mark) {
      mark = true;
      *out++ = ',';
    } else {
      return nullptr;
    }
  }
  return digits ? out : nullptr;
}

bool starts_a_formula(const char* c, std::size_t n) {
  return n > 0 && (c[0] == '=' || c[0] == '+' || c[0] == '-' || c[0] == '@');
}

// Quoted when it holds a quote or a line break, so that a text reading stays
// one cell and the observation one row.
bool needs_quotes(char c) { return c == '"' || c == '\r' || c == '\n'; }

// A heading as spreadsheets read it back, guarded like the readings.
void append_cell(std::string& out, std::string_view text) {
  const bool formula = starts_a_formula(text.data(), text.size()) &&
                       !is_number(text.data(), text.size());
  if (std::none_of(text.begin(), text.end(), needs_quotes)) {
    if (formula) out += '\'';
    out += text;
    return;
  }
  out += '"';
  if (formula) out += '\'';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::vector<const ColumnLabel*> labels_of(const Layout& layout) {
  std::vector<const ColumnLabel*> labels;
  labels.reserve(layout.columns.size());
  for (const FileColumn& column : layout.columns) {
    const ColumnLabel* label = nullptr;
    if (column.key) {
      const RecordType& type = *layout.blocks[column.block].type;
      label = find_column_label(type.type, type.keys[*column.key]);
    }
    labels.push_back(label);
  }
  return labels;
}

std::string csv_title_row(const Layout& layout) {
  const std::vector<const ColumnLabel*> labels = labels_of(layout);
  std::unordered_set<std::string> titles = {std::string(kLocalTimeTitle),
                                            std::string(kInstantTitle)};
  std::unordered_map<std::string, int> repeats;
  std::string out(kByteOrderMark);
  out += kLocalTimeTitle;
  out += ';';
  out += kInstantTitle;
  for (std::size_t column = 0; column < layout.columns.size(); ++column) {
    std::string title =
        labels[column] != nullptr
            ? french_title(*labels[column],
                           layout.blocks[layout.columns[column].block].label)
            : layout.heading(column);
    // Only titles the catalogue does not know can meet another.
    if (titles.contains(title)) {
      int& n = repeats[title];
      std::string numbered;
      do {
        numbered = title + " (" + std::to_string(++n + 1) + ")";
      } while (titles.contains(numbered));
      title = std::move(numbered);
    }
    out += ';';
    append_cell(out, title);
    titles.insert(std::move(title));
  }
  out += "\r\n";
  return out;
}

namespace {

// The most bytes a row of `observation` takes: its line with every quote
// doubled, plus per cell its separator, quotes and apostrophe; a date code
// of six digits and its separator become eleven bytes, within that.
std::size_t row_room(const Row& observation) {
  return kTimesLength + 2 * observation.line.size() + 2 +
         2 * observation.cells->size();
}

// Writes the row of `observation` at `p`, which has row_room bytes; gives
// its end.
char* write_row(char* p, const Row& observation,
                std::span<const ColumnLabel* const> labels) {
  p = write_local_time(p, observation.local);
  *p++ = ';';
  p = write_iso_local_time(p, observation.local, observation.offset);
  for (std::size_t column = 0; column < observation.cells->size(); ++column) {
    *p++ = ';';
    const std::string_view text = trimmed((*observation.cells)[column]);
    const char* c = text.data();
    const std::size_t n = text.size();
    if (is_missing_text(text)) continue;
    const ColumnLabel* label = labels[column];
    if (label != nullptr && label->kind == ValueKind::kDate) {
      if (char* end = write_iso_date(*label, text, p)) {
        p = end;
        continue;
      }
    }
    if (char* end = copy_number(c, n, p)) {
      p = end;
      continue;
    }
    // Cells are numbers, compass names and codes; a string reading of the
    // station may hold anything else.
    const bool formula = starts_a_formula(c, n);
    bool quote = false;
    for (std::size_t i = 0; i < n; ++i) {
      quote |= needs_quotes(c[i]);
      p[i + formula] = c[i];
    }
    if (formula) *p = '\'';
    if (!quote) {
      p += n + formula;
      continue;
    }
    *p++ = '"';
    if (formula) *p++ = '\'';
    for (std::size_t i = 0; i < n; ++i) {
      if (c[i] == '"') *p++ = '"';
      *p++ = c[i];
    }
    *p++ = '"';
  }
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

}  // namespace

void append_csv_row(std::string& out, const Row& observation,
                    std::span<const ColumnLabel* const> labels) {
  const std::size_t start = out.size();
  out.resize(start + row_room(observation));
  char* end = write_row(out.data() + start, observation, labels);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

CsvSink::CsvSink(std::function<void(std::string_view)> write)
    : write_(std::move(write)) {}

char* CsvSink::room_for(std::size_t bytes) {
  if (buffer_.size() - used_ < bytes) {
    flush();
    // Sized once, rows are written into it without clearing it first.
    buffer_.resize(std::max(bytes, kPiece + 4096));
  }
  return buffer_.data() + used_;
}

void CsvSink::flush() {
  if (used_ > 0) write_(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

void CsvSink::start(const Layout& layout) {
  labels_ = labels_of(layout);
  const std::string titles = csv_title_row(layout);
  std::copy(titles.begin(), titles.end(), room_for(titles.size()));
  used_ += titles.size();
}

void CsvSink::observe(const Row& observation) {
  char* begin = room_for(row_room(observation));
  used_ +=
      static_cast<std::size_t>(write_row(begin, observation, labels_) - begin);
  if (used_ >= kPiece) flush();
}

void CsvSink::finish() { flush(); }

}  // namespace ventrelle::report
