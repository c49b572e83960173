// The key-figure panel: removal or remaining stand per species and hectare
// for one, several or all calculation areas, and its map and table handlers.
#include "analysis/panel/presentcalcarea.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "analysis/area/keyfigures.h"
#include "analysis/prognosis/prognosis.h"
#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace {

using colours::red, colours::white, colours::yellow;
// Colours of the included areas' squares on SerValdaYtor and of their laser cells on SerLaser.
constexpr RGB selectedSquare{255, 255, 255};
constexpr RGB laserCell{0, 160, 80};

using Table = TypeDefs::TSpeciesDbhTable;
// Column of each species-by-class table that holds the sums over all classes.
constexpr int all = Table::allClasses;

// Form factors of the stem count by function: pine, spruce, birch, contorta, other broadleaf.
constexpr std::array<double, 6> formFactor{0, 0.928, 0.884, 0.92, 0.928, 0.92};

// The retention rows: stem-code category counted by each kind of row, and its label.
struct RetentionRow {
  // Index into each species' row of hansynStArr.
  int category;
  const char* label;
};
// The rows fill table rows 1, 3, ..., 11; categories 5 and 6 get no row.
constexpr std::array<RetentionRow, 6> retentionRows{{{0, "Antal högstubbar (st"},
                                                     {1, "Antal kulturstubbar (st"},
                                                     {2, "Antal evighetsträd (st"},
                                                     {3, "Antal trädgrupper (st"},
                                                     {4, "Antal plockhuggning (st"},
                                                     {7, "Antal överfarter (st"}}};

std::string whole(double v) { return std::to_string(roundHalfEven(v)); }
std::string to01(double v) { return numText(given01(v)); }
// to001 rounds to hundredths (1.234 gives 1.23) and to0001 to thousandths.
std::string to001(double v) { return numText(static_cast<double>(roundHalfEven(100.0 * v)) / 100.0); }
std::string to0001(double v) { return numText(static_cast<double>(roundHalfEven(1000.0 * v)) / 1000.0); }

// Red is in the lowest byte, green in the next and blue in the third: 0x0080FF gives {255, 128,
// 0}.
RGB colourOf(int tcolor) {
  return RGB{static_cast<unsigned char>(tcolor & 255), static_cast<unsigned char>((tcolor >> 8) & 255),
             static_cast<unsigned char>((tcolor >> 16) & 255)};
}

// Column 1 is the total and column c shows species c − 1.
std::string speciesHeader(int column) {
  if (column == 1) return sel("Totalt", "Total", "Totalt", "", "Total");
  return speciesName(column - 1);
}

// The captions of the two view radio buttons.
std::string viewCaption(bool removal) {
  return removal ? sel("Uttag", "Extraction", "Uttak", "", "Kertymä")
                 : sel("Kvar", "Remaining", "Gjenstående", "", "Jäljellä oleva puusto");
}

// The name of the logging form shown in the table's corner, in the user's
// language: the settings document's ID in Swedish and Norwegian, a
// translation (or nothing) in the other languages. A model tag after the
// name ("/2011") is kept.
std::string cornerText(const std::string& cell) {
  // Splits at the first slash, so "N/T" gives the name "N" and the tag "/T"; without a slash the
  // tag is empty, and an empty name returns the cell unchanged.
  const auto slash = cell.find('/');
  const std::string name = cell.substr(0, slash);
  const std::string tag = slash == std::string::npos ? std::string() : cell.substr(slash);
  if (name.empty()) return cell;
  return prognosis::loggingFormName(name) + tag;
}

// Whether the panel shows the removal (RBUttag) rather than the remaining stand (RBKvar).
bool removalShown(const TChildControls& c) { return c.RBUttag || !c.RBKvar; }

// Negative indexes are refused before the unsigned casts, and both indexes have to fall inside
// their lists.
bool validArea(const std::vector<TypeDefs::TCluster>& clusters, int r, int q) {
  return r >= 0 && q >= 0 && static_cast<std::size_t>(r) < clusters.size() &&
         static_cast<std::size_t>(q) < clusters[static_cast<std::size_t>(r)].subClusters.size();
}

}  // namespace


std::string mapHandlingHelpText() {
  return sel(" Klicka med vänster musknapp för att välja en beräkningsyta eller med höger musknapp för att välja "
             "flera beräkningsytor.",
             " Click with left mouse button to select single calculation area or right click to select several "
             "calcualtion areas.",
             " Klicka med vänster musknapp för att välja en beregningsflate eller med höger musknapp för att välja "
             "flere beregningsflater.",
             "",
             " Napsauta hiiren vasemmalla painikkeella valitaksesi laskenta-alue tai hiiren oikealla painikkeella "
             "valitaksesi lisää laskenta-alueita.");
}

