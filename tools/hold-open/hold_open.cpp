// hold-open FILE: keeps FILE open as a spreadsheet does, letting others
// read but not write it, until its standard input ends (two minutes at
// most). Says "held" on standard output once it holds the file;
// exits with 1 when it cannot open it, 2 for a bad command line.
#include <windows.h>

namespace {

DWORD WINAPI read_until_end(void*) {
  char buffer[256];
  DWORD n = 0;
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  while (::ReadFile(input, buffer, sizeof buffer, &n, nullptr) && n > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const HANDLE file =
      ::CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &written,
              nullptr);
  const HANDLE reader =
      ::CreateThread(nullptr, 0, read_until_end, nullptr, 0, nullptr);
  if (reader != nullptr) ::WaitForSingleObject(reader, 120000);
  ::CloseHandle(file);
  return 0;
}
