/*
 * Captures where a failure was raised and turns failures into text. A Failure takes its trace
 * while being constructed, before the throw unwinds the stack; failure_report later prints those
 * addresses relative to the load base its caller passes. io_message indexes a constant table by
 * cause, and a compile-time check keeps that table in step with the enum.
 */
#include "failure/failure.h"

#include <cstdio>
#include <iterator>

#include "failure/trace.h"

#if defined(_MSC_VER)
#define VENTRELLE_NOINLINE __declspec(noinline)
#else
#define VENTRELLE_NOINLINE [[gnu::noinline]]
#endif

namespace ventrelle {

// Kept out of line so that the captured trace starts at a known depth: the
// capture itself and this constructor are the frames to drop.
VENTRELLE_NOINLINE Failure::Failure(std::string message)
    : message_(std::move(message)), trace_(capture_trace(2)) {}

namespace {

struct IoCauseRow {
  IoCause cause;
  std::string_view english;
};

// In the order of IoCause, so that a cause is its row's index.
constexpr IoCauseRow kIoCauses[] = {
    {IoCause::kFileNotFound, "File not found"},
    {IoCause::kPathNotFound, "Path not found"},
    {IoCause::kAccessDenied, "Access denied"},
    {IoCause::kDiskFull, "Disk Full"},
    {IoCause::kTooManyOpenFiles, "Too many open files"},
    {IoCause::kLocked, "File locked by another program"},
    {IoCause::kHeld, "File held open by another program"},
    {IoCause::kExists, "File exists"},
    {IoCause::kInputOutput, "Input/output error"},
    {IoCause::kOther, ""},
};

// Also compares the row count with kOther + 1, so kOther has to stay the last enumerator.
constexpr bool in_cause_order() {
  for (std::size_t i = 0; i < std::size(kIoCauses); ++i) {
    if (kIoCauses[i].cause != static_cast<IoCause>(i)) return false;
  }
  return std::size(kIoCauses) == static_cast<std::size_t>(IoCause::kOther) + 1;
}
static_assert(in_cause_order());

}  // namespace

std::string io_message(IoCause cause, std::string_view detail) {
  std::string message(kIoCauses[static_cast<std::size_t>(cause)].english);
  // The space only separates two non-empty parts: kDiskFull with "28" gives "Disk Full 28", kOther
  // with "28" just "28".
  if (!message.empty() && !detail.empty()) message += ' ';
  message += detail;
  return message;
}

std::string failure_report(const char* kind, const std::string& message,
                           const std::vector<std::uintptr_t>& trace,
                           std::uintptr_t load_base) {
  auto hex = [load_base](std::uintptr_t address) {
    // Eight digits and the terminating NUL; the mask below keeps the value within eight digits.
    // Address 0x140001A2C with base 0x140000000 prints as 00001A2C.
    char text[9];
    std::snprintf(text, sizeof text, "%08X",
                  static_cast<unsigned>((address - load_base) & 0xFFFFFFFFu));
    return std::string(text);
  };
  std::string report = "An unhandled exception occurred at $";
  report += trace.empty() ? std::string("00000000") : hex(trace.front());
  report += ":\n";
  report += kind;
  report += ": ";
  report += message;
  report += '\n';
  // Starts at 1 because the headline already shows the innermost address; an empty trace adds no
  // lines.
  for (std::size_t i = 1; i < trace.size(); ++i) {
    report += "  $" + hex(trace[i]) + '\n';
  }
  report += '\n';
  return report;
}

}  // namespace ventrelle
