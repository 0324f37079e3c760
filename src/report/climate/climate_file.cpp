/*
 * Turns one month's climate into lines of text and reads a text of many such months back.
 * compose_climate_lines puts together the month line, the day lines and, when the month line
 * announces them, the rose and the quality flags. parse_climate_lines walks the text with a Lines
 * cursor: parse_month reads what is announced, then parse_day, parse_rose and parse_quality read
 * the blocks in that same order. The writers and the parsers mirror each other, so a change of
 * format has to be made on both sides. A month that fails to parse is dropped whole and reading
 * goes on at a later month line.
 */
#include "report/climate/climate_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <utility>

namespace ventrelle::report {

namespace {

void append_number(std::string& out, double value) {
  // The shortest form that reads back as the same double takes at most 24 characters, sign and
  // exponent included, so 32 are enough and the error code needs no look.
  std::array<char, 32> buffer;
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot run out
  // of room.
  std::array<char, 24> buffer;
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

// Holds for 0 to 99 only, beyond which the first character is no longer a digit. 7 gives "07".
void append_two_digits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

void append_reading(std::string& out, const char* key, DayReading reading) {
  // Each field brings its own leading space, so absent fields leave no gap. A value of 3.5 at
  // instant 100 under "tn" gives " tn=3.5@100".
  out += ' ';
  out += key;
  out += '=';
  append_number(out, reading.value);
  out += '@';
  append_integer(out, reading.instant);
}

std::string day_line(const DayClimate& day) {
  // The fields after the hours must be appended in the order of kFields, because parse_day
  // searches that table forwards only and refuses a name that comes late.
  std::string out = "day ";
  append_integer(out, day.day);
  out += " hours=";
  append_integer(out, day.hours_covered);
  out += '/';
  append_integer(out, day.hours);
  // Five zeros are left unsaid, and parse_without refuses them, so a day has one written form
  // only.
  if (std::any_of(day.hours_without.begin(), day.hours_without.end(),
                  [](int hours) { return hours != 0; })) {
    out += " without=";
    for (std::size_t q = 0; q < day.hours_without.size(); ++q) {
      if (q > 0) out += ',';
      append_integer(out, day.hours_without[q]);
    }
  }
  if (day.tn) append_reading(out, "tn", *day.tn);
  if (day.tx) append_reading(out, "tx", *day.tx);
  if (day.mean_temperature) {
    out += " mean=";
    append_number(out, *day.mean_temperature);
  }
  if (day.rain) {
    out += " rain=";
    append_number(out, *day.rain);
  }
  if (day.gust) {
    append_reading(out, "gust", {day.gust->speed, day.gust->instant});
    // A negative sector is left out instead of written. parse_gust gives -1 back when the second
    // '@' is missing, and would refuse a written -1.
    if (day.gust->sector >= 0) {
      out += '@';
      append_integer(out, day.gust->sector);
    }
  }
  if (day.solar_max) {
    out += " solar=";
    append_number(out, *day.solar_max);
  }
  if (day.pressure_min) append_reading(out, "pmin", *day.pressure_min);
  if (day.pressure_max) append_reading(out, "pmax", *day.pressure_max);
  const auto append_value = [&](const char* key,
                                const std::optional<double>& value) {
    if (!value) return;
    out += ' ';
    out += key;
    out += '=';
    append_number(out, *value);
  };
  append_value("wind", day.wind_max);
  append_value("uv", day.uv_max);
  append_value("rate", day.rain_rate_max);
  out += '\n';
  return out;
}

// "rose calm=C total=T", then a line a sector: "sector S A B C D E".
std::string rose_lines(const ClimateRose& rose) {
  std::string out = "rose calm=";
  append_integer(out, rose.calm);
  out += " total=";
  append_integer(out, rose.total);
  out += '\n';
  for (std::size_t sector = 0; sector < rose.counts.size(); ++sector) {
    out += "sector ";
    // The number is redundant with the order of the lines, which lets parse_rose notice a sector
    // line lost or moved.
    append_integer(out, sector);
    for (const std::uint64_t count : rose.counts[sector]) {
      out += ' ';
      append_integer(out, count);
    }
    out += '\n';
  }
  return out;
}

void append_optional(std::string& out, const std::optional<double>& value) {
  out += ' ';
  if (value) {
    append_number(out, *value);
  } else {
    out += '-';
  }
}

// "quality count=C left=L flags=K", then a line a flag: "flag CHECK QUANTITY
// INSTANT UNTIL COLUMN VALUE PREVIOUS NEXT FIGURE SECONDS LEFT_OUT[ LABEL]",
// "-" for a neighbour it has not.
std::string quality_lines(const MonthClimate& month) {
  std::string out = "quality count=";
  // The count may be larger than the number of flag lines that follow, which is why "flags=" is
  // written apart from it. parse_quality refuses the reverse, more lines than the count.
  append_integer(out, month.flag_count);
  out += " left=";
  append_integer(out, month.left_out);
  out += " flags=";
  append_integer(out, month.flags.size());
  out += '\n';
  for (const QualityFlag& flag : month.flags) {
    out += "flag ";
    // The check and the quantity are kept as the numbers of their enumerators, so reordering those
    // enumerations changes the meaning of texts already kept.
    append_integer(out, static_cast<int>(flag.check));
    out += ' ';
    append_integer(out, static_cast<std::size_t>(flag.quantity));
    out += ' ';
    append_integer(out, flag.instant);
    out += ' ';
    append_integer(out, flag.until);
    out += ' ';
    append_integer(out, flag.column);
    out += ' ';
    append_number(out, flag.value);
    append_optional(out, flag.previous);
    append_optional(out, flag.next);
    out += ' ';
    append_number(out, flag.figure);
    out += ' ';
    append_integer(out, flag.seconds);
    out += ' ';
    append_integer(out, flag.left_out);
    // The label comes last because it may hold spaces: parse_flag takes whatever follows the
    // eleventh field as the label. An empty one adds no trailing space.
    if (!flag.label.empty()) out += ' ' + flag.label;
    out += '\n';
  }
  return out;
}

// Every observation of a rose is calm or in one sector and class.
bool rose_adds_up(const ClimateRose& rose) {
  // Keeps `total - sum` below from wrapping round on the first count.
  if (rose.calm > rose.total) return false;
  std::uint64_t sum = rose.calm;
  for (const auto& sector : rose.counts) {
    for (const std::uint64_t count : sector) {
      // Compares with what is still free instead of adding first, so huge counts cannot overflow
      // the sum. With total 10 and calm 4, a count of 5 fits in the 6 left, then a count of 2 is
      // more than the 1 left and the rose is refused.
      if (count > rose.total - sum) return false;
      sum += count;
    }
  }
  return sum == rose.total;
}

// Reads a number that must fill the whole text: "12x", " 12", "+12" and an empty text are refused,
// as is an integer out of the range of its type. After a refusal `value` may have been changed
// already, as with the 12 of "12x".
template <typename Number>
bool parse_whole(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if constexpr (std::is_floating_point_v<Number>) {
    // std::from_chars accepts "inf" and "nan" as well, which are refused here.
    return std::isfinite(value);
  } else {
    return true;
  }
}

// Splits `text` at the first `separator`; false when there is none.
bool split(std::string_view text, char separator, std::string_view& head,
           std::string_view& tail) {
  // `text` is a copy of the view, so a caller may pass the same variable as `text` and as `head`
  // or `tail`. Without a separator both outputs keep what they held, and callers rely on that to
  // treat the remainder as the last piece.
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  head = text.substr(0, at);
  tail = text.substr(at + 1);
  return true;
}

bool parse_reading(std::string_view text, DayReading& reading) {
  std::string_view value, instant;
  // A second '@' ends up in the instant, where parse_whole refuses it.
  return split(text, '@', value, instant) &&
         parse_whole(value, reading.value) &&
         parse_whole(instant, reading.instant);
}

bool parse_gust(std::string_view text, DayGust& gust) {
  std::string_view speed, rest;
  if (!split(text, '@', speed, rest) || !parse_whole(speed, gust.speed)) {
    return false;
  }
  std::string_view instant, sector;
  // Two forms are read: "8.5@100" has no sector and gives -1, "8.5@100@4" gives sector 4. A
  // written sector has to be from 0 to 15.
  if (!split(rest, '@', instant, sector)) {
    gust.sector = -1;
    return parse_whole(rest, gust.instant);
  }
  return parse_whole(instant, gust.instant) &&
         parse_whole(sector, gust.sector) && gust.sector >= 0 &&
         gust.sector < 16;
}

// `field` is an index into kFields, so the cases follow that table, and the default stands for its
// last entry, "rate". The optional is filled before its text is parsed, so after a failure the day
// holds a half-read field and must be thrown away, as parse_day does.
bool parse_field(std::size_t field, std::string_view value, DayClimate& day) {
  switch (field) {
    case 0:
      return parse_reading(value, day.tn.emplace());
    case 1:
      return parse_reading(value, day.tx.emplace());
    case 2:
      return parse_whole(value, day.mean_temperature.emplace());
    case 3:
      return parse_whole(value, day.rain.emplace());
    case 4:
      return parse_gust(value, day.gust.emplace());
    case 5:
      return parse_whole(value, day.solar_max.emplace());
    case 6:
      return parse_reading(value, day.pressure_min.emplace());
    case 7:
      return parse_reading(value, day.pressure_max.emplace());
    case 8:
      return parse_whole(value, day.wind_max.emplace());
    case 9:
      return parse_whole(value, day.uv_max.emplace());
    default:
      return parse_whole(value, day.rain_rate_max.emplace());
  }
}

// "T,R,G,P,S": the hours without each quantity, in DayQuantity's order.
bool parse_without(std::string_view text, DayClimate& day) {
  for (std::size_t q = 0; q < day.hours_without.size(); ++q) {
    std::string_view head = text;
    const bool more = split(text, ',', head, text);
    // A comma must follow each number but the last. A list too short fails because `more` turns
    // false early, one too long because it is still true at the last number.
    if (more != (q + 1 < day.hours_without.size()) ||
        !parse_whole(head, day.hours_without[q])) {
      return false;
    }
  }
  return std::any_of(day.hours_without.begin(), day.hours_without.end(),
                     [](int hours) { return hours != 0; });
}

// The names in the order day_line writes them. A new field needs its place here, in day_line and
// in parse_field, with the later cases renumbered.
constexpr std::string_view kFields[] = {"tn",   "tx",    "mean", "rain",
                                        "gust", "solar", "pmin", "pmax",
                                        "wind", "uv",    "rate"};

// A day line of `key`, as `day_line` writes them.
std::optional<DayClimate> parse_day(std::string_view line, YearMonth key) {
  std::string_view word, rest;
  if (!split(line, ' ', word, rest) || word != "day") return std::nullopt;
  DayClimate day;
  std::string_view number;
  // False when the line stops after the day number. That is refused below, since the hours are
  // always written.
  const bool more = split(rest, ' ', number, rest);
  if (!more) number = rest;
  if (!parse_whole(number, day.day) || day.day < 1 ||
      day.day > days_in_month(key.year, key.month) || !more) {
    return std::nullopt;
  }
  std::string_view token;
  // The last token has no space after it, so split fails and the remainder itself is the token.
  // The loop below goes on the same way.
  bool last = !split(rest, ' ', token, rest);
  if (last) token = rest;
  std::string_view name, value, covered, hours;
  if (!split(token, '=', name, value) || name != "hours" ||
      !split(value, '/', covered, hours) ||
      !parse_whole(covered, day.hours_covered) ||
      !parse_whole(hours, day.hours)) {
    return std::nullopt;
  }
  // The first entry of kFields still allowed. It only grows, which is what enforces the order.
  std::size_t next = 0;
  bool first = true;
  while (!last) {
    last = !split(rest, ' ', token, rest);
    if (last) token = rest;
    if (!split(token, '=', name, value)) return std::nullopt;
    // "without" is accepted only as the first token after the hours. The exchange clears `first`
    // at each token whatever its name, so a later "without" is searched for in kFields and
    // refused.
    if (std::exchange(first, false) && name == "without") {
      if (!parse_without(value, day)) return std::nullopt;
      continue;
    }
    while (next < std::size(kFields) && kFields[next] != name) ++next;
    // Absent fields are stepped over by the search above. After "mean" at index 2 the search
    // resumes at 3, so "rain" is found, while "tx" or a second "mean" runs to the end of the table
    // and is refused.
    if (next == std::size(kFields) || !parse_field(next, value, day)) {
      return std::nullopt;
    }
    ++next;
  }
  // Anything `compose_climate_lines` would not have written is refused.
  if (plausible(day, key) != day) return std::nullopt;
  return day;
}

// What a month line says: the month with its key, source and edits filled in, and which lines have
// to follow it. The days, the rose and the flags are added to `month` by parse_climate_lines.
struct MonthLine {
  MonthClimate month;
  // The number of day lines announced, not yet checked against the text.
  int days = 0;
  bool rose = false;
  bool quality = false;
};

// "month 2026-07 source=SIZE:NANOSECONDS days=N", " edits=D" when the
// month was read with the user's corrections, " rose" when the month's rose
// follows its days and " quality" when its flags follow.
std::optional<MonthLine> parse_month(std::string_view line) {
  std::string_view word, date, source, days, rest;
  if (!split(line, ' ', word, rest) || word != "month" ||
      !split(rest, ' ', date, rest) || !split(rest, ' ', source, days)) {
    return std::nullopt;
  }
  MonthLine parsed;
  std::string_view words;
  // When nothing follows "days=N" the split fails and leaves `days` holding the whole token, as
  // the check further down expects.
  if (split(days, ' ', days, words)) {
    // Each word at most once, in the order they are written.
    int stage = 0;
    for (bool more = true; more;) {
      std::string_view item;
      more = split(words, ' ', item, words);
      if (!more) item = words;
      // `stage` rises past each word read, so "edits=3 quality" is accepted, while "quality rose"
      // and a repeated word are refused. "edits=0" is refused too, because the writer leaves out a
      // zero.
      if (stage == 0 && item.starts_with("edits=")) {
        if (!parse_whole(item.substr(6), parsed.month.edits) ||
            parsed.month.edits == 0) {
          return std::nullopt;
        }
        stage = 1;
      } else if (stage <= 1 && item == "rose") {
        parsed.rose = true;
        stage = 2;
      } else if (stage <= 2 && item == "quality") {
        parsed.quality = true;
        stage = 3;
      } else {
        return std::nullopt;
      }
    }
  }
  std::string_view year, month, size, modified;
  // The widths are fixed, as the writer pads with zeros: "2026-07" is read, "2026-7" is not. The
  // month has to be valid before days_in_month is asked about it below.
  if (date.size() != 7 || !split(date, '-', year, month) || year.size() != 4 ||
      month.size() != 2 || !parse_whole(year, parsed.month.year) ||
      !parse_whole(month, parsed.month.month) ||
      !valid_month({parsed.month.year, parsed.month.month})) {
    return std::nullopt;
  }
  // The prefix is tested before substr(7) cuts it off, and the same goes for "days=" below.
  if (!source.starts_with("source=") ||
      !split(source.substr(7), ':', size, modified) ||
      !parse_whole(size, parsed.month.source.size) ||
      !parse_whole(modified, parsed.month.source.modified_ns)) {
    return std::nullopt;
  }
  if (!days.starts_with("days=") || !parse_whole(days.substr(5), parsed.days) ||
      parsed.days < 0 ||
      parsed.days > days_in_month(parsed.month.year, parsed.month.month)) {
    return std::nullopt;
  }
  return parsed;
}

// The lines of a text, each whole and ended, or marked as not.
class Lines {
 public:
  // Keeps a view only, so the text must outlive this object and the lines taken from it.
  explicit Lines(std::string_view text) : text_(text) {}

  bool at_end() const { return position_ >= text_.size(); }

  // The next line, without taking it; nothing when it is too long or not
  // ended.
  std::optional<std::string_view> peek() const {
    // The limit does not count the newline: a line of exactly kMaxClimateLine bytes is still
    // given.
    const std::size_t end = text_.find('\n', position_);
    if (end == std::string_view::npos || end - position_ > kMaxClimateLine) {
      return std::nullopt;
    }
    return text_.substr(position_, end - position_);
  }

  bool next_starts_with(std::string_view prefix) const {
    // Looks at the raw text, so it also recognises a line that peek would refuse as too long or
    // not ended. At the end of the text it is false for a prefix that is not empty. substr cannot
    // throw, because take leaves position_ at the size of the text at most.
    return text_.substr(position_).starts_with(prefix);
  }

  void take() {
    // Passes over a whole line whatever its length, and over all that is left when no newline
    // follows, so a loop that takes a line each turn comes to an end.
    const std::size_t end = text_.find('\n', position_);
    position_ = end == std::string_view::npos ? text_.size() : end + 1;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

constexpr std::string_view kMonthWord = "month ";
constexpr std::string_view kDayWord = "day ";
constexpr std::string_view kRoseWord = "rose ";
constexpr std::string_view kSectorWord = "sector ";

// The words of `line` after `word`, split at single spaces, into `out`.
template <std::size_t N>
bool words_after(std::string_view line, std::string_view word,
                 std::array<std::string_view, N>& out) {
  // Exactly N words must follow. Fewer make a split fail, and more leave a space in the last word.
  // The words are views into `line`.
  if (!line.starts_with(word)) return false;
  std::string_view rest = line.substr(word.size());
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (!split(rest, ' ', out[i], rest)) return false;
  }
  out[N - 1] = rest;
  return rest.find(' ') == std::string_view::npos;
}

// The rose's lines, as `rose_lines` writes them, taken from `lines`.
std::optional<ClimateRose> parse_rose(Lines& lines) {
  ClimateRose rose;
  const std::optional<std::string_view> first = lines.peek();
  // A month line is the next month's, which a missing rose must not take.
  if (!first || !first->starts_with(kRoseWord)) return std::nullopt;
  lines.take();
  std::array<std::string_view, 2> totals;
  if (!words_after(*first, kRoseWord, totals) ||
      !totals[0].starts_with("calm=") || !totals[1].starts_with("total=") ||
      !parse_whole(totals[0].substr(5), rose.calm) ||
      !parse_whole(totals[1].substr(6), rose.total)) {
    return std::nullopt;
  }
  for (std::size_t sector = 0; sector < rose.counts.size(); ++sector) {
    const std::optional<std::string_view> line = lines.peek();
    // Checked before the line is taken, so that when sector lines are missing the next month's
    // line stays in place for parse_climate_lines.
    if (!line || !line->starts_with(kSectorWord)) return std::nullopt;
    lines.take();
    std::array<std::string_view, 6> words;
    std::size_t number = 0;
    // The sector numbers must run from 0 in step with the loop, so a line repeated, missing or out
    // of order is refused.
    if (!words_after(*line, kSectorWord, words) ||
        !parse_whole(words[0], number) || number != sector) {
      return std::nullopt;
    }
    for (std::size_t c = 0; c < rose.counts[sector].size(); ++c) {
      // words[0] is the sector number, so class c is found in words[c + 1].
      if (!parse_whole(words[c + 1], rose.counts[sector][c])) {
        return std::nullopt;
      }
    }
  }
  if (!rose_adds_up(rose)) return std::nullopt;
  return rose;
}

bool parse_optional(std::string_view text, std::optional<double>& value) {
  // Leaves `value` untouched, so it must come in empty, as it does in a fresh QualityFlag.
  if (text == "-") return true;
  return parse_whole(text, value.emplace());
}

// A flag's line, as `quality_lines` writes it.
std::optional<QualityFlag> parse_flag(std::string_view line) {
  constexpr std::string_view kFlagWord = "flag ";
  if (!line.starts_with(kFlagWord)) return std::nullopt;
  std::string_view rest = line.substr(kFlagWord.size());
  // Eleven fields, then the label, which may hold spaces.
  std::array<std::string_view, 11> words;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Without a label the eleventh field has no space after it, and the split may fail there only.
    // `rest` is then cleared, or the last number would be taken for the label too.
    if (!split(rest, ' ', words[i], rest)) {
      if (i + 1 != words.size()) return std::nullopt;
      words[i] = rest;
      rest = {};
    }
  }
  QualityFlag flag;
  int check = 0;
  std::size_t quantity = 0;
  // Both numbers are checked against their ranges before they are cast to enumerations below. An
  // `until` equal to the instant is accepted, an earlier one is not.
  if (!parse_whole(words[0], check) || check < 0 ||
      check > static_cast<int>(Check::kCounterJump) ||
      !parse_whole(words[1], quantity) || quantity >= kQuantityCount ||
      !parse_whole(words[2], flag.instant) ||
      !parse_whole(words[3], flag.until) || flag.until < flag.instant ||
      !parse_whole(words[4], flag.column) ||
      !parse_whole(words[5], flag.value) ||
      !parse_optional(words[6], flag.previous) ||
      !parse_optional(words[7], flag.next) ||
      !parse_whole(words[8], flag.figure) ||
      !parse_whole(words[9], flag.seconds) ||
      !parse_whole(words[10], flag.left_out)) {
    return std::nullopt;
  }
  flag.check = static_cast<Check>(check);
  flag.quantity = static_cast<Quantity>(quantity);
  flag.label = std::string(rest);
  if (flag.label.size() > kMaxFlagLabel) return std::nullopt;
  return flag;
}

// The quality lines, as `quality_lines` writes them, taken from `lines`.
bool parse_quality(Lines& lines, MonthClimate& month) {
  const std::optional<std::string_view> first = lines.peek();
  lines.take();
  std::array<std::string_view, 3> totals;
  std::size_t listed = 0;
  // No flags at all is refused, since the writer then leaves the whole block out. A listed number
  // of 0 with a count above 0 is accepted, and no flag line is read.
  if (!first || !words_after(*first, "quality ", totals) ||
      !totals[0].starts_with("count=") || !totals[1].starts_with("left=") ||
      !totals[2].starts_with("flags=") ||
      !parse_whole(totals[0].substr(6), month.flag_count) ||
      !parse_whole(totals[1].substr(5), month.left_out) ||
      !parse_whole(totals[2].substr(6), listed) ||
      listed > MonthSummary::kMaxFlags || listed > month.flag_count ||
      month.flag_count == 0) {
    return false;
  }
  for (std::size_t i = 0; i < listed; ++i) {
    const std::optional<std::string_view> line = lines.peek();
    if (!line) return false;
    lines.take();
    std::optional<QualityFlag> flag = parse_flag(*line);
    // Flags must come in order of their instants, and equal instants are allowed.
    if (!flag ||
        (!month.flags.empty() && flag->instant < month.flags.back().instant)) {
      return false;
    }
    month.flags.push_back(std::move(*flag));
  }
  return true;
}

bool is_month_line(std::optional<std::string_view> line) {
  // An empty optional, from a line too long or not ended, counts as no month line.
  return line && line->starts_with(kMonthWord);
}
}  // namespace

std::string compose_climate_lines(const MonthClimate& month) {
  const YearMonth key{month.year, month.month};
  if (!valid_month(key)) return {};
  // The day lines are built first, because the month line before them has to give how many were
  // really written.
  std::string days;
  int written = 0;
  int previous = 0;
  const int length = days_in_month(month.year, month.month);
  for (const DayClimate& day : month.days) {
    // Starting from 0, this drops day 0 and negative days as well as repeats and steps back. Days
    // 1, 3, 2, 4 are written as 1, 3, 4 with "days=3".
    if (day.day <= previous || day.day > length) continue;
    previous = day.day;
    // parse_day refuses a day that `plausible` would alter, so the day goes through the same
    // function before it is written.
    days += day_line(plausible(day, key));
    ++written;
  }
  std::string out = "month ";
  append_two_digits(out, month.year / 100);
  append_two_digits(out, month.year % 100);
  out += '-';
  append_two_digits(out, month.month);
  out += " source=";
  append_integer(out, month.source.size);
  out += ':';
  append_integer(out, month.source.modified_ns);
  out += " days=";
  append_integer(out, written);
  if (month.edits != 0) {
    out += " edits=";
    append_integer(out, month.edits);
  }
  // A rose that does not add up loses both its word and its lines. Written, it would make the
  // reader refuse the whole month, and a word without its lines would do the same.
  const bool rose = month.rose && rose_adds_up(*month.rose);
  const bool quality = month.flag_count > 0;
  if (rose) out += " rose";
  if (quality) out += " quality";
  out += '\n';
  out += days;
  if (rose) out += rose_lines(*month.rose);
  if (quality) out += quality_lines(month);
  return out;
}

std::vector<MonthClimate> parse_climate_lines(std::string_view text) {
  std::vector<MonthClimate> months;
  Lines lines(text);
  // The limit counts months accepted so far, before those that appear twice are removed.
  while (!lines.at_end() && months.size() < kMaxClimateMonths) {
    const std::optional<std::string_view> first = lines.peek();
    // Taken whether or not it is a month line, so each turn moves on. `first` stays usable, being
    // a view into `text` and not into the cursor.
    lines.take();
    // Besides stray lines, this passes over what remains of a month that was given up part way.
    if (!is_month_line(first)) continue;
    std::optional<MonthLine> parsed = parse_month(*first);
    if (!parsed) continue;
    MonthClimate& month = parsed->month;
    const YearMonth key{month.year, month.month};
    bool whole = true;
    for (int i = 0; i < parsed->days && whole; ++i) {
      // The next month's line is not taken when days are missing, so this month is lost but the
      // next can still be read.
      if (lines.at_end() || lines.next_starts_with(kMonthWord)) {
        whole = false;
        break;
      }
      const std::optional<std::string_view> line = lines.peek();
      lines.take();
      std::optional<DayClimate> day;
      if (line) day = parse_day(*line, key);
      // Days must rise strictly, so a repeated day spoils the month as well. Gaps between days are
      // allowed.
      whole = day && (month.days.empty() || day->day > month.days.back().day);
      if (whole) month.days.push_back(*day);
    }
    if (whole && parsed->rose) {
      month.rose = parse_rose(lines);
      whole = month.rose.has_value();
    }
    if (whole && parsed->quality) whole = parse_quality(lines, month);
    // A day or rose line beyond those announced spoils the month too.
    if (whole && (lines.next_starts_with(kDayWord) ||
                  lines.next_starts_with(kRoseWord) ||
                  lines.next_starts_with(kSectorWord) ||
                  lines.next_starts_with("quality ") ||
                  lines.next_starts_with("flag "))) {
      // The surplus line is not taken here. The outer loop passes over it on its way to the next
      // month line.
      whole = false;
    }
    if (whole) months.push_back(std::move(month));
  }
  // Brings equal months side by side, which the search for repeats below depends on.
  std::stable_sort(
      months.begin(), months.end(),
      [](const MonthClimate& a, const MonthClimate& b) {
        return YearMonth{a.year, a.month} < YearMonth{b.year, b.month};
      });
  std::vector<MonthClimate> unique;
  for (std::size_t i = 0; i < months.size();) {
    std::size_t end = i + 1;
    while (end < months.size() && months[end].year == months[i].year &&
           months[end].month == months[i].month) {
      ++end;
    }
    // Only a month that stands alone is kept. Of 2026-06, 2026-07, 2026-07 and 2026-08, both
    // copies of 2026-07 go, since nothing here tells which one is right.
    if (end == i + 1) unique.push_back(std::move(months[i]));
    i = end;
  }
  return unique;
}

}  // namespace ventrelle::report
