// Transverse Mercator grids against PROJ as the independent reference, round
// trips in whole metres, and the fixed points of each grid.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "geodesy/coordtransform.h"

namespace {

using quorvik::CoordTransform;
using quorvik::GeoPoint;

// One grid: its name, the same projection written as PROJ parameters, and
// the bounding box of the country it serves.
struct SystemCase {
  const char* name;
  const char* projParams;
  double latMin, latMax, lonMin, lonMax;
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const SystemCase& c, std::ostream* os) { *os << c.name; }

const SystemCase kSystems[] = {
    {"SWEREF99", "+lon_0=15 +k=0.9996 +x_0=500000 +y_0=0", 55.3, 69.1, 11.0, 24.2},
    {"RT90", "+lon_0=15.806284529 +k=1.00000561024 +x_0=1500064.274 +y_0=-667.711", 55.3, 69.1,
     11.0, 24.2},
    {"LKS92_Latvia", "+lon_0=24 +k=0.9996 +x_0=500000 +y_0=-6000000", 55.7, 58.1, 20.9, 28.3},
    {"ETRS89_Finland", "+lon_0=27 +k=0.9996 +x_0=500000 +y_0=0", 59.7, 70.1, 20.5, 31.6},
};

std::string paramName(const testing::TestParamInfo<SystemCase>& info) { return info.param.name; }

// Evenly spaced points over the box, corners included.
std::vector<GeoPoint> gridOver(const SystemCase& s, int steps) {
  std::vector<GeoPoint> pts;
  for (int i = 0; i < steps; ++i)
    for (int j = 0; j < steps; ++j)
      pts.push_back({s.latMin + (s.latMax - s.latMin) * i / (steps - 1),
                     s.lonMin + (s.lonMax - s.lonMin) * j / (steps - 1)});
  return pts;
}

std::string shortest(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool projAvailable() { return std::system("command -v proj >/dev/null 2>&1") == 0; }

struct EastNorth {
  double E = 0, N = 0;
};

// Runs PROJ once for all points ("lon lat" in, "easting northing" out).
// PROJ's default tmerc is the exact Poder/Engsager algorithm.
std::vector<EastNorth> projForward(const SystemCase& s, const std::vector<GeoPoint>& pts) {
  std::string cmd = "LC_ALL=C proj +proj=tmerc +ellps=GRS80 +lat_0=0 ";
  cmd += s.projParams;
  cmd += " +units=m -f %.6f <<'END_OF_POINTS'\n";
  for (const GeoPoint& p : pts) cmd += shortest(p.lon) + " " + shortest(p.lat) + "\n";
  cmd += "END_OF_POINTS\n";

  FILE* f = popen(cmd.c_str(), "r");
  if (!f) throw std::runtime_error("cannot start proj");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  if (pclose(f) != 0) throw std::runtime_error("proj failed");

  std::vector<EastNorth> res;
  const char* p = out.data();
  const char* end = p + out.size();
  auto skipBlanks = [&] {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  };
  while (true) {
    skipBlanks();
    if (p == end) break;
    EastNorth en;
    auto r1 = std::from_chars(p, end, en.E);
    if (r1.ec != std::errc()) throw std::runtime_error("unreadable proj output: " + out);
    p = r1.ptr;
    skipBlanks();
    auto r2 = std::from_chars(p, end, en.N);
    if (r2.ec != std::errc()) throw std::runtime_error("unreadable proj output: " + out);
    p = r2.ptr;
    res.push_back(en);
  }
  if (res.size() != pts.size()) throw std::runtime_error("proj gave a different number of points");
  return res;
}

constexpr int kGridSteps = 10;

// Krüger's series to n^4 stays some micrometres from PROJ's exact algorithm
// over these countries; a tenth of a millimetre keeps a wide margin and still
// notices a wrong third-order coefficient.
constexpr double kProjTolerance = 0.0001;  // m

// PROJ's answer for each system's grid, computed once per test run.
const std::vector<EastNorth>& reference(const SystemCase& s) {
  static std::map<std::string, std::vector<EastNorth>> cache;
  auto it = cache.find(s.name);
  if (it == cache.end()) it = cache.emplace(s.name, projForward(s, gridOver(s, kGridSteps))).first;
  return it->second;
}

// Ground distance in metres between two nearby points (local radii of GRS 80).
double groundDistance(const GeoPoint& a, const GeoPoint& b) {
  const double aAxis = 6378137.0, f = 1.0 / 298.257222101, e2 = f * (2 - f);
  const double phi = a.lat * std::numbers::pi / 180.0;
  const double w = 1.0 - e2 * std::sin(phi) * std::sin(phi);
  const double M = aAxis * (1 - e2) / (w * std::sqrt(w));  // meridian
  const double N = aAxis / std::sqrt(w);                   // prime vertical
  const double dn = (b.lat - a.lat) * std::numbers::pi / 180.0 * M;
  const double de = (b.lon - a.lon) * std::numbers::pi / 180.0 * N * std::cos(phi);
  return std::hypot(dn, de);
}

class CoordTransformSystem : public testing::TestWithParam<SystemCase> {};

TEST_P(CoordTransformSystem, GeographicToGridAgreesWithProjWithinTenthOfMillimetre) {
  if (!projAvailable()) GTEST_SKIP() << "PROJ's `proj` command is not on PATH (package proj-bin)";
  const SystemCase& s = GetParam();
  const auto pts = gridOver(s, kGridSteps);
  const auto& ref = reference(s);
  double worst = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const auto g = CoordTransform::geoToGridExact(pts[i].lat, pts[i].lon, s.name);
    const double dX = std::fabs(static_cast<double>(g.X) - ref[i].N);
    const double dY = std::fabs(static_cast<double>(g.Y) - ref[i].E);
    EXPECT_LT(dX, kProjTolerance) << "lat " << pts[i].lat << " lon " << pts[i].lon;
    EXPECT_LT(dY, kProjTolerance) << "lat " << pts[i].lat << " lon " << pts[i].lon;
    worst = std::max({worst, dX, dY});
  }
  RecordProperty("largest_difference_mm", shortest(worst * 1000.0));
}

TEST_P(CoordTransformSystem, GridToGeographicAgreesWithProjWithinTenthOfMillimetre) {
  if (!projAvailable()) GTEST_SKIP() << "PROJ's `proj` command is not on PATH (package proj-bin)";
  const SystemCase& s = GetParam();
  const auto pts = gridOver(s, kGridSteps);
  const auto& ref = reference(s);
  double worst = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const GeoPoint back = CoordTransform::gridToGeoExact(ref[i].N, ref[i].E, s.name);
    const double d = groundDistance(pts[i], back);
    EXPECT_LT(d, kProjTolerance) << "lat " << pts[i].lat << " lon " << pts[i].lon;
    worst = std::max(worst, d);
  }
  RecordProperty("largest_difference_mm", shortest(worst * 1000.0));
}

