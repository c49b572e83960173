// The per-square figure layers and the running removal around the current stem.
#include "analysis/area/figurelayers.h"

#include <algorithm>
#include <cstdint>

#include "analysis/area/keyfigures.h"
#include "common/colour.h"
#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace {

// Colours the current stem's square in both figure layers and the centre of the running-removal
// window, in place of its figure colour.
constexpr RGB olive{128, 128, 0};
// The side a running-removal window must stay under, m, and the area it must reach, ha.
constexpr double windowSideLimit = 60;
constexpr double windowAreaNeeded = 0.1;

// Under bark takes m3fub, otherwise gross volume m3sk; the flag comes from volumeUnderBark, the
// same choice TGridTotals::add makes.
double volumeOf(const TypeDefs::TGridData& sq, bool underBark) { return underBark ? sq.m3fub : sq.m3sk; }

std::string wholeText(double v) { return std::to_string(roundHalfEven(v)); }

// The symbol sits on the square's centre, and x2 carries the square's side so it is drawn the grid
// square's size.
TSeriesItem squareAt(const TFigureGrid& g, int i, int j, RGB colour, std::string label) {
  TSeriesItem item;
  const TGridPoint centre = g.grid.centre(i, j);
  item.x = centre.easting;
  item.y = centre.northing;
  item.x2 = g.grid.squareSize();
  item.colour = colour;
  item.label = std::move(label);
  return item;
}

// Capped at 1, so every figure at or above the unit's full-scale value gets the end colour of
// scale 2; there is no lower cap here.
RGB green(double x) { return colourScale(2, std::min(x, 1.0)); }

// The colour of a figure in the unit (the smoothed and the actual figure use the same scale).
RGB figureColour(TFigureUnit unit, double v, bool noStems, double oh) {
  // Each divisor is the full-scale figure of its unit, e.g. VolHa 75 m3/ha gives 75 / 150 = 0.5.
  // OH colours by the oh argument, not v: 0 is silver, else 10 m maps to 0 and 30 m to 1. SistaKap
  // below 80 mm runs the green scale backwards (40 mm gives 1.1 - 0.5 = 0.6); from 80 mm on it
  // uses scale 1 at v / 300.
  switch (unit) {
    case TFigureUnit::St: return green(v / 30);
    case TFigureUnit::StHa: return green(v / 2000);
    case TFigureUnit::Vol: return green(v / 2);
    case TFigureUnit::VolHa: return green(v / 150);
    case TFigureUnit::M2Ha: return green(v / 30);
    case TFigureUnit::OH: return oh == 0 ? colours::silver : green((oh - 10) / 20);
    case TFigureUnit::SistaKap:
      if (noStems) return colourScale(1, 0);
      return v < 80 ? green(1.1 - v / 80) : colourScale(1, std::min(v / 300, 1.0));
  }
  // Reached only for a value outside the enumeration.
  return colours::silver;
}

// The unit texts of the stems.
std::string stemsUnit() { return sel(" st", " no", " st", "", " kpl"); }
std::string stemsHaUnit() { return sel(" st/ha", " no/ha", " st/ha", "", " kpl/ha"); }

}  // namespace

