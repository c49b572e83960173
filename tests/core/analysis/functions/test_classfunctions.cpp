// The class functions of mean stem volume and mean tree height.
#include <gtest/gtest.h>

#include "analysis/functions/classfunctions.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

// Class 1 takes every diameter below 40 mm, negatives included; from 40 mm each class is 20 mm
// wide and headed by its lower bound, and everything from 400 mm falls into class 20.
TEST(ClassFunctions, DbhClassBoundsAndHeaders) {
  const struct {
    int dbh, k;
    const char* header;
  } cases[] = {{0, 1, "0-"}, {35, 1, "0-"}, {39, 1, "0-"}, {40, 2, "40-"}, {59, 2, "40-"},
               {60, 3, "60-"}, {399, 19, "380-"}, {400, 20, "400-"}, {455, 20, "400-"}, {-5, 1, "0-"}};
  for (const auto& c : cases) {
    EXPECT_EQ(dbhClass(c.dbh), c.k) << c.dbh;
    EXPECT_EQ(dbhClassHeader(dbhClass(c.dbh)), c.header) << c.dbh;
  }
}

// Class means given per class (0 = no stems); one stem per class carries the mean.
TClassFunction build(const std::vector<std::pair<int, double>>& means, double P, TSeries* grey = nullptr) {
  // Index 0 collects every stem of every class, so the all-class mean in rows[1][0] is built
  // alongside the per-class means.
  std::array<double, 21> sum{}, count{};
  for (auto [k, m] : means) {
    sum[k] += m, count[k] += 1;
    sum[0] += m, count[0] += 1;
  }
  TClassFunction f;
  TSeries local;
  // When no grey series is asked for, the function draws into a local one that is thrown away.
  buildClassFunction(f, sum, count, P, grey ? *grey : local);
  return f;
}

TEST(ClassFunctions, NonDecreasingAndCompleted) {
  const struct {
    const char* what;
    std::vector<std::pair<int, double>> means;
    std::vector<std::pair<int, double>> expected;  // class, row 1
    std::vector<std::pair<int, double>> status;    // class, row 0
  } cases[] = {
      {"a lower mean is raised", {{1, 0.05}, {2, 0.04}, {3, 0.07}}, {{1, 0.05}, {2, 0.05}, {3, 0.07}},
       {{1, 0}, {2, 0.04}, {3, 0}}},
      {"a leading gap is a line from zero", {{3, 0.09}}, {{1, 0.03}, {2, 0.06}, {3, 0.09}}, {{1, -1}, {2, -1}, {3, 0}}},
      {"an inner gap is interpolated",
       {{1, 0.01}, {2, 0.05}, {3, 0.1}, {4, 0.2}, {8, 0.4}},
       {{5, 0.25}, {6, 0.3}, {7, 0.35}, {8, 0.4}},
       {{5, -1}, {7, -1}, {8, 0}}},
      {"a trailing gap follows the slope of three classes",
       {{1, 0.1}, {2, 0.2}, {3, 0.3}, {4, 0.4}, {5, 0.5}, {6, 0.6}, {7, 0.8}, {8, 0.9}, {9, 1.0}, {10, 1.1}, {11, 1.2}},
       {{12, 1.3}, {13, 1.4}, {20, 2.1}},
       {{12, -1}, {20, -1}, {11, 0}}},
      {"a trailing gap from class 2 stays flat", {{1, 0.02}}, {{2, 0.02}, {20, 0.02}}, {{2, -1}}},
  };
  // Status row 0 holds 0 for a computed mean, -1 for an estimated class, and the mean as computed
  // before raising for a raised class. After building, the value row 1 and the edited row 2 are
  // equal.
  for (const auto& c : cases) {
    auto f = build(c.means, 1000);
    for (auto [k, v] : c.expected) {
      EXPECT_DOUBLE_EQ(f.rows[1][k], v) << c.what << " class " << k;
      EXPECT_DOUBLE_EQ(f.rows[2][k], v) << c.what << " class " << k;
    }
    for (auto [k, v] : c.status) EXPECT_DOUBLE_EQ(f.rows[0][k], v) << c.what << " status " << k;
    // In every case the finished function must never fall from one class to the next, across all
    // 20 classes.
    for (int k = 2; k <= 20; ++k) EXPECT_GE(f.rows[1][k], f.rows[1][k - 1]) << c.what << " class " << k;
  }
}

