// Failures are exceptions that carry their message text and the return
// addresses of the place that raised them, so that the top-level report can
// show where a run went wrong.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ventrelle {

class Failure : public std::exception {
 public:
  explicit Failure(std::string message);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  // Return addresses, innermost first: the raising code, then its callers.
  const std::vector<std::uintptr_t>& trace() const { return trace_; }
  virtual const char* kind() const { return "Failure"; }

 private:
  std::string message_;
  std::vector<std::uintptr_t> trace_;
};

// Why a file could not be opened, read, written or closed, whichever system
// said it: each program words it in its own language.
enum class IoCause {
  kFileNotFound,
  kPathNotFound,
  kAccessDenied,
  kDiskFull,
  kTooManyOpenFiles,
  // Another run holds the file's lock past the wait.
  kLocked,
  // Another program keeps the file open against writers past the wait.
  kHeld,
  kExists,
  kInputOutput,
  // One the programs have no words for: the system's own are the detail.
  kOther,
};

// An IoError's message, as the recorder's messages and failure reports print
// it: the cause's English text and, after a space, the detail where there is
// one (the system's error number, say); the detail alone for IoCause::kOther.
std::string io_message(IoCause cause, std::string_view detail);

// A file could not be opened, read, written or closed.
class IoError : public Failure {
 public:
  // Inline, so that the trace starts at the code that raises it.
  explicit IoError(IoCause cause, std::string detail = {})
      : Failure(io_message(cause, detail)),
        cause_(cause),
        detail_(std::move(detail)) {}
  IoCause cause() const { return cause_; }
  const std::string& detail() const { return detail_; }
  const char* kind() const override { return "IOError"; }

 private:
  IoCause cause_;
  std::string detail_;
};

// The conditions document is not valid JSON or lacks what is read from it.
class DocumentError : public Failure {
 public:
  using Failure::Failure;
  const char* kind() const override { return "DocumentError"; }
};

// A value of the document cannot be read as the kind asked for.
class ConversionError : public Failure {
 public:
  using Failure::Failure;
  const char* kind() const override { return "ConversionError"; }
};

// The HTTP request to the gateway failed.
class RequestError : public Failure {
 public:
  using Failure::Failure;
  const char* kind() const override { return "RequestError"; }
};

// The report written to standard error when a failure ends the program:
// "An unhandled exception occurred at $XXXXXXXX:", the kind and message, one
// "  $XXXXXXXX" line per return address, then an empty line. Addresses are
// given relative to `load_base` (low 32 bits), as addr2line reads them.
std::string failure_report(const char* kind, const std::string& message,
                           const std::vector<std::uintptr_t>& trace,
                           std::uintptr_t load_base);

constexpr int kFailureExitStatus = 217;

}  // namespace ventrelle