std::string retentionLegendText(bool perHectare) {
  // The rows count stems by their stem code; the species columns only the high stumps.
  std::string text = sel("Naturvårdshänsyn enligt stamkoderna i filen. Trädslagskolumnerna gäller högstubbar.",
                         "Nature conservation by the stem codes of the file. The species columns count high stumps.",
                         "Naturhensyn etter stammekodene i filen. Treslagskolonnene gjelder høystubber.", "", "F");
  if (perHectare)
    text += sel(" Per hektar av total areal.", " Per hectare of the total area.", " Per hektar av totalt areal.", "",
                "F");
  return text;
}

// Builds the panel for area (r, q), for all areas when (r, q) is the summary cluster's entry 0, or
// for the picked areas when two or more are picked. It chooses the included areas, sums basal area
// E, stems G, volume I, mean diameter L and mean height N per species (index 0 the total), then
// derives texts, tables and the diameter chart. A −1 in E, G, I, L or N means there is no figure
// and leaves its cell blank.
TKeyFigurePanel keyFigurePanel(const TKeyFigureInputs& in, int r, int q,
                               const std::vector<std::pair<int, int>>& picked, const TChildControls& c) {
  const std::vector<TypeDefs::TCluster>& clusters = in.clusters;
  const TAreaGrid& areaGrid = in.grid;
  TKeyFigurePanel p;
  p.r = r;
  p.q = q;
  const int summary = static_cast<int>(clusters.size()) - 1;
  // The last cluster is the summary entry; asking for it at q = 0 means all areas.
  p.all = summary >= 0 && r == summary && q == 0;
  const bool removal = p.removal = removalShown(c);
  const bool ownBa = c.CBAnvandEgenGy && !trim(c.LblEdEgenGy).empty();
  // An own basal area that does not parse becomes 30 m2/ha; a blank field turns the own-basal-area
  // mode off altogether.
  const double B0 = ownBa ? parseDouble(c.LblEdEgenGy).value_or(30.0) : 0.0;
  const bool underBark = volumeUnderBark(c);
  // The volume column used throughout: 2 under bark, otherwise 5.
  const std::size_t vi = underBark ? 2 : 5;
  const TFigureUnit unit = figureUnit(c);
  const std::string volUnit = c.ComboVolEnhet.empty() ? firstVolumeUnit() : c.ComboVolEnhet;
  const bool severalPicked = !p.all && picked.size() >= 2;
  // All areas are weighed together when the weigh-together option is set or separate prognosis is
  // not; two or more picked areas are always weighed; otherwise one area's own figures are used.
  p.weighed = (p.all && (c.RBVagSamman || !c.RBSepPrognos)) || severalPicked;

  // An invalid (r, q) reads this zeroed area, so A is 0 and the per-hectare figures come out as −1
  // or blank instead of reading out of range.
  static const TypeDefs::TSubCluster none{};
  auto areaAt = [&](int ci, int ai) -> const TypeDefs::TSubCluster& {
    return validArea(clusters, ci, ai)
               ? clusters[static_cast<std::size_t>(ci)].subClusters[static_cast<std::size_t>(ai)]
               : none;
  };
  const TypeDefs::TSubCluster& shown = areaAt(r, q);

  // 1. Caption.
  if (p.all)
    p.GBValdPrognos = sel("Beräkningsytor totalt", "Calc. areas total", "Beregningsflater totalt", "", "F");
  else if (severalPicked)
    p.GBValdPrognos = sel("Valda ytor", "Selected calc. area", "Valgte flater", "", "F");
  else if (r == in.currentCluster && q == in.currentSubCluster)
    p.GBValdPrognos = sel("Aktuell yta", "Present calc. area", "Aktuell flate", "", "Nykyinen pinta-ala");
  else
    p.GBValdPrognos = sel("Vald yta", "Selected calc. area", "Valgt flate", "", "F");

  // 2. The calculation areas taken in.
  if (!p.all && !severalPicked) {
    // A single area is included only when it is valid and not the summary entry, so an invalid
    // request includes nothing.
    if (validArea(clusters, r, q) && r != summary) p.included.emplace_back(r, q);
  } else {
    for (const auto& d : describedCalcAreas(clusters, SummaryEntry::Skipped)) {
      const std::pair area{d.cluster, d.index};
      if (!p.all && std::find(picked.begin(), picked.end(), area) == picked.end()) continue;
      // In the remaining-stand view without own basal area, areas whose prognosis failed are left
      // out because they have no remaining figures.
      if (removal || ownBa || d.area->successful) p.included.push_back(area);
    }
  }
  p.dominantHeight = shown.OH;
  // With several areas the dominant height becomes the mean of the rounded OH of every square in
  // them, so larger areas weigh more: squares of 14.4, 15.6 and 16 give (14 + 16 + 16) / 3 ≈
  // 15.33.
  if (p.included.size() > 1) {
    // The mean of the squares' rounded dominant heights.
    std::vector<std::vector<char>> in(clusters.size());
    for (const auto& [ci, ai] : p.included) {
      auto& v = in[static_cast<std::size_t>(ci)];
      if (v.size() <= static_cast<std::size_t>(ai)) v.resize(static_cast<std::size_t>(ai) + 1, 0);
      v[static_cast<std::size_t>(ai)] = 1;
    }
    double sum = 0;
    long long n = 0;
    for (const TypeDefs::TGridData& sq : areaGrid.cells()) {
      if (sq.clusterIndex < 0 || sq.subClusterIndex < 0 || static_cast<std::size_t>(sq.clusterIndex) >= in.size())
        continue;
      const auto& v = in[static_cast<std::size_t>(sq.clusterIndex)];
      if (static_cast<std::size_t>(sq.subClusterIndex) >= v.size() || !v[static_cast<std::size_t>(sq.subClusterIndex)])
        continue;
      sum += static_cast<double>(roundHalfEven(sq.OH));
      ++n;
    }
    if (n > 0) p.dominantHeight = sum / static_cast<double>(n);
  }

  // The diameter sums of the chart: species, class, quantity.
  std::array<std::array<std::array<double, 6>, 31>, 6> dbh{};
  // Adds one area's class table to the chart sums. In the removal view the removal is added as it
  // is. For the remaining stand each class is scaled by (1 − x) / x, x being the class's removal
  // share, so 25% removed gives 3 times the removal; classes without a share are skipped. Columns
  // 3 and 4 are weighted by the basal area in column 1 so that they can be averaged later.
  auto addDiameterDistribution = [&](const TypeDefs::TSubCluster& a) {
    if (!removal && !a.successful) return;
    for (std::size_t s = 0; s < 6; ++s)
      for (std::size_t k = 0; k < 31; ++k) {
        double f = 1;
        if (!removal) {
          const double x = k < a.uttProcArr.size() ? a.uttProcArr[k] : 0.0;
          if (!(x > 0)) continue;
          f = (1 - x) / x;
        }
        const auto& u = a.trslDbhUttArr[s][k];
        for (std::size_t v = 0; v < 6; ++v) dbh[s][k][v] += (v == 3 || v == 4 ? u[v] * u[1] : u[v]) * f;
      }
  };

  auto& A = p.A;
  auto &E = p.E, &G = p.G, &I = p.I, &L = p.L, &N = p.N;
  // 3. Aggregation.
  if (p.weighed) {
    double contributed = 0, quotientSum = 0;
    for (const auto& [ci, ai] : p.included) {
      const TypeDefs::TSubCluster& a = areaAt(ci, ai);
      A += a.area;
      for (std::size_t s = 0; s < 6; ++s) p.BAu[s] += a.trslDbhUttArr[s][all][1];
      addDiameterDistribution(a);
      if (ownBa) {
        // Each area adds its area times (B0 − its removal per hectare): B0 30 and 6 m2 removed on
        // 2 ha add 2 × 27 = 54.
        for (std::size_t s = 0; s < 6; ++s) E[s] += a.area * (B0 - a.trslDbhUttArr[s][all][1] / a.area);
        contributed += a.area;
      } else if (a.successful) {
        for (std::size_t s = 0; s < 6; ++s) {
          const auto& k = a.trslKvarArr[s];
          E[s] += k[1];
          G[s] += k[0];
          I[s] += k[vi];
          L[s] += k[4] * k[1];
          N[s] += k[3] * k[1];
        }
        // The thinning quotient is averaged, weighted by each area's remaining basal area of all
        // species.
        quotientSum += a.gKvot * a.trslKvarArr[0][1];
        contributed += a.area;
      }
    }
    for (std::size_t s = 0; s < 6; ++s)
      if (E[s] > 0) {
        L[s] /= E[s];
        N[s] /= E[s];
      }
    p.quotient = E[0] > 0 ? quotientSum / E[0] : 0;
    // E becomes basal area per hectare of the contributing areas (60 m2 over 2.5 ha gives 24), or
    // −1 when no area contributed.
    for (std::size_t s = 0; s < 6; ++s) E[s] = contributed > 0 ? given01(E[s] / contributed) : -1;
  } else {
    // One area: the picked one, or the summary area's own prognosis for all.
    A = shown.area;
    for (std::size_t s = 0; s < 6; ++s) p.BAu[s] = shown.trslDbhUttArr[s][all][1];
    if (ownBa) {
      // One area with own basal area: B0 less its removal per hectare; an area of 0 gives −1.
      for (std::size_t s = 0; s < 6; ++s) E[s] = A > 0 ? given01(B0 - shown.trslDbhUttArr[s][all][1] / A) : -1;
    } else {
      addDiameterDistribution(shown);
      for (std::size_t s = 0; s < 6; ++s) {
        if (shown.successful && A > 0) {
          const auto& k = shown.trslKvarArr[s];
          E[s] = given01(k[1] / A);
          G[s] = k[0];
          I[s] = k[vi];
          L[s] = k[4];
          N[s] = k[3];
        } else {
          // A failed prognosis or an area of 0 sets every figure to −1, so the species cells stay
          // blank.
          E[s] = G[s] = I[s] = L[s] = N[s] = -1;
        }
      }
      // The age label is set only for a single area without own basal area.
      p.LblEdAlder = std::to_string(shown.alder);
    }
  }
  // Basal area before the thinning. Without a figure of the remaining stand
  // (-1) there is no basal area before either.
  if (ownBa)
    p.B = B0;
  else
    p.B = A > 0 && E[0] >= 0 ? p.BAu[0] / A + E[0] : 0;

  // The removal view replaces the remaining figures with the removal: the shown area's all-class
  // row for one area or all areas, or sums over the picked areas with L and N weighted by basal
  // area. E is then divided by A to give per-hectare values.
  if (removal) {
    // This runs after p.B is set, so the basal area before thinning still rests on the remaining
    // stand.
    E = G = I = L = N = {};
    if (!severalPicked) {
      for (std::size_t s = 0; s < 6; ++s) {
        const auto& u = shown.trslDbhUttArr[s][all];
        E[s] = u[1];
        G[s] = u[0];
        I[s] = u[vi];
        L[s] = u[4];
        N[s] = u[3];
      }
    } else {
      for (const auto& [ci, ai] : p.included) {
        const TypeDefs::TSubCluster& a = areaAt(ci, ai);
        for (std::size_t s = 0; s < 6; ++s) {
          const auto& u = a.trslDbhUttArr[s][all];
          E[s] += u[1];
          G[s] += u[0];
          I[s] += u[vi];
          L[s] += u[4] * u[1];
          N[s] += u[3] * u[1];
        }
      }
      for (std::size_t s = 0; s < 6; ++s)
        if (E[s] > 0) {
          L[s] /= E[s];
          N[s] /= E[s];
        }
    }
    for (std::size_t s = 0; s < 6; ++s) E[s] = A > 0 ? E[s] / A : -1;
  }
  std::string mix;
  if (ownBa) {
    if (unit != TFigureUnit::M2Ha) G.fill(-1), I.fill(-1);
  } else if (!p.weighed) {
    // One area takes its prepared species mix; weighed areas get the volume shares of species 1 to
    // 5 in percent joined by " - ", such as 60 - 30 - 10 - 0 - 0.
    mix = removal ? shown.TGLUtt : shown.TGLKvar;
  } else if (I[0] > 0) {
    for (std::size_t s = 1; s < 6; ++s) {
      if (s > 1) mix += " - ";
      mix += whole(I[s] * 100 / I[0]);
    }
  }

  // 4. Texts. Thinning grade and status.
  p.grade = p.B > 0 && A > 0 ? roundHalfEven(p.BAu[0] / A * 100 / p.B) : roundHalfEven(100 * shown.gStyrka);
  const std::string marker = sel("fyll_i", "fill_in", "fyll_inn", "", "F");
  // The marker means a status still to be built: weighed and own-basal-area panels always build it
  // here, as does a single area whose result message equals the marker.
  std::string status = !p.weighed && !ownBa ? shown.resultMessage : marker;
  if (status == marker) {
    if (A * p.B > 0) {
      status = sel("Gallringsstyrka: ", "Thinning grade: ", "Tynningsstyrka: ", "", "Harvennusvoimakkuus:") +
               std::to_string(p.grade) + "%";
      if (p.quotient > 0)
        status += "\r\n" + sel("Gallringskvot: ", "Thinning quota: ", "Tynningskvot: ", "", "Harvennussuhde") +
                  to001(p.quotient);
    } else if (p.weighed && A <= 0) {
      status.clear();  // nothing to weigh together
    } else {
      status = sel("Prognos för kvarvarande skog misslyckades.", "Prognosis failed.",
                   "Prognos för kvarvarande skog misslyckades.", "", "F");
    }
  }
  p.LblPrognosBeskr2 = status;

  // Strip-road indicators of the shown area.
  if (in.kranvinkel && !p.all && validArea(clusters, r, q)) {
    const double removed = shown.trslDbhUttArr[0][all][1];
    const double share = removed > 0 ? shown.gyKranArr[1] / removed : 0.0;
    const double between = shown.trslForeArr[0][1] - shown.gyKranArr[1];
    const double strength = between > 0 ? 1 - shown.trslKvarArr[0][1] / between : 0.0;
    p.LblPrognosBeskr3 = sel("Uttag stickväg ", "Extract in striproad ", "Uttag stickväg ", "", "F") +
                         whole(share * 100) + "%\n" +
                         sel("Styrka mellanzon ", "Strength btwn striproad ", "Styrka mellanzon ", "", "F") +
                         whole(strength * 100) + "%";
    // Colours apply only above a 20% share and 125 stems: red beyond a 65% share or 35% strength,
    // yellow beyond a 50% share or a strength outside 15–30%, otherwise the default colour.
    if (share > 0.2 && shown.tathetSt > 125) {
      if (share > 0.65 || strength > 0.35)
        p.LblPrognosBeskr3Colour = red;
      else if (share > 0.5 || strength < 0.15 || strength > 0.3)
        p.LblPrognosBeskr3Colour = yellow;
    }
  } else {
    p.LblPrognosBeskr3 = std::string(39, ' ');
  }

  // The figure in the map's unit.
  double value = 0;
  std::string text, unitText;
  // The headline uses the total column; a value of 0 or less, which includes the −1 of no figure
  // and every SistaKap, prints "---".
  switch (unit) {
    case TFigureUnit::St:
      value = G[0], text = whole(value), unitText = "st";
      break;
    case TFigureUnit::StHa:
      value = A > 0 ? static_cast<double>(roundHalfEven(G[0] / A)) : -1;
      text = whole(value), unitText = sel("st/ha", "no/ha", "Antall/ha", "", "kpl/ha");
      break;
    case TFigureUnit::Vol:
      value = given01(I[0]), text = numText(value), unitText = volUnit;
      break;
    case TFigureUnit::VolHa:
      value = A > 0 ? given01(I[0] / A) : -1, text = numText(value), unitText = volUnit + "/ha";
      break;
    case TFigureUnit::M2Ha:
      value = given01(E[0]), text = numText(value), unitText = "m2/ha";
      break;
    case TFigureUnit::OH:
      value = p.dominantHeight, text = to001(value), unitText = "m";
      break;
    case TFigureUnit::SistaKap:
      value = -1;
      break;
  }
  p.LblPrognosText = value > 0 ? text + " " + unitText : "---";
  // The headline takes the area's colour only for one area in the remaining view with m2/ha.
  if (!p.weighed && !removal && unit == TFigureUnit::M2Ha) p.LblPrognosTextColour = colourOf(shown.serGmallColour);

  // A mean diameter or height of -1 is none (no prognosis, no stems): its
  // line stays blank, as the table's cells do, instead of "-1 mm".
  const std::string dgv = L[0] >= 0 ? whole(L[0]) + " mm" : std::string();
  const std::string hgv = N[0] >= 0 ? to01(N[0]) + " m" : std::string();
  // Tab-separated lines ending in CRLF; the mix line follows a header that names the five species
  // in table order.
  p.LblPrognosBeskr = sel("Areal: ", "Area: ", "Areal: ", "", "Alue") + "\t" + to0001(A) + " ha\r\n" +
                      sel("ÖH: ", "DomH: ", "OH: ", "", "Valtapituus:") + "\t" + fixedText(p.dominantHeight, 2) +
                      " m\r\n" + sel("DGV: ", "Dbw: ", "DGV: ", "", "F") + "\t" + dgv + "\r\n" +
                      sel("HGV: ", "Hbw: ", "HGV: ", "", "F") + "\t" + hgv + "\r\n\r\n" +
                      sel("Tall-Gran-Björk-Cont-", "Pine-Sprc-Birch-Conif-", "Furu-Gran-Björk-Cont-", "",
                          "Män-Kuu-Koi-Con-") +
                      sel("Övr:  ", "Broadl: ", "Övr: ", "", "Muu:") + "\r\n" + mix;

  // 5. Stem count by function (remaining stand).
  auto& F = p.F;
  // Stem count by function: remaining basal area over the basal area of one stem of the
  // form-factored mean diameter, with L in mm so L/10 is cm. Pine with L 200 gives d 18.56 cm and
  // 0.02705 m2 per stem, so E 20 m2/ha on 1 ha gives about 739 stems.
  if (!removal) {
    for (std::size_t s = 1; s < 6; ++s)
      if (G[s] > 0 && L[s] > 0) {
        const double d = L[s] / 10 * formFactor[s];
        F[s] = A * E[s] / (std::numbers::pi / 40000 * d * d);
      }
    // The total is the sum of the five species, set only when there are stems at all.
    if (G[0] > 0) F[0] = F[1] + F[2] + F[3] + F[4] + F[5];
  }

  // 6. Table strings.
  const std::string b = viewCaption(removal);
  // The logging form's name goes before the model in the corner cell; cornerText later translates
  // the name part.
  const std::string name = shown.area > 0 && shown.loggingFormIndex < in.rules.loggingFormArr.size()
                               ? in.rules.loggingFormArr[shown.loggingFormIndex][0]
                               : std::string();
  p.prognosArr[0][0] = name + shown.gModell;
  p.prognosArr[0][1] = sel("Grundyta ", "BA ", "Grunnflatesum", "", "Pohjapinta-ala") + b + " (m2/ha)";
  p.prognosArr[0][3] = sel("Volym ", "Volume ", "Volum", "", "Määrä") + b + " (" + volUnit + "/ha)";
  p.prognosArr[0][5] = sel("Antal ", "Stems ", "Antall", "", "F") + b + sel(" (st/ha)", " (stms/ha)", " (st/ha)", "", "kpl/ha");
  p.prognosArr[0][7] = sel("Medelstam ", "Mean stem vol ", "Midelstamme", "", "Keskirunko") + b + " (" + volUnit + ")";
  p.prognosArr[0][9] = sel("DGV ", "Dbw ", "DGV ", "", "Keskipituudella painotettu pohjapinta-ala") + b + " (mm)";
  p.prognosArr[0][11] = sel("HGV ", "Hbw ", "HGV ", "", "Keskiläpimitalla painotettu pohjapinta-ala") + b + " (m)";
  p.stamantalFunktionArr[0][0] = sel("Antal ", "Stems ", "Antall", "", "F") + b +
                                 sel(" funktion (st/ha)", " function (no/ha)", " funktion (st/ha)", "", "F");
  p.stamantalFunktionArr[0][1] = sel("Medelstam ", "Mean stem vol ", "Midelstamme", "", "Keskirunko") + b +
                                 sel(" funktion (", " function (", " funktion (", "", "F") + volUnit + ")";
  for (int col = 1; col < keyTableColumns; ++col) p.prognosArr[static_cast<std::size_t>(col)][0] = speciesHeader(col);
  // Shares are whole percentages of the total column; a zero total leaves the cell blank.
  auto share = [](double part, double total) { return total > 0 ? whole(100 * part / total) : std::string(); };
  for (std::size_t s = 0; s < 6; ++s) {
    // A species without stems keeps an empty column.
    if (!(G[s] > 0)) continue;
    auto& cell = p.prognosArr[s + 1];
    auto& shareCell = p.prognosAndelArr[s + 1];
    // A −1 basal area stays blank; per-hectare volume and stems need a positive area.
    if (E[s] >= 0) cell[1] = to01(E[s]);
    if (A > 0) {
      cell[3] = to01(I[s] / A);
      cell[5] = whole(G[s] / A);
    }
    // Mean stem volume is volume over stems to three decimals: 4.2 m3 over 30 stems gives 0.14.
    cell[7] = to0001(I[s] / G[s]);
    cell[9] = whole(L[s]);
    cell[11] = to01(N[s]);
    if (s > 0) {
      shareCell[1] = share(E[s], E[0]);
      shareCell[3] = share(I[s], I[0]);
      shareCell[5] = share(G[s], G[0]);
      if (!removal) shareCell[6] = share(F[s], F[0]);
    }
    if (!removal) {
      if (A > 0) p.stamantalFunktionArr[s + 1][0] = whole(F[s] / A);
      if (F[s] > 0) p.stamantalFunktionArr[s + 1][1] = to0001(I[s] / F[s]);
    }
  }

  // The retention table.
  static const char* const swedishSpecies[] = {"Totalt", "Tall", "Gran", "Björk", "Contorta", "Övrigt"};
  // The retention table's headers are always in Swedish.
  for (std::size_t col = 1; col < 7; ++col) p.hansynArr[col][0] = p.hansynHaArr[col][0] = swedishSpecies[col - 1];
  for (std::size_t kind = 0; kind < retentionRows.size(); ++kind) {
    const std::size_t row = 1 + 2 * kind;
    p.hansynArr[0][row] = std::string(retentionRows[kind].label) + ")";
    p.hansynHaArr[0][row] = std::string(retentionRows[kind].label) + "/ha)";
    for (std::size_t col = 1; col < 7; ++col) {
      // Only the first kind of row (high stumps) has species columns; the other kinds fill the
      // total column only. Counts of 0 stay blank, and the per-hectare table divides by the total
      // area.
      if (col > 1 && kind > 0) break;
      const int n = in.hansynStArr[col - 1][static_cast<std::size_t>(retentionRows[kind].category)];
      if (n <= 0) continue;
      p.hansynArr[col][row] = std::to_string(n);
      if (in.totAreal > 0) p.hansynHaArr[col][row] = to01(n / in.totAreal);
    }
  }

  // 7. The diameter distribution.
  std::size_t plotted = 1;
  int axisRow = 1;
  // The chart plots one quantity by the map unit: stems (0), volume (2 or 5), height (3),
  // otherwise basal area (1); axisRow names the table row whose caption becomes the axis title.
  switch (unit) {
    case TFigureUnit::St:
    case TFigureUnit::StHa:
      plotted = 0, axisRow = 5;
      break;
    case TFigureUnit::Vol:
    case TFigureUnit::VolHa:
      plotted = underBark ? 2 : 5, axisRow = 3;
      break;
    case TFigureUnit::OH:
      plotted = 3, axisRow = 11;
      break;
    default:
      break;
  }
  for (std::size_t s = 1; s < 6; ++s)
    for (std::size_t k = 0; k < dbhChartClasses; ++k) {
      auto v = dbh[s][k];
      // The weighted height and diameter sums are divided back by basal area before basal area
      // itself is made per hectare.
      if (v[1] > 0) v[3] /= v[1], v[4] /= v[1];
      if (A > 0) {
        v[1] /= A;
        if (unit == TFigureUnit::StHa) v[0] /= A;
        if (unit == TFigureUnit::VolHa) v[2] /= A, v[5] /= A;
      }
      // SistaKap plots zeros for every class.
      p.dbhValues[s][k] = unit == TFigureUnit::SistaKap ? 0.0 : v[plotted];
    }
  // Removal shares, in percent, are drawn only for one area whose prognosis succeeded.
  if (!p.weighed && shown.successful)
    for (double x : shown.uttProcArr) p.dbhRemovalShares.push_back(100 * x);
  p.dbhAxisTitle = p.prognosArr[0][static_cast<std::size_t>(axisRow)];
  // Absolute units drop the "/ha" from the title, which is taken from a per-hectare table row.
  if (unit == TFigureUnit::St || unit == TFigureUnit::Vol) {
    const auto at = p.dbhAxisTitle.find("/ha");
    if (at != std::string::npos) p.dbhAxisTitle.erase(at, 3);
  }
  return p;
}