TEST_P(CoordTransformSystem, GeographicGridGeographicGridKeepsWholeMetres) {
  const SystemCase& s = GetParam();
  for (const GeoPoint& p : gridOver(s, 40)) {
    const auto g1 = CoordTransform::geoToGrid(p.lat, p.lon, s.name);
    const GeoPoint back = CoordTransform::gridToGeo(g1.X, g1.Y, s.name);
    const auto g2 = CoordTransform::geoToGrid(back.lat, back.lon, s.name);
    EXPECT_EQ(g1.X, g2.X) << "lat " << p.lat << " lon " << p.lon;
    EXPECT_EQ(g1.Y, g2.Y) << "lat " << p.lat << " lon " << p.lon;
    // Back on the ground the point moved no more than the rounding to whole
    // metres allows: half a metre on each grid axis, the grid scale >= k0.
    EXPECT_LT(groundDistance(p, back), 0.7072 / 0.9996) << "lat " << p.lat << " lon " << p.lon;
  }
}

// PROJ's answers frozen in tests/data/proj/<system>.txt (with the PROJ
// version and the commands that made them; tests/data/proj/regenerate.sh
// writes them again), so the comparison runs whether PROJ is installed or not.
struct FrozenTable {
  struct Forward {
    GeoPoint geo;
    EastNorth grid;
  };
  struct Inverse {
    EastNorth grid;
    GeoPoint geo;
  };
  std::vector<Forward> forward;
  std::vector<Inverse> inverse;
};

