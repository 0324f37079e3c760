/*
 * Turns HTML into comparable values by scanning it as text, without building a tree. element_at
 * finds where an element ends by counting nested tags of its name; elements, with_class and
 * children gather elements through it, and parse_table lays their cells out by column, with row_of
 * for each row. plain_text and attribute give decoded text, and number_in turns text into a
 * Decimal. Elements are returned as views into the caller's HTML, which must outlive them and any
 * HtmlTable holding them.
 */
#include "support/page_figures.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace ventrelle::test_support {

namespace {

// Zero or less gives 1; n must not pass 18, the largest power of ten that 64 signed bits hold.
std::int64_t power_of_ten(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Tags that may stand inside a word: plain_text drops them without leaving a space, so
// "m<sup>2</sup>" reads "m2".
constexpr std::string_view kInline[] = {"b",   "i",   "a",      "span", "small",
                                        "sup", "sub", "strong", "em",   "abbr"};

// The length of the space at `i` that a page may write between digits or
// words: a plain space, a no-break space or a narrow or thin one.
std::size_t space_at(std::string_view text, std::size_t i) {
  // The length is in bytes: in UTF-8 the no-break space takes two, the narrow and thin ones three.
  // Zero means that no space stands here, or that the text has ended.
  if (i >= text.size()) return 0;
  if (text[i] == ' ' || text[i] == '\n' || text[i] == '\t') return 1;
  for (std::string_view space : {"\u00a0", "\u202f", "\u2009"}) {
    if (text.substr(i).starts_with(space)) return space.size();
  }
  return 0;
}

// Goes through the text once and never rescans what it wrote, so "&amp;lt;" becomes "&lt;" and not
// "<". An entity that is not in the table stays as written.
std::string decoded(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"},   {"&gt;", ">"},   {"&quot;", "\""},
      {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}, {"&#8239;", "\u202f"}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, character] : kEntities) {
        if (text.substr(i).starts_with(entity)) {
          out += character;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// Just past the next '>', or the end of the text when there is none, so the result can be used to
// slice without a check.
std::size_t tag_end(std::string_view html, std::size_t from) {
  const std::size_t end = html.find('>', from);
  return end == std::string_view::npos ? html.size() : end + 1;
}

// The tag name at `<` of `at`, without a leading '/'.
std::string_view tag_name(std::string_view html, std::size_t at) {
  std::size_t start = at + 1;
  if (start < html.size() && html[start] == '/') ++start;
  std::size_t end = start;
  // Digits belong to the name, which keeps h1 and h2 apart. A comment or doctype yields an empty
  // name, as '!' is not alphanumeric.
  while (end < html.size() &&
         (std::isalnum(static_cast<unsigned char>(html[end])) != 0)) {
    ++end;
  }
  return html.substr(start, end - start);
}

// Steps over each child as a whole, so the rows of a nested table are not taken for this one's.
// The first closing tag met is therefore the parent's own and ends the list, as does a child whose
// end cannot be found.
std::vector<std::string_view> children(std::string_view html,
                                       std::string_view tag) {
  std::vector<std::string_view> found;
  // Past the element's own opening tag, and only its direct children.
  std::size_t i = tag_end(html, 0);
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i + 1).starts_with('/')) break;
    const std::string_view child = element_at(html, i);
    if (child.empty()) break;
    if (tag_name(html, i) == tag) found.push_back(child);
    i += child.size();
  }
  return found;
}

// A cell is repeated for each column it spans, its text in cells and its view in html, so both
// vectors stay parallel: with colspan="3" one cell fills three entries.
TableRow row_of(std::string_view tr, bool with_titles) {
  TableRow row;
  row.row_class = attribute(tr, "class");
  if (const std::size_t link = tr.find("<a "); link != std::string_view::npos) {
    row.href = attribute(tr.substr(link), "href");
  }
  std::vector<std::string_view> cells;
  std::size_t i = tag_end(tr, 0);
  while ((i = tr.find('<', i)) != std::string_view::npos) {
    const std::string_view name = tag_name(tr, i);
    if (tr[i + 1] == '/') break;
    const std::string_view cell = element_at(tr, i);
    if (cell.empty()) break;
    if (name == "th" || name == "td") cells.push_back(cell);
    i += cell.size();
  }
  for (const std::string_view cell : cells) {
    const std::string span = attribute(cell, "colspan");
    // atoi gives 0 for text that is not a number; the lower bound keeps such a cell in one column.
    const int columns = span.empty() ? 1 : std::max(1, std::atoi(span.c_str()));
    std::string text = plain_text(cell);
    if (with_titles) {
      const std::string title = attribute(cell, "title");
      if (!title.empty()) text += " [" + title + "]";
    }
    for (int c = 0; c < columns; ++c) {
      row.cells.push_back(text);
      row.html.push_back(cell);
    }
  }
  return row;
}

}  // namespace

