// The receiver's position error: the stem-to-stem correlated error of
// --gps-sigma, whose files must stay exactly as they were, and the slowly
// wandering and the jittering parts of --gps-wander and --gps-jitter.
#include <ostream>
#include <cmath>
#include <cstdint>

#include "simtest.h"

namespace standsim::test {
namespace {

// FNV-1a over every file of a run, in the order written.
std::uint64_t fingerprint(const Written& w) {
  std::uint64_t h = 1469598103934665603ull;
  for (const auto& n : w.names) {
    for (char c : n + '\0' + w.text.at(n)) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Files written before the wandering and jittering parts existed: the same
// seed and --gps-sigma must give them byte for byte.
struct KnownRun {
  std::uint64_t seed;
  double gpsSigma;
  const char* machine;
  std::uint64_t files;
};

// Printed as what it asks for in the test listing, not as the record's bytes.
void PrintTo(const KnownRun& c, std::ostream* os) { *os << c.machine << " seed " << c.seed << " gps sigma " << c.gpsSigma; }

class StandsimGpsSigmaFiles : public ::testing::TestWithParam<KnownRun> {};

TEST_P(StandsimGpsSigmaFiles, AreTheSameAsBefore) {
  const KnownRun& c = GetParam();
  TempDir dir(c.machine);
  SimOptions o = smallRun(c.seed, 200);
  o.gpsSigma = c.gpsSigma;
  o.machine = c.machine;
  Written w;
  writeAndRead(o, dir, &w);
  EXPECT_EQ(fingerprint(w), c.files) << std::hex << fingerprint(w);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StandsimGpsSigmaFiles,
                         ::testing::Values(KnownRun{3, 1.5, "komatsu", 0x08d695a94ca964ebull},
                                           KnownRun{7, 4.0, "komatsu", 0x42d52abc38be4594ull},
                                           KnownRun{11, 6.0, "johndeere", 0x22d446278f01b97bull}));

// Each stem's recorded position against the true machine position.
struct ErrorStats {
  double rms = 0;   // per axis, m
  double lag1 = 0;  // correlation of successive stems' errors
  double lag3 = 0;  // of stems three apart
  std::size_t count = 0;
};

ErrorStats errorStats(const SimResult& r) {
  std::vector<Vec2> err;
  for (const Stem& s : r.stems) err.push_back(s.gps - r.objects[s.object].spots[s.spot].pos);
  ErrorStats st;
  st.count = err.size();
  double ss = 0;
  for (const Vec2& e : err) ss += dot(e, e);
  st.rms = std::sqrt(ss / (2.0 * err.size()));
  auto lag = [&](std::size_t k) {
    double c = 0;
    for (std::size_t i = k; i < err.size(); ++i) c += dot(err[i], err[i - k]);
    return c / (err.size() - k) / (st.rms * st.rms * 2.0);
  };
  st.lag1 = lag(1);
  st.lag3 = lag(3);
  return st;
}

struct ErrorModel {
  const char* name;
  double sigma, wander, wanderTime, jitter;
  double rms;                // expected per axis
  double lag1Min, lag1Max;   // successive stems
  double lag3Min, lag3Max;   // three stems apart
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const ErrorModel& c, std::ostream* os) { *os << c.name; }

class StandsimGpsError : public ::testing::TestWithParam<ErrorModel> {};

// A stem takes some 30-60 s, so a wander of ten minutes barely changes over
// three stems, one of two seconds is new at every stem, and the jitter is
// new at every stem whatever the time.
TEST_P(StandsimGpsError, SpreadAndCorrelationAreWhatTheOptionsSay) {
  const ErrorModel& c = GetParam();
  SimOptions o = smallRun(5, 4000);
  o.gpsSigma = c.sigma;
  o.gpsWander = c.wander;
  o.gpsWanderTime = c.wanderTime;
  o.gpsJitter = c.jitter;
  ASSERT_EQ(validate(o), "");
  const ErrorStats st = errorStats(simulate(o));
  ASSERT_GT(st.count, 3500u);
  EXPECT_GT(st.rms, 0.8 * c.rms) << c.name;
  EXPECT_LT(st.rms, 1.2 * c.rms) << c.name;
  EXPECT_GE(st.lag1, c.lag1Min) << c.name;
  EXPECT_LE(st.lag1, c.lag1Max) << c.name;
  EXPECT_GE(st.lag3, c.lag3Min) << c.name;
  EXPECT_LE(st.lag3, c.lag3Max) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, StandsimGpsError,
    ::testing::Values(
        // per stem or bunch 0.9 of the last error; stems of a bunch share it
        ErrorModel{"sigma", 4, 0, 120, 0, 4, 0.88, 1.0, 0.65, 0.85},
        ErrorModel{"slow wander", 0, 4, 600, 0, 4, 0.85, 1.0, 0.7, 1.0},
        ErrorModel{"wander new each stem", 0, 4, 2, 0, 4, -0.1, 0.1, -0.1, 0.1},
        ErrorModel{"jitter", 0, 0, 120, 3, 3, -0.1, 0.1, -0.1, 0.1},
        // half of the spread from each: the correlation is halved
        ErrorModel{"wander and jitter", 0, 2.83, 600, 2.83, 4, 0.35, 0.55, 0.3, 0.5}),
    [](const ::testing::TestParamInfo<ErrorModel>& i) {
      std::string n = i.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// Given alone, the wander and jitter are the receiver's whole error; with
// --gps-sigma as well the parts add up.
TEST(StandsimGpsOptions, WanderAndJitterReplaceTheDefaultSigmaUnlessItIsGiven) {
  struct Case {
    std::vector<std::string> args;
    double sigma, wander, wanderTime, jitter;
  };
  for (const Case& c : std::vector<Case>{
           {{}, 1.5, 0, 120, 0},
           {{"--gps-sigma", "4"}, 4, 0, 120, 0},
           {{"--gps-wander", "3"}, 0, 3, 120, 0},
           {{"--gps-jitter", "2", "--gps-wander-time", "300"}, 0, 0, 300, 2},
           {{"--gps-wander", "3", "--gps-sigma", "1"}, 1, 3, 120, 0},
       }) {
    std::vector<std::string> args{"--out", "x"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandLine cl = parseCommandLine(args);
    ASSERT_EQ(cl.error, "");
    EXPECT_DOUBLE_EQ(cl.options.gpsSigma, c.sigma);
    EXPECT_DOUBLE_EQ(cl.options.gpsWander, c.wander);
    EXPECT_DOUBLE_EQ(cl.options.gpsWanderTime, c.wanderTime);
    EXPECT_DOUBLE_EQ(cl.options.gpsJitter, c.jitter);
  }
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--gps-wander", "-1"}, {"--gps-jitter", "21"}, {"--gps-wander-time", "0"}, {"--gps-wander-time", "x"}})
    EXPECT_NE(parseCommandLine({"--out", "x", bad[0], bad[1]}).error, "") << bad[0] << " " << bad[1];
}

TEST(StandsimGpsOptions, TruthRecordsTheReceiversParts) {
  TempDir dir("truth");
  SimOptions o = smallRun(9, 60);
  o.gpsSigma = 0;
  o.gpsWander = 2.5;
  o.gpsWanderTime = 90;
  o.gpsJitter = 1.25;
  Written w;
  writeAndRead(o, dir, &w);
  const auto& m = w.truth["machine"];
  EXPECT_DOUBLE_EQ(m["gps_sigma_m"].GetDouble(), 0);
  EXPECT_DOUBLE_EQ(m["gps_wander_m"].GetDouble(), 2.5);
  EXPECT_DOUBLE_EQ(m["gps_wander_time_s"].GetDouble(), 90);
  EXPECT_DOUBLE_EQ(m["gps_jitter_m"].GetDouble(), 1.25);
}

}  // namespace
}  // namespace standsim::test
