#pragma once
// The tick marks of a chart axis, shared by the map tab's charts and the
// charts of the other tabs.
#include <QString>
#include <cmath>

#include "common/numtext.h"
#include "qtext.h"

namespace quorvik {

// A round step (1, 2 or 5 times a power of ten) of about a fifth of the range.
inline double axisTickStep(double range) {
  if (!(range > 0)) return 1;
  const double raw = range / 5;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * p) return m * p;
  return 10 * p;
}

// A tick's text with as many decimals as the step needs; a tick that lies
// on zero within rounding reads "0", never "-0".
inline QString axisTickText(double v, double step) {
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  if (std::abs(v) < step * 1e-6) v = 0;
  return qstr(fixedText(v, decimals));
}

}  // namespace quorvik
