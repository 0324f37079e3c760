// A stand-in for the weather-station gateway on the local network: answers
// its current-conditions request with generated readings or with faults.

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "answer.h"
#include "options.h"
#include "server.h"

namespace {

constexpr int kCannotListen = 1;
constexpr int kBadCommandLine = 2;

// The file's bytes, or a reason why they cannot be had.
std::optional<std::string> read_document(const std::string& path,
                                         std::string& reason) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    reason = "it is a folder";
    return std::nullopt;
  }
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  if (file) bytes << file.rdbuf();
  if (!file || file.bad()) {
    reason = errno != 0 ? std::generic_category().message(errno)
                        : "cannot be opened";
    return std::nullopt;
  }
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace gateway_sim;
#ifdef SIGPIPE
  // A reader of the log that goes away must not end the simulator.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  Options options;
  try {
    options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::cerr << "gateway-sim: " << error.what() << "\n\n" << usage_text();
    return kBadCommandLine;
  }
  if (options.help) {
    std::cout << usage_text();
    return 0;
  }

  std::optional<std::string> document;
  if (options.document_file) {
    std::string reason;
    document = read_document(*options.document_file, reason);
    if (!document) {
      std::cerr << "gateway-sim: cannot read " << *options.document_file << ": "
                << reason << '\n';
      return kBadCommandLine;
    }
  }

  // Answers are made one at a time on the server's one thread.
  ReadingsClock clock(options);
  try {
    serve(options.listen, options.port,
          [&](std::string_view method, std::string_view target) {
            return answer_request(options, document, method, target, clock);
          });
  } catch (const ListenError& error) {
    std::cerr << "gateway-sim: " << error.what() << '\n';
    return kCannotListen;
  }
  return 0;
}
