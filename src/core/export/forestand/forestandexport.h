#pragma once
// The Forestand document of an analysed object (SS 637009): the object as a
// place with the removal and, when the whole object's prognosis was summed,
// the remaining stand and the stand before the thinning of every calculation
// area, down to the single grid squares.
#include <string>
#include <vector>

#include "export/exportdoc.h"
#include "export/exportresults.h"

namespace quorvik::forestand {
class tFsPlaceShape;
}  // namespace quorvik::forestand

namespace quorvik {

// The document's text. `prognosis`: the whole object's prognosis was summed
// (the prognosis states are written); the squares' smoothed figures must be
// in the grid already.
std::string buildForestandDocument(const TExportResults& w, bool prognosis);

// One grid square as a place shape of its own, enclosed in parent: id
// row x 1000 + column, its area, optionally its smoothed figures, and its
// outline. Returns its area, ha.
double addSquareShape(forestand::tFsPlaceShape& parent, const TExportResults& w, exportdoc::GridSquare s,
                      bool withPopulations);

// A described calculation area's own shape, enclosed in the object's shape
// O: id cluster x 10000 + area + 1, its area, and, with `squares`, its grid
// squares (`withPopulations` as for addSquareShape). The summary entry has
// no shape of its own: O itself is returned.
forestand::tFsPlaceShape* addAreaShape(forestand::tFsPlaceShape& O, const TExportResults& w,
                                       const exportdoc::VisitedArea& v, double area,
                                       const std::vector<exportdoc::GridSquare>* squares, bool withPopulations);

// The harvested squares outside the described calculation areas as the
// shape "ovrigaDelarAvObjektet" enclosed in the object's shape O; A is the
// summary area's area. Nothing without such squares.
void addOtherPartsShape(forestand::tFsPlaceShape& O, const TExportResults& w, double A, bool withPopulations);

}  // namespace quorvik
