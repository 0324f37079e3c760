#include "recordfile/monthly_file.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "platform/files.h"
#include "recordfile/line_format.h"

namespace ventrelle {

namespace {

constexpr std::string_view kKeptEnd = ".pending";
constexpr std::size_t kOrderDigits = 20;

// A file of lines kept for a monthly file: the monthly file's name, a dot,
// 20 digits that order the files of one month as their lines go, then
// ".pending". Earlier versions kept all of a month's lines in one file, the
// monthly file's name and ".pending", whose lines go first.
struct KeptFile {
  std::string name;
  std::string month;  // the monthly file's name
  std::string order;  // empty for the earlier versions' file
};

std::optional<KeptFile> kept_file_of(std::string_view name) {
  if (name.size() <= kKeptEnd.size() || !name.ends_with(kKeptEnd)) {
    return std::nullopt;
  }
  std::string_view month = name.substr(0, name.size() - kKeptEnd.size());
  std::string_view order;
  if (month.size() > kOrderDigits + 1 &&
      month[month.size() - kOrderDigits - 1] == '.') {
    const std::string_view digits = month.substr(month.size() - kOrderDigits);
    if (std::all_of(digits.begin(), digits.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      order = digits;
      month.remove_suffix(kOrderDigits + 1);
    }
  }
  if (!month_of_file_name(month)) return std::nullopt;
  return KeptFile{std::string(name), std::string(month), std::string(order)};
}

// The names of the files of kept lines in `folder`, by monthly file, each
// month's in the order of their lines.
using KeptFiles = std::map<std::string, std::vector<std::string>>;

KeptFiles kept_files_in(const std::string& folder) {
  std::vector<KeptFile> found;
  for (const std::string& name :
       files::file_names_in(folder.empty() ? "." : folder)) {
    if (auto kept = kept_file_of(name)) found.push_back(std::move(*kept));
  }
  std::sort(found.begin(), found.end(),
            [](const KeptFile& a, const KeptFile& b) {
              return a.month != b.month ? a.month < b.month : a.order < b.order;
            });
  KeptFiles files;
  for (KeptFile& kept : found) {
    files[kept.month].push_back(std::move(kept.name));
  }
  return files;
}

// As kept_files_in, but a folder that may be written and not listed holds
// no file this program could find: none.
KeptFiles kept_files_if_listed(const std::string& folder) {
  try {
    return kept_files_in(folder);
  } catch (const IoError& failure) {
    if (failure.cause() != IoCause::kAccessDenied) throw;
    return {};
  }
}

// As kept_files_in, outside the monthly file's lock: where the folder cannot
// be listed, the lines kept in it wait for a run that can list it, and this
// run's line goes on.
KeptFiles kept_files_or_none(const std::string& folder) {
  try {
    return kept_files_in(folder);
  } catch (const IoError&) {
    return {};
  }
}

// Keeps `line` for `month` in a new file of its own, named after the files
// already kept for it (`kept`): from the clock, in nanoseconds since 1970
// UTC, or past the last one where the clock is behind it. Returns its name.
std::string keep_line(const std::string& folder, const std::string& month,
                      const std::vector<std::string>& kept,
                      const std::string& line) {
  std::uint64_t order = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count());
  if (!kept.empty()) {
    const std::string last = kept_file_of(kept.back())->order;
    std::uint64_t last_order = 0;
    const auto [end, error] =
        std::from_chars(last.data(), last.data() + last.size(), last_order);
    // Past the digits' range only by a name made by hand.
    if (!last.empty() && error == std::errc() && last_order < UINT64_MAX) {
      order = std::max(order, last_order + 1);
    }
  }
  // Another run may take the same name meanwhile.
  for (int attempt = 0; attempt < 3; ++attempt, ++order) {
    std::string digits = std::to_string(order);
    digits.insert(0, kOrderDigits - digits.size(), '0');
    const std::string name = month + "." + digits + std::string(kKeptEnd);
    if (files::create_new(folder + name, line)) return name;
  }
  throw IoError(IoCause::kExists);
}

// Why a file stood in the way, for the user.
std::string trouble_with(const std::string& name, const IoError& failure) {
  if (failure.cause() == IoCause::kHeld) {
    return "Fichier occupe : " + name + " est ouvert par un autre programme";
  }
  return "Fichier inaccessible : " + name + " (" + failure.message() + ")";
}

std::string line_kept_notice(const std::string& trouble,
                             const std::string& kept_in) {
  return trouble + " ; la ligne est gardee dans " + kept_in +
         " et sera ajoutee au prochain lancement.\n";
}

std::string lines_left_notice(const std::string& trouble,
                              const std::string& month) {
  return trouble + " ; les lignes gardees pour " + month +
         " y seront ajoutees au prochain lancement.\n";
}

// Whether the open file holds no line yet: nothing, as a run killed while
// creating it under its own name leaves it, or only a byte-order mark and
// blanks, as an editor saves a file emptied by hand.
bool holds_no_line(const files::AppendingFile& file) {
  char buffer[4096];
  std::uint64_t offset = 0;
  while (const std::size_t n = file.read_at(offset, buffer, sizeof buffer)) {
    std::string_view bytes(buffer, n);
    if (offset == 0 && bytes.starts_with(files::kByteOrderMark)) {
      bytes.remove_prefix(files::kByteOrderMark.size());
    }
    if (bytes.find_first_not_of(" \t\r\n") != std::string_view::npos) {
      return false;
    }
    offset += n;
  }
  return true;
}

// A run notes, before it adds kept lines to a monthly file, where each kept
// file's lines end in it: "WLL_yyyy-mm.txt.adding", one line per file, the
// end then the name. Stopped outright before it removed them all, it leaves
// the note, from which the next run removes those whose lines the monthly
// file holds there.
constexpr std::string_view kNoteEnd = ".adding";

// The whole of the note at `path`; nothing when there is none.
std::optional<std::string> read_note(const std::string& path) {
  if (!files::stamp_of(path)) return std::nullopt;
  files::InputFile file(path);
  std::string bytes;
  char buffer[4096];
  while (const std::size_t n = file.read(buffer, sizeof buffer)) {
    bytes.append(buffer, n);
  }
  return bytes;
}

// The lines of a kept file as they are added: the last one ended.
std::string as_added(std::string lines) {
  lines += files::line_end_after(
      std::string_view(lines).substr(lines.size() < 2 ? 0 : lines.size() - 2));
  return lines;
}

// Whether the open file holds `bytes` just before `end`.
bool holds_before(const files::AppendingFile& file, std::uint64_t end,
                  std::string_view bytes) {
  if (end > file.size() || end < bytes.size()) return false;
  std::string there(bytes.size(), '\0');
  std::size_t got = 0;
  while (got < there.size()) {
    const std::size_t n = file.read_at(end - bytes.size() + got,
                                       there.data() + got, there.size() - got);
    if (n == 0) return false;
    got += n;
  }
  return there == bytes;
}

// Ends what a run stopped while adding kept lines to the open monthly file
// `month` left undone. Returns why it could not, for the user, or nothing.
std::string finish_adding(const std::string& folder, const std::string& month,
                          const files::AppendingFile& file) {
  const std::string note = month + std::string(kNoteEnd);
  std::string name = note;
  try {
    const std::optional<std::string> text = read_note(folder + note);
    if (!text) return "";
    std::string_view lines = *text;
    while (!lines.empty()) {
      const std::string_view line = lines.substr(0, lines.find('\n'));
      lines.remove_prefix(std::min(lines.size(), line.size() + 1));
      const auto space = line.find(' ');
      if (space == std::string_view::npos) continue;
      std::uint64_t end = 0;
      const auto [at, error] =
          std::from_chars(line.data(), line.data() + space, end);
      name = line.substr(space + 1);
      if (error != std::errc() || at != line.data() + space ||
          !kept_file_of(name)) {
        continue;
      }
      files::TakenFile kept(folder + name);
      if (kept.is_open() &&
          holds_before(file, end, as_added(kept.read_all()))) {
        kept.remove();
      }
    }
  } catch (const IoError& failure) {
    return trouble_with(name, failure);
  }
  try {
    files::remove_file(folder + note);
  } catch (const IoError&) {
    // Harmless: a file it names goes only where its lines are there.
  }
  return "";
}

// The files of kept lines taken at once, at most: each is open until
// removed.
constexpr std::size_t kBatch = 64;

// Kept files taken from `names`, from `next` on, with their lines.
struct Batch {
  std::list<files::TakenFile> files;
  std::vector<std::string> names;
  std::string bytes;
  std::vector<std::size_t> ends;  // of each file's lines in `bytes`
};

// Takes up to kBatch files from `names` at `next`, which it moves past
// them. Sets `trouble` at a file that cannot be taken, with the files before
// it taken.
Batch take_batch(const std::string& folder,
                 const std::vector<std::string>& names, std::size_t& next,
                 std::string& trouble) {
  Batch batch;
  for (; next < names.size() && batch.names.size() < kBatch; ++next) {
    try {
      files::TakenFile& file = batch.files.emplace_back(folder + names[next]);
      // Removed by hand since the listing.
      if (!file.is_open()) {
        batch.files.pop_back();
        continue;
      }
      // The last one ended, even where a cut write left it without its end.
      batch.bytes += as_added(file.read_all());
      batch.ends.push_back(batch.bytes.size());
      batch.names.push_back(names[next]);
    } catch (const IoError& failure) {
      if (batch.files.size() > batch.names.size()) batch.files.pop_back();
      trouble = trouble_with(names[next], failure);
      break;
    }
  }
  return batch;
}

// Appends to the open monthly file the lines of `batch`, then `line`, the
// header block first where the file holds no line, and removes the batch's
// files. Returns why some stay, for the user, or nothing: then they and the
// line are added.
std::string add_batch(const std::string& folder, const std::string& month,
                      files::AppendingFile& file, Batch& batch,
                      std::string_view line,
                      const std::function<std::string()>& compose_header) {
  const std::string bytes = batch.bytes + std::string(line);
  if (bytes.empty()) return "";
  const std::string header = holds_no_line(file) ? compose_header() : "";
  const std::string note = folder + month + std::string(kNoteEnd);
  bool noted = false;
  if (!batch.names.empty()) {
    const std::uint64_t start =
        file.size() + file.line_end().size() + header.size();
    std::string text;
    for (std::size_t i = 0; i < batch.names.size(); ++i) {
      text +=
          std::to_string(start + batch.ends[i]) + " " + batch.names[i] + "\n";
    }
    // Without it, only a run killed outright before the removals would
    // leave lines to be added again.
    try {
      noted = files::create_new(note, text);
    } catch (const IoError&) {
    }
  }
  const std::uint64_t start = file.append(header + bytes);
  std::string trouble;
  bool flushed = false;
  std::size_t removed = 0;
  try {
    // The kept files are on the disk: removed before the monthly file has
    // their lines there, those would not outlast a power cut.
    if (!batch.files.empty()) file.flush();
    flushed = true;
    for (files::TakenFile& done : batch.files) {
      done.remove();
      ++removed;
    }
  } catch (const IoError& failure) {
    // Their lines would be added again: they stay where they were, and so
    // does the run's line.
    file.cut_back(start + header.size() +
                  (removed == 0 ? 0 : batch.ends[removed - 1]));
    trouble = trouble_with(flushed ? batch.names[removed] : month, failure);
  }
  if (noted) {
    try {
      files::remove_file(note);
    } catch (const IoError&) {
      // Harmless: a file it names goes only where its lines are there.
    }
  }
  return trouble;
}

// Adds to the existing monthly file `month` of `folder` the lines kept for
// it, in their order, then `line` (none when empty), the header block first
// where the file holds no line. Nothing, touching nothing, when there is no
// such file. Where a file of kept lines cannot be taken, it and those after
// it stay, and `line` is kept after them. Returns what the user is told,
// empty when every line went in; `kept` gets the folder's files of kept
// lines as they were found.
std::optional<std::string> add_to_monthly_file(
    const std::string& folder, const std::string& month, std::string_view line,
    const std::function<std::string()>& compose_header, KeptFiles& kept) {
  files::AppendingFile file(folder + month);
  if (!file.is_open()) return std::nullopt;
  // From the first file taken to the last removed: a run stopped between its
  // write and a removal would leave lines to be added again.
  const files::EndingHeldOff held_off;
  std::string trouble = finish_adding(folder, month, file);
  // Listed under the lock, so that no other run takes them meanwhile and
  // none kept before is missed; even where they cannot be added, a line
  // kept now goes after them.
  try {
    kept = kept_files_if_listed(folder);
  } catch (const IoError& failure) {
    if (trouble.empty()) {
      trouble = "Dossier illisible : " + (folder.empty() ? "." : folder) +
                " (" + failure.message() + ")";
    }
  }
  static const std::vector<std::string> kNone;
  const auto found = kept.find(month);
  const std::vector<std::string>& names =
      found == kept.end() ? kNone : found->second;
  for (std::size_t next = 0; trouble.empty();) {
    Batch batch = take_batch(folder, names, next, trouble);
    const bool last = trouble.empty() && next == names.size();
    if (std::string removal = add_batch(folder, month, file, batch,
                                        last ? line : "", compose_header);
        !removal.empty()) {
      trouble = std::move(removal);
    }
    if (last) break;
  }
  if (trouble.empty()) {
    file.close();
    return std::string();
  }
  std::string notice =
      line.empty() ? lines_left_notice(trouble, month)
                   : line_kept_notice(trouble, keep_line(folder, month, names,
                                                         std::string(line)));
  file.close();
  return notice;
}

}  // namespace

std::string record_in_monthly_file(
    const std::string& path, const std::function<std::string()>& compose_header,
    const std::string& line) {
  const std::string folder = files::folder_part(path);
  const std::string month = path.substr(folder.size());
  KeptFiles kept;
  std::string notice;
  try {
    std::optional<std::string> added =
        add_to_monthly_file(folder, month, line, compose_header, kept);
    if (!added) {
      // Composed before anything is created, so that a document the header
      // cannot be made from leaves no file behind.
      const std::string header = compose_header();
      kept = kept_files_or_none(folder);
      // Lines kept for the month go before the run's, under the lock that
      // the run takes on the new file: it is created with its header only.
      // Another run may create the month's file meanwhile (then its header
      // stands) or, rarely, remove it again.
      for (int attempt = 0; attempt < 3 && !added; ++attempt) {
        if (kept.count(month) == 0) {
          if (files::create_new(path, header + line)) added = "";
        } else {
          files::create_new(path, header);
        }
        if (!added) {
          added =
              add_to_monthly_file(folder, month, line, compose_header, kept);
        }
      }
      if (!added) throw IoError(IoCause::kFileNotFound);
    }
    notice = *added;
  } catch (const files::FileHeld& failure) {
    kept = kept_files_or_none(folder);
    const auto found = kept.find(month);
    notice = line_kept_notice(
        trouble_with(month, failure),
        keep_line(
            folder, month,
            found == kept.end() ? std::vector<std::string>() : found->second,
            line));
  }
  // Other months' files, held as their month ended: their lines go there,
  // and stay kept while the file is gone.
  for (const auto& [other, names] : kept) {
    if (other == month) continue;
    KeptFiles ignored;
    try {
      notice += add_to_monthly_file(folder, other, "", compose_header, ignored)
                    .value_or("");
    } catch (const IoError& failure) {
      // That month's trouble is no reason to lose this run's line.
      notice += lines_left_notice(trouble_with(other, failure), other);
    } catch (const DocumentError&) {
      // Its file still wants its header block, which this answer cannot
      // title; this run's line is in already.
      notice += lines_left_notice(
          "Aucune station dans la reponse pour l'en-tete de " + other, other);
    }
  }
  return notice;
}

}  // namespace ventrelle
