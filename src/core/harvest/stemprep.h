#pragma once
// Small pieces of stem preparation that more than one step uses: reading
// element values by position and as numbers, the crane-length rule and the
// tree-height correction.
#include <pugixml.hpp>

#include <cstdint>
#include <string_view>

namespace quorvik::stemprep {

// The k-th child element (0-based); an empty node when there are fewer.
pugi::xml_node nthElement(const pugi::xml_node& parent, int k);

// The largest magnitude a measured value of a stem can have in any unit the
// machines write (a diameter in mm, a length in cm, an angle in degrees, a
// volume in m3, a height in cm): far above every real value, and low enough
// that sums over millions of stems stay exact and finite.
inline constexpr double kMeasuredValueBound = 1e6;

// The element's text as a number ("," accepted as separator); throws
// std::runtime_error when it is missing, empty, not a finite number or
// beyond kMeasuredValueBound.
double number(const pugi::xml_node& n);
// The same rounded to the nearest integer (halves to even).
int wholeNumber(const pugi::xml_node& n);

// The first element below a stem whose text is a number no measured value
// can be (not finite, or beyond kMeasuredValueBound); keys, identities and
// codes are not measured values, and a latitude or longitude is checked as a
// position instead. An empty node when there is none.
pugi::xml_node firstImpossibleValue(const pugi::xml_node& stem);

// Whether an element below a stem with this local name and this text, as it
// stands in the file, may be what firstImpossibleValue finds when the text is
// the element's only content: true for such a value, and for text the parser
// changes (a reference, a carriage return, a NUL, a byte beyond ASCII).
bool mayBeImpossibleValue(std::string_view localName, std::string_view text);

// The machine's full crane reach, m: what a boom extension of 1 stands for.
inline constexpr int fullCraneReach = 9;

// A boom extension in centimetres as whole metres: 1 stands for a full reach
// (fullCraneReach), every other value v becomes round(v / 100), halves to even.
int craneLengthFromCentimetres(int centimetres);

// The processor's tree height (cm) with the newer correction factors for
// pine (class 1) and spruce (class 2); other classes unchanged.
int correctedTreeHeight(int trslFS, int treeHeight);

}  // namespace quorvik::stemprep
