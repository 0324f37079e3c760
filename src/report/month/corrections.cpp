/*
 * Reads the lines by which a user corrects a month's readings and turns them into edits keyed by
 * instant and column, or by day for a day's rain. parse_corrections checks each line on its own;
 * corrections_in picks those of a month; resolve_corrections matches them with the layout of the
 * monthly file; unapplied then reports the ones that changed nothing. Helpers returning an
 * optional string give the French reason for a failure, and nothing on success. Later steps hold
 * pointers into the parsed Corrections, which must therefore outlive them unchanged.
 */
#include "report/month/corrections.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <variant>

#include "format/cell_text.h"
#include "format/station_time.h"
#include "report/month/month_summary.h"
#include "report/read/user_text.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

constexpr int kMinutesADay = 24 * 60;
// No correction is this long: a longer line is named by its start.
constexpr std::size_t kLongestCorrection = 200;
constexpr std::size_t kLongestShown = 60;

// A carriage return counts as blank, so a line ended by CR LF does not keep one in its last word.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words are views into `text`, not copies; read_quantity relies on them lying in one buffer.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    // Blanks at the end of the text leave nothing after them, and no empty word is added.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The names a quantity is written by: those the pages show it with.
struct QuantityName {
  std::string name;
  Quantity quantity;
};

// Built once, at the first call, and folded, so only folded text may be compared with these names.
// A quantity can appear up to three times, once for each name that is not null.
const std::vector<QuantityName>& quantity_names() {
  static const std::vector<QuantityName> names = [] {
    std::vector<QuantityName> out;
    for (const QuantityRow& row : kQuantities) {
      for (const char* name : {row.label, row.day.title, row.card.title}) {
        if (name != nullptr) out.push_back({folded(name), row.quantity});
      }
    }
    return out;
  }();
  return names;
}

// The whole text must be the number: "12a" fails because parsing stops before its end. A minus
// sign is accepted, so callers check the range.
bool parse_int(std::string_view text, int& value) {
  if (text.empty() || text.size() > 4) return false;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "14/01/2025", also with "." or "-" between.
std::optional<std::string> read_date(std::string_view word, Correction& out) {
  std::string_view parts[3];
  std::size_t count = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= word.size(); ++i) {
    if (i == word.size() || word[i] == '/' || word[i] == '.' ||
        word[i] == '-') {
      // A fourth part is refused before it is stored, as `parts` holds three.
      if (count == 3) return "date illisible « " + std::string(word) + " »";
      parts[count++] = word.substr(start, i - start);
      start = i + 1;
    }
  }
  // The year needs four characters, so "14/01/25" is unreadable rather than taken for the year 25.
  if (count != 3 || !parse_int(parts[0], out.day) ||
      !parse_int(parts[1], out.month) || !parse_int(parts[2], out.year) ||
      parts[2].size() != 4) {
    return "date illisible « " + std::string(word) + " »";
  }
  // Well formed, but no day of the calendar or before 1970: 31/02/2025 ends here.
  if (out.year < 1970 || out.month < 1 || out.month > 12 || out.day < 1 ||
      out.day > days_in_month(out.year, static_cast<unsigned>(out.month))) {
    return "date impossible « " + std::string(word) + " »";
  }
  return std::nullopt;
}

// "14:35", as minutes from midnight; none when it is no time at all.
std::optional<int> read_minute(std::string_view text) {
  // Also "14h35". Exactly two characters must follow the separator: "9h05" gives 9 * 60 + 5 = 545,
  // while "9h5" is refused, as is "24:00". The tests for negative numbers stop a text such as
  // "12:-5", which parse_int accepts.
  const std::size_t colon = text.find_first_of(":h");
  int hour = 0;
  int minute = 0;
  if (colon == std::string_view::npos ||
      !parse_int(text.substr(0, colon), hour) || text.size() - colon != 3 ||
      !parse_int(text.substr(colon + 1), minute) || hour > 23 || minute > 59 ||
      hour < 0 || minute < 0) {
    return std::nullopt;
  }
  return hour * 60 + minute;
}

