/*
 * Builds the style sheet as one string from two fixed blocks of CSS with the colour classes
 * between them. The fixed rules paint with var(--c) and hold no series colour of their own; each
 * generated class sets --c, so a chart element takes its colour from the class it carries or
 * inherits. The class names come from colour_class, for the sheet here and for callers outside,
 * which keeps markup and sheet in step. The order of rows in kColours is checked when compiling,
 * and page_style builds the text once.
 */
#include "report/style.h"

namespace ventrelle::report {

namespace {

// Row i must hold the colour of value i, so that a colour's value also serves as its index in
// kColours. With rows 2 and 3 swapped, i = 2 meets value 3 and the build stops at the assertion
// below. It goes over rows, not enumerators: a new colour needs its row added by hand.
constexpr bool colours_in_order() {
  for (std::size_t i = 0; i < std::size(kColours); ++i) {
    if (static_cast<std::size_t>(kColours[i].colour) != i) return false;
  }
  return true;
}
static_assert(colours_in_order());

// .tip is filled with transparent, not none: a shape without fill takes no pointer by default, and
// its hover rule would not apply.
constexpr const char* kBeforeColours = R"(:root{color-scheme:light}
*{box-sizing:border-box}
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;margin:0 auto;max-width:1080px;padding:18px 22px 40px;color:#1f2a33;background:#fff;line-height:1.45}
h1{font-size:1.75rem;margin:.1em 0 .1em}
h2{font-size:1.25rem;margin:1.6em 0 .6em;padding-bottom:.2em;border-bottom:2px solid #e3e8ec}
h3{font-size:1.05rem;margin:0 0 .4em}
a{color:#1f5f99}
.sub{color:#56636e;margin:0 0 1em}
.notice{background:#fff6e0;border-left:4px solid #e0a100;padding:6px 12px;margin:6px 0}
.cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(250px,1fr));gap:12px}
.card{border:1px solid #d8dee3;border-radius:8px;padding:10px 14px;break-inside:avoid}
.card dl{margin:0}
.card dt{font-size:.85rem;color:#56636e;margin-top:.45em}
.card dd{margin:0}
.lsid{font-weight:normal;color:#76828c;font-size:.85em}
figure{margin:0 0 22px;break-inside:avoid}
figure.rose{max-width:440px}
figcaption{font-size:.9rem;color:#3d4953}
figcaption.title{font-size:1rem;font-weight:600;color:#1f2a33;margin-bottom:2px}
.classes{list-style:none;padding:0;margin:4px 0;display:flex;flex-wrap:wrap;gap:4px 14px}
.swatch{display:inline-block;width:12px;height:12px;margin-right:5px;vertical-align:-1px;border-radius:2px;background:var(--c)}
svg.chart{width:100%;height:auto;display:block;overflow:visible}
svg.chart title+desc+*{pointer-events:none}
.chart text{font-size:12px;fill:#3d4953}
.chart .legend{font-size:13px;fill:#1f2a33}
.chart .unit{font-size:12px;fill:#56636e}
.chart .compass{font-size:15px;font-weight:bold;fill:#1f2a33}
.grid line,.grid circle{stroke:#dde3e8;stroke-width:1;fill:none}
.grid line.day{stroke:#c9d1d8;stroke-dasharray:2 3}
.line{fill:none;stroke:var(--c);stroke-width:1.7;stroke-linejoin:round;stroke-linecap:round}
.band{fill:var(--c);opacity:.2}
.dot,.key,.bar,.petal{fill:var(--c)}
.bar{opacity:.75}
.tip{fill:transparent}
.tip:hover{fill:rgba(31,42,51,.06)}
)";

constexpr const char* kAfterColours =
    R"(table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums;font-size:.92rem}
th,td{padding:3px 7px;border-bottom:1px solid #e6eaee;text-align:right}
thead th{background:#f3f6f8;text-align:center;font-weight:600}
tbody th{text-align:left;font-weight:600;white-space:nowrap}
table.latest td{text-align:left}
.scroll{overflow-x:auto}
ul.gaps{columns:2 22em}
footer{margin-top:2.5em;color:#76828c;font-size:.85rem}
@media print{body{max-width:none;padding:0;font-size:10pt}.tip{display:none}a{color:inherit;text-decoration:none}h2{break-after:avoid}.scroll{overflow:visible}thead{display:table-header-group}tr{break-inside:avoid}}
@page{size:A4;margin:14mm}
)";

std::string style_sheet() {
  std::string out = kBeforeColours;
  // kRain has the value 6, so its row gives .c6{--c:#4f9fdc}.
  for (const ColourRow& row : kColours) {
    out += '.' + colour_class(row.colour) + "{--c:" + row.light + '}';
  }
  out += '\n';
  // The rose classes are numbered by position, r0 to r4, so reordering kRoseColours changes which
  // speed class gets which colour.
  for (std::size_t i = 0; i < std::size(kRoseColours); ++i) {
    out += ".r" + std::to_string(i) + "{--c:" + kRoseColours[i] + '}';
  }
  out += '\n';
  return out + kAfterColours;
}

}  // namespace

std::string colour_class(Colour colour) {
  return 'c' + std::to_string(static_cast<int>(colour));
}

const std::string& page_style() {
  static const std::string sheet = style_sheet();
  return sheet;
}

}  // namespace ventrelle::report
