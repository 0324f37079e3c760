// A cell's text as a spreadsheet saves it again: UTF-8 where it is, else
// Windows-1252, the encoding a spreadsheet on Windows saves a file in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ventrelle::report {

// `text` as UTF-8: itself when it is, else read as Windows-1252, the
// encoding a spreadsheet on Windows saves a file in; `storage` holds what
// is read so. No text of the one reads as the other but for improbable
// pairs ("Ã©").
std::string_view as_utf8(std::string_view text, std::string& storage);

// The count of characters of `text` as as_utf8 reads it, without decoding.
std::size_t character_count(std::string_view text);

// Whether a spreadsheet saved the header `lines`: its label column trimmed,
// or a line without its final ';'. It then saved the observation lines too.
bool saved_by_a_spreadsheet(const std::vector<std::string_view>& lines);

}  // namespace ventrelle::report
