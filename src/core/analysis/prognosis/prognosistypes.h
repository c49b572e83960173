#pragma once
// Records of the prognosis of the remaining stand: the stand tables before
// and after the thinning of a calculation area, and the thinning-template
// chart (ChartGmall) as data the desktop program draws.
#include <array>
#include <climits>
#include <optional>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "harvest/species.h"
#include "layers/layerid.h"

namespace TypeDefs {

// A stand table by species row (0 all species, 1 pine, 2 spruce, 3 birch,
// 4 contorta, 5 other broadleaf) and value (0 stems, 1 basal area m2,
// 2 volume under bark m3, 3 basal-area-weighted height m, 4 basal-area-
// weighted diameter mm, 5 volume m3sk). Totals for a calculation area.
//
// Most calculation areas of a fresh division are merged away at once, so
// the table is allocated only when first written; reading an empty table
// gives zeros.
class TStandTable {
 public:
  static constexpr std::size_t rows = 6, values = 6;
  using Row = std::array<double, values>;

  Row& operator[](std::size_t species) {
    if (rows_.empty()) rows_.resize(rows, Row{});
    return rows_[species];
  }
  const Row& operator[](std::size_t species) const { return rows_.empty() ? zeroRow() : rows_[species]; }
  // All values 0 again.
  void clear() { std::vector<Row>().swap(rows_); }
  bool empty() const { return rows_.empty(); }

 private:
  static const Row& zeroRow() {
    static const Row zero{};
    return zero;
  }
  std::vector<Row> rows_;
};

}  // namespace TypeDefs

namespace quorvik {

// The thinning-template chart of the key-figure panel. Its series live in
// the workspace's series set (view "ChartGmall"); the chart keeps their
// names in creation order with their tag (1: bands and points, removed for
// every further area of one panel refresh; 0: the arrows, kept).
struct TTemplateChart {
  bool visible = false;
  std::string title;
  int titleFontSize = 8;
  RGB titleColour{0, 0, 0};
  bool titleOutline = false;
  RGB titleOutlineColour{0, 0, 0};
  int titleOutlineWidth = 0;
  std::string leftAxisTitle;
  double leftAxisMaximum = 0, leftAxisIncrement = 0;
  std::string bottomAxisTitle;
  double bottomAxisMinimum = 0, bottomAxisMaximum = 0;
  std::string topAxisTitle;
  std::vector<std::pair<TLayerKey, int>> seriesTags;  // series, tag
};

// What one refresh of the key-figure panel carries from one drawn
// calculation area to the next.
struct TTemplateChartState {
  bool first = true;       // true at the start of every panel refresh
  int heightMax = 0;       // running maximum of the height axis, m
  int heightMin = INT_MAX; // running minimum
  std::vector<TLayerKey> bandSeries;       // the band series the first call created, in order
  std::optional<TLayerKey> pointSeries;  // the point series of the first call
  std::optional<TLayerKey> arrowSeries;  // the arrow series of the first call
};

}  // namespace quorvik
