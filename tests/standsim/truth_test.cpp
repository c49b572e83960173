// The ground truth must describe the simulated object consistently, and the
// recorded crane data must lead back to the trees it names.
#include <cmath>
#include <numbers>

#include "geodesy/coordtransform.h"
#include "simtest.h"

namespace standsim::test {
namespace {

double segmentDistance(double ax, double ay, double bx, double by, double px, double py) {
  double dx = bx - ax, dy = by - ay;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(ax + t * dx - px, ay + t * dy - py);
}

void expectAdds(const rapidjson::Value& group, const std::string& where) {
  const auto& b = group["before"];
  const auto& r = group["removed"];
  const auto& a = group["after"];
  EXPECT_EQ(b["stems"].GetInt64(), r["stems"].GetInt64() + a["stems"].GetInt64()) << where;
  for (const char* key : {"basal_area_m2", "m3sub", "stems_ha", "basal_area_ha", "m3sub_ha"})
    EXPECT_NEAR(b[key].GetDouble(), r[key].GetDouble() + a[key].GetDouble(), 2e-3) << where << " " << key;
  EXPECT_GT(r["stems"].GetInt64(), 0) << where;
  EXPECT_GT(a["stems"].GetInt64(), 0) << where;
}

TEST(StandsimTruth, BeforeIsRemovedPlusAfterInEveryStandAndInTotal) {
  TempDir dir("run");
  Written w;
  writeAndRead(smallRun(11), dir, &w);
  const auto& stands = w.truth["stands"];
  ASSERT_EQ(stands.Size(), 3u);
  double area = 0;
  std::int64_t before = 0, removed = 0;
  for (const auto& s : stands.GetArray()) {
    expectAdds(s, "stand " + std::to_string(s["id"].GetInt()));
    area += s["area_ha"].GetDouble();
    before += s["before"]["stems"].GetInt64();
    removed += s["removed"]["stems"].GetInt64();
  }
  expectAdds(w.truth["total"], "total");
  EXPECT_NEAR(area, w.truth["area_ha"].GetDouble(), 1e-3);
  EXPECT_EQ(before, w.truth["total"]["before"]["stems"].GetInt64());
  // every removed tree is a stem of the files, exactly the requested number
  EXPECT_EQ(removed, 300);
  EXPECT_EQ(w.truth["stems"].Size(), 300u);
}

TEST(StandsimTruth, SubStandsDifferAsSpecified) {
  TempDir dir("run");
  Written w;
  writeAndRead(smallRun(12, 600), dir, &w);
  // the sub-stands differ in dominant height; the taller stands carry more
  // volume per hectare and thicker trees
  const auto& s = w.truth["stands"];
  for (rapidjson::SizeType i = 1; i < s.Size(); ++i) {
    EXPECT_GT(s[i]["dominant_height_m"].GetDouble(), s[i - 1]["dominant_height_m"].GetDouble());
    EXPECT_GT(s[i]["before"]["dgv_mm"].GetDouble(), s[i - 1]["before"]["dgv_mm"].GetDouble());
    EXPECT_GT(s[i]["before"]["mean_height_m"].GetDouble(), s[i - 1]["before"]["mean_height_m"].GetDouble());
  }
  for (const auto& st : s.GetArray()) {
    // stems per hectare before as asked, within the dart throwing's shortfall
    double asked = w.result.options.stands[static_cast<std::size_t>(st["id"].GetInt() - 1)].stemsPerHa;
    EXPECT_NEAR(st["before"]["stems_ha"].GetDouble(), asked, asked * 0.05);
    // the thinning removes the requested grade from below
    EXPECT_NEAR(st["grade"].GetDouble(), 0.30, 0.06);
    EXPECT_LT(st["removed"]["dgv_mm"].GetDouble(), st["before"]["dgv_mm"].GetDouble());
  }
}

TEST(StandsimTruth, RoadTreesLieInTheirRoadAndThinningTreesWithinReach) {
  TempDir dir("run");
  Written w;
  SimOptions o = smallRun(13, 500);
  writeAndRead(o, dir, &w);
  const auto& lines = w.truth["strip_roads"]["lines"];
  const double half = w.truth["strip_roads"]["width_m"].GetDouble() / 2;
  int inRoad = 0, outside = 0;
  for (const auto& s : w.truth["stems"].GetArray()) {
    double x = s["x"].GetDouble(), y = s["y"].GetDouble();
    double dMachine = std::hypot(x - s["machine_x"].GetDouble(), y - s["machine_y"].GetDouble());
    EXPECT_LE(dMachine, o.craneReach + 0.01) << "stem " << s["key"].GetInt64() << " beyond the crane's reach";
    if (s["in_road"].GetBool()) {
      ++inRoad;
      int road = s["road"].GetInt();
      ASSERT_GE(road, 0);
      ASSERT_LT(road, static_cast<int>(lines.Size()));
      const auto& l = lines[static_cast<rapidjson::SizeType>(road)];
      double d = segmentDistance(l[0][0].GetDouble(), l[0][1].GetDouble(), l[1][0].GetDouble(), l[1][1].GetDouble(), x, y);
      EXPECT_LE(d, half + 0.02) << "stem " << s["key"].GetInt64();
    } else {
      ++outside;
      EXPECT_EQ(s["road"].GetInt(), -1);
    }
  }
  EXPECT_GT(inRoad, 0);
  EXPECT_GT(outside, 0);
}

// The tree stood at the crane tip: the recorded machine position plus the
// boom extension in the direction machine heading plus boom angle.
struct CraneCase {
  const char* machine;
  double gpsSigma;
  double maxError;  // m, for any single stem
  double maxRms;    // m
};

// Printed as what it asks for in the test listing, not as the record's bytes.
void PrintTo(const CraneCase& c, std::ostream* os) { *os << c.machine << " gps sigma " << c.gpsSigma; }

class StandsimCrane : public ::testing::TestWithParam<CraneCase> {};

TEST_P(StandsimCrane, BoomAnglePointsFromTheMachineToTheTree) {
  const CraneCase& c = GetParam();
  TempDir dir(c.machine);
  SimOptions o = smallRun(14, 300);
  o.machine = c.machine;
  o.gpsSigma = c.gpsSigma;
  Written w;
  writeAndRead(o, dir, &w);
  auto truth = truthStems(w.truth);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(w.text[w.names.front()].c_str()));
  double sum2 = 0;
  int n = 0;
  for (auto stem : doc.child("HarvestedProduction").child("Machine").children("Stem")) {
    auto t = truth.at(stem.child("StemKey").text().as_llong());
    pugi::xml_node base = stem.find_child_by_attribute("StemCoordinates", "receiverPosition", "Base machine position");
    ASSERT_TRUE(base);
    int angle = 0, extension = 0;
    if (auto boom = stem.find_child_by_attribute("BoomPositioning", "boomPositioningCategory", "Felling")) {
      angle = boom.child("BoomAngle").text().as_int();
      extension = boom.child("BoomExtension").text().as_int();
    } else {
      angle = stem.child("Extension").child("CraneAngle").text().as_int();
      extension = stem.child("Extension").child("MeanCraneLength").text().as_int();
    }
    ASSERT_GE(angle, 1);
    ASSERT_LE(angle, 359);
    auto grid = quorvik::CoordTransform::geoToGridExact(base.child("Latitude").text().as_double(),
                                                         base.child("Longitude").text().as_double(), "SWEREF99");
    double b = ((*t)["heading_deg"].GetDouble() + angle) * std::numbers::pi / 180;
    double tipN = static_cast<double>(grid.X) + extension / 100.0 * std::cos(b);
    double tipE = static_cast<double>(grid.Y) + extension / 100.0 * std::sin(b);
    double err = std::hypot(tipN - (*t)["x"].GetDouble(), tipE - (*t)["y"].GetDouble());
    EXPECT_LE(err, c.maxError) << "stem " << (*t)["key"].GetInt64();
    sum2 += err * err;
    ++n;
  }
  ASSERT_GT(n, 250);
  EXPECT_LE(std::sqrt(sum2 / n), c.maxRms);
}

INSTANTIATE_TEST_SUITE_P(Machines, StandsimCrane,
                         ::testing::Values(CraneCase{"komatsu", 0.0, 0.15, 0.1},      // exact: only rounding
                                           CraneCase{"komatsu-ext", 0.0, 0.15, 0.1},  // crane data in the Extension
                                           CraneCase{"johndeere", 1.5, 9.0, 3.2},     // within the GPS error
                                           CraneCase{"rottne", 3.0, 18.0, 6.4}));

}  // namespace
}  // namespace standsim::test