// Redraws the included areas' squares, their laser cells and the diameter chart from a panel built
// by keyFigurePanel, reading only its included areas, dbhValues and dbhRemovalShares.
void drawKeyFigureLayers(const TKeyFigurePanel& keyPanel, const TKeyFigureInputs& in,
                         const std::vector<TypeDefs::TFsGridData>& laserGrid, TSeriesSet& series) {
  const std::vector<TypeDefs::TCluster>& clusters = in.clusters;
  const TAreaGrid& areaGrid = in.grid;
  // The squares of the included areas, and their laser cells.
  TSeries& chosen = series[Layer::SerValdaYtor];
  chosen.clear();
  chosen.kind = SeriesKind::Square;
  chosen.active = true;
  // Drawn see-through, so that the colours of the layers under it stay readable.
  chosen.translucent = true;
  TSeries& laser = series[Layer::SerLaser];
  laser.clear();
  laser.kind = SeriesKind::Square;
  // Laser cells are collected as a union over the included areas by index into laserGrid, so a
  // cell shared by two areas is drawn once.
  std::vector<std::vector<char>> included(clusters.size());
  std::vector<char> cells(laserGrid.size(), 0);
  for (const auto& [ci, ai] : keyPanel.included) {
    auto& v = included[static_cast<std::size_t>(ci)];
    if (v.size() <= static_cast<std::size_t>(ai)) v.resize(static_cast<std::size_t>(ai) + 1, 0);
    v[static_cast<std::size_t>(ai)] = 1;
    const auto& active =
        clusters[static_cast<std::size_t>(ci)].subClusters[static_cast<std::size_t>(ai)].laserActiveArr;
    for (std::size_t k = 0; k < active.size() && k < cells.size(); ++k)
      if (active[k]) cells[k] = 1;
  }
  const double g = areaGrid.squareSize();
  for (int i = 0; i < areaGrid.rows(); ++i)
    for (int j = 0; j < areaGrid.cols(); ++j) {
      const TypeDefs::TGridData& sq = areaGrid.at(i, j);
      // Squares outside every area, or of areas not included, are skipped.
      if (sq.clusterIndex < 0 || sq.subClusterIndex < 0 || static_cast<std::size_t>(sq.clusterIndex) >= included.size())
        continue;
      const auto& v = included[static_cast<std::size_t>(sq.clusterIndex)];
      if (static_cast<std::size_t>(sq.subClusterIndex) >= v.size() || !v[static_cast<std::size_t>(sq.subClusterIndex)])
        continue;
      const TGridPoint centre = areaGrid.centre(i, j);
      chosen.items.push_back({centre.easting, centre.northing, g, 0, selectedSquare, ""});
    }
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (!cells[k]) continue;
    const TypeDefs::TFsGridData& cell = laserGrid[k];
    const double half = cell.sideLength / 2;
    // Items take easting first, so upperLeftY serves as easting and upperLeftX as northing; adding
    // and subtracting half the side moves from the upper-left corner to the centre. The label is
    // basal area per hectare and mean height.
    laser.items.push_back({cell.upperLeftY + half, cell.upperLeftX - half, cell.sideLength, 0, laserCell,
                           whole(cell.gyHa) + "|" + whole(cell.hgv)});
  }

  // The diameter distribution chart.
  for (int s = 1; s < 6; ++s) {
    TSeries& ser = series[dbhLayer(s)];
    ser.clear();
    ser.view = dbhChartView;
    ser.kind = SeriesKind::Point;
    ser.active = true;
    ser.title = speciesName(s);
    for (int k = 0; k < dbhChartClasses; ++k) {
      const double v = keyPanel.dbhValues[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)];
      // Class k sits at x = 2k + 1, between the removal-share points at x = 2k.
      ser.items.push_back({2.0 * k + 1, v, 0, 0, speciesColour(s), numText(v)});
    }
  }
  TSeries& shares = series[dbhRemovalShareSeries];
  shares.clear();
  shares.view = dbhChartView;
  shares.kind = SeriesKind::Point;
  shares.active = true;
  shares.title = sel("Uttagsandel (%)", "Removal share (%)", "Uttaksandel (%)", "", "F");
  for (std::size_t k = 0; k < keyPanel.dbhRemovalShares.size(); ++k)
    shares.items.push_back({2.0 * static_cast<double>(k), keyPanel.dbhRemovalShares[k], 0, 0, RGB{0, 0, 0}, ""});
}

