// Writing each page or file on its own, so that one that cannot be written
// keeps none of the others waiting, and the words said of each failure.
#include <exception>

#include "platform/files.h"
#include "report/run/run.h"
#include "report/text/failure_words.h"

namespace ventrelle::report {

namespace {

// Whether the file at `path` already holds `bytes`; one that cannot be read
// is written anew, and named if that fails too.
bool holds(const std::string& path, const std::string& bytes) {
  try {
    return files::stamp_of(path) &&
           files::read_start(path, bytes.size() + 1) == bytes;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void Run::write_output(const std::string& path, const std::string& bytes) {
  try {
    if (holds(path, bytes)) return;
    files::ReplacingFile file(path);
    file.write(bytes);
    file.commit();
    output_.out += path + "\n";
  } catch (const std::exception& failure) {
    fail_output(path, in_french(failure));
  }
}

void Run::fail(const std::string& name, const std::string& cause) {
  say(name, cause);
}

void Run::fail_output(const std::string& path, const std::string& cause) {
  say(name_of(path), cause + ", il sera mis à jour au prochain lancement");
}

void Run::say(const std::string& name, const std::string& cause) {
  // A month failing for its climate fails again for its page.
  const std::string line = name + " : " + cause + "\n";
  if (!reported_.insert(line).second) return;
  output_.err += line;
  output_.status = kSomeFileFailed;
}

}  // namespace ventrelle::report
