// Site index and age of the calculation areas from the temperature sum and
// the dominant height, and the site-index layer of the grid squares.
#include "analysis/calcareas/siteindex.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace siteindex {

// Function-local statics, so the returned references stay valid. Any letter other than 'G' or 'B'
// gets the pine curve, which has no age or height shift.
const Curve& curveOf(char letter) {
  static const Curve pine{23.8, 29582, -1.7829, 100, 0, 0};
  static const Curve spruce{37.75, 5981.2, -1.5978, 97, 3, 0};
  static const Curve broadleaf{26.51, 1576, -1.387, 95, 5, 1.3};
  if (letter == 'G') return spruce;
  if (letter == 'B') return broadleaf;
  return pine;
}

// Inverts the height curve: r0 comes from S and the reference age, and t is b2·H over the
// denominator, raised to -1/b3. A non-positive denominator or height, or a non-finite t, gives no
// age instead of a NaN.
std::optional<double> curveAge(const Curve& c, double S, double H) {
  const double r0 = std::sqrt((S - c.b1) * (S - c.b1) + c.b2 * S * std::pow(c.tRef, c.b3));
  const double denominator = (S + r0 + c.b1 - 2 * H) * (S + r0 - c.b1);
  if (!(denominator > 0) || !(H > 0)) return std::nullopt;
  const double t = std::pow(c.b2 * H / denominator, -1.0 / c.b3);
  if (!std::isfinite(t)) return std::nullopt;
  return t;
}

// Works in the other direction, building r from H and t and then the height at tRef. A
// non-positive age, height or inner term, or a non-finite result, gives nothing.
std::optional<double> curveSiteIndex(const Curve& c, double H, double t) {
  if (!(H > 0) || !(t > 0)) return std::nullopt;
  const double r = std::sqrt((H - c.b1) * (H - c.b1) + c.b2 * H * std::pow(t, c.b3));
  const double inner = H + r - c.b1;
  if (!(inner > 0)) return std::nullopt;
  const double si = (H + r + c.b1) / (2 + c.b2 * std::pow(c.tRef, c.b3) / inner);
  if (!std::isfinite(si)) return std::nullopt;
  return si;
}

double siteIndexFromTempSum(char letter, int tempSum) {
  // 1000 day degrees gives 27.208 for 'G' and 25.297 for any other letter.
  return letter == 'G' ? 0.0168 * tempSum + 10.408 : 0.0092 * tempSum + 16.097;
}

int temperatureSum(double latitude, int heightAboveSea) {
  // Latitude 60 at 200 m gives 4922.1 - 3622.02 - 167.4 = 1132.68, rounded to 1133.
  const double h = heightAboveSea < 1 ? 200 : heightAboveSea;
  return static_cast<int>(roundHalfEven(4922.1 - 60.367 * latitude - 0.837 * h));
}

std::string norwegianSiteClass(int siteIndex, std::string_view letter) {
  if (languageCode() != langNorwegian) return "";
  struct Bound {
    int upTo;
    const char* name;
  };
  static constexpr Bound spruce[] = {{16, "G9"},  {18, "G10"}, {20, "G11"}, {21, "G12"}, {23, "G13"}, {24, "G14"},
                                     {25, "G15"}, {26, "G16"}, {27, "G17"}, {29, "G18"}, {30, "G19"}, {31, "G20"},
                                     {32, "G21"}, {33, "G22"}, {35, "G23"}, {36, "G24"}, {37, "G25"}};
  static constexpr Bound pine[] = {{12, "F7"},  {14, "F8"},  {16, "F10"}, {18, "F11"}, {20, "F12"}, {21, "F13"},
                                   {22, "F14"}, {23, "F15"}, {25, "F16"}, {26, "F17"}, {27, "F18"}, {28, "F19"},
                                   {29, "F20"}, {30, "F21"}, {32, "F22"}};
  // Takes the first bound whose upTo is at least the site index: spruce 19 gives G11, pine 13
  // gives F8. Anything above the last bound gets `above`.
  auto classOf = [siteIndex](const auto& table, const char* above) -> std::string {
    for (const Bound& b : table)
      if (siteIndex <= b.upTo) return b.name;
    return above;
  };
  if (letter == "G") return classOf(spruce, "G26");
  if (letter == "T") return classOf(pine, "F23");
  return "-";
}

}  // namespace siteindex

