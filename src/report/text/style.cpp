/*
 * Builds the style sheet for light and dark screens, narrow windows and print, as one string:
 * fixed rules, light colour classes, the dark ones inside a media query, then the remaining fixed
 * rules. Neutral colours are custom properties on :root, which the dark and print blocks redefine,
 * while series and rose colours reach the charts as --c, set by the generated classes. Much of
 * this rests on the cascade, where the later of two equally specific rules wins, so the order of
 * the pieces matters. page_style builds the text at its first call and keeps it.
 */
#include "report/text/style.h"

namespace ventrelle::report {

namespace {

// Keeps the rows of kColours in the order of the enum's values, so that a colour's value is also
// the index of its row. Rows 0 and 1 swapped would give value 1 at i = 0, and the function returns
// false.
constexpr bool colours_in_order() {
  for (std::size_t i = 0; i < std::size(kColours); ++i) {
    if (static_cast<std::size_t>(kColours[i].colour) != i) return false;
  }
  return true;
}
// Evaluated by the compiler: a row out of place stops the build, at no cost when running.
static_assert(colours_in_order());

// Text on the charts is 13 units (the legend 14): a chart is shown at 697
// CSS pixels or more wide when it is 800 units wide, and at 340 to 540 when
// 360, so that it never reads below 11 pixels.
constexpr const char* kBeforeColours =
    R"(:root{color-scheme:light dark;--bg:#fff;--fg:#1f2a33;--soft:#56636e;--faint:#76828c;--chart:#3d4953;--rule:#e3e8ec;--line:#dde3e8;--day:#c9d1d8;--cell:#e6eaee;--head:#f3f6f8;--border:#d8dee3;--link:#1f5f99;--notice:#fff6e0;--hover:rgba(31,42,51,.06)}
@media screen and (prefers-color-scheme:dark){:root{--bg:#14191e;--fg:#e1e7ec;--soft:#a3afb9;--faint:#8b97a1;--chart:#bac5ce;--rule:#2c353d;--line:#2a333b;--day:#3c4851;--cell:#273038;--head:#1d252c;--border:#34404a;--link:#8cc4f5;--notice:#3a2f12;--hover:rgba(255,255,255,.08)}}
*{box-sizing:border-box}
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;margin:0 auto;max-width:1080px;padding:18px 22px 40px;color:var(--fg);background:var(--bg);line-height:1.45}
h1{font-size:1.75rem;margin:.1em 0 .1em}
h2{font-size:1.25rem;margin:1.6em 0 .6em;padding-bottom:.2em;border-bottom:2px solid var(--rule)}
h3{font-size:1.05rem;margin:0 0 .4em}
a{color:var(--link)}
.sub{color:var(--soft);margin:0 0 1em}
.notice{background:var(--notice);border-left:4px solid #e0a100;padding:6px 12px;margin:6px 0}
.cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(250px,1fr));gap:12px}
.card{border:1px solid var(--border);border-radius:8px;padding:10px 14px;break-inside:avoid}
.card dl{margin:0}
.card dt{font-size:.85em;color:var(--soft);margin-top:.45em}
.card dd{margin:0}
.lsid{font-weight:normal;color:var(--faint);font-size:.85em}
figure{margin:0 0 22px;break-inside:avoid}
figure.rose{display:grid;grid-template-columns:minmax(0,480px) minmax(0,1fr);gap:4px 28px;align-items:start}
figure.rose>.title{grid-column:1/-1}
figcaption{font-size:.9em;color:var(--chart)}
figcaption.title{font-size:1.1em;font-weight:600;color:var(--fg);margin-bottom:2px}
.classes{list-style:none;padding:0;margin:4px 0;display:flex;flex-wrap:wrap;gap:4px 14px}
.sectors{list-style:none;padding:0;margin:4px 0;display:grid;grid-template-columns:repeat(4,auto);gap:2px 14px;justify-content:start;font-variant-numeric:tabular-nums}
.swatch{display:inline-block;width:12px;height:12px;margin-right:5px;vertical-align:-1px;border-radius:2px;background:var(--c)}
details{font-size:.88em;margin:2px 0 0}
summary{cursor:pointer;color:var(--soft)}
ul.values{margin:4px 0;padding-left:1.2em;columns:2 26em}
svg.chart{width:100%;height:auto;display:block;overflow:visible}
svg.narrow{display:none;max-width:540px}
figure.rose svg{max-width:480px}
svg.chart title+desc+*{pointer-events:none}
.chart text{font-size:13px;fill:var(--chart)}
.chart .legend{font-size:14px;fill:var(--fg)}
.chart .unit{fill:var(--soft)}
.chart .compass{font-size:16px;font-weight:bold;fill:var(--fg)}
.chart .axis text{fill:var(--c)}
.grid line,.grid circle{stroke:var(--line);stroke-width:1;fill:none}
.grid line.day{stroke:var(--day);stroke-dasharray:2 3}
.grid .axis line{stroke:var(--c)}
.line{fill:none;stroke:var(--c);stroke-width:1.7;stroke-linejoin:round;stroke-linecap:round}
.band{fill:var(--c);opacity:.2}
.dot,.key,.bar,.petal{fill:var(--c)}
.petal{stroke:var(--bg);stroke-width:.6}
.calm{--c:var(--day)}.calm circle{fill:var(--c);stroke:var(--bg);stroke-width:.6}.chart .calm text{fill:var(--fg)}
.bar{opacity:.75}
.tip{fill:transparent}
.tip:hover{fill:var(--hover)}
@media (max-width:740px){body{padding:12px 12px 32px}figure:not(.rose)>svg.chart:not(.narrow){display:none}svg.narrow{display:block}figure.rose{grid-template-columns:minmax(0,1fr)}table.months{font-size:.75rem}table.months th,table.months td{padding:3px 2px}table.months tbody th{white-space:normal}table.months thead th{writing-mode:vertical-rl;transform:rotate(180deg);text-align:left;vertical-align:middle;white-space:nowrap;padding:5px 2px}}
)";

// The first column sticks to the left while .scroll moves the table under it, and needs an opaque
// background or the cells passing beneath would show through. Its heading cells get --head from a
// rule placed after the --bg one, being equally specific. The 741px query starts where the narrow
// layout, up to 740px, ends, so change both together. The print block comes after the screen rules
// it overrides, such as the columns of .cards; moved above them it would lose wherever the
// selectors are equally specific.
constexpr const char* kAfterColours =
    R"(table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums;font-size:.92rem}
th,td{padding:3px 7px;border-bottom:1px solid var(--cell);text-align:right}
thead th{background:var(--head);text-align:center;font-weight:600}
tbody th{text-align:left;font-weight:600;white-space:nowrap}
table.days tbody th,table.days thead tr:first-child th:first-child,table.tableau tbody th,table.tableau thead th:first-child,table.months tbody th,table.months thead th:first-child{position:sticky;left:0;z-index:1;background:var(--bg);box-shadow:1px 0 0 var(--cell)}
table.days thead tr:first-child th:first-child,table.months thead th:first-child{background:var(--head)}
table.latest td{text-align:left}
.scroll{overflow-x:auto}
ul.gaps{columns:2 22em}
.now .big{font-size:2.6rem;font-weight:600;line-height:1.1;margin:.1em 0 .2em}
.now dl{display:grid;grid-template-columns:repeat(auto-fill,minmax(150px,1fr));gap:0 14px}
.cards.two{grid-template-columns:repeat(2,minmax(0,1fr))}
@media (min-width:741px){.now .cards{grid-template-columns:minmax(0,2fr) minmax(0,1fr)}}
.silent{font-size:1.05rem}
ul.sensors{padding-left:1.2em}
footer{margin-top:2.5em;color:var(--faint);font-size:.85em}
@media print{:root{color-scheme:light;--bg:#fff;--fg:#000;--soft:#444;--faint:#555;--chart:#222;--rule:#ccc;--line:#ddd;--day:#bbb;--cell:#ddd;--head:#eee;--border:#ccc}body{max-width:none;padding:0;font-size:8pt;line-height:1.25}table{font-size:7pt}h1{font-size:15pt}h2{font-size:11pt;margin:.8em 0 .3em;break-after:avoid}h3{font-size:9.5pt}.tip,details{display:none}a{color:inherit;text-decoration:none}.scroll{overflow:visible}thead{display:table-header-group}tfoot{display:table-row-group}tr{break-inside:avoid}th,td{padding:0 4px}.cards{grid-template-columns:repeat(4,1fr);gap:6px}table.latest,table.latest tbody{display:block}table.latest thead{display:none}table.latest tbody{columns:4;column-gap:4mm}table.latest tr{display:grid;grid-template-columns:3fr 9fr 4fr 2fr;break-inside:avoid}table.latest td{padding:0 1px;font-size:6.5pt;line-height:1.15;border:0}.card{padding:4px 8px}section.charts{display:grid;grid-template-columns:1fr 1fr;gap:0 6mm}section.charts>:not(figure),section.charts>figure.rose{grid-column:1/-1}figure{margin:0 0 3mm}figure:not(.rose)>svg.chart:not(.narrow){display:none}svg.narrow{display:block;max-width:none;height:52mm;width:100%}figure.rose svg{width:56mm}figure.rose{grid-template-columns:56mm 1fr;gap:0 6mm}.scroll svg.chart{min-width:0!important}section.charts.across{display:block}section.charts.across svg.chart{max-height:55mm;width:auto;max-width:100%}footer{margin-top:1em;break-before:avoid}}
@page{size:A4;margin:10mm}
)";

// One pass over each colour table fills two texts: the light rules go straight to the sheet, and
// the dark ones are gathered aside until they can be wrapped together in a single media query.
// Both use the same class names, so the markup is the same in either scheme.
std::string style_sheet() {
  std::string out = kBeforeColours;
  std::string dark;
  for (const ColourRow& row : kColours) {
    out += '.' + colour_class(row.colour) + "{--c:" + row.light + '}';
    dark += '.' + colour_class(row.colour) + "{--c:" + row.dark + '}';
  }
  out += '\n';
  // A rose row brings its own class name, where a series colour has its name made from its number.
  // The explicit std::string makes the first + a concatenation of strings.
  for (const RoseColour& row : kRoseColours) {
    out += std::string(".") + row.name + "{--c:" + row.light + '}';
    dark += std::string(".") + row.name + "{--c:" + row.dark + '}';
  }
  // A media query adds no weight to the selectors inside it, so the dark values win only because
  // they come after the light ones. Being limited to screen, they leave a page printed from a dark
  // display with the light series colours, as the dark :root block near the start of the sheet
  // does for the neutral ones.
  out += "\n@media screen and (prefers-color-scheme:dark){" + dark + "}\n";
  return out + kAfterColours;
}

}  // namespace

// The number is the enumerator's value: 3 gives "c3". Inserting a colour in the middle of the enum
// renumbers those after it, so markup written earlier matches only the sheet it was written with.
// The cast is needed because a scoped enum does not convert to int by itself.
std::string colour_class(Colour colour) {
  return 'c' + std::to_string(static_cast<int>(colour));
}

// The static is initialised at the first call, once even if several threads arrive together, and
// later calls return the same string. The reference stays valid until the statics are destroyed at
// exit, so callers need no copy.
const std::string& page_style() {
  static const std::string sheet = style_sheet();
  return sheet;
}

}  // namespace ventrelle::report
