// The steadier machine track: robust spot centres, smoothing along the drive
// that keeps real turns, and the workspace's choice of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/stems/tracksmoothing.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

using P = TTrackPoint;

// Reproducible noise: uniform in [-a, a] from the bit stream of mt19937,
// which the standard fixes.
struct Noise {
  std::mt19937 bits;
  explicit Noise(unsigned seed) : bits(seed) {}
  double operator()(double a) { return a * (2.0 * (bits() / 4294967296.0) - 1.0); }
};

// Distance from p to the segment a-b.
double toSegment(P p, P a, P b) {
  const double dn = b.n - a.n, de = b.e - a.e, len2 = dn * dn + de * de;
  double t = len2 > 0 ? ((p.n - a.n) * dn + (p.e - a.e) * de) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.n - (a.n + t * dn), p.e - (a.e + t * de));
}

// Distance from p to a path of straight legs.
double toPath(P p, const std::vector<P>& path) {
  double best = 1e18;
  for (std::size_t i = 1; i < path.size(); ++i) best = std::min(best, toSegment(p, path[i - 1], path[i]));
  return best;
}

// Spots every `step` metres along a path of legs, and the path itself.
std::vector<P> spotsAlong(const std::vector<P>& path, double step) {
  std::vector<P> out{path.front()};
  for (std::size_t i = 1; i < path.size(); ++i) {
    const P a = path[i - 1], b = path[i];
    const double len = std::hypot(b.n - a.n, b.e - a.e);
    const int parts = static_cast<int>(std::lround(len / step));
    for (int k = 1; k <= parts; ++k) out.push_back({a.n + (b.n - a.n) * k / parts, a.e + (b.e - a.e) * k / parts});
  }
  return out;
}

double rmsToPath(const std::vector<P>& spots, const std::vector<P>& path) {
  double s = 0;
  for (const P& p : spots) s += toPath(p, path) * toPath(p, path);
  return std::sqrt(s / static_cast<double>(spots.size()));
}

