#include "layers/shapegeometry.h"

#include <stdexcept>

#include "geodesy/coordtransform.h"

namespace quorvik {

namespace {
// Geographic positions are degrees: a longitude below this is not a projected easting.
constexpr double geographicLimit = 100;
}  // namespace

std::string systemText(bool sweref) { return sweref ? "SWEREF 99 TM" : "RT 90"; }

SHPHandle openShapeForReading(const std::string& path) {
  // The hooks are copied into the handle, so later reads of it stay quiet too.
  static SAHooks quiet = [] {
    SAHooks h;
    SASetupDefaultHooks(&h);
    h.Error = [](const char*) {};
    return h;
  }();
  return SHPOpenLL(path.c_str(), "rb", &quiet);
}

TShapeVertex shapeVertex(double x, double y, bool sweref, const std::string& systemName,
                         std::pair<double, double>& position) {
  if (x < geographicLimit) {
    try {
      const GridPointExact g = CoordTransform::geoToGridExact(y, x, systemName);
      position = {static_cast<double>(g.Y), static_cast<double>(g.X)};
      return TShapeVertex::Position;
    } catch (const std::invalid_argument&) {
      return TShapeVertex::NotOnEarth;
    }
  }
  if (sweref ? x < rt90EastingFloor : x > rt90EastingFloor) {
    position = {x, y};
    return TShapeVertex::Position;
  }
  return TShapeVertex::OtherSystem;
}

}  // namespace quorvik
