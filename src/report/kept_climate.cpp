/*
 * Reads, checks and writes the file of kept climates, and tells which month is still being
 * recorded. Writing composes the months' lines and ends them with a digest of those lines; reading
 * parses them only when that digest agrees. The bytes read travel back to write_kept_climate,
 * which compares them with the new ones to spare a needless write.
 */
#include "report/kept_climate.h"

#include "platform/files.h"

namespace ventrelle::report {

namespace {

constexpr std::string_view kCheckWord = "check ";
// Six characters, sixteen digits and the line end: 23 bytes, a fixed length that lets checked cut
// the line off by counting from the end.
constexpr std::size_t kCheckLine = kCheckWord.size() + 16 + 1;

std::string check_line(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line(kCheckWord);
  const std::uint64_t digest = section_digest(text);
  // Highest four bits first, leading zeros kept, so that the line has its fixed length for any
  // digest.
  for (int shift = 60; shift >= 0; shift -= 4) {
    line += kHex[(digest >> shift) & 0xF];
  }
  return line += '\n';
}

// What precedes the check line that ends `bytes`, when it matches it.
std::optional<std::string_view> checked(std::string_view bytes) {
  if (bytes.size() < kCheckLine) return std::nullopt;
  const std::string_view text = bytes.substr(0, bytes.size() - kCheckLine);
  // The check line has to start a line of its own.
  if (!text.empty() && text.back() != '\n') return std::nullopt;
  if (bytes.substr(text.size()) != check_line(text)) return std::nullopt;
  return text;
}

}  // namespace

KeptClimate read_kept_climate(const std::string& path) {
  KeptClimate kept;
  try {
    const std::optional<files::FileStamp> stamp = files::stamp_of(path);
    if (!stamp || stamp->size > kMaxClimateFile) return kept;
    // One byte more than the stamp says, so that a file at the limit that has since grown shows as
    // too long.
    std::string bytes =
        files::read_start(path, static_cast<std::size_t>(stamp->size) + 1);
    // Grown since its stamp was taken: some other writer's.
    if (bytes.size() > kMaxClimateFile) return kept;
    if (const auto text = checked(bytes)) {
      kept.months = parse_climate_lines(*text);
    }
    // Kept even when the check failed: no months come back then, but the caller can still compare
    // the bytes.
    kept.bytes = std::move(bytes);
  } catch (const std::exception&) {
    return {};
  }
  return kept;
}

bool write_kept_climate(const std::string& path,
                        std::span<const MonthClimate> months,
                        std::string_view kept_bytes) {
  std::string bytes;
  for (const MonthClimate& month : months) {
    bytes += compose_climate_lines(month);
  }
  bytes += check_line(bytes);
  // The second test catches a file removed since it was read. `kept_bytes` empty never matches, as
  // the check line is always there.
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
    // Compared by year and month, so the order of `months` does not matter here.
    if (latest == nullptr || YearMonth{month.year, month.month} >
                                 YearMonth{latest->year, latest->month}) {
      latest = &month;
    }
  }
  if (latest == nullptr) return std::nullopt;
  // A month without days counts as in progress. Otherwise the last entry must be the month's final
  // day, with all of that day's own hours covered, not a fixed 24.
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
    // Through unsigned char: a byte above 127, as in accented UTF-8 text, would otherwise be
    // sign-extended where char is signed and give another digest.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return hash;
}

}  // namespace ventrelle::report
