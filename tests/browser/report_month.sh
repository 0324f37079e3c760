#!/usr/bin/env bash
# A whole month's page as a reader sees it, in headless Chromium (status 77,
# skipped, without one): July 2026 at ten-minute steps from the gateway
# simulator's clock, on a desktop screen, on a phone, in the dark and on
# paper; then the index on a phone.
#   report_month.sh REPORT MONTH_FILE CHECK_PAGE OUT_FOLDER
set -euo pipefail
report=$1 month_file=$2 check_page=$3 out=$4

rm -rf "$out"
mkdir -p "$out"
# From 2026-07-01 00:00 in the simulated station's time (UTC+2); two days of
# two other months, not consecutive, for the index, and a month without its
# header, which the index names.
"$month_file" 1782856800 4464 600 >"$out/WLL_2026-07.txt"
"$month_file" 1777586400 48 3600 >"$out/WLL_2026-05.txt"
"$month_file" 1798758000 48 3600 >"$out/WLL_2027-01.txt"
"$month_file" 1780264800 48 3600 | tail -n +8 >"$out/WLL_2026-06.txt"
status=0
# Made five minutes after the latest reading (02/01/2027 23:00), so that
# the front page shows the station answering.
"$report" --clock=1798927500 "$out" >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || { echo "FAIL the report ended with $status"; exit 1; }
page=$out/WLL_2026-07.html
check() { python3 "$check_page" "$@" --self-contained --expect "script = 0"; }

# Wide: the wide charts alone, their text at 11 CSS pixels or more.
check "$page" --window-size 1366,2400 --png "$out/month-1366.png" \
  --measure "chart-text-px >= 11" --measure "overflow-px <= 0" \
  --shown "svg.chart:not(.narrow) >= 10" --shown "svg.narrow = 0" \
  --expect "details ul.values li >= 31"
# Just wide enough for the wide form: where it is shown smallest.
check "$page" --window-size 742,1200 --measure "chart-text-px >= 11" \
  --shown "svg.narrow = 0"
# A phone: the narrow charts, text as large, the day column in view when the
# daily table scrolls, nothing wider than the screen.
check "$page" --window-size 390,2400 --png "$out/month-390.png" \
  --measure "chart-text-px >= 11" --measure "overflow-px <= 0" \
  --measure "day-column-px <= 1" --measure "table-overflow-px <= 0" \
  --shown "svg.narrow >= 9" \
  --shown "figure:not(.rose) > svg.chart:not(.narrow) = 0"
# The system's dark setting: a dark page, light text on the charts.
check "$page" --dark --window-size 1366,1600 --png "$out/month-dark.png" \
  --measure "background-light <= 0.05" --measure "chart-text-light >= 0.4"
# Paper: the month on at most three A4 pages, then its climatological table
# on a page of its own; none nearly blank.
check "$page" --pdf "$out/month.pdf" --max-pages 4 --min-page-text 300
pdftotext -f 4 -l 4 "$out/month.pdf" - | head -n 1 |
  grep -q '^Tableau climatologique mensuel' ||
  { echo "FAIL the fourth printed page is not the climatological table"; exit 1; }
# The front page on a phone: the weather now above the months, nothing
# wider than the screen, its charts' text as large as the month's; its rows:
# the three months and, before each year's first, that year; above them, the
# month it could not read. On a desktop screen and in the dark too; on
# paper, no page nearly blank.
check "$out/WLL_index.html" --window-size 390,1600 --png "$out/index-390.png" \
  --expect "table.months tbody tr = 5" \
  --expect "table.months tbody tr.year = 2" \
  --expect "section.now = 1" --expect "p.notice = 1" \
  --shown "svg.narrow >= 6" \
  --measure "overflow-px <= 0" --measure "table-overflow-px <= 0" \
  --measure "chart-text-px >= 11" --pdf "$out/index.pdf" --max-pages 5 \
  --min-page-text 100
check "$out/WLL_index.html" --window-size 1366,1600 --png "$out/index-1366.png" \
  --measure "overflow-px <= 0" --measure "chart-text-px >= 11" \
  --shown "svg.chart:not(.narrow) >= 6" --shown "svg.narrow = 0"
check "$out/WLL_index.html" --dark --window-size 390,1600 \
  --png "$out/index-390-dark.png" \
  --measure "background-light <= 0.05" --measure "chart-text-light >= 0.4"
