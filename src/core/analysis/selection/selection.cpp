/*
 * Selects which harvested stems count as taken, by crane angle and fuel-adaptation flag, and
 * builds the selection chart, the per-DBH-class rows and the species summary table.
 * selectHarvestedTrees writes each stem's passed value, draws the angles and limit lines, and
 * builds the functions on its first pass. updateSummaryTable reads those passed values to split
 * the stems into the selected part or the rest, so it shows the latest selection only after
 * selectHarvestedTrees has run. The summary sums stems and inventory trees per species slot into
 * four blocks (harvested, part, after, before). It then writes counts, volumes, basal areas and
 * weighted means, per hectare when an area is known.
 */
#include "analysis/selection/selection.h"

#include <cmath>
#include <numbers>

#include "common/language.h"
#include "common/numtext.h"
#include "harvest/species.h"

namespace quorvik {

namespace {

// An empty or unparsable angle field falls back to a limit of 30 degrees.
int craneLimit(const TSelectionControls& c) {
  auto v = parseInt(c.edKranvinkel);
  return v ? static_cast<int>(*v) : 30;
}

// The volume unit label picks the column: under bark reads m3sub, otherwise m3sk.
double stemVolume(const TypeDefs::TStem& s, bool underBark) { return underBark ? s.m3sub : s.m3sk; }

std::string text01(double v) { return numText(given01(v)); }

std::string volumeRowTitle(const std::string& volEnhetStr) {
  return sel("Volym ", "Volume", "Volum", "Volume", "Määrä") + volEnhetStr;
}
std::string stemsRowTitle() { return sel("Antal stammar", "No of stems", "Antall stammer", "No of stems", "Lukumäärä"); }

}  // namespace

// Compares against the under-bark label of the current language, so the same text can mean under
// bark in one language and not in another; in Finnish only "(m3)" counts.
bool volumeIsUnderBark(const std::string& volEnhetStr) {
  return volEnhetStr == sel("(m3fub)", "(m3sub)", "(m3fub)", "(m3sub)", "(m3)");
}

// The first radio button that is set decides; the result is 0 (not taken), bioAdapt or bioAdapt +
// 1, and the caller colours 1 blue and higher values lime. Example: crane-or-bio, limit 30, angle
// 40, bioAdapt 1 gives 1; at angle 20 it gives 2; with bioAdapt 0 outside the limit it gives 0.
int selectionValue(const TSelectionControls& c, int bioAdapt, int angle) {
  if (c.rbAllaTrad) return bioAdapt + 1;
  if (c.rbBioflagga) return bioAdapt;
  const bool W = std::abs(angle) <= craneLimit(c);
  if (c.rbKranvinkel) return W ? bioAdapt + 1 : 0;
  if (c.rbKranOchBio) return W ? bioAdapt : 0;
  if (c.rbKranEllerBio) return W ? bioAdapt + 1 : bioAdapt;
  return 0;
}

// Clears and refills the chart, the selection column and the class rows on every call, so repeated
// calls do not accumulate sums.
void selectHarvestedTrees(TSelectionState& s, const TSelectionControls& c, std::vector<TypeDefs::TStem>& stems,
                          TFunctionsState& functions, TSeriesSet& series, const std::string& volEnhetStr) {
  // 1. Clear the chart, the selection column and the class rows.
  TSeries& chart = series[Layer::serUrvalAvverkade];
  chart.clear();
  chart.view = "chartUrvalAvverkade";
  chart.kind = SeriesKind::Point;
  chart.active = true;
  s.SgUrvalAvverkade.clearColumn(1);
  s.SgUrvalAvverkade.set(0, 1, "Urval");
  TTextGrid& vg = functions.sgVolymAvverkade;
  // The class-row grid gets 22 column widths only on first use; later calls keep any widths
  // already set.
  if (vg.colWidths.empty()) vg.colWidths.assign(22, 0);
  vg.colWidths[0] = 100;
  vg.clearRow(1);
  vg.clearRow(2);
  vg.set(1, 0, volumeRowTitle(volEnhetStr));
  vg.set(2, 0, stemsRowTitle());
  s.sums.clear();
  s.fuelAdapted = 0;
  s.selectedFuelAdapted = 0;
  s.totalVolume = 0;

  // 2. Every stem in order.
  const bool underBark = volumeIsUnderBark(volEnhetStr);
  // Choice 1 of the angle-type group judges each stem by its crane angle at the last log instead
  // of at felling.
  const bool atLastCut = c.radiogrpKranVinkelTyp == 1;
  chart.items.reserve(stems.size());
  for (size_t i = 0; i < stems.size(); ++i) {
    auto& st = stems[i];
    if (st.bioAdapt > 1) ++s.fuelAdapted;
    int a = atLastCut ? st.stemCoord.craneAngleLastLog : st.stemCoord.craneAngle;
    // Folds angles above 180 into the negative range, e.g. 270 becomes -90, so the limit check and
    // the limit lines are symmetric around zero.
    if (a > 180) a -= 360;
    const int v = selectionValue(c, st.bioAdapt, a);
    // Negative selection values are stored as 0, and the chart's x position is the stem's index in
    // the list.
    st.passed = static_cast<std::uint8_t>(v < 0 ? 0 : v);
    TSeriesItem p;
    p.x = static_cast<double>(i);
    p.y = a;
    p.colour = v <= 0 ? colours::silver : v == 1 ? colours::blue : colours::lime;
    chart.items.push_back(p);
    const double vol = stemVolume(st, underBark);
    if (v > 0) {
      s.sums.add(st.dbh, vol, st.tradhojd / 100.0);
      // The share is of the fuel-adapted stems counted above: a selected
      // stem counts when it is one of them (a value above 1 also marks stems
      // adapted for stumps only, which would put the share above 100 %).
      if (v > 1 && st.bioAdapt > 1) ++s.selectedFuelAdapted;
    }
    // Every stem's volume is added, selected or not, so the share written in step 6 is of the
    // whole harvest.
    s.totalVolume += vol;
  }

  // 3. The class rows of the harvested-stem table.
  for (int k = 0; k <= dbhClassCount; ++k) {
    if (s.sums.volume[k] > 0) vg.set(1, k + 1, text01(s.sums.volume[k]));
    if (s.sums.count[k] > 0) vg.set(2, k + 1, text01(s.sums.count[k]));
  }

  // 4. The limit lines.
  const int lim = (c.rbAllaTrad || c.rbBioflagga) ? 0 : craneLimit(c);
  TSeries& limits = series[Layer::serKranvinkelGranser];
  limits.clear();
  limits.view = "chartUrvalAvverkade";
  limits.kind = SeriesKind::Line;
  limits.active = true;
  const double n = static_cast<double>(stems.size());
  // Each line spans x from 0 to the stem count, matching the stems' chart positions.
  limits.items.push_back({0, static_cast<double>(lim), n, static_cast<double>(lim), colours::red, ""});
  limits.items.push_back({0, static_cast<double>(-lim), n, static_cast<double>(-lim), colours::red, ""});

  // 5. The first pass (and the first after a change of volume unit) builds the functions.
  if (!functions.medelvolArr.built) {
    TTextGrid& ug = s.SgUrvalAvverkade;
    ug.colWidths = {120, 80};
    ug.set(1, 0, stemsRowTitle());
    ug.set(2, 0, sel("Andel av bränsleanp.", "Prop. of fuel adaptation", "Andel av bränsleanp.",
                     "Prop. of fuel adaptation", "Prop. of fuel adaptation"));
    ug.set(3, 0, volumeRowTitle(volEnhetStr));
    ug.set(4, 0, sel("Andel av total volym", "Prop of total vol.", "Andel av total volym", "Prop of total vol.",
                     "Prop of total vol."));
    vg.set(0, 0, sel("DBH-klass", "DBH-class", "DBH-klasse", "DBH-class", "DBH luokka"));
    vg.set(0, 1, sel("Totalt", "Total", "Total", "Total", "Kaikki yhteensä"));
    for (int k = 1; k <= dbhClassCount; ++k) vg.set(0, k + 1, dbhClassHeader(k));
    vg.set(3, 0, sel("För tilldelning", "To distribution", "För tilldelning", "To distribution", "Tehtävä"));
    buildFunctions(functions, s.sums, series, volEnhetStr);
  }

  // 6. The totals of the selection.
  TTextGrid& ug = s.SgUrvalAvverkade;
  ug.set(1, 1, text01(s.sums.count[0]));
  if (s.fuelAdapted > 0)
    ug.set(2, 1, std::to_string(roundHalfEven(100.0 * s.selectedFuelAdapted / s.fuelAdapted)) + "%");
  ug.set(3, 1, text01(s.sums.volume[0]));
  if (s.totalVolume > 0) ug.set(4, 1, std::to_string(roundHalfEven(100.0 * s.sums.volume[0] / s.totalVolume)) + "%");
}

namespace {

// H holds all harvested stems, P the selected part or the rest, A the inventory trees after
// harvest, and B before harvest, which is H plus A.
enum Block { H = 0, P = 1, A = 2, B = 3 };

// The table's columns: the row titles, the total (slot 0) and the five
// species classes (slots 1..5). The sums keep a seventh slot that no stem or
// inventory species fills; it has no column.
constexpr size_t summarySlots = 6;
constexpr size_t summaryColumns = summarySlots + 1;

// "(m3fub)" per hectare: "(m3fub/ha)".
std::string perHectareUnit(const std::string& unit) {
  // Example: "(m3fub)" gives "(m3fub/ha)"; a unit without a closing parenthesis just gets "/ha"
  // appended.
  if (!unit.empty() && unit.back() == ')') return unit.substr(0, unit.size() - 1) + "/ha)";
  return unit + "/ha";
}
enum Quantity { Count = 0, Volume = 1, Basal = 2, DbhSum = 3, DbhBasal = 4, HeightBasal = 5 };

// Basal area in m2 from a diameter in mm, e.g. 200 mm gives about 0.0314 m2. Each tree adds to
// slot 0 (the total) and to its own slot; a slot outside 0..6 adds to the total only.
void addTree(std::array<std::array<double, 6>, 7>& sums, int slot, int dbh, double vol, double heightM) {
  const double ba = std::numbers::pi / 4 * static_cast<double>(dbh) * dbh / 1000000.0;
  for (int j : {0, slot}) {
    if (j < 0 || j > 6) continue;
    auto& q = sums[static_cast<size_t>(j)];
    q[Count] += 1;
    q[Volume] += vol;
    q[Basal] += ba;
    q[DbhSum] += dbh;
    q[DbhBasal] += dbh * ba;
    q[HeightBasal] += heightM * ba;
  }
}

}  // namespace

// Shows the user's replacement area when the calculated area is off, otherwise the calculated
// area, or nothing when it is zero or less.
std::string replacementAreaText(const TSelectionControls& c, double totAreal) {
  if (!c.CbAnvBerAreal) return c.lblEdErsBerAreal;
  return totAreal > 0 ? numText(totAreal) : std::string();
}

// Returns false only when a non-blank replacement area does not parse to a finite number; a blank
// one gives area 0, which turns off per-hectare values.
bool updateSummaryTable(TSelectionState& s, const TSelectionControls& c, const std::vector<TypeDefs::TStem>& stems,
                        const std::vector<TypeDefs::TInvTrad>& trees, const std::vector<TypeDefs::TInvTrsl>& species,
                        double totAreal, const std::string& volEnhetStr) {
  // 1. The area.
  double q = totAreal;
  if (!c.CbAnvBerAreal) {
    if (trim(c.lblEdErsBerAreal).empty()) {
      q = 0;
    } else {
      auto v = parseDouble(c.lblEdErsBerAreal);
      if (!v || !std::isfinite(*v)) return false;
      q = *v;
    }
  }
  s.area = q;

  // 2. The sums.
  auto& sums = s.tableSums;
  sums = {};
  const bool underBark = volumeIsUnderBark(volEnhetStr);
  for (const auto& st : stems) {
    const double vol = stemVolume(st, underBark);
    const double h = st.tradhojd / 100.0;
    addTree(sums[H], st.trslFS, st.dbh, vol, h);
    // With the rest chosen, the part is the stems selection did not pass (passed 0); otherwise it
    // is the passed ones.
    const bool inPart = c.RbAterstoden ? st.passed == 0 : st.passed != 0;
    if (inPart) addTree(sums[P], st.trslFS, st.dbh, vol, h);
  }
  const bool inventory = !trees.empty();
  for (const auto& t : trees) {
    // An inventory species index past the species table puts the tree in slot 5.
    const int slot = t.invTrslIndex < species.size() ? species[t.invTrslIndex].fsSpIndex : 5;
    addTree(sums[A], slot, t.dbh, t.vol, t.tradHojd);
  }
  // The before block is filled only from inventory with before-harvest chosen; otherwise it stays
  // zero, and the removal-share row stays blank.
  if (inventory && c.RbForeAvverkn)
    for (size_t j = 0; j < 7; ++j)
      for (size_t k = 0; k < 6; ++k) sums[B][j][k] = sums[H][j][k] + sums[A][j][k];

  // 3. The titles. The columns are the total and the five species classes;
  // the volume and basal area name their unit per hectare exactly when they
  // are shown per hectare (the stem count names no unit).
  const bool perHa = c.CbPerHektar && q > 0;
  TTextGrid& g = s.sgSammanstallning;
  g.cells.assign(32, std::vector<std::string>(summaryColumns));  // rows 0..31: the last is the HGV after the harvest
  g.colWidths.assign(summaryColumns, 90);
  g.colWidths[0] = 250;
  // The column headers are the species table's: "Totalt" and the five classes.
  g.set(0, 1, sel("Totalt", "Total", "Totalt", "Total", "Total"));
  for (size_t j = 1; j < summarySlots; ++j) g.set(0, j + 1, speciesName(static_cast<int>(j)));
  g.set(1, 0, sel("Areal (ha)", "Area (ha)", "Areal (ha)", "Area (ha)", "Alue (ha)"));
  g.set(2, 0, sel("Uttagsandel (%)", "Thinning grad (%)", "Uttaksandel (%)", "Thinning grad (%)", "F"));
  g.set(3, 0, sel("Uttagskvot", "Thinning quota", "Uttakskvote", "Thinning quota", "F"));
  const std::string firstSuffix = c.RbAllaAvverkade ? sel(" uttag ", " extracted ", "uttak", " extracted ", "F")
                                                    : sel(" före ", " before ", "før", " before ", "F");
  const std::string partSuffix = c.RbAterstoden
                                     ? sel(" rest enl hpr ", " rest based on hpr ", " rest (hpr) ", " rest based on hpr ", "F")
                                     : sel(" urval enl hpr ", " selection based on hpr ", "urvalg (hpr) ",
                                           " selection based on hpr ", "valinnan mukaan hpr");
  const std::string afterSuffix = sel(" efter enl inv ", " after based on inv ", "etter (inv) ", " after based on inv ", "F");
  const std::string suffix[3] = {firstSuffix, partSuffix, afterSuffix};
  // The first block shows all harvested stems or the stand before harvest; the part and after
  // blocks follow.
  const Block shown[3] = {c.RbAllaAvverkade ? H : B, P, A};
  const std::string volumeUnit = perHa ? perHectareUnit(volEnhetStr) : volEnhetStr;
  const std::string basalUnit = perHa ? "(m2/ha)" : "(m2)";
  // Each quantity has a group of rows, and b offsets within it, so block b of the volume rows is
  // row 9 + b.
  for (int b = 0; b < 3; ++b) {
    const auto& sf = suffix[b];
    g.set(static_cast<size_t>(5 + b), 0,
          sel("Stamantal", "No of stems", "Antall stammer", "No of stems", "Lukumäärä") + sf);
    g.set(static_cast<size_t>(9 + b), 0, sel("Volym", "Volume", "Volum", "Volume", "Määrä") + sf + volumeUnit);
    // The mean stem is a volume per stem, whatever the area.
    g.set(static_cast<size_t>(13 + b), 0,
          sel("Medelstam", "Mean stem vol", "Middelstam vol", "Mean stem vol", "Keskirunko") + sf + volEnhetStr);
    g.set(static_cast<size_t>(17 + b), 0,
          sel("Grundyta", "Basal area", "Grundflate", "Basal area", "Pohjapinta-ala") + sf + basalUnit);
    g.set(static_cast<size_t>(21 + b), 0, std::string("DBH") + sf + "(mm)");
    g.set(static_cast<size_t>(25 + b), 0,
          sel("DGV", "Dbw", "DGV", "Dbw", "Keskipituudella painotettu pohjapinta-ala") + sf + "(mm)");
    g.set(static_cast<size_t>(29 + b), 0,
          sel("HGV", "Hbw", "HGV", "Hbw", "Keskiläpimitalla painotettu pohjapinta-ala") + sf + "(m)");
  }

  // 5. The area row.
  if (perHa)
    g.set(1, 1, numText(q));
  else
    g.clearRow(1);

  // 6. Removal share and thinning quotient.
  for (size_t j = 0; j < summarySlots; ++j) {
    const size_t col = j + 1;
    // Removal share is harvested basal area over the basal area before, in percent.
    if (sums[B][j][Basal] > 0)
      g.set(2, col, std::to_string(roundHalfEven(100.0 * sums[H][j][Basal] / sums[B][j][Basal])));
    // The quotient is the harvested DGV over the DGV after, e.g. 180 mm over 240 mm gives 0.75; it
    // needs basal area in both blocks.
    if (sums[H][j][Basal] > 0 && sums[A][j][Basal] > 0 && sums[A][j][DbhBasal] > 0) {
      const double hDgv = sums[H][j][DbhBasal] / sums[H][j][Basal];
      const double aDgv = sums[A][j][DbhBasal] / sums[A][j][Basal];
      g.set(3, col, numText(static_cast<double>(roundHalfEven(hDgv / aDgv * 100)) / 100));
    }
  }

  // 7. The blocks. Without inventory trees nothing was measured after the
  // harvest: that block stays empty rather than showing zeros.
  for (size_t b = 0; b < 3; ++b) {
    // Without inventory trees nothing was measured after harvest, so that block stays empty rather
    // than showing zeros.
    if (shown[b] == A && !inventory) continue;
    const auto& blk = sums[shown[b]];
    for (size_t j = 0; j < summarySlots; ++j) {
      const auto& v = blk[j];
      const size_t col = j + 1;
      if (perHa) {
        g.set(5 + b, col, std::to_string(roundHalfEven(v[Count] / q)));
        g.set(9 + b, col, text01(v[Volume] / q));
        g.set(17 + b, col, text01(v[Basal] / q));
      } else {
        g.set(5 + b, col, std::to_string(static_cast<long long>(v[Count])));
        g.set(9 + b, col, text01(v[Volume]));
        g.set(17 + b, col, text01(v[Basal]));
      }
      if (v[Count] > 0) {
        // Mean stem volume is volume per stem, rounded to three decimals.
        g.set(13 + b, col, numText(static_cast<double>(roundHalfEven(v[Volume] / v[Count] * 1000)) / 1000));
        g.set(21 + b, col, std::to_string(roundHalfEven(v[DbhSum] / v[Count])));
      }
      if (v[Basal] > 0) {
        // DGV and HGV are the diameter and height weighted by basal area; HGV is written with one
        // decimal.
        g.set(25 + b, col, std::to_string(roundHalfEven(v[DbhBasal] / v[Basal])));
        g.set(29 + b, col, fixedText(v[HeightBasal] / v[Basal], 1));
      }
    }
  }
  return true;
}

}  // namespace quorvik
