/*
 * Prepares inputs and expected texts for tests and picks values out of a run's output. A stored
 * JSON answer gets its timestamp replaced, so that a test chooses the time of the observation.
 */
#include "support/kept_lines.h"

#include "support/process.h"

namespace ventrelle::test_support {

std::string document_of(std::int64_t ts) {
  std::string document =
      read_file(std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json");
  const std::string stored = "\"ts\":1593335885";
  // If the fixture lacks this exact text, find gives npos and replace throws std::out_of_range.
  document.replace(document.find(stored), stored.size(),
                   "\"ts\":" + std::to_string(ts));
  return document;
}

std::string document_at(int minute) {
  return document_of(1593335885 + 60 * minute);
}

std::vector<std::string> times_of(const std::string& lines) {
  std::vector<std::string> times;
  for (std::size_t at = 0; at < lines.size();) {
    const auto end = lines.find("\r\n", at);
    // A last line without "\r\n" is still read, as the count then reaches the end: "a;1\r\nb;2"
    // gives "a" and "b".
    const std::string line = lines.substr(at, end - at);
    times.push_back(line.substr(0, line.find(';')));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return times;
}

std::string kept_line_notice(const std::string& held,
                             const std::string& kept_in) {
  return "Fichier occupe : " + held +
         " est ouvert par un autre programme ; la ligne est gardee dans " +
         kept_in + " et sera ajoutee au prochain lancement." + eol();
}

std::string kept_file_named_in(const std::string& text,
                               const std::string& month) {
  const auto at = text.rfind(month + ".");
  // The month, a dot, 20 digits and the 8 characters of ".pending": 36 for a month of 7
  // characters.
  const std::size_t size = month.size() + 1 + 20 + 8;
  if (at == std::string::npos || text.size() < at + size) return "";
  const std::string name = text.substr(at, size);
  const std::string digits = name.substr(month.size() + 1, 20);
  return digits.find_first_not_of("0123456789") == std::string::npos &&
                 name.ends_with(".pending")
             ? name
             : "";
}

}  // namespace ventrelle::test_support
