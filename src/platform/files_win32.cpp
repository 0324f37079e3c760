#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "failure/failure.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/text_win32.h"

namespace ventrelle::files {

namespace {

struct ErrorCause {
  DWORD error;
  IoCause cause;
};

constexpr ErrorCause kErrorCauses[] = {
    {ERROR_FILE_NOT_FOUND, IoCause::kFileNotFound},
    {ERROR_PATH_NOT_FOUND, IoCause::kPathNotFound},
    {ERROR_INVALID_NAME, IoCause::kPathNotFound},
    {ERROR_ACCESS_DENIED, IoCause::kAccessDenied},
    {ERROR_SHARING_VIOLATION, IoCause::kAccessDenied},
    {ERROR_LOCK_VIOLATION, IoCause::kAccessDenied},
    {ERROR_WRITE_PROTECT, IoCause::kAccessDenied},
    {ERROR_DISK_FULL, IoCause::kDiskFull},
    {ERROR_HANDLE_DISK_FULL, IoCause::kDiskFull},
    {ERROR_TOO_MANY_OPEN_FILES, IoCause::kTooManyOpenFiles},
};

}  // namespace

IoError failure_of(std::uint32_t error) {
  for (const ErrorCause& known : kErrorCauses) {
    if (known.error == error) return IoError(known.cause);
  }
  return IoError(IoCause::kInputOutput, std::to_string(error));
}

namespace {

[[noreturn]] void fail(DWORD error) { throw failure_of(error); }

// Closes on every path; a failed close is reported by close_checked only.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  // 0, or the error of a failed close.
  DWORD close_now() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) ? 0 : ::GetLastError();
  }
  void close_checked() {
    if (const DWORD error = close_now(); error != 0) fail(error);
  }

 private:
  HANDLE handle_;
};

HANDLE open(const std::string& path, DWORD access, DWORD share,
            DWORD disposition) {
  return ::CreateFileW(wide_of(path).c_str(), access, share, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Keeps only files on a disk: a console (CON), NUL, a named pipe or another
// device could block the run or never end. INVALID_HANDLE_VALUE with the
// last error set otherwise.
HANDLE open_regular(const std::string& path, DWORD access, DWORD share) {
  const HANDLE file = open(path, access, share, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    // A named pipe whose every instance is taken.
    if (::GetLastError() == ERROR_PIPE_BUSY) {
      ::SetLastError(ERROR_ACCESS_DENIED);
    }
    return file;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(file);
    ::SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// The console's Ctrl-C, Ctrl-Break and close events end the process once
// this returns: it waits for every write under way, and keeps the lock so
// that none begins meanwhile.
SRWLOCK writing = SRWLOCK_INIT;

BOOL WINAPI end_after_writes(DWORD) {
  ::AcquireSRWLockExclusive(&writing);
  return FALSE;
}

// A run ended by the console while a file is half written would leave it
// so: the events wait until the file is whole again or cut back.
class ConsoleEventsHeldOff {
 public:
  ConsoleEventsHeldOff() {
    static const bool installed =
        ::SetConsoleCtrlHandler(end_after_writes, TRUE) != FALSE;
    static_cast<void>(installed);
    // Taken again by a thread that holds it, the shared lock would wait
    // behind an event's exclusive request, which waits for the thread: only
    // the outermost hold takes it.
    if (depth_++ == 0) ::AcquireSRWLockShared(&writing);
  }
  ~ConsoleEventsHeldOff() {
    if (--depth_ == 0) ::ReleaseSRWLockShared(&writing);
  }
  ConsoleEventsHeldOff(const ConsoleEventsHeldOff&) = delete;
  ConsoleEventsHeldOff& operator=(const ConsoleEventsHeldOff&) = delete;

 private:
  static thread_local int depth_;
};

thread_local int ConsoleEventsHeldOff::depth_ = 0;

// Holds nested on a thread take the events once, and give them back with the
// outermost.
thread_local int holds = 0;
thread_local std::optional<ConsoleEventsHeldOff> held_off_by_holds;

void begin_hold() {
  if (holds++ == 0) held_off_by_holds.emplace();
}

void end_hold() {
  if (--holds == 0) held_off_by_holds.reset();
}

// Removes what runs that ended mid-write left in the folder of `path`.
void remove_abandoned_temporaries(const std::string& path) {
  const std::string folder = folder_part(path);
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileW(wide_of(folder + "*.tmp*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time{};
  ::GetSystemTimeAsFileTime(&now_time);
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
           time.dwLowDateTime;
  };
  // File times count 100 ns.
  const unsigned long long oldest =
      ticks(now_time) -
      static_cast<unsigned long long>(kAbandonedAfter.count()) * 10000000ull;
  do {
    const std::string name = utf8_of(found.cFileName);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        is_temporary_name(name) && ticks(found.ftLastWriteTime) < oldest) {
      ::DeleteFileW(wide_of(folder + name).c_str());
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// Writes at the end of the file as it is at each write, so that runs that
// could not take the lock still never write over each other's lines.
// Returns 0, or the error of the write that failed.
DWORD write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(
        bytes.size() < 0x40000000u ? bytes.size() : 0x40000000u);
    OVERLAPPED at_end{};
    at_end.Offset = 0xFFFFFFFF;
    at_end.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, &at_end)) {
      return ::GetLastError();
    }
    if (written == 0) return ERROR_DISK_FULL;
    bytes.remove_prefix(written);
  }
  return 0;
}

// A new file in the same folder as `path` holding `bytes`, flushed to disk so
// that moving it into place can never expose an empty file. Returns its name.
std::string write_temporary(const std::string& path, std::string_view bytes) {
  remove_abandoned_temporaries(path);
  static std::atomic<unsigned> counter{0};
  for (;;) {
    const std::string temporary = path + ".tmp" +
                                  std::to_string(::GetCurrentProcessId()) +
                                  "_" + std::to_string(counter++);
    Handle file(open(temporary, GENERIC_WRITE, 0, CREATE_NEW));
    if (file.get() == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      fail(error);
    }
    DWORD error = write_all(file.get(), bytes);
    if (error == 0 && !::FlushFileBuffers(file.get())) error = ::GetLastError();
    if (const DWORD close_error = file.close_now(); error == 0) {
      error = close_error;
    }
    if (error == 0) return temporary;
    ::DeleteFileW(wide_of(temporary).c_str());
    fail(error);
  }
}

// The lock that serialises appends sits far past any real data, so readers
// of the file (an editor, a spreadsheet) are never refused.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// Another run holds the lock only for the moment of its write; one that
// holds it longer is stuck (on a hung network share, say) and must not stop
// this run and every later one. A program that keeps the file open against
// writers gets as long to let it go.
constexpr auto kLockPatience = std::chrono::seconds(3);

// Whether the lock is held: false where the file system has no locks, so
// that the file is written without it.
bool lock_within_deadline(HANDLE file, OVERLAPPED& lock,
                          std::chrono::steady_clock::time_point deadline) {
  DWORD pause = 1;
  while (!::LockFileEx(file,
                       LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                       1, 0, &lock)) {
    if (::GetLastError() != ERROR_LOCK_VIOLATION) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      throw IoError(IoCause::kLocked);
    }
    ::Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 50);
  }
  return true;
}

}  // namespace

