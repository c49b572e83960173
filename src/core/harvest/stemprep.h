#pragma once
// Small pieces of stem preparation that more than one step uses: reading
// element values by position and as numbers, the crane-length rule and the
// tree-height correction.
#include <pugixml.hpp>

#include <cstdint>

namespace quorvik::stemprep {

// The k-th child element (0-based); an empty node when there are fewer.
pugi::xml_node nthElement(const pugi::xml_node& parent, int k);

// The element's text as a number ("," accepted as separator); throws
// std::runtime_error when it is missing, empty or not a finite number.
double number(const pugi::xml_node& n);
// The same rounded to the nearest integer (halves to even); throws when it
// does not fit an int.
int wholeNumber(const pugi::xml_node& n);

// A boom extension in centimetres as whole metres: 1 stands for a full reach
// of 9 m, every other value v becomes round(v / 100), halves to even.
int craneLengthFromCentimetres(int centimetres);

// The processor's tree height (cm) with the newer correction factors for
// pine (class 1) and spruce (class 2); other classes unchanged.
int correctedTreeHeight(int trslFS, int treeHeight);

}  // namespace quorvik::stemprep
