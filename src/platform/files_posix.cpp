#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "failure/failure.h"
#include "platform/files.h"

namespace ventrelle::files {

namespace {

[[noreturn]] void fail(int error) {
  switch (error) {
    case ENOENT:
      throw IoError("File not found");
    case ENOTDIR:
      throw IoError("Path not found");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      throw IoError("Access denied");
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      throw IoError("Disk Full");
    case EMFILE:
    case ENFILE:
      throw IoError("Too many open files");
    default:
      throw IoError(std::strerror(error));
  }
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

// A new file in the same folder as `path` holding `bytes`, flushed to disk so
// that moving it into place can never expose an empty file. Returns its name.
std::string write_temporary(const std::string& path, std::string_view bytes) {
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

bool can_open_for_reading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A folder opens here but can be read as no file.
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  ::close(fd);
  return regular;
}

std::string read_first_line(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno);
  Descriptor file(fd);
  std::string line;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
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
  const std::string temporary = write_temporary(path, bytes);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    fail(error);
  }
}

bool append_to_existing(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    fail(errno);
  }
  Descriptor file(fd);
  // Other runs append under the same lock, so the length read here is where
  // this run's bytes begin and a cut-back removes only them.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) break;
  }
  struct stat before {};
  if (::fstat(fd, &before) != 0) fail(errno);
  if (const int error = write_all(fd, bytes); error != 0) {
    while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
    }
    fail(error);
  }
  file.close_checked();
  return true;
}

namespace {

bool unsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS ||
         error == EMLINK || error == EINVAL;
}

}  // namespace

bool create_new(const std::string& path, std::string_view bytes) {
  const std::string temporary = write_temporary(path, bytes);
  // A hard link fails when the name is taken, so a file another run created
  // meanwhile is never replaced.
  int error = ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
  if (error == 0 || !unsupported(error)) {
    ::unlink(temporary.c_str());
    if (error == 0) return true;
    if (error == EEXIST) return false;
    fail(error);
  }
#ifdef RENAME_NOREPLACE
  // Folders without hard links (FAT and exFAT cards, some network drives)
  // mostly still move a file without replacing.
  error = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(),
                      RENAME_NOREPLACE) == 0
              ? 0
              : errno;
  if (error == 0) return true;
  if (!unsupported(error)) {
    ::unlink(temporary.c_str());
    if (error == EEXIST) return false;
    fail(error);
  }
#endif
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
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  if (const int write_error = write_all(fd, bytes); write_error != 0) {
    ::unlink(path.c_str());
    fail(write_error);
  }
  file.close_checked();
  return true;
}

}  // namespace ventrelle::files