std::optional<std::string> read_first_line(const std::string& path) {
  // Opened here rather than by open_regular, whose "Access denied" for what
  // is no file on a disk would not tell it from a file refused.
  Handle file(open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                   OPEN_EXISTING));
  if (file.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A folder cannot be opened as a file; a pipe may have no free instance.
    const DWORD attributes = ::GetFileAttributesW(wide_of(path).c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES &&
                        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_PIPE_BUSY || folder) {
      return std::nullopt;
    }
    fail(error);
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  std::string line;
  char buffer[kFirstLineLimit];
  while (line.size() < kFirstLineLimit) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer,
                    static_cast<DWORD>(kFirstLineLimit - line.size()), &n,
                    nullptr)) {
      fail(::GetLastError());
    }
    if (n == 0) break;
    const std::string_view chunk(buffer, n);
    const auto end = chunk.find_first_of(std::string_view("\r\n\x1a", 3));
    line.append(chunk.substr(0, end));
    if (end != std::string_view::npos) break;
  }
  file.close_checked();
  return line;
}

void replace_file(const std::string& path, std::string_view bytes) {
  const ConsoleEventsHeldOff held_off;
  const std::string temporary = write_temporary(path, bytes);
  // Written through: the new name is on the disk when the move returns.
  if (!::MoveFileExW(wide_of(temporary).c_str(), wide_of(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(wide_of(temporary).c_str());
    fail(error);
  }
}

namespace {

OVERLAPPED lock_region() {
  OVERLAPPED lock{};
  lock.OffsetHigh = kLockOffsetHigh;
  return lock;
}

}  // namespace

AppendingFile::AppendingFile(const std::string& path)
    : handle_(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)) {
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  DWORD pause = 1;
  // Read too, for the end of the last line.
  HANDLE opened;
  while ((opened = open_regular(path, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE)) ==
         INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;
    if (error != ERROR_SHARING_VIOLATION) fail(error);
    if (std::chrono::steady_clock::now() >= deadline) throw FileHeld();
    ::Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 50);
  }
  Handle file(opened);
  OVERLAPPED lock = lock_region();
  locked_ = lock_within_deadline(file.get(), lock, deadline);
  handle_ = reinterpret_cast<std::intptr_t>(file.release());
}

