// The smoothed per-hectare figures of the harvested grid squares.
#include "analysis/area/squarefigures.h"

#include "common/numtext.h"

namespace quorvik {

// Each harvested square sums stems, basal area and both volumes over the harvested squares of its
// 3 x 3 block, clipped at the grid edge, and divides by their hectares. The square itself is in
// its block, so the divisor is above zero. Unharvested squares keep their earlier smoothed values.
void smoothSquareFigures(TAreaGrid& areaGrid) {
  const int rows = areaGrid.rows(), cols = areaGrid.cols();
  for (int r = 0; r < rows; ++r)
    for (int q = 0; q < cols; ++q) {
      TypeDefs::TGridData& sq = areaGrid.at(r, q);
      if (!(sq.area > 0)) continue;
      double antal = 0, gy = 0, m3fub = 0, m3sk = 0, share = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dq = -1; dq <= 1; ++dq) {
          if (!areaGrid.inside(r + dr, q + dq)) continue;
          const TypeDefs::TGridData& n = areaGrid.at(r + dr, q + dq);
          if (!(n.area > 0)) continue;
          antal += n.antal;
          gy += n.gy;
          m3fub += n.m3fub;
          m3sk += n.m3sk;
          share += n.area;
        }
      const double ha = share * areaGrid.squareArea();
      sq.utjAntalHa = static_cast<int>(roundHalfEven(antal / ha));
      sq.utjGy = gy / ha;
      sq.utjM3fubHa = m3fub / ha;
      sq.utjM3skHa = m3sk / ha;
    }
}

}  // namespace quorvik
