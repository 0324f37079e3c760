// The version of the rules that the kept climate and the pages' figures are
// drawn by, in WLL_climat.txt and in each month page's stamp. Raised with
// every change to what a day, a month or a page's figure is made of: what an
// earlier build kept by other rules is then made again, never shown beside
// what this one makes. Files written before it was numbered are version 1.
#pragma once

namespace ventrelle::report {

inline constexpr int kRulesVersion = 6;

}  // namespace ventrelle::report
