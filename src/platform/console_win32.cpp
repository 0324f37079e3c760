#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <optional>

#include "platform/console.h"
#include "platform/error_output.h"
#include "platform/text_win32.h"

namespace ventrelle::console {

namespace {

constexpr std::size_t kMaxLine = 254;

void write_all(HANDLE handle, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    // Nowhere to report a console that cannot be written to.
    if (!::WriteFile(handle, bytes.data() + done,
                     static_cast<DWORD>(bytes.size() - done), &written,
                     nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         ::GetConsoleMode(handle, &mode);
}

// Bytes given to a console are read in its code page, which is the OEM one
// (850, 437) whatever the program's: characters are the only sure way.
void write_console(HANDLE console, const std::wstring& text) {
  // Consoles before Windows 8 fail writes larger than their shared buffer.
  constexpr std::size_t kMaxWrite = 8192;
  std::size_t done = 0;
  while (done < text.size()) {
    std::size_t count = std::min(kMaxWrite, text.size() - done);
    if (done + count < text.size() &&
        IS_HIGH_SURROGATE(text[done + count - 1])) {
      --count;
    }
    DWORD written = 0;
    if (!::WriteConsoleW(console, text.data() + done, static_cast<DWORD>(count),
                         &written, nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

// Whether this process runs where nobody can see it: a task run whether the
// user is logged on or not, or a service, lives in a window station that is
// never shown. Its console would never get a key, so reading from it would
// wait forever. The console window says nothing here: a pseudo-console
// (Windows Terminal, an editor's terminal, ssh) has a hidden one by design.
bool in_unseen_session() {
  const HWINSTA station = ::GetProcessWindowStation();
  if (station == nullptr) return true;
  USEROBJECTFLAGS flags{};
  if (!::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags,
                                   nullptr)) {
    return false;
  }
  return (flags.dwFlags & WSF_VISIBLE) == 0;
}

// Whether the Task Scheduler's service started this process: its tasks are
// started by svchost.exe (taskeng.exe before Windows 8).
bool started_by_scheduler() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const auto find = [snapshot](auto&& is_it) {
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
      if (is_it(entry)) return std::optional<PROCESSENTRY32W>(entry);
    }
    return std::optional<PROCESSENTRY32W>();
  };
  const DWORD self = ::GetCurrentProcessId();
  const auto own = find([self](const PROCESSENTRY32W& entry) {
    return entry.th32ProcessID == self;
  });
  std::optional<PROCESSENTRY32W> parent;
  if (own) {
    parent = find([&own](const PROCESSENTRY32W& entry) {
      return entry.th32ProcessID == own->th32ParentProcessID;
    });
  }
  ::CloseHandle(snapshot);
  return parent && (::lstrcmpiW(parent->szExeFile, L"svchost.exe") == 0 ||
                    ::lstrcmpiW(parent->szExeFile, L"taskeng.exe") == 0);
}

bool nobody_can_answer(HANDLE input) {
  return is_console(input) && in_unseen_session();
}

bool is_modifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU ||
         key == VK_CAPITAL || key == VK_NUMLOCK || key == VK_SCROLL ||
         key == VK_LWIN || key == VK_RWIN;
}

// Whether a key press waits in the console's input, dropping the other
// events (key releases, mouse, focus) that would hide it.
bool console_key_waiting(HANDLE input) {
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!::PeekConsoleInputW(input, &record, 1, &count)) return true;
    if (count == 0) return false;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      return true;
    }
    ::ReadConsoleInputW(input, &record, 1, &count);
  }
}

// Without a console: a pipe holds a byte or has no writer left; anything
// else (a file, the null device, no handle) never makes anyone wait.
bool input_ended_or_waiting(HANDLE input) {
  if (input == INVALID_HANDLE_VALUE || input == nullptr) return true;
  if (::GetFileType(input) != FILE_TYPE_PIPE) return true;
  DWORD available = 0;
  if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
    return true;
  }
  return available > 0;
}

}  // namespace

bool has_output() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return output != nullptr && output != INVALID_HANDLE_VALUE;
}

void clear() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(output, &mode)) return;
  // A pseudo-console's screen is its terminal's, so the terminal is told to
  // clear it wherever the console passes such sequences on; filling the
  // buffer is for the consoles that do not (before Windows 10).
  if (::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    write_all(output, "\x1b[H\x1b[2J\x1b[3J");
    ::SetConsoleMode(output, mode);
    return;
  }
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!::GetConsoleScreenBufferInfo(output, &screen)) return;
  const DWORD cells =
      static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
  const COORD home{0, 0};
  DWORD written = 0;
  ::FillConsoleOutputCharacterW(output, L' ', cells, home, &written);
  ::FillConsoleOutputAttribute(output, screen.wAttributes, cells, home,
                               &written);
  ::SetConsoleCursorPosition(output, home);
}

void write_line(const std::string& text) {
  write_all(::GetStdHandle(STD_OUTPUT_HANDLE), text + "\r\n");
}

std::string read_line() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (nobody_can_answer(input)) return {};
  if (is_console(input)) {
    DWORD mode = 0;
    ::GetConsoleMode(input, &mode);
    ::SetConsoleMode(input, mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                ENABLE_PROCESSED_INPUT);
  }
  // Byte by byte, so that nothing after the line is taken from a pipe.
  std::string line;
  for (;;) {
    char c = 0;
    DWORD n = 0;
    if (!::ReadFile(input, &c, 1, &n, nullptr) || n == 0 || c == '\n') break;
    if (line.size() < kMaxLine) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void wait_for_key() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (nobody_can_answer(input)) return;
  const bool console = is_console(input);
  while (console ? !console_key_waiting(input)
                 : !input_ended_or_waiting(input)) {
    ::Sleep(50);
  }
}

ConsoleFacts console_facts() {
  ConsoleFacts facts;
  // Only the count is wanted: it comes back even when the list does not fit.
  DWORD processes[2];
  facts.attached_processes = ::GetConsoleProcessList(processes, 2);
  facts.input_is_console = is_console(::GetStdHandle(STD_INPUT_HANDLE));
  facts.output_is_console = is_console(::GetStdHandle(STD_OUTPUT_HANDLE));
  facts.seen = !in_unseen_session();
  facts.scheduled = facts.attached_processes == 1 && started_by_scheduler();
  return facts;
}

void write_text(Stream stream, const std::string& text) {
  const HANDLE handle = ::GetStdHandle(
      stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    // Started without one, as the Task Scheduler starts the windowless
    // builds: what goes wrong is kept in the errors file.
    if (stream == Stream::kError && !text.empty()) write_error(text);
    return;
  }
  std::string lines;
  lines.reserve(text.size() + text.size() / 32);
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  if (is_console(handle)) {
    write_console(handle, wide_of(lines));
  } else {
    write_all(handle, lines);
  }
}

}  // namespace ventrelle::console