// Rounds the magnitude and puts the sign back, so halves move away from zero on both sides: -235
// with 2 decimals, rounded to 1, has step 10 and (235 + 5) / 10 = 24, hence -24 with 1 decimal.
Decimal Decimal::rounded(int to) const {
  if (to >= decimals) return *this;
  const std::int64_t step = power_of_ten(decimals - to);
  const std::int64_t magnitude = (std::llabs(units) + step / 2) / step;
  return {units < 0 ? -magnitude : magnitude, to};
}

// The sign is written apart because a whole part of 0 would lose it: -5 with 2 decimals gives "0",
// then "5" padded to "05", and so "-0,05".
std::string Decimal::text() const {
  const std::int64_t scale = power_of_ten(decimals);
  std::string digits = std::to_string(std::llabs(units) / scale);
  if (decimals > 0) {
    std::string fraction = std::to_string(std::llabs(units) % scale);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(),
                    '0');
    digits += "," + fraction;
  }
  return (units < 0 ? "-" : "") + digits;
}

std::optional<Decimal> number_in(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_digit(text[i])) continue;
    bool negative = false;
    if (i >= 1 && text[i - 1] == '-') negative = true;
    // The minus sign U+2212 is three bytes in UTF-8, and counts only when it directly precedes the
    // first digit.
    if (i >= 3 && text.substr(i - 3, 3) == "\u2212") negative = true;
    Decimal value;
    std::size_t j = i;
    while (true) {
      while (j < text.size() && is_digit(text[j])) {
        value.units = value.units * 10 + (text[j++] - '0');
      }
      // "17 520": a group of three digits after a space.
      const std::size_t space = space_at(text, j);
      // The group must have exactly three digits: "17 520" reads as 17520, but "12 2024" stops at
      // 12 because a fourth digit follows.
      if (space > 0 && j + space + 3 <= text.size() &&
          std::all_of(text.begin() + static_cast<std::ptrdiff_t>(j + space),
                      text.begin() + static_cast<std::ptrdiff_t>(j + space + 3),
                      is_digit) &&
          (j + space + 3 == text.size() || !is_digit(text[j + space + 3]))) {
        j += space;
        continue;
      }
      break;
    }
    // A comma is decimal only with a digit after it, so "12, puis" stays 12. Trailing zeros count:
    // "2,50" becomes 250 with 2 decimals, which does not equal "2,5".
    if (j + 1 < text.size() && text[j] == ',' && is_digit(text[j + 1])) {
      ++j;
      while (j < text.size() && is_digit(text[j])) {
        value.units = value.units * 10 + (text[j++] - '0');
        ++value.decimals;
      }
    }
    if (negative) value.units = -value.units;
    return value;
  }
  return std::nullopt;
}

