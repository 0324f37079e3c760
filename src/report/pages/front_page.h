// The front page's weather now: the latest observation, today and
// yesterday, the rain over the last day, week, month and year, the sensors'
// state and the charts of the last 24 hours and 7 days, whatever monthly
// files they span; and whether the station has gone silent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "report/climate/climate.h"
#include "report/month/month_summary.h"

namespace ventrelle::report {


// Observations this many usual intervals late make the station silent.
inline constexpr std::int64_t kSilentIntervals = 3;

// What a chart of the front page spans, [from, to) in UTC.
struct Window {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

// The week's charts and rain: the whole local days from six days before
// the latest observation's to its own.
Window week_of(const MonthSummary& summary);

struct FrontFacts {
  // The month of the latest observation, read at least from its week's
  // start (week_of); the month before, read from then, when the week
  // reaches into it.
  const MonthSummary* latest = nullptr;
  const MonthSummary* previous = nullptr;
  // Every month of the folder, in order, as the other pages have them.
  std::span<const MonthClimate> months;
  std::int64_t now = 0;  // when the page is made
  // The month still being recorded, as the other pages have it.
  std::optional<YearMonth> in_progress;
};

// The latest observation's time and the page's: "Relevé de 21:30, page
// faite à 21:31".
std::string freshness_text(const FrontFacts& facts);

// How long the station has been silent at `facts.now`, when it has been:
// over kSilentIntervals usual intervals since its latest observation.
std::optional<std::int64_t> silent_for(const FrontFacts& facts);

// The sections of the weather now, in order, for the top of the index.
std::string front_sections(const FrontFacts& facts);

// The pressure's tendency over three hours in words, with its arrow:
// "↘ en baisse", and with its figure: "↘ en baisse, −1,8 hPa en 3 h".
const char* tendency_words(double change);
std::string tendency_text(double change);

// The latest observation of `summary` as the front page shows it: its
// readings the checks kept, by quantity, the indoor ones apart.
std::string latest_cards(const MonthSummary& summary);

}  // namespace ventrelle::report
