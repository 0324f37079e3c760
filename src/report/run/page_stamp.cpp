/*
 * Writes and reads back the one-line HTML comment in which a page records what it was made from
 * and its month's figures. The line is a version followed by name=value fields parted by single
 * spaces, and it holds the length of the finished page, its own digits included. On reading, a
 * stamp must parse in full and hold plausible figures before it is returned; whether its rules and
 * length fit the page is then asked separately through is_trusted(). Thus a month's figures can be
 * had again without its readings. A field added to the writer needs its branch in the reader.
 */
#include "report/run/page_stamp.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "format/cell_text.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

constexpr std::string_view kStampStart = "<!-- ventrelle-report ";
constexpr std::string_view kStampEnd = " -->";

// The whole text must be the number: an empty text, "12x" or a value out of range for the type is
// refused.
template <typename Number>
bool parse_number(std::string_view text, Number& value) {
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "12:34" with `separator` ':'.
template <typename First, typename Second>
bool parse_pair(std::string_view text, char separator, First& first,
                Second& second) {
  // Split at the first separator; a text without one is refused.
  const std::size_t at = text.find(separator);
  return at != std::string_view::npos &&
         parse_number(text.substr(0, at), first) &&
         parse_number(text.substr(at + 1), second);
}

// The shortest text that reads back as the same number: the index then
// rounds a month's figures once, the same from the stamp as from the
// readings.
std::string exact_text(double value) {
  // Room enough: the longest shortest form of a double takes 24 characters.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end);
}

// No figure of the readings a page takes goes beyond a month of 31 days of
// them added up.
constexpr double kLargestFigure = 31 * kLargestReading;

// Whether the stamp's figures are ones a page can have written: a stamp
// edited by hand or damaged is no source for the index.
bool is_sound(const PageStamp& stamp) {
  const MonthFigures& figures = stamp.figures;
  if (figures.year < 1970 || figures.year > 9999 || figures.month < 1 ||
      figures.month > 12 || figures.observations > stamp.source.size) {
    return false;
  }
  for (const std::optional<double>& value : figures.values) {
    // Written as a negated comparison so that NaN, which from_chars accepts, is refused too. The
    // coverage test below does the same.
    if (value && !(std::fabs(*value) <= kLargestFigure)) return false;
  }
  // A share of the month's time.
  if (!(figures.coverage >= 0 && figures.coverage <= 1)) return false;
  // A figure that is missing cannot be out of order, so a month without pressure readings still
  // passes.
  const auto ordered = [&](MonthFigure low, MonthFigure high) {
    return !figures[low] || !figures[high] || *figures[low] <= *figures[high];
  };
  return ordered(MonthFigure::kTempMin, MonthFigure::kTempMax) &&
         ordered(MonthFigure::kPressureMin, MonthFigure::kPressureMax);
}

std::string month_text(const YearMonth& month) {
  return integer_text(month.year) + "-" + integer_text(month.month);
}

}  // namespace

// The version comes first and without a name, and must hold no space, or the reader would take its
// second word for a field. Neighbours, edits, station and figures are left out when absent or
// zero, and the reader then keeps their defaults.
std::string stamp_line(const PageStamp& stamp) {
  std::string line(kStampStart);
  line += stamp.version;
  line += " rules=" + std::to_string(stamp.rules);
  line += " length=" + std::to_string(stamp.length);
  line += " source=" + std::to_string(stamp.source.size) + ":" +
          std::to_string(stamp.source.modified_ns);
  line += " month=" + month_text({stamp.figures.year, stamp.figures.month});
  line += " observations=" + std::to_string(stamp.figures.observations);
  line += " coverage=" + exact_text(stamp.figures.coverage);
  line += stamp.figures.complete ? " complete=1" : " complete=0";
  if (stamp.previous) line += " previous=" + month_text(*stamp.previous);
  if (stamp.next) line += " next=" + month_text(*stamp.next);
  line += " climate=" + std::to_string(stamp.climate);
  if (stamp.edits != 0) line += " edits=" + std::to_string(stamp.edits);
  if (stamp.station != 0) {
    line += " station=" + std::to_string(stamp.station);
  }
  for (const MonthFigureRow& row : kMonthFigures) {
    if (const auto& value = stamp.figures[row.figure]) {
      line += ' ';
      line += row.name;
      line += '=' + exact_text(*value);
    }
  }
  line += kStampEnd;
  return line;
}

