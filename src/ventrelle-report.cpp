// Turns the monthly files into one page of charts and daily figures per
// month, and optionally a spreadsheet export.

#include <cstdio>
#include <exception>
#include <string>

#include "platform/system.h"
#include "report/command.h"

using namespace ventrelle;

namespace {

void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    prepare_process();
    std::string error;
    const auto options =
        report::parse_command_line(program_arguments(argc, argv), error);
    if (!options) {
      write(stderr, "ventrelle-report: " + error +
                        "\nTry 'ventrelle-report --help'.\n");
      return report::kBadCommandLine;
    }
    if (options->help) {
      write(stdout, report::help_text());
      return report::kDone;
    }
    if (options->version) {
      write(stdout,
            std::string("ventrelle-report ") + VENTRELLE_VERSION + "\n");
      return report::kDone;
    }
    const report::RunOutput output = report::run_report(
        *options, directory_of(executable_path()), VENTRELLE_VERSION);
    write(stdout, output.out);
    write(stderr, output.err);
    return output.status;
  } catch (const std::exception& failure) {
    write(stderr, std::string("ventrelle-report: ") + failure.what() + "\n");
    return report::kSomeFileFailed;
  }
}
