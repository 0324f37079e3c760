#include "station/address_probe.h"

#include <chrono>

#include "document/document.h"
#include "station/conditions.h"
#include "station/http_request.h"

namespace ventrelle {

using namespace std::chrono_literals;

bool TEST_IP(const std::string& IPADDRESS) {
  try {
    const std::optional<Json> data =
        read_data_object(http_get(conditions_url(IPADDRESS), {3000ms, 3000ms}));
    if (!data) return false;
    const auto& records = station_records(*data);
    if (records.empty()) return false;
    return read_int(member(records.front(), "data_structure_type")) <= 4;
  } catch (...) {
    // Whatever went wrong, the address does not serve a usable document.
    return false;
  }
}

}  // namespace ventrelle
