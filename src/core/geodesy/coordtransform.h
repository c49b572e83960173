#pragma once
// Transverse Mercator on GRS 80 by Krüger's series (fourth order in the third
// flattening n), between WGS 84 latitude/longitude and the installation's
// projected reference system. X is northing, Y is easting, whole metres.
#include <string>
#include <string_view>

namespace quorvik {

struct GridPoint {
  int X = 0;  // northing, m
  int Y = 0;  // easting, m
};

struct GridPointExact {
  long double X = 0;  // northing before rounding, m
  long double Y = 0;  // easting before rounding, m
};

struct GeoPoint {
  double lat = 0;  // degrees
  double lon = 0;  // degrees
};

class CoordTransform {
 public:
  // The four systems by their exact names.
  static constexpr std::string_view SWEREF99 = "SWEREF99";
  static constexpr std::string_view RT90 = "RT90";
  static constexpr std::string_view LKS92_Latvia = "LKS92_Latvia";
  static constexpr std::string_view ETRS89_Finland = "ETRS89_Finland";

  static bool isKnownSystem(std::string_view system);

  // Geographic to grid, each value rounded to the whole metre, halves to even.
  // An unknown system name throws std::invalid_argument.
  static GridPoint geoToGrid(double latDeg, double lonDeg, std::string_view system);
  // The same without the final rounding.
  static GridPointExact geoToGridExact(double latDeg, double lonDeg, std::string_view system);

  // Grid to geographic, degrees.
  static GeoPoint gridToGeo(int X, int Y, std::string_view system);
  static GeoPoint gridToGeoExact(long double X, long double Y, std::string_view system);

  // The system of an installation: reference system code 2 -> LKS92_Latvia,
  // 3 -> ETRS89_Finland; code 1 -> SWEREF99 when SWEREF99 is nonzero, else RT90.
  static std::string systemName(int referenceSystemCode, int SWEREF99flag);
};

}  // namespace quorvik