AppendingFile::~AppendingFile() {
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  if (file == INVALID_HANDLE_VALUE) return;
  if (locked_) {
    OVERLAPPED lock = lock_region();
    ::UnlockFileEx(file, 0, 1, 0, &lock);
  }
  ::CloseHandle(file);
}

bool AppendingFile::is_open() const {
  return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
}

std::size_t AppendingFile::read_at(std::uint64_t offset, char* buffer,
                                   std::size_t size) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer,
                  static_cast<DWORD>(std::min<std::size_t>(size, 0x40000000u)),
                  &got, &at)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    fail(error);
  }
  return got;
}

std::uint64_t AppendingFile::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &size)) {
    fail(::GetLastError());
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::uint64_t AppendingFile::append(std::string_view bytes) {
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  const ConsoleEventsHeldOff held_off;
  const std::uint64_t length = size();
  std::string whole(line_end());
  const std::uint64_t start = length + whole.size();
  whole += bytes;
  if (const DWORD error = write_all(file, whole); error != 0) {
    LARGE_INTEGER before{};
    before.QuadPart = static_cast<LONGLONG>(length);
    ::SetFilePointerEx(file, before, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file);
    fail(error);
  }
  return start;
}

void AppendingFile::cut_back(std::uint64_t length) {
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(length);
  if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
      !::SetEndOfFile(file)) {
    fail(::GetLastError());
  }
}

void AppendingFile::flush() {
  if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(handle_))) {
    fail(::GetLastError());
  }
}

void AppendingFile::close() {
  Handle file(reinterpret_cast<HANDLE>(handle_));
  handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
  if (locked_) {
    OVERLAPPED lock = lock_region();
    ::UnlockFileEx(file.get(), 0, 1, 0, &lock);
  }
  file.close_checked();
}

TakenFile::TakenFile(std::string path)
    : path_(std::move(path)),
      // Shared with nobody: no other program can add to it, or hold it open
      // so that it could not be removed, until it is closed.
      handle_(reinterpret_cast<std::intptr_t>(
          open_regular(path_, GENERIC_READ | DELETE, 0))) {
  if (reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE) return;
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND) return;
  if (error == ERROR_SHARING_VIOLATION) throw FileHeld();
  fail(error);
}

TakenFile::~TakenFile() {
  if (is_open()) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool TakenFile::is_open() const {
  return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
}

std::string TakenFile::read_all() {
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  do {
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, sizeof buffer,
                    &n, nullptr)) {
      fail(::GetLastError());
    }
    bytes.append(buffer, n);
  } while (n > 0);
  return bytes;
}

void TakenFile::remove() {
  Handle file(reinterpret_cast<HANDLE>(handle_));
  handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
  // Through the handle: the name goes as it closes.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo,
                                    &disposition, sizeof disposition)) {
    fail(::GetLastError());
  }
  file.close_checked();
}

void remove_file(const std::string& path) {
  if (!::DeleteFileW(wide_of(path).c_str())) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) fail(error);
  }
}