namespace {

// Rounds half to even and clamps, so -3 stores 0 and 300 stores 255.
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(roundHalfEven(v), 0, 255)); }

// Spruce when the removal holds more spruce than pine volume (contorta not counted).
char areaLetter(const TypeDefs::TSubCluster& a) {
  const auto& u = a.trslDbhUttArr;
  // A tie or an empty removal gives 'T', so this never yields 'B'.
  return u[2][TypeDefs::TSpeciesDbhTable::allClasses][2] > u[1][TypeDefs::TSpeciesDbhTable::allClasses][2] ? 'G'
                                                                                                             : 'T';
}

// Whether a logging form's Forestand class ends in final felling ("AA") or other cutting ("AC").
bool notAThinning(const TypeDefs::TInst& rules, int index) {
  // An index outside the settings' list, or a class shorter than two characters, counts as a
  // thinning.
  if (index < 0 || static_cast<std::size_t>(index) >= rules.loggingFormArr.size()) return false;
  const std::string& cls = rules.loggingFormArr[static_cast<std::size_t>(index)][1];
  if (cls.size() < 2) return false;
  const std::string tail = cls.substr(cls.size() - 2);
  return tail == "AA" || tail == "AC";
}

}  // namespace

void siteindex::AgeFromSiteIndex(TypeDefs::TSubCluster& a, char letter, double S) {
  const siteindex::Curve& c = siteindex::curveOf(letter);
  // An age the curve cannot give (no real solution) is left at 0.
  const auto t = siteindex::curveAge(c, S - c.heightShift, a.OH - c.heightShift);
  a.alder = t ? toByte(*t + c.ageShift) : 0;
}

void siteindex::SiteIndexFromAge(std::vector<TypeDefs::TCluster>& clusters, int clusterIndex, int areaIndex) {
  if (clusterIndex < 0 || areaIndex < 0 || static_cast<std::size_t>(clusterIndex) >= clusters.size()) return;
  auto& areas = clusters[static_cast<std::size_t>(clusterIndex)].subClusters;
  if (static_cast<std::size_t>(areaIndex) >= areas.size()) return;
  TypeDefs::TSubCluster& a = areas[static_cast<std::size_t>(areaIndex)];
  // areaLetter gives only 'T' or 'G', whose height shift is 0, so OH goes in unshifted.
  const char letter = areaLetter(a);
  const siteindex::Curve& c = siteindex::curveOf(letter);
  // An age the curve cannot use (not above the species' age shift) keeps the site index.
  const auto si = siteindex::curveSiteIndex(c, a.OH, a.alder - c.ageShift);
  if (!si) return;
  a.SI = toByte(*si);
  a.SIstr = std::string(1, letter) + std::to_string(a.SI);
}

void siteindex::EstimateSiteIndex(std::vector<TypeDefs::TCluster>& clusters, const TypeDefs::TInst& rules,
                                  bool alwaysThinning) {
  // The summary entry gets a site index and an age of its own.
  for (const auto& d : describedCalcAreas(clusters, SummaryEntry::Included)) {
    TypeDefs::TSubCluster& a = *d.area;
    // 1-3. The site index from the temperature sum, and the age it gives at the dominant height.
    const char letter = areaLetter(a);
    // S is stored after the age is computed from it; setAge below may overwrite both.
    const double S = siteindex::siteIndexFromTempSum(letter, a.tempSum);
    AgeFromSiteIndex(a, letter, S);
    a.SI = toByte(S);
    a.SIstr = std::string(1, letter) + std::to_string(a.SI);
    // 4. Ages beyond what a stand of that site is plausibly thinned at.
    const auto oldest = roundHalfEven(195 - S * 55 / 18);
    const auto thinnedBy = oldest - 20;
    // Each adjusted age recomputes the site index from that age through the area's indices.
    auto setAge = [&](std::int64_t age) {
      a.alder = static_cast<std::uint8_t>(std::clamp<std::int64_t>(age, 0, 255));
      SiteIndexFromAge(clusters, d.cluster, d.index);
    };
    // With S = 27, alwaysThinning caps ages above 82 at 82. Otherwise an age above 112 becomes
    // 102, and a final felling or other cutting younger than 92 becomes 102.
    if (alwaysThinning) {
      if (a.alder > thinnedBy - 10) setAge(thinnedBy - 10);
    } else if (a.alder > oldest) {
      setAge(oldest - 10);
    } else if (notAThinning(rules, a.loggingFormIndex) && a.alder < thinnedBy) {
      setAge(thinnedBy + 10);
    }
  }
}

