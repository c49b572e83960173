#include "harvest/stemprep.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "common/numtext.h"
#include "common/xmlnames.h"

namespace quorvik::stemprep {

pugi::xml_node nthElement(const pugi::xml_node& parent, int k) {
  if (k < 0) return {};
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && k-- == 0) return c;
  return {};
}

double number(const pugi::xml_node& n) {
  auto v = parseDouble(n.child_value());
  if (!v || !std::isfinite(*v))
    throw std::runtime_error("not a number in " + std::string(n ? localName(n) : std::string_view("missing element")));
  return *v;
}

int wholeNumber(const pugi::xml_node& n) {
  // Most values are written as whole numbers: read those directly.
  const std::string_view text = trim(n.child_value());
  if (!text.empty() && text.size() <= 9) {
    const bool negative = text.front() == '-';
    int v = 0;
    bool digits = text.size() > (negative ? 1u : 0u);
    for (size_t k = negative ? 1 : 0; digits && k < text.size(); ++k) {
      if (text[k] < '0' || text[k] > '9') digits = false;
      else v = v * 10 + (text[k] - '0');
    }
    if (digits) return negative ? -v : v;
  }
  double v = number(n);
  if (v < -2147483648.0 || v > 2147483647.0)
    throw std::runtime_error("number out of range in " + std::string(localName(n)));
  return static_cast<int>(roundHalfEven(v));
}

int craneLengthFromCentimetres(int centimetres) {
  if (centimetres == 1) return 9;
  return static_cast<int>(roundHalfEven(centimetres / 100.0));
}

int correctedTreeHeight(int trslFS, int treeHeight) {
  // The factors are single-precision constants; the arithmetic is not.
  const double t = treeHeight;
  const double pineFactor = 0.9548f, pineConstant = 4.8952f;
  const double spruceFactor = 0.8425f, spruceConstant = 19.034f;
  if (trslFS == 1) return static_cast<int>(roundHalfEven(pineFactor * t - pineConstant));
  if (trslFS == 2) return static_cast<int>(roundHalfEven(spruceFactor * t + spruceConstant));
  return treeHeight;
}

}  // namespace quorvik::stemprep
