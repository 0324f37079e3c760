// Faults found while fuzzing the response reader and the recording code
// (fuzz/), and those kept among the fuzz targets' inputs, as tests of the
// fixed behaviour, with the fuzz targets' own checks on inputs small enough
// to try exhaustively.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "report/month/corrections.h"
#include "station/http_response.h"
#include "support/response_pieces.h"

namespace ventrelle {
namespace {

using test_support::pieces_of;
using test_support::read_in_pieces;

struct EndlessRow {
  const char* name;
  const char* start;  // the answer up to the part that never ends
  char filler;
};

void PrintTo(const EndlessRow& row, std::ostream* out) { *out << row.name; }

class ResponseReaderRegression : public ::testing::TestWithParam<EndlessRow> {};

// The parser bounds the head but neither a chunk-size line nor the trailer,
// so a peer sending either without end made the program hold it all.
TEST_P(ResponseReaderRegression, UnendingChunkLineFailsOnceOverHeadLimit) {
  const EndlessRow& row = GetParam();
  ResponseReader reader;
  const std::string piece(1024, row.filler);
  std::optional<std::string> failure;
  std::size_t fed = 0;
  try {
    reader.feed(row.start);
    for (; fed < 2 * kResponseHeadLimit; fed += piece.size())
      reader.feed(piece);
  } catch (const RequestError& error) {
    failure = error.message();
  }
  EXPECT_EQ(failure, kReadError);
  EXPECT_GT(fed, kResponseHeadLimit - 2 * piece.size());
  EXPECT_LE(fed, kResponseHeadLimit + piece.size());
}

INSTANTIATE_TEST_SUITE_P(
    ResponseReaderRegression, ResponseReaderRegression,
    ::testing::Values(EndlessRow{"ChunkExtension",
                                 "HTTP/1.1 200 OK\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n"
                                 "5;name=",
                                 'x'},
                      EndlessRow{"ChunkSizeDigits",
                                 "HTTP/1.1 200 OK\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n"
                                 "5\r\nhello\r\n",
                                 '0'},
                      EndlessRow{"Trailer",
                                 "HTTP/1.1 200 OK\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n"
                                 "5\r\nhello\r\n0\r\nX-Trailer: ",
                                 't'}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ResponseReaderRegression, LongChunkedBodyIsNotHeldAsPending) {
  const std::string data(3 * kResponseHeadLimit, 'd');
  const std::string answer =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n30000\r\n" + data +
      "\r\n0\r\n\r\n";
  EXPECT_EQ(read_in_pieces(pieces_of(answer, 1000)), "body: " + data);
}

struct SplitRow {
  const char* name;
  std::string answer;
  std::string expected;  // "body: " and the body, or the failure message
};

void PrintTo(const SplitRow& row, std::ostream* out) { *out << row.name; }

class ResponseReaderSplitRegression
    : public ::testing::TestWithParam<SplitRow> {};

// The outcome depends only on the bytes, not on how the reads cut them: the
// fuzz target's own check, here for every cut into two and three pieces.
TEST_P(ResponseReaderSplitRegression, SameOutcomeWhereverTheReadsCut) {
  const SplitRow& row = GetParam();
  test_support::expect_outcome_however_split(row.answer, row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ResponseReaderSplitRegression, ResponseReaderSplitRegression,
    ::testing::Values(
        SplitRow{"BareLfHeadChunkedWithTrailer",
                 "HTTP/1.1 200 OK\nTRANSFER-encoding: Chunked\r\n\n"
                 "4;ext=1\r\n{\"da\r\n7\r\nta\":{}}\r\n0\r\nTrailer: x\r\n\r\n",
                 "body: {\"data\":{}}"},
        SplitRow{"ContentLengthThenMore",
                 "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef",
                 "body: abc"},
        SplitRow{"CutShortInChunk",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "10\r\n{\"data\":",
                 "body: {\"data\":"},
        SplitRow{"UntilClose", "HTTP/1.0 200\n\n{}\r\n\r\n",
                 "body: {}\r\n\r\n"},
        SplitRow{"NotFound",
                 "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno",
                 "Unexpected response status code: 404"},
        SplitRow{"BadChunk",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "zz\r\nhello\r\n0\r\n\r\n",
                 kReadError},
        SplitRow{"HeadNeverEnds", "HTTP/1.1 200 OK\r\nServer: x\r\n",
                 kReadError}),
    [](const auto& test) { return std::string(test.param.name); });

// A line of the corrections holding a control character alone was read as
// a correction of no words, and its date taken from none.
TEST(UserFilesRegression, ALineOfControlsAloneIsBlank) {
  const report::Corrections read = report::parse_corrections("\f\n\x1b\r\n");
  EXPECT_TRUE(read.lines.empty());
  EXPECT_TRUE(read.errors.empty());
}

}  // namespace
}  // namespace ventrelle
