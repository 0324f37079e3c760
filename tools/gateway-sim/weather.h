// Current conditions as a gateway with one outdoor sensor suite, an indoor
// sensor and a barometer would report them at a given moment.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

namespace gateway_sim {

// The whole answer document for `ts` (seconds since 1970 UTC): the same `ts`
// always gives the same readings, so callers can rely on what they check.
nlohmann::ordered_json conditions_document(std::int64_t ts);

}  // namespace gateway_sim
