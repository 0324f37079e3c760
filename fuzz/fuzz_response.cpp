// The gateway's raw answer through the response reader, then the recording
// run's work in memory on the body it gives.
//
// Input: a control byte, three cut bytes, then the answer's bytes. Bit 7 of
// the control byte feeds every byte alone; otherwise its two low bits say how
// many cuts split the answer, each cut byte giving a position in 255ths of
// its length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "recording_check.h"
#include "station/http_response.h"

namespace {

constexpr std::size_t kPrefix = 4;
constexpr std::string_view kProtocolFailure =
    "Invalid protocol version in response: ";

struct Outcome {
  bool received = false;
  std::string text;  // the body, or the failure's message
};

Outcome read_in_pieces(const std::vector<std::string_view>& pieces) {
  ventrelle::ResponseReader reader;
  Outcome outcome;
  try {
    bool complete = false;
    for (std::string_view piece : pieces) {
      if (reader.feed(piece)) {
        complete = true;
        break;
      }
    }
    outcome.text = complete ? reader.body() : reader.finish_at_end_of_stream();
    outcome.received = true;
  } catch (const ventrelle::RequestError& failure) {
    outcome.text = failure.message();
  }
  return outcome;
}

std::vector<std::string_view> pieces_of(std::string_view answer,
                                        const std::uint8_t* control) {
  std::vector<std::string_view> pieces;
  if (control[0] & 0x80) {
    for (std::size_t i = 0; i < answer.size(); ++i) {
      pieces.push_back(answer.substr(i, 1));
    }
    return pieces;
  }
  std::vector<std::size_t> cuts;
  for (int i = 0; i < (control[0] & 3); ++i) {
    cuts.push_back(control[1 + i] * answer.size() / 255);
  }
  std::sort(cuts.begin(), cuts.end());
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    pieces.push_back(answer.substr(from, cut - from));
    from = cut;
  }
  pieces.push_back(answer.substr(from));
  return pieces;
}

bool same_failure(const std::string& a, const std::string& b) {
  // A foreign peer is named by the first word received so far, which the
  // pieces may cut short.
  const auto foreign = [](const std::string& message) {
    return message.rfind(kProtocolFailure, 0) == 0;
  };
  return a == b || (foreign(a) && foreign(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < kPrefix) return 0;
  const std::string_view answer(reinterpret_cast<const char*>(data) + kPrefix,
                                size - kPrefix);
  const Outcome split = read_in_pieces(pieces_of(answer, data));
  const Outcome whole = read_in_pieces({answer});
  if (split.received != whole.received ||
      (split.received ? split.text != whole.text
                      : !same_failure(split.text, whole.text))) {
    ventrelle::fuzz::violation(
        "the outcome depends on how the answer is split",
        "in pieces: " + split.text + "\nat once: " + whole.text);
  }
  if (split.received) ventrelle::fuzz::record_in_memory(split.text);
  return 0;
}
