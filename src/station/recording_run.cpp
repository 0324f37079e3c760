/*
 * Network failures and composing failures part ways here: LIREDATA turns every exception into a
 * result text, while compose_observation lets them reach its caller. The body of a successful
 * fetch is parsed once. The parsed data then stays beside the line, so that header_block can build
 * the header later without the body.
 */
#include "station/recording_run.h"

#include <chrono>
#include <exception>

#include "platform/system.h"
#include "recordfile/header_block.h"
#include "recordfile/observation_line.h"
#include "station/conditions.h"
#include "station/http_request.h"

namespace ventrelle {

namespace {

using namespace std::chrono_literals;

// The bound on the whole exchange is not given, so it keeps its default of one minute.
constexpr RequestTimeouts kRecordingTimeouts{5000ms, 5000ms};

}  // namespace

Fetched LIREDATA(const std::string& IPADDRESS) {
  try {
    return {http_get(conditions_url(IPADDRESS), kRecordingTimeouts), ""};
  } catch (const std::exception& failure) {
    return {std::nullopt, std::string("Erreur reseau : ") + failure.what()};
  } catch (...) {
    return {std::nullopt, "Erreur inconnue"};
  }
}

std::string Observation::header_block() const {
  return compose_header_block(member(data, "conditions"));
}

std::optional<Observation> compose_observation(std::string_view body,
                                               DateTimeSeparators separators) {
  std::optional<Json> data = read_data_object(body);
  if (!data) return std::nullopt;
  // A data object without records, or with too many, fails here, before
  // anything is composed.
  station_records(*data);
  Observation observation;
  observation.line = compose_observation_line(*data, separators);
  // Moved last, because the line above is composed from *data.
  observation.data = std::move(*data);
  return observation;
}

DateTimeSeparators station_time_separators() {
  const RegionalSeparators regional = regional_separators();
  DateTimeSeparators separators;
  // A zero means no separator was found, and the default of DateTimeSeparators stays.
  if (regional.date != 0) separators.date = regional.date;
  if (regional.time != 0) separators.time = regional.time;
  return separators;
}

}  // namespace ventrelle
