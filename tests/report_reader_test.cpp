/*
 * Checks that monthly station reports read back with the right columns, instants, values and line
 * counts, and that month summaries, CSV bytes and reads from a cut agree with that. Many tests
 * build their text from small_header() and line(), feed it to a MonthlyReader and examine the rows
 * a Collector kept. A reader takes its text through feed() in pieces of any size, then finish(),
 * and its counts are taken after that. The tests of partial reads write such text to a TestFile
 * and use a whole read of the same text, by read_text() or whole_since(), as the reference. A
 * recorded month and its golden CSV come from the fixture directories.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/document.h"
#include "format/cell_text.h"
#include "format/station_time.h"
#include "platform/files.h"
#include "recordfile/catalogue.h"
#include "recordfile/header_block.h"
#include "report/month/month_summary.h"
#include "report/pages/csv.h"
#include "report/read/monthly_reader.h"
#include "report/read/recent_lines.h"
#include "report/text/text.h"
#include "support/process.h"

namespace ventrelle::report {
namespace {

using test_support::read_file;

// Wraps bare sensor records in the least document that compose_header_block() is given here, so a
// test writes just the records, separated by commas and without the array's brackets.
Json conditions_of(const std::string& records) {
  return member(member(parse_document(R"({"data":{"ts":0,"conditions":[)" +
                                      records + "]}}"),
                       "data"),
                "conditions");
}

// An outdoor suite with a few readings and a barometer: eight columns.
constexpr const char* kSmallStation =
    R"({"lsid":11,"data_structure_type":1,"txid":1,"temp":50,"hum":80,)"
    R"("wind_dir_last":200,"rain_size":2,"rainfall_daily":3,)"
    R"("rain_storm_start_at":null,"rain_storm_last_start_at":null},)"
    R"({"lsid":12,"data_structure_type":3,"bar_sea_level":30.0})";

// The header goes through the same composer as a recorded month's, so the tests below follow its
// column widths and row order instead of spelling them out.
std::string small_header() {
  return compose_header_block(conditions_of(kSmallStation));
}

// An observation line of the small station: temperature, humidity and the
// day's rain as given, the other cells fixed.
std::string line(const std::string& label, const std::string& temp = "12.5",
                 const std::string& rain = "0.0",
                 const std::string& hum = "80.0") {
  // The cells stand in the order of kSmallStation's readings, and their number must stay equal to
  // its eight columns: a line with one more or one less is counted as mismatched. The fixed cells
  // come back in the CSV as "201226" to 2026-12-20 and " ---- " to an empty cell.
  std::string text = label + ';';
  for (const std::string& cell :
       {temp, hum, std::string("SSO"), std::string("2"), rain,
        std::string("201226"), std::string(" ---- "), std::string("1013.2")}) {
    COMPLCHAMP(text, cell);
    text += ';';
  }
  return text + "\r\n";
}

// One observation as a sink received it, with the CSV row made from it. The strings are owned, so
// rows from two reads can be compared after both readers and their input are gone. Equality covers
// the instant and offset too, which tells apart two rows written with the same local time.
struct Seen {
  std::int64_t instant;
  std::int64_t offset;
  std::string csv_row;
  std::string line;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// Keeps what a reader hands to its sinks. start() has to come before the first observe(), since
// the CSV row is written with the labels taken from the layout. A header with no lines after it
// still sets layout(), which several header tests rely on.
class Collector : public ObservationSink {
 public:
  void start(const Layout& layout) override {
    layout_ = layout;
    labels_ = labels_of(layout);
  }
  void observe(const Row& observation) override {
    std::string row;
    append_csv_row(row, observation, labels_);
    // The line is copied into a string of its own, so the kept row does not depend on the reader's
    // buffer.
    seen.push_back({observation.instant, observation.offset, row,
                    std::string(observation.line)});
  }
  const Layout& layout() const { return layout_; }
  std::vector<Seen> seen;

 private:
  Layout layout_;
  std::vector<const ColumnLabel*> labels_;
};

// The rows and the counts of one read; a test needs both to tell a line left out from one never
// met.
struct ReadResult {
  std::vector<Seen> seen;
  LineCounts counts;
};

// Feeds the text whole when `piece` is 0, otherwise in slices of `piece` bytes. A header that is
// refused throws FormatError out of here, so callers pass text with a whole header.
ReadResult read_text(const std::string& text, std::size_t piece = 0) {
  Collector collector;
  MonthlyReader reader({&collector});
  if (piece == 0) {
    reader.feed(text);
  } else {
    for (std::size_t at = 0; at < text.size(); at += piece) {
      // substr() stops at the end of the text, so the last slice may be shorter: 10 bytes in
      // pieces of 4 are fed as 4, 4 and 2.
      reader.feed(std::string_view(text).substr(at, piece));
    }
  }
  // Only the end of the input shows that a last line without its line end is cut, so the counts
  // are taken after this call.
  reader.finish();
  return {collector.seen, reader.counts()};
}

TEST(ReportHeader, ColumnsAreFoundByTheirTitlesInEveryBlock) {
  const Json document = parse_document(
      read_file(std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json"));
  const Json& conditions = member(member(document, "data"), "conditions");
  const std::string header = compose_header_block(conditions);
  std::vector<std::string_view> lines;
  // Splits the header into views without their CR LF. The next start is worked out from the line
  // end found, so each line, the last included, has to end in CR LF.
  for (std::size_t start = 0; start < header.size();) {
    const std::size_t end = header.find("\r\n", start);
    lines.push_back(std::string_view(header).substr(start, end - start));
    start = end + 2;
  }
  const Layout layout = read_header(lines);

  // Every recognised reading of every record, in the record's order, is the
  // next column, in its record's block.
  std::vector<std::string> labels;
  // `column` runs on across the blocks while `block` starts a new one per recognised record, which
  // mirrors how the layout numbers its columns: one sequence for the whole row, not one per
  // sensor.
  std::size_t column = 0;
  std::size_t block = 0;
  for (const Json& record : elements(conditions)) {
    const RecordType* type =
        find_record_type(read_int(member(record, "data_structure_type")));
    // A record of an unknown type has no block in the header, so it is passed over without moving
    // `block` or `column`; moving either would shift the comparison for the records after it.
    if (type == nullptr) continue;
    ASSERT_LT(block, layout.blocks.size());
    EXPECT_EQ(layout.blocks[block].type, type);
    EXPECT_EQ(layout.blocks[block].lsid,
              std::to_string(read_int(member(record, "lsid"))));
    labels.push_back(layout.blocks[block].label);
    for (std::size_t i = 0; i < member_count(record); ++i) {
      const auto key = find_key(*type, member_name(record, i));
      // Members that are no readings, such as "lsid" or "data_structure_type", have no key and
      // take no column.
      if (!key) continue;
      ASSERT_LT(column, layout.columns.size());
      EXPECT_EQ(layout.columns[column].block, block) << member_name(record, i);
      EXPECT_EQ(layout.columns[column].key, key) << member_name(record, i);
      ++column;
    }
    ++block;
  }
  // The loop proves that each expected column is there; this proves that the header has none
  // beyond them.
  EXPECT_EQ(column, layout.columns.size());
  EXPECT_EQ(unrecognised_columns_notice(layout), "");
  EXPECT_EQ(labels,
            (std::vector<std::string>{"ISS 1", "ISS 2", "INTE 1", "BARO 1"}));
  EXPECT_EQ(layout.heading(*layout.column_of(0, "temp")), "ISS 1 temp (°C)");
  EXPECT_EQ(layout.heading(*layout.column_of(3, "bar_sea_level")),
            "BARO 1 bar sea level (hPa)");
  // The two outdoor suites title their temperature alike, so the block is what keeps the two
  // columns apart.
  EXPECT_NE(layout.column_of(1, "temp"), layout.column_of(0, "temp"));
}

// The first kHeaderLines lines of `text`, which may go on after them, even with a line broken off.
// The text must hold that many lines ended by CR LF, and must outlive the result, whose views
// point into it.
std::vector<std::string_view> header_lines(const std::string& text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; lines.size() < kHeaderLines;) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(std::string_view(text).substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Replaces every occurrence of `from`, left to right. The search goes on after the match in the
// source text, so what was put in is never searched again and `to` may contain `from`. `from` must
// not be empty, or the search would not move on. Without a match the text comes back unchanged,
// which is why some callers check that the result differs.
std::string replaced(const std::string& text, const std::string& from,
                     const std::string& to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, start)) {
    out.append(text, start, at - start);
    out += to;
    start = at + from.size();
  }
  return out.append(text, start);
}

// The unit row holds "°C" and "W/m²"; a spreadsheet or an editor may save
// it again in Windows-1252, where a byte undefined there reads as U+FFFD.
TEST(ReportHeader, UnitsSavedAsWindows1252ReadAsTheCataloguesOthersAreNamed) {
  // The first 4096 bytes are enough for the whole header of the recorded month; header_lines()
  // leaves the observation lines after it alone.
  const std::string header =
      read_file(std::string(TEST_FIXTURES) + "/report/WLL_2026-12.txt")
          .substr(0, 4096);
  const Layout layout = read_header(header_lines(header));
  ASSERT_EQ(layout.columns.size(), 46u);
  EXPECT_EQ(unrecognised_columns_notice(layout), "");

  // UTF-8 writes "°" as C2 B0 and "²" as C2 B2, while Windows-1252 uses the second byte alone, so
  // dropping C2 gives the text as saved in that encoding.
  const std::string windows =
      replaced(replaced(header, "\xC2\xB0", "\xB0"), "\xC2\xB2", "\xB2");
  // Had the fixture no such units, both layouts would be read from the same bytes and the
  // comparison below would prove nothing.
  ASSERT_NE(windows, header);
  const Layout read = read_header(header_lines(windows));
  EXPECT_EQ(unrecognised_columns_notice(read), "");
  for (std::size_t column = 0; column < layout.columns.size(); ++column) {
    EXPECT_EQ(read.heading(column), layout.heading(column));
  }

  // "¡" and "€" in Windows-1252, a byte it leaves undefined, and a header
  // title "<b>", beside a unit left in UTF-8.
  const std::string unknown =
      replaced(replaced(replaced(header,
                                 "\xC2\xB0"
                                 "C  ;  %   ;  \xC2\xB0",
                                 "\xA1"
                                 "C  ;  %   ;  \x80"),
                        "\xC2\xB0", "\x81"),
               " rad ", "<b>h");
  const Layout other = read_header(header_lines(unknown));
  // The notice names five columns and counts the rest, so 11 columns give five headings "et 6
  // autres". The bytes A1, 80 and 81 appear there in UTF-8 as "¡", "€" and U+FFFD.
  EXPECT_EQ(other.unrecognised().size(), 11u);
  EXPECT_EQ(unrecognised_columns_notice(other),
            "11 colonnes non reconnues dans l'en-tête, absentes des chiffres "
            "et des graphiques : ISS 1 temp (\xC2\xA1"
            "C), ISS 1 dew point (\xE2\x82\xAC"
            "C), ISS 1 wet bulb (\xEF\xBF\xBD"
            "C), ISS 1 heat index (\xEF\xBF\xBD"
            "C), ISS 1 wind chill (\xEF\xBF\xBD"
            "C) et 6 autres");
  // Column 29 is among the six that the notice does not name, so it is looked up in the layout.
  // Its unit was left in UTF-8 beside units in Windows-1252, and still reads as "W/m²": the
  // encoding is not settled once for the whole header.
  EXPECT_NE(
      std::find(other.unrecognised().begin(), other.unrecognised().end(), 29u),
      other.unrecognised().end());
  EXPECT_EQ(other.heading(29), "ISS 1 solar <b>h (W/m\xC2\xB2)");
}

// Whatever a header's titles hold, the notice is one line of HTML.
TEST(ReportHeader, TheNoticeOfUnknownColumnsIsBoundedAndEscaped) {
  const std::string label(16, ' ');
  const std::string dashes(16, '-');
  const std::string long_title(100, 'x');
  // Each title row as kept, then the heading as the notice cuts it.
  const std::string cut = std::string(kLongestHeaderCell, 'x') + "…";
  // The seven rows are the labels, dashes, three rows of titles, units and dashes. The blank
  // second cell of the label row puts the first column before any block, so its name in the notice
  // has no "ISS 1". A block's lsid stands in the cell after its label, which is why that row has
  // one cell more than the titles.
  const std::string lines[] = {
      label + ";      ;ISS 1 ;1;",
      dashes + ";",
      "   Date/Heure   ;<i>&\"';" + long_title + "\xC3\xA9;",
      label + ";;" + long_title + ";",
      label + ";;;",
      label + ";;;",
      dashes + ";",
  };
  const Layout layout = read_header(
      std::vector<std::string_view>(std::begin(lines), std::end(lines)));
  // The second heading is cut twice: each title cell at kLongestHeaderCell, then the joined name
  // at kLongestNamed bytes. The 7 is "ISS 1 " and the space between the two title rows, and
  // cut.size() includes the three bytes of the first "…". The final "…" comes on top of the limit.
  // The first title shows that HTML's five special characters are escaped.
  EXPECT_EQ(unrecognised_columns_notice(layout),
            "2 colonnes non reconnues dans l'en-tête, absentes des chiffres "
            "et des graphiques : &lt;i&gt;&amp;&quot;&#39;, ISS 1 " +
                cut + " " + std::string(kLongestNamed - 7 - cut.size(), 'x') +
                "…");
}

// No header cell costs the pages more than a few dozen bytes, and the month
// page says which were cut.
TEST(ReportHeader, CellsLongerThanTheRecordersAreCutAndNamed) {
  const std::string header = small_header();
  // With "ISS " before them, these 3999996 digits make a label of exactly 4000000 characters, the
  // number the notice gives.
  const std::string digits(3999996, '7');
  // A unit row made by hand: the 16 blanks of the label column, then one unit of 40 letters for
  // each of the eight columns.
  std::string units(16, ' ');
  units += ';';
  for (int i = 0; i < 8; ++i) units += std::string(40, 'u') + ';';
  // Row 5 is the unit row, counting from 0. It is replaced whole, without its line end, so the
  // other rows stay as composed.
  const std::string lines_of_units =
      replaced(header, std::string(header_lines(header)[5]), units);
  const std::string thousands = kNarrowNoBreakSpace;
  struct Case {
    const char* name;
    std::string header;
    std::string label;    // of the outdoor suite
    std::string lsid;     // of the barometer
    std::string heading;  // of the first column
    std::string notice;
    std::string csv_title;  // of the second column
  };
  // Labels are cut after 16 bytes and the other cells after 32, measured in the file's bytes,
  // while the notice counts characters. So "temp" and 40 "é" of one byte keep 4 + 28 = 32 of their
  // 44 characters, and 40 "é" of two bytes keep 16. A label of exactly 16 bytes, "ISS
  // 123456789012", is whole and gives no notice; one of 17 is cut.
  const Case cases[] = {
      {"the recorder's header", header, "ISS 1", "12", "ISS 1 temp (°C)", "",
       "ISS 1 Humidité (%)"},
      {"a label as wide as the label column",
       replaced(header, "ISS 1 ;", "ISS 123456789012 ;"), "ISS 123456789012",
       "12", "ISS 123456789012 temp (°C)", "", "ISS 123456789012 Humidité (%)"},
      {"a label of four million characters",
       replaced(header, "ISS 1 ;", "ISS " + digits + " ;"), "ISS 777777777777…",
       "12", "ISS 777777777777… temp (°C)",
       "Le nom du bloc 1 est coupé : 4" + thousands + "000" + thousands +
           "000 caractères",
       "ISS 777777777777… Humidité (%)"},
      {"a label one byte too long",
       replaced(header, "ISS 1 ;", "ISS 1234567890123 ;"), "ISS 123456789012…",
       "12", "ISS 123456789012… temp (°C)",
       "Le nom du bloc 1 est coupé : 17 caractères",
       "ISS 123456789012… Humidité (%)"},
      {"an lsid", replaced(header, ";12;", ";" + std::string(33, '9') + ";"),
       "ISS 1", std::string(32, '9') + "…", "ISS 1 temp (°C)",
       "L'identifiant du bloc 2 est coupé : 33 caractères",
       "ISS 1 Humidité (%)"},
      {"a title in Windows-1252, cut at a byte of the file's",
       replaced(header, " temp ;", "temp" + std::string(40, '\xE9') + ";"),
       "ISS 1", "12",
       "ISS 1 temp" + replaced(std::string(28, 'e'), "e", "é") + "… (°C)",
       "Le titre de la colonne 2 est coupé : 44 caractères",
       "ISS 1 Humidité (%)"},
      {"a unit in UTF-8, never cutting a character",
       replaced(header, "  °C  ;",
                replaced(std::string(40, 'e'), "e", "é") + ";"),
       "ISS 1", "12",
       "ISS 1 temp (" + replaced(std::string(16, 'e'), "e", "é") + "…)",
       "L'unité de la colonne 2 est coupée : 40 caractères",
       "ISS 1 Humidité (%)"},
      {"every unit", lines_of_units, "ISS 1", "12",
       "ISS 1 temp (" + std::string(32, 'u') + "…)",
       "8 textes de l'en-tête sont coupés : l'unité de la colonne 2 (40 "
       "caractères), l'unité de la colonne 3 (40 caractères), l'unité de la "
       "colonne 4 (40 caractères), l'unité de la colonne 5 (40 caractères), "
       "l'unité de la colonne 6 (40 caractères) et 3 autres",
       "ISS 1 hum (" + std::string(32, 'u') + "…)"},
  };
  // The header is fed without a single observation, so what is checked comes from start() alone.
  for (const Case& c : cases) {
    Collector collector;
    MonthlyReader reader({&collector});
    reader.feed(c.header);
    reader.finish();
    const Layout& layout = collector.layout();
    ASSERT_EQ(layout.blocks.size(), 2u) << c.name;
    EXPECT_EQ(layout.blocks[0].label, c.label) << c.name;
    EXPECT_EQ(layout.blocks[1].lsid, c.lsid) << c.name;
    EXPECT_EQ(layout.heading(0), c.heading) << c.name;
    EXPECT_EQ(cut_cells_notice(layout), c.notice) << c.name;
    // A cut label still opens its block.
    EXPECT_EQ(layout.columns[1].block, 0u) << c.name;
    // A unit that was cut is no longer one of the catalogue's, so in the last case the CSV title
    // is the header's own "hum" with the cut unit in place of "Humidité (%)".
    const std::string csv_titles = csv_title_row(layout);
    // The ';' on both sides makes the match a whole cell, so a title with something added before
    // or after it does not pass.
    EXPECT_NE(csv_titles.find(";" + c.csv_title + ";"), std::string::npos)
        << c.name << ": " << csv_titles;
  }
}

TEST(ReportHeader, ReadingsOutOfTableOrderAndTwinTitlesKeepTheirKeys) {
  // "rain storm start" titles two keys; the header lists them in the order
  // the record did.
  const std::string header = compose_header_block(conditions_of(
      R"({"lsid":1,"data_structure_type":1,"txid":1,"hum":1,"temp":2,)"
      R"("rain_storm_start_at":1,"rain_storm_last_start_at":2},)"
      R"({"lsid":2,"data_structure_type":1,"txid":1,"temp":2})"));
  Collector collector;
  MonthlyReader reader({&collector});
  reader.feed(header);
  reader.finish();
  const Layout& layout = collector.layout();
  const RecordType& iss = *find_record_type(1);
  ASSERT_EQ(layout.columns.size(), 5u);
  const char* expected[] = {"hum", "temp", "rain_storm_start_at",
                            "rain_storm_last_start_at", "temp"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(layout.columns[i].key, find_key(iss, expected[i])) << i;
    // The first four columns belong to the first record and the fifth to the second.
    EXPECT_EQ(layout.columns[i].block, i < 4 ? 0u : 1u) << i;
  }
}

TEST(ReportHeader, FilesWithoutAWholeHeaderAreRefused) {
  const std::string header = small_header();
  // Ends the header just before its first title row, which leaves the labels and one line of
  // dashes.
  const std::string cut = header.substr(0, header.find("   Date/Heure"));
  for (const std::string& text :
       {std::string(), cut, std::string("hello\r\n") + header,
        line("22/12/2026 05:50")}) {
    // No sink is needed, as the refusal comes from the reader itself.
    MonthlyReader reader({});
    // Both calls stand inside the expectation because the moment differs: an empty or shortened
    // text can only be known as such at finish(), while wrong lines may be refused as soon as they
    // are fed.
    EXPECT_THROW(
        {
          reader.feed(text);
          reader.finish();
        },
        FormatError)
        << text;
  }
}

// `text` with each of its lines (without their CR LF) made `change(line)`.
template <typename Change>
std::string each_line(const std::string& text, Change change) {
  // Works on text whose lines each end in CR LF, since the next start is taken from the line end
  // found. The line ends are put back whatever `change` returns, so a line made empty stays as a
  // blank line.
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    out += change(text.substr(start, end - start));
    out += "\r\n";
    start = end + 2;
  }
  return out;
}

// `text` as a spreadsheet saves it again: each cell trimmed, dash cells
// emptied, the line's final ';' left out.
std::string as_saved(const std::string& text) {
  // For example "12.5 ; ---- ; 1013.2 ;" becomes "12.5;;1013.2".
  return each_line(text, [](const std::string& line_text) {
    std::string out;
    std::string_view cells(line_text);
    // Takes off the final ';', so the cell before it becomes the last one and no empty cell
    // follows. Each line must therefore be non-empty and end in ';', as the composed header's and
    // line()'s do.
    cells.remove_suffix(1);
    for (std::size_t i = 0;; ++i) {
      const std::size_t cell_end = cells.find(';');
      const std::string_view cell = trimmed(cells.substr(0, cell_end));
      if (i > 0) out += ';';
      // An empty cell and one of dashes alone both have no character other than '-', so neither
      // adds anything; the ';' written before it still keeps its place.
      if (cell.find_first_not_of('-') != std::string_view::npos) out += cell;
      // The test for the last cell comes after that cell was added, otherwise the line would lose
      // its last value.
      if (cell_end == std::string_view::npos) return out;
      cells.remove_prefix(cell_end + 1);
    }
  });
}

// What a spreadsheet or an editor leaves before and in a header block, and
// in the lines after it, reads as the recorder's lines.
TEST(ReportHeader, BlocksAndLinesSavedAgainReadAsTheRecorders) {
  const std::string header = small_header();
  const std::string saved = as_saved(header);
  const std::string good = line("22/12/2026 05:50");
  // With the last reading missing, the saved line ends in empty cells, which is where a
  // spreadsheet's line and a line that is really too short look most alike.
  const std::string no_pressure = replaced(good, "1013.2", " ---- ");
  std::string kept_end = as_saved(good);
  // Puts the ';' in front of the two bytes of CR LF, giving a saved line that kept its final
  // separator.
  kept_end.insert(kept_end.size() - 2, ";");
  // Nothing left of the dash lines but their line ends.
  const std::string bare_dashes = each_line(saved, [](std::string text) {
    return text.find_first_not_of(';') == std::string::npos ? "" : text;
  });
  ASSERT_NE(bare_dashes, saved);
  // Each line without the empty cells at its end, as some spreadsheets save
  // the rows past their first few.
  const auto ends_dropped = [](const std::string& text) {
    return each_line(text, [](std::string line_text) {
      // On a row of ';' alone nothing is found, and npos + 1 wraps round to 0, so the whole row is
      // erased and a blank line is left.
      return line_text.erase(line_text.find_last_not_of(';') + 1);
    });
  };
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t observations;
    std::string line;  // the recorder's line that reads the same
  };
  // Each text must give the same CSV row as the recorder's header followed by `line`. The blank
  // lines, marks and empty rows must not show in any count either.
  const Case cases[] = {
      {"a byte-order mark", "\xEF\xBB\xBF" + header + good, 1, good},
      {"a mark and blank lines",
       "\xEF\xBB\xBF \t\r\n\r\n\r\r\n" + header + good, 1, good},
      {"blank lines", "\n  \n\t\r\n" + header + good, 1, good},
      {"a saved block, the recorder's line", saved + good, 1, good},
      {"a saved block and line", saved + as_saved(good), 1, good},
      {"the final ';' kept", saved + kept_end, 1, good},
      {"an empty last cell left out", saved + as_saved(no_pressure), 1,
       no_pressure},
      {"dash lines saved as nothing", bare_dashes + as_saved(good), 1, good},
      {"empty rows", saved + ";;;;;;;;\r\n;\r\n" + as_saved(good), 1, good},
      {"a saved line in Windows-1252",
       saved + as_saved(line("22/12/2026 05:50", "caf\xE9")), 1,
       line("22/12/2026 05:50", "caf\xC3\xA9")},
      {"in Windows-1252", replaced(saved, "\xC2\xB0", "\xB0") + as_saved(good),
       1, good},
      {"empty cells left out at the end of each line",
       ends_dropped(saved) + ends_dropped(as_saved(no_pressure)), 1,
       no_pressure},
  };
  const std::string expected = read_text(header + good).seen.at(0).csv_row;
  for (const Case& c : cases) {
    // One byte at a time, so the byte-order mark, each CR LF and each two-byte character are split
    // between pieces.
    const ReadResult result = read_text(c.text, 1);
    ASSERT_EQ(result.seen.size(), c.observations) << c.name;
    EXPECT_EQ(result.counts.ignored(), 0u) << c.name;
    EXPECT_EQ(result.seen[0].csv_row,
              read_text(header + c.line).seen[0].csv_row)
        << c.name;
  }
  // The two reference lines give different rows. Without this, a reader that lost the pressure in
  // both would pass the cases above.
  EXPECT_NE(read_text(header + no_pressure).seen[0].csv_row, expected);
  // Beside a block as the recorder writes it, a line that lacks its last
  // cell is another sensor's line, not one a spreadsheet saved; so is a
  // padded line, the recorder's, that lacks its final ';'.
  EXPECT_EQ(read_text(header + as_saved(no_pressure)).counts.mismatched, 1u);
  EXPECT_EQ(read_text(saved + ends_dropped(no_pressure)).counts.mismatched, 1u);
}

// Each record has one reading, hence one column, so the number of blocks and of columns are the
// same and the last block's column is count - 1. The lsids run from 1 to `count`, which keeps the
// sensors distinct.
std::string indoor_records(std::size_t count) {
  std::string records;
  for (std::size_t i = 1; i <= count; ++i) {
    if (i > 1) records += ',';
    records += R"({"data_structure_type":4,"temp_in":70,"lsid":)" +
               std::to_string(i) + "}";
  }
  return records;
}

// What the recorder writes from any answer is read; a wider header is refused
// before its columns are kept, whatever its size.
TEST(ReportHeader, HeadersWiderThanTheRecordersAreRefused) {
  {
    Collector collector;
    MonthlyReader reader({&collector});
    // Exactly kMostBlocks sensors are still accepted; the first case below has one more and is
    // refused.
    reader.feed(
        compose_header_block(conditions_of(indoor_records(kMostBlocks))));
    reader.finish();
    const Layout& layout = collector.layout();
    ASSERT_EQ(layout.blocks.size(), kMostBlocks);
    EXPECT_EQ(layout.column_of(kMostBlocks - 1, "temp_in"), kMostBlocks - 1);
    // "hum_in" is asked of a block that has no such column, and gives no value instead of the
    // column of another block.
    EXPECT_EQ(layout.column_of(kMostBlocks - 1, "hum_in"), std::nullopt);
  }
  // Cells that no key of the two sensors' types takes.
  std::string unmatched;
  const std::string header = small_header();
  // Here `line` is the row's number. Rows 2 to 5, the titles and the units, get 40 empty cells
  // more, while the label row and the dashes keep their width: the number of sensors stays allowed
  // and the width alone causes the refusal.
  for (std::size_t start = 0, line = 0; start < header.size(); ++line) {
    const std::size_t end = header.find("\r\n", start);
    unmatched += header.substr(start, end - start);
    if (line >= 2 && line < 6) unmatched += std::string(40, ';');
    unmatched += "\r\n";
    start = end + 2;
  }
  struct Case {
    const char* name;
    std::string header;
    const char* message;
  };
  const Case cases[] = {
      {"one sensor more",
       compose_header_block(conditions_of(indoor_records(kMostBlocks + 1))),
       "l'en-tête nomme plus de 64 capteurs"},
      {"more columns than keys", unmatched,
       "l'en-tête est plus large que ceux qu'écrit l'enregistreur"},
  };
  for (const Case& c : cases) {
    MonthlyReader reader({});
    try {
      reader.feed(c.header);
      reader.finish();
      // Reached only when nothing was thrown. An exception of another type is not caught below,
      // and fails the test as well.
      ADD_FAILURE() << c.name;
    } catch (const FormatError& error) {
      // rfind() from position 0 can match nowhere but at the start, so the message has to begin
      // with the expected words and may go on after them.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << c.name << ": " << error.what();
    }
  }
}

TEST(ReportLines, LinesThatDoNotFitAreLeftOutAndCounted) {
  const std::string good = line("22/12/2026 05:50");
  const std::string extra_cell =
      good.substr(0, good.size() - 2) + "  1.0 ;\r\n";
  // The line ends in ";\r\n", which puts its final ';' at size - 3. Searching backwards from size
  // - 4 finds the one before it, and keeping the text up to there drops exactly the last cell.
  const std::string missing_cell =
      good.substr(0, good.rfind(';', good.size() - 4) + 1) + "\r\n";
  struct Case {
    const char* name;
    std::string lines;
    LineCounts expected;
    std::size_t piece = 0;  // fed whole when 0
  };
  // The counts are the observations, then the mismatched, badly dated and cut lines. Blank lines
  // enter none of them. A last line that has its final ';' but no line end counts as cut, because
  // nothing shows that it was finished.
  const Case cases[] = {
      {"a whole line", good, {1, 0, 0, 0}},
      {"line feeds only", good.substr(0, good.size() - 2) + "\n", {1, 0, 0, 0}},
      {"one cell more", extra_cell, {0, 1, 0, 0}},
      {"one cell less", missing_cell, {0, 1, 0, 0}},
      {"text after the last cell",
       good.substr(0, good.size() - 2) + "x\r\n",
       {0, 1, 0, 0}},
      {"impossible date", line("32/12/2026 05:50"), {0, 0, 1, 0}},
      {"letters in the date", line("2a/12/2026 05:50"), {0, 0, 1, 0}},
      {"hour 24", line("22/12/2026 24:00"), {0, 0, 1, 0}},
      {"cut last line", good + good.substr(0, 40), {1, 0, 0, 1}},
      {"last line without its line end",
       good + good.substr(0, good.size() - 2),
       {1, 0, 0, 1}},
      {"empty lines", "\r\n" + good + "\r\n", {1, 0, 0, 0}},
      {"a line longer than any the recorder writes",
       std::string(kLongestLine + 1, 'x') + "\r\n" + good,
       {1, 1, 0, 0}},
      {"the same, read across pieces",
       good + std::string(kLongestLine + 1, 'x') + "\r\n" + good + good,
       {3, 1, 0, 0},
       1 << 16},
      {"the same, its end in the piece of the next line",
       std::string(kLongestLine + 1, 'x') + "\r\n" + good,
       {1, 1, 0, 0},
       kLongestLine + 100},
  };
  for (const Case& c : cases) {
    const LineCounts counts =
        read_text(small_header() + c.lines, c.piece).counts;
    EXPECT_EQ(counts.observations, c.expected.observations) << c.name;
    EXPECT_EQ(counts.mismatched, c.expected.mismatched) << c.name;
    EXPECT_EQ(counts.bad_date, c.expected.bad_date) << c.name;
    EXPECT_EQ(counts.cut, c.expected.cut) << c.name;
  }
}

// A file that never ends its line (a device, a damaged disk) is read
// through without being held.
TEST(ReportLines, AnEndlessLineIsNotHeld) {
  Collector collector;
  MonthlyReader reader({&collector});
  reader.feed(small_header());
  // Made before the first measurement, so that its own megabyte is not counted as the reader's.
  const std::string piece(1 << 20, 'x');
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  // Feeds 256 MiB without one line end. A reader that gathered the line before judging it would
  // have to hold nearly that much.
  for (int i = 0; i < 256; ++i) reader.feed(piece);
  reader.finish();
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  // However long, it is one unfinished line and counts once.
  EXPECT_EQ(reader.counts().cut, 1u);
  // ru_maxrss is the peak of the process, in KiB on Linux, and never goes down, so the difference
  // is how far the peak rose: less than 64 MiB for the 256 MiB fed.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB";
}

TEST(ReportLines, RegionalSeparatorsAndMissingValuesAreRead) {
  // The three lines write the date and time with different separators and leave out a different
  // reading each, the first none.
  const ReadResult result =
      read_text(small_header() + line("22.12.2026 05.50") +
                line("22-12-2026 05:51", " ---- ") +
                line("22/12/2026 05-52", "-0.5", "1.2", " ---- "));
  ASSERT_EQ(result.seen.size(), 3u);
  // Whatever separators the line had, the CSV writes "22/12/2026 05:50", and a dash cell becomes
  // an empty one, so the columns after it keep their places.
  EXPECT_EQ(result.seen[0].csv_row,
            "22/12/2026 "
            "05:50;2026-12-22T05:50+01:00;12,5;80,0;SSO;2;0,0;2026-12-20;;1013,"
            "2\r\n");
  EXPECT_EQ(
      result.seen[1].csv_row,
      "22/12/2026 "
      "05:51;2026-12-22T05:51+01:00;;80,0;SSO;2;0,0;2026-12-20;;1013,2\r\n");
  EXPECT_EQ(
      result.seen[2].csv_row,
      "22/12/2026 "
      "05:52;2026-12-22T05:52+01:00;-0,5;;SSO;2;1,2;2026-12-20;;1013,2\r\n");
  EXPECT_EQ(result.seen[1].instant - result.seen[0].instant, 60);
}

TEST(ReportLines, TheAutumnHourWrittenTwiceIsPlacedAnHourLater) {
  // The clocks went back on Sunday 25 October 2026 at 01:00 UTC.
  const std::int64_t sunday = 1792886400;  // 2026-10-25 00:00 UTC
  struct Case {
    const char* name;
    std::vector<const char*> times;  // on 25/10/2026
    std::vector<std::int64_t> instants;
    std::vector<std::int64_t> offsets;
  };
  // A local time earlier than the one before it starts the second pass. In the first case 02:50 is
  // followed by 02:00, which is placed at sunday + 3600 with offset 3600. In the second case the
  // repeated 02:10 is not earlier and stays at sunday + 600; the 02:10 after 02:50 becomes sunday
  // + 4200.
  const Case cases[] = {
      {"both passes",
       {"01:50", "02:00", "02:50", "02:00", "02:50", "03:00"},
       {sunday - 600, sunday, sunday + 3000, sunday + 3600, sunday + 6600,
        sunday + 7200},
       {7200, 7200, 7200, 3600, 3600, 3600}},
      // Two runs in one minute do not start the second pass.
      {"a minute written twice in the first pass",
       {"02:10", "02:10", "02:50", "02:10"},
       {sunday + 600, sunday + 600, sunday + 3000, sunday + 4200},
       {7200, 7200, 7200, 3600}},
  };
  for (const Case& c : cases) {
    std::string text = small_header();
    for (const char* time : c.times) {
      text += line(std::string("25/10/2026 ") + time);
    }
    const ReadResult result = read_text(text);
    ASSERT_EQ(result.seen.size(), c.times.size()) << c.name;
    for (std::size_t i = 0; i < c.times.size(); ++i) {
      EXPECT_EQ(result.seen[i].instant, c.instants[i]) << c.name << " " << i;
      EXPECT_EQ(result.seen[i].offset, c.offsets[i]) << c.name << " " << i;
    }
  }
  const ReadResult both =
      read_text(small_header() + line("25/10/2026 02:00") +
                line("25/10/2026 02:50") + line("25/10/2026 02:00"));
  // The local time repeats; the instant beside it tells the two apart.
  EXPECT_EQ(both.seen[0].csv_row.substr(0, 39),
            "25/10/2026 02:00;2026-10-25T02:00+02:00");
  EXPECT_EQ(both.seen[2].csv_row.substr(0, 39),
            "25/10/2026 02:00;2026-10-25T02:00+01:00");
}

TEST(ReportLines, TheSpringHourIsJustAGap) {
  // Sunday 29 March 2026: 01:59 winter time is followed by 03:00.
  const ReadResult result = read_text(
      small_header() + line("29/03/2026 01:50") + line("29/03/2026 03:00"));
  ASSERT_EQ(result.seen.size(), 2u);
  // 01:50 at offset 3600 is 00:50 UTC and 03:00 at offset 7200 is 01:00 UTC: ten minutes apart,
  // though the clock shows seventy.
  EXPECT_EQ(result.seen[1].instant - result.seen[0].instant, 600);
  EXPECT_EQ(result.seen[0].offset, 3600);
  EXPECT_EQ(result.seen[1].offset, 7200);
}

TEST(ReportLines, PiecesOfAnySizeReadTheSame) {
  // Adds the first 30 bytes of a line to the recorded month, so that each way of slicing must also
  // count one cut line.
  const std::string text =
      read_file(std::string(TEST_FIXTURES) + "/report/WLL_2026-12.txt") +
      line("22/12/2026 23:59").substr(0, 30);
  const ReadResult whole = read_text(text);
  // Pieces of 1, 7 and 333 bytes end inside cells, line ends and characters, and 4096 holds many
  // lines at once.
  for (const std::size_t piece : {1u, 7u, 333u, 4096u}) {
    const ReadResult pieces = read_text(text, piece);
    ASSERT_EQ(pieces.seen.size(), whole.seen.size()) << piece;
    for (std::size_t i = 0; i < whole.seen.size(); ++i) {
      EXPECT_EQ(pieces.seen[i].csv_row, whole.seen[i].csv_row) << piece;
    }
    EXPECT_EQ(pieces.counts.cut, 1u) << piece;
  }
  EXPECT_EQ(whole.counts.observations, 144u);
}

// Runs one text through a SummarySink. The reader is finished first, as it may still owe the sink
// something at the end of its text, and then the sink draws up the summary of the given month.
MonthSummary summary_of(const std::string& text, int year, int month) {
  SummarySink sink({year, month});
  MonthlyReader reader({&sink});
  reader.feed(text);
  reader.finish();
  return sink.finish();
}

TEST(ReportSummary, TheDaysRainIsItsCounterReadInTimeOrder) {
  const MonthSummary summary = summary_of(
      small_header() + line("20/12/2026 08:00", "1", "0.2") +
          line("20/12/2026 12:00", "2", "1.0") +
          // Written later but taken earlier: not the day's last reading.
          line("20/12/2026 10:00", "3", "0.4") +
          line("21/12/2026 00:00", "4", "0.0") +
          line("21/12/2026 09:00", "5", "0.6"),
      2026, 12);
  ASSERT_EQ(summary.blocks[0].record_type, kIssType);
  const Series& rain = summary.series[*summary.blocks[0].of(Quantity::kRain)];
  // Days are numbered from 0, so days[19] is the 20th. Its last reading is the 1.0 of 12:00, not
  // the 0.4 written after it but taken at 10:00. With 0.6 on the 21st the total is 1.6.
  EXPECT_DOUBLE_EQ(rain.days[19].last.value, 1.0);
  EXPECT_DOUBLE_EQ(rain.days[20].last.value, 0.6);
  EXPECT_DOUBLE_EQ(rain_total(rain), 1.6);
  const Series& temp =
      summary.series[*summary.blocks[0].of(Quantity::kTemperature)];
  EXPECT_DOUBLE_EQ(temp.month.min.value, 1);
  EXPECT_DOUBLE_EQ(temp.month.max.value, 5);
  // The reading written out of order still counts in the mean: (1 + 2 + 3) / 3 = 2.
  EXPECT_DOUBLE_EQ(temp.days[19].mean(), 2);
}

TEST(ReportSummary, TheMonthsRainHasNoneOfTheMonthsAroundIt) {
  const MonthSummary summary = summary_of(
      small_header() +
          // The 30th of November's counter, restarted one reading late.
          line("01/12/2026 00:00", "1", "3.0") +
          line("01/12/2026 00:10", "2", "0.0") +
          line("01/12/2026 10:00", "3", "1.0") +
          line("31/12/2026 20:00", "4", "2.0") +
          // The 1st of January's, restarted one reading early.
          line("31/12/2026 23:50", "5", "0.2"),
      2026, 12);
  const Series& rain = summary.series[*summary.blocks[0].of(Quantity::kRain)];
  // The 1st keeps its own 1.0, not the 3.0 read at 00:00, and the 31st keeps 2.0 although its last
  // reading is 0.2. The month's total is therefore 1.0 + 2.0 = 3.0.
  EXPECT_EQ(rain.amount(0), 1.0);
  EXPECT_EQ(rain.amount(30), 2.0);
  EXPECT_DOUBLE_EQ(rain_total(rain), 3.0);
  const RunningTotal running = running_total(summary, rain);
  // The running total leaves out the same two readings: its first and last buckets are empty, and
  // the second starts at zero instead of the 3.0 carried over from November.
  EXPECT_EQ(running.buckets[0].count, 0u);
  EXPECT_EQ(running.buckets[1].max, 0.0f);
  EXPECT_EQ(running.buckets.back().count, 0u);
}

TEST(ReportSummary, CellsThatAreNoReadingsAreLeftOut) {
  std::string text = small_header();
  // Starting at 10 gives the ten cells the minutes 10 to 19, which need no leading zero to make a
  // valid time.
  int minute = 10;
  for (const char* cell :
       {"inf", "-nan", "1e300", "12.5.3", "abc", "- -", "1234567890", "-3.25",
        "1e1", "12345678901234567890123"}) {
    text += line("20/12/2026 00:" + std::to_string(minute++), cell);
  }
  const MonthSummary summary = summary_of(text, 2026, 12);
  const Series& temp =
      summary.series[*summary.blocks[0].of(Quantity::kTemperature)];
  // Just "-3.25" and "1e1", which is 10, are readings. Numbers too large or too long, such as
  // "1e300" and "1234567890", are left out like the words, so they cannot spoil the minimum and
  // maximum.
  EXPECT_EQ(temp.month.count, 2u);
  EXPECT_DOUBLE_EQ(temp.month.min.value, -3.25);
  EXPECT_DOUBLE_EQ(temp.month.max.value, 10);
}

TEST(ReportSummary, GapsWellAboveTheUsualIntervalAreListed) {
  std::string text = small_header();
  // 01:45 is late, and one observation is missing before 02:15: no
  // interruption either.
  for (const char* time : {"00:00", "00:10", "00:20", "00:30", "01:10", "01:20",
                           "01:30", "01:45", "01:55", "02:15", "02:25"}) {
    text += line(std::string("20/12/2026 ") + time);
  }
  text += line("30/11/2026 23:50");  // November, in December's file
  const MonthSummary summary = summary_of(text, 2026, 12);
  EXPECT_EQ(summary.observations, 11u);
  EXPECT_EQ(summary.outside_month, 1u);
  // Seven of the ten intervals are 10 minutes. The longer ones are 40, 15 and 20 minutes, so an
  // interval of twice the usual one is not yet a gap and only 00:30 to 01:10 is listed, with 2400
  // seconds.
  EXPECT_EQ(summary.usual_interval, 600);
  ASSERT_EQ(summary.gaps.size(), 1u);
  EXPECT_EQ(summary.gaps[0].to - summary.gaps[0].from, 2400);
}

TEST(ReportSummary, EachSuiteGetsItsOwnFigures) {
  const std::string header = compose_header_block(conditions_of(
      R"({"lsid":1,"data_structure_type":1,"txid":1,"temp":1,"hum":1},)"
      R"({"lsid":2,"data_structure_type":1,"txid":2,"temp":1,"hum":1})"));
  // The cells follow the header's order: temperature and humidity of the first suite, then the
  // same two of the second. The values are far apart, so a figure taken from the wrong suite shows
  // at once.
  const MonthSummary summary =
      summary_of(header + "20/12/2026 10:00; 1.0  ; 50.0 ; 9.0  ; 90.0 ;\r\n" +
                     "20/12/2026 10:10; 2.0  ; 60.0 ; 8.0  ; 80.0 ;\r\n",
                 2026, 12);
  ASSERT_EQ(summary.blocks.size(), 2u);
  const Series& first =
      summary.series[*summary.blocks[0].of(Quantity::kTemperature)];
  const Series& second =
      summary.series[*summary.blocks[1].of(Quantity::kTemperature)];
  EXPECT_DOUBLE_EQ(first.month.max.value, 2);
  EXPECT_DOUBLE_EQ(second.month.max.value, 9);
  EXPECT_DOUBLE_EQ(summary.series[*summary.blocks[1].of(Quantity::kHumidity)]
                       .month.min.value,
                   80);
}

// A spreadsheet in a French locale must read the numbers as numbers, with
// the decimal comma that goes with ';', and a station's string reading as
// text: one that would start a formula is kept as text by a leading
// apostrophe, while negative numbers stay numbers.
TEST(ReportCsv, CellsReadAsNumbersOrTextInAFrenchSpreadsheet) {
  struct Row {
    const char* cell;
    const char* csv;
  };
  // The first character decides: '=', '+', '@' or '-' calls for the apostrophe, except where '-'
  // begins a plain number, with a point or a comma. So "-3,5" stays and "-3,5x" becomes "'-3,5x",
  // while the '=' inside "a=b" does no harm. The apostrophe goes inside the quotes when a cell
  // needs them too.
  const Row rows[] = {
      {"-12.5", ";-12,5;"},
      {"1012.6", ";1012,6;"},
      {"802", ";802;"},
      // A text reading that is already a French number stays one.
      {"-3,5", ";-3,5;"},
      {"1.2.3", ";1.2.3;"},
      {"-1.2.3", ";'-1.2.3;"},
      {"=1+2", ";'=1+2;"},
      {"+1", ";'+1;"},
      {"@SUM", ";'@SUM;"},
      {"-x", ";'-x;"},
      {"-3,5x", ";'-3,5x;"},
      {"=\"a", ";\"'=\"\"a\";"},
      {"-", ";'-;"},
      {"a=b", ";a=b;"},
      // A line break would start a row of its own, unguarded.
      {"x\r=4*4", ";\"x\r=4*4\";"},
      {"=\r", ";\"'=\r\";"},
  };
  for (const Row& row : rows) {
    const ReadResult result =
        read_text(small_header() + line("22/12/2026 05:50", row.cell));
    // A CR alone inside a cell does not end the line for the reader, so the cases with "\r" still
    // give one observation.
    ASSERT_EQ(result.seen.size(), 1u) << row.cell;
    EXPECT_EQ(result.seen[0].csv_row,
              "22/12/2026 05:50;2026-12-22T05:50+01:00" + std::string(row.csv) +
                  "80,0;SSO;2;0,0;2026-12-20;;1013,2\r\n")
        << row.cell;
  }
}

TEST(ReportCsv, HeadingsAreFrenchUniqueAndGuardedLikeCells) {
  // Three columns before the first block label, two of them alike, and one
  // of an outdoor suite.
  const std::string label(16, ' ');
  const std::string dashes(16, '-');
  const std::string lines[] = {
      label + ";      ;      ;      ;ISS 1 ;1;",
      dashes + ";",
      "   Date/Heure   ;=2*21 ;a\rb;=2*21;temp;",
      label + ";;;;;",
      label + ";;;;;",
      label +
          ";;;;\xC2\xB0"
          "C;",
      dashes + ";",
  };
  const Layout layout = read_header(
      std::vector<std::string_view>(std::begin(lines), std::end(lines)));
  // The repeated title gets " (2)" so that headings stay unique, and the apostrophe is put on
  // both. The three columns before the block carry no label, and the outdoor "temp" in "°C" gets
  // its French title. The row opens with the UTF-8 byte-order mark.
  EXPECT_EQ(csv_title_row(layout),
            "\xEF\xBB\xBF"
            "Date/Heure;Date/Heure ISO 8601;'=2*21;\"a\rb\";'=2*21 (2);"
            "ISS 1 Temp\xC3\xA9rature (\xC2\xB0"
            "C)\r\n");
}

// saved/WLL_2026-12.txt is the recorded month's header and first 100 lines
// as a spreadsheet saves them again: cells trimmed, dash cells emptied, the
// final ';' left out of two lines in three, in Windows-1252; the recorder's
// padded lines follow. Both read as the same readings.
TEST(ReportCsv, RecordedMonthGivesTheGoldenBytes) {
  const std::string fixture = std::string(TEST_FIXTURES) + "/report/";
  for (const char* month : {"WLL_2026-12.txt", "saved/WLL_2026-12.txt"}) {
    std::string bytes;
    CsvSink csv([&](std::string_view piece) { bytes += piece; });
    // The sink passes its bytes to the callback in pieces as the file is read, and csv.finish()
    // has to follow before the result is compared.
    const LineCounts counts = read_monthly_file(fixture + month, {&csv});
    csv.finish();
    EXPECT_EQ(bytes, read_file(fixture + "golden/WLL_2026-12.csv")) << month;
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(counts.observations, 144u) << month;
    EXPECT_EQ(counts.ignored(), 0u) << month;
  }
}

// A file of the test's own, removed at its end.
class TestFile {
 public:
  // The process number keeps test programs that run side by side apart, and the counter does so
  // for the files of one process. Writing in binary keeps each CR LF as given. The flush brings
  // out a failed write here, not later as a reading test that fails for no visible reason.
  explicit TestFile(const std::string& text)
      : path_(::testing::TempDir() + "recent_lines_" +
              std::to_string(::getpid()) + "_" + std::to_string(count_++)) {
    std::ofstream out(path_, std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path_);
  }
  ~TestFile() { std::remove(path_.c_str()); }
  // A copy would remove the same path a second time, while the first object still uses it.
  TestFile(const TestFile&) = delete;
  TestFile& operator=(const TestFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  static inline int count_ = 0;
  std::string path_;
};

// The label a line carries for this instant. On the day the clocks go back two instants an hour
// apart give the same label, which is what the tests of that hour need.
std::string label_at(std::int64_t instant) {
  return TS_TO_DATEHEURE(instant, {}).substr(0, kLabelWidth);
}

// `count` lines of the small station, one every `step` seconds from `first`,
// each with a temperature of its own after `padding` spaces, each made
// `change(instant, line)`.
template <typename Change>
std::string lines_from(std::int64_t first, std::size_t count, std::int64_t step,
                       std::size_t padding, Change change) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t at = first + static_cast<std::int64_t>(i) * step;
    // The temperatures run from 0.5 to 399.5 before they repeat, so neighbouring lines always
    // differ in value as well as in time. The padding lengthens a line without changing its
    // reading.
    text += change(at, line(label_at(at), std::string(padding, ' ') +
                                              std::to_string(i % 400) + ".5"));
  }
  return text;
}

std::string lines_from(std::int64_t first, std::size_t count, std::int64_t step,
                       std::size_t padding = 0) {
  // The plain case: each line is taken as it was made.
  return lines_from(first, count, step, padding,
                    [](std::int64_t, std::string text) { return text; });
}

// Reads from a real file, since a read from a cut has to move about in it. The file lives until
// the rows have been copied into the result.
ReadResult read_since(const std::string& text, std::int64_t since) {
  const TestFile file(text);
  Collector collector;
  const LineCounts counts =
      read_monthly_file_since(file.path(), {&collector}, since);
  return {collector.seen, counts};
}

// What a whole read hands on from its first line dated at or after `since`.
std::vector<Seen> whole_since(const std::string& text, std::int64_t since) {
  std::vector<Seen> seen = read_text(text).seen;
  // Drops the rows before the first one at or after `since` and nothing later, so a row dated
  // before `since` that follows the cut stays. This matters where a clock was set back. When no
  // row is late enough, nothing is left.
  seen.erase(seen.begin(),
             std::find_if(seen.begin(), seen.end(), [&](const Seen& row) {
               return row.instant >= since;
             }));
  return seen;
}

// The bytes this process has read so far.
std::uint64_t bytes_read() {
  // Linux counts in rchar the bytes that read calls returned, whether they came from the disk or
  // from its cache, so the figure does not depend on what was read before.
  std::ifstream io("/proc/self/io");
  std::string name;
  std::uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  throw std::runtime_error("no rchar in /proc/self/io");
}

TEST(InputFile, ReadsFromAnyOffsetAndTellsItsSize) {
  const TestFile file("0123456789");
  files::InputFile input(file.path());
  EXPECT_EQ(input.size(), 10u);
  char bytes[16];
  input.seek(7);
  // The string is built once read() has filled the buffer, and from the number of bytes it
  // returned, as nothing puts a terminating zero after them.
  EXPECT_EQ(std::string(bytes, input.read(bytes, sizeof bytes)), "789");
  input.seek(2);
  EXPECT_EQ(std::string(bytes, input.read(bytes, 3)), "234");
  // Moving past the end of the file is allowed; it is the read that then returns nothing.
  input.seek(11);
  EXPECT_EQ(input.read(bytes, sizeof bytes), 0u);
  // No file has an offset this far: the system refuses it, and says why.
  try {
    input.seek(std::uint64_t{1} << 63);
    ADD_FAILURE() << "seek past every offset";
  } catch (const IoError& failure) {
    EXPECT_EQ(failure.cause(), IoCause::kOther);
    EXPECT_FALSE(failure.detail().empty());
  }
}

TEST(ReportRecentLines, TheLinesFromTheCutAreTheWholeReadsLines) {
  const std::int64_t first = 1790805600;  // 01/10/2026 00:00 local
  constexpr std::int64_t kStep = 600;
  // 144 lines a day for 31 days. October's local month is an hour longer because the clocks go
  // back, so the last line falls at 22:50 on the 31st, and the month contains the hour written
  // twice.
  constexpr std::size_t kCount = 31 * 144;
  const std::int64_t last = first + (kCount - 1) * kStep;
  const std::int64_t middle = first + 15 * 86400;
  const std::string header = small_header();
  const std::string month = header + lines_from(first, kCount, kStep);
  // The month with `lines` before its line at `at`.
  const auto with = [&](std::int64_t at, const std::string& lines) {
    // The line end before the label anchors the search to the start of a line, and adding 2 steps
    // over it. `at` must be the instant of a line in the month.
    const std::size_t place = month.find("\r\n" + label_at(at)) + 2;
    return month.substr(0, place) + lines + month.substr(place);
  };
  const auto padded_line = [](std::int64_t at, std::size_t padding) {
    return line(label_at(at), std::string(padding, ' ') + "1.5");
  };
  // Dated, but with a cell more than the header.
  const auto mismatched_line = [](std::int64_t at) {
    // A single cell of 10000 bytes against the header's eight columns: the line has a date that a
    // search can use, yet it is counted as mismatched and never handed on.
    return label_at(at) + ";" + std::string(10000, 'x') + ";\r\n";
  };
  const std::string cut_at_end =
      month + line(label_at(last + kStep)).substr(0, 30);
  // Lines without a date and rows of nothing on either side of the line at
  // `middle`, more of them than a look reads.
  const std::string undated =
      header + lines_from(first, kCount, kStep, 0,
                          [&](std::int64_t at, std::string text) {
                            if (at == middle || at < middle - 150 * kStep ||
                                at > middle + 150 * kStep) {
                              return text;
                            }
                            // The text already ends in CR LF, so each of these lines turns into
                            // three: one whose day is "xx", a row of ';' and a blank line.
                            return "xx" + text.substr(2) + ";;;;\r\n\r\n";
                          });
  struct Case {
    const char* name;
    std::string text;
    std::int64_t since;
    std::uint64_t mismatched = 0;
    std::uint64_t bad_date = 0;
    std::uint64_t cut = 0;
  };
  // Lines before the cut must not be counted. Of the two mismatched lines, at 360 and 120 seconds
  // before `middle`, the one after the cut at 300 counts, hence 1. Of the 300 undated lines, the
  // 150 after `middle` count. When the cut lies after the last whole line, the unfinished line
  // behind it is not counted either.
  const Case cases[] = {
      {"before the first line", month, first - 86400},
      {"at the first line", month, first},
      {"between two lines", month, middle + 300},
      {"at a line", month, middle},
      {"at the last line", month, last},
      {"after the last line", month, last + 1},
      {"LF line ends", replaced(month, "\r\n", "\n"), middle + 300},
      {"saved by a spreadsheet", as_saved(month), middle + 300},
      {"a Windows-1252 line at the cut",
       as_saved(with(middle + kStep, line(label_at(middle + 300), "caf\xE9") +
                                         line(label_at(middle + 360), "\xB0"))),
       middle + 300},
      {"a line cut at the end", cut_at_end, middle, 0, 0, 1},
      {"a line cut at the end, the cut after the others", cut_at_end, last + 1},
      {"lines longer than a look about the cut",
       with(middle, padded_line(middle - 420, 10000) +
                        mismatched_line(middle - 360) +
                        padded_line(middle - 240, 10000) +
                        mismatched_line(middle - 120)),
       middle - 300, 1},
      {"undated lines about the cut", undated, middle - 300, 0, 150},
      {"a file shorter than a look", header + lines_from(first, 5, kStep),
       first + 2 * kStep},
  };
  for (const Case& c : cases) {
    // The whole read is the reference, so a case states only the counts of lines left out.
    const std::vector<Seen> expected = whole_since(c.text, c.since);
    const ReadResult since = read_since(c.text, c.since);
    EXPECT_EQ(since.seen.size(), expected.size()) << c.name;
    EXPECT_TRUE(since.seen == expected) << c.name;
    EXPECT_EQ(since.counts.observations, expected.size()) << c.name;
    EXPECT_EQ(since.counts.mismatched, c.mismatched) << c.name;
    EXPECT_EQ(since.counts.bad_date, c.bad_date) << c.name;
    EXPECT_EQ(since.counts.cut, c.cut) << c.name;
  }
  // These two are checked against plain numbers, which guards against both reads losing the same
  // lines.
  EXPECT_EQ(read_since(month, first - 86400).counts.observations, kCount);
  EXPECT_EQ(read_since(month, last + 1).seen.size(), 0u);

  // A day before the end costs a few looks and that day's lines, not the
  // month.
  const TestFile file(month);
  Collector collector;
  const std::uint64_t before = bytes_read();
  read_monthly_file_since(file.path(), {&collector}, last - 86400);
  // A day is about one part in 31 of the month, so a quarter leaves room for the looks and the
  // header, but not for reading the file through.
  EXPECT_LT(bytes_read() - before, month.size() / 4);
  // A day of 144 intervals with the line at each end of it: 145 lines.
  EXPECT_EQ(collector.seen.size(), 145u);
  // The header is read even when the cut lies far from it, as the lines could not be understood
  // without it.
  EXPECT_EQ(collector.layout().columns.size(), 8u);
}

// Read from a cut on the day the clocks go back, the hour written twice is
// placed as a whole read places it, its second pass an hour after the first.
TEST(ReportRecentLines, TheHourWrittenTwiceIsPlacedAsInAWholeRead) {
  const std::int64_t sunday = 1792886400;  // 2026-10-25 00:00 UTC
  // A line a minute, a few to a look.
  const std::string text =
      small_header() + lines_from(sunday - 6 * 3600, 12 * 60, 60, 1000);
  // The cuts fall before the repeated hour, in its first pass, on its last minute (3540), at the
  // start of its second pass (3600), within that pass and after it. A label alone does not say
  // which pass it belongs to, so a read that starts in the second one must still place it an hour
  // later.
  for (const std::int64_t since :
       {sunday - 3600, sunday, sunday + 1200, sunday + 3540, sunday + 3600,
        sunday + 4200, sunday + 4800, sunday + 6000, sunday + 7140,
        sunday + 7200, sunday + 9000}) {
    const std::vector<Seen> expected = whole_since(text, since);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(read_since(text, since).seen == expected) << since - sunday;
  }
}

// A clock set back writes lines out of order: the cut found may come after
// some that a whole read hands on, those within the time set back of the cut,
// and the lines handed on are the end of a whole read's.
TEST(ReportRecentLines, AClockSetBackCostsAtMostTheTimeItWentBack) {
  const std::int64_t first = 1793487600;  // 01/11/2026 00:00 local
  constexpr std::int64_t kStep = 600;
  constexpr std::int64_t kBack = 3 * 3600;
  constexpr std::size_t kHalf = 720;
  // 720 lines of ten minutes are five days. The second half starts three hours before the first
  // one ended, so 18 local times are written twice.
  const std::int64_t set_back = first + kHalf * kStep;
  const std::string header = small_header();
  const std::string text = header + lines_from(first, kHalf, kStep) +
                           lines_from(set_back - kBack, kHalf, kStep);
  const std::vector<Seen> whole = read_text(text).seen;
  for (const std::int64_t since :
       {set_back - kBack - kStep, set_back - kBack, set_back - kBack / 2,
        set_back - kStep, set_back, set_back + kBack / 2, set_back + kBack}) {
    const std::vector<Seen> expected = whole_since(text, since);
    const std::vector<Seen> seen = read_since(text, since).seen;
    ASSERT_LE(seen.size(), expected.size()) << since - set_back;
    // Comparing from the end proves that the shorter read is the tail of the longer one, with no
    // row missing in between.
    EXPECT_TRUE(std::equal(seen.rbegin(), seen.rend(), expected.rbegin()))
        << since - set_back;
    // The rows that the whole read has and the other lacks are the first ones of `expected`, and
    // each must lie within three hours of the cut.
    for (std::size_t i = 0; i < expected.size() - seen.size(); ++i) {
      EXPECT_LT(std::abs(expected[i].instant - since), kBack)
          << since - set_back;
    }
  }
  // Lines in no order at all: the read ends, with the end of a whole read's.
  std::vector<std::string> lines;
  // 7919 shares no factor with 1440, so i * 7919 % 1440 takes each value from 0 to 1439 once: the
  // same times as an ordered file, in a scattered order.
  for (std::size_t i = 0; i < 2 * kHalf; ++i) {
    lines.push_back(line(label_at(
        first + static_cast<std::int64_t>(i * 7919 % (2 * kHalf)) * kStep)));
  }
  std::string shuffled = header;
  for (const std::string& text_line : lines) shuffled += text_line;
  const std::vector<Seen> all = read_text(shuffled).seen;
  // The last cut, ten days after `first`, is 600 seconds past the latest line. No row can then
  // satisfy the check on the front one, so that read must hand on nothing.
  for (const std::int64_t since : {first, set_back, first + 864000}) {
    const std::vector<Seen> seen = read_since(shuffled, since).seen;
    ASSERT_LE(seen.size(), all.size());
    EXPECT_TRUE(std::equal(seen.rbegin(), seen.rend(), all.rbegin()));
    if (!seen.empty()) {
      EXPECT_GE(seen.front().instant, since);
    }
  }
}

TEST(ReportRecentLines, TheLastLinesMomentIsReadFromTheFilesEnd) {
  const std::int64_t sunday = 1792886400;  // 2026-10-25 00:00 UTC
  const std::string header = small_header();
  const std::string day = header + lines_from(sunday - 86400, 144, 600);
  const std::string whole_line = line(label_at(sunday));
  std::string undated;
  // Each turn adds a line whose day is "xx" and a blank line, so the search back from the end has
  // to pass 600 lines without a date.
  for (int i = 0; i < 300; ++i) undated += "xx" + whole_line.substr(2) + "\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::int64_t> instant;
  };
  // `day` ends at sunday - 86400 + 143 * 600 = sunday - 600. A last line that lacks its line end
  // does not count, whole or not, so the one before it answers. For the hour written twice, 15
  // lines from sunday - 3600 end at sunday + 4800, a local 02:20 that is only known as the second
  // pass from the lines before it.
  const Case cases[] = {
      {"an empty file", "", std::nullopt},
      {"a header only", header, std::nullopt},
      {"a header saved by a spreadsheet only", as_saved(header), std::nullopt},
      {"lines", day, sunday - 600},
      {"LF line ends", replaced(day, "\r\n", "\n"), sunday - 600},
      {"the last line without its line end",
       day + whole_line.substr(0, whole_line.size() - 2), sunday - 600},
      {"a cut line longer than a look", day + std::string(10000, '1'),
       sunday - 600},
      {"undated lines after the last, more than a look", day + undated,
       sunday - 600},
      {"a last line longer than a look",
       day + line(label_at(sunday), std::string(10000, ' ') + "1.5"), sunday},
      {"the last line in the second pass of the hour written twice",
       header + lines_from(sunday - 3600, 15, 600), sunday + 4800},
      {"only lines of the hour written twice",
       header + lines_from(sunday + 1800, 5, 600), sunday + 4200},
  };
  for (const Case& c : cases) {
    const TestFile file(c.text);
    EXPECT_EQ(last_observation_instant(file.path()), c.instant) << c.name;
    // A whole read refuses a text without a header, so the empty file has nothing to be compared
    // with.
    if (c.text.empty()) continue;
    const std::vector<Seen> seen = read_text(c.text).seen;
    // The moment found from the end must be that of the last row of a whole read, and no value
    // where that read has no rows.
    EXPECT_EQ(c.instant,
              seen.empty() ? std::nullopt : std::optional(seen.back().instant))
        << c.name;
  }
  // A file that cannot be opened is an error, unlike one that opens and has no observation, which
  // gives no value.
  EXPECT_THROW(last_observation_instant(::testing::TempDir() + "none"),
               IoError);
}

}  // namespace
}  // namespace ventrelle::report
