/*
 * Gathers what the pages show under a subject and a figure name, each entry with its page, value
 * and date, and reports the names whose entries contradict one another. Page readers fill a
 * Figures through `add`, `derive`, `missing` and `wrong`; `disagreements` judges only what has
 * been gathered so far, so it is called last. The text helpers reduce different wordings and dates
 * to common keys and parts, which lets figures from different pages meet in one map entry.
 */
#include "support/shown_figures.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "format/station_time.h"

namespace ventrelle::test_support {

namespace {

// A figure worked out from the days against each page at that page's
// digits, since a page rounded from more digits than another shows; without
// one, two pages at the digits of the rounder one, as a reader compares
// them.
bool agree(const std::vector<Shown>& all) {
  // The starting 99 never reaches a comparison: `decimals` serves only for two page values, and
  // both have lowered it by then.
  int decimals = 99;
  bool worked_out = false;
  for (const Shown& s : all) {
    if (s.value && !s.derived) decimals = std::min(decimals, s.value->decimals);
    worked_out = worked_out || (s.derived && s.value);
  }
  // Every pair is compared because agreement on dates does not carry over: "le 2" agrees with both
  // 2/07 and 2/08, which disagree with each other.
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      const Shown& a = all[i];
      const Shown& b = all[j];
      if (a.derived && b.derived) continue;
      // A dash against a figure: only another page's figure disagrees.
      if (!a.value || !b.value) {
        if (a.value.has_value() != b.value.has_value() && !a.derived &&
            !b.derived) {
          return false;
        }
        continue;
      }
      if (!a.when.agrees(b.when)) return false;
      // Each page is held to the derived value instead. A derived 4.46 may rightly show as 4,5 on
      // one page and 4 on another, yet rounding 4,5 again could give 5. The dates of the two pages
      // have still been compared above.
      if (worked_out && !a.derived && !b.derived) continue;
      const int digits = a.derived   ? b.value->decimals
                         : b.derived ? a.value->decimals
                                     : decimals;
      if (a.value->rounded(digits) != b.value->rounded(digits)) return false;
    }
  }
  return true;
}

}  // namespace

// `m.month` must be 1 to 12, since it indexes the names directly.
std::string month_words(Month m) {
  return std::string(kMonthNames[m.month - 1]) + " " + std::to_string(m.year);
}

std::string file_stem(Month m) {
  char name[16];
  std::snprintf(name, sizeof name, "WLL_%04d-%02d", m.year, m.month);
  return name;
}

std::optional<Month> month_of_link(const std::string& href) {
  int year = 0;
  int month = 0;
  // Both numbers must convert: "WLL_2025.html" stops after the year with one conversion, so a
  // year's page is not taken for a month.
  if (std::sscanf(href.c_str(), "WLL_%4d-%2d.html", &year, &month) != 2) {
    return std::nullopt;
  }
  return Month{year, month};
}

// Counts the days from the first of this month to the first of the next, so leap years need no
// case of their own: February 2024 gives 29. December has to roll over into January of the
// following year.
int days_in(Month m) {
  const Month next =
      m.month == 12 ? Month{m.year + 1, 1} : Month{m.year, m.month + 1};
  return static_cast<int>(
      days_from_civil(next.year, static_cast<unsigned>(next.month), 1) -
      days_from_civil(m.year, static_cast<unsigned>(m.month), 1));
}

When When::in(const std::string& text) {
  static const std::regex kDate(R"((\d{1,2})/(\d{2})(?:/(\d{4}))?)");
  static const std::regex kDay(R"(\ble (\d{1,2})\b)");
  static const std::regex kTime(R"((\d{2}:\d{2}))");
  When when;
  std::smatch match;
  if (text.empty()) return when;
  // The slashed date is tried first: the day pattern also matches "le 02/07" and would lose the
  // month. Parts the text does not give stay 0, or empty for the time.
  if (std::regex_search(text, match, kDate)) {
    when.day = std::stoi(match[1]);
    when.month = std::stoi(match[2]);
    if (match[3].matched) when.year = std::stoi(match[3]);
  } else if (std::regex_search(text, match, kDay)) {
    when.day = std::stoi(match[1]);
  }
  if (std::regex_search(text, match, kTime)) {
    when.time = match[1];
  }
  return when;
}

bool When::agrees(const When& other) const {
  const auto same = [](int a, int b) { return a == 0 || b == 0 || a == b; };
  return same(day, other.day) && same(month, other.month) &&
         same(year, other.year) &&
         (time.empty() || other.time.empty() || time == other.time);
}

