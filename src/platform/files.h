// File operations with the guarantees the program's files need: nothing half
// written is ever left behind. Every failure is an IoError that carries its
// cause (IoCause) and names it in its message ("Access denied", "Disk Full",
// "File not found", ...).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"

namespace ventrelle::files {

// What ends a folder's name in a path: Windows takes either slash.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The folder part of `path` with its trailing separator, as written: empty
// when `path` names no folder.
inline std::string folder_part(std::string_view path) {
  const std::size_t end = path.find_last_of(kPathSeparators);
  return std::string(end == std::string_view::npos ? std::string_view()
                                                   : path.substr(0, end + 1));
}

// The failure that the system's error `error` stands for: an errno value, or
// on Windows one of GetLastError().
IoError failure_of(std::uint32_t error);

// Only regular files are opened: a folder, a FIFO or a device (which could
// block the run or never end) counts as no file for reading and as a file
// that cannot be written ("Access denied"). Opening never waits.

// The bytes read for a first line, at most: a configuration's line is typed
// in a dialogue of that length.
inline constexpr std::size_t kFirstLineLimit = 254;

// The first line of the file: its bytes up to the first CR, LF or byte 26,
// and no more than kFirstLineLimit of them. Nothing when there is no regular
// file at `path` (nothing at all, or a folder, a FIFO, a device); a file that
// is there but cannot be opened or read fails.
std::optional<std::string> read_first_line(const std::string& path);

// Writes `bytes` as the whole content of `path`, replacing any existing file
// at once: under a temporary name in the same folder, then renamed.
void replace_file(const std::string& path, std::string_view bytes);

// The writing functions below hold off the signals and console events that
// end a run (Ctrl-C, a terminal closed, a stop from the scheduler) while a
// file is half written, and flush the folder after a name is put in place.
// A temporary file left by a run killed anyway is removed by a later run.

// Holds off the signals and console events that end a run, on the thread
// that makes it, until it is destroyed: for a change of several files that
// must not stop halfway.
class EndingHeldOff {
 public:
  EndingHeldOff();
  ~EndingHeldOff();
  EndingHeldOff(const EndingHeldOff&) = delete;
  EndingHeldOff& operator=(const EndingHeldOff&) = delete;
};

// What starts a text file saved as "UTF-8 with BOM": no part of a line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What ends the last line of a file whose last bytes are `tail` (its last
// two, or all of a shorter file), so that what follows starts a line of its
// own: nothing in an empty file or after a LF, the LF after a lone CR, CR LF
// after anything else (a line that a power cut left without its end).
constexpr std::string_view line_end_after(std::string_view tail) {
  if (tail.empty() || tail.back() == '\n') return "";
  if (tail.back() == '\r') return "\n";
  return "\r\n";
}

// Another program keeps the file open and lets nobody write it meanwhile (a
// spreadsheet on Windows), still after a few seconds.
class FileHeld : public IoError {
 public:
  FileHeld() : IoError(IoCause::kHeld) {}
};

// An existing file opened to add lines at its end, under an exclusive lock
// so that concurrent runs do not interleave; the lock is held until the
// file is closed.
class AppendingFile {
 public:
  // Opens the file at `path`; nothing is opened when there is none. Waits a
  // few seconds at most for a lock another process holds ("File locked by
  // another program") and for a program that holds the file open against
  // writers (FileHeld), the file untouched.
  explicit AppendingFile(const std::string& path);
  ~AppendingFile();
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;

  bool is_open() const;
  std::uint64_t size() const;
  // Up to `size` bytes from `offset` into `buffer`; 0 at the end of the file.
  std::size_t read_at(std::uint64_t offset, char* buffer,
                      std::size_t size) const;
  // What an append writes before its bytes to end the file's last line
  // where it lacks its line end (see line_end_after; a file that holds only
  // kByteOrderMark has no line to end).
  std::string_view line_end() const;

  // Appends the lines `bytes` with one write, line_end() first. A failed
  // append cuts the file back to its length before the append, then throws.
  // Returns where `bytes` begin.
  std::uint64_t append(std::string_view bytes);
  // Cuts the file back to `length`, for what was appended past it.
  void cut_back(std::uint64_t length);
  // Puts what was appended on the disk, before the only other copy of it
  // goes.
  void flush();
  void close();

