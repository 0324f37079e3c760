// Keeps a file open against writers, as a spreadsheet does, until destroyed:
// tools/hold-open.exe of the Windows build, under Wine.
#pragma once

#include <sys/types.h>

#include <string>

namespace ventrelle::test_support {

class HeldOpen {
 public:
  // `path` as this process names it.
  explicit HeldOpen(const std::string& path);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

  bool held() const { return held_; }
  // The end of its input lets it go (two minutes at most after its start).
  void release();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool held_ = false;
};

}  // namespace ventrelle::test_support
