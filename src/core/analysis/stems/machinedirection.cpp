// Machine direction from the machine's movement, and where each tree stood.
//
// A harvester records its own position for each stem. It works standing at
// one spot and then moves on; the direction from one working spot towards
// the next is taken as its heading, and the tree stood at the crane tip:
// the machine position plus the boom extension at heading plus boom angle.
#include "analysis/stems/machinedirection.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "geometry/bearing.h"
#include "common/datetext.h"
#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace {

// A heading is computed only for previous-spot stems within this of the next spot's centre.
constexpr double headingReach = 20.0;
// Length of the heading arrow on the machine-direction map.
constexpr double headingArrowLength = 14.0;

using colours::blue, colours::fuchsia, colours::lime, colours::maroon, colours::red, colours::white,
    colours::yellow;

const char* const degree = "\u00BA";  // "º", as the machines' tables show angles

std::int64_t squaredDistance(int x1, int y1, int x2, int y2) {
  const std::int64_t dx = std::int64_t{x1} - x2, dy = std::int64_t{y1} - y2;
  return dx * dx + dy * dy;
}

std::string yesNo(bool v) { return v ? sel("Ja", "Yes", "Ja", "", "F") : sel("Nej", "No", "Nej", "", "F"); }

// At most three decimals, shortest form.
std::string threeDecimals(double v) { return numText(static_cast<double>(roundHalfEven(v * 1000.0)) / 1000.0); }

std::string ofCount(int number, std::size_t count) {
  return std::to_string(number) + sel(" av ", " of ", " av ", "", "F") + std::to_string(count);
}

// The heading a view draws: recorded, calculated, or north when neither is chosen.
int shownBearing(const TypeDefs::TStemCoord& c, bool recorded, bool calculated) {
  if (recorded) return c.machineDirection;
  if (calculated) return c.calcMachineDir;
  return 0;
}

TSeriesItem arrow(double e1, double n1, double e2, double n2, RGB colour, std::string label) {
  TSeriesItem it;
  it.x = e1, it.y = n1, it.x2 = e2, it.y2 = n2, it.colour = colour, it.label = std::move(label);
  return it;
}

TSeriesItem circle(double e, double n, double radius, RGB colour, std::string label = {}) {
  TSeriesItem it;
  it.x = e, it.y = n, it.x2 = radius, it.colour = colour, it.label = std::move(label);
  return it;
}

// A stem's symbols on the map, as stem preparation draws them: the stem at
// the chosen position (x northing, y easting), its help circle and its
// machine point at the machine position.
void addStemPoints(const TypeDefs::TStem& s, int index, int x, int y, double helpCircleRadius, TSeries& stemLayer,
                   TSeries& helpCircles, TSeries& machinePoints) {
  const double X = s.stemCoord.RT90X, Y = s.stemCoord.RT90Y;
  const std::string label = std::to_string(index + 1);
  stemLayer.items.push_back(circle(y, x, s.dbh / 100.0, speciesColour(s.trslFS), label));
  helpCircles.items.push_back(circle(Y, X, helpCircleRadius, s.bioAdapt < 1 ? red : lime));
  machinePoints.items.push_back(circle(Y, X, 1, yellow, label));
}

}  // namespace

bool TWorkingSpot::leftBy(int x, int y) const {
  return std::any_of(positions_.begin(), positions_.end(), [x, y](const std::pair<int, int>& p) {
    return squaredDistance(x, y, p.first, p.second) > radius * radius;
  });
}

void TWorkingSpot::add(int x, int y) {
  if (std::find(positions_.begin(), positions_.end(), std::pair{x, y}) == positions_.end()) positions_.emplace_back(x, y);
}