std::string plain_text(std::string_view html) {
  std::string text;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      // A block's or a cell's edge parts words as a space does.
      const std::string_view name = tag_name(html, i);
      if (std::none_of(std::begin(kInline), std::end(kInline),
                       [&](std::string_view n) { return n == name; })) {
        text += ' ';
      }
      i = tag_end(html, i);
      continue;
    }
    const std::size_t next = std::min(html.find('<', i), html.size());
    // Decoding comes after the text is cut at its tags, so a "<" that was written as an entity is
    // not taken for markup.
    text += decoded(html.substr(i, next - i));
    i = next;
  }
  std::string out;
  // Runs after decoding so that spaces written as entities are merged too. A leading run is
  // dropped because nothing stands before it.
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t space = space_at(text, i); space > 0) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      i += space;
    } else {
      out += text[i++];
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Only tags of the element's own name are counted: in "<div><p><div></div></div>" the depth goes
// 1, 2, 1, 0 and the view ends with the last tag, whatever the p does. `from` must be the position
// of a '<'.
std::string_view element_at(std::string_view html, std::size_t from) {
  const std::string_view name = tag_name(html, from);
  if (name.empty()) return {};
  const std::size_t first_end = tag_end(html, from);
  if (html[first_end - 2] == '/') return html.substr(from, first_end - from);
  int depth = 0;
  for (std::size_t i = from; (i = html.find('<', i)) != std::string_view::npos;
       ++i) {
    if (tag_name(html, i) != name) continue;
    const std::size_t end = tag_end(html, i);
    if (html[i + 1] == '/') {
      if (--depth == 0) return html.substr(from, end - from);
    } else if (html[end - 2] != '/') {
      ++depth;
    }
  }
  return {};
}

// The search resumes one character on, not after the element found, so matches nested in a match
// are returned as well, the outer one first.
std::vector<std::string_view> elements(std::string_view html,
                                       std::string_view tag,
                                       std::string_view attribute_text) {
  std::vector<std::string_view> found;
  std::string open = "<";
  open.append(tag);
  for (std::size_t i = 0; (i = html.find(open, i)) != std::string_view::npos;
       ++i) {
    // A search for "<th" also stops at "<thead"; comparing the whole name rejects it.
    if (tag_name(html, i) != tag) continue;
    const std::string_view opening = html.substr(i, tag_end(html, i) - i);
    if (!attribute_text.empty() && !contains(opening, attribute_text)) continue;
    const std::string_view element = element_at(html, i);
    if (!element.empty()) found.push_back(element);
  }
  return found;
}

std::vector<std::string_view> with_class(std::string_view html,
                                         std::string_view tag,
                                         std::string_view name) {
  std::vector<std::string_view> found;
  for (const std::string_view element : elements(html, tag, " class=\"")) {
    // With spaces around both the list and the name, only a whole class matches: "min" is not
    // found in "t-min".
    std::string classes = " ";
    classes.append(attribute(element, "class")).append(" ");
    std::string token = " ";
    token.append(name).append(" ");
    if (contains(classes, token)) found.push_back(element);
  }
  return found;
}

// Reads double-quoted values of the opening tag only. The space before the name keeps "title" from
// matching "data-title". An absent attribute and an empty one both give an empty string.
std::string attribute(std::string_view element, std::string_view name) {
  const std::string_view opening = element.substr(0, tag_end(element, 0));
  std::string key = " ";
  key.append(name).append("=\"");
  const std::size_t at = opening.find(key);
  if (at == std::string_view::npos) return {};
  const std::size_t start = at + key.size();
  const std::size_t end = opening.find('"', start);
  return decoded(opening.substr(start, end - start));
}

HtmlTable parse_table(std::string_view table_html) {
  HtmlTable table;
  // The head's rows laid out on a grid: a cell spanning rows stands in the
  // rows below it too.
  std::vector<int> rows_left;
  // rows_left[c] counts the head rows that column c's cell still covers. With a rowspan="2" cell
  // followed by a colspan="2" one, the first row fills columns 0 to 2 and leaves 1, 0, 0; the
  // second row's two cells then skip column 0 and add their texts to headers 1 and 2.
  for (const std::string_view group : elements(table_html, "thead")) {
    for (const std::string_view tr : children(group, "tr")) {
      const TableRow head = row_of(tr, true);
      std::size_t column = 0;
      for (std::size_t c = 0; c < head.cells.size(); ++c) {
        while (column < rows_left.size() && rows_left[column] > 0) ++column;
        if (column >= table.headers.size()) {
          table.headers.resize(column + 1);
          rows_left.resize(column + 1);
        }
        if (!table.headers[column].empty()) table.headers[column] += " ";
        table.headers[column] += head.cells[c];
        const std::string span = attribute(head.html[c], "rowspan");
        rows_left[column] = span.empty() ? 1 : std::atoi(span.c_str());
        ++column;
      }
      for (int& left : rows_left) left = std::max(0, left - 1);
    }
  }
  for (const std::string_view group : elements(table_html, "tbody")) {
    for (const std::string_view tr : children(group, "tr")) {
      table.body.push_back(row_of(tr, false));
    }
  }
  for (const std::string_view group : elements(table_html, "tfoot")) {
    for (const std::string_view tr : children(group, "tr")) {
      table.foot.push_back(row_of(tr, false));
    }
  }
  return table;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  const auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  return contains(lower(text), lower(part));
}

}  // namespace ventrelle::test_support