void siteindex::DrawSiteIndexLayer(const TSiteIndexGrid& in, TSeries& squares, TSeries& texts) {
  TAreaGrid& areaGrid = in.grid;
  const std::vector<TypeDefs::TCluster>& clusters = in.clusters;
  const int xKey = in.xKey, yKey = in.yKey;
  squares.clear();
  texts.clear();
  squares.kind = SeriesKind::Square;
  texts.kind = SeriesKind::Text;
  const double g = areaGrid.squareSize();
  // The last cluster is the summary, so squares pointing at it count as not described.
  const std::size_t realClusters = clusters.empty() ? 0 : clusters.size() - 1;
  for (int i = 0; i < areaGrid.rows(); ++i)
    for (int j = 0; j < areaGrid.cols(); ++j) {
      TypeDefs::TGridData& sq = areaGrid.at(i, j);
      // Squares without harvested area produce no items.
      if (!(sq.area > 0)) continue;
      const bool described = sq.clusterIndex >= 0 && static_cast<std::size_t>(sq.clusterIndex) < realClusters &&
                             clusters[static_cast<std::size_t>(sq.clusterIndex)].uttBeskr && sq.subClusterIndex >= 0 &&
                             static_cast<std::size_t>(sq.subClusterIndex) <
                                 clusters[static_cast<std::size_t>(sq.clusterIndex)].subClusters.size();
      // 1. The square's site index from its own dominant height and species
      //    and the age of its calculation area.
      std::string label = " ";
      RGB colour{192, 192, 192};
      // Reset on each draw, so a square the curve cannot handle keeps no old value and is drawn
      // grey with a blank label.
      sq.SI = 0;
      sq.SIstr.clear();
      if (sq.OH > 0 && described) {
        const TypeDefs::TSubCluster& a =
            clusters[static_cast<std::size_t>(sq.clusterIndex)].subClusters[static_cast<std::size_t>(sq.subClusterIndex)];
        // The square's own species code picks the curve: 3 broadleaf, 2 spruce, anything else
        // pine.
        const char letter = sq.domTrsl == 3 ? 'B' : sq.domTrsl == 2 ? 'G' : 'T';
        const int kind = letter == 'B' ? 3 : letter == 'G' ? 2 : 1;
        const siteindex::Curve& c = siteindex::curveOf(letter);
        // The height shift comes off before the curve and is added back to its result.
        if (const auto si = siteindex::curveSiteIndex(c, sq.OH - c.heightShift, a.alder - c.ageShift)) {
          sq.SI = toByte(*si + c.heightShift);
          sq.SIstr = std::string(1, letter) + std::to_string(sq.SI);
          label = sq.SIstr;
          // Site index 10 maps to 0 and 30 to 1 on the scale; 24 gives 0.7.
          colour = colourScale(kind, (sq.SI - 10) / 20.0);
        }
      }
      // 2. Norwegian users read the Norwegian site class.
      if (!sq.SIstr.empty()) {
        const std::string cls = norwegianSiteClass(sq.SI, sq.SIstr.substr(0, 1));
        // The first letter is dropped: G11 shows as 11, while a broadleaf square gets "-" and so
        // an empty label.
        if (!cls.empty()) label = cls.substr(1);
      }
      // 3. The current stem's square.
      if (i == xKey && j == yKey) colour = RGB{128, 128, 0};
      // 4. The text and the square.
      TSeriesItem text;
      const TGridPoint centre = areaGrid.centre(i, j);
      text.x = centre.easting;
      text.y = centre.northing;
      text.colour = colour;
      text.label = label;
      // The square copies the text's position and colour. x2 carries the square size, and only
      // described squares get their calculation area's name.
      TSeriesItem square = text;
      square.x2 = g;
      square.label = described ? calcAreaName(sq.clusterIndex, sq.subClusterIndex) : std::string();
      texts.items.push_back(std::move(text));
      squares.items.push_back(std::move(square));
    }
}

}  // namespace quorvik