bool create_new(const std::string& path, std::string_view bytes) {
  const ConsoleEventsHeldOff held_off;
  const std::string temporary = write_temporary(path, bytes);
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken,
  // so a file another run created meanwhile is never replaced.
  if (::MoveFileExW(wide_of(temporary).c_str(), wide_of(path).c_str(),
                    MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD error = ::GetLastError();
  ::DeleteFileW(wide_of(temporary).c_str());
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  fail(error);
}

namespace {

HANDLE handle_of(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

std::intptr_t value_of(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

}  // namespace

std::optional<FileStamp> stamp_of(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!::GetFileAttributesExW(wide_of(path).c_str(), GetFileExInfoStandard,
                              &info)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return std::nullopt;
    }
    fail(error);
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  // Hundreds of nanoseconds since 1601-01-01.
  const std::int64_t ticks =
      (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime;
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
  return FileStamp{(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                       info.nFileSizeLow,
                   (ticks - kTicksFrom1601To1970) * 100};
}

namespace {

// Calls `visit` with each entry of `folder` but "." and "..".
template <class Visit>
void visit_entries(const std::string& folder, Visit visit) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search =
      ::FindFirstFileW(wide_of(path_in(folder, "*")).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;
    fail(error);
  }
  const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> closed(search,
                                                            ::FindClose);
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") visit(entry);
  } while (::FindNextFileW(search, &entry));
  if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) {
    fail(error);
  }
}

}  // namespace

std::vector<std::string> file_names_in(const std::string& folder) {
  std::vector<std::string> names;
  visit_entries(folder, [&](const WIN32_FIND_DATAW& entry) {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      names.push_back(utf8_of(entry.cFileName));
    }
  });
  return names;
}

InputFile::InputFile(const std::string& path)
    : handle_(value_of(open_regular(
          path, GENERIC_READ,
          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))) {
  if (handle_of(handle_) == INVALID_HANDLE_VALUE) fail(::GetLastError());
}

InputFile::~InputFile() { ::CloseHandle(handle_of(handle_)); }

std::size_t InputFile::read(char* buffer, std::size_t size) {
  const DWORD chunk =
      static_cast<DWORD>(size < 0x40000000u ? size : 0x40000000u);
  DWORD count = 0;
  if (!::ReadFile(handle_of(handle_), buffer, chunk, &count, nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    fail(error);
  }
  return count;
}

void InputFile::seek(std::uint64_t offset) {
  // An offset past LONGLONG's range turns negative, which the system refuses.
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(handle_of(handle_), to, nullptr, FILE_BEGIN)) {
    fail(::GetLastError());
  }
}

std::uint64_t InputFile::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle_of(handle_), &size)) fail(::GetLastError());
  return static_cast<std::uint64_t>(size.QuadPart);
}

EndingHeldOff::EndingHeldOff() { begin_hold(); }

EndingHeldOff::~EndingHeldOff() { end_hold(); }

namespace {

// Whether another program keeps `path` open against its replacement, as a
// spreadsheet does: the move over it then fails as "access denied", as over
// a read-only file or a folder, which only an open for deletion tells apart.
bool held_against_replacement(const std::string& path) {
  const HANDLE file =
      open(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
           OPEN_EXISTING);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Moves `temporary` over `path`, giving a program that holds `path` a few
// seconds to let it go. 0, ERROR_SHARING_VIOLATION while it is still held,
// or the error of the move.
DWORD move_over(const std::string& temporary, const std::string& path,
                DWORD flags) {
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  DWORD pause = 1;
  for (;;) {
    if (::MoveFileExW(wide_of(temporary).c_str(), wide_of(path).c_str(),
                      MOVEFILE_REPLACE_EXISTING | flags)) {
      return 0;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
      return error;
    }
    if (!held_against_replacement(path)) return error;
    if (std::chrono::steady_clock::now() >= deadline) {
      return ERROR_SHARING_VIOLATION;
    }
    ::Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 50);
  }
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path, Flush flush)
    : path_(std::move(path)), flush_(flush) {
  static std::atomic<unsigned> counter{0};
  // A file replaced piece by piece is half written from its first piece on.
  begin_hold();
  for (;;) {
    temporary_ = path_ + ".tmp" + std::to_string(::GetCurrentProcessId()) +
                 "_" + std::to_string(counter++);
    handle_ = value_of(open(temporary_, GENERIC_WRITE, 0, CREATE_NEW));
    if (handle_of(handle_) != INVALID_HANDLE_VALUE) return;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      end_hold();
      fail(error);
    }
  }
}

ReplacingFile::~ReplacingFile() {
  if (handle_of(handle_) != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle_of(handle_));
    ::DeleteFileW(wide_of(temporary_).c_str());
  }
  end_hold();
}

void ReplacingFile::write(std::string_view bytes) {
  if (const DWORD error = write_all(handle_of(handle_), bytes); error != 0) {
    fail(error);
  }
}

void ReplacingFile::commit() {
  const ConsoleEventsHeldOff held_off;
  Handle file(handle_of(handle_));
  handle_ = value_of(INVALID_HANDLE_VALUE);
  const bool to_disk = flush_ == Flush::kToDisk;
  DWORD error =
      !to_disk || ::FlushFileBuffers(file.get()) ? 0 : ::GetLastError();
  if (const DWORD close_error = file.close_now(); error == 0) {
    error = close_error;
  }
  if (error == 0) {
    error = move_over(temporary_, path_, to_disk ? MOVEFILE_WRITE_THROUGH : 0);
  }
  if (error != 0) {
    ::DeleteFileW(wide_of(temporary_).c_str());
    if (error == ERROR_SHARING_VIOLATION) throw FileHeld();
    fail(error);
  }
}

void remove_abandoned_temporaries_beside(const std::string& path) {
  remove_abandoned_temporaries(path);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  visit_entries(folder, [&](const WIN32_FIND_DATAW& entry) {
    names.push_back(utf8_of(entry.cFileName));
  });
  return names;
}

}  // namespace ventrelle::files
