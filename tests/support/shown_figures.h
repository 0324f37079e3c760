// What the pages of one folder show, figure by figure, each with the page it
// comes from, and which of them disagree: the months' words and files, the
// dates of extremes, and the labels that name a figure whatever their
// wording.
#pragma once

#include <compare>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/page_figures.h"

namespace ventrelle::test_support {

inline constexpr const char* kMonthNames[] = {
    "janvier", "février", "mars",      "avril",   "mai",      "juin",
    "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

struct Month {
  int year;
  int month;
  friend auto operator<=>(const Month&, const Month&) = default;
};

std::string month_words(Month m);  // "juillet 2025"
std::string file_stem(Month m);    // "WLL_2025-07"
std::optional<Month> month_of_link(const std::string& href);
int days_in(Month m);

// The date and time of an extreme, as far as a page gives it: "le 2",
// "le 02/07 à 05:00", "22/07/2025 à 17:00".
struct When {
  int day = 0;
  int month = 0;
  int year = 0;
  std::string time;

  static When in(const std::string& text);
  // Equal in every part both give.
  bool agrees(const When& other) const;
  std::string text() const;
};

struct Shown {
  std::string page;
  std::optional<Decimal> value;  // none: the page shows a dash
  When when;
  // Worked out from the tableau's days to more digits than any page shows.
  bool derived = false;
};

// The figures by subject ("juillet 2025", "année 2025") and figure ("Tx la
// plus haute", "Tm du 15", "jours Tn ≤ 0 °C").
class Figures {
 public:
  void add(const std::string& subject, const std::string& figure,
           const std::string& page, const std::string& text,
           const std::string& when = {});
  void derive(const std::string& subject, const std::string& figure,
              const std::string& page, Decimal value, When when = {});
  // A figure a page should show and that could not be found on it.
  void missing(const std::string& page, const std::string& what);
  // A page at odds with itself or another, said in a line of its own.
  void wrong(const std::string& line);

  // The figures shown of `subject`.
  std::vector<std::string> names(const std::string& subject) const;
  // The first figure a page shows of `figure`.
  const Shown* first(const std::string& subject,
                     const std::string& figure) const;

  // A line per figure the pages do not agree on, "juillet 2025 Tx la plus
  // haute : carte 31,2 / tableau 31,4 / année 31,4", and each line of
  // `missing` and `wrong`.
  std::vector<std::string> disagreements() const;

 private:
  struct Key {
    std::string subject;
    std::string figure;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  std::map<Key, std::vector<Shown>> shown_;
  std::vector<std::string> notes_;
};

// Whether a day is one the pages call incomplete, as a figure: "1" or "0".
inline constexpr const char* kIncomplete = "incomplète (1 = oui)";

// "jours Tn ≤ 0 °C": the key of a French count, from its definition in any
// label.
std::optional<std::string> count_definition(const std::string& text);

// The key of degree days by the words that name them: "DJU" for the heating
// ones, "DJU climatisation" for the cooling ones.
std::string degree_days_key(const std::string& label);

// The counts of a text "jours de gel (Tn ≤ 0 °C) : 3 ; ... DJU ... : 12,5",
// by key, degree_days_key for the degree days.
std::map<std::string, std::string> counts_in(const std::string& text);

// A day's or a month's mean in the climatological sense, (Tn + Tx) / 2: a
// "moyenne" the label does not say is one of the readings (a header's title,
// after " [", aside).
bool is_climate_mean(const std::string& header);

}  // namespace ventrelle::test_support
