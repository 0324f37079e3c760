// The figures of a month's page read back from its HTML: the "En bref"
// cards, the climate section, the tableau climatologique (its days kept for
// what they add up to) and the daily table.
#pragma once

#include <string>
#include <vector>

#include "support/shown_figures.h"
#include "support/tableau_totals.h"

namespace ventrelle::test_support {

std::vector<TableauDay> read_tableau(Figures& figures, Month m,
                                     const std::string& page);
void read_cards(Figures& figures, Month m, const std::string& page);
void read_climate_section(Figures& figures, Month m, const std::string& page);
void read_daily_tables(Figures& figures, Month m, const std::string& page);

}  // namespace ventrelle::test_support
