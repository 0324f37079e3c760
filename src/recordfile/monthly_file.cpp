#include "recordfile/monthly_file.h"

#include <cstdio>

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
  if (files::create_new(path, block)) return;
  // Another run created the month's file meanwhile: its header stands.
  if (!files::append_to_existing(path, line)) {
    files::create_new(path, block);
  }
}

}  // namespace ventrelle
