// Reads a monthly file as its own header block describes it: the columns are
// found by their block label and titles, matched against the catalogue that
// wrote them, and each observation line is handed on with its moment in UTC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "platform/files.h"
#include "recordfile/catalogue.h"
#include "recordfile/line_format.h"

namespace ventrelle::report {

// A monthly file whose header block cannot be read.
class FormatError : public Failure {
 public:
  using Failure::Failure;
  const char* kind() const override { return "FormatError"; }
};

// One transmitter or sensor of the header's station line.
struct Block {
  // The column of each key of the type, by its index in the key table.
  std::vector<std::optional<std::size_t>> key_columns;
  std::string label;  // "ISS 1", "BARO 1", ...
  std::string lsid;
  const RecordType* type = nullptr;
};

// One column of the file, as its header titles it.
struct FileColumn {
  static constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);
  std::size_t block = kNoBlock;
  // Index in the catalogue's key table of the block's type, when the titles
  // are those of one of its keys.
  std::optional<std::size_t> key;
  // As UTF-8; a cell of the header that is not is read as Windows-1252.
  std::string title;  // title rows 1 to 3, joined by spaces: "bar sea level"
  std::string unit;   // title row 4, trimmed: "°C", "hPa", or empty
};

// A header cell longer than any the recorder writes, kept cut.
struct CutCell {
  enum class Kind : std::uint8_t { kLabel, kLsid, kTitle, kUnit };
  Kind kind;
  std::size_t position;    // the block's or the column's, from 0
  std::size_t characters;  // of the whole text, as read
};

struct Layout {
  std::vector<Block> blocks;
  std::vector<FileColumn> columns;
  std::vector<CutCell> cut;  // in file order, a title once per column

  // The column holding `key` in block `block`.
  std::optional<std::size_t> column_of(std::size_t block,
                                       std::string_view key) const;
  // "ISS 1 temp (°C)": the block label, the title and the unit.
  std::string heading(std::size_t column) const;
  // The columns whose titles are none of the catalogue's, in file order.
  std::vector<std::size_t> unrecognised() const;
};

// The most columns the notice of unrecognised ones names, and the most bytes
// of each heading it shows: a hostile header gives a line, not a page.
inline constexpr std::size_t kNamedColumns = 5;
inline constexpr std::size_t kLongestNamed = 60;

// The page's notice of the columns not recognised, HTML escaped: "2 colonnes
// non reconnues dans l'en-tête, absentes des chiffres et des graphiques :
// ISS 1 temp (°C), ISS 1 solar rad (W/m²)", the first kNamedColumns named
// and the others counted; empty when every column is recognised.
std::string unrecognised_columns_notice(const Layout& layout);

// The most bytes of a header cell the report keeps, beyond which it is cut
// at a character and followed by "…": whatever a header holds, its texts
// then cost a page a few kilobytes. The recorder writes block labels of 7
// bytes at most ("AGRI 64"), kept up to the label column's width, and no
// other cell longer than an lsid of 20 ("-9223372036854775808").
inline constexpr std::size_t kLongestLabel = 16;
inline constexpr std::size_t kLongestHeaderCell = 32;

// The page's notice of the header cells cut, as "Le nom du bloc 3 est coupé :
// 4 000 000 caractères" for one; for more, their count and the first
// kNamedColumns of them: "3 textes de l'en-tête sont coupés : le nom du bloc
// 3 (4 000 000 caractères), ...". Blocks are counted from 1 along the station
// line, columns from 1 with the date's; empty when nothing is cut.
std::string cut_cells_notice(const Layout& layout);

// The most sensors a header may name: a gateway has a few (eight
// transmitters at most), and each takes the page hundreds of kilobytes.
inline constexpr std::size_t kMostBlocks = 64;

// The layout that the seven header lines (without their line ends) describe.
// Cells are read by their text, as a spreadsheet saves them again: without
// their padding, dash lines emptied, the final ';' left out with any empty
// cells at the line's end, and in Windows-1252 ("°C" as the byte 0xB0) where
// a cell is not UTF-8.
// Cells longer than kLongestLabel or kLongestHeaderCell are kept cut and
// listed in the layout's `cut`.
// Throws FormatError when they are not a header block, when they name more
// than kMostBlocks sensors, or when they are wider than any the recorder
// writes: more columns than the sensors' types have keys.
Layout read_header(const std::vector<std::string_view>& lines);

struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
};

