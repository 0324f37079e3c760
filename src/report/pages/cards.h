// The page's headline cards: of each block, one row per quantity that has a
// card, and the observations' card.
#pragma once

#include <cstdint>
#include <string>

#include "report/month/month_summary.h"

namespace ventrelle::report {

std::string headline_cards(const MonthSummary& summary);

// After a figure that is, or is drawn from, a value of the user's
// corrections.
inline constexpr const char* kCorrectedMark =
    " <small class=\"corrected\" title=\"valeur de WLL_Corrections.txt\">"
    "corrigé</small>";

// The block's heading: what it measures ("Extérieur") and, smaller, its
// label and identifier.
std::string block_title(const MonthSummary& summary, const BlockSeries& block);

// What the blocks of a record type measure: "Extérieur", "Baromètre", ...
const char* measured_by(std::int32_t record_type);

}  // namespace ventrelle::report
