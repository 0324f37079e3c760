// Which monthly files a run reads: the folders and files it is given, the
// months each holds, and each month's neighbours for the pages' links.
#include <algorithm>
#include <exception>

#include "failure/failure.h"
#include "platform/system.h"
#include "recordfile/line_format.h"
#include "report/run/run.h"
#include "report/text/failure_words.h"

namespace ventrelle::report {

namespace {

// The cause said of a folder that holds no monthly file.
constexpr const char* kNoMonthInFolder =
    "aucun fichier WLL_aaaa-mm.txt dans ce dossier";

// Whether `folder` holds monthly files, as the folder of a station does.
bool holds_months(const std::string& folder) {
  try {
    return !months_in(folder).empty();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string with_extension(const std::string& path, const char* extension) {
  return path.substr(0, path.size() - 4) + extension;
}

std::string name_of(const std::string& path) {
  const std::string folder = directory_of(path);
  return path.compare(0, folder.size(), folder) == 0
             ? path.substr(folder.size())
             : path;
}

std::vector<MonthFile> months_in(const std::string& folder) {
  std::vector<MonthFile> months;
  for (const std::string& name : files::names_in(folder)) {
    if (const auto month = month_of_file_name(name)) {
      months.push_back({path_in(folder, name), *month});
    }
  }
  std::sort(
      months.begin(), months.end(),
      [](const MonthFile& a, const MonthFile& b) { return a.path < b.path; });
  return months;
}

std::vector<std::string> targets_of(const Options& options,
                                    const std::string& own_folder,
                                    const std::string& current_folder) {
  if (!options.paths.empty()) return options.paths;
  return {holds_months(own_folder) ? own_folder : current_folder};
}

files::FileStamp stamp_to_read(const std::string& path) {
  if (const auto stamp = files::stamp_of(path)) return *stamp;
  files::InputFile file(path);
  throw IoError(IoCause::kFileNotFound);
}

Neighbours neighbours_in(const std::vector<MonthFile>& folder,
                         const MonthFile& file) {
  Neighbours out;
  for (const MonthFile& other : folder) {
    if (other.month < file.month &&
        (!out.previous || other.month > *out.previous)) {
      out.previous = other.month;
    }
    if (other.month > file.month && (!out.next || other.month < *out.next)) {
      out.next = other.month;
    }
  }
  return out;
}

std::optional<TargetMonths> Run::months_of_target(const std::string& target) {
  TargetMonths out;
  try {
    if (files::stamp_of(target)) {
      const auto month = month_of_file_name(name_of(target));
      if (!month) {
        fail(target, "pas un nom de fichier mensuel (WLL_aaaa-mm.txt)");
        return std::nullopt;
      }
      out.months.push_back({target, *month});
      out.folder = directory_of(target);
      try {
        out.in_folder = months_in(out.folder);
      } catch (const std::exception&) {
        // The file is still done, without links to its neighbours.
        out.unlisted = true;
      }
    } else {
      out.months = months_in(target);
      if (out.months.empty()) {
        // Not the folder of a station: nothing is written there.
        fail(target, kNoMonthInFolder);
        return std::nullopt;
      }
      out.folder = target;
      out.in_folder = out.months;
    }
  } catch (const std::exception& failure) {
    fail(target, in_french(failure));
    return std::nullopt;
  }
  return out;
}

}  // namespace ventrelle::report