// Only the first character is tested, so a mistyped time such as "25:00" reaches read_times and is
// reported as a time, not as part of a block label.
bool looks_like_time(std::string_view word) {
  return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

std::optional<std::string> read_times(std::string_view word, Correction& out) {
  const std::size_t dash = word.find('-');
  out.from = read_minute(word.substr(0, dash));
  // A single time is a range of one minute, its two ends equal.
  out.to = dash == std::string_view::npos ? out.from
                                          : read_minute(word.substr(dash + 1));
  if (!out.from || !out.to) {
    return "heure impossible « " + std::string(word) + " »";
  }
  // A range stays within its day: "23:00-01:00" is refused, and has to be written as two lines.
  if (*out.to < *out.from) {
    return "plage horaire à l'envers « " + std::string(word) + " »";
  }
  return std::nullopt;
}

// "3,2" or "3.2".
std::optional<double> read_value(std::string_view text) {
  std::string point(text);
  std::replace(point.begin(), point.end(), ',', '.');
  // std::from_chars takes a minus sign but no plus sign, so "+3,2" loses its sign first.
  if (point.starts_with('+')) point.erase(0, 1);
  double value = 0;
  const auto [end, error] =
      std::from_chars(point.data(), point.data() + point.size(), value);
  // The comparison is negated so that NaN, which std::from_chars can read, fails it as well as
  // values that are too large.
  if (point.empty() || error != std::errc() ||
      end != point.data() + point.size() ||
      !(std::fabs(value) < kLargestReading)) {
    return std::nullopt;
  }
  return value;
}

// The action at the end of `words`, which loses it: "ignorer", "garder" or
// "= 3,2" (also "=3,2").
std::optional<std::string> read_action(std::vector<std::string_view>& words,
                                       Correction& out) {
  if (words.empty()) return "action manquante (ignorer, garder ou = valeur)";
  const std::string last = folded(words.back());
  if (last == "ignorer" || last == "garder") {
    out.action = last == "ignorer" ? ReadingEdit::Action::kLeaveOut
                                   : ReadingEdit::Action::kKeep;
    words.pop_back();
    return std::nullopt;
  }
  std::string_view value;
  // Three spellings are taken: "= 3,2" as two words, "=3,2" as one, and "pluie=3,2", where the
  // part before the sign stays in `words` as the end of the quantity. `value` views the line
  // itself, so shortening `words` does not disturb it.
  if (words.size() >= 2 && words[words.size() - 2] == "=") {
    value = words.back();
    words.resize(words.size() - 2);
  } else if (words.back().starts_with('=')) {
    value = words.back().substr(1);
    words.pop_back();
  } else if (const std::size_t equals = words.back().find('=');
             equals != std::string_view::npos) {
    value = words.back().substr(equals + 1);
    words.back() = words.back().substr(0, equals);
  } else {
    return "action inconnue « " + std::string(words.back()) +
           " » (ignorer, garder ou = valeur)";
  }
  const std::optional<double> number = read_value(value);
  if (!number) return "valeur illisible « " + std::string(value) + " »";
  out.action = ReadingEdit::Action::kReplace;
  out.value = *number;
  return std::nullopt;
}

// The quantity ending `words`, the block label before it.
std::optional<std::string> read_quantity(
    const std::vector<std::string_view>& words, Correction& out) {
  if (words.empty()) return std::string("quantité manquante");
  const std::string_view first = words.front();
  // From the first word to the end of the last, with whatever separates them, which is possible
  // because all are views of the same line.
  const std::string_view whole(
      first.data(),
      static_cast<std::size_t>(words.back().data() + words.back().size() -
                               first.data()));
  const std::string name = folded(whole);
  const QuantityName* best = nullptr;
  for (const QuantityName& candidate : quantity_names()) {
    // A name must match whole words, hence the space required before it. When it is not equal to
    // `name` it is shorter, so the index is in range.
    const bool ends = name == candidate.name ||
                      (name.ends_with(candidate.name) &&
                       name[name.size() - candidate.name.size() - 1] == ' ');
    // The longest name wins: were both "A B" and "B" names, a line ending in "A B" would mean the
    // first, not the second with "A" as its block. Between equal lengths the first in kQuantities
    // stays.
    if (ends &&
        (best == nullptr || candidate.name.size() > best->name.size())) {
      best = &candidate;
    }
  }
  if (best == nullptr) {
    return "quantité inconnue « " + std::string(whole) + " »";
  }
  out.quantity = best->quantity;
  // The label is all the words the name leaves, as written.
  const std::size_t name_words = static_cast<std::size_t>(
      std::count(best->name.begin(), best->name.end(), ' ') + 1);
  std::string block;
  // With four words and a name of two, words 0 and 1 form the label; when the name takes all the
  // words, the label is empty.
  for (std::size_t i = 0; i + name_words < words.size(); ++i) {
    if (i > 0) block += ' ';
    block += words[i];
  }
  out.block = block;
  return std::nullopt;
}

// "de température", "d'humidité relative".
std::string of_quantity(Quantity quantity) {
  const std::string label = row_of(quantity).label;
  const char first = label.empty() ? ' ' : label[0];
  // The accented letter is tested apart because it takes two bytes in UTF-8 and `first` is a
  // single byte.
  const bool elided =
      std::string_view("aeiouh").find(first) != std::string_view::npos ||
      label.starts_with("é");
  return (elided ? "d'" : "de ") + label;
}

// The line read into `out`, or why it cannot be.
std::optional<std::string> read_line(std::string_view text, Correction& out) {
  // The line is consumed from both ends: date and optional time from the front, action from the
  // back. Only then does the quantity end the words, as read_quantity expects, so this order must
  // be kept. The text must hold at least one word.
  std::vector<std::string_view> words = words_of(text);
  if (auto failure = read_date(words.front(), out)) return failure;
  words.erase(words.begin());
  if (!words.empty() && looks_like_time(words.front())) {
    if (auto failure = read_times(words.front(), out)) return failure;
    words.erase(words.begin());
  }
  if (auto failure = read_action(words, out)) return failure;
  if (auto failure = read_quantity(words, out)) return failure;
  // A line without a time is accepted only for rain, and only to give the day's amount.
  if (out.day_rain()) {
    if (out.quantity != Quantity::kRain) {
      return std::string("heure manquante (hh:mm ou hh:mm-hh:mm)");
    }
    if (out.action != ReadingEdit::Action::kReplace) {
      return std::string("la pluie d'un jour se donne par « = valeur »");
    }
  }
  // A value no station gives would be left out as the month is read.
  const QuantityRow& row = row_of(out.quantity);
  // Only a replacement carries a value to check; the other two actions leave it unused.
  if (out.action == ReadingEdit::Action::kReplace &&
      !row.range.holds(out.value)) {
    return "valeur hors des limites " + of_quantity(out.quantity) + " (" +
           integer_text(static_cast<std::int64_t>(row.range.low)) + " à " +
           integer_text(static_cast<std::int64_t>(row.range.high)) +
           kNoBreakSpace + row.unit + ")";
  }
  return std::nullopt;
}

// Holds for 0 to 99 only: 7 gives "07".
std::string two_digits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) +
         static_cast<char>('0' + value % 10);
}