// Both layers are rebuilt in the same row-major order and get an item for the same squares, so
// their items pair up one to one.
void drawFigureLayers(TAreaGrid& grid, const TFigureGrid& g, const TChildControls& controls, TSeries& actual,
                      TSeries& smoothed) {
  actual.clear();
  smoothed.clear();
  actual.kind = smoothed.kind = SeriesKind::Square;
  const TFigureUnit unit = figureUnit(controls);
  const bool underBark = volumeUnderBark(controls);
  const double sa = g.grid.squareArea();
  for (int i = 0; i < grid.rows(); ++i)
    for (int j = 0; j < grid.cols(); ++j) {
      TypeDefs::TGridData& sq = grid.at(i, j);
      // The negated test also skips a NaN area.
      if (!(sq.area > 0)) continue;
      // 1. The 3 x 3 window of harvested squares around it.
      int n = 0;
      // S sums area shares, not hectares; U sums the chosen unit's quantity; M counts stems, the
      // weight of the SistaKap mean. n includes the square itself, so it is at least 1 and U / n
      // cannot divide by zero.
      double S = 0, U = 0;
      std::int64_t M = 0;
      for (int a = i - 1; a <= i + 1; ++a)
        for (int b = j - 1; b <= j + 1; ++b) {
          // Windows are clipped at the grid edge: a corner square sees at most 4 squares.
          if (!grid.inside(a, b)) continue;
          const TypeDefs::TGridData& o = grid.at(a, b);
          if (!(o.area > 0)) continue;
          ++n;
          S += o.area;
          M += o.antal;
          switch (unit) {
            case TFigureUnit::St:
            case TFigureUnit::StHa: U += o.antal; break;
            case TFigureUnit::Vol:
            case TFigureUnit::VolHa: U += volumeOf(o, underBark); break;
            case TFigureUnit::M2Ha: U += o.gy; break;
            case TFigureUnit::SistaKap: U += o.sistaKap; break;
            case TFigureUnit::OH: break;
          }
        }
      // The raw window sum, before any division or rounding; it stays 0 for OH.
      sq.utjUttag = U;
      // 2. The smoothed and the actual figure.
      const double own = sq.area * sa;
      double u = 0, a = 0;
      bool noStems = false;
      switch (unit) {
        case TFigureUnit::St:
          // An unweighted mean per harvested square: 4, 5 and 9 stems give 18 / 3 = 6, whatever
          // their shares.
          u = static_cast<double>(roundHalfEven(U / n));
          a = sq.antal;
          break;
        case TFigureUnit::StHa:
          // Window stems over the window's harvested hectares, so partly harvested squares count
          // by their share.
          u = static_cast<double>(roundHalfEven(U / (S * sa)));
          a = static_cast<double>(roundHalfEven(sq.antal / own));
          break;
        case TFigureUnit::Vol:
          u = given01(U / n);
          a = given01(volumeOf(sq, underBark));
          break;
        case TFigureUnit::VolHa:
          u = given01(U / (S * sa));
          a = given01(volumeOf(sq, underBark) / own);
          break;
        case TFigureUnit::M2Ha:
          u = given01(U / (S * sa));
          a = given01(sq.gy / own);
          break;
        case TFigureUnit::OH:
          // Not smoothed: both layers show the square's own dominant height.
          u = a = static_cast<double>(roundHalfEven(sq.OH));
          break;
        case TFigureUnit::SistaKap:
          // Stem-weighted mean top diameter of the window, 0 when the window has no stems.
          u = M > 0 ? static_cast<double>(roundHalfEven(U / static_cast<double>(M))) : 0;
          // Flags a square without stems so its colour differs from a mean of 0 mm.
          noStems = sq.antal == 0;
          a = noStems ? 0 : static_cast<double>(roundHalfEven(static_cast<double>(sq.sistaKap) / sq.antal));
          break;
      }
      // 3. The current stem's square is olive in both layers.
      const bool current = i == g.xKey && j == g.yKey;
      // The smoothed colour never takes the no-stems branch.
      const RGB cu = current ? olive : figureColour(unit, u, false, sq.OH);
      const RGB ca = current ? olive : figureColour(unit, a, noStems, sq.OH);
      smoothed.items.push_back(squareAt(g, i, j, cu, wholeText(u)));
      actual.items.push_back(squareAt(g, i, j, ca, wholeText(a)));
    }
}

