// A month's climate drawn from its summary: each local day's figures, each
// quantity from the block that feeds it (`MonthSummary::feeding`), the hours
// it has readings of each in, and the wind rose of the suite of its gusts.
#pragma once

#include "platform/files.h"
#include "report/climate/climate.h"
#include "report/month/month_summary.h"

namespace ventrelle::report {

// Each day passes through `plausible`; `source` is the monthly file's stamp.
MonthClimate climate_of(const MonthSummary& summary,
                        const files::FileStamp& source);

}  // namespace ventrelle::report
