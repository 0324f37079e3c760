// Feeds a gateway answer to the response reader in pieces, as the reads
// from a socket would cut it, with no socket involved.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_gateway.h"

namespace ventrelle::test_support {

// How the peer ends the connection after the last piece.
enum class StreamEnd { kClose, kReset };

// The bytes a script sends, pauses left out.
std::string bytes_of(const Script& script);

// `answer` in pieces of `size` bytes, the last one shorter.
std::vector<std::string_view> pieces_of(std::string_view answer,
                                        std::size_t size);

// "body: " and the body the reader gives for `pieces` followed by `end`, or
// the message of the RequestError it raises.
std::string read_in_pieces(const std::vector<std::string_view>& pieces,
                           StreamEnd end = StreamEnd::kClose);

// Checks that `answer` gives `expected` read at once and however the reads
// cut it: in pieces of a few sizes down to single bytes, and, for a short
// answer, at every cut into two and into three pieces. A foreign peer is
// named by the first word received so far, so there a start of the expected
// word is enough.
void expect_outcome_however_split(std::string_view answer,
                                  const std::string& expected,
                                  StreamEnd end = StreamEnd::kClose);

}  // namespace ventrelle::test_support
