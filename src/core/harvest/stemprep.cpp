#include "harvest/stemprep.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "common/cleantext.h"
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
    throw std::runtime_error(!n ? std::string("a value is missing")
                                : std::string(localName(n)) + " " + quotedValue(n.child_value()) + " is not a number");
  if (std::fabs(*v) > kMeasuredValueBound)
    throw std::runtime_error(std::string(localName(n)) + " " + std::string(trim(n.child_value())) +
                             " is beyond any measured value");
  return *v;
}

namespace {

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Keys, identities, numbers and codes name things; they are no measurements.
// A latitude or longitude that is no place on the earth costs the stem its
// position only, as the position's own check decides.
bool isNoMeasurement(std::string_view name) {
  return endsWith(name, "Key") || endsWith(name, "ID") || endsWith(name, "Id") || endsWith(name, "Number") ||
         endsWith(name, "Code") || endsWith(name, "Info") || endsWith(name, "Name") || name == "Latitude" ||
         name == "Longitude";
}

}  // namespace

// Whether the text could be a number beyond the bound or not finite: one of
// at most six characters without an exponent or letters cannot.
static bool mayBeBeyondBound(std::string_view t) {
  if (t.size() >= 7) return true;
  for (char c : t)
    if (c == 'e' || c == 'E' || c == 'i' || c == 'I' || c == 'n' || c == 'N') return true;
  return false;
}

pugi::xml_node firstImpossibleValue(const pugi::xml_node& stem) {
  for (pugi::xml_node n = stem.first_child(); n;) {
    if (n.type() == pugi::node_element) {
      pugi::xml_node text = n.first_child();
      if (text && text.type() == pugi::node_pcdata && !text.next_sibling() && mayBeBeyondBound(text.value()) &&
          !isNoMeasurement(localName(n))) {
        if (auto v = parseDouble(text.value()); v && (!std::isfinite(*v) || std::fabs(*v) > kMeasuredValueBound))
          return n;
      }
      if (n.first_child()) {
        n = n.first_child();
        continue;
      }
    }
    while (n && !n.next_sibling() && n != stem) n = n.parent();
    if (!n || n == stem) break;
    n = n.next_sibling();
  }
  return {};
}

bool mayBeImpossibleValue(std::string_view localName, std::string_view text) {
  if (!mayBeBeyondBound(text)) return false;
  // Most long texts of a stem are times and names: a byte no number holds
  // settles them before the name is looked at.
  bool numberBytes = true;
  for (char c : text) {
    if (c == '&' || c == '\r' || c == '\0' || static_cast<unsigned char>(c) >= 0x80)
      return !isNoMeasurement(localName);  // the parser changes such text
    if (!((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '+' || c == '-' || c == 'e' || c == 'E' ||
          isXmlSpace(c)))
      numberBytes = false;
  }
  if (!numberBytes || isNoMeasurement(localName)) return false;
  const auto v = parseDouble(text);
  return v && (!std::isfinite(*v) || std::fabs(*v) > kMeasuredValueBound);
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
    if (digits && v <= static_cast<int>(kMeasuredValueBound)) return negative ? -v : v;
  }
  double v = number(n);  // within kMeasuredValueBound, so it fits an int
  return static_cast<int>(roundHalfEven(v));
}

int craneLengthFromCentimetres(int centimetres) {
  if (centimetres == 1) return fullCraneReach;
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
