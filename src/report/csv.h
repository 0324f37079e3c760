// The spreadsheet export of a monthly file: one title row, then one row per
// observation with its ISO 8601 local time and the readings without padding,
// ';' separated, UTF-8 with a byte-order mark, CR LF line ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "report/monthly_reader.h"

namespace ventrelle::report {

// "2026-12-22T05:50+01:00".
std::string iso_local_time(const LocalTime& local, std::int64_t offset);
void append_iso_local_time(std::string& out, const LocalTime& local,
                           std::int64_t offset);

// The byte-order mark and the title row.
std::string csv_title_row(const Layout& layout);

void append_csv_row(std::string& out, const Row& observation);

// Writes the export through `write`, in pieces of some tens of kilobytes.
class CsvSink : public ObservationSink {
 public:
  explicit CsvSink(std::function<void(std::string_view)> write);

  void start(const Layout& layout) override;
  void observe(const Row& observation) override;
  // Writes what is left; call once the file has been read.
  void finish();

 private:
  std::function<void(std::string_view)> write_;
  std::string buffer_;
};

}  // namespace ventrelle::report
