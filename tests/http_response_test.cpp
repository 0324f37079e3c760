// The response reader on every kind of answer, fed without a socket and
// however the reads cut it.

#include "station/http_response.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/fake_gateway.h"
#include "support/response_pieces.h"

namespace ventrelle {
namespace {

using test_support::bytes_of;
using test_support::chunked;
using test_support::close_delimited;
using test_support::StreamEnd;
using test_support::with_content_length;

const std::string kDocument =
    R"({"data":{"did":"001D0A","ts":1700000000,"conditions":[]},"error":null})";

// Line ends of every kind and an empty line, which must reach the caller as
// sent.
std::string patterned_body(std::size_t size) {
  std::string body;
  while (body.size() < size) {
    body += "line " + std::to_string(body.size()) + "\n\r\n\r\n\n";
  }
  // The loop stops at or past the requested size, so this only ever cuts and never pads with NULs.
  body.resize(size);
  return body;
}

// One complete answer, head included, as the raw bytes a peer would send, with the single outcome
// it must lead to.
struct AnswerRow {
  const char* name;
  std::string answer;
  std::string expected;  // "body: " and the body, or the failure message
  // How the stream ends once the answer's bytes are used up. It matters when bytes are still owed:
  // with a Content-Length of 10 and only "hello" received, kClose yields "body: hello" and kReset
  // yields the read error. A body read until close is accepted with either ending.
  StreamEnd end = StreamEnd::kClose;
};

void PrintTo(const AnswerRow& row, std::ostream* out) { *out << row.name; }

class ResponseReaderAnswer : public ::testing::TestWithParam<AnswerRow> {};

// The same text is expected for every way the helper cuts the answer, so results must not depend
// on a line end, a chunk size or a status word arriving in one read.
TEST_P(ResponseReaderAnswer, GivesBodyOrFailureHoweverSplit) {
  const AnswerRow& row = GetParam();
  test_support::expect_outcome_however_split(row.answer, row.expected, row.end);
}

// Names need to be unique only within one instantiation. MidChunk and MidContentLength appear in
// two of them and are told apart by the instantiation's prefix.
auto row_name = [](const auto& info) { return std::string(info.param.name); };

// Chunked framing beats Content-Length, which beats reading until close. Header names and the
// value "chunked" match in any case, and lines may end in a bare LF. A misspelt name is ignored,
// so that body runs to the close, yet "Content-Length : 2" with a space before the colon still
// counts and cuts "{}tail" to "{}". In ChunkLinesEndedByBareLf, size 4 takes "a\nb\n", and size 3,
// its extension ignored, takes "\r\r\n"; the line ends after the data and the trailer stay out of
// the body.
INSTANTIATE_TEST_SUITE_P(
    ResponseFraming, ResponseReaderAnswer,
    ::testing::Values(
        AnswerRow{"UntilClose", bytes_of(close_delimited(kDocument)),
                  "body: " + kDocument},
        AnswerRow{"ContentLength", bytes_of(with_content_length(kDocument)),
                  "body: " + kDocument},
        AnswerRow{"Chunked", bytes_of(chunked(kDocument, 7)),
                  "body: " + kDocument},
        AnswerRow{"LargeUntilClose",
                  bytes_of(close_delimited(patterned_body(300000))),
                  "body: " + patterned_body(300000)},
        AnswerRow{"LargeChunked",
                  bytes_of(chunked(patterned_body(300000), 50000)),
                  "body: " + patterned_body(300000)},
        AnswerRow{"EmptyByContentLength", bytes_of(with_content_length("")),
                  "body: "},
        AnswerRow{"ContentLengthStopsReading",
                  "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n"
                  "abcdef",
                  "body: abc"},
        AnswerRow{"BareLfHeadOddNamesChunked",
                  "HTTP/1.1 200 OK\n"
                  "Conent-Type: application/json\n"
                  "TRANSFER-encoding: Chunked\r\n"
                  "\n"
                  "4\r\na\nb\n\r\n0\r\n\r\n",
                  "body: a\nb\n"},
        AnswerRow{"BareLfHeadMisspeltLengthReadsToClose",
                  "HTTP/1.1 200 OK\n"
                  "Contnt-Length: 3\n"
                  "\n"
                  "x\r\ny\n\nz",
                  "body: x\r\ny\n\nz"},
        AnswerRow{"LowerCaseLengthMixedLineEnds",
                  "HTTP/1.1 200 OK\r\n"
                  "content-length: 5\n"
                  "\r\n"
                  "hello, and more",
                  "body: hello"},
        AnswerRow{"Http10WithoutReason", "HTTP/1.0 200\r\n\r\n{}", "body: {}"},
        AnswerRow{"MalformedHeaderLinesLeftOut",
                  "HTTP/1.1 200 OK\r\n"
                  "broken line\r\n"
                  "Bad Name: x\r\n"
                  "Content-Length : 2\r\n"
                  "\r\n"
                  "{}tail",
                  "body: {}"},
        AnswerRow{"ChunkLinesEndedByBareLf",
                  "HTTP/1.1 200 OK\n"
                  "Transfer-Encoding: chunked\n\n"
                  "4\na\nb\n\n"
                  "3;x=1\r\n\r\r\n\n"
                  "0\nX-Trailer: t\n\n",
                  "body: a\nb\n\r\r\n"},
        AnswerRow{"ChunkedWinsOverContentLength",
                  "HTTP/1.1 200 OK\r\n"
                  "Content-Length: 1\r\n"
                  "Transfer-Encoding: Chunked\r\n"
                  "\r\n"
                  "2\r\n{}\r\n0\r\n\r\n",
                  "body: {}"}),
    row_name);

// An orderly close inside the body is no failure: what has arrived is returned. Of a 6-byte chunk
// holding only "wor", those three bytes are kept and "hellowor" results. A chunk size whose line
// is unfinished, like the lone "1", adds nothing. The rows in ResponseReset that stop at the same
// points expect the read error instead.
INSTANTIATE_TEST_SUITE_P(
    ResponseCutShort, ResponseReaderAnswer,
    ::testing::Values(AnswerRow{"MidContentLength",
                                "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"
                                "hello",
                                "body: hello"},
                      AnswerRow{"MidChunk",
                                "HTTP/1.1 200 OK\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n"
                                "5\r\nhello\r\n6\r\nwor",
                                "body: hellowor"},
                      AnswerRow{"MidChunkSize",
                                "HTTP/1.1 200 OK\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n"
                                "5\r\nhello\r\n1",
                                "body: hello"},
                      AnswerRow{"BeforeLastChunk",
                                "HTTP/1.1 200 OK\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n"
                                "5\r\nhello\r\n",
                                "body: hello"}),
    row_name);

// Only the exact text 200 is accepted, so 204 and 0200 both fail. The first word is checked before
// the code and is case-sensitive. A code made up of digits is "Unexpected", while one with other
// characters, or none at all, is "Invalid". Codes are handled as text: a hundred sevens overflow
// nothing and are reported as 64 of them followed by an ellipsis, whose UTF-8 bytes are E2 80 A6.
// The quoted first word is cut the same way, and control bytes, 7F included, are shown as \x
// escapes.
INSTANTIATE_TEST_SUITE_P(
    ResponseStatus, ResponseReaderAnswer,
    ::testing::Values(
        AnswerRow{"NotFound",
                  "HTTP/1.1 404 Not Found\r\n"
                  "Content-Length: 9\r\n\r\nnot found",
                  "Unexpected response status code: 404"},
        AnswerRow{"MovedPermanently",
                  "HTTP/1.1 301 Moved Permanently\r\n"
                  "Location: http://127.0.0.1/elsewhere\r\n"
                  "Content-Length: 0\r\n\r\n",
                  "Unexpected response status code: 301"},
        AnswerRow{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n",
                  "Unexpected response status code: 204"},
        AnswerRow{"SshBanner", "SSH-2.0-OpenSSH_9.2p1 Debian\r\n",
                  "Invalid protocol version in response: "
                  "\"SSH-2.0-OpenSSH_9.2p1\""},
        AnswerRow{"Html", "<!DOCTYPE html>\n<html><body>hi</body></html>",
                  "Invalid protocol version in response: \"<!DOCTYPE\""},
        AnswerRow{"LowerCaseVersion", "http/1.1 200 OK\r\n\r\n{}",
                  "Invalid protocol version in response: \"http/1.1\""},
        AnswerRow{"LongWordCut", std::string(100, 'W') + "\r\n",
                  "Invalid protocol version in response: \"" +
                      std::string(64, 'W') + "\xE2\x80\xA6\""},
        AnswerRow{"EscapesInWord", "\x1B]0;title\x07 \r\n",
                  "Invalid protocol version in response: "
                  "\"\\x1B]0;title\\x07\""},
        AnswerRow{"ShortLine", "OK\n",
                  "Invalid protocol version in response: \"OK\""},
        AnswerRow{"WordsSwapped", "HTTP/1.1 OK 200\r\n\r\n",
                  "Invalid response status code: OK"},
        AnswerRow{"NotANumber", "HTTP/1.1 2x0 OK\r\n\r\n{}",
                  "Invalid response status code: 2x0"},
        AnswerRow{"EscapesAsCode", "HTTP/1.1 \x1B[2J\x1B[1;1H\x7F OK\r\n\r\n",
                  "Invalid response status code: \\x1B[2J\\x1B[1;1H\\x7F"},
        AnswerRow{"LongCodeCut",
                  "HTTP/1.1 " + std::string(100, '7') + "\r\n\r\n",
                  "Unexpected response status code: " + std::string(64, '7') +
                      "\xE2\x80\xA6"},
        // The code as received, not the number it stands for.
        AnswerRow{"LeadingZeroCode", "HTTP/1.1 0200 OK\r\n\r\n{}",
                  "Unexpected response status code: 0200"},
        AnswerRow{"LeadingZeroThreeDigits", "HTTP/1.1 020 OK\r\n\r\n{}",
                  "Unexpected response status code: 020"},
        AnswerRow{"NoCode", "HTTP/1.1\r\n\r\n{}",
                  "Invalid response status code: "}),
    row_name);

// A close before the head is complete is a failure, unlike a close inside the body. A chunk size
// that is not hexadecimal fails even though a well-formed last chunk follows. Sizes are bounded
// too: a header of 70 KiB and a body of 9 MiB are refused, and an announced length of 9000000 is
// refused although just two bytes follow, so the number itself is checked. The 300000-byte bodies
// in ResponseFraming must stay below the limit. TwoDigitCode differs from its neighbours: the head
// is readable, so the status is what gets reported.
INSTANTIATE_TEST_SUITE_P(
    ResponseUnreadable, ResponseReaderAnswer,
    ::testing::Values(
        AnswerRow{"Nothing", "", kReadError},
        AnswerRow{"HeadCutShort", "HTTP/1.1 200 OK\r\nContent-Type: appl",
                  kReadError},
        AnswerRow{"BadChunkSize",
                  "HTTP/1.1 200 OK\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n"
                  "zz\r\nhello\r\n0\r\n\r\n",
                  kReadError},
        AnswerRow{"TwoDigitCode", "HTTP/1.1 20 OK\r\n\r\n{}",
                  "Unexpected response status code: 20"},
        AnswerRow{"HeadOverLimit",
                  "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(70 * 1024, 'p') +
                      "\r\n\r\n{}",
                  kReadError},
        AnswerRow{"ContentLengthOverLimit",
                  "HTTP/1.1 200 OK\r\n"
                  "Content-Length: 9000000\r\n\r\n{}",
                  kReadError},
        AnswerRow{"BodyUntilCloseOverLimit",
                  bytes_of(close_delimited(std::string(9 * 1024 * 1024, 'b'))),
                  kReadError}),
    row_name);

// A peer that leaves the request unread makes its kernel reset the
// connection after the answer.
INSTANTIATE_TEST_SUITE_P(
    ResponseReset, ResponseReaderAnswer,
    ::testing::Values(
        AnswerRow{"EndsBodyUntilClose", bytes_of(close_delimited(kDocument)),
                  "body: " + kDocument, StreamEnd::kReset},
        AnswerRow{"EndsEmptyBodyUntilClose", "HTTP/1.0 200 OK\r\n\r\n",
                  "body: ", StreamEnd::kReset},
        AnswerRow{"AfterWholeContentLength",
                  bytes_of(with_content_length(kDocument)),
                  "body: " + kDocument, StreamEnd::kReset},
        AnswerRow{"AfterLastChunk", bytes_of(chunked(kDocument, 7)),
                  "body: " + kDocument, StreamEnd::kReset},
        AnswerRow{"MidContentLength",
                  "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello",
                  kReadError, StreamEnd::kReset},
        AnswerRow{"MidChunk",
                  "HTTP/1.1 200 OK\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n"
                  "5\r\nhello\r\n6\r\nwor",
                  kReadError, StreamEnd::kReset},
        AnswerRow{"InHead", "HTTP/1.1 200 OK\r\nContent-Type: appl", kReadError,
                  StreamEnd::kReset},
        AnswerRow{"BeforeAnyByte", "", kReadError, StreamEnd::kReset}),
    row_name);

}  // namespace
}  // namespace ventrelle
