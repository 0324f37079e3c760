// A month's climate drawn from its summary: each local day's figures of the
// first outdoor suite and barometer that have readings, the hours it has
// observations in, and the month's wind rose.
#pragma once

#include "platform/files.h"
#include "report/climate/climate.h"
#include "report/month/month_summary.h"

namespace ventrelle::report {

// Each day passes through `plausible`; `source` is the monthly file's stamp.
MonthClimate climate_of(const MonthSummary& summary,
                        const files::FileStamp& source);

}  // namespace ventrelle::report
