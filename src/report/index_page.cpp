#include "report/index_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "format/cell_text.h"
#include "report/charts.h"
#include "report/page.h"
#include "report/text.h"

namespace ventrelle::report {

namespace {

constexpr std::string_view kStampStart = "<!-- ventrelle-report ";
constexpr std::string_view kStampEnd = " -->";
constexpr const char* kDash = "\xE2\x80\x93";
constexpr const char* kNarrowSpace = "\xC2\xA0";

struct NamedFigure {
  const char* name;
  std::optional<double> MonthFigures::*field;
};

constexpr NamedFigure kFigures[] = {
    {"temp_min", &MonthFigures::temp_min},
    {"temp_max", &MonthFigures::temp_max},
    {"temp_mean", &MonthFigures::temp_mean},
    {"rain", &MonthFigures::rain},
    {"gust", &MonthFigures::gust},
    {"pressure_min", &MonthFigures::pressure_min},
    {"pressure_max", &MonthFigures::pressure_max},
};

template <typename Number>
bool parse_number(std::string_view text, Number& value) {
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string figure_cell(const std::optional<double>& value, int decimals) {
  return "<td>" + (value ? french(*value, decimals) : std::string(kDash)) +
         "</td>";
}

std::string month_label(const MonthFigures& m) {
  return std::string(month_name(m.month)) + ' ' + integer_text(m.year);
}

// A bar chart over the months: a range per month when `low` is given, else a
// bar from zero.
std::string month_chart(const std::vector<MonthFigures>& months,
                        const std::string& id, const std::string& title,
                        const std::string& description,
                        std::optional<double> MonthFigures::*low,
                        std::optional<double> MonthFigures::*high,
                        const std::string& unit, int colour) {
  constexpr int kWidth = 800;
  constexpr int kHeight = 240;
  constexpr int kLeft = 56;
  constexpr int kRight = 784;
  constexpr int kTop = 20;
  constexpr int kBottom = 200;
  double lo = 0;
  double hi = 0;
  bool any = false;
  for (const MonthFigures& m : months) {
    for (const auto field : {low, high}) {
      if (field == nullptr || !(m.*field)) continue;
      const double v = *(m.*field);
      if (!any || v < lo) lo = v;
      if (!any || v > hi) hi = v;
      any = true;
    }
  }
  if (low == nullptr) lo = std::min(lo, 0.0);
  if (hi - lo < 1) hi = lo + 1;
  const double pad = (hi - lo) * 0.08;
  if (low != nullptr) lo -= pad;
  hi += pad;
  auto y_of = [&](double v) {
    return kBottom - (v - lo) * (kBottom - kTop) / (hi - lo);
  };
  const double slot = static_cast<double>(kRight - kLeft) / months.size();

  std::string out;
  open_svg(out, id, title, description, kWidth, kHeight);
  out += "<text class=\"unit\" x=\"" + std::to_string(kRight) +
         "\" y=\"14\" text-anchor=\"end\">" + escaped(unit) + "</text>";
  out += "<g class=\"grid\"><line x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
         std::to_string(kRight) + "\" y1=\"" + fixed(y_of(low ? lo : 0), 1) +
         "\" y2=\"" + fixed(y_of(low ? lo : 0), 1) + "\"/>";
  for (std::size_t i = 0; i < months.size(); ++i) {
    const MonthFigures& m = months[i];
    out += "<text x=\"" + fixed(kLeft + slot * (i + 0.5), 1) + "\" y=\"" +
           std::to_string(kBottom + 18) + "\" text-anchor=\"middle\">" +
           month_abbreviation(m.month) + "</text>";
    if (i == 0 || m.month == 1) {
      out += "<text x=\"" + fixed(kLeft + slot * (i + 0.5), 1) + "\" y=\"" +
             std::to_string(kBottom + 34) + "\" text-anchor=\"middle\">" +
             integer_text(m.year) + "</text>";
    }
  }
  out += "</g>";
  for (std::size_t i = 0; i < months.size(); ++i) {
    const MonthFigures& m = months[i];
    if (!(m.*high)) continue;
    const double top_value = *(m.*high);
    const double bottom_value = low ? (m.*low).value_or(top_value) : 0.0;
    const double top = y_of(top_value);
    const double bottom = y_of(bottom_value);
    const double width = std::min(slot * 0.5, 40.0);
    std::string tip = month_label(m) + " : ";
    tip += low ? french(bottom_value, 1) + " \xC3\xA0 " + french(top_value, 1)
               : french(top_value, 1);
    tip += kNarrowSpace + unit;
    out += "<rect class=\"bar c" + std::to_string(colour) + "\" x=\"" +
           fixed(kLeft + slot * (i + 0.5) - width / 2, 1) + "\" y=\"" +
           fixed(top, 1) + "\" width=\"" + fixed(width, 1) + "\" height=\"" +
           fixed(std::max(bottom - top, 1.0), 1) + "\"><title>" + escaped(tip) +
           "</title></rect>";
    if (low) {
      out += "<text x=\"" + fixed(kLeft + slot * (i + 0.5), 1) + "\" y=\"" +
             fixed(top - 4, 1) + "\" text-anchor=\"middle\">" +
             french(top_value, 1) + "</text><text x=\"" +
             fixed(kLeft + slot * (i + 0.5), 1) + "\" y=\"" +
             fixed(bottom + 14, 1) + "\" text-anchor=\"middle\">" +
             french(bottom_value, 1) + "</text>";
    } else {
      out += "<text x=\"" + fixed(kLeft + slot * (i + 0.5), 1) + "\" y=\"" +
             fixed(top - 4, 1) + "\" text-anchor=\"middle\">" +
             french(top_value, 1) + "</text>";
    }
  }
  out += "</svg>";
  return out;
}

}  // namespace

MonthFigures figures_of(const MonthSummary& summary) {
  MonthFigures figures;
  figures.year = summary.year;
  figures.month = summary.month;
  figures.observations = summary.observations;
  auto usable = [&](const std::optional<std::size_t>& index) -> const Series* {
    if (!index || summary.series[*index].month.count == 0) return nullptr;
    return &summary.series[*index];
  };
  for (const SuiteFigures& suite : summary.suites) {
    if (const Series* temp = usable(suite.temp)) {
      figures.temp_min = temp->month.min.value;
      figures.temp_max = temp->month.max.value;
      figures.temp_mean = temp->month.mean();
    }
    if (const Series* rain = usable(suite.rain))
      figures.rain = rain_total(*rain);
    if (const Series* gust = usable(suite.gust)) {
      figures.gust = gust->month.max.value;
    }
    if (figures.temp_min) break;
  }
  for (const auto& [block, index] : summary.pressures) {
    if (const Series* pressure = usable(index)) {
      figures.pressure_min = pressure->month.min.value;
      figures.pressure_max = pressure->month.max.value;
      break;
    }
  }
  return figures;
}

std::string stamp_line(const PageStamp& stamp) {
  std::string line(kStampStart);
  line += stamp.version;
  line += " source=" + std::to_string(stamp.source.size) + ":" +
          std::to_string(stamp.source.modified_ns);
  line += " month=" + integer_text(stamp.figures.year) + "-" +
          integer_text(stamp.figures.month);
  line += " observations=" + std::to_string(stamp.figures.observations);
  for (const NamedFigure& figure : kFigures) {
    if (const auto& value = stamp.figures.*figure.field) {
      line += ' ';
      line += figure.name;
      line += '=' + fixed(*value, 2);
    }
  }
  line += kStampEnd;
  return line;
}

std::optional<PageStamp> read_stamp(std::string_view page_start) {
  const std::size_t start = page_start.find(kStampStart);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view rest = page_start.substr(start + kStampStart.size());
  const std::size_t end = rest.find(kStampEnd);
  if (end == std::string_view::npos) return std::nullopt;
  rest = rest.substr(0, end);

  PageStamp stamp;
  bool has_source = false;
  bool has_month = false;
  std::size_t index = 0;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view token = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view()
                                           : rest.substr(space + 1);
    if (index++ == 0) {
      stamp.version = std::string(token);
      continue;
    }
    const std::size_t equals = token.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = token.substr(0, equals);
    const std::string_view value = token.substr(equals + 1);
    if (name == "source") {
      const std::size_t colon = value.find(':');
      if (colon == std::string_view::npos ||
          !parse_number(value.substr(0, colon), stamp.source.size) ||
          !parse_number(value.substr(colon + 1), stamp.source.modified_ns)) {
        return std::nullopt;
      }
      has_source = true;
    } else if (name == "month") {
      const std::size_t dash = value.find('-');
      if (dash == std::string_view::npos ||
          !parse_number(value.substr(0, dash), stamp.figures.year) ||
          !parse_number(value.substr(dash + 1), stamp.figures.month)) {
        return std::nullopt;
      }
      has_month = true;
    } else if (name == "observations") {
      if (!parse_number(value, stamp.figures.observations)) return std::nullopt;
    } else {
      for (const NamedFigure& figure : kFigures) {
        if (name != figure.name) continue;
        double number = 0;
        if (!parse_number(value, number)) return std::nullopt;
        stamp.figures.*figure.field = number;
      }
    }
  }
  if (!has_source || !has_month) return std::nullopt;
  return stamp;
}

std::string compose_index_page(std::vector<MonthFigures> months,
                               std::string_view version) {
  std::sort(months.begin(), months.end(),
            [](const MonthFigures& a, const MonthFigures& b) {
              return a.year != b.year ? a.year < b.year : a.month < b.month;
            });
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<title>Relev\xC3\xA9s par mois</title>\n<style>\n";
  out += page_style();
  out +=
      "</style>\n</head>\n<body>\n<header><h1>Relev\xC3\xA9s par "
      "mois</h1><p class=\"sub\">" +
      integer_text(static_cast<std::int64_t>(months.size())) + " mois" +
      "</p></header>\n";
  out +=
      "<section><div class=\"scroll\"><table class=\"months\"><thead><tr>"
      "<th>Mois</th><th>Observations</th><th>Temp. min (\xC2\xB0"
      "C)</th>"
      "<th>Temp. max (\xC2\xB0"
      "C)</th><th>Temp. moy. (\xC2\xB0"
      "C)</th>"
      "<th>Pluie (mm)</th><th>Rafale max (km/h)</th>"
      "<th>Pression min (hPa)</th><th>Pression max (hPa)</th></tr></thead>"
      "<tbody>";
  for (auto m = months.rbegin(); m != months.rend(); ++m) {
    out += "<tr><th><a href=\"" + month_stem(m->year, m->month) + ".html\">" +
           month_label(*m) + "</a></th><td>" + std::to_string(m->observations) +
           "</td>" + figure_cell(m->temp_min, 1) + figure_cell(m->temp_max, 1) +
           figure_cell(m->temp_mean, 1) + figure_cell(m->rain, 1) +
           figure_cell(m->gust, 1) + figure_cell(m->pressure_min, 1) +
           figure_cell(m->pressure_max, 1) + "</tr>";
  }
  out += "</tbody></table></div></section>\n";
  if (months.size() >= 2) {
    out +=
        "<section><h2>Mois par mois</h2><figure><figcaption "
        "class=\"title\">Temp\xC3\xA9ratures minimale et "
        "maximale</figcaption>" +
        month_chart(months, "temperatures",
                    "Temp\xC3\xA9ratures minimale et maximale de chaque mois",
                    "Pour chaque mois, de la temp\xC3\xA9rature la plus "
                    "basse \xC3\xA0 la plus haute.",
                    &MonthFigures::temp_min, &MonthFigures::temp_max,
                    "\xC2\xB0"
                    "C",
                    0) +
        "</figure><figure><figcaption class=\"title\">Pluie</figcaption>" +
        month_chart(months, "pluie", "Pluie de chaque mois",
                    "Pour chaque mois, la somme des pluies de ses jours.",
                    nullptr, &MonthFigures::rain, "mm", 6) +
        "</figure></section>\n";
  }
  out +=
      "<footer>Page \xC3\xA9"
      "crite par ventrelle-report " +
      escaped(version) + ".</footer>\n</body>\n</html>\n";
  return out;
}

}  // namespace ventrelle::report
