#include "recordfile/monthly_file.h"

#include <optional>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "platform/files.h"
#include "recordfile/line_format.h"

namespace ventrelle {

namespace {

constexpr std::string_view kPendingEnd = ".pending";

// Whether `name` is that of a pending file of a month: "WLL_yyyy-mm.txt"
// followed by ".pending".
bool is_pending_name(std::string_view name) {
  return name.size() > kPendingEnd.size() &&
         name.substr(name.size() - kPendingEnd.size()) == kPendingEnd &&
         month_of_file_name(name.substr(0, name.size() - kPendingEnd.size()));
}

// The folder part of `path`, with its trailing separator.
std::string folder_of(const std::string& path) {
  const auto separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string()
                                        : path.substr(0, separator + 1);
}

// Appends `line` to the pending file at `path`, created when there is none.
void keep_pending(const std::string& path, const std::string& line) {
  // Another run may create or remove it meanwhile.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (files::append_to_existing(path, line)) return;
    if (files::create_new(path, line)) return;
  }
  throw IoError("File not found");
}

std::string kept_pending_notice(const std::string& path) {
  const std::string name = path.substr(folder_of(path).size());
  return "Fichier occupe : " + name +
         " est ouvert par un autre programme ; la ligne est gardee dans " +
         pending_file_name(name) + " et sera ajoutee au prochain lancement.\n";
}

// What goes into a monthly file: the lines pending for it that are still
// there, the last one ended even where a cut write left it without its line
// end, then the run's line.
struct Lines {
  std::string bytes;
  bool took_pending = false;
};

Lines after_pending(const std::string& monthly_file, bool has_pending,
                    std::string_view line) {
  // Another run may have added them meanwhile.
  std::optional<std::string> pending =
      has_pending ? files::read_to_remove(pending_file_name(monthly_file))
                  : std::nullopt;
  if (!pending) return {std::string(line)};
  const std::string_view tail = std::string_view(*pending).substr(
      pending->size() < 2 ? 0 : pending->size() - 2);
  *pending += files::line_end_after(tail);
  return {*pending += line, true};
}

// Appends to the existing file at `path` the lines pending for it, then
// `line`. Returns false, touching nothing, when there is no file at `path`.
// An empty file gets its header block first: a run killed while creating the
// file under its own name leaves it so, and lines without their header
// would be lines nobody can read.
bool append_after_pending(const std::string& path, bool has_pending,
                          std::string_view line,
                          const std::function<std::string()>& compose_header) {
  files::AppendingFile file(path);
  if (!file.is_open()) return false;
  Lines lines = after_pending(path, has_pending, line);
  if (!lines.bytes.empty() && file.is_empty()) {
    lines.bytes.insert(0, compose_header());
  }
  if (!lines.bytes.empty()) file.append(lines.bytes);
  // Under the lock, so that no other run adds them again.
  if (lines.took_pending) files::remove_file(pending_file_name(path));
  file.close();
  return true;
}

}  // namespace

std::string monthly_file_name(LocalDate date) {
  return monthly_file_name(date.year, date.month);
}

std::string pending_file_name(const std::string& monthly_file) {
  return monthly_file + std::string(kPendingEnd);
}

std::string record_in_monthly_file(
    const std::string& path, const std::function<std::string()>& compose_header,
    const std::string& line) {
  const std::string folder = folder_of(path);
  const std::string own_pending = pending_file_name(path);
  bool has_pending = false;
  std::string notice;
  std::vector<std::string> names;
  try {
    names = files::file_names_in(folder.empty() ? "." : folder);
  } catch (const IoError&) {
    // A folder that may be written but not listed holds no pending file
    // this program could have made.
  }
  for (const std::string& name : names) {
    if (!is_pending_name(name)) continue;
    if (folder + name == own_pending) {
      has_pending = true;
      continue;
    }
    // Another month's file, held as that month ended: its lines go there,
    // and stay pending while it is gone.
    const std::string month = name.substr(0, name.size() - kPendingEnd.size());
    try {
      append_after_pending(folder + month, true, "", compose_header);
    } catch (const files::FileHeld&) {
      notice += "Fichier occupe : " + month +
                " est ouvert par un autre programme ; ses lignes restent "
                "dans " +
                name + ".\n";
    } catch (const IoError& failure) {
      // That month's trouble is no reason to lose this run's line.
      notice += "Fichier inaccessible : " + month + " (" + failure.message() +
                ") ; ses lignes restent dans " + name + ".\n";
    }
  }
  try {
    if (append_after_pending(path, has_pending, line, compose_header))
      return notice;
    // Composed before anything is created, so that a document the header
    // cannot be made from leaves no file behind.
    const std::string header = compose_header();
    // Another run may create the month's file meanwhile (then its header
    // stands) or, rarely, remove it again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const Lines lines = after_pending(path, has_pending, line);
      if (files::create_new(path, header + lines.bytes)) {
        if (lines.took_pending) files::remove_file(own_pending);
        return notice;
      }
      if (append_after_pending(path, has_pending, line, compose_header))
        return notice;
    }
    throw IoError("File not found");
  } catch (const files::FileHeld&) {
    keep_pending(own_pending, line);
    return notice + kept_pending_notice(path);
  }
}

}  // namespace ventrelle