THarvestTime harvestDateTime(std::string_view harvDate) {
  std::string t(harvDate);
  std::replace(t.begin(), t.end(), 'T', ' ');
  auto fallback = [&t]() -> THarvestTime {
    if (t.size() <= 10) return {t, ""};
    return {t.substr(0, 10), std::string(trim(std::string_view(t).substr(10)))};
  };
  if (t.size() < 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':') return fallback();
  const auto date = parseIsoDate(std::string_view(t).substr(0, 10));
  const auto h = parseInt(std::string_view(t).substr(11, 2));
  const auto m = parseInt(std::string_view(t).substr(14, 2));
  const auto s = parseInt(std::string_view(t).substr(17, 2));
  if (!date || !h || !m || !s || *h < 0 || *h > 23 || *m < 0 || *m > 59 || *s < 0 || *s > 60) return fallback();
  // The time as the file gives it: the machine's own clock. A zone offset
  // after it ("+01:00") says which zone that clock kept; adding it would give
  // a time that is neither the local time nor universal time.
  std::int64_t seconds = *h * 3600 + *m * 60 + *s;
  using namespace std::chrono;
  const sys_days day = sys_days(*date) + days(seconds / 86400);
  seconds %= 86400;
  auto two = [](std::int64_t v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  return {isoDateText(year_month_day(day)), two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60)};
}

// ---- machine direction ----

void estimateMachineDirection(TMachineDirectionState& state, const TCranePositionInputs& in) {
  std::vector<TypeDefs::TStem>& stems = in.stems;
  std::vector<int>& stemDirList = state.stemDirList;
  std::vector<int>& secondaryList = state.secondaryList;
  // The machine positions of the current spot.
  TWorkingSpot spot;
  for (int j : stemDirList) spot.add(stems[j].stemCoord.RT90X, stems[j].stemCoord.RT90Y);

  // CranePosition may append to newCoords: only this document's entries are walked.
  const std::size_t count = in.newCoords.size();
  for (std::size_t i = 0; i < count; ++i) {
    const int s = in.newCoords[i];
    if (s < 0) continue;
    auto& c = stems[s].stemCoord;
    c.calcMachineDir = -1;
    if (spot.leftBy(c.RT90X, c.RT90Y)) {
      // The current spot is finished: the spot before it heads towards its centre.
      if (!secondaryList.empty()) {
        double cN = 0, cE = 0;
        for (int j : stemDirList) cN += stems[j].stemCoord.RT90X, cE += stems[j].stemCoord.RT90Y;
        cN /= static_cast<double>(stemDirList.size());
        cE /= static_cast<double>(stemDirList.size());
        bool anyComputed = false;
        for (int j : secondaryList) {
          auto& cj = stems[j].stemCoord;
          const double dN = cN - cj.RT90X, dE = cE - cj.RT90Y;
          if (dN * dN + dE * dE <= headingReach * headingReach) {
            const int h = Bearing(dN, dE);
            cj.calcMachineDir = h;
            state.lastDir = h;
            state.lastDirUsed = false;
            anyComputed = true;
          } else if (state.lastDirUsed) {
            cj.calcMachineDir = cj.machineDirection;
          } else {
            cj.calcMachineDir = state.lastDir;
          }
          cranePosition(in, j);
        }
        if (!anyComputed) state.lastDirUsed = true;
      }
      secondaryList = std::move(stemDirList);
      stemDirList.clear();
      spot.clear();
    }
    stemDirList.push_back(s);
    spot.add(c.RT90X, c.RT90Y);
  }
}

void finishMachineDirection(TMachineDirectionState& state, const TCranePositionInputs& in) {
  std::vector<int>& secondaryList = state.secondaryList;
  secondaryList.insert(secondaryList.end(), state.stemDirList.begin(), state.stemDirList.end());
  for (int j : secondaryList) {
    auto& c = in.stems[j].stemCoord;
    // Without a computed heading to carry forward the machine's own bearing is
    // the best there is, as for a spot whose stems lie too far from the next.
    c.calcMachineDir = state.lastDirUsed ? c.machineDirection : state.lastDir;
    cranePosition(in, j);
  }
  // These stems are done: a later document must not give them a heading again
  // (with crane coordinates that would bin them into the grid twice).
  secondaryList.clear();
  state.stemDirList.clear();
}

void cranePosition(const TCranePositionInputs& in, int index) {
  const bool crane = in.craneCoordinates;
  in.lastReady = index;
  // A stem of an earlier document becomes ready now: with crane coordinates the
  // grid must still bin it, so it joins the stems positioned by this document.
  if (crane && (in.firstCoordsIndex < 0 || index < in.firstCoordsIndex)) in.newCoords.push_back(index);
  auto& c = in.stems[index].stemCoord;
  placeCraneTip(c);
  if (crane) {
    TStemExtentRef e = in.extent;
    e.minX = std::min(e.minX, c.kranRT90X), e.maxX = std::max(e.maxX, c.kranRT90X);
    e.minY = std::min(e.minY, c.kranRT90Y), e.maxY = std::max(e.maxY, c.kranRT90Y);
  }
}