// Copies one of three tables into the grid: retention, per hectare or not, or the prognosis table
// with optional species shares and stem-count-by-function rows. Choosing retention unchecks and
// disables the function option.
void fillKeyFigureTable(TKeyFigureState& state, TChildControls& controls) {
  const bool retention = controls.CBHansynTabell;
  if (retention) controls.CBStamantalFunktion = false;
  state.CBStamantalFunktionEnabled = !retention;
  state.CBHansynTabellHaVisible = retention;
  state.LblLegendHansynVisible = retention;
  state.CBTrslAndelVisible = !retention;
  const bool remaining = !removalShown(controls);
  const TKeyFigurePanel& p = state.keyPanel;
  for (std::size_t col = 0; col < keyTableColumns; ++col)
    for (std::size_t row = 0; row < keyTableRows; ++row) {
      std::string cell;
      if (retention) {
        cell = controls.CBHansynTabellHa ? p.hansynHaArr[col][row] : p.hansynArr[col][row];
      } else {
        cell = p.prognosArr[col][row];
        if (col == 0 && row == 0) cell = cornerText(cell);
        const bool shareColumn = col >= 2;
        // Species shares replace rows 1 to 5 of the species columns; column 1 keeps the totals.
        if (controls.CBTrslAndel && shareColumn && row >= 1 && row <= 5) cell = p.prognosAndelArr[col][row];
        // In the remaining view, rows 6 and 8 come from stamantalFunktionArr, and row 6 takes its
        // share instead when shares are on.
        if (remaining && controls.CBStamantalFunktion && (row == 6 || row == 8)) {
          cell = p.stamantalFunktionArr[col][row == 6 ? 0 : 1];
          if (row == 6 && controls.CBTrslAndel && shareColumn) cell = p.prognosAndelArr[col][6];
        }
      }
      state.SGNyckeltalTrsl[col][row] = std::move(cell);
    }
}

