// scheduled-start PROGRAM [ARGUMENT...]: starts PROGRAM as the Task Scheduler
// does, with no console and no standard handles, waits for it (two minutes
// at most) and exits with its exit status; 124 when it had to be stopped,
// 127 when it could not be started.
#include <windows.h>

#include <string>

namespace {

// The command line after this program's own name, as typed.
std::wstring rest_of_command_line() {
  const std::wstring line = ::GetCommandLineW();
  std::size_t i = 0;
  const bool quoted = !line.empty() && line[0] == L'"';
  if (quoted) ++i;
  while (i < line.size() && (quoted ? line[i] != L'"' : line[i] != L' ')) ++i;
  if (quoted && i < line.size()) ++i;
  while (i < line.size() && line[i] == L' ') ++i;
  return line.substr(i);
}

}  // namespace

int main() {
  std::wstring command_line = rest_of_command_line();
  if (command_line.empty()) return 2;

  // The child takes the standard handles from its parent unless told
  // otherwise: it gets none.
  for (const DWORD which :
       {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    ::SetStdHandle(which, nullptr);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
    return 127;
  }
  ::CloseHandle(process.hThread);
  DWORD status = 124;
  if (::WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(process.hProcess, &status);
  } else {
    ::TerminateProcess(process.hProcess, 124);
  }
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
