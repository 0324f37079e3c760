#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "failure/failure.h"
#include "platform/files.h"

namespace ventrelle::files {

namespace {

struct ErrorCause {
  int error;
  IoCause cause;
};

constexpr ErrorCause kErrorCauses[] = {
    {ENOENT, IoCause::kFileNotFound},     {ENOTDIR, IoCause::kPathNotFound},
    {EACCES, IoCause::kAccessDenied},     {EPERM, IoCause::kAccessDenied},
    {EROFS, IoCause::kAccessDenied},      {EISDIR, IoCause::kAccessDenied},
    {ETXTBSY, IoCause::kAccessDenied},    {ENOSPC, IoCause::kDiskFull},
    {EFBIG, IoCause::kDiskFull},
#ifdef EDQUOT
    {EDQUOT, IoCause::kDiskFull},
#endif
    {EMFILE, IoCause::kTooManyOpenFiles}, {ENFILE, IoCause::kTooManyOpenFiles},
    {EIO, IoCause::kInputOutput},
};

}  // namespace

IoError failure_of(std::uint32_t error) {
  for (const ErrorCause& known : kErrorCauses) {
    if (static_cast<std::uint32_t>(known.error) == error) {
      return IoError(known.cause);
    }
  }
  return IoError(IoCause::kOther, std::strerror(static_cast<int>(error)));
}

namespace {

[[noreturn]] void fail(int error) {
  throw failure_of(static_cast<std::uint32_t>(error));
}

// Closes on every path; a failed close is reported by close_checked only.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // 0, or the errno of a failed close (which may mean lost data).
  int close_now() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
  }
  void close_checked() {
    if (const int error = close_now(); error != 0) fail(error);
  }

 private:
  int fd_;
};

