// The program keeps its texts and paths in UTF-8; Windows speaks UTF-16.
#pragma once

#include <string>

namespace ventrelle {

std::wstring wide_of(const std::string& utf8);
std::string utf8_of(const std::wstring& wide);

}  // namespace ventrelle
