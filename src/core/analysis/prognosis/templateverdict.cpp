// The thinning-template verdict of every calculation area with a successful
// prognosis, and the two map layers that show it: the template band of the
// remaining stand (SerGmall) and the thinning-grade class (SerGallringsstyrka).
#include "analysis/prognosis/templateverdict.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/numtext.h"

namespace quorvik {

namespace verdict {

// Judges calculation areas with a successful prognosis against a thinning template and colours two
// map layers from the result. TemplateVerdict walks the template step by step: a schedule by
// logging form, a species part by dominant species and site index, then a height interval by
// dominant height. It records each chosen index in instIndexArr and a readable path in
// instIndexPath, then places the remaining stand between the interval's curves and picks a grade
// class. templateCurves and judgeArea repeat the same walk to give a too hard, right or too light
// judgement. DrawGradeLayer only reads indices stored by an earlier verdict, which
// DrawTemplateLayer runs before drawing.
RGB colourOf(double code) {
  const auto c = static_cast<std::int64_t>(code);
  return RGB{static_cast<unsigned char>(c & 255), static_cast<unsigned char>((c >> 8) & 255),
             static_cast<unsigned char>((c >> 16) & 255)};
}

// Computes a·H^n + c, adding k·ln H only when k is non-zero; element 0 holds the band colour and
// takes no part. Example: a=2, n=1, c=3, k=0, H=10 gives 23.
double curveValue(const std::array<double, 5>& curve, double H) {
  const double a = curve[1], c = curve[2], k = curve[3], n = curve[4];
  double v = a * std::pow(H, n) + c;
  if (k != 0) v += k * std::log(H);
  return v;
}

// Walks the intervals in order and stops at the first whose minOH lies above H, so the result is
// the last interval started at or below H. It is -1 when H is below the first. Example: minOH 0,
// 12, 18 and H=15 give 1.
int heightInterval(const TypeDefs::TTrslGMall& part, double H) {
  int found = -1;
  for (std::size_t i = 0; i < part.OHIntervallArr.size(); ++i) {
    if (part.OHIntervallArr[i].minOH > H) break;
    found = static_cast<int>(i);
  }
  return found;
}

// Same walk over the grade thresholds in column 0. Example: thresholds 0, 20, 35 and q=30 give
// class 1; q below the first threshold gives -1.
int gradeClass(const TypeDefs::TOHIntervall& interval, std::int64_t q) {
  int found = -1;
  for (std::size_t i = 0; i < interval.gStyrkaFargArr.size(); ++i) {
    if (interval.gStyrkaFargArr[i][0] > q) break;
    found = static_cast<int>(i);
  }
  return found;
}

// Lowers ASCII capitals, plus the Latin-1 capitals as two-byte UTF-8. Example: Å (0xC3 0x85)
// becomes å (0xC3 0xA5). Other bytes are kept.
std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      // U+00C0..U+00DE (except the multiplication sign) have their small letter 0x20 higher.
      auto d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      // Skips the continuation byte so it is not examined again as a lead byte.
      ++i;
    }
  }
  return out;
}