std::string date_text(const Correction& c) {
  return two_digits(c.day) + "/" + two_digits(c.month) + "/" +
         integer_text(c.year);
}

std::string minute_text(int minute) {
  return two_digits(minute / 60) + ":" + two_digits(minute % 60);
}

// The local instants of minute `minute` of the correction's day: one, two
// in the hour the clocks go back, and the one the monthly file's reader
// gives to a time the clocks skip.
void add_instants(const Correction& c, int minute,
                  std::vector<std::int64_t>& out) {
  const std::int64_t day = days_from_civil(
      c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day));
  const std::int64_t wall = wall_seconds(day, minute / 60, minute % 60);
  // A nonzero offset here holds for the whole day, so each of its minutes is one instant.
  if (const std::int64_t offset = offset_all_day(day); offset != 0) {
    out.push_back(wall - offset);
    return;
  }
  // An offset is kept only if it is the legal one at the instant it leads to. A time in the
  // repeated hour passes with both and gives two instants, the summer one first; a skipped time
  // passes with neither.
  for (const std::int64_t offset : {kSummerOffset, kWinterOffset}) {
    if (legal_time_offset(wall - offset) == offset) {
      out.push_back(wall - offset);
    }
  }
  const std::int64_t taken = wall - offset_at_wall_time(wall, std::nullopt);
  // `out` also holds the minutes before this one, but this call has added at most two, so only the
  // last two entries are searched. The minimum keeps the search from starting before the beginning
  // of a shorter list.
  if (std::find(out.end() - std::min<std::ptrdiff_t>(2, std::ssize(out)),
                out.end(), taken) == out.end()) {
    out.push_back(taken);
  }
}

// None when the block has no reading of the quantity or the file has no column for that reading.
std::optional<std::size_t> quantity_column(const Layout& layout,
                                           std::size_t block,
                                           const QuantityRow& row) {
  const Reading* reading = first_reading(layout, block, row);
  if (reading == nullptr) return std::nullopt;
  return layout.column_of(block, reading->key);
}