// Returns 0, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// A run stopped by one of these while a file is half written would leave
// it so: they wait until the file is whole again or cut back.
class SignalsHeldOff {
 public:
  SignalsHeldOff() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
      sigaddset(&held, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeldOff() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeldOff(const SignalsHeldOff&) = delete;
  SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

 private:
  sigset_t previous_;
};

// Holds nested on a thread take the signals once, and give them back with
// the outermost.
thread_local int holds = 0;
thread_local std::optional<SignalsHeldOff> held_off_by_holds;

void begin_hold() {
  if (holds++ == 0) held_off_by_holds.emplace();
}

void end_hold() {
  if (--holds == 0) held_off_by_holds.reset();
}

// Opens without waiting for a writer or reader (a FIFO, a device) and keeps
// only regular files. Returns the descriptor, or -1 with errno set.
int open_regular(const std::string& path, int flags) {
  const int fd =
      ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A FIFO without a reader.
    if (errno == ENXIO) errno = EACCES;
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    errno = error;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Another run holds the lock only for the moment of its write; one that
// holds it longer is stuck (on a hung network share, say) and must not stop
// this run and every later one.
constexpr auto kLockPatience = std::chrono::seconds(3);

void lock_within_deadline(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  auto pause = std::chrono::milliseconds(1);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Folders that cannot lock at all are written without the lock.
    if (errno != EWOULDBLOCK) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      throw IoError(IoCause::kLocked);
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

// The folder of `path`, for the calls that work on the folder itself.
std::string folder_of(const std::string& path) {
  const std::string folder = folder_part(path);
  return folder.empty() ? "." : folder;
}

// Makes a name just linked or renamed in the folder of `path` survive a
// power cut. Best effort, as some file systems cannot flush a folder: the
// file itself is already whole.
void flush_folder_of(const std::string& path) {
  const int fd =
      ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Removes what runs that ended mid-write left in the folder of `path`.
void remove_abandoned_temporaries(const std::string& path) {
  DIR* folder = ::opendir(folder_of(path).c_str());
  if (folder == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(folder)) {
    if (!is_temporary_name(entry->d_name)) continue;
    struct stat info {};
    // One with a second name was linked into place by a run killed before
    // it removed this name: the file lives on under its own, and every
    // append keeps its times fresh.
    if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        S_ISREG(info.st_mode) &&
        (info.st_nlink > 1 || now - info.st_mtime > kAbandonedAfter.count())) {
      ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
  }
  ::closedir(folder);
}

// A new file in the same folder as `path` holding `bytes`, flushed to disk so
// that moving it into place can never expose an empty file. Returns its name.
std::string write_temporary(const std::string& path, std::string_view bytes) {
  remove_abandoned_temporaries(path);
  static std::atomic<unsigned> counter{0};
  for (;;) {
    const std::string temporary = path + ".tmp" + std::to_string(::getpid()) +
                                  "_" + std::to_string(counter++);
    const int fd = ::open(temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fail(errno);
    }
    Descriptor file(fd);
    int error = write_all(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (const int close_error = file.close_now(); error == 0) {
      error = close_error;
    }
    if (error == 0) return temporary;
    ::unlink(temporary.c_str());
    fail(error);
  }
}

}  // namespace

std::optional<std::string> read_first_line(const std::string& path) {
  const int fd = open_regular(path, O_RDONLY);
  if (fd < 0) {
    const int error = errno;
    struct stat info {};
    const bool other_than_file =
        ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    if (error == ENOENT || error == ENOTDIR || other_than_file) {
      return std::nullopt;
    }
    fail(error);
  }
  Descriptor file(fd);
  std::string line;
  char buffer[kFirstLineLimit];
  while (line.size() < kFirstLineLimit) {
    const ssize_t n = ::read(fd, buffer, kFirstLineLimit - line.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (n == 0) break;
    const std::string_view chunk(buffer, static_cast<std::size_t>(n));
    const auto end = chunk.find_first_of(std::string_view("\r\n\x1a", 3));
    line.append(chunk.substr(0, end));
    if (end != std::string_view::npos) break;
  }
  file.close_checked();
  return line;
}

void replace_file(const std::string& path, std::string_view bytes) {
  const SignalsHeldOff held_off;
  const std::string temporary = write_temporary(path, bytes);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    fail(error);
  }
  flush_folder_of(path);
}

AppendingFile::AppendingFile(const std::string& path) : handle_(-1) {
  // Read too, for the end of the last line.
  const int fd = open_regular(path, O_RDWR | O_APPEND);
  if (fd < 0) {
    if (errno == ENOENT) return;
    fail(errno);
  }
  Descriptor file(fd);
  // Other runs append under the same lock, so the length read when appending
  // is where this run's bytes begin and a cut-back removes only them.
  lock_within_deadline(fd);
  // Removed while this run waited, by a creation whose write failed.
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail(errno);
  if (info.st_nlink == 0) return;
  handle_ = file.release();
}

AppendingFile::~AppendingFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool AppendingFile::is_open() const { return handle_ >= 0; }

std::size_t AppendingFile::read_at(std::uint64_t offset, char* buffer,
                                   std::size_t size) const {
  for (;;) {
    const ssize_t n = ::pread(static_cast<int>(handle_), buffer, size,
                              static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) fail(errno);
  }
}

std::uint64_t AppendingFile::size() const {
  struct stat status {};
  if (::fstat(static_cast<int>(handle_), &status) != 0) fail(errno);
  return static_cast<std::uint64_t>(status.st_size);
}

std::uint64_t AppendingFile::append(std::string_view bytes) {
  const SignalsHeldOff held_off;
  const std::uint64_t length = size();
  std::string whole(line_end());
  const std::uint64_t start = length + whole.size();
  whole += bytes;
  if (const int error = write_all(static_cast<int>(handle_), whole);
      error != 0) {
    while (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(length)) !=
               0 &&
           errno == EINTR) {
    }
    fail(error);
  }
  return start;
}

void AppendingFile::cut_back(std::uint64_t length) {
  while (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(length)) !=
         0) {
    if (errno != EINTR) fail(errno);
  }
}

void AppendingFile::flush() {
  if (::fsync(static_cast<int>(handle_)) != 0 && errno != EINVAL) fail(errno);
}

void AppendingFile::close() {
  Descriptor file(static_cast<int>(handle_));
  handle_ = -1;
  file.close_checked();
}

TakenFile::TakenFile(std::string path)
    : path_(std::move(path)), handle_(open_regular(path_, O_RDONLY)) {
  if (handle_ < 0 && errno != ENOENT) fail(errno);
}

TakenFile::~TakenFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool TakenFile::is_open() const { return handle_ >= 0; }

std::string TakenFile::read_all() {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

void TakenFile::remove() {
  ::close(static_cast<int>(handle_));
  handle_ = -1;
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) fail(errno);
}

void remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno);
}

namespace {

bool unsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS ||
         error == EMLINK || error == EINVAL;
}

}  // namespace

bool create_new(const std::string& path, std::string_view bytes) {
  const SignalsHeldOff held_off;
  const std::string temporary = write_temporary(path, bytes);
  int error = 0;
#ifdef RENAME_NOREPLACE
  // One step that fails when the name is taken, so that a file another run
  // created meanwhile is never replaced.
  error = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(),
                      RENAME_NOREPLACE) == 0
              ? 0
              : errno;
  if (error == 0) {
    flush_folder_of(path);
    return true;
  }
  if (!unsupported(error)) {
    ::unlink(temporary.c_str());
    if (error == EEXIST) return false;
    fail(error);
  }