double tableNumber(std::string_view& rest, const std::string& line) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (r.ec != std::errc()) throw std::runtime_error("unreadable reference line: " + line);
  rest.remove_prefix(static_cast<size_t>(r.ptr - rest.data()));
  return v;
}

FrozenTable frozenTable(const SystemCase& s) {
  const std::string path = std::string(QUORVIK_TEST_DATA) + "/proj/" + s.name + ".txt";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  FrozenTable t;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view rest(line);
    if (rest.starts_with("forward ")) {
      rest.remove_prefix(8);
      FrozenTable::Forward f;
      f.geo.lat = tableNumber(rest, line), f.geo.lon = tableNumber(rest, line);
      f.grid.E = tableNumber(rest, line), f.grid.N = tableNumber(rest, line);
      t.forward.push_back(f);
    } else if (rest.starts_with("inverse ")) {
      rest.remove_prefix(8);
      FrozenTable::Inverse i;
      i.grid.E = tableNumber(rest, line), i.grid.N = tableNumber(rest, line);
      i.geo.lat = tableNumber(rest, line), i.geo.lon = tableNumber(rest, line);
      t.inverse.push_back(i);
    } else if (!rest.empty() && !rest.starts_with("#")) {
      throw std::runtime_error("unexpected reference line: " + line);
    }
  }
  return t;
}

TEST_P(CoordTransformSystem, GeographicToGridAgreesWithFrozenProjTable) {
  const SystemCase& s = GetParam();
  const FrozenTable t = frozenTable(s);
  ASSERT_EQ(t.forward.size(), static_cast<size_t>(kGridSteps * kGridSteps));
  for (const auto& f : t.forward) {
    const auto g = CoordTransform::geoToGridExact(f.geo.lat, f.geo.lon, s.name);
    EXPECT_LT(std::fabs(static_cast<double>(g.X) - f.grid.N), kProjTolerance)
        << "lat " << f.geo.lat << " lon " << f.geo.lon;
    EXPECT_LT(std::fabs(static_cast<double>(g.Y) - f.grid.E), kProjTolerance)
        << "lat " << f.geo.lat << " lon " << f.geo.lon;
  }
}

TEST_P(CoordTransformSystem, GridToGeographicAgreesWithFrozenProjTable) {
  const SystemCase& s = GetParam();
  const FrozenTable t = frozenTable(s);
  ASSERT_EQ(t.inverse.size(), static_cast<size_t>(kGridSteps * kGridSteps));
  for (const auto& i : t.inverse) {
    const GeoPoint back = CoordTransform::gridToGeoExact(i.grid.N, i.grid.E, s.name);
    EXPECT_LT(groundDistance(i.geo, back), kProjTolerance) << "E " << i.grid.E << " N " << i.grid.N;
  }
}

// The live comparison that keeps the frozen table honest: PROJ, when
// installed, still gives the table's grid positions to its last printed digit.
TEST_P(CoordTransformSystem, FrozenProjTableMatchesLiveProj) {
  if (!projAvailable()) GTEST_SKIP() << "PROJ's `proj` command is not on PATH (package proj-bin)";
  const SystemCase& s = GetParam();
  const FrozenTable t = frozenTable(s);
  std::vector<GeoPoint> pts;
  for (const auto& f : t.forward) pts.push_back(f.geo);
  const auto live = projForward(s, pts);
  for (size_t k = 0; k < pts.size(); ++k) {
    EXPECT_NEAR(live[k].E, t.forward[k].grid.E, 2e-6) << "lat " << pts[k].lat << " lon " << pts[k].lon;
    EXPECT_NEAR(live[k].N, t.forward[k].grid.N, 2e-6) << "lat " << pts[k].lat << " lon " << pts[k].lon;
  }
}

INSTANTIATE_TEST_SUITE_P(AllSystems, CoordTransformSystem, testing::ValuesIn(kSystems), paramName);

