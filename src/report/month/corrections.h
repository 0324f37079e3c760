// The user's corrections, WLL_Corrections.txt beside the monthly files: one
// line each, in the station's local time as the monthly files are, read into
// the edits of each month. The monthly files themselves are never written.
//   14/01/2025 14:35 température ignorer
//   14/01/2025 14:35 température = 3,2
//   14/01/2025 14:35 température garder
//   02/03/2025 pluie = 12,4
//   14/01/2025 14:00-16:30 ISS 2 rafale ignorer
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/year_month.h"
#include "report/month/quantities.h"
#include "report/month/reading_edits.h"
#include "report/read/monthly_reader.h"

namespace ventrelle::report {

inline constexpr const char* kCorrectionsFileName = "WLL_Corrections.txt";

// A file this long is no list a user writes: it is refused whole.
inline constexpr std::size_t kMaxCorrectionsFile = 4 << 20;

struct Correction {
  std::size_t line = 0;  // from 1
  std::string text;      // as written, as UTF-8, without its comment
  int year = 0;
  int month = 0;
  int day = 0;
  // Minutes from the local midnight, both inclusive; none for a day's rain.
  std::optional<int> from;
  std::optional<int> to;
  std::string block;  // the block label named before the quantity, if any
  Quantity quantity = Quantity::kTemperature;
  ReadingEdit::Action action = ReadingEdit::Action::kLeaveOut;
  double value = 0;  // for kReplace, and a day's rain
  bool day_rain() const { return !from.has_value(); }
};

// A line that cannot be applied, and why, in French.
struct CorrectionError {
  std::size_t line = 0;
  std::string text;
  std::string reason;
  friend bool operator==(const CorrectionError&,
                         const CorrectionError&) = default;
};

struct Corrections {
  std::vector<Correction> lines;  // in the file's order
  std::vector<CorrectionError> errors;
};

// The lines of the file's bytes: UTF-8 or Windows-1252, CR LF or LF, "#"
// starting a comment. The quantity is named as the pages name it, accents
// and case aside ("temperature", "Rafale"). A line that cannot be read is an
// error, the others are read all the same.
Corrections parse_corrections(std::string_view bytes);

// The corrections that fall in `month`, in the file's order.
std::vector<const Correction*> corrections_in(const Corrections& corrections,
                                              YearMonth month);

// What the month's corrections say, one line each, whatever the spelling
// they were written with: the same text for the same edits.
std::string corrections_text(std::span<const Correction* const> month);

// A month's corrections made edits of the columns of its file's layout.
struct ResolvedEdits {
  MonthEdits edits;
  // Of each reading edit and each day's rain, the index of the correction
  // it comes from among the month's.
  std::vector<std::size_t> reading_origin;
  std::vector<std::size_t> rain_origin;
  // The corrections naming no block or column of the layout.
  std::vector<CorrectionError> errors;
};

// Each correction of `month` (corrections_in) as edits: a range gives one
// for every minute of it, at each instant that local time is (the hour the
// clocks go back holds two); a later line wins over an earlier on the same
// reading or day.
ResolvedEdits resolve_corrections(std::span<const Correction* const> month,
                                  const Layout& layout);

// The corrections that did not apply, once the month has been read: none of
// their readings (their day, for a day's rain) was in the file.
// `readings_applied` and `rain_applied` are of `resolved.edits`' lists.
std::vector<CorrectionError> unapplied(
    std::span<const Correction* const> month, const ResolvedEdits& resolved,
    const std::vector<bool>& readings_applied,
    const std::vector<bool>& rain_applied);

// Resolves the month's corrections into `edits` when the file's layout is
// known, before the sinks after it see any observation: the summary's sink
// placed after it reads the month with them.
class CorrectionsSink : public ObservationSink {
 public:
  explicit CorrectionsSink(std::span<const Correction* const> month)
      : month_(month) {}
  void start(const Layout& layout) override {
    resolved_ = resolve_corrections(month_, layout);
  }
  void observe(const Row&) override {}
  const ResolvedEdits& resolved() const { return resolved_; }

 private:
  std::span<const Correction* const> month_;
  ResolvedEdits resolved_;
};

}  // namespace ventrelle::report