#endif
  // File systems that cannot move without replacing mostly still link,
  // which fails likewise. A run killed before it removes the temporary name
  // leaves a second name of the file, which a later run's sweep removes.
  error = ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
  if (error == 0 || !unsupported(error)) {
    ::unlink(temporary.c_str());
    if (error == 0) {
      flush_folder_of(path);
      return true;
    }
    if (error == EEXIST) return false;
    fail(error);
  }
  ::unlink(temporary.c_str());
  // Last resort: create the name exclusively and write it under the lock
  // that appending runs wait for.
  const int fd = ::open(
      path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    fail(errno);
  }
  Descriptor file(fd);
  try {
    lock_within_deadline(fd);
  } catch (const IoError&) {
    // Held by another run that found the file empty first: what it writes
    // there stands, and an empty file left gets its header from the next.
    return false;
  }
  // Another run may have found the empty file before this one took the lock,
  // and written it with its own header.
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail(errno);
  if (info.st_size != 0) return false;
  int write_error = write_all(fd, bytes);
  if (write_error == 0 && ::fsync(fd) != 0 && errno != EINVAL) {
    write_error = errno;
  }
  if (write_error != 0) {
    ::unlink(path.c_str());
    fail(write_error);
  }
  file.close_checked();
  flush_folder_of(path);
  return true;
}

std::optional<FileStamp> stamp_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    fail(errno);
  }
  if (S_ISDIR(info.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(info.st_size),
                   static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                       info.st_mtim.tv_nsec};
}

namespace {

// Calls `visit` with each entry of `folder` but "." and "..".
template <class Visit>
void visit_entries(const std::string& folder, Visit visit) {
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()),
                                                      ::closedir);
  if (directory == nullptr) fail(errno);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(*entry);
  }
  if (errno != 0) fail(errno);
}

}  // namespace

std::vector<std::string> file_names_in(const std::string& folder) {
  std::vector<std::string> names;
  visit_entries(folder, [&](const dirent& entry) {
    const std::string name = entry.d_name;
    if (entry.d_type == DT_REG) {
      names.push_back(name);
    } else if (entry.d_type == DT_UNKNOWN || entry.d_type == DT_LNK) {
      struct stat info {};
      const std::string path = folder + "/" + name;
      if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        names.push_back(name);
      }
    }
  });
  return names;
}

InputFile::InputFile(const std::string& path)
    : handle_(open_regular(path, O_RDONLY)) {
  if (handle_ < 0) fail(errno);
}

InputFile::~InputFile() { ::close(static_cast<int>(handle_)); }

std::size_t InputFile::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) fail(errno);
  }
}

void InputFile::seek(std::uint64_t offset) {
  // An offset past off_t's range turns negative, which lseek refuses.
  if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) <
      0) {
    fail(errno);
  }
}

std::uint64_t InputFile::size() const {
  struct stat status {};
  if (::fstat(static_cast<int>(handle_), &status) != 0) fail(errno);
  return static_cast<std::uint64_t>(status.st_size);
}

EndingHeldOff::EndingHeldOff() { begin_hold(); }

EndingHeldOff::~EndingHeldOff() { end_hold(); }

ReplacingFile::ReplacingFile(std::string path, Flush flush)
    : path_(std::move(path)), flush_(flush) {
  static std::atomic<unsigned> counter{0};
  // A file replaced piece by piece is half written from its first piece on.
  begin_hold();
  for (;;) {
    temporary_ = path_ + ".tmp" + std::to_string(::getpid()) + "_" +
                 std::to_string(counter++);
    handle_ = ::open(temporary_.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle_ >= 0) return;
    if (errno != EEXIST) {
      const int error = errno;
      end_hold();
      fail(error);
    }
  }
}

ReplacingFile::~ReplacingFile() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));
    ::unlink(temporary_.c_str());
  }
  end_hold();
}

void ReplacingFile::write(std::string_view bytes) {
  if (const int error = write_all(static_cast<int>(handle_), bytes);
      error != 0) {
    fail(error);
  }
  written_ += bytes.size();
#ifdef SYNC_FILE_RANGE_WRITE
  // The disk takes a long file while the rest is composed, so that the flush
  // of the commit waits for its last bytes only.
  constexpr std::uint64_t kWriteBackPiece = 1 << 20;
  if (flush_ == Flush::kToDisk && written_ - sent_ >= kWriteBackPiece) {
    ::sync_file_range(static_cast<int>(handle_), static_cast<off_t>(sent_),
                      static_cast<off_t>(written_ - sent_),
                      SYNC_FILE_RANGE_WRITE);
    sent_ = written_;
  }
#endif
}

void ReplacingFile::commit() {
  const SignalsHeldOff held_off;
  Descriptor file(static_cast<int>(handle_));
  handle_ = -1;
  int error =
      flush_ == Flush::kToDisk && ::fsync(file.get()) != 0 && errno != EINVAL
          ? errno
          : 0;
  if (const int close_error = file.close_now(); error == 0) {
    error = close_error;
  }
  if (error == 0 && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temporary_.c_str());
    fail(error);
  }
  if (flush_ == Flush::kToDisk) flush_folder_of(path_);
}

void remove_abandoned_temporaries_beside(const std::string& path) {
  remove_abandoned_temporaries(path);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  visit_entries(folder,
                [&](const dirent& entry) { names.emplace_back(entry.d_name); });
  return names;
}

}  // namespace ventrelle::files
