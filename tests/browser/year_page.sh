#!/usr/bin/env bash
# The year page, the records page and a month's climatological table in a
# real browser: writes months of three years as the recorder would from the
# simulator's clock (a reading every half hour), runs the report, and
# checks the pages in headless Chromium at a desktop's and a phone's width, in
# dark mode, and the table printed on one A4 page (status 77, skipped,
# without a browser).
#   year_page.sh REPORT MONTH_FILE CHECK_PAGE OUT_FOLDER
set -euo pipefail
report=$1 month_file=$2 check_page=$3 out=$4

rm -rf "$out"
mkdir -p "$out/demo"
cp "$report" "$out/demo/"

# Local midnight of the 1st, in UTC: summer time from April to October.
month_start() {
  local year=$1 month=$2 offset=1
  if [ "$month" -ge 4 ] && [ "$month" -le 10 ]; then offset=2; fi
  echo $(($(date -u -d "$(printf '%04d-%02d-01' "$year" "$month")" +%s) - offset * 3600))
}
write_month() {  # YEAR MONTH [DAYS]
  local year=$1 month=$2 from to
  from=$(month_start "$year" "$month")
  if [ "$month" -eq 12 ]; then to=$(month_start $((year + 1)) 1)
  else to=$(month_start "$year" $((month + 1))); fi
  if [ $# -eq 3 ]; then to=$((from + $3 * 86400)); fi
  "$month_file" "$from" $(((to - from) / 1800)) 1800 \
    >"$out/demo/$(printf 'WLL_%04d-%02d.txt' "$year" "$month")"
}
for month in 7 8 9 10 11 12; do write_month 2024 "$month"; done
for month in $(seq 12); do write_month 2025 "$month"; done
write_month 2026 1 10  # in progress
# A station described at the length its file allows, its place one long
# word: the pages still fit a phone, and the tableau that heads itself with
# it still prints on one page.
{
  printf 'nom = Les Grillons\r\n'
  printf 'lieu = Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch\r\n'
  printf 'altitude = 48,5\r\nlatitude = 48,2617\r\nlongitude = -1,4006\r\n'
  printf 'installation = abri ventilé à 1,5 m au-dessus d%sune pelouse rase, ' "'"
  printf 'à 20 m de la maison et à 30 m des premiers arbres ; anémomètre et '
  printf 'girouette sur un mât de 10 m dégagé de tout obstacle ; pluviomètre à '
  printf '1 m du sol, bague à niveau ; capteur solaire au sud sans ombre ; '
  printf 'relevés toutes les cinq minutes\r\n'
} >"$out/demo/WLL_Station.txt"

(cd "$out/demo" && ./"$(basename "$report")" >/dev/null)

status=0
check() { python3 "$check_page" "$@" || status=$?; [ "$status" -ne 77 ] || exit 77; }
year="$out/demo/WLL_2025.html"
records="$out/demo/WLL_records.html"
for width in 1366 390; do
  check "$year" --png "$out/year-$width.png" --window-size "$width,3200" \
    --self-contained --expect "script = 0" --expect "svg.chart = 4" \
    --expect "svg.chart title >= 4" --expect "svg.chart desc >= 4" \
    --expect "rect.cell >= 700" --expect "svg.chart polyline >= 2" \
    --expect "table.months tbody tr = 24" --expect "table.months tfoot tr = 2" \
    --expect "a[href=WLL_2024.html]" --expect "a[href=WLL_2026.html]" \
    --expect "a[href=WLL_records.html]" --expect "a[href=WLL_2025-07.html]" \
    --expect-text "Pluie cumulée" --expect-text "Rose des vents" \
    --expect-text "Station Les Grillons, Llanfairpwllgwyngyll" \
    --measure "chart-text-px >= 11" --measure "overflow-px <= 0"
  check "$records" --png "$out/records-$width.png" \
    --window-size "$width,2400" --self-contained --expect "script = 0" \
    --measure "overflow-px <= 0" \
    --expect "table.records = 13" --expect "a[href=WLL_2025-07.html]" \
    --expect-text "Records de juillet" --expect-text "depuis le 01/07/2024" \
    --expect-text "Plus longue série de jours sans pluie"
done
# On paper, the records of all time on at most two pages.
check "$records" --pdf "$out/records.pdf" --max-pages 2 --min-page-text 200
# The 2024 page: a first year, without a previous one. Each table of the
# months (their figures, their counts) has a row a month.
check "$out/demo/WLL_2024.html" --self-contained \
  --expect "table.months tbody tr = 12" --expect "a[rel=prev] = 0"

# Dark mode: the browser told the reader prefers it.
dark="$out/chromium-dark"
browser=${CHROMIUM:-$(command -v chromium-headless-shell || command -v chromium || true)}
[ -n "$browser" ] || exit 77
printf '#!/bin/sh\nexec %q --blink-settings=preferredColorScheme=0 "$@"\n' \
  "$browser" >"$dark"
chmod +x "$dark"
for page in "$year" "$records"; do
  name=$(basename "$page" .html)
  report_line=$(CHROMIUM=$dark python3 "$check_page" "$page" \
    --png "$out/$name-dark.png" --window-size 1366,1600) || status=$?
  echo "$report_line"
  background=$(sed -n 's/.*off the background #\([0-9a-f]\{6\}\).*/\1/p' \
    <<<"$report_line")
  if [ -z "$background" ] || [ $((16#${background:0:2} + 16#${background:2:2} \
      + 16#${background:4:2})) -gt 192 ]; then
    echo "FAIL $name in dark mode: background #${background:-?} is not dark"
    status=1
  fi
done

# The climatological table of a whole month, printed alone: one A4 page.
month="$out/demo/WLL_2025-07.html"
python3 - "$month" "$out/tableau.html" <<'PY'
import re, sys
page = open(sys.argv[1], encoding="utf-8").read()
start = page.index("<body>") + len("<body>")
section = re.search(r'<section class="tableau">.*?</section>', page, re.S)
if not section:
    sys.exit("FAIL no climatological table in " + sys.argv[1])
# The page's head and the styles the body brings, then the table alone.
styles = re.findall(r"<style>.*?</style>", page[start:], re.S)
open(sys.argv[2], "w", encoding="utf-8").write(
    page[:start] + "".join(styles) + section.group(0) + "</body></html>")
PY
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)  # the sandbox refuses root
timeout 120 "$browser" --headless --disable-gpu --no-first-run "${sandbox[@]}" \
  --user-data-dir="$out/profile" --no-pdf-header-footer \
  --print-to-pdf="$out/tableau.pdf" "file://$out/tableau.html" 2>/dev/null
pages=$(grep -ac '/Type */Page\b' "$out/tableau.pdf" || true)
if [ "$pages" -ne 1 ]; then
  echo "FAIL the climatological table prints on $pages A4 pages, not 1"
  status=1
else
  echo "ok the climatological table prints on one A4 page"
fi
exit "$status"