void placeCraneTip(TypeDefs::TStemCoord& c) {
  c.kranRT90X = c.RT90X;
  c.kranRT90Y = c.RT90Y;
  if (c.craneLength > 0) {
    const TOffset o = Offset(c.craneLength, c.calcMachineDir + c.craneAngle);
    c.kranRT90X = c.RT90X + static_cast<int>(roundHalfEven(o.dN));
    c.kranRT90Y = c.RT90Y + static_cast<int>(roundHalfEven(o.dE));
  }
}

// ---- the stem layers ----

void drawStemLayers(const std::vector<TypeDefs::TStem>& stems, TSeriesSet& series, bool craneCoordinates,
                    int lastReady, double helpCircleRadius, TStemExtentRef extent) {
  TSeries& stemLayer = series[Layer::serAreal];
  TSeries& helpCircles = series[Layer::serArealTransp];
  TSeries& machinePoints = series[Layer::serMachinePos];
  for (TSeries* layer : {&stemLayer, &helpCircles, &machinePoints}) layer->clear();
  stemLayer.kind = helpCircles.kind = SeriesKind::Bubble;
  machinePoints.kind = SeriesKind::Point;
  int& minX = extent.minX;
  int& maxX = extent.maxX;
  int& minY = extent.minY;
  int& maxY = extent.maxY;
  minX = 10000000, maxX = 0, minY = 10000000, maxY = 0;

  const int last = craneCoordinates ? std::min(lastReady, static_cast<int>(stems.size()) - 1)
                                    : static_cast<int>(stems.size()) - 1;
  for (int i = 0; i <= last; ++i) {
    const auto& c = stems[i].stemCoord;
    const int x = craneCoordinates ? c.kranRT90X : c.RT90X;
    const int y = craneCoordinates ? c.kranRT90Y : c.RT90Y;
    if (y <= 0) continue;
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
    addStemPoints(stems[i], i, x, y, helpCircleRadius, stemLayer, helpCircles, machinePoints);
  }
}

void setMachinePosMaxima(TSeriesSet& series, TChildControls& controls) {
  const int points = static_cast<int>(series[Layer::serMachinePos].items.size());
  controls.TrackBar3Max = controls.UpDown1Max = std::max(points - 1, 0);
}

// ---- the machine-direction map ----

