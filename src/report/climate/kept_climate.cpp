#include "report/climate/kept_climate.h"

#include <map>

#include "platform/files.h"
#include "report/climate/climate_file.h"
#include "report/climate/rules_version.h"

namespace ventrelle::report {

namespace {

constexpr std::string_view kCheckWord = "check ";
constexpr std::size_t kCheckLine = kCheckWord.size() + 16 + 1;

std::string check_line(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line(kCheckWord);
  const std::uint64_t digest = section_digest(text);
  for (int shift = 60; shift >= 0; shift -= 4) {
    line += kHex[(digest >> shift) & 0xF];
  }
  return line += '\n';
}

// What precedes the check line that ends `bytes`, when it matches it.
std::optional<std::string_view> checked(std::string_view bytes) {
  if (bytes.size() < kCheckLine) return std::nullopt;
  const std::string_view text = bytes.substr(0, bytes.size() - kCheckLine);
  if (!text.empty() && text.back() != '\n') return std::nullopt;
  if (bytes.substr(text.size()) != check_line(text)) return std::nullopt;
  return text;
}

std::string rules_line() {
  return "rules " + std::to_string(kRulesVersion) + "\n";
}

// The months of `text` whose lines, from their month line to the next, are
// those compose_climate_lines writes of what they read as.
std::vector<MonthClimate> canonical_months(std::string_view text) {
  constexpr std::string_view kMonthWord = "month ";
  // "month 2026-07", the start of its month line, to the month's lines.
  constexpr std::size_t kKey = kMonthWord.size() + 7;
  std::map<std::string_view, std::string_view> lines_of;
  std::size_t start = std::string_view::npos;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (at == text.size() || text.substr(at).starts_with(kMonthWord)) {
      if (start != std::string_view::npos) {
        const std::string_view month = text.substr(start, at - start);
        lines_of[month.substr(0, kKey)] = month;
      }
      start = at;
    }
    at = end + 1;
  }
  std::vector<MonthClimate> months;
  for (MonthClimate& month : parse_climate_lines(text)) {
    const std::string lines = compose_climate_lines(month);
    const auto found = lines_of.find(std::string_view(lines).substr(0, kKey));
    if (found != lines_of.end() && found->second == lines) {
      months.push_back(std::move(month));
    }
  }
  return months;
}

}  // namespace

KeptClimate read_kept_climate(const std::string& path) {
  KeptClimate kept;
  try {
    const std::optional<files::FileStamp> stamp = files::stamp_of(path);
    if (!stamp || stamp->size > kMaxClimateFile) return kept;
    std::string bytes =
        files::read_start(path, static_cast<std::size_t>(stamp->size) + 1);
    // Grown since its stamp was taken: some other writer's.
    if (bytes.size() > kMaxClimateFile) return kept;
    // Of other rules, or of none, as before they were numbered: made again
    // whole, never mixed with months drawn by these.
    if (const auto text = checked(bytes);
        text && text->starts_with(rules_line())) {
      kept.months = canonical_months(text->substr(rules_line().size()));
    }
    kept.bytes = std::move(bytes);
  } catch (const std::exception&) {
    return {};
  }
  return kept;
}

bool write_kept_climate(const std::string& path,
                        std::span<const MonthClimate> months,
                        std::string_view kept_bytes) {
  std::string bytes = rules_line();
  for (const MonthClimate& month : months) {
    bytes += compose_climate_lines(month);
  }
  bytes += check_line(bytes);
  if (bytes == kept_bytes && files::stamp_of(path)) return false;
  // Written at every run, and checked when read: not waited for on disk.
  files::ReplacingFile file(path, files::ReplacingFile::Flush::kNone);
  file.write(bytes);
  file.commit();
  return true;
}

std::optional<YearMonth> month_in_progress(
    std::span<const MonthClimate> months) {
  const MonthClimate* latest = nullptr;
  for (const MonthClimate& month : months) {
    if (latest == nullptr || YearMonth{month.year, month.month} >
                                 YearMonth{latest->year, latest->month}) {
      latest = &month;
    }
  }
  if (latest == nullptr) return std::nullopt;
  if (!latest->days.empty()) {
    const DayClimate& last = latest->days.back();
    if (last.day == days_in_month(latest->year, latest->month) &&
        last.hours_covered == last.hours) {
      return std::nullopt;
    }
  }
  return YearMonth{latest->year, latest->month};
}

std::uint64_t section_digest(std::string_view section) {
  // FNV-1a: a changed section is told apart, no adversary to withstand.
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : section) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return hash;
}

}  // namespace ventrelle::report
