/*
 * Checks that ResponseReader reaches the same result however an answer's bytes are divided between
 * reads. expect_outcome_however_split() first feeds the answer whole, then in fixed sizes, then
 * cut at chosen positions, and read_in_pieces() turns each run into one string to compare. The
 * pieces are views, so the answer's bytes must outlive them.
 */
#include "support/response_pieces.h"

#include <gtest/gtest.h>

#include "failure/failure.h"
#include "station/http_response.h"

namespace ventrelle::test_support {

namespace {

// Answers up to this size are also cut at every position.
constexpr std::size_t kEveryCutBound = 2048;

constexpr std::string_view kForeignPeer =
    "Invalid protocol version in response: \"";

bool same_outcome(const std::string& got, const std::string& expected) {
  if (got == expected) return true;
  const auto foreign = [](std::string_view message) {
    return message.substr(0, kForeignPeer.size()) == kForeignPeer;
  };
  // A peer that speaks another protocol is quoted as far as it was read. If the expected message
  // quotes "SSH-2.0", then "SS" passes once its closing quote is dropped, but an empty quote does
  // not.
  if (!foreign(got) || !foreign(expected) || got.back() != '"') return false;
  const std::string_view start(got.data(), got.size() - 1);
  return start.size() > kForeignPeer.size() &&
         std::string_view(expected).substr(0, start.size()) == start;
}

// One failure at most per answer, however many cuts go wrong.
bool expect_outcome(const std::vector<std::string_view>& pieces, StreamEnd end,
                    const std::string& expected, const std::string& how) {
  const std::string got = read_in_pieces(pieces, end);
  if (same_outcome(got, expected)) return true;
  ADD_FAILURE() << "read " << how << ":\n  got: " << got.substr(0, 200)
                << "\n  expected: " << expected.substr(0, 200);
  return false;
}

}  // namespace

// Joins the bytes only; the pauses and the script's flags play no part.
std::string bytes_of(const Script& script) {
  std::string bytes;
  for (const Chunk& chunk : script.chunks) bytes += chunk.bytes;
  return bytes;
}

std::vector<std::string_view> pieces_of(std::string_view answer,
                                        std::size_t size) {
  std::vector<std::string_view> pieces;
  // `size` must not be 0, or the loop would never advance. Five bytes in twos give pieces of 2, 2
  // and 1.
  for (std::size_t at = 0; at < answer.size(); at += size) {
    pieces.push_back(answer.substr(at, size));
  }
  return pieces;
}

std::string read_in_pieces(const std::vector<std::string_view>& pieces,
                           StreamEnd end) {
  ResponseReader reader;
  try {
    for (std::string_view piece : pieces) {
      // feed() returning true ends the run, so later pieces go unread and `end` has no effect.
      if (reader.feed(piece)) return "body: " + reader.body();
    }
    return "body: " + (end == StreamEnd::kReset
                           ? reader.finish_at_reset()
                           : reader.finish_at_end_of_stream());
  } catch (const RequestError& failure) {
    // Failures lack the "body: " prefix, which keeps them distinct from a body with the same text.
    return failure.message();
  }
}

void expect_outcome_however_split(std::string_view answer,
                                  const std::string& expected, StreamEnd end) {
  // Read at once, a foreign peer's whole first word is known.
  EXPECT_EQ(read_in_pieces({answer}, end), expected);
  for (const std::size_t size : {1, 2, 3, 7, 1000, 16 * 1024}) {
    if (!expect_outcome(pieces_of(answer, size), end, expected,
                        "in pieces of " + std::to_string(size))) {
      return;
    }
  }
  if (answer.size() > kEveryCutBound) return;
  for (std::size_t first = 0; first <= answer.size(); ++first) {
    // The second cut halves the rest: with 10 bytes and a first cut at 4 it falls at 7. Cuts at 0
    // and at the full size also feed empty pieces.
    const std::size_t second = (first + answer.size()) / 2;
    if (!expect_outcome({answer.substr(0, first), answer.substr(first)}, end,
                        expected, "cut at " + std::to_string(first)) ||
        !expect_outcome(
            {answer.substr(0, first), answer.substr(first, second - first),
             answer.substr(second)},
            end, expected,
            "cut at " + std::to_string(first) + " and " +
                std::to_string(second))) {
      return;
    }
  }
}

}  // namespace ventrelle::test_support
