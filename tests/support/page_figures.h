// Reading the figures a page shows back out of its HTML by its structure:
// tables by their headers, texts without their markup, French numbers as
// exact decimals, so that two pages can be compared as a reader would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventrelle::test_support {

// A shown number exactly: `units` of 10^-decimals ("-2,35" is -235, 2).
struct Decimal {
  std::int64_t units = 0;
  int decimals = 0;

  // Rounded half away from zero to fewer decimals (never to more).
  Decimal rounded(int to) const;
  // "-2,4", as the pages write it.
  std::string text() const;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

// The first number of `text`: a sign ("-" or "−"), digits grouped by spaces,
// a decimal comma.
std::optional<Decimal> number_in(std::string_view text);

// The text a reader sees: tags dropped, entities decoded, every run of
// spaces (no-break and thin ones too) made one space, trimmed.
std::string plain_text(std::string_view html);

// The element that starts at `from` (its opening tag) through its closing
// tag, nested elements of the same name included; empty when unclosed.
std::string_view element_at(std::string_view html, std::size_t from);

// Each element named `tag` whose opening tag contains `attribute_text`
// (empty for any).
std::vector<std::string_view> elements(std::string_view html,
                                       std::string_view tag,
                                       std::string_view attribute_text = {});
// Each element named `tag` that has `name` among its classes.
std::vector<std::string_view> with_class(std::string_view html,
                                         std::string_view tag,
                                         std::string_view name);

// The value of an attribute of the element's opening tag, decoded.
std::string attribute(std::string_view element, std::string_view name);

struct TableRow {
  std::vector<std::string> cells;      // plain texts, a cell per column
  std::vector<std::string_view> html;  // the same cells as written
  std::string href;                    // of the row's first link
  std::string row_class;
};

// A table with its column spans laid out: `headers[c]` joins the texts of
// every head row over column c ("Température (°C) min"), with the cells'
// titles after them.
struct HtmlTable {
  std::vector<std::string> headers;
  std::vector<TableRow> body;
  std::vector<TableRow> foot;

  // The first column whose header satisfies `wanted`.
  template <typename Predicate>
  std::optional<std::size_t> column(Predicate wanted) const {
    for (std::size_t c = 0; c < headers.size(); ++c) {
      if (wanted(headers[c])) return c;
    }
    return std::nullopt;
  }
};

HtmlTable parse_table(std::string_view table_html);

bool contains(std::string_view text, std::string_view part);
// `contains` ignoring the case of ASCII letters.
bool contains_ignoring_case(std::string_view text, std::string_view part);

}  // namespace ventrelle::test_support
