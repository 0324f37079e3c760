// Every way the gateway or the machine can fail a run, with the outcome the
// recorder must give and what it may do to the monthly file: nothing at all,
// unless a line is recorded.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "support/fake_gateway.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// In a recording run the first three exit with 0 and differ only in what is printed: nothing, a
// network message on the error stream, or a read error on the output. Only kFailureReport gives a
// non-zero status. The set-up test asks only whether the outcome is kRecorded.
enum class Outcome { kRecorded, kQuiet, kReadError, kFailureReport };

// How long a run takes: at least `from`, less than `below`.
struct Duration {
  std::chrono::milliseconds from;
  std::chrono::milliseconds below;
};

// What a run's time is held to, in the recording run and in the address
// test: for a fault that only a time-out ends, the program's wait, which the
// peer measures from the last byte it sent to the close it receives; for a
// cost, the program's processor time. Neither holds the program's start nor
// the time others took the processors from it, which a loaded machine
// stretches without bound.
struct TimeBound {
  enum class Of { kWait, kWork };
  Duration recording;
  Duration probe;
  Of of;
};

// Whatever answers (or does not answer) at the configured address.
struct Peer {
  // Owned here so that the peer lasts as long as the test's Peer variable. Both pointers are null
  // for a refused address, where nothing may be listening.
  std::unique_ptr<FakeGateway> gateway;
  std::unique_ptr<UnansweredListener> unanswered;
  // Host and port, as written to the configuration file or typed in during set-up. It also
  // replaces the {address} mark in expected messages.
  std::string address;
  // Why the Windows program cannot be tested with this peer under Wine.
  const char* not_under_wine = nullptr;
};

// The table fills these members by position, so a new one belongs at the end, with a default.
struct Fault {
  const char* name;
  // A function rather than a Peer, because each test needs a peer of its own, started when it
  // runs. It also keeps Fault copyable, which the parameter list needs and a Peer with its
  // unique_ptr members is not.
  std::function<Peer()> peer;
  Outcome outcome;
  // kQuiet: the request failure's message; kFailureReport: the report's
  // message line, or empty where any message will do.
  std::string message;
  // The address test accepts the gateway although the recording then fails.
  bool probe_accepts = false;
  // Run with no monthly file yet instead of an existing one.
  bool new_file = false;
  // Without a value no run time is checked at all.
  std::optional<TimeBound> time_bound = std::nullopt;
};

