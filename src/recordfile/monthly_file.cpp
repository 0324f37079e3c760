#include "recordfile/monthly_file.h"

#include <cstdio>

#include "failure/failure.h"
#include "platform/files.h"

namespace ventrelle {

std::string monthly_file_name(LocalDate date) {
  char name[32];
  std::snprintf(name, sizeof name, "WLL_%04d-%02d.txt", date.year, date.month);
  return name;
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