void drawMachineDirectionMap(TMachineDirectionState& state, const std::vector<TypeDefs::TStem>& stems,
                             TSeriesSet& series, TChildControls& controls, const std::string& volEnhetStr) {
  TSeries& points = series[Layer::serMachinePos];
  TSeries& arrows = series[serMachineDir];
  arrows.kind = SeriesKind::Arrow;
  arrows.active = true;
  arrows.clear();
  state.sgStamInfo.clear();
  if (points.items.empty()) return;

  // 1. The selector follows the track bar; the drive so far is drawn larger.
  const int k = std::clamp(controls.TrackBar3, 0, static_cast<int>(points.items.size()) - 1);
  controls.TrackBar3 = controls.UpDown1 = k;
  for (std::size_t i = 0; i < points.items.size(); ++i) {
    points.items[i].x2 = static_cast<int>(i) <= k ? 2 : 1;
    points.items[i].colour = static_cast<int>(i) == k ? red : yellow;
  }

  // 2. The selected point is labelled with its stem number; the drive to it.
  const TSeriesItem& p = points.items[k];
  const auto n = parseInt(p.label);
  if (k > 0) {
    const TSeriesItem& prev = points.items[k - 1];
    arrows.items.push_back(arrow(prev.x, prev.y, p.x, p.y, red, ""));
    arrows.items.push_back(arrow(p.x, p.y, p.x, p.y, red, p.label));
  }
  if (!n || *n < 1 || *n > static_cast<std::int64_t>(stems.size())) return;
  const TypeDefs::TStem& st = stems[*n - 1];
  const auto& c = st.stemCoord;

  // 3. Heading and boom at the machine position.
  if (c.craneLength > 0) {
    const int b = shownBearing(c, controls.rbShowMachineDir, controls.rbShowCalcMachineDir);
    const double e = c.RT90Y, north = c.RT90X;
    const TOffset h = Offset(headingArrowLength, b);
    arrows.items.push_back(arrow(e, north, e + h.dE, north + h.dN, blue, std::to_string(b) + degree));
    const TOffset f = Offset(c.craneLength, b + c.craneAngle);
    arrows.items.push_back(arrow(e, north, e + f.dE, north + f.dN, fuchsia, std::to_string(c.craneAngle) + degree));
    if (c.craneAngleLastLog > 0) {
      const TOffset l = Offset(c.craneLength, b + c.craneAngleLastLog);
      arrows.items.push_back(
          arrow(e, north, e + l.dE, north + l.dN, maroon, std::to_string(c.craneAngleLastLog) + degree));
    }
  }

  // 4. The stem table.
  TStringGrid& g = state.sgStamInfo;
  g.set(0, sel("Stamnummer", "Stem number", "Stamnummber", "", "Rungon numero"),
        ofCount(static_cast<int>(*n), stems.size()));
  g.set(1, "StemKey", std::to_string(st.stemKey));
  if (c.RT90X > 0) {
    g.set(2, "RT90X (m)", std::to_string(c.RT90X));
    g.set(3, "RT90Y (m)", std::to_string(c.RT90Y));
  }
  const THarvestTime when = harvestDateTime(st.harvDate);
  g.set(4, sel("Avverk.datum", "Harvest date", "Avvirknings dato", "", "F"), when.date);
  g.set(5, sel("Avverk.tid", "Harvest time", "Avvirknings tid", "", "F"), when.time);
  g.set(7, sel("Trädslag", "Species", "Trädslag", "", "Puulajit"), speciesName(st.trslFS));
  g.set(8, "DBH (mm)", std::to_string(st.dbh));
  g.set(9,
        volEnhetStr != "(m3sk)" ? sel("Volym (m3fpb)", "Vol. (m3sob)", "Volym (m3fpb)", "", "Määrä (m3sob)")
                                : sel("Volym (m3sk)", "Volume (m3sk)", "Volum (m3sk)", "", "Määrä (m3sk)"),
        threeDecimals(st.m3sk));
  g.set(10, sel("Volym (m3fub)", "Vol. (m3sub)", "Volym (m3fub)", "", "Määrä (m3sub)"), threeDecimals(st.m3sub));
  g.set(12, sel("Toppkapsdiam. (mm)", "Last diam. (mm)", "Toppkapsdiam. (mm)", "", "Viimeisen sahauksen halkaisija (mm)"),
        std::to_string(st.diamLastCut));
  g.set(13, sel("Toppkapshöjd (cm)", "Height last diam. (cm))", "Toppkapshöjd (cm)", "", "Viimeisen sahauksen korkeus (cm)"),
        std::to_string(st.heightLastCut));
  if (st.tradhojd > 0) {
    g.set(14, sel("Skattad höjd (cm)", "Est. height (cm)", "Skattad höjd (cm)", "", "Arvioitu pituus (cm)"),
          std::to_string(st.tradhojd));
    g.set(16, sel("Topplös", "No top", "Topplös", "", "F"), yesNo(st.topplos));
    g.set(17, sel("Sammanslagen", "Merged", "Sammanslagen", "", "F"), yesNo(st.sammanslagen));
  }
  g.set(18, sel("Flerträdshanterad", "Multi tree handled", "Flerträdshanterad", "", "F"), yesNo(st.mth));
  g.set(19, sel("Bränsleanpassad", "Fuel adapted", "Bränsleanpassad", "", "F"), yesNo(st.bioAdapt > 0));
}

// ---- the crane view ----

bool selectCraneViewStem(TMachineDirectionState& state, std::size_t stemCount, TChildControls& controls,
                         const std::string& text) {
  TStringGrid& table = state.sgMaskinKoord;
  table.set(1, table.label(1), text);
  const auto number = parseInt(text);
  if (number && *number >= 1 && *number <= static_cast<std::int64_t>(stemCount) && !controls.cbAutoStamredov2) {
    controls.UpDown2 = static_cast<int>(*number - 1);
    return true;
  }
  table.set(1, table.label(1), std::to_string(controls.UpDown2 + 1));
  return false;
}