std::string with_stamp(std::string_view page, PageStamp stamp) {
  // The stamp goes right after the page's first line. In a page without a line break, `at` is one
  // past the size and the stamp ends the page, hence the test before the last substr().
  const std::size_t at = std::min(page.find('\n'), page.size()) + 1;
  // The length's own digits count: a few rounds settle them.
  std::string line = stamp_line(stamp);
  while (stamp.length != page.size() + line.size()) {
    stamp.length = page.size() + line.size();
    line = stamp_line(stamp);
  }
  std::string out(page.substr(0, at));
  out += line;
  if (at <= page.size()) out += page.substr(at);
  return out;
}

std::optional<PageStamp> read_stamp(std::string_view page_start) {
  const std::size_t start = page_start.find(kStampStart);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view rest = page_start.substr(start + kStampStart.size());
  const std::size_t end = rest.find(kStampEnd);
  if (end == std::string_view::npos) return std::nullopt;
  rest = rest.substr(0, end);

  PageStamp stamp;
  // A stamp without a rules field counts as written under rules 1.
  stamp.rules = 1;
  bool has_source = false;
  bool has_month = false;
  std::size_t index = 0;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view token = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view()
                                           : rest.substr(space + 1);
    if (index++ == 0) {
      stamp.version = std::string(token);
      continue;
    }
    const std::size_t equals = token.find('=');
    // Two spaces in a row give an empty token, which is refused here as well.
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = token.substr(0, equals);
    const std::string_view value = token.substr(equals + 1);
    if (name == "source") {
      if (!parse_pair(value, ':', stamp.source.size,
                      stamp.source.modified_ns)) {
        return std::nullopt;
      }
      has_source = true;
    } else if (name == "month") {
      if (!parse_pair(value, '-', stamp.figures.year, stamp.figures.month)) {
        return std::nullopt;
      }
      has_month = true;
    } else if (name == "previous" || name == "next") {
      YearMonth month;
      if (!parse_pair(value, '-', month.year, month.month)) return std::nullopt;
      (name == "previous" ? stamp.previous : stamp.next) = month;
    } else if (name == "rules") {
      if (!parse_number(value, stamp.rules)) return std::nullopt;
    } else if (name == "length") {
      if (!parse_number(value, stamp.length)) return std::nullopt;
    } else if (name == "coverage") {
      if (!parse_number(value, stamp.figures.coverage)) return std::nullopt;
    } else if (name == "complete") {
      if (value != "0" && value != "1") return std::nullopt;
      stamp.figures.complete = value == "1";
    } else if (name == "climate") {
      if (!parse_number(value, stamp.climate)) return std::nullopt;
    } else if (name == "edits") {
      if (!parse_number(value, stamp.edits)) return std::nullopt;
    } else if (name == "station") {
      if (!parse_number(value, stamp.station)) return std::nullopt;
    } else if (name == "observations") {
      if (!parse_number(value, stamp.figures.observations)) return std::nullopt;
    } else {
      // A name that matches no row is passed over, so a stamp with a field unknown to this version
      // can still be read.
      for (const MonthFigureRow& row : kMonthFigures) {
        if (name != row.name) continue;
        double number = 0;
        if (!parse_number(value, number)) return std::nullopt;
        stamp.figures[row.figure] = number;
      }
    }
  }
  // Source and month are required, as the other checks rest on them; a missing length is left to
  // is_trusted().
  if (!has_source || !has_month || !is_sound(stamp)) return std::nullopt;
  return stamp;
}

// A page whose stamp says 1193 must be 1193 bytes long. Figures made under other rules are not
// taken over, whatever version wrote them.
bool is_trusted(const PageStamp& stamp, std::uint64_t page_length) {
  return stamp.rules == kRulesVersion && stamp.length == page_length;
}

}  // namespace ventrelle::report
