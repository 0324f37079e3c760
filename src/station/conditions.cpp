#include "station/conditions.h"

#include "failure/failure.h"

namespace ventrelle {

std::string address_with_port(const std::string& address) {
  const auto colon = address.find_last_of(':');
  const bool has_port =
      colon != std::string::npos && colon + 1 < address.size() &&
      address.find_first_not_of("0123456789", colon + 1) == std::string::npos;
  // The connection goes to port 80 either way: the port appended here shows
  // only in the request's Host header ("Host: 192.168.1.50:80").
  return has_port ? address : address + ":80";
}

std::string conditions_url(const std::string& address) {
  return "http://" + address + "/v1/current_conditions";
}

const Json::array_t& station_records(const Json& data) {
  const Json::array_t& records = elements(member(data, "conditions"));
  if (records.size() > kMaxStationRecords) {
    throw DocumentError("Document holding more than " +
                        std::to_string(kMaxStationRecords) +
                        " station records");
  }
  return records;
}

std::optional<Json> read_data_object(std::string_view body) {
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return std::nullopt;
  }
  Json document = parse_document(body);
  const Json* data = find_member(document, "data");
  if (data == nullptr || !data->is_object()) return std::nullopt;
  // The document is ours: its data object is moved out, not copied.
  return std::move(document["data"]);
}

}  // namespace ventrelle
