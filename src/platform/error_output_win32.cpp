#include <windows.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/error_output.h"
#include "platform/system.h"
#include "platform/text_win32.h"

namespace ventrelle {

namespace {

// "dd/mm/yyyy hh:mm:ss TEXT" with CR LF line ends, as the other files beside
// the program.
std::string errors_file_entry(const SYSTEMTIME& now, const std::string& text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02u/%02u/%04u %02u:%02u:%02u ", now.wDay,
                now.wMonth, now.wYear, now.wHour, now.wMinute, now.wSecond);
  std::string entry = stamp;
  for (const char c : text) {
    if (c == '\n') entry += '\r';
    entry += c;
  }
  return entry;
}

void append_to_errors_file(const std::string& text) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  const std::string entry = errors_file_entry(now, text);
  std::string path;
  try {
    path = directory_of(executable_path()) + kErrorsFile;
  } catch (...) {
    return;
  }
  // Append-only access: each entry lands whole at the end, even when runs
  // overlap. A file that cannot be written leaves the exit status as the
  // only trace: there is nowhere else to tell.
  const HANDLE file =
      ::CreateFileW(wide_of(path).c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &written,
              nullptr);
  ::CloseHandle(file);
}

}  // namespace

void write_error(const std::string& text) {
  const HANDLE standard_error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (standard_error == nullptr || standard_error == INVALID_HANDLE_VALUE) {
    append_to_errors_file(text);
    return;
  }
  console::write_text(console::Stream::kError, text);
}

}  // namespace ventrelle
