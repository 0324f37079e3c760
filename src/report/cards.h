// The page's headline cards: of each block, one row per quantity that has a
// card, and the observations' card.
#pragma once

#include <string>

#include "report/month_summary.h"

namespace ventrelle::report {

std::string headline_cards(const MonthSummary& summary);

// The block's heading: its label and, smaller, its identifier.
std::string block_title(const MonthSummary& summary, const BlockSeries& block);

}  // namespace ventrelle::report
