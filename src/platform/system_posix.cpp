#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "failure/failure.h"
#include "platform/files.h"
#include "platform/system.h"

namespace ventrelle {

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  // Past a file size limit a write must fail (as "Disk Full", with the file
  // cut back) rather than end the run with part of a line written.
  std::signal(SIGXFSZ, SIG_IGN);
}

std::string executable_path() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) throw IoError(IoCause::kFileNotFound);
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string directory_of(const std::string& path) {
  const std::string folder = files::folder_part(path);
  return folder.empty() ? "./" : folder;
}

std::string path_in(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

YearMonth local_month() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1};
}

namespace {

// The first character between two conversions of a date or time format,
// such as '.' in "%d.%m.%Y"; 0 when it is not a single ASCII byte.
char separator_in(const char* format) {
  if (format == nullptr) return 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p == '%') {
      if (p[1] == '\0') return 0;
      ++p;
      continue;
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80) return 0;
    if (c > ' ' && !(c >= '0' && c <= '9') &&
        !((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) {
      return *p;
    }
  }
  return 0;
}

}  // namespace

RegionalSeparators regional_separators() {
  // The C locale's are the defaults: loading it would only cost time.
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && *name != '\0') break;
  }
  const std::string_view locale = name == nullptr ? "" : name;
  if (locale.empty() || locale == "C" || locale == "POSIX" ||
      locale.substr(0, 2) == "C.") {
    return {0, 0};
  }
  // Only the time category: the rest of the program stays in the C locale.
  std::setlocale(LC_TIME, "");
  RegionalSeparators separators{separator_in(::nl_langinfo(D_FMT)),
                                separator_in(::nl_langinfo(T_FMT))};
  std::setlocale(LC_TIME, "C");
  return separators;
}

std::string current_folder() {
  std::string path(256, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return "./";
    path.resize(path.size() * 2);
  }
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path_in(path, "");
}

}  // namespace ventrelle
