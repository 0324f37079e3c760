// Turns the monthly files into one page of charts and daily figures per
// month, and optionally a spreadsheet export.

#include <exception>
#include <string>

#include "platform/console.h"
#include "platform/system.h"
#include "report/run/command.h"

using namespace ventrelle;

using console::Stream;
using console::write_text;

namespace {

// Turns each outcome, a caught exception included, into an exit status instead of ending the
// process, so that main still gets to its closing prompt after a failure.
int run(int argc, char** argv) {
  try {
    prepare_process();
    std::string error;
    const auto options =
        report::parse_command_line(program_arguments(argc, argv), error);
    // An empty result means the command line was refused; only then is `error` put to use.
    if (!options) {
      write_text(Stream::kError, "ventrelle-report : " + error +
                                     "\nVoir « ventrelle-report --help ».\n");
      return report::kBadCommandLine;
    }
    // Tested before the version: with both options set, only the help is printed. Neither goes on
    // to run_report.
    if (options->help) {
      write_text(Stream::kOutput, report::help_text());
      return report::kDone;
    }
    if (options->version) {
      write_text(Stream::kOutput,
                 std::string("ventrelle-report ") + VENTRELLE_VERSION + "\n");
      return report::kDone;
    }
    // The run hands back its texts rather than a stream, so if it throws, nothing of its output is
    // printed, only the exception's message.
    const report::RunOutput output =
        report::run_report(*options, directory_of(executable_path()),
                           current_folder(), VENTRELLE_VERSION);
    write_text(Stream::kOutput, output.out);
    write_text(Stream::kError, output.err);
    return output.status;
  } catch (const std::exception& failure) {
    write_text(Stream::kError,
               std::string("ventrelle-report : ") + failure.what() + "\n");
    return report::kSomeFileFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int status = run(argc, argv);
  // A double-clicked report's window would close before its failures could
  // be read.
  if (console::waits_before_closing(status, console::console_facts())) {
    // Waits only after run has written everything, and leaves `status` as it was for the caller.
    write_text(Stream::kOutput, "Appuyez sur une touche pour fermer.\n");
    console::wait_for_key();
  }
  return status;
}
