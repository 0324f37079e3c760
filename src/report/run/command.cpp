#include "report/run/command.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "platform/files.h"
#include "platform/system.h"
#include "report/pages/across_links.h"
#include "report/run/run.h"

namespace ventrelle::report {

RunOutput run_report(const Options& options, const std::string& own_folder,
                     const std::string& current_folder,
                     const std::string& version) {
  Run run(options, version,
          options.clock.value_or(
              std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count()));
  // The index of each folder, listing the months of this run and those of
  // earlier pages.
  std::vector<std::string> folders;
  // Folders whose months could not be listed: what is kept of their months
  // is left as it is.
  std::set<std::string> unlisted;
  std::map<std::string, std::map<std::string, MonthFigures>> made;
  for (const std::string& target :
       targets_of(options, own_folder, current_folder)) {
    const std::optional<TargetMonths> target_months =
        run.months_of_target(target);
    if (!target_months) continue;
    const std::string& folder = target_months->folder;
    if (target_months->unlisted) unlisted.insert(folder);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
    FolderClimate& climate = run.folder_climate(
        folder, target_months->in_folder, target_months->months);
    for (const MonthFile& file : target_months->months) {
      if (const auto figures = run.month_page(
              file, neighbours_in(target_months->in_folder, file), climate)) {
        made[folder][file.path] = *figures;
      }
    }
  }
  for (const std::string& folder : folders) {
    // What a killed run left is found here, not only in the folders that
    // the recorder writes a new month in.
    files::remove_abandoned_temporaries_beside(path_in(folder, kIndexFileName));
    if (!unlisted.contains(folder)) run.across_months(folder);
    run.index_page(folder, made[folder]);
  }
  return std::move(run.output());
}

}  // namespace ventrelle::report
