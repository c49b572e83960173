// The position quality: steps at a working spot, jumps, stems without a
// position and the verdict, on small tracks of made-up machine positions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/stems/gnssquality.h"
#include "common/language.h"

namespace quorvik {
namespace {

constexpr int N0 = 6500000, E0 = 500000;  // a place in SWEREF 99 TM

using Offset = std::pair<int, int>;  // northing, easting, m

TypeDefs::TStem stemAt(int n, int e) {
  TypeDefs::TStem s;
  s.stemCoord.RT90X = N0 + n;
  s.stemCoord.RT90Y = E0 + e;
  return s;
}

// A machine working `spots` spots 15 m apart along a strip road, felling
// `perSpot` trees at each; the receiver's error of the k-th stem is
// pattern[k % size].
std::vector<TypeDefs::TStem> track(int spots, int perSpot, const std::vector<Offset>& pattern) {
  std::vector<TypeDefs::TStem> stems;
  for (int sp = 0; sp < spots; ++sp)
    for (int j = 0; j < perSpot; ++j) {
      const Offset o = pattern[stems.size() % pattern.size()];
      stems.push_back(stemAt(15 * sp + o.first, o.second));
    }
  return stems;
}

const std::vector<Offset> steady = {{0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
const std::vector<Offset> jittery = {{0, 0}, {3, 0}, {0, 3}, {-3, 0}, {0, -3}, {3, 3}};

TEST(GnssQuality, FiguresAndVerdictOfMadeUpTracks) {
  struct Case {
    const char* name;
    std::vector<TypeDefs::TStem> stems;
    GnssVerdict verdict;
    int withoutPosition;
    int jumps;
    double maxMedian, minP90;  // the median step at most, the 90th percentile at least
  };
  // A steady receiver with a jump out of reach and back every 20 stems.
  std::vector<TypeDefs::TStem> jumping = track(15, 10, steady);
  for (std::size_t i = 5; i < jumping.size(); i += 20) jumping[i].stemCoord.RT90Y += 30;
  // A steady receiver that lost the position of every fourth stem.
  std::vector<TypeDefs::TStem> lost = track(20, 10, steady);
  for (std::size_t i = 0; i < lost.size(); i += 4) lost[i].stemCoord.RT90X = lost[i].stemCoord.RT90Y = 0;
  // Positions given across a gap are not the receiver's.
  std::vector<TypeDefs::TStem> filled = track(20, 10, steady);
  for (std::size_t i = 0; i < filled.size(); i += 4) filled[i].assignedCoord = true;

  const Case cases[] = {
      {"steady", track(15, 10, steady), GnssVerdict::Good, 0, 0, 0.0, 0.0},
      {"jittery", track(15, 10, jittery), GnssVerdict::Poor, 0, 0, 99, 3.5},
      {"jumps", jumping, GnssVerdict::Poor, 0, 8, 0.0, 0.0},
      {"without position", lost, GnssVerdict::Poor, 50, 0, 0.0, 0.0},
      {"filled across gaps", filled, GnssVerdict::Poor, 50, 0, 0.0, 0.0},
      {"too few", track(5, 10, steady), GnssVerdict::TooFew, 0, 0, 0.0, 0.0},
      {"too few jittery", track(5, 10, jittery), GnssVerdict::TooFew, 0, 0, 99, 3.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TGnssQuality q = gnssQuality(c.stems, 0, c.stems.size());
    EXPECT_EQ(q.verdict, c.verdict) << gnssVerdictKey(q.verdict);
    EXPECT_EQ(q.stems, static_cast<int>(c.stems.size()));
    EXPECT_EQ(q.withoutPosition, c.withoutPosition);
    EXPECT_EQ(q.jumps, c.jumps);
    EXPECT_LE(q.medianSpotStep, c.maxMedian);
    EXPECT_GE(q.p90SpotStep, c.minP90);
  }
}

TEST(GnssQuality, OnlyStepsWithinOneSpotAreMeasured) {
  // Two steady spots 15 m apart: the drive between them is no step at a spot,
  // and the older mean step counts it (it is under 20 m).
  std::vector<TypeDefs::TStem> stems;
  for (int i = 0; i < 4; ++i) stems.push_back(stemAt(0, 0));
  for (int i = 0; i < 4; ++i) stems.push_back(stemAt(15, 0));
  TGnssQuality q = gnssQuality(stems, 0, stems.size());
  EXPECT_EQ(q.spotSteps, 6);
  EXPECT_EQ(q.medianSpotStep, 0.0);
  EXPECT_EQ(q.p90SpotStep, 0.0);
  EXPECT_EQ(q.meanSteps, 7);
  EXPECT_NEAR(q.meanStep, 15.0 / 7, 1e-12);

  // A drive of 25 m is left out of the older mean; a stem without position
  // between two stems of one spot is passed over, not taken as a step to 0/0.
  stems = {stemAt(0, 0), stemAt(2, 0), TypeDefs::TStem{}, stemAt(2, 0), stemAt(27, 0), stemAt(27, 1)};
  q = gnssQuality(stems, 0, stems.size());
  EXPECT_EQ(q.withoutPosition, 1);
  EXPECT_EQ(q.spotSteps, 3);  // 2, 0 and 1 m
  EXPECT_EQ(q.medianSpotStep, 1.0);
  EXPECT_NEAR(q.p90SpotStep, 1.8, 1e-12);  // between 1 and 2 m at 0.9 of the way
  EXPECT_EQ(q.meanSteps, 3);
  EXPECT_NEAR(q.meanStep, 1.0, 1e-12);
  EXPECT_EQ(q.jumps, 0);  // the 25 m drive does not come back
}

TEST(GnssQuality, AJumpGoesBeyondTheCraneAndComesBack) {
  struct Case {
    std::vector<TypeDefs::TStem> stems;
    int reach, jumps;
  };
  const Case cases[] = {
      {{stemAt(0, 0), stemAt(0, 12), stemAt(0, 1)}, 9, 1},   // out 12 m and back
      {{stemAt(0, 0), stemAt(0, 12), stemAt(0, 1)}, 12, 0},  // within a longer crane's reach
      {{stemAt(0, 0), stemAt(0, 12), stemAt(0, 13)}, 9, 0},  // a drive: it stays
      {{stemAt(0, 0), stemAt(0, 12), stemAt(0, 5)}, 9, 0},   // a drive and a few metres back
      {{stemAt(0, 0), stemAt(0, 12)}, 9, 0},                 // the last step: nothing to come back
  };
  for (const Case& c : cases) EXPECT_EQ(gnssQuality(c.stems, 0, c.stems.size(), c.reach).jumps, c.jumps);
}

TEST(GnssQuality, ReceiverFiguresOverTheStemsThatRecordThem) {
  std::vector<TypeDefs::TStem> stems = track(1, 4, steady);
  stems[0].stemCoord.HDOP = 1.0, stems[0].stemCoord.numSatellites = 8;
  stems[1].stemCoord.HDOP = 2.0, stems[1].stemCoord.numSatellites = 10;
  TGnssQuality q = gnssQuality(stems, 0, stems.size());
  EXPECT_EQ(q.precisionStems, 2);
  EXPECT_DOUBLE_EQ(q.meanPrecision, 1.5);
  EXPECT_DOUBLE_EQ(q.meanSatellites, 9.0);
  q = gnssQuality(track(1, 4, steady), 0, 4);
  EXPECT_EQ(q.precisionStems, 0);
  EXPECT_EQ(q.satelliteStems, 0);
}

TEST(GnssQuality, FilesAndObjectFromTheirStemRanges) {
  std::vector<TypeDefs::TStem> stems = track(15, 10, steady);
  const std::vector<TypeDefs::TStem> second = track(15, 10, jittery);
  stems.insert(stems.end(), second.begin(), second.end());
  TGnssState state;
  state.files = {{"a.hpr", 0, 150, {}}, {"b.hpr", 150, 300, {}}, {"empty.hpr", 300, 300, {}}};
  updateGnssQuality(state, stems);
  EXPECT_EQ(state.files[0].quality.verdict, GnssVerdict::Good);
  EXPECT_EQ(state.files[1].quality.verdict, GnssVerdict::Poor);
  EXPECT_EQ(state.files[2].quality.verdict, GnssVerdict::TooFew);
  EXPECT_EQ(state.files[2].quality.stems, 0);
  EXPECT_EQ(state.object.stems, 300);
  EXPECT_EQ(state.object.spotSteps, state.files[0].quality.spotSteps + state.files[1].quality.spotSteps);
  EXPECT_NE(state.object.verdict, GnssVerdict::Good);
}

TEST(GnssQuality, WarningNamesTheFigureBehindTheVerdict) {
  const int language = languageCode();
  setLanguageCode(langEnglish);
  struct Case {
    const char* name;
    TGnssQuality q;
    const char* says;  // empty: no warning
  };
  auto with = [](auto set) {
    TGnssQuality q;
    q.stems = 200;
    set(q);
    q.verdict = gnssVerdict(q);
    return q;
  };
  const Case cases[] = {
      {"good", with([](TGnssQuality&) {}), ""},
      {"too few", with([](TGnssQuality& q) { q.stems = 20, q.p90SpotStep = 9; }), ""},
      {"p90", with([](TGnssQuality& q) { q.p90SpotStep = 9; }), "Poor GNSS positions in VO1: the 90th percentile"},
      {"median", with([](TGnssQuality& q) { q.medianSpotStep = 9; }), "Poor GNSS positions in VO1: the median step"},
      {"jumps", with([](TGnssQuality& q) { q.jumps = 20; }), "Poor GNSS positions in VO1: 20 jumps longer than"},
      {"missing", with([](TGnssQuality& q) { q.withoutPosition = 100; }),
       "Poor GNSS positions in VO1: 50.0 % of the stems have no position"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string w = gnssWarning(c.q, "VO1");
    if (*c.says == 0)
      EXPECT_EQ(w, "");
    else
      EXPECT_EQ(w.rfind(c.says, 0), 0u) << w;
  }
  // Just past the doubtful line: doubtful, with that line named.
  TGnssThresholds t;
  TGnssQuality q = with([&](TGnssQuality& x) { x.p90SpotStep = (t.doubtfulP90 + t.poorP90) / 2; });
  EXPECT_EQ(q.verdict, GnssVerdict::Doubtful);
  EXPECT_NE(gnssWarning(q, "VO1").find("Doubtful GNSS positions in VO1"), std::string::npos);
  setLanguageCode(langSwedish);
  EXPECT_NE(gnssWarning(q, "VO1").find("Osäkra GNSS-positioner"), std::string::npos);
  EXPECT_EQ(gnssSummaryText(q).rfind("osäker", 0), 0u) << gnssSummaryText(q);
  setLanguageCode(language);
}

}  // namespace
}  // namespace quorvik
