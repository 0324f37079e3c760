// Records one observation of the weather-station gateway, asking for its
// address first when none is configured.

#include <exception>
#include <optional>
#include <string>

#include "failure/failure.h"
#include "failure/trace.h"
#include "platform/console.h"
#include "platform/error_output.h"
#include "platform/system.h"
#include "recordfile/header_block.h"
#include "recordfile/monthly_file.h"
#include "startup/configuration.h"
#include "station/address_probe.h"
#include "station/conditions.h"
#include "station/recording_run.h"

using namespace ventrelle;

namespace {

int report_failure(const char* kind, const std::string& message,
                   const std::vector<std::uintptr_t>& trace) {
  const std::string report = failure_report(kind, message, trace, load_base());
  write_error(report);
  return kFailureExitStatus;
}

// A line for the console; without one (the windowless build) it goes where
// errors go, so that every run that records nothing says why.
void tell(const std::string& line) {
  if (console::has_output()) {
    console::write_line(line);
  } else {
    write_error(line + "\n");
  }
}

}  // namespace

int main() {
  try {
    prepare_process();
    console::clear();
    const std::string CHEMINBASE = directory_of(executable_path());
    const std::string NOMCOMPLET = CHEMINBASE + FICH;

    std::string MONIP;
    if (auto stored = read_configuration(NOMCOMPLET)) {
      MONIP = *stored;
    } else if (!console::has_output()) {
      // Nobody would see the set-up's questions, let alone answer them.
      write_error(std::string("Configuration absente : pas de ") + FICH +
                  ", le premier lancement se fait dans une console.\n");
      return 0;
    } else if (auto accepted = run_first_setup(NOMCOMPLET, TEST_IP)) {
      MONIP = *accepted;
    } else {
      return 0;
    }

    const Fetched answer = LIREDATA(address_with_port(MONIP));
    if (answer.body) {
      // Read once: the month of the computer's clock names the file, whatever
      // the gateway's own timestamp says.
      const YearMonth today = local_month();
      const std::optional<Observation> observation =
          compose_observation(*answer.body, station_time_separators());
      if (observation) {
        const std::string name = monthly_file_name(today);
        try {
          // The month's file may be held open by another program: the line
          // then waits, and the user is told.
          if (const std::string kept = record_in_monthly_file(
                  CHEMINBASE + name,
                  [&observation] { return observation->header_block(); },
                  observation->line);
              !kept.empty()) {
            write_error(kept);
          }
        } catch (const NothingToTitle&) {
          // Not a failure of the run: the next answer lists the stations.
          write_error("Aucune station dans la reponse : " + name +
                      " n'est pas cree.\n");
        }
      } else {
        tell("ERREUR LECTURE");
      }
    }

    const std::string& SORTIE = answer.result;
    if (!SORTIE.empty()) {
      // Shown on standard error so that a scheduler's log says why nothing
      // was recorded.
      write_error(SORTIE + "\n");
    }
    return 0;
  } catch (const Failure& failure) {
    return report_failure(failure.kind(), failure.message(), failure.trace());
  } catch (const std::exception& failure) {
    return report_failure("Exception", failure.what(), capture_trace(1));
  }
}
