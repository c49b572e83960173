/*
 * Maps a fraction x to a ramp from white through full colour to dark, in red, green or blue. Any
 * kind other than 2 or 3 gives red, and NaN is treated as 0.
 */
#include "common/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/numtext.h"

namespace quorvik {

RGB colourScale(int kind, double x) {
  x = std::clamp(std::isnan(x) ? 0.0 : x, 0.0, 1.0);
  const auto byte = [](double v) { return static_cast<unsigned char>(std::clamp<std::int64_t>(roundHalfEven(v), 0, 255)); };
  if (x < 0.5) {
    const unsigned char v = byte(255 - 2 * x * 255);
    if (kind == 2) return {v, 255, v};
    if (kind == 3) return {v, v, 255};
    return {255, v, v};
  }
  // x 0.75 gives d = 255 - 0.25*255 = 191.25, so kind 1 yields (191,0,0).
  const unsigned char d = byte(255 - (x - 0.5) * 255);
  if (kind == 2) return {0, d, 0};
  if (kind == 3) return {0, 0, d};
  return {d, 0, 0};
}

}  // namespace quorvik