// The window is clipped to the grid and only harvested squares count, so its area is the sum of
// their shares times the square area. Each call first clears `window`, which ends up holding the
// last window tried.
TRunningRemoval runningRemoval(const TFigureGrid& g, const TChildControls& controls, int i, int j, int f,
                               TSeries& window) {
  window.clear();
  window.kind = SeriesKind::Square;
  const TFigureUnit unit = figureUnit(controls);
  const bool underBark = volumeUnderBark(controls);
  const std::string& volUnit = controls.ComboVolEnhet;
  TGridTotals t;
  for (int a = i - f; a <= i + f; ++a)
    for (int b = j - f; b <= j + f; ++b) {
      if (!g.grid.inside(a, b)) continue;
      const TypeDefs::TGridData& sq = g.grid.at(a, b);
      if (!(sq.area > 0)) continue;
      t.add(sq, underBark);
      const double ha = sq.area * g.grid.squareArea();
      const double vol = volumeOf(sq, underBark);
      std::string label;
      switch (unit) {
        case TFigureUnit::St: label = std::to_string(sq.antal); break;
        case TFigureUnit::Vol: label = numText(given01(vol)); break;
        case TFigureUnit::SistaKap:
          // Guards the division for a square without stems.
          label = sq.antal == 0 ? "0" : wholeText(static_cast<double>(sq.sistaKap) / sq.antal);
          break;
        case TFigureUnit::StHa: label = wholeText(sq.antal / ha); break;
        case TFigureUnit::VolHa: label = numText(given01(vol / ha)); break;
        case TFigureUnit::M2Ha: label = numText(given01(sq.gy / ha)); break;
        // OH has no per-square label here, and r.text stays empty for it.
        case TFigureUnit::OH: label = " "; break;
      }
      window.items.push_back(squareAt(g, a, b, a == i && b == j ? olive : colours::yellow, std::move(label)));
    }
  TRunningRemoval r;
  // For 20 m squares (0.04 ha) three whole squares give 0.12 ha.
  r.area = t.share * g.grid.squareArea();
  const double A = r.area;
  switch (unit) {
    case TFigureUnit::St: r.text = std::to_string(t.stems) + stemsUnit(); break;
    case TFigureUnit::Vol: r.text = numText(given01(t.volume)) + " " + volUnit; break;
    case TFigureUnit::SistaKap:
      r.text = t.stems == 0 ? std::string("0")
                            : wholeText(static_cast<double>(t.sistaKap) / static_cast<double>(t.stems)) + " mm";
      break;
    case TFigureUnit::StHa:
      // The per-hectare texts stay empty when the window holds no harvested area.
      if (A > 0) r.text = wholeText(static_cast<double>(t.stems) / A) + stemsHaUnit();
      break;
    case TFigureUnit::VolHa:
      if (A > 0) r.text = numText(given01(t.volume / A)) + " " + volUnit + "/ha";
      break;
    case TFigureUnit::M2Ha:
      if (A > 0) r.text = numText(given01(t.gy / A)) + " m2/ha";
      break;
    case TFigureUnit::OH: break;
  }
  return r;
}

std::string runningRemovalLabel(const TFigureGrid& g, const TChildControls& controls, TSeries& window) {
  if (g.grid.empty()) return {};
  const double side = g.grid.squareSize();
  TRunningRemoval r = runningRemoval(g, controls, g.xKey, g.yKey, 0, window);
  // The current square alone, f = 0, must exceed the limit, while the larger windows below need
  // only reach it.
  if (r.area > windowAreaNeeded) return r.text;
  // With 20 m squares even the 3 x 3 window is 60 m, not under the limit, so no larger window is
  // tried.
  if (3 * side < windowSideLimit) {
    int f = 1;
    // With 10 m squares this tries f = 1 (30 m) and f = 2 (50 m); f = 3 would be 70 m.
    while ((2 * f + 1) * side < windowSideLimit) {
      r = runningRemoval(g, controls, g.xKey, g.yKey, f, window);
      if (r.area >= windowAreaNeeded) break;
      ++f;
    }
    // After the loop f is either the window that reached the area, still under 60 m, or the first
    // too-wide one, which means none did.
    if ((2 * f + 1) * side < windowSideLimit) return r.text;
  }
  // The last window tried fell short, so it is not left on the map.
  window.clear();
  return "---";
}

}  // namespace quorvik
