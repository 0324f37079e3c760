// The quality page's account of the user's corrections: every line of
// WLL_Corrections.txt, applied or not, and why not.
#pragma once

#include <span>
#include <string>

#include "report/month/corrections.h"

namespace ventrelle::report {

// The section, HTML escaped, by line number; empty when the file has no
// correction and no error. `failed` holds the lines that did not apply,
// the file's own errors among them: the other corrections applied.
std::string corrections_section(const Corrections& read,
                                std::span<const CorrectionError> failed);

}  // namespace ventrelle::report