// The grey series has one point per class. Class 1 is drawn at 20 mm and class k from 2 up at its
// middle, 20k + 10 mm, so class 2 sits at 50.
TEST(ClassFunctions, RaisedMeanIsDrawnGreyAndStatusColours) {
  TSeries grey;
  auto f = build({{1, 0.05}, {2, 0.04}, {3, 0.07}}, 1000, &grey);
  ASSERT_EQ(grey.items.size(), 20u);
  EXPECT_DOUBLE_EQ(grey.items[1].y, 0.04);  // the computed mean before raising
  EXPECT_DOUBLE_EQ(grey.items[1].x, 50);    // class 2 drawn at its middle
  EXPECT_DOUBLE_EQ(grey.items[0].x, 20);    // class 1 at 20 mm
  EXPECT_EQ(pointStatus(f, 1), TPointStatus::Computed);
  EXPECT_EQ(pointStatus(f, 2), TPointStatus::Raised);
  EXPECT_EQ(pointStatus(f, 4), TPointStatus::Estimated);
  // Once the edited row differs from the computed row, the point counts as Edited, whatever its
  // earlier status.
  f.rows[2][5] = 1;
  EXPECT_EQ(pointStatus(f, 5), TPointStatus::Edited);
}

TEST(ClassFunctions, NoStemsLeavesEmptyFunctionsDrawnAsComputed) {
  // With no stems, every class stays 0 and counts as Computed, not Estimated, because there is
  // nothing to interpolate from.
  auto f = build({}, 1000);
  for (int k = 0; k <= 20; ++k) {
    EXPECT_EQ(f.rows[1][k], 0) << k;
    EXPECT_EQ(pointStatus(f, k), TPointStatus::Computed) << k;
  }
}

TEST(ClassFunctions, HeightRoundsToCentimetres) {
  std::array<double, 21> sum{}, count{};
  // The mean of 30.005 / 3 = 10.00167 is rounded to 10.00; class 0 carries the same sums, so it
  // rounds the same way.
  sum[5] = 10.0 + 10.005 + 10.0, count[5] = 3;  // mean 10.00166...
  sum[0] = sum[5], count[0] = count[5];
  TClassFunction f;
  TSeries s;
  buildClassFunction(f, sum, count, 100, s);
  EXPECT_DOUBLE_EQ(f.rows[1][5], 10.0);
  EXPECT_DOUBLE_EQ(f.rows[1][0], 10.0);
}

TEST(ClassFunctions, DragStoresRoundedValueAndResetRestores) {
  testing::WorkspaceFixture fx;
  auto w = fx.workspace();
  w->volEnhetStr = "(m3sk)";
  TClassSums sums;
  // A dbh of 20k + 5 mm puts one stem into class k, so all 20 classes have computed means and none
  // is estimated.
  for (int k = 1; k <= 20; ++k) sums.add(20 * k + 5, 0.01 * k, 2.0 + k);
  buildFunctions(w->functions, sums, w->series, w->volEnhetStr);
  const double computed = w->functions.medelvolArr.rows[1][5];

  // A release without a pressed point changes nothing.
  w->chartVolymFunkMouseUp("chartVolymFunk", 0.9);
  EXPECT_DOUBLE_EQ(w->functions.medelvolArr.rows[2][5], computed);

  // Point indices count from 0, so index 4 is the point of class 5.
  w->chartVolymFunkMouseDown("chartVolymFunk", 4);  // the point of class 5
  EXPECT_EQ(w->series[Layer::serVolymPunkter].items[4].colour, oliveColour);
  // A volume is stored rounded to three decimals, so 0.4567 becomes 0.457. Only the edited row 2
  // changes; the computed row 1 is left as it was.
  w->chartVolymFunkMouseUp("chartVolymFunk", 0.4567);
  EXPECT_DOUBLE_EQ(w->functions.medelvolArr.rows[2][5], 0.457);
  EXPECT_EQ(w->series[Layer::serVolymPunkter].items[4].colour, colours::yellow);
  EXPECT_EQ(w->functions.sgVolymAvverkade.at(4, 6), "0.457");
  EXPECT_DOUBLE_EQ(w->functions.medelvolArr.rows[1][5], computed);

  w->btnAterstallVolymerClick();
  EXPECT_DOUBLE_EQ(w->functions.medelvolArr.rows[2][5], computed);
  EXPECT_NE(w->series[Layer::serVolymPunkter].items[4].colour, colours::yellow);

  // The height chart: class 1's point lies at x = 20.
  w->chartVolymFunkMouseDown("ChartHojdFunk", 0);
  // The same handlers serve the height chart, chosen by the chart name passed in. Heights keep two
  // decimals, so 3.456 becomes 3.46.
  w->chartVolymFunkMouseUp("ChartHojdFunk", 3.456);
  EXPECT_DOUBLE_EQ(w->functions.medelhojdArr.rows[2][1], 3.46);
  w->BtnAterstallHojderClick();
  EXPECT_DOUBLE_EQ(w->functions.medelhojdArr.rows[2][1], w->functions.medelhojdArr.rows[1][1]);

  // A press outside the points, or on another chart, marks nothing.
  w->chartVolymFunkMouseDown("chartVolymFunk", -1);
  w->chartVolymFunkMouseDown("chartUrvalAvverkade", 3);
  // Neither press marked a point, so this release leaves class 5 at its computed value.
  w->chartVolymFunkMouseUp("chartVolymFunk", 5.0);
  EXPECT_DOUBLE_EQ(w->functions.medelvolArr.rows[2][5], computed);
}

}  // namespace
}  // namespace quorvik