void drawCraneView(TMachineDirectionState& state, const std::vector<TypeDefs::TStem>& stems, TSeriesSet& series,
                   TChildControls& controls) {
  TStringGrid& sgMaskinKoord = state.sgMaskinKoord;
  TStringGrid& sgStamKoord = state.sgStamKoord;
  TSeries& circles = series[serKranPosCircles];
  TSeries& arrows = series[serKranPosArrows];
  circles.kind = SeriesKind::Bubble;
  arrows.kind = SeriesKind::Arrow;
  circles.active = arrows.active = true;
  circles.view = arrows.view = "chartKranPos";
  circles.clear();
  arrows.clear();
  sgMaskinKoord.clear();
  sgStamKoord.clear();
  if (stems.empty()) return;

  // 1. The selected stem.
  const int last = static_cast<int>(stems.size()) - 1;
  if (controls.cbAutoStamredov2) controls.UpDown2 = last;
  controls.UpDown2 = std::clamp(controls.UpDown2, 0, last);
  const int p = controls.UpDown2;
  const TypeDefs::TStem& st = stems[p];
  const auto& c = st.stemCoord;

  // 2. The chart: ±10 m around the machine.
  const double e = c.RT90Y, north = c.RT90X;
  state.chartKranPosLeftMin = north - 10, state.chartKranPosLeftMax = north + 10;
  state.chartKranPosBottomMin = e - 10, state.chartKranPosBottomMax = e + 10;
  circles.items.push_back(circle(e, north, c.craneLength, white));
  circles.items.push_back(circle(e, north, 1.5, red));
  const bool boomOnly = controls.cbEndastKranvinkel;
  const int b = shownBearing(c, controls.rbShowMachineDir2, controls.rbShowCalcMachineDir2);
  const TOffset h = Offset(c.craneLength + 1, boomOnly ? 0 : b);
  arrows.items.push_back(arrow(e, north, e + h.dE, north + h.dN, blue, ""));
  const TOffset tip = Offset(c.craneLength, boomOnly ? c.craneAngle : b + c.craneAngle);
  if (!boomOnly) {
    circles.items.push_back(circle(e + tip.dE, north + tip.dN, 0.75, red));
    sgStamKoord.set(1, "RT90X (m)", std::to_string(c.RT90X + roundHalfEven(tip.dN)));
    sgStamKoord.set(2, "RT90Y (m)", std::to_string(c.RT90Y + roundHalfEven(tip.dE)));
  }
  arrows.items.push_back(arrow(e, north, e + tip.dE, north + tip.dN, fuchsia, ""));

  // 3. The tables.
  const THarvestTime when = harvestDateTime(st.harvDate);
  sgMaskinKoord.set(0, sel("Stamnummer", "Stem number", "Stammenummer", "", "Rungon numero"),
                    ofCount(p + 1, stems.size()));
  sgMaskinKoord.set(1, "StemKey", std::to_string(st.stemKey));
  if (c.RT90X > 0) {
    sgMaskinKoord.set(2, "RT90X (m)", std::to_string(c.RT90X));
    sgMaskinKoord.set(3, "RT90Y (m)", std::to_string(c.RT90Y));
  }
  sgMaskinKoord.set(5, sel("Datum", "Date", "Dato", "", "Päivämäärä"), when.date);
  sgMaskinKoord.set(6, sel("Tid", "Time", "Tid", "", "Aika"), when.time);

  sgStamKoord.set(0, sel("Stamposition", "Stem position", "Stamme posisjon", "", "Rungon sijainti"), "");
  sgStamKoord.set(4, sel("Maskinriktning", "Machine bearing", "Maskin retning", "", "Koneen suunta"),
                  std::to_string(b));
  sgStamKoord.set(5, sel("Kranvinkel", "Boom angle", "Kranvinkel", "", "Nosturin/puomiston kulma"),
                  std::to_string(c.craneAngle));
  sgStamKoord.set(6, sel("Kranlängd", "Boom extention", "Kranlengde", "", "Nosturin/puomiston ylettymä"),
                  std::to_string(c.craneLength));
  sgStamKoord.set(8, "HDOP", numText(c.HDOP));
  sgStamKoord.set(9, sel("Antal satelliter", "No of satelites", "Antal satelitter", "", "Satelliittien lukumäärä"),
                  std::to_string(c.numSatellites));
}

}  // namespace quorvik
