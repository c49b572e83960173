// The same simulated object written as classic pri files and as hpr
// documents: converted and opened, both give the same stems, and the same
// area and calculation areas within what the pri units lose (positions to
// 0.00001 degrees, log volumes to 0.001 m3).
#include <cmath>

#include "opened.h"
#include "platform/priconverter.h"

namespace standsim::test {
namespace {

TEST(PriFormat, ConvertedObjectMatchesTheHprObject) {
  for (std::uint64_t seed : {4u, 9u}) {
    SCOPED_TRACE(seed);
    SimOptions o = smallRun(seed, 3000);
    TempDir hprDir("hpr");
    Opened hpr;
    openSimulated(o, hprDir, &hpr);

    o.format = "pri";
    TempDir priDir("pri");
    Written written;
    writeAndRead(o, priDir, &written);
    std::vector<std::filesystem::path> files;
    for (const auto& n : written.names)
      if (n.size() > 4 && n.substr(n.size() - 4) == ".pri") files.push_back(priDir.path() / n);
    ASSERT_EQ(files.size(), 1u);
    quorvik::ClassicPriConverter converter;
    quorvik::KestromProcessor processor;
    quorvik::testing::WorkspaceFixture fx;
    fx.env.priConverter = &converter;
    fx.env.processor = &processor;
    fx.env.programFolder = priDir.path();
    auto pri = fx.workspace();
    pri->OpenFiles(files);
    ASSERT_TRUE(pri->unreadFiles.empty());

    const auto& a = hpr.w->stems;
    const auto& b = pri->stems;
    ASSERT_EQ(a.size(), b.size());
    double volA = 0, volB = 0;
    std::size_t logs = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].dbh, b[i].dbh);
      EXPECT_EQ(a[i].trslFS, b[i].trslFS);
      EXPECT_EQ(a[i].log.size(), b[i].log.size());
      // 0.00001 degrees is at most 1.2 m; the grid values are whole metres
      EXPECT_LE(std::abs(a[i].stemCoord.RT90X - b[i].stemCoord.RT90X), 2);
      EXPECT_LE(std::abs(a[i].stemCoord.RT90Y - b[i].stemCoord.RT90Y), 2);
      volA += a[i].m3sub;
      volB += b[i].m3sub;
      logs += a[i].log.size();
    }
    EXPECT_LE(std::abs(volA - volB), 0.0006 * static_cast<double>(logs));
    EXPECT_NEAR(pri->totAreal, hpr.w->totAreal, 0.02 * hpr.w->totAreal);
    ASSERT_FALSE(hpr.w->clusters.empty());
    ASSERT_FALSE(pri->clusters.empty());
    EXPECT_NEAR(pri->clusters.back().area, hpr.w->clusters.back().area, 0.02 * hpr.w->clusters.back().area);
    EXPECT_EQ(pri->clusters.back().stemCount, hpr.w->clusters.back().stemCount);
  }
}

}  // namespace
}  // namespace standsim::test
