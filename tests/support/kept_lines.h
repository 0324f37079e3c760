// The gateway's answer at pinned times, and what the recorder's runs say of
// the lines they keep while the month's file cannot take them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ventrelle::test_support {

// The gateway's answer observed at `ts`, seconds since 1970-01-01 00:00 UTC.
std::string document_of(std::int64_t ts);
// The gateway's answer observed `minute` minutes after 28/06/2020 11:18.
std::string document_at(int minute);

// The date and time that start each line of `lines`.
std::vector<std::string> times_of(const std::string& lines);

// What a run says when `held`, open in another program, keeps its line out
// of the month's file: the line waits in `kept_in`.
std::string kept_line_notice(const std::string& held,
                             const std::string& kept_in);

// The last file of lines kept for `month` that `text` names, if any.
std::string kept_file_named_in(const std::string& text,
                               const std::string& month);

}  // namespace ventrelle::test_support