// Some table entries call this while kFaults is being built, so the fixture must be readable
// before main() starts. Others call it from a lambda, when their peer is started.
std::string document() {
  return read_file(std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json");
}

// Turns a recipe for a script into a recipe for a peer. The script is made anew on each call, so
// the recording test and the set-up test never share a gateway.
std::function<Peer()> serving(std::function<Script()> script) {
  // Captured by value, because the returned function outlives this call and its parameter.
  return [script] {
    Peer peer;
    peer.gateway = std::make_unique<FakeGateway>(script());
    peer.address = peer.gateway->address();
    return peer;
  };
}

// The text may hold NUL bytes: it stays a std::string with its own length all the way, as
// NulAfterDocument needs.
std::function<Peer()> body(std::string text) {
  return serving([text] { return close_delimited(text); });
}

Peer refusing() {
  std::uint16_t port;
  {
    // Serves only to find a port number. The gateway is destroyed at the end of this block, so
    // nothing listens there by the time the program connects.
    FakeGateway gone(raw(""));
    port = gone.port();
  }
  return {nullptr, nullptr, "127.0.0.1:" + std::to_string(port)};
}

// Whether connections really stay unanswered depends on the machine. start_peer() asks the
// listener and has the test skipped if they do not.
Peer unanswering() {
  Peer peer;
  peer.unanswered = std::make_unique<UnansweredListener>();
  peer.address = "127.0.0.1:" + std::to_string(peer.unanswered->port());
  return peer;
}

// The head of the answer carries no pause and every piece of the body carries the full one. Three
// pieces at 900 ms come to 2.7 s, under both time limits, while a single pause of 5500 ms exceeds
// even the five seconds of a recording.
Script in_pieces(const std::string& text, std::chrono::milliseconds pause,
                 int pieces) {
  Script script;
  script.chunks.push_back({0ms, "HTTP/1.1 200 OK\r\n\r\n"});
  // The added 1 keeps the number of pieces within the one asked for and the step above zero,
  // without which the loop would not end. Ten bytes in three pieces give a size of 4 and so pieces
  // of 4, 4 and 2 bytes.
  const std::size_t size = text.size() / static_cast<std::size_t>(pieces) + 1;
  for (std::size_t at = 0; at < text.size(); at += size) {
    script.chunks.push_back({pause, text.substr(at, size)});
  }
  return script;
}

Script silent() {
  Script script;
  script.then_stall = true;
  return script;
}

// Part of the answer, then nothing until the client gives up.
Script stalled_mid_body() {
  Script script = raw("HTTP/1.1 200 OK\r\n\r\n" + document().substr(0, 700));
  script.then_stall = true;
  return script;
}

// The answer is sent without reading the request, so the peer's kernel
// resets the connection after it.
Script unread(Script script) {
  script.leave_request_unread = true;
  return script;
}

// Every line end of the framing is a bare LF: status line, header, chunk sizes and chunk ends. The
// document within the chunks is sent unchanged.
Script bare_lf_chunked(const std::string& text) {
  Script script = raw("HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n");
  for (std::size_t at = 0; at < text.size(); at += 1000) {
    const std::string piece = text.substr(at, 1000);
    // Room for the 16 hex digits of a 64-bit size, the line feed and the closing NUL, 18 bytes in
    // all. A full piece of 1000 bytes gives "3e8".
    char size[24];
    std::snprintf(size, sizeof size, "%zx\n", piece.size());
    script.chunks.push_back({0ms, size + piece + "\n"});
  }
  // The chunk of size zero and the empty line after it end the body. Without them the answer would
  // count as cut short.
  script.chunks.push_back({0ms, "0\n\n"});
  return script;
}

// A NUL after the host name, which the resolver would cut the name at.
Peer nul_in_address() {
  // A real gateway serves a good document on this port, so a program that cut the name at the NUL
  // would reach it and record a line instead of failing.
  Peer peer = serving([] { return close_delimited(document()); })();
  // Built with a count because appending the literal "\0" would add nothing: it reads as an empty
  // C string.
  peer.address = "127.0.0.1" + std::string(1, '\0') + ":" +
                 std::to_string(peer.gateway->port());
  return peer;
}

// The gateway's address with `before` and `after` around it.
std::function<Peer()> address_as_written(std::string before,
                                         std::string after) {
  return [before, after] {
    Peer peer = serving([] { return close_delimited(document()); })();
    peer.address = before + peer.address + after;
    return peer;
  };
}

// Promises 2286 bytes, sends at most 700 and then resets. The reset makes this a quiet read
// failure. The same bytes followed by an ordinary close, in CutShortMidBody, end in a failure
// report instead.
Peer reset_mid_body() {
  Peer peer = serving([] {
    return unread(raw("HTTP/1.1 200 OK\r\nContent-Length: 2286\r\n\r\n" +
                      document().substr(0, 700)));
  })();
  peer.not_under_wine = "Wine reports a reset as a close";
  return peer;
}

const std::string kReadFailure = "Error reading data from socket";
const std::string kNoAnswer = kReadFailure + " (pas de réponse en 5 s)";
// Five seconds for the recording, three for the address test.
const TimeBound kTimedOut{
    {4900ms, 8000ms}, {2900ms, 6000ms}, TimeBound::Of::kWait};
// For about 1 MB of document: a few milliseconds of work, where a cost that
// grew with the square of the size took minutes.
const TimeBound kLinearCost{{0ms, 5000ms}, {0ms, 5000ms}, TimeBound::Of::kWork};

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A bare member without the braces of the root object, so that an entry can place it after or
// before a large member of its own.
const std::string kSmallData =
    R"("data":{"ts":1593335885,"conditions":[{"lsid":1,)"
    R"("data_structure_type":4,"temp_in":70}]})";

// About 1 MB of members no catalogue knows, in the record the line reads by
// name after them.
std::string record_of_many_members() {
  std::string text = R"({"data":{"ts":1593335885,"conditions":[{"lsid":1,)"
                     R"("data_structure_type":1,"txid":1,)";
  // The names must differ, or the check for repeated members would end the run first. Most take 11
  // bytes, as "m12345":0, does, so 90000 of them come to about 1 MB while staying well below the
  // limit of 500000 values.
  for (int i = 0; i < 90000; ++i) text += "\"m" + std::to_string(i) + "\":0,";
  return text + R"("rain_size":2}]}})";
}

// A document of `count` indoor records.
std::string station_records(int count) {
  // The records differ in their lsid, which runs from 1 to count. Entries use 64 and 65 to stand
  // on both sides of the limit.
  std::string text = R"({"data":{"ts":1593335885,"conditions":[)";
  for (int i = 1; i <= count; ++i) {
    if (i > 1) text += ',';
    text += R"({"lsid":)" + std::to_string(i) +
            R"(,"data_structure_type":4,"temp_in":70})";
  }
  return text + "]}}";
}

const Fault kFaults[] = {
    {"Refused", refusing, Outcome::kQuiet, "Connect to {address} failed."},
    {"ConnectTimeOut", unanswering, Outcome::kQuiet,
     "Connection to {address} timed out.", false, false, kTimedOut},
    {"NeverAnswers", serving(silent), Outcome::kQuiet, kNoAnswer, false, false,
     kTimedOut},
    {"TrickleUnderTheTimeOut",
     serving([] { return in_pieces(document(), 900ms, 3); }),
     Outcome::kRecorded, ""},
    {"PauseOverTheTimeOut", serving(stalled_mid_body), Outcome::kQuiet,
     kNoAnswer, false, false, kTimedOut},
    {"NotFound", serving([] { return raw("HTTP/1.1 404 Not Found\r\n\r\n"); }),
     Outcome::kQuiet, "Unexpected response status code: 404"},
    {"Redirect", serving([] {
       return raw(
           "HTTP/1.1 301 Moved Permanently\r\nLocation: "
           "http://127.0.0.1/elsewhere\r\nContent-Length: 0\r\n\r\n");
     }),
     Outcome::kQuiet, "Unexpected response status code: 301"},
    {"ServerError", serving([] {
       return raw("HTTP/1.1 500 Internal Server Error\r\n\r\n" + document());
     }),
     Outcome::kQuiet, "Unexpected response status code: 500"},
    {"StatusLineNotHttp", serving([] { return raw("ICY 200 OK\r\n\r\n{}"); }),
     Outcome::kQuiet, "Invalid protocol version in response: \"ICY\""},
    {"StatusCodeNotANumber",
     serving([] { return raw("HTTP/1.1 OK\r\n\r\n{}"); }), Outcome::kQuiet,
     "Invalid response status code: OK"},
    {"StatusCodeWithLeadingZero",
     serving([] { return raw("HTTP/1.1 0200 OK\r\n\r\n" + document()); }),
     Outcome::kQuiet, "Unexpected response status code: 0200"},
    {"StatusLineOfEscapes",
     serving([] { return raw("HTTP/1.1 \x1B]0;owned\x07\x1B[2J OK\r\n\r\n"); }),
     Outcome::kQuiet,
     "Invalid response status code: \\x1B]0;owned\\x07\\x1B[2J"},
    {"AddressHoldingNul", nul_in_address, Outcome::kQuiet,
     "Host name resolution for \"127.0.0.1<U+0000>\" failed."},
    // As Notepad saves it "UTF-8 avec BOM", or as typed with a tab or a
    // space after it: the address is used as written, and shown so.
    {"AddressAfterByteOrderMark", address_as_written("\xEF\xBB\xBF", ""),
     Outcome::kQuiet, "Host name resolution for \"<U+FEFF>127.0.0.1\" failed."},
    {"AddressFollowedByTab", address_as_written("", "\t"), Outcome::kQuiet,
     "Host name resolution for \"{address}<U+0009>\" failed."},
    {"AddressFollowedBySpace", address_as_written("", " "), Outcome::kQuiet,
     "Host name resolution for \"{address}<U+0020>\" failed."},
    {"ChunkLinesEndedByBareLf",
     serving([] { return bare_lf_chunked(document()); }), Outcome::kRecorded,
     ""},
    {"ResetAfterBodyUntilClose",
     serving([] { return unread(close_delimited(document())); }),
     Outcome::kRecorded, ""},
    {"ResetMidContentLength", reset_mid_body, Outcome::kQuiet, kReadFailure},
    {"BadChunkSize", serving([] {
       return raw(
           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n");
     }),
     Outcome::kQuiet, kReadFailure},
    {"CutShortMidBody", serving([] {
       return raw("HTTP/1.1 200 OK\r\nContent-Length: 2286\r\n\r\n" +
                  document().substr(0, 700));
     }),
     Outcome::kFailureReport, ""},
    {"EmptyObject", body("{}"), Outcome::kReadError, ""},
    {"Null", body("null"), Outcome::kReadError, ""},
    {"Array", body("[]"), Outcome::kReadError, ""},
    {"Empty", body(""), Outcome::kReadError, ""},
    {"Blank", body(" \r\n\t"), Outcome::kReadError, ""},
    {"NumberRoot", body("42"), Outcome::kReadError, ""},
    {"DataNull", body(R"({"data":null,"error":{"code":409}})"),
     Outcome::kReadError, ""},
    {"DataArray", body(R"({"data":[1]})"), Outcome::kReadError, ""},
    {"Html", body("<!DOCTYPE html><html><body>Router</body></html>"),
     Outcome::kFailureReport, ""},
    {"TruncatedJson", body(document().substr(0, 1000)), Outcome::kFailureReport,
     ""},
    {"RepeatedMember",
     body(R"({"data":{"ts":1593335885,"conditions":[{"lsid":1,)"
          R"("data_structure_type":4,"temp_in":70,"temp_in":71}]}})"),
     Outcome::kFailureReport, R"(Duplicate object member: "temp_in")"},
    {"TimestampMissing",
     body(R"({"data":{"conditions":[{"lsid":1,"data_structure_type":4}]}})"),
     Outcome::kFailureReport, R"(Unknown object member: "ts")", true},
    {"TimestampNull",
     body(R"({"data":{"ts":null,"conditions":[{"lsid":1,)"
          R"("data_structure_type":4}]}})"),
     Outcome::kFailureReport, "Cannot convert data from Null value", true},
    {"ConditionsMissing", body(R"({"data":{"ts":1593335885}})"),
     Outcome::kFailureReport, R"(Unknown object member: "conditions")"},
    {"RainSizeNotANumber",
     body(R"({"data":{"ts":1593335885,"conditions":[{"lsid":1,)"
          R"("data_structure_type":1,"txid":1,"rain_size":"two"}]}})"),
     Outcome::kFailureReport, R"("two" is an invalid integer)", true},
    {"DirectionOutOfRange",
     body(R"({"data":{"ts":1593335885,"conditions":[{"lsid":1,)"
          R"("data_structure_type":1,"txid":1,"rain_size":2,)"
          R"("wind_dir_last":1e10}]}})"),
     Outcome::kFailureReport, "Value out of integer range", true},
    {"RecordWithoutLsid",
     body(R"({"data":{"ts":1593335885,"conditions":[)"
          R"({"data_structure_type":4,"temp_in":70}]}})"),
     Outcome::kFailureReport, R"(Unknown object member: "lsid")", true, true},
    // A name is judged within its own object only.
    {"RepeatedNameAroundANestedObject",
     body(R"({"data":{"ts":1593335885,"conditions":[]},)"
          R"("data":{"ts":1593335885,"conditions":[]}})"),
     Outcome::kFailureReport, R"(Duplicate object member: "data")"},
    {"NameOfARecordAgainInItsParent",
     body(R"({"data":{"conditions":[{"lsid":1,"data_structure_type":4,)"
          R"("ts":5,"temp_in":70}],"ts":1593335885}})"),
     Outcome::kRecorded, ""},
    {"NulAfterDocument", body(document() + std::string("\0 garbage", 9)),
     Outcome::kFailureReport, ""},
    {"WhitespaceAfterDocument", body(document() + " \r\n\t \r\n"),
     Outcome::kRecorded, ""},
    {"NestedTooDeep",
     body("{" + kSmallData + ",\"x\":" + repeated("[", 64) + repeated("]", 64) +
          "}"),
     Outcome::kFailureReport, "Document nested deeper than 64 levels"},
    {"LsidPastSigned64Bits",
     body(R"({"data":{"ts":1593335885,"conditions":[)"
          R"({"lsid":18446744073709551615,"data_structure_type":4}]}})"),
     Outcome::kFailureReport, "Value out of integer range", true, true},
    {"TimestampPastSigned64Bits",
     body(R"({"data":{"ts":18446744073709551615,"conditions":[)"
          R"({"lsid":1,"data_structure_type":4}]}})"),
     Outcome::kFailureReport, "Value out of integer range", true},
    {"TimestampAfterYear9999",
     body(R"({"data":{"ts":253402297200,"conditions":[)"
          R"({"lsid":1,"data_structure_type":4}]}})"),
     Outcome::kFailureReport,
     "Timestamp 253402297200 is outside years 1 to 9999", true},
    // About 1 MB each in the shapes whose cost once grew with the square of
    // their size.
    {"MegabyteOfEmptyObjects",
     body("{\"x\":[" + repeated("{},", 350000) + "{}]," + kSmallData + "}"),
     Outcome::kRecorded, "", false, false, kLinearCost},
    {"MegabyteOfMembersInARecord", body(record_of_many_members()),
     Outcome::kRecorded, "", false, false, kLinearCost},
    {"MegabyteOfNesting", body(repeated("{\"\":", 250000)),
     Outcome::kFailureReport, "Document nested deeper than 64 levels", false,
     false, kLinearCost},
    {"MoreValuesThanKept",
     body("{\"x\":[" + repeated("0,", 500000) + "0]," + kSmallData + "}"),
     Outcome::kFailureReport, "Document holding more than 500000 values", false,
     false, kLinearCost},
    // No gateway holds as many; their lines would grow without bound.
    {"MoreStationRecordsThanAGatewayHolds", body(station_records(65)),
     Outcome::kFailureReport, "Document holding more than 64 station records"},
    {"AsManyStationRecordsAsAllowed", body(station_records(64)),
     Outcome::kRecorded, ""},
    {"ReadingWithControlBytes",
     body(R"({"data":{"ts":1593335885,"conditions":[{"lsid":1,)"
          R"("data_structure_type":4,"temp_in":"\u001b[2J\u0000\u007f;x",)"
          R"("hum_in":40}]}})"),
     Outcome::kRecorded, ""},
    {"ReadingHoldingAnObject",
     body(R"({"data":{"ts":1593335885,"conditions":[{"lsid":1,)"
          R"("data_structure_type":4,"temp_in":{"value":70},"hum_in":40}]}})"),
     Outcome::kRecorded, ""},
};

// GoogleTest finds this by its name and the parameter's type, and so prints the fault's name
// instead of the raw bytes of the struct.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

// The lower bound matters as much as the upper: it catches a run that failed at once for another
// reason instead of waiting for its time-out.
void expect_within(std::chrono::milliseconds elapsed, const Duration& bound) {
  EXPECT_GE(elapsed.count(), bound.from.count());
  EXPECT_LT(elapsed.count(), bound.below.count());
}

// Far above any start of the program, far below the system's own connect
// time-out (21 s on Windows, about two minutes on Linux).
constexpr std::chrono::milliseconds kBelowTheSystemsTimeOut = 20s;

// A peer that never accepts receives nothing: the run's length, start
// included, then bounds the wait from below, and from above only far off.
void expect_run_time(const Peer& peer, const RunResult& run,
                     const TimeBound& bound, const Duration& of_this_run) {
  if (bound.of == TimeBound::Of::kWork) {
    expect_within(run.processor_time, of_this_run);
    return;
  }
  EXPECT_GE(run.elapsed.count(), of_this_run.from.count());
  if (peer.gateway) {
    const auto waits = peer.gateway->waits_before_close(1);
    ASSERT_EQ(waits.size(), 1u);
    expect_within(waits.front(), of_this_run);
  } else {
    EXPECT_LT(run.elapsed.count(), kBelowTheSystemsTimeOut.count());
  }
}

std::string with_address(std::string text, const std::string& address) {
  const std::string mark = "{address}";
  if (const auto at = text.find(mark); at != std::string::npos) {
    text.replace(at, mark.size(), address);
  }
  return text;
}

class Faults : public ::testing::TestWithParam<Fault> {
 protected:
  // GTEST_SKIP returns without a value, so it cannot be used in a function that returns a Peer.
  // The reason is left in skip_ instead, and each test must look at it before going on.
  Peer start_peer() {
    Peer peer = GetParam().peer();
    if (peer.unanswered && !peer.unanswered->filled()) {
      skip_ = "loopback connections here are always answered";
    }
    if (peer.not_under_wine && testing_windows_build()) {
      skip_ = peer.not_under_wine;
    }
    return peer;
  }
  // Null means that the test can run. It points to string literals only, so nothing has to be
  // freed.
  const char* skip_ = nullptr;
};

// Ends with a complete line end, so a recorded line follows directly and nothing has to be added
// before it.
const std::string kExisting = "header of the month\r\nan earlier line\r\n";

TEST_P(Faults, DuringRecording) {
  const Fault& fault = GetParam();
  const Peer peer = start_peer();
  if (skip_) GTEST_SKIP() << skip_;
  ProgramFolder folder;
  folder.write("WLL_Config.txt", peer.address + "\r\n");
  const std::string month = current_monthly_file();
  if (!fault.new_file) folder.write(month, kExisting);
  const std::vector<std::string> files_before = folder.files();

  const RunResult run = folder.run(without_input());
  if (fault.time_bound) {
    expect_run_time(peer, run, *fault.time_bound, fault.time_bound->recording);
  }
  // {address} stands for where the peer listens, whatever the configuration
  // holds around it.
  const std::string message = with_address(
      fault.message, peer.gateway ? peer.gateway->address() : peer.address);
  switch (fault.outcome) {
    case Outcome::kRecorded: {
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");
      const std::string after = folder.read(month);
      ASSERT_THAT(after, ::testing::StartsWith(kExisting));
      const std::string line = after.substr(kExisting.size());
      // One line, and no control byte from the answer in it.
      std::string control_bytes(0x20, '\0');
      for (int i = 0; i < 0x20; ++i) control_bytes[i] = static_cast<char>(i);
      control_bytes += '\x7F';
      EXPECT_EQ(line.find_first_of(control_bytes), line.size() - 2) << line;
      EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
      return;
    }
    case Outcome::kQuiet:
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "Erreur reseau : " + message + eol());
      break;
    case Outcome::kReadError:
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.out, "ERREUR LECTURE" + eol());
      EXPECT_EQ(run.err, "");
      break;
    case Outcome::kFailureReport: {
      EXPECT_EQ(run.exit_status, 217);
      std::string reported;
      EXPECT_TRUE(is_failure_report(run.err, reported)) << run.err;
      if (!message.empty()) {
        EXPECT_EQ(reported, message);
      }
      break;
    }
  }
  EXPECT_EQ(folder.files(), files_before);
  if (!fault.new_file) {
    EXPECT_EQ(folder.read(month), kExisting);
  }
}

TEST_P(Faults, DuringFirstRunSetUp) {
  const Fault& fault = GetParam();
  const Peer peer = start_peer();
  if (skip_) GTEST_SKIP() << skip_;
  ProgramFolder folder;
  const RunResult run = folder.run(with_input(peer.address + "\n"));
  if (fault.time_bound) {
    expect_run_time(peer, run, *fault.time_bound, fault.time_bound->probe);
  }
  if (fault.outcome == Outcome::kRecorded || fault.probe_accepts) {
    EXPECT_THAT(run.out, HasSubstr("(" + peer.address + ") est valide."));
    EXPECT_EQ(folder.read("WLL_Config.txt"), peer.address + "\r\n");
    return;
  }
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_THAT(run.out, HasSubstr("(" + peer.address + ") n'est pas valide."));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(folder.files(), std::vector<std::string>{});
}

// The fault's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Faults, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& test) { return test.param.name; });

Peer serving_document() {
  return serving([] { return close_delimited(document()); })();
}

TEST(MachineFaults, FileEndingInPartOfALineGetsItsLineEndFirst) {
  const Peer peer = serving_document();
  ProgramFolder folder;
  folder.write("WLL_Config.txt", peer.address + "\r\n");
  // As a power cut during an append leaves it.
  folder.write(current_monthly_file(), kExisting + "28/06/2020 11:13;  2");
  // The date expected below is fixed although the file is named for the current month: the line
  // takes its time from the document, not from the clock.
  ASSERT_EQ(folder.run(without_input()).exit_status, 0);
  const std::string after = folder.read(current_monthly_file());
  EXPECT_THAT(after,
              ::testing::StartsWith(kExisting + "28/06/2020 11:13;  2\r\n"
                                                "28/06/2020 11:18;"));
}

// Runs with and without a monthly file, since creating one and adding to one can fail at different
// steps. Both must give the same report and leave the folder as it was.
TEST(MachineFaults, ReadOnlyFolder) {
  const Peer peer = serving_document();
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing monthly file" : "no monthly file");
    ProgramFolder folder;
    if (!folder.move_to_small_file_system(1 << 20)) {
      GTEST_SKIP() << "no file system can be mounted here, so no folder can be "
                      "made read-only for the program";
    }
    folder.write("WLL_Config.txt", peer.address + "\r\n");
    if (existing) folder.write(current_monthly_file(), kExisting);
    const std::vector<std::string> files_before = folder.files();
    // Has to follow all the writes above, which would fail afterwards.
    ASSERT_TRUE(folder.make_read_only());
    const RunResult run = folder.run(without_input());
    EXPECT_EQ(run.exit_status, 217);
    std::string message;
    EXPECT_TRUE(is_failure_report(run.err, message)) << run.err;
    EXPECT_EQ(message, "Access denied");
    EXPECT_EQ(folder.files(), files_before);
    if (existing) {
      EXPECT_EQ(folder.read(current_monthly_file()), kExisting);
    }
  }
}