// "22/12/2026 05:50" with any one-byte separators: "22.12.2026 05.50" and
// "22-12-2026 05:50" read the same.
std::optional<LocalTime> parse_local_time(std::string_view label);

// The date and time of an observation line, its first cell.
inline std::optional<LocalTime> date_of_line(std::string_view line) {
  return parse_local_time(line.substr(0, kLabelWidth));
}

// `local` as seconds since 1970-01-01 00:00 of the same clock.
std::int64_t wall_seconds_of(const LocalTime& local);

// The moments of a file's dated lines, taken in file order: the hour written
// twice in autumn is told apart by the moment of the line before.
class LineClock {
 public:
  struct Moment {
    std::int64_t instant = 0;  // seconds since 1970-01-01 00:00 UTC
    std::int64_t offset = 0;   // seconds the local time is ahead of UTC
  };
  Moment place(const LocalTime& local);
  // The next line is placed as a file's first.
  void forget() { has_previous_ = false; }

 private:
  std::int64_t offset_day_ = -1;
  std::int64_t day_offset_ = 0;  // 0 on the days the clocks change
  std::int64_t previous_instant_ = 0;
  bool has_previous_ = false;
};

// One observation line of the file, as read.
struct Row {
  std::int64_t instant = 0;  // seconds since 1970-01-01 00:00 UTC
  std::int64_t offset = 0;   // seconds the local time is ahead of UTC
  LocalTime local;
  std::string_view line;  // without its line end
  // One per column of the layout, as written, padding included.
  const std::vector<std::string_view>* cells = nullptr;
};

// Lines left out, by reason.
struct LineCounts {
  std::uint64_t observations = 0;
  std::uint64_t mismatched = 0;  // another count of cells than the header's
  std::uint64_t bad_date = 0;    // no readable date and time
  std::uint64_t cut = 0;         // the last line, without its line end
  std::uint64_t ignored() const { return mismatched + bad_date + cut; }
};

class ObservationSink {
 public:
  virtual ~ObservationSink() = default;
  virtual void start(const Layout& layout) = 0;
  virtual void observe(const Row& observation) = 0;
};

// Longer lines are left out (as not fitting the header) unread: whatever a
// file holds, the reader's memory stays bounded.
inline constexpr std::size_t kLongestLine = 4 << 20;

// Takes the file's bytes in pieces of any size.
class MonthlyReader {
 public:
  // With `since`, the observation lines before the first dated at or after
  // it are read, for the moments of those after them, but neither handed on
  // nor counted.
  explicit MonthlyReader(std::vector<ObservationSink*> sinks,
                         std::optional<std::int64_t> since = std::nullopt);

  void feed(std::string_view bytes);
  // Ends the file. Throws FormatError when it held no whole header block.
  // A byte-order mark and blank lines before the block are passed over.
  void finish();
  // The bytes fed next start a line further on in the file: the line begun
  // by the bytes before is dropped, and the next dated line is placed as the
  // file's first.
  void skip_ahead();

  bool has_layout() const { return layout_.has_value(); }
  // Whether lines are handed on: always without `since`, and with it from
  // the first line dated at or after it.
  bool handing_on() const { return !since_; }
  const LineCounts& counts() const { return counts_; }

 private:
  void take_line(std::string_view line);
  void take_observation(std::string_view line);
  bool split_observation(std::string_view& line);

  std::vector<ObservationSink*> sinks_;
  std::string pending_;
  bool overlong_ = false;  // in a line past kLongestLine, not kept
  bool at_start_ = true;   // no line taken yet
  std::vector<std::string> header_lines_;
  std::optional<Layout> layout_;
  // Whether a spreadsheet saved the header, and so perhaps the lines after
  // it without their final ';'.
  bool saved_ = false;
  std::string decoded_;  // such a line in Windows-1252, as UTF-8
  std::string ended_;    // such a line with its ';'
  std::vector<std::string_view> cells_;
  LineClock clock_;
  std::optional<std::int64_t> since_;  // until a line at or after it
  LineCounts counts_;
};

// Feeds `reader` what is left of `file`, in pieces of `buffer`'s size, and
// ends it.
LineCounts read_to_end(files::InputFile& file, MonthlyReader& reader,
                       std::string& buffer);

// Reads the monthly file at `path` into `sinks`. Throws IoError when the file
// cannot be read, FormatError when it has no header block.
LineCounts read_monthly_file(const std::string& path,
                             std::vector<ObservationSink*> sinks);

}  // namespace ventrelle::report