TEST(CoordTransform, EquatorOnCentralMeridianGivesFalseOrigin) {
  struct Case {
    const char* system;
    double lon0;
    long double FN, FE;
    int X, Y;
  };
  const Case cases[] = {
      {"SWEREF99", 15.0, 0.0L, 500000.0L, 0, 500000},
      {"RT90", 15.806284529, -667.711L, 1500064.274L, -668, 1500064},
      {"LKS92_Latvia", 24.0, -6000000.0L, 500000.0L, -6000000, 500000},
      {"ETRS89_Finland", 27.0, 0.0L, 500000.0L, 0, 500000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    const auto exact = CoordTransform::geoToGridExact(0.0, c.lon0, c.system);
    EXPECT_NEAR(static_cast<double>(exact.X - c.FN), 0.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(exact.Y - c.FE), 0.0, 1e-6);
    const auto g = CoordTransform::geoToGrid(0.0, c.lon0, c.system);
    EXPECT_EQ(g.X, c.X);
    EXPECT_EQ(g.Y, c.Y);
    const GeoPoint back = CoordTransform::gridToGeoExact(c.FN, c.FE, c.system);
    EXPECT_NEAR(back.lat, 0.0, 1e-12);
    EXPECT_NEAR(back.lon, c.lon0, 1e-12);
  }
}

TEST(CoordTransform, SwerefAndRt90GiveDifferentGridsForTheSamePlace) {
  // Places in Sweden, its extreme points among them.
  struct Case {
    const char* place;
    double lat, lon;
  };
  const Case cases[] = {
      {"Smygehuk (south)", 55.3372, 13.3590},
      {"Koster (west)", 58.8960, 10.9640},
      {"Stockholm", 59.3293, 18.0686},
      {"Kiruna", 67.8558, 20.2253},
      {"Treriksroset (north)", 69.0600, 20.5480},
      {"Kataja (east)", 65.7800, 24.1600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    const auto sweref = CoordTransform::geoToGrid(c.lat, c.lon, "SWEREF99");
    const auto rt90 = CoordTransform::geoToGrid(c.lat, c.lon, "RT90");
    EXPECT_NE(sweref.X, rt90.X);
    EXPECT_NE(sweref.Y, rt90.Y);
    EXPECT_GE(rt90.Y, 1200000);
    EXPECT_LE(rt90.Y, 1900000);
    // The easternmost islands reach a little past 900 km in SWEREF 99 TM.
    EXPECT_GE(sweref.Y, 200000);
    EXPECT_LE(sweref.Y, 920000);
    // Both northings lie in the country's band of 6.1 to 7.7 million.
    EXPECT_GT(sweref.X, 6100000);
    EXPECT_LT(sweref.X, 7700000);
    EXPECT_GT(rt90.X, 6100000);
    EXPECT_LT(rt90.X, 7700000);
  }
}

TEST(CoordTransform, GridGeographicGridRoundTripIsExactInWholeMetres) {
  struct Case {
    const char* system;
    int X, Y;
    double latMin, latMax, lonMin, lonMax;  // where the point must land
  };
  const Case cases[] = {
      {"SWEREF99", 6580822, 674032, 59.2, 59.5, 17.9, 18.2},      // Stockholm
      {"SWEREF99", 7533000, 910000, 67.5, 68.1, 24.3, 25.0},      // far east of the zone
      {"RT90", 6580994, 1628294, 59.2, 59.5, 17.9, 18.2},         // Stockholm
      {"RT90", 6165000, 1320000, 55.5, 55.8, 12.8, 13.3},         // Scania
      {"LKS92_Latvia", 311000, 506000, 56.8, 57.1, 23.9, 24.3},   // Riga
      {"LKS92_Latvia", 170000, 300000, 55.5, 57.0, 20.5, 21.5},   // Liepaja coast
      {"ETRS89_Finland", 6672000, 385000, 60.0, 60.4, 24.7, 25.2},  // Helsinki
      {"ETRS89_Finland", 7776000, 500001, 70.0, 70.2, 26.9, 27.1},  // Utsjoki
      {"SWEREF99", 0, 500000, -0.01, 0.01, 14.99, 15.01},         // false origin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.X) + " " + std::to_string(c.Y));
    const GeoPoint geo = CoordTransform::gridToGeo(c.X, c.Y, c.system);
    EXPECT_GE(geo.lat, c.latMin);
    EXPECT_LE(geo.lat, c.latMax);
    EXPECT_GE(geo.lon, c.lonMin);
    EXPECT_LE(geo.lon, c.lonMax);
    const auto g = CoordTransform::geoToGrid(geo.lat, geo.lon, c.system);
    EXPECT_EQ(g.X, c.X);
    EXPECT_EQ(g.Y, c.Y);
    // The forward and inverse series are each truncated after n^4, so they
    // undo each other to some micrometres, far inside the 0.1 mm asked here.
    const auto exact = CoordTransform::geoToGridExact(geo.lat, geo.lon, c.system);
    EXPECT_NEAR(static_cast<double>(exact.X) - c.X, 0.0, 1e-4);
    EXPECT_NEAR(static_cast<double>(exact.Y) - c.Y, 0.0, 1e-4);
  }
}

TEST(CoordTransform, LongitudeOutsideMinus180To180MeansTheSameMeridian) {
  const auto a = CoordTransform::geoToGridExact(60.0, 15.0 - 3.0, "SWEREF99");
  const auto b = CoordTransform::geoToGridExact(60.0, 15.0 - 3.0 + 360.0, "SWEREF99");
  EXPECT_NEAR(static_cast<double>(a.X - b.X), 0.0, 1e-6);
  EXPECT_NEAR(static_cast<double>(a.Y - b.Y), 0.0, 1e-6);
}

TEST(CoordTransform, UnknownSystemNamesAreRejected) {
  for (std::string_view known : {CoordTransform::SWEREF99, CoordTransform::RT90,
                                 CoordTransform::LKS92_Latvia, CoordTransform::ETRS89_Finland})
    EXPECT_TRUE(CoordTransform::isKnownSystem(known)) << known;

  for (std::string_view name : {"", "sweref99", "SWEREF 99", "SWEREF99 ", "RT 90", "WGS84",
                                "LKS92", "ETRS89_finland", "EPSG:3006"}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_FALSE(CoordTransform::isKnownSystem(name));
    EXPECT_THROW(CoordTransform::geoToGrid(60.0, 15.0, name), std::invalid_argument);
    EXPECT_THROW(CoordTransform::geoToGridExact(60.0, 15.0, name), std::invalid_argument);
    EXPECT_THROW(CoordTransform::gridToGeo(6650000, 500000, name), std::invalid_argument);
    EXPECT_THROW(CoordTransform::gridToGeoExact(6650000, 500000, name), std::invalid_argument);
  }
}

TEST(CoordTransform, PositionsThatAreNotOnTheEarthAreRejected) {
  struct Case {
    double lat, lon;
  };
  // A longitude beyond one turn is no place either, however it would fold.
  const Case cases[] = {{NAN, 15.0}, {60.0, NAN}, {INFINITY, 15.0}, {60.0, -INFINITY},
                        {90.5, 15.0}, {-91.0, 15.0}, {60.0, 1e29}, {60.0, -1e11}, {60.0, 540.5}, {60.0, -541.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(shortest(c.lat) + " " + shortest(c.lon));
    EXPECT_THROW(CoordTransform::geoToGrid(c.lat, c.lon, "SWEREF99"), std::invalid_argument);
  }
  // A quarter of the globe away from the central meridian on the equator the
  // grid easting is infinite: no whole-metre value exists.
  EXPECT_THROW(CoordTransform::geoToGrid(0.0, 105.0, "SWEREF99"), std::out_of_range);
  EXPECT_THROW(CoordTransform::gridToGeoExact(NAN, 500000, "SWEREF99"), std::invalid_argument);
}

TEST(CoordTransform, SystemOfAnInstallation) {
  struct Case {
    int code, swerefFlag;
    const char* expected;
  };
  const Case cases[] = {
      {1, 1, "SWEREF99"},        {1, 0, "RT90"},
      {1, -1, "SWEREF99"},  // never set: nonzero
      {2, 0, "LKS92_Latvia"},    {2, 1, "LKS92_Latvia"},
      {3, 0, "ETRS89_Finland"},  {3, 1, "ETRS89_Finland"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CoordTransform::systemName(c.code, c.swerefFlag), c.expected)
        << "code " << c.code << " flag " << c.swerefFlag;
  for (int code : {0, 4, 5, -1})
    EXPECT_THROW(CoordTransform::systemName(code, 1), std::invalid_argument) << "code " << code;
}

}  // namespace
