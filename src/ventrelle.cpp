// Records one observation of the weather-station gateway, asking for its
// address first when none is configured.

#include <exception>
#include <string>

#include "failure/failure.h"
#include "platform/console.h"
#include "platform/error_output.h"
#include "platform/system.h"
#include "startup/configuration.h"
#include "station/address_probe.h"
#include "station/recording_run.h"

using namespace ventrelle;

namespace {

int report_failure(const char* kind, const std::string& message,
                   const std::vector<std::uintptr_t>& trace) {
  const std::string report = failure_report(kind, message, trace, load_base());
  write_error(report);
  return kFailureExitStatus;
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
    } else if (auto accepted = run_first_setup(NOMCOMPLET, TEST_IP)) {
      MONIP = *accepted;
    } else {
      return 0;
    }

    const std::string SORTIE = LIREDATA(address_with_port(MONIP));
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
