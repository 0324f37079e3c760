/*
 * Computes the round steps of a vertical axis and opens a chart's SVG element; the caller appends
 * the drawing and the closing tag.
 */
#include "report/pages/charts.h"

#include <algorithm>
#include <cmath>

#include "report/pages/chart_svg.h"
#include "report/text/text.h"

namespace ventrelle::report {

Ticks ticks_for(double low, double high, bool from_zero) {
  if (from_zero) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
  }
  // A flat range gets one unit of room, so that the step cannot come out as zero; zeros alone,
  // from zero, give 0 to 1.
  if (high - low < 1e-9) {
    high += 1;
    if (!from_zero || low < 0) low -= 1;
  }
  // From 3 to 28, raw is 5 and magnitude 1; factor 5 is the first to reach it, so the axis runs
  // from 0 to 30 by 5.
  const double raw = (high - low) / 5;
  double magnitude = 1;
  while (magnitude * 10 <= raw) magnitude *= 10;
  while (magnitude > raw) magnitude /= 10;
  double step = magnitude;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = magnitude * factor;
    if (step >= raw) break;
  }
  const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step,
          decimals};
}

void open_svg(std::string& out, const std::string& id, const std::string& title,
              const std::string& description, int width, int height,
              const char* classes, const std::string& style) {
  out += std::string("<svg class=\"") + classes + "\" id=\"" + id + '"';
  if (!style.empty()) out += " style=\"" + style + '"';
  // The title and description ids derive from the chart's, which must therefore be unique in its
  // page.
  out += " viewBox=\"0 0 " + integer(width) + ' ' + integer(height) +
         "\" role=\"img\" aria-labelledby=\"" + id + "-t " + id +
         "-d\" xmlns=\"http://www.w3.org/2000/svg\"><title id=\"" + id +
         "-t\">" + escaped(title) + "</title><desc id=\"" + id + "-d\">" +
         escaped(description) + "</desc>";
}

}  // namespace ventrelle::report