TEST(SpotCentre, IsTheMedianOfEachAxis) {
  struct Case {
    const char* name;
    std::vector<P> positions;
    P centre;
  } cases[] = {
      {"one position", {{6400010, 500020}}, {6400010, 500020}},
      {"an outlier pulls nothing", {{100, 200}, {101, 201}, {102, 199}, {140, 260}, {99, 200}}, {101, 200}},
      {"even count: the middle two", {{10, 20}, {14, 24}, {12, 30}, {11, 21}}, {11.5, 22.5}},
      {"none", {}, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(spotCentre(c.positions), c.centre) << c.name;
}

// A straight strip road with the spots' centres off by up to `noise` m:
// the smoothed track lies closer to the road (a line through five to seven
// noisy spots is itself off by some of their noise).
TEST(SmoothTrack, StraightDriveComesCloserToTheRoad) {
  struct Case {
    double bearing;  // degrees
    double noise;    // m
    double step;     // m between spots
    unsigned seed;
  } cases[] = {{0, 1, 10, 1}, {37, 3, 10, 2}, {90, 5, 12, 3}, {145, 5, 8, 4}, {210, 8, 15, 5}};
  for (const auto& c : cases) {
    const double b = c.bearing * std::numbers::pi / 180;
    const std::vector<P> road{{6400000, 500000}, {6400000 + 200 * std::cos(b), 500000 + 200 * std::sin(b)}};
    std::vector<P> spots = spotsAlong(road, c.step);
    Noise noise(c.seed);
    for (P& p : spots) p.n += noise(c.noise), p.e += noise(c.noise);
    const auto smoothed = smoothTrack(spots);
    ASSERT_EQ(smoothed.size(), spots.size());
    EXPECT_LT(rmsToPath(smoothed, road), 0.8 * rmsToPath(spots, road)) << "bearing " << c.bearing;
  }
}

// Real turns stay where they are: an exact track is left as it is, and with
// noise the corner spot stays at the corner instead of being cut off.
TEST(SmoothTrack, RealTurnsAreKept) {
  struct Case {
    const char* name;
    std::vector<P> path;
    double noise;
    double cornerWithin;  // m from the true corner (the path's second point)
  } cases[] = {
      {"right turn, exact", {{0, 0}, {80, 0}, {80, 80}}, 0, 1e-9},
      {"left turn, exact", {{0, 0}, {0, 90}, {-90, 90}}, 0, 1e-9},
      {"sharp turn, exact", {{0, 0}, {80, 0}, {20, 50}}, 0, 1e-9},
      {"right turn, noisy", {{0, 0}, {80, 0}, {80, 80}}, 1.5, 2.5},
      {"left turn, noisy", {{0, 0}, {0, 90}, {-90, 90}}, 1.5, 2.5},
  };
  for (const auto& c : cases) {
    std::vector<P> spots = spotsAlong(c.path, 10);
    std::size_t corner = 0;
    for (std::size_t i = 0; i < spots.size(); ++i)
      if (spots[i] == c.path[1]) corner = i;
    Noise noise(7);
    for (P& p : spots) p.n += noise(c.noise), p.e += noise(c.noise);
    const auto smoothed = smoothTrack(spots);
    EXPECT_LE(std::hypot(smoothed[corner].n - c.path[1].n, smoothed[corner].e - c.path[1].e), c.cornerWithin)
        << c.name;
    if (c.noise == 0) {
      for (std::size_t i = 0; i < spots.size(); ++i)
        EXPECT_NEAR(toPath(smoothed[i], c.path), 0, 1e-9) << c.name << " spot " << i;
    } else {
      for (std::size_t i = 0; i < spots.size(); ++i)
        EXPECT_LT(toPath(smoothed[i], c.path), 2 * c.noise) << c.name << " spot " << i;
    }
  }
}

// Too few spots for a line, or spots of another drive, leave a spot as it is.
TEST(SmoothTrack, SpotsWithoutAStretchOfRoadKeepTheirCentre) {
  struct Case {
    const char* name;
    std::vector<P> centres;
  } cases[] = {
      {"one spot", {{6400000, 500000}}},
      {"two spots", {{6400000, 500000}, {6400010, 500003}}},
      {"drives broken by long moves", {{0, 0}, {10, 4}, {100, 0}, {110, -3}, {300, 50}}},
  };
  for (const auto& c : cases) EXPECT_EQ(smoothTrack(c.centres), c.centres) << c.name;
}

TypeDefs::TStem stemAt(int n, int e) {
  TypeDefs::TStem s;
  s.stemCoord.RT90X = n, s.stemCoord.RT90Y = e;
  return s;
}

TEST(WorkingSpots, ANewSpotStartsMoreThanTenMetresFromAnyPositionOfTheCurrentOne) {
  std::vector<TypeDefs::TStem> stems{stemAt(1000, 2000), stemAt(1006, 2000), stemAt(1006, 2006),  // within 10 m of all
                                     stemAt(0, 0),                                              // no position
                                     stemAt(1012, 2000),  // 12 m from the first: a new spot
                                     stemAt(1013, 2001)};
  const std::vector<std::vector<int>> expected{{0, 1, 2}, {4, 5}};
  EXPECT_EQ(workingSpots(stems), expected);
}

// The median of the positions around each one: the machine's real stops
// and moves stay, single jumps go.
TEST(RunningMedian, KeepsStopsAndMovesAndTakesOutSingleJumps) {
  struct Case {
    const char* name;
    std::vector<P> positions, expected;
  } cases[] = {
      {"stops along a road stay",
       {{0, 0}, {0, 0}, {0, 0}, {8, 1}, {8, 1}, {8, 1}, {8, 1}, {17, 2}, {17, 2}, {25, 3}, {25, 3}, {25, 3}},
       {{0, 0}, {0, 0}, {0, 0}, {8, 1}, {8, 1}, {8, 1}, {8, 1}, {17, 2}, {17, 2}, {25, 3}, {25, 3}, {25, 3}}},
      {"a jump aside is taken out",
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 9}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"a drive's first and last position stay", {{5, 5}, {0, 0}, {0, 0}, {0, 0}, {-4, 3}},
       {{5, 5}, {0, 0}, {0, 0}, {0, 0}, {-4, 3}}},
      {"a single far jump is taken out", {{0, 0}, {0, 1}, {0, 0}, {60, 0}, {0, 0}, {1, 0}, {0, 0}},
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"a long move starts another drive", {{0, 0}, {1, 0}, {0, 1}, {100, 0}, {101, 0}, {100, 1}},
       {{0, 0}, {0, 0}, {0, 1}, {100, 0}, {100, 0}, {100, 1}}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(runningMedian(c.positions), c.expected) << c.name;
}

std::vector<TypeDefs::TStem> stemsAt(const std::vector<P>& positions) {
  std::vector<TypeDefs::TStem> stems;
  for (const P& p : positions)
    stems.push_back(stemAt(static_cast<int>(std::lround(p.n)), static_cast<int>(std::lround(p.e))));
  return stems;
}

// Positions that barely stray are left as recorded; positions that jump by
// metres come much closer to the road, and a stem without a position gets none.
TEST(SmoothMachinePositions, SmoothsOnlyPositionsThatStray) {
  struct Case {
    const char* name;
    double noise;  // m, uniform on each axis
    bool smoothed;
  } cases[] = {{"steady receiver", 1.0, false}, {"under canopy", 6.0, true}, {"poor", 10.0, true}};
  for (const auto& c : cases) {
    // A strip road north-east, a stop every 10 m with four stems each.
    const std::vector<P> road{{6400000, 500000}, {6400150, 500150}};
    std::vector<P> truth;
    for (const P& stop : spotsAlong(road, 10))
      for (int k = 0; k < 4; ++k) truth.push_back(stop);
    Noise noise(11);
    std::vector<P> recorded = truth;
    for (P& p : recorded) p.n += noise(c.noise), p.e += noise(c.noise);
    auto stems = stemsAt(recorded);
    stems.insert(stems.begin() + 9, stemAt(0, 0));  // a stem without a position
    const auto before = stems;
    const TTrackSmoothing r = smoothMachinePositions(stems);
    EXPECT_EQ(r.smoothed, c.smoothed) << c.name << " scatter " << r.scatter;
    EXPECT_EQ(stems[9].stemCoord.RT90X, 0) << c.name;
    EXPECT_EQ(stems[9].stemCoord.RT90Y, 0) << c.name;
    stems.erase(stems.begin() + 9);
    std::vector<P> after;
    for (const auto& s : stems) after.push_back({double(s.stemCoord.RT90X), double(s.stemCoord.RT90Y)});
    if (!c.smoothed) {
      for (std::size_t i = 0; i < stems.size(); ++i)
        EXPECT_EQ(stems[i].stemCoord.RT90X, before[i < 9 ? i : i + 1].stemCoord.RT90X) << c.name;
      EXPECT_EQ(r.workingSpots, 0);
      continue;
    }
    EXPECT_GT(r.workingSpots, 0) << c.name;
    EXPECT_LT(rmsToPath(after, road), 0.7 * rmsToPath(recorded, road)) << c.name;
  }
}

// The workspace: off, every position stays as the machine recorded it and
// nothing is said; on, the log and the report say what was done.
TEST(SteadierTrack, TheWorkspaceSmoothsOnlyWhenChosen) {
  for (const char* file : {"HPR_V0306_TimberMaticH_021015_20241119.hpr", "HPR_V0303_MaxiXplorer_0324_20220424.hpr"}) {
    testing::TempDir dir;
    const auto copy = dir.copy(testing::realHpr(file));
    testing::WorkspaceFixture fxOff, fxOn;
    auto off = fxOff.workspace();
    off->OpenFiles({copy});
    TChildControls chosen;
    std::string error;
    ASSERT_TRUE(chosen.set("cbUtjamnaPositioner", "true", error)) << error;
    auto on = fxOn.workspace(chosen);
    on->OpenFiles({copy});
    ASSERT_EQ(off->stems.size(), on->stems.size()) << file;
    ASSERT_FALSE(off->stems.empty()) << file;

    EXPECT_FALSE(off->trackSmoothing.has_value()) << file;
    EXPECT_EQ(off->texts.Memo1.find("Maskinpositionerna"), std::string::npos) << file;
    ASSERT_TRUE(on->trackSmoothing.has_value()) << file;
    const TTrackSmoothing& r = *on->trackSmoothing;
    EXPECT_NE(on->texts.Memo1.find(r.smoothed ? "Maskinpositionerna utjämnade längs körvägen (avvikelse "
                                              : "Maskinpositionerna ej utjämnade: de avviker bara "),
              std::string::npos)
        << file;
    double moved2 = 0;
    int positioned = 0;
    for (std::size_t i = 0; i < off->stems.size(); ++i) {
      const auto& a = off->stems[i].stemCoord;
      const auto& b = on->stems[i].stemCoord;
      EXPECT_EQ(a.RT90X > 0, b.RT90X > 0) << file << " stem " << i;
      if (a.RT90X <= 0) continue;
      ++positioned;
      moved2 += std::pow(a.RT90X - b.RT90X, 2) + std::pow(a.RT90Y - b.RT90Y, 2);
    }
    ASSERT_GT(positioned, 0);
    if (!r.smoothed)
      EXPECT_EQ(moved2, 0) << file;
    else
      EXPECT_LT(std::sqrt(moved2 / positioned), 3 * r.scatter) << file;
  }
}

TEST(SteadierTrack, TheControlTakesOnlyTrueOrFalse) {
  struct Case {
    const char* value;
    bool accepted, on;
  } cases[] = {
      {"true", true, true}, {"1", true, true}, {"false", true, false}, {"0", true, false}, {"yes", false, false},
  };
  for (const auto& c : cases) {
    TChildControls controls;
    std::string error;
    EXPECT_EQ(controls.set("cbUtjamnaPositioner", c.value, error), c.accepted) << c.value;
    EXPECT_EQ(controls.cbUtjamnaPositioner, c.on) << c.value;
  }
}

}  // namespace
}  // namespace quorvik