// Writes to `path` until the file system holding it is full.
void fill(const std::string& path) {
  // Returns nothing because the ASSERT below needs a void function. Call it only for a folder
  // already moved to a small file system, or it fills the disk of the machine.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'x');
  // Stops at the first write that fails or is cut short. The size is cast to a signed type so that
  // the -1 of a failed write is compared as such.
  while (::write(fd, block.data(), block.size()) ==
         static_cast<ssize_t>(block.size())) {
  }
  ::close(fd);
}

TEST(MachineFaults, FullDisk) {
  const Peer peer = serving_document();
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing monthly file" : "no monthly file");
    ProgramFolder folder;
    if (!folder.move_to_small_file_system(1 << 20)) {
      GTEST_SKIP() << "no file system can be mounted here to fill up";
    }
    folder.write("WLL_Config.txt", peer.address + "\r\n");
    // A whole page, so that the file cannot grow into room of its own.
    std::string page = kExisting;
    // Pads to 4094 bytes, and the line end brings the file to exactly 4096. It still ends in a
    // complete line, so the program has no missing line end to supply.
    page.resize(4096 - 2, '-');
    page += "\r\n";
    if (existing) folder.write(current_monthly_file(), page);
    // Comes after the test's own files, for which there would be no room left, and before the list
    // of names, which therefore includes the filler.
    fill(folder.path() + "filler");
    const std::vector<std::string> files_before = folder.files();
    const RunResult run = folder.run(without_input());
    EXPECT_EQ(run.exit_status, 217);
    std::string message;
    EXPECT_TRUE(is_failure_report(run.err, message)) << run.err;
    EXPECT_EQ(message, "Disk Full");
    EXPECT_EQ(folder.files(), files_before);
    if (existing) {
      // Compared byte for byte, so part of a line written before the disk ran out must not remain.
      EXPECT_EQ(folder.read(current_monthly_file()), page);
    }
  }
}

