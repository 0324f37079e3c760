/*
 * Converts text between UTF-8 and UTF-16 and asks Windows for the program's path, arguments,
 * current folder, local month and separators. Texts come from the wide-character calls, and paths
 * and arguments pass through utf8_of on their way out. A failed query throws in executable_path,
 * while program_arguments falls back to an empty list and current_folder to the relative folder.
 */
#include <windows.h>

// Needs windows.h first.
#include <shellapi.h>

#include "failure/failure.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/text_win32.h"

namespace ventrelle {

std::wstring wide_of(const std::string& utf8) {
  // An empty text leaves early because the conversion rejects a length of 0. Otherwise the first
  // call measures and the second fills; with an explicit length no terminating zero is counted, so
  // size is the text's own.
  if (utf8.empty()) return {};
  const int size = ::MultiByteToWideChar(
      CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), size);
  return wide;
}

std::string utf8_of(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                         static_cast<int>(wide.size()), nullptr,
                                         0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                        utf8.data(), size, nullptr, nullptr);
  return utf8;
}

void prepare_process() {
  // An unattended run must never stop at a "no disk in drive" dialog.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::string executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(),
                                         static_cast<DWORD>(path.size()));
    if (n == 0) throw IoError(IoCause::kFileNotFound);
    // A buffer that is too small makes the call return the buffer's full size, so only a smaller n
    // proves the path whole: 260 characters are doubled to 520 and asked for again.
    if (n < path.size()) {
      path.resize(n);
      return utf8_of(path);
    }
    path.resize(path.size() * 2);
  }
}

std::string directory_of(const std::string& path) {
  const std::string folder = files::folder_part(path);
  return folder.empty() ? ".\\" : folder;
}

std::string path_in(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') {
    return folder + name;
  }
  return folder + '\\' + name;
}

std::vector<std::string> program_arguments(int, char**) {
  // The narrow arguments are in the ANSI code page; the wide ones are whole.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {};
  std::vector<std::string> arguments;
  // Index 0 is the program's own name. The strings are copied before LocalFree, which releases the
  // array and its strings as one block.
  for (int i = 1; i < count; ++i) arguments.push_back(utf8_of(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

YearMonth local_month() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth};
}

namespace {

char locale_separator(LCTYPE what) {
  wchar_t text[8] = {};
  const int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, text, 8);
  // n counts the terminating zero: exactly one character, and ASCII.
  if (n == 2 && text[0] > L' ' && text[0] < 0x80) {
    return static_cast<char>(text[0]);
  }
  // A separator such as ". " gives n == 3 and ends here, as does a failed call with n == 0.
  return 0;
}

}  // namespace

RegionalSeparators regional_separators() {
  return {locale_separator(LOCALE_SDATE), locale_separator(LOCALE_STIME)};
}

std::string current_folder() {
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring path(size, L'\0');
  const DWORD n = ::GetCurrentDirectoryW(size, path.data());
  // size counts the terminating zero and n does not: 8 and 7 for C:\data. n reaches size only if
  // the folder changed to a longer one between the calls.
  if (size == 0 || n == 0 || n >= size) return ".\\";
  path.resize(n);
  return path_in(utf8_of(path), "");
}

}  // namespace ventrelle