// The block a correction names: by its label, else the one block of its
// kind with the quantity's column.
std::variant<std::size_t, std::string> block_of(const Correction& c,
                                                const Layout& layout) {
  // Gives the index of the block, or the reason there is no single one. The label is compared
  // folded, and a block counts only if it is of the quantity's record type and has a column for
  // it; resolve_corrections relies on that last condition.
  const QuantityRow& row = row_of(c.quantity);
  std::vector<std::size_t> found;
  const std::string label = folded(c.block);
  for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
    const Block& block = layout.blocks[b];
    if (block.type == nullptr || block.type->type != row.record_type) continue;
    if (!label.empty() && folded(block.label) != label) continue;
    if (quantity_column(layout, b, row)) found.push_back(b);
  }
  // Without a label, one candidate is enough; several are an error that lists their labels, so
  // that the user can choose.
  if (found.size() == 1) return found.front();
  if (!label.empty()) {
    return "aucun bloc « " + c.block + " » ayant une colonne " +
           of_quantity(c.quantity) + " dans le fichier du mois";
  }
  if (found.empty()) {
    return "aucune colonne " + of_quantity(c.quantity) +
           " dans le fichier du mois";
  }
  std::string labels;
  for (const std::size_t b : found) {
    labels += labels.empty() ? "" : ", ";
    labels += layout.blocks[b].label;
  }
  return "plusieurs blocs ont une colonne " + of_quantity(c.quantity) + " (" +
         labels + ") : nommez le bloc avant la quantité";
}

}  // namespace

// A line that fails goes to `errors` with its number and does not stop the others. The accepted
// ones keep the order they are read in, which later decides between two corrections of the same
// reading.
Corrections parse_corrections(std::string_view bytes) {
  Corrections out;
  for (const UserLine& line : user_lines(bytes)) {
    Correction correction;
    correction.line = line.number;
    for (const std::string_view word : words_of(line.text)) {
      // The text kept for messages has single spaces between words, and its length is the one
      // measured below; read_line still gets the line as written.
      if (!correction.text.empty()) correction.text += ' ';
      correction.text += word;
    }
    if (correction.text.size() > kLongestCorrection) {
      correction.text.resize(utf8_cut(correction.text, kLongestShown));
      out.errors.push_back(
          {line.number, correction.text + "…",
           "ligne de plus de " + integer_text(kLongestCorrection) + " octets"});
    } else if (auto failure = read_line(line.text, correction)) {
      out.errors.push_back({line.number, correction.text, std::move(*failure)});
    } else {
      out.lines.push_back(std::move(correction));
    }
  }
  return out;
}

// The pointers lead into `corrections.lines`: adding to that vector or destroying it would leave
// them dangling.
std::vector<const Correction*> corrections_in(const Corrections& corrections,
                                              YearMonth month) {
  std::vector<const Correction*> out;
  for (const Correction& c : corrections.lines) {
    if (c.year == month.year && c.month == month.month) out.push_back(&c);
  }
  return out;
}

// One fixed form for each correction, whatever its spelling: "3,2" and "3.2" give the same text, a
// single time is written as a range with equal ends, and the block label is folded. Line numbers
// are left out, so moving the lines together in their file changes nothing here.
std::string corrections_text(std::span<const Correction* const> month) {
  std::string out;
  for (const Correction* c : month) {
    out += date_text(*c);
    if (!c->day_rain()) {
      out += ' ' + minute_text(*c->from) + '-' + minute_text(*c->to);
    }
    out += ' ' + folded(c->block) + '|' + row_of(c->quantity).label + '|';
    switch (c->action) {
      case ReadingEdit::Action::kLeaveOut:
        out += "ignorer";
        break;
      case ReadingEdit::Action::kKeep:
        out += "garder";
        break;
      case ReadingEdit::Action::kReplace:
        char text[32];
        out += "= ";
        // std::to_chars writes the shortest digits that read back as the same double, at most 24
        // characters, so 32 are enough.
        out.append(text, std::to_chars(text, text + sizeof text, c->value).ptr);
        break;
    }
    out += '\n';
  }
  return out;
}