 private:
  std::intptr_t handle_;
  bool locked_ = false;
};

inline std::string_view AppendingFile::line_end() const {
  const std::uint64_t length = size();
  char tail[3];
  const std::uint64_t tail_size = std::min<std::uint64_t>(length, sizeof tail);
  const std::string_view last(
      tail, tail_size == 0 ? 0 : read_at(length - tail_size, tail, tail_size));
  if (last == kByteOrderMark && length == last.size()) return "";
  return line_end_after(last.substr(last.size() < 2 ? 0 : last.size() - 2));
}

// Appends `bytes` to the existing file at `path` as AppendingFile does.
// Returns false, touching nothing, when there is no file at `path`.
inline bool append_to_existing(const std::string& path,
                               std::string_view bytes) {
  AppendingFile file(path);
  if (!file.is_open()) return false;
  file.append(bytes);
  file.close();
  return true;
}

// Creates `path` holding `bytes`: written under a temporary name in the same
// folder, then moved into place without replacing a file that appeared
// meanwhile. Returns false, leaving any such file alone, when `path` exists.
// Where the folder can neither move without replacing nor link, the file is
// created under its own name and written under the lock that AppendingFile
// waits for; false then too when another run, which found the new file
// empty first, wrote it or holds the lock past the wait.
bool create_new(const std::string& path, std::string_view bytes);

// A file opened to be read whole and then removed. On Windows nobody else
// may open it meanwhile, so that nothing is added to it between the two.
class TakenFile {
 public:
  // Opens the file at `path`; nothing is opened when there is none. Throws
  // FileHeld at once where another program keeps it open.
  explicit TakenFile(std::string path);
  ~TakenFile();
  TakenFile(const TakenFile&) = delete;
  TakenFile& operator=(const TakenFile&) = delete;

  bool is_open() const;
  std::string read_all();
  // Removes the file and closes it.
  void remove();

 private:
  std::string path_;
  std::intptr_t handle_;
};

// Removes the file at `path`, if there is one.
void remove_file(const std::string& path);

// While written, a new file has a temporary name in the same folder: its own
// name, ".tmp", a process number, "_" and a counter.
constexpr bool is_temporary_name(std::string_view name) {
  const auto mark = name.rfind(".tmp");
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view tail = name.substr(mark + 4);
  const auto underscore = tail.find('_');
  if (underscore == 0 || underscore == std::string_view::npos ||
      underscore + 1 == tail.size()) {
    return false;
  }
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (i != underscore && (tail[i] < '0' || tail[i] > '9')) return false;
  }
  return true;
}

// A temporary file lives for the moment of one write; one older than this
// was left by a run that was killed or lost its power.
inline constexpr std::chrono::seconds kAbandonedAfter{10 * 60};

// What tells whether a file has changed: its length and the time of its last
// change, in nanoseconds since 1970-01-01 00:00 UTC.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Nothing when there is no file (or a folder) at `path`.
std::optional<FileStamp> stamp_of(const std::string& path);

// The names of the regular files in `folder`, in no particular order.
std::vector<std::string> file_names_in(const std::string& folder);

// The names of all that `folder` holds but "." and "..": files, folders,
// FIFOs, devices, links whatever they lead to, in no particular order.
std::vector<std::string> names_in(const std::string& folder);

// A regular file opened for reading from its start, without waiting.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to `size` bytes into `buffer`; 0 at the end of the file.
  std::size_t read(char* buffer, std::size_t size);
  // The next read starts `offset` bytes from the file's start; past its end,
  // it reads nothing.
  void seek(std::uint64_t offset);
  std::uint64_t size() const;

 private:
  std::intptr_t handle_;
};

// The new content of `path`, written piece by piece under a temporary name in
// the same folder and moved over `path` by `commit`, so that readers see the
// old file or the whole new one. Without a commit the temporary file is
// removed and `path` is left as it was. The ending signals and console events
// wait from the construction to the destruction.
class ReplacingFile {
 public:
  // What a commit waits for besides the new name in place. A killed run
  // never leaves half a file under its name either way.
  enum class Flush {
    // The bytes, then the name, on the disk: the new file outlasts a power
    // cut.
    kToDisk,
    // Neither: after a power cut the file may hold the old bytes, or the new
    // ones torn. For a file that is checked when read and made again from
    // others, written at every run.
    kNone,
  };
  explicit ReplacingFile(std::string path, Flush flush = Flush::kToDisk);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void write(std::string_view bytes);
  void commit();

 private:
  std::string path_;
  std::string temporary_;
  Flush flush_;
  std::intptr_t handle_;
  std::uint64_t written_ = 0;
  std::uint64_t sent_ = 0;  // bytes whose writing back to disk has started
};

// The first `limit` bytes of the regular file at `path`, or all of a shorter
// one.
inline std::string read_start(const std::string& path, std::size_t limit) {
  InputFile file(path);
  std::string bytes(limit, '\0');
  std::size_t length = 0;
  while (length < limit) {
    const std::size_t n = file.read(bytes.data() + length, limit - length);
    if (n == 0) break;
    length += n;
  }
  bytes.resize(length);
  return bytes;
}

// Removes the temporary files older than kAbandonedAfter in the folder of
// `path`, left by runs that were killed while writing; never fails.
void remove_abandoned_temporaries_beside(const std::string& path);

}  // namespace ventrelle::files
