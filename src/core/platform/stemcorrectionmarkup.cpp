#include "platform/stemcorrectionmarkup.h"

#include <cmath>
#include <cstdint>

#include "common/numtext.h"
#include "harvest/stemprep.h"

namespace quorvik::stemcorrection {

Markup::Markup(std::string_view rootName) {
  auto colon = rootName.rfind(':');
  if (colon != std::string_view::npos) prefix_ = rootName.substr(0, colon + 1);
}

void Markup::open(std::string_view name, std::string_view attributes) {
  text += '<';
  text += prefix_;
  text += name;
  text += attributes;
  text += '>';
}

void Markup::close(std::string_view name) {
  text += "</";
  text += prefix_;
  text += name;
  text += '>';
}

void Markup::empty(std::string_view name, std::string_view attributes) {
  text += '<';
  text += prefix_;
  text += name;
  text += attributes;
  text += "/>";
}

void Markup::value(std::string_view name, std::string_view v) {
  if (!mayHoldImpossibleValue) mayHoldImpossibleValue = stemprep::mayBeImpossibleValue(name, v);
  open(name);
  text += v;
  close(name);
}

void Markup::header() {
  open("KESTROM");
  open("KESTROMSettings");
  open("ResultRequest");
  open("StemInfo");
  empty("TreeHeight", " Unit=\"cm\"");
  empty("StemJoined");
  empty("NoTop");
  empty("DBHCorrected", " Unit=\"mm\"");
  empty("Volume", " Quantity=\"Solid volume on bark\" Unit=\"m3\"");
  close("StemInfo");
  close("ResultRequest");
  close("KESTROMSettings");
  close("KESTROM");
}

void Markup::results(const StemEstimate& e, bool multiTree) {
  open("KESTROMResults");
  open("StemInfo");
  // The estimate's inputs are bounded, so its values are finite; a value that
  // is not is written as 0 rather than as a text no reader takes.
  auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  value("TreeHeight", numText(static_cast<double>(roundHalfEven(finite(e.treeHeight)))));
  if (!multiTree) {
    // Real splits of a stem cannot be seen reliably in the data: never joined.
    value("StemJoined", "false");
    value("NoTop", e.noTop ? "true" : "false");
  }
  if (e.dbhCorrected) value("DBHCorrected", numText(finite(e.correctedDbh)));
  value("Volume", fixedText(finite(e.topVolume), 5));
  close("StemInfo");
  close("KESTROMResults");
}

// The largest magnitude a measurement of a stem may have (cm or mm): a value
// beyond it is read as the missing value it stands for, never carried into
// a tree height or a volume.
constexpr double kMaxMeasurement = 1e6;

double number(std::string_view text) {
  // Plain decimals, the machines' usual form, are read directly (integer
  // digits over a power of ten, as exact as the general reader); anything
  // else goes to the general reader.
  static constexpr double kPow10[] = {1,   1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = 0, n = text.size();
  while (i < n && isXmlSpace(text[i])) ++i;
  bool negative = i < n && text[i] == '-';
  if (negative) ++i;
  std::uint64_t digits = 0;
  int count = 0, decimals = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++count) digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
  if (i < n && text[i] == '.')
    for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++count, ++decimals)
      digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
  while (i < n && isXmlSpace(text[i])) ++i;
  if (i == n && count > 0 && count <= 15) {
    double v = static_cast<double>(digits) / kPow10[decimals];
    return negative ? -v : v;
  }
  auto v = parseDouble(text);
  return v && std::abs(*v) <= kMaxMeasurement ? *v : 0;
}

int speciesClassOfCode(std::string_view code) {
  code = trim(code);
  if (code == "1") return 1;
  if (code == "2") return 2;
  if (code == "4") return 3;
  if (code == "M") return 4;
  return 5;
}

}  // namespace quorvik::stemcorrection