std::optional<std::pair<int, int>> calcAreaOfLabel(const std::string& label,
                                                   const std::vector<TypeDefs::TCluster>& clusters) {
  // Area markers encode r.q with q in the first four decimals, so "3.0012" gives r 3, q 12;
  // negative or unparsable labels, and numbers that name no described area, are refused.
  const auto v = parseDouble(label);
  if (!v || *v < 0) return std::nullopt;
  const double integral = std::floor(*v);
  const int r = static_cast<int>(integral);
  const int q = static_cast<int>(roundHalfEven((*v - integral) * 10000));
  // Only the markers of calculation areas carry a number.
  if (!isDescribedCalcArea(clusters, r, q, SummaryEntry::Skipped)) return std::nullopt;
  return std::pair{r, q};
}

// Only these layers' markers select calculation areas on a click.
bool takesCalcAreaClicks(TLayerKey series) {
  return series == Layer::SerPrognos || series == Layer::SerSI || series == Layer::SerGmall ||
         series == Layer::SerGallringsstyrka || series == Layer::ChartGmallArrows;
}

int describedCalcAreaCount(const std::vector<TypeDefs::TCluster>& clusters) {
  return static_cast<int>(describedCalcAreas(clusters, SummaryEntry::Skipped).size());
}

// Unlike calcAreaExists, this also requires that the area is described and not the summary entry.
bool calcAreaStillShown(const std::vector<TypeDefs::TCluster>& clusters, int r, int q) {
  return isDescribedCalcArea(clusters, r, q, SummaryEntry::Skipped);
}

bool calcAreaExists(const std::vector<TypeDefs::TCluster>& clusters, int r, int q) { return validArea(clusters, r, q); }

}  // namespace quorvik
