#include "recordfile/monthly_file.h"

#include "failure/failure.h"
#include "platform/files.h"
#include "recordfile/line_format.h"

namespace ventrelle {

std::string monthly_file_name(LocalDate date) {
  return monthly_file_name(date.year, date.month);
}

void record_in_monthly_file(const std::string& path,
                            const std::function<std::string()>& compose_header,
                            const std::string& line) {
  if (files::append_to_existing(path, line)) return;
  // Composed before anything is created, so that a document the header
  // cannot be made from leaves no file behind.
  const std::string block = compose_header() + line;
  // Another run may create the month's file meanwhile (then its header
  // stands) or, rarely, remove it again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (files::create_new(path, block)) return;
    if (files::append_to_existing(path, line)) return;
  }
  throw IoError("File not found");
}

}  // namespace ventrelle
