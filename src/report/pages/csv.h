// The spreadsheet export of a monthly file: one title row, then one row per
// observation with its local date and time ("22/12/2026 05:50", a date to a
// French spreadsheet), the same instant in ISO 8601 with its offset, and the
// readings without padding, ';' separated, UTF-8 with a byte-order mark, CR
// LF line ends; numbers with the decimal comma that goes with ';', date codes
// as ISO dates.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/read/column_labels.h"
#include "report/read/monthly_reader.h"

namespace ventrelle::report {

// The catalogue's row of each column of `layout`, nullptr where it has none.
std::vector<const ColumnLabel*> labels_of(const Layout& layout);

// The byte-order mark and the title row: "Date/Heure;Date/Heure ISO 8601",
// then "ISS 1 Température (°C)" for a column of the catalogue, the file's own
// titles for any other; each title once, a repeated one numbered "(2)".
std::string csv_title_row(const Layout& layout);

// `labels` as labels_of gives them for the row's layout.
void append_csv_row(std::string& out, const Row& observation,
                    std::span<const ColumnLabel* const> labels);

// Writes the export through `write`, in pieces of some tens of kilobytes.
class CsvSink : public ObservationSink {
 public:
  explicit CsvSink(std::function<void(std::string_view)> write);

  void start(const Layout& layout) override;
  void observe(const Row& observation) override;
  // Writes what is left; call once the file has been read.
  void finish();

 private:
  // Where `bytes` more can be written, after writing what the buffer holds
  // when it lacks that room.
  char* room_for(std::size_t bytes);
  void flush();

  std::function<void(std::string_view)> write_;
  std::vector<const ColumnLabel*> labels_;
  std::string buffer_;
  std::size_t used_ = 0;  // bytes of buffer_ not yet written
};

}  // namespace ventrelle::report
