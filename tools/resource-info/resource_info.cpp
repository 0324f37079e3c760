// resource-info PROGRAM: prints what Explorer reads of PROGRAM, one
// "name=value" line each: its fixed file and product versions, the strings of
// its version information, the sizes of its first icon, then "manifest=" and
// its manifest as stored. Exits with 1 when PROGRAM cannot be read.
#include <windows.h>

// Needs windows.h first.
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// Converts in two calls: the first only measures, the second fills a string of that size. A size
// of -1 means the input ends with a null.
std::string utf8_of(const wchar_t* wide, int size = -1) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0,
                                      nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, size, text.data(), n, nullptr,
                        nullptr);
  // With -1 the measured length counts the ending null, so L"abc" gives 4 bytes and one is dropped
  // here.
  if (size == -1 && !text.empty()) text.pop_back();
  return text;
}

std::string version_text(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) +
         "." + std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

// Gives an empty string when the version block can't be read. The pointers from VerQueryValueW
// point into block, so text is copied into lines while block is alive.
std::string version_lines(const wchar_t* program) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(program, &ignored);
  if (size == 0) return "";
  std::vector<char> block(size);
  if (!::GetFileVersionInfoW(program, 0, size, block.data())) return "";
  std::string lines;
  void* value = nullptr;
  UINT length = 0;
  if (::VerQueryValueW(block.data(), L"\\", &value, &length)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    lines += "fixed-file-version=" +
             version_text(fixed->dwFileVersionMS, fixed->dwFileVersionLS) +
             "\n";
    lines +=
        "fixed-product-version=" +
        version_text(fixed->dwProductVersionMS, fixed->dwProductVersionLS) +
        "\n";
  }
  // One translation is a pair of WORDs, language then code page, hence at least 4 bytes. Without
  // it the string table can't be addressed, and only the fixed versions are returned.
  if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value,
                        &length) ||
      length < 4) {
    return lines;
  }
  const auto* translation = static_cast<const WORD*>(value);
  // Holds eight hex digits and a null: 0x0409 and 0x04B0 give "040904B0". Only the first
  // translation is used.
  wchar_t language[16];
  ::wsprintfW(language, L"%04X%04X", translation[0], translation[1]);
  lines += "translation=" + utf8_of(language) + "\n";
  for (const wchar_t* name :
       {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
        L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    const std::wstring path =
        std::wstring(L"\\StringFileInfo\\") + language + L"\\" + name;
    // A string that is absent gets no line, rather than an empty one.
    if (::VerQueryValueW(block.data(), path.c_str(), &value, &length)) {
      lines +=
          utf8_of(name) + "=" + utf8_of(static_cast<wchar_t*>(value)) + "\n";
    }
  }
  return lines;
}

// The first name as a number or a text: a text name lives only as long as
// the call that gives it.
BOOL CALLBACK first_name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
  auto* kept = reinterpret_cast<std::wstring*>(found);
  *kept = IS_INTRESOURCE(name)
              ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
              : std::wstring(name);
  // Stops the enumeration after one name. EnumResourceNamesW then reports failure, so the caller
  // tests the string instead of its result.
  return FALSE;
}

std::string resource_lines(const wchar_t* program) {
  // Mapped as data, so none of the program's code runs and its imports are not loaded.
  const HMODULE module = ::LoadLibraryExW(
      program, nullptr,
      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return "";
  std::string lines;
  std::wstring group;
  ::EnumResourceNamesW(module, RT_GROUP_ICON, first_name,
                       reinterpret_cast<LONG_PTR>(&group));
  if (!group.empty()) {
    // FindResourceW reads a name such as "#101" as the number 101, so one string serves both kinds
    // of name.
    const HRSRC found = ::FindResourceW(module, group.c_str(), RT_GROUP_ICON);
    const auto* directory =
        static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
    // A 6-byte header, then 14-byte entries whose first byte is the width.
    const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
    std::string sizes;
    for (WORD i = 0; i < count; ++i) {
      const int width = directory[6 + 14 * i];
      if (!sizes.empty()) sizes += ",";
      // The width is a single byte, where 0 stands for 256: entries of 16, 32 and 0 give
      // "16,32,256".
      sizes += std::to_string(width == 0 ? 256 : width);
    }
    lines += "icon-sizes=" + sizes + "\n";
  }
  const HRSRC manifest =
      ::FindResourceW(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
  if (manifest != nullptr) {
    const char* text = static_cast<const char*>(
        ::LockResource(::LoadResource(module, manifest)));
    // Resource data has no ending null, so its size sets the length. The copy must be made before
    // FreeLibrary unmaps it.
    lines +=
        "manifest=" + std::string(text, ::SizeofResource(module, manifest)) +
        "\n";
  }
  ::FreeLibrary(module);
  return lines;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr || count != 2) return 2;
  const std::string lines =
      version_lines(arguments[1]) + resource_lines(arguments[1]);
  ::LocalFree(arguments);
  // Either part alone is enough to succeed; only when both are empty is the status 1.
  if (lines.empty()) return 1;
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), lines.data(),
              static_cast<DWORD>(lines.size()), &written, nullptr);
  return 0;
}
