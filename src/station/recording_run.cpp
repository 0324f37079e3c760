#include "station/recording_run.h"

#include <chrono>
#include <exception>

#include "document/document.h"
#include "failure/failure.h"
#include "platform/console.h"
#include "platform/system.h"
#include "recordfile/header_block.h"
#include "recordfile/monthly_file.h"
#include "recordfile/observation_line.h"
#include "station/conditions.h"
#include "station/http_request.h"

namespace ventrelle {

namespace {

using namespace std::chrono_literals;

constexpr RequestTimeouts kRecordingTimeouts{5000ms, 5000ms};

bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

DateTimeSeparators station_time_separators() {
  const RegionalSeparators regional = regional_separators();
  DateTimeSeparators separators;
  if (regional.date != 0) separators.date = regional.date;
  if (regional.time != 0) separators.time = regional.time;
  return separators;
}

}  // namespace

std::string LIREDATA(const std::string& IPADDRESS) {
  std::string body;
  try {
    body = http_get(conditions_url(IPADDRESS), kRecordingTimeouts);
  } catch (const std::exception& failure) {
    return std::string("Erreur reseau : ") + failure.what();
  } catch (...) {
    return "Erreur inconnue";
  }

  // Read once: the month of the computer's clock names the file, whatever
  // the gateway's own timestamp says.
  const LocalDate today = local_date();
  const std::string path =
      directory_of(executable_path()) + monthly_file_name(today);

  const Json document = blank(body) ? Json() : parse_document(body);
  const Json* data = find_member(document, "data");
  if (data == nullptr || !data->is_object()) {
    console::write_line("ERREUR LECTURE");
    return "";
  }
  const Json& conditions = member(*data, "conditions");
  const std::string line =
      compose_observation_line(*data, station_time_separators());
  record_in_monthly_file(
      path, [&conditions] { return compose_header_block(conditions); }, line);
  return "";
}

}  // namespace ventrelle
