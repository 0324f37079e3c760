#include "report/kept_climate.h"

#include "platform/files.h"

namespace ventrelle::report {

KeptClimate read_kept_climate(const std::string& path) {
  KeptClimate kept;
  try {
    const std::optional<files::FileStamp> stamp = files::stamp_of(path);
    if (!stamp || stamp->size > kMaxClimateFile) return kept;
    files::InputFile file(path);
    std::string bytes(static_cast<std::size_t>(stamp->size) + 1, '\0');
    std::size_t length = 0;
    while (length < bytes.size()) {
      const std::size_t n =
          file.read(bytes.data() + length, bytes.size() - length);
      if (n == 0) break;
      length += n;
    }
    // Grown since its stamp was taken: some other writer's.
    if (length > kMaxClimateFile) return kept;
    bytes.resize(length);
    kept.months = parse_climate_lines(bytes);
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
  if (bytes == kept_bytes && files::stamp_of(path)) return false;
  files::ReplacingFile file(path);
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