void TemplateVerdict(TypeDefs::TSubCluster& a, const TypeDefs::TInst& inst, const std::string& loggingFormID,
                     std::optional<int> ownBasalArea) {
  // 1. No verdict yet.
  a.instIndexArr.fill(-1);
  a.instIndexPath = inst.gMallID;
  a.serGmallColour = white;
  auto appendPath = [&](const std::string& part) {
    if (!a.instIndexPath.empty()) a.instIndexPath += ", ";
    a.instIndexPath += part;
  };

  // 2. The schedule of the area's logging form.
  int schedule = -1;
  // The first schedule wins whose ID list is empty, meaning any form, or contains the area's form,
  // so the order of gMallArr decides between overlapping schedules.
  for (std::size_t i = 0; i < inst.gMallArr.size() && schedule < 0; ++i) {
    const auto& ids = inst.gMallArr[i].loggingFormIDArr;
    if (ids.empty() || std::find(ids.begin(), ids.end(), loggingFormID) != ids.end()) schedule = static_cast<int>(i);
  }
  if (schedule < 0) return;
  a.instIndexArr[0] = schedule;
  const TypeDefs::TGMall& g = inst.gMallArr[static_cast<std::size_t>(schedule)];
  // The form joins the path only when the schedule is bound to forms.
  if (!g.loggingFormIDArr.empty()) appendPath(lowerCase(loggingFormID));

  // 3. The species part: the last one that fits the dominant species and site index.
  const std::string letter = a.domTrsl ? std::string(1, a.domTrsl) : std::string();
  int part = -1;
  // Walks backwards, so the last fitting part wins. H100 0 accepts any site index. Example: parts
  // [no species, species T with H100 20] and an area of T at SI 24 give part 1; at SI 18 they give
  // part 0.
  for (int i = static_cast<int>(g.trslGMallArr.size()) - 1; i >= 0; --i) {
    const TypeDefs::TTrslGMall& p = g.trslGMallArr[static_cast<std::size_t>(i)];
    if ((p.domTrsl.empty() || p.domTrsl == letter) && (p.H100 == 0 || p.H100 <= a.SI)) {
      part = i;
      break;
    }
  }
  if (part < 0) return;
  a.instIndexArr[1] = part;
  const TypeDefs::TTrslGMall& p = g.trslGMallArr[static_cast<std::size_t>(part)];
  if (!p.domTrsl.empty()) appendPath(letter + (p.H100 != 0 ? std::to_string(a.SI) : std::string()));

  // 4. The dominant-height interval.
  const double H = a.OH;
  const int interval = heightInterval(p, H);
  if (interval < 0) return;
  a.instIndexArr[2] = interval;
  const TypeDefs::TOHIntervall& iv = p.OHIntervallArr[static_cast<std::size_t>(interval)];

  // 5. The remaining stand per hectare: basal area or stems (an area without
  //    extent has no stand per hectare to judge).
  const double A = a.area;
  if (!(A > 0)) return;
  // gMallGy chooses basal area per hectare (column 1, passed through given01) over stems per
  // hectare (column 0, rounded half to even).
  const double x = inst.gMallGy ? given01(a.trslKvarArr[0][1] / A)
                                : static_cast<double>(roundHalfEven(a.trslKvarArr[0][0] / A));

  // 6. The band: above the last curve the value exceeds.
  int band = -1;
  // Stops at the first curve the value does not exceed. Example: curves 15, 20, 25 and x=22 give
  // band 1. Below the first curve the band stays -1 and the colour stays white.
  for (std::size_t i = 0; i < iv.funkFargArr.size(); ++i) {
    if (!(x > curveValue(iv.funkFargArr[i], H))) break;
    band = static_cast<int>(i);
  }
  if (band >= 0) a.serGmallColour = static_cast<int>(iv.funkFargArr[static_cast<std::size_t>(band)][0]);

  // 7. The grade class, from the own basal area before thinning when given.
  const std::int64_t q = ownBasalArea && *ownBasalArea > 0
                             ? roundHalfEven(100 * a.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses][1] / A /
                                             *ownBasalArea)
                             : roundHalfEven(100 * a.gStyrka);
  a.instIndexArr[4] = gradeClass(iv, q);
}

// Repeats the schedule, part and interval choice of TemplateVerdict without recording it. It
// returns no curves when any step finds nothing, which judge turns into None.
std::vector<double> templateCurves(const TypeDefs::TInst& inst, const std::string& loggingFormID, char domTrsl,
                                   int SI, double H) {
  const TypeDefs::TGMall* schedule = nullptr;
  for (const auto& g : inst.gMallArr) {
    const auto& ids = g.loggingFormIDArr;
    if (ids.empty() || std::find(ids.begin(), ids.end(), loggingFormID) != ids.end()) {
      schedule = &g;
      break;
    }
  }
  if (!schedule) return {};
  const std::string letter = domTrsl ? std::string(1, domTrsl) : std::string();
  const TypeDefs::TTrslGMall* part = nullptr;
  for (auto p = schedule->trslGMallArr.rbegin(); p != schedule->trslGMallArr.rend(); ++p)
    if ((p->domTrsl.empty() || p->domTrsl == letter) && (p->H100 == 0 || p->H100 <= SI)) {
      part = &*p;
      break;
    }
  if (!part) return {};
  const int interval = heightInterval(*part, H);
  if (interval < 0) return {};
  std::vector<double> values;
  for (const auto& curve : part->OHIntervallArr[static_cast<std::size_t>(interval)].funkFargArr)
    values.push_back(curveValue(curve, H));
  return values;
}