// Begins with a space so that it can follow a value directly. Without a day it is empty, even when
// a time is known.
std::string When::text() const {
  if (day == 0) return {};
  char out[48];
  if (month == 0) {
    std::snprintf(out, sizeof out, " le %d", day);
  } else if (year == 0) {
    std::snprintf(out, sizeof out, " le %d/%02d", day, month);
  } else {
    std::snprintf(out, sizeof out, " le %d/%02d/%d", day, month, year);
  }
  std::string text = out;
  if (!time.empty()) text.append(" à ").append(time);
  return text;
}

void Figures::add(const std::string& subject, const std::string& figure,
                  const std::string& page, const std::string& text,
                  const std::string& when) {
  shown_[{subject, figure}].push_back(
      {page, number_in(text), When::in(when), false});
}

void Figures::derive(const std::string& subject, const std::string& figure,
                     const std::string& page, Decimal value, When when) {
  shown_[{subject, figure}].push_back({page, value, when, true});
}

void Figures::missing(const std::string& page, const std::string& what) {
  notes_.push_back(what + " introuvable : " + page);
}

void Figures::wrong(const std::string& line) { notes_.push_back(line); }

std::vector<std::string> Figures::names(const std::string& subject) const {
  std::vector<std::string> out;
  // Keys sort by subject before figure, so one subject's figures stand together and the scan can
  // stop at the next subject.
  for (auto it = shown_.lower_bound({subject, ""});
       it != shown_.end() && it->first.subject == subject; ++it) {
    out.push_back(it->first.figure);
  }
  return out;
}

// A non-null result has a value, since dashes are skipped, and callers read it unchecked. The
// pointer reaches into the figure's vector, so a later `add` or `derive` for the same figure can
// invalidate it.
const Shown* Figures::first(const std::string& subject,
                            const std::string& figure) const {
  const auto it = shown_.find({subject, figure});
  if (it == shown_.end()) return nullptr;
  for (const Shown& s : it->second) {
    if (!s.derived && s.value) return &s;
  }
  return nullptr;
}

std::vector<std::string> Figures::disagreements() const {
  std::vector<std::string> out = notes_;
  for (const auto& [key, all] : shown_) {
    if (agree(all)) continue;
    std::string line = key.subject + " " + key.figure + " :";
    const char* separator = " ";
    for (const Shown& s : all) {
      line += separator + s.page + " " +
              (s.value ? s.value->text() : std::string("—")) + s.when.text();
      separator = " / ";
    }
    out.push_back(line);
  }
  return out;
}

std::optional<std::string> count_definition(const std::string& text) {
  static const std::regex kDefinition(
      R"((Tn|Tx|RR|[Rr]afale) ?(≤|≥|<|>) ?(-|−)?(\d+(?:,\d+)?) ?(°C|mm|km/h))");
  std::smatch match;
  if (!std::regex_search(text, match, kDefinition)) {
    return std::nullopt;
  }
  // Either minus sign becomes "-" and the spacing is made uniform, so "Tn ≤ −5 °C" and "Tn ≤-5 °C"
  // both give "jours Tn ≤ -5 °C".
  std::string minus = match[3].matched ? "-" : "";
  const std::string figure =
      match[1].str() == "Rafale" ? std::string("rafale") : match[1].str();
  return "jours " + figure + " " + std::string(match[2]) + " " + minus +
         std::string(match[4]) + " " + std::string(match[5]);
}

std::string degree_days_key(const std::string& label) {
  return contains(label, "clim") ? "DJU climatisation" : "DJU";
}

// Values stay as raw text, possibly with a trailing space, and a repeated key keeps the last one.
// Parentheses that hold no count definition are passed over.
std::map<std::string, std::string> counts_in(const std::string& text) {
  std::map<std::string, std::string> counts;
  static const std::regex kItem(R"(\(([^()]*)\) ?: ?(-?[\d ,]+))");
  static const std::regex kDegreeDays(R"(DJU ([^:;]*): ?([\d ,]+|—|–))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kItem);
       it != std::sregex_iterator(); ++it) {
    if (const auto key = count_definition((*it)[1])) counts[*key] = (*it)[2];
  }
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kDegreeDays);
       it != std::sregex_iterator(); ++it) {
    counts[degree_days_key((*it)[1])] = (*it)[2];
  }
  return counts;
}

bool is_climate_mean(const std::string& header) {
  const std::string label = header.substr(0, header.find(" ["));
  // "moy" alone is too broad: "Tn moyenne" averages the minima and a wind column may be a mean
  // too, so the exclusions below take these out again.
  const bool mean = label.starts_with("Tm") || contains(label, "(Tn + Tx)") ||
                    contains_ignoring_case(label, "moy");
  return mean && !contains_ignoring_case(label, "relev") &&
         !label.starts_with("Tn") && !label.starts_with("Tx") &&
         !contains_ignoring_case(label, "vent");
}

}  // namespace ventrelle::test_support