TEST(MachineFaults, FullDiskDuringFirstRunSetUpStoresNoConfiguration) {
  const Peer peer = serving_document();
  ProgramFolder folder;
  if (!folder.move_to_small_file_system(1 << 20)) {
    GTEST_SKIP() << "no file system can be mounted here to fill up";
  }
  fill(folder.path() + "filler");
  RunResult run = folder.run(with_input(peer.address + "\n"));
  // The address test needs no disk space and still succeeds. The failure comes only when the
  // address is to be stored.
  EXPECT_THAT(run.out, HasSubstr("(" + peer.address + ") est valide."));
  EXPECT_EQ(run.exit_status, 217);
  std::string message;
  EXPECT_TRUE(is_failure_report(run.err, message)) << run.err;
  EXPECT_EQ(message, "Disk Full");
  // Not even an empty one, which would stand for an address from then on.
  EXPECT_EQ(folder.files(), std::vector<std::string>{"filler"});

  // Shows the effect of the missing file: the next run begins the set-up again instead of reading
  // an empty address.
  run = folder.run(without_input());
  EXPECT_THAT(run.out, ::testing::StartsWith(
                           "Ventrelle - Initialisation de la configuration"));
}

TEST(MachineFaults, MonthlyFileThatIsNoRegularFile) {
  const Peer peer = serving_document();
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      // Opening it for writing would wait for a reader.
      {"FIFO",
       [](const std::string& path) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
       }},
      {"device",
       [](const std::string& path) {
         // Writing to this device succeeds and discards the data, so a program that did not look
         // at the kind of file would report success and lose the line.
         ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder;
    folder.write("WLL_Config.txt", peer.address + "\r\n");
    c.make(folder.path() + current_monthly_file());
    const std::vector<std::string> files_before = folder.files();
    RunOptions options = without_input();
    // A run that did block on the FIFO would never end by itself. The limit turns that into a
    // failed test.
    options.time_limit = std::chrono::seconds(10);
    const RunResult run = folder.run(options);
    EXPECT_EQ(run.exit_status, 217);
    std::string message;
    EXPECT_TRUE(is_failure_report(run.err, message)) << run.err;
    EXPECT_EQ(message, "Access denied");
    EXPECT_EQ(folder.files(), files_before);
  }
}