// Counts the curves exceeded in order. Example: with curves 15, 20, 25, x=26 exceeds all and is
// TooLight, x=22 exceeds all but the last and is Right, and x=18 is TooHard.
TemplateJudgement judge(const std::vector<double>& curves, double x) {
  const std::size_t n = curves.size();
  if (n < 2) return TemplateJudgement::None;
  // The band: the number of curves the value exceeds, walking in order.
  std::size_t exceeded = 0;
  while (exceeded < n && x > curves[exceeded]) ++exceeded;
  if (exceeded == n) return TemplateJudgement::TooLight;
  if (exceeded == n - 1) return TemplateJudgement::Right;
  return TemplateJudgement::TooHard;
}

const char* judgementText(TemplateJudgement j) {
  switch (j) {
    case TemplateJudgement::TooHard: return "too hard";
    case TemplateJudgement::Right: return "right";
    case TemplateJudgement::TooLight: return "too light";
    default: return "";
  }
}

TemplateJudgement judgeArea(const TypeDefs::TSubCluster& a, const TypeDefs::TInst& inst,
                            const std::string& loggingFormID) {
  // The stand value below divides by area and reads the first row, so both must exist.
  if (!a.successful || !(a.area > 0) || a.trslKvarArr.empty()) return TemplateJudgement::None;
  const double x = inst.gMallGy ? given01(a.trslKvarArr[0][1] / a.area)
                                : static_cast<double>(roundHalfEven(a.trslKvarArr[0][0] / a.area));
  return judge(templateCurves(inst, loggingFormID, a.domTrsl, a.SI, a.OH), x);
}

// Validates every stored index against the given rules before use, so indices left from other
// rules or an unreached level yield no colour. The colour code is column 1 of the grade class.
std::optional<RGB> gradeColour(const TypeDefs::TSubCluster& a, const TypeDefs::TInst& inst) {
  const auto& ix = a.instIndexArr;
  if (!a.successful || ix[0] < 0 || ix[1] < 0 || ix[2] < 0 || ix[4] < 0) return std::nullopt;
  if (static_cast<std::size_t>(ix[0]) >= inst.gMallArr.size()) return std::nullopt;
  const auto& parts = inst.gMallArr[static_cast<std::size_t>(ix[0])].trslGMallArr;
  if (static_cast<std::size_t>(ix[1]) >= parts.size()) return std::nullopt;
  const auto& intervals = parts[static_cast<std::size_t>(ix[1])].OHIntervallArr;
  if (static_cast<std::size_t>(ix[2]) >= intervals.size()) return std::nullopt;
  const auto& grades = intervals[static_cast<std::size_t>(ix[2])].gStyrkaFargArr;
  if (static_cast<std::size_t>(ix[4]) >= grades.size()) return std::nullopt;
  return colourOf(grades[static_cast<std::size_t>(ix[4])][1]);
}

}  // namespace verdict

namespace {

constexpr RGB olive{128, 128, 0};
constexpr RGB grey{128, 128, 128};
using colours::silver;

}  // namespace

void verdict::TemplateVerdict(std::vector<TypeDefs::TCluster>& clusters, int clusterIndex, int areaIndex,
                              const TypeDefs::TInst& inst, std::optional<int> ownBasalArea) {
  // Out-of-range cluster or area indices, and areas without extent, are ignored.
  if (clusterIndex < 0 || static_cast<std::size_t>(clusterIndex) >= clusters.size()) return;
  auto& areas = clusters[static_cast<std::size_t>(clusterIndex)].subClusters;
  if (areaIndex < 0 || static_cast<std::size_t>(areaIndex) >= areas.size()) return;
  TypeDefs::TSubCluster& a = areas[static_cast<std::size_t>(areaIndex)];
  if (!(a.area > 0)) return;
  // A logging-form index beyond the rules gives an empty ID.
  const std::string id =
      a.loggingFormIndex < inst.loggingFormArr.size() ? inst.loggingFormArr[a.loggingFormIndex][0] : std::string();
  TemplateVerdict(a, inst, id, ownBasalArea);
}

