// Laser data from a Forestand document: the box, the inventory's cells and
// their first population.
#include "export/forestand/laserdata.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "common/language.h"
#include "export/forestand/forestandparser2.h"

namespace quorvik {

namespace {

struct CellExtent {
  // Both extremes start at their opposite limits, so the first finite corner sets all four; a ring
  // with no finite corner leaves maxE below minE and is rejected at the square check.
  double minE = std::numeric_limits<double>::max(), maxE = std::numeric_limits<double>::lowest();
  double minN = std::numeric_limits<double>::max(), maxN = std::numeric_limits<double>::lowest();
};

// Messages about an unreadable document start with the file's path, such as "/data/a.xml: why".
std::string notReadable(const std::filesystem::path& path, const std::string& why) {
  return path.string() + ": " + why;
}

}  // namespace

TLaserData readLaserData(const std::filesystem::path& path, const TLaserArea& area) {
  TLaserData out;
  FileResult loaded;
  // A null root means the load failed; loaded.reason then carries the text that follows the path.
  const std::unique_ptr<forestand::tRoot> doc = forestand::tRoot::load(path, loaded);
  if (!doc) {
    out.message = notReadable(path, loaded.reason);
    return out;
  }

  // 1. The box must contain the area grid strictly (x easting, y northing).
  TCoord lower{}, upper{};
  // A missing box and any non-finite corner are treated alike, so a NaN bound can never slip
  // through the containment test below.
  if (!doc->getBoundedBy(lower, upper) || !std::isfinite(lower.x) || !std::isfinite(lower.y) ||
      !std::isfinite(upper.x) || !std::isfinite(upper.y)) {
    out.message = notReadable(path, sel("dokumentet saknar sin omslutande rektangel (gml:boundedBy).",
                                        "the document has no bounding box (gml:boundedBy).",
                                        "dokumentet mangler sitt omsluttende rektangel (gml:boundedBy).", "", "F"));
    return out;
  }
  // Containment is strict on all four sides: a box whose lower easting equals area.minEasting
  // fails, and so does one whose upper northing equals area.maxNorthing.
  if (!(lower.x < area.minEasting && upper.x > area.maxEasting && lower.y < area.minNorthing &&
        upper.y > area.maxNorthing)) {
    out.message = sel("Laserdata täcker inte hela avverkningen. Inget lager laddas.",
                      "Laser data does not cover the whole object. No layer loaded.",
                      "Laserdata täcker inte hela avverkningen. Inget lager laddas.", "", "F");
    return out;
  }

  // 2. The cells of the first inventory activity's place.
  const auto& activities = doc->getActivityInventory();
  // Only the first inventory activity is read; any later ones are ignored.
  const forestand::tFsPlaceShape* place = activities.empty() ? nullptr : activities.front()->getPlaceShape();
  if (!place) {
    out.message = notReadable(path, sel("dokumentet har ingen inventering (Activity_Inventory med Place_Shape).",
                                        "the document has no inventory (Activity_Inventory with Place_Shape).",
                                        "dokumentet har ingen inventering (Activity_Inventory med Place_Shape).", "",
                                        "F"));
    return out;
  }
  std::vector<TypeDefs::TFsGridData> cells;
  try {
    // Any exception thrown while walking the cells is caught below, and no cell is kept.
    for (const auto& shape : place->getEnclosedPlaceShapes()) {
      const forestand::tFsPolygon* polygon = shape->getPolygon();
      const forestand::tFsLinearRing* ring = polygon ? polygon->getExterior() : nullptr;
      const TCoordArray positions = ring ? ring->getPosList() : TCoordArray{};
      CellExtent x;
      for (const TCoord& c : positions) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        x.minE = std::min(x.minE, c.x), x.maxE = std::max(x.maxE, c.x);
        x.minN = std::min(x.minN, c.y), x.maxN = std::max(x.maxN, c.y);
      }
      // This check comes before the overlap test, so a cell without a usable ring fails the whole
      // read even when it lies outside the area grid. Fewer than two corners, or no east-west
      // width, counts as having no square.
      if (positions.size() < 2 || !(x.maxE > x.minE)) {
        out.message = notReadable(path, sel("en cell saknar sin ruta (gml:Polygon).",
                                            "a cell has no square (gml:Polygon).",
                                            "en celle mangler sin rute (gml:Polygon).", "", "F"));
        return out;
      }
      // A cell is kept when it overlaps the area grid.
      if (!(x.maxE > area.minEasting && x.minE < area.maxEasting && x.maxN > area.minNorthing &&
            x.minN < area.maxNorthing))
        continue;
      // Only overlapping cells must carry a population, and only the first population of each cell
      // is read.
      const auto& populations = shape->getObjectPopulations();
      bool gyFound = false, hFound = false;
      // With no population the value is 0 but the found flag stays false, so the check below still
      // rejects the cell.
      const double gy = populations.empty() ? 0 : populations.front()->getStandBasalArea(&gyFound);
      const double h = populations.empty() ? 0 : populations.front()->getWeightedHeight(&hFound);
      if (!gyFound || !hFound || !std::isfinite(gy) || !std::isfinite(h)) {
        out.message = notReadable(path, sel("en cell saknar grundyta eller medelhöjd (Object_Population).",
                                            "a cell has no basal area or mean height (Object_Population).",
                                            "en celle mangler grunnflate eller middelhøyde (Object_Population).", "",
                                            "F"));
        return out;
      }
      // The square's upper-left corner and its side, whichever corner its ring starts at.
      TypeDefs::TFsGridData cell;
      // Y holds the easting and X the northing, as in TLaserArea: the upper-left corner is the
      // west-most easting and north-most northing. The side is the east-west width, whichever
      // corner the ring starts at.
      cell.upperLeftY = x.minE;
      cell.upperLeftX = x.maxN;
      cell.sideLength = x.maxE - x.minE;
      cell.gyHa = gy;
      cell.hgv = h;
      cells.push_back(cell);
    }
  } catch (const std::exception& e) {
    // The exception's text follows the path, and the cells gathered so far are dropped.
    out.message = notReadable(path, e.what());
    return out;
  }
  // covers is set only when every step succeeded, so a result with a message always has covers
  // false and no cells.
  out.cells = std::move(cells);
  out.covers = true;
  return out;
}

}  // namespace quorvik
