// Where a run writes why it recorded nothing or failed: standard error. On
// Windows a program started without one, as the Task Scheduler starts the
// windowless build, adds each text to the errors file beside itself instead,
// after the local date and time.
#pragma once

#include <string>

namespace ventrelle {

inline constexpr char kErrorsFile[] = "WLL_Erreurs.txt";

// `text` is whole lines, each ended by '\n'; it is written in one piece.
void write_error(const std::string& text);

}  // namespace ventrelle
