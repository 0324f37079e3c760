// The first group of each match of a regular expression, for reading values
// back out of a page.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace ventrelle::test_support {

inline std::vector<std::string> matches(const std::string& text,
                                        const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

}  // namespace ventrelle::test_support
