#include "failure/failure.h"

#include <cstdio>
#include <iterator>

#include "failure/trace.h"
#include "format/cell_text.h"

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
  if (!message.empty() && !detail.empty()) message += ' ';
  message += detail;
  return message;
}

std::string failure_report(const char* kind, const std::string& message,
                           const std::vector<std::uintptr_t>& trace,
                           std::uintptr_t load_base) {
  auto hex = [load_base](std::uintptr_t address) {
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
  for (std::size_t i = 1; i < trace.size(); ++i) {
    report += "  $" + hex(trace[i]) + '\n';
  }
  report += '\n';
  return report;
}

namespace {

constexpr std::size_t kMaxQuoted = 64;

// Where a quoted text is cut: at most kMaxQuoted bytes, at the start of a
// UTF-8 character.
std::size_t quoted_end(std::string_view text) {
  if (text.size() <= kMaxQuoted) return text.size();
  std::size_t end = kMaxQuoted;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return end;
}

const char kEllipsis[] = "\xE2\x80\xA6";

}  // namespace

std::string shown(std::string_view text) {
  const std::size_t end = quoted_end(text);
  std::string quoted;
  quoted.reserve(end + 8);
  for (std::size_t i = 0; i < end;) {
    const std::size_t control =
        control_character_length(text.substr(i, end - i));
    if (control == 0) {
      quoted += text[i++];
      continue;
    }
    for (const std::size_t last = i + control; i < last; ++i) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X",
                    static_cast<unsigned char>(text[i]));
      quoted += escaped;
    }
  }
  if (end < text.size()) quoted += kEllipsis;
  return quoted;
}

std::string visible(std::string_view text) {
  const std::size_t end = quoted_end(text);
  const std::size_t first_kept = text.find_first_not_of(' ');
  const std::size_t last_kept = text.find_last_not_of(' ');
  std::string quoted;
  quoted.reserve(end + 16);
  for (std::size_t i = 0; i < end;) {
    const std::string_view rest = text.substr(i, end - i);
    char32_t code_point = 0;
    const std::size_t length = utf8_character(rest, code_point);
    char written[16];
    if (length == 0) {
      std::snprintf(written, sizeof written, "<0x%02X>",
                    static_cast<unsigned char>(text[i]));
      quoted += written;
      ++i;
      continue;
    }
    const bool outer_space =
        text[i] == ' ' && (i < first_kept || i > last_kept);
    if (outer_space || invisible_character_length(rest) != 0) {
      std::snprintf(written, sizeof written, "<U+%04X>",
                    static_cast<unsigned>(code_point));
      quoted += written;
    } else {
      quoted.append(rest.substr(0, length));
    }
    i += length;
  }
  if (end < text.size()) quoted += kEllipsis;
  return quoted;
}

}  // namespace ventrelle