namespace {

// The squares of the template and grade layers; `colourOf` gives the colour
// of a square of a described cluster's calculation area.
template <typename ColourOf>
void drawVerdictSquares(const verdict::TVerdictGrid& w, TSeries& layer, ColourOf colourOfArea) {
  // Rebuilds the layer from scratch. Each square with area becomes one item sized by the grid's
  // square size. It starts silver and is coloured only when it belongs to a real cluster whose
  // removal is described and a valid area.
  layer.clear();
  layer.kind = SeriesKind::Square;
  const double g = w.grid.squareSize();
  // When the last cluster is a summary, its squares keep silver.
  const std::size_t realClusters = w.summaryClusterLast ? w.clusters.size() - 1 : w.clusters.size();
  for (int i = 0; i < w.grid.rows(); ++i)
    for (int j = 0; j < w.grid.cols(); ++j) {
      const TypeDefs::TGridData& sq = w.grid.at(i, j);
      if (!(sq.area > 0)) continue;
      TSeriesItem item;
      const TGridPoint centre = w.grid.centre(i, j);
      item.x = centre.easting;
      item.y = centre.northing;
      item.x2 = g;
      item.colour = silver;
      const bool current = i == w.xKey && j == w.yKey;
      if (sq.clusterIndex >= 0 && static_cast<std::size_t>(sq.clusterIndex) < realClusters) {
        const TypeDefs::TCluster& c = w.clusters[static_cast<std::size_t>(sq.clusterIndex)];
        if (c.uttBeskr && sq.subClusterIndex >= 0 &&
            static_cast<std::size_t>(sq.subClusterIndex) < c.subClusters.size()) {
          item.colour = colourOfArea(c.subClusters[static_cast<std::size_t>(sq.subClusterIndex)]);
          item.label = calcAreaName(sq.clusterIndex, sq.subClusterIndex);
        }
      }
      // Applied after the area colour, so the current square is always olive.
      if (current) item.colour = olive;
      layer.items.push_back(std::move(item));
    }
}

}  // namespace

void verdict::DrawTemplateLayer(std::vector<TypeDefs::TCluster>& clusters, const TVerdictGrid& view,
                                const TypeDefs::TInst& inst, std::optional<int> ownBasalArea, TSeries& layer) {
  // Runs the verdict afresh for every successful area of clusters with kvarPrognos before drawing,
  // so colours follow the current rules and own basal area.
  const std::size_t realClusters = view.summaryClusterLast ? clusters.size() - 1 : clusters.size();
  for (std::size_t ci = 0; ci < realClusters; ++ci) {
    if (!clusters[ci].kvarPrognos) continue;
    for (std::size_t ai = 0; ai < clusters[ci].subClusters.size(); ++ai)
      if (clusters[ci].subClusters[ai].successful)
        TemplateVerdict(clusters, static_cast<int>(ci), static_cast<int>(ai), inst, ownBasalArea);
  }
  drawVerdictSquares(view, layer, [](const TypeDefs::TSubCluster& a) {
    // Unsuccessful areas are grey; successful ones below every curve show the white set by the
    // reset.
    return a.successful ? colourOf(a.serGmallColour) : grey;
  });
}

// Runs no verdict; squares show grey until TemplateVerdict has filled the indices.
void verdict::DrawGradeLayer(const TVerdictGrid& view, const TypeDefs::TInst& inst, TSeries& layer) {
  drawVerdictSquares(view, layer, [&](const TypeDefs::TSubCluster& a) {
    return gradeColour(a, inst).value_or(grey);
  });
}

}  // namespace quorvik