ResolvedEdits resolve_corrections(std::span<const Correction* const> month,
                                  const Layout& layout) {
  ResolvedEdits out;
  struct Edit {
    ReadingEdit edit;
    // Index in `month` of the correction the edit comes from, carried through the sort so that
    // unapplied can trace an edit back to its line.
    std::size_t origin;
  };
  struct Rain {
    DayRainEdit edit;
    std::size_t origin;
  };
  std::vector<Edit> edits;
  std::vector<Rain> rain;
  std::vector<std::int64_t> instants;
  for (std::size_t i = 0; i < month.size(); ++i) {
    const Correction& c = *month[i];
    const auto block = block_of(c, layout);
    if (const auto* failure = std::get_if<std::string>(&block)) {
      out.errors.push_back({c.line, c.text, *failure});
      continue;
    }
    if (c.day_rain()) {
      // The block only had to be found; the edit is keyed by the day alone.
      rain.push_back({{c.day, c.value}, i});
      continue;
    }
    // Dereferenced without a test because block_of returns only a block for which quantity_column
    // found a column.
    const std::size_t column = *quantity_column(
        layout, std::get<std::size_t>(block), row_of(c.quantity));
    instants.clear();
    // Both ends are included: 14:00-14:10 makes eleven minutes, and as many edits on a day with a
    // single offset. They are made whether or not the file has a reading at that instant.
    for (int minute = *c.from; minute <= *c.to && minute < kMinutesADay;
         ++minute) {
      add_instants(c, minute, instants);
    }
    for (const std::int64_t instant : instants) {
      edits.push_back({{{instant, column}, c.action, c.value}, i});
    }
  }
  // A later line wins: the last of each key stands after a stable sort.
  const auto keep_last = [](auto& list, auto key, auto& to, auto& origins) {
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) {
                       return key(a.edit) < key(b.edit);
                     });
    for (std::size_t i = 0; i < list.size(); ++i) {
      // If corrections 0 and 2 give the same key, the sort leaves them in that order; 0 is skipped
      // since its neighbour has the same key, and 2 is kept. The same test folds an instant that
      // one correction produced twice.
      if (i + 1 < list.size() && key(list[i + 1].edit) == key(list[i].edit)) {
        continue;
      }
      // The edits come out in ascending key order, and the two lists grow together: entry k of
      // `origins` tells where entry k of `to` came from.
      to.push_back(list[i].edit);
      origins.push_back(list[i].origin);
    }
  };
  keep_last(
      edits, [](const ReadingEdit& e) { return e.key; }, out.edits.readings,
      out.reading_origin);
  keep_last(
      rain, [](const DayRainEdit& e) { return e.day; }, out.edits.day_rain,
      out.rain_origin);
  return out;
}

// The flags are those of the resolved edits, in the same order and no longer than the origin
// lists, since each index is looked up there.
std::vector<CorrectionError> unapplied(
    std::span<const Correction* const> month, const ResolvedEdits& resolved,
    const std::vector<bool>& readings_applied,
    const std::vector<bool>& rain_applied) {
  std::vector<bool> applied(month.size(), false);
  std::vector<bool> failed(month.size(), false);
  for (std::size_t i = 0; i < readings_applied.size(); ++i) {
    // One edit that met a reading is enough for its whole correction to count as applied, however
    // many minutes its range covers.
    if (readings_applied[i]) applied[resolved.reading_origin[i]] = true;
  }
  for (std::size_t i = 0; i < rain_applied.size(); ++i) {
    if (rain_applied[i]) applied[resolved.rain_origin[i]] = true;
  }
  std::vector<CorrectionError> out = resolved.errors;
  for (const CorrectionError& error : resolved.errors) {
    for (std::size_t i = 0; i < month.size(); ++i) {
      // A correction that already has an error from resolve_corrections is marked, so that it is
      // not reported a second time below.
      if (month[i]->line == error.line) failed[i] = true;
    }
  }
  for (std::size_t i = 0; i < month.size(); ++i) {
    if (applied[i] || failed[i]) continue;
    const Correction& c = *month[i];
    std::string reason =
        "aucun relevé " + of_quantity(c.quantity) + " le " + date_text(c);
    // A day's rain has no times, and its message stops at the date.
    if (c.from && c.from == c.to) {
      reason += " à " + minute_text(*c.from);
    } else if (c.from) {
      reason += " entre " + minute_text(*c.from) + " et " + minute_text(*c.to);
    }
    out.push_back({c.line, c.text, std::move(reason)});
  }
  // Errors of both kinds are merged in the order of the user's lines.
  std::sort(out.begin(), out.end(),
            [](const CorrectionError& a, const CorrectionError& b) {
              return a.line < b.line;
            });
  return out;
}

}  // namespace ventrelle::report
