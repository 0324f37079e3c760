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

// A text taken from the peer or the document, fit to quote in a message that
// ends up in a terminal, a mail or a journal: at most 64 bytes of it, cut at
// a UTF-8 character boundary and followed by "…" when longer, with every
// byte of a control character (control_character_length) written as \xHH so
// that no escape sequence, line end or reordering of the text gets through.
std::string shown(std::string_view text);

// A text the user wrote, such as the configured address, quoted so that what
// makes it fail can be seen: shortened as shown() does, with each character
// that cannot be seen (invisible_character_length) written as its code point,
// "<U+FEFF>", each byte that starts no UTF-8 character as "<0xE9>", and the
// spaces at either end as "<U+0020>". Any other text comes out as it went in.
std::string visible(std::string_view text);

}  // namespace ventrelle
