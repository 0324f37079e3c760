// The user's corrections in a run: read once for a folder, each month given
// its own, and every line that did not apply named.
#include <algorithm>
#include <exception>

#include "platform/system.h"
#include "report/climate/kept_climate.h"
#include "report/run/run.h"
#include "report/text/failure_words.h"
#include "report/text/text.h"

namespace ventrelle::report {

std::uint64_t FolderCorrections::digest_of(YearMonth month) const {
  const std::vector<const Correction*> of = corrections_in(read, month);
  if (of.empty()) return 0;
  return std::max<std::uint64_t>(1, section_digest(corrections_text(of)));
}

FolderCorrections Run::read_corrections(
    const std::string& folder, const std::vector<MonthFile>& in_folder) {
  FolderCorrections out;
  const std::string path = path_in(folder, kCorrectionsFileName);
  try {
    const std::optional<files::FileStamp> stamp = files::stamp_of(path);
    if (!stamp) return out;
    if (stamp->size > kMaxCorrectionsFile) {
      out.unread = true;
      fail(kCorrectionsFileName,
           "fichier de plus de " + integer_text(kMaxCorrectionsFile >> 20) +
               " Mio, non lu : les corrections déjà appliquées restent");
      return out;
    }
    out.read = parse_corrections(files::read_start(path, kMaxCorrectionsFile));
  } catch (const std::exception& failure) {
    out.unread = true;
    fail(kCorrectionsFileName,
         in_french(failure) + " : les corrections déjà appliquées restent");
    return out;
  }
  fail_corrections(out, out.read.errors);
  // A month without its file has no reading to correct; when the folder
  // could not be listed, none is known.
  if (in_folder.empty()) return out;
  std::vector<YearMonth> without_file;
  for (const Correction& c : out.read.lines) {
    const YearMonth month{c.year, c.month};
    const bool has_file =
        std::any_of(in_folder.begin(), in_folder.end(),
                    [&](const MonthFile& file) { return file.month == month; });
    if (!has_file && std::find(without_file.begin(), without_file.end(),
                               month) == without_file.end()) {
      without_file.push_back(month);
    }
  }
  for (const YearMonth month : without_file) {
    const std::vector<const Correction*> of = corrections_in(out.read, month);
    fail_corrections(out, unapplied(of, {}, {}, {}));
  }
  return out;
}

void Run::fail_corrections(FolderCorrections& corrections,
                           const std::vector<CorrectionError>& failed) {
  for (const CorrectionError& error : failed) {
    fail(std::string(kCorrectionsFileName) + ", ligne " +
             integer_text(static_cast<std::int64_t>(error.line)),
         error.reason);
    // A month read for its climate and again for its page says it twice.
    if (std::find(corrections.failed.begin(), corrections.failed.end(),
                  error) == corrections.failed.end()) {
      corrections.failed.push_back(error);
    }
  }
}

}  // namespace ventrelle::report