TEST(MachineFaults, LockHeldByAStuckRunFailsAfterAFewSeconds) {
  const Peer peer = serving_document();
  ProgramFolder folder;
  folder.write("WLL_Config.txt", peer.address + "\r\n");
  folder.write(current_monthly_file(), kExisting);
  // Close-on-exec keeps the program from inheriting the descriptor. A flock lock belongs to the
  // open file, so an inherited copy would keep it held after the thread closes this one.
  const int held = ::open((folder.path() + current_monthly_file()).c_str(),
                          O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Wine keeps the Windows program's lock, far past the data, as a record
  // lock of the same byte.
  struct flock record {};
  // A read lock, because a write lock would need a descriptor opened for writing.
  record.l_type = F_RDLCK;
  record.l_whence = SEEK_SET;
  record.l_start = static_cast<off_t>(0x7FFFFFFFull << 32);
  record.l_len = 1;
  // A record lock is dropped as soon as this process closes any descriptor of the file. The
  // monthly file must therefore not be read through the folder until the run is over.
  ASSERT_EQ(::fcntl(held, F_SETLK, &record), 0);
  // Let go after four and a half seconds: a run that waited five would
  // then record its line.
  std::thread stuck_run([held] {
    std::this_thread::sleep_for(4500ms);
    ::close(held);
  });
  RunOptions options = without_input();
  options.time_limit = std::chrono::seconds(20);
  const RunResult run = folder.run(options);
  // Joined before the checks, so the lock is gone and the file can be read again below.
  stuck_run.join();
  EXPECT_EQ(run.exit_status, 217);
  std::string message;
  EXPECT_TRUE(is_failure_report(run.err, message)) << run.err;
  EXPECT_EQ(message, "File locked by another program");
  EXPECT_GE(run.elapsed.count(), 2900);
  EXPECT_LT(run.elapsed.count(), 6000);
  EXPECT_EQ(folder.read(current_monthly_file()), kExisting);
}

TEST(MachineFaults, TemporaryFilesOfKilledRunsAreRemovedLater) {
  const Peer peer = serving_document();
  ProgramFolder folder;
  // Both names have the form of a monthly or configuration file's name, then .tmp and two numbers.
  // This one is made an hour old below, while the other keeps the time at which it is written.
  const std::string old = "WLL_2020-01.txt.tmp4242_0";
  const std::string fresh = "WLL_Config.txt.tmp4243_7";
  // Made as old as the first, to show that age alone does not get a file removed: the name must
  // fit as well.
  const std::string not_ours = "notes.tmp";
  for (const std::string& name : {old, fresh, not_ours}) {
    folder.write(name, "partial");
  }
  // Access time and modification time, in the order that utimensat() takes them.
  const timespec an_hour_ago[2] = {{std::time(nullptr) - 3600, 0},
                                   {std::time(nullptr) - 3600, 0}};
  for (const std::string& name : {old, not_ours}) {
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, (folder.path() + name).c_str(), an_hour_ago, 0),
        0);
  }
  // A run that writes a temporary file of its own clears away old ones;
  // one as young as a running write's stays.
  const RunResult run = folder.run(with_input(peer.address + "\n"));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // In byte order, capitals before small letters, so notes.tmp comes last. Only the old temporary
  // file is gone, and the run has added its configuration and monthly file without leaving a
  // temporary one.
  EXPECT_EQ(folder.files(),
            (std::vector<std::string>{current_monthly_file(), "WLL_Config.txt",
                                      fresh, not_ours}));
}

}  // namespace
}  // namespace ventrelle::test_support
