/*
 * Merges the corrections that were read with the errors reported for them into one HTML table in
 * line order, under a sentence counting both outcomes. Failed lines are gathered first, then the
 * corrections whose line number is not among them, and the whole is sorted before it is written
 * out.
 */
#include "report/pages/corrections_section.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "format/cell_text.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// Points into the caller's corrections and errors without copying their text, so both must outlive
// the entries.
struct Entry {
  std::size_t line;
  const std::string* text;
  const std::string* reason;  // none when applied
};

std::string count_of(std::size_t count, const char* one, const char* many) {
  return integer_text(static_cast<std::int64_t>(count)) + ' ' +
         (count == 1 ? one : many);
}

}  // namespace

std::string corrections_section(const Corrections& read,
                                std::span<const CorrectionError> failed) {
  std::vector<Entry> entries;
  for (const CorrectionError& error : failed) {
    entries.push_back({error.line, &error.text, &error.reason});
  }
  // Taken before the applied corrections join the list: with 5 entries in the end and 2 here, 3
  // were applied.
  const std::size_t not_applied = entries.size();
  for (const Correction& c : read.lines) {
    // Matched by line number, so a correction that was read but then failed is listed once, with
    // its reason.
    const bool fails =
        std::any_of(failed.begin(), failed.end(),
                    [&](const CorrectionError& e) { return e.line == c.line; });
    if (!fails) entries.push_back({c.line, &c.text, nullptr});
  }
  if (entries.empty()) return {};
  // Stable, so several errors on the same line keep the order they were reported in.
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const Entry& a, const Entry& b) { return a.line < b.line; });
  std::string out =
      "<h2 id=\"corrections\">Corrections de WLL_Corrections.txt</h2><p>" +
      count_of(entries.size() - not_applied, "correction appliquée",
               "corrections appliquées") +
      ", " +
      count_of(not_applied, "ligne non appliquée", "lignes non appliquées") +
      ".</p><div class=\"scroll\"><table class=\"corrections\"><thead><tr>"
      "<th>Ligne</th><th>Correction</th><th>Résultat</th></tr></thead><tbody>";
  for (const Entry& entry : entries) {
    out += entry.reason == nullptr ? "<tr>" : "<tr class=\"failed\">";
    out += "<td>" + integer_text(static_cast<std::int64_t>(entry.line)) +
           "</td><td style=\"text-align:left\"><code>" + escaped(*entry.text) +
           "</code></td><td style=\"text-align:left\">";
    out += entry.reason == nullptr
               ? "appliquée"
               : "non appliquée : " + escaped(*entry.reason);
    out += "</td></tr>";
  }
  return out + "</tbody></table></div>";
}

}  // namespace ventrelle::report
