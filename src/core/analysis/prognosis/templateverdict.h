#pragma once
// The verdict of a thinning template on the predicted remaining stand of a
// calculation area: which schedule, species part and dominant-height
// interval apply, which colour band of the template the remaining stand
// falls into, and which thinning-grade class the grade belongs to.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/area/areagrid.h"
#include "analysis/calcareas/calcareas.h"
#include "analysis/prognosis/prognosistypes.h"
#include "harvest/species.h"
#include "layers/series.h"
#include "settings/tinst.h"

namespace quorvik::verdict {

inline constexpr int white = 16777215;

// A template colour (R + 256 G + 65536 B) as RGB.
RGB colourOf(double code);

// The value of a template curve (colour, a, c, k, n) at dominant height H:
// a x H^n + c + k x ln(H).
double curveValue(const std::array<double, 5>& curve, double H);

// The last height interval whose minimum dominant height is at most H,
// scanning from the first and stopping at the first that is higher; -1 when none.
int heightInterval(const TypeDefs::TTrslGMall& part, double H);

// The last grade class whose minimum grade is at most q (%), scanning from
// the first and stopping at the first that is higher; -1 when none.
int gradeClass(const TypeDefs::TOHIntervall& interval, std::int64_t q);

// Lower case of a UTF-8 text: ASCII and the Latin-1 letters (Å, Ä, Ö, ...).
std::string lowerCase(std::string_view text);

// The verdict of one calculation area (whose prognosis succeeded) under the
// templates of `inst`: fills instIndexArr, instIndexPath and serGmallColour.
// `ownBasalArea`: the user's own basal area before thinning (m2/ha), which
// then gives the grade class instead of the prognosis' grade.
void TemplateVerdict(TypeDefs::TSubCluster& a, const TypeDefs::TInst& inst, const std::string& loggingFormID,
                     std::optional<int> ownBasalArea);

// What a template says of a remaining stand, in a forester's words: below
// the band the template accepts ("too hard"), inside it ("right"), above it
// ("too light"). The accepted band lies between the last two curves of the
// height interval (the default template: the line after thinning 2.5 m2/ha
// down and up); below the second last curve the thinning took too much,
// above the last one too little.
enum class TemplateJudgement { None, TooHard, Right, TooLight };

// The values at dominant height H of the curves of the height interval that
// the templates of `inst` apply to a stand of the logging form, dominant
// species letter ('T', 'G', 'B') and site index, found as the verdict finds
// them; empty when no schedule, species part or interval applies.
std::vector<double> templateCurves(const TypeDefs::TInst& inst, const std::string& loggingFormID, char domTrsl,
                                   int SI, double H);
// The judgement of remaining basal area (or stems) per hectare x against the
// curves: None when there are fewer than two curves.
TemplateJudgement judge(const std::vector<double>& curves, double x);
// "too hard", "right", "too light", or "" for None.
const char* judgementText(TemplateJudgement j);
// The judgement of a calculation area whose prognosis succeeded (None
// otherwise), from its dominant height, dominant species, site index and
// predicted remaining stand per hectare, as TemplateVerdict finds its band.
TemplateJudgement judgeArea(const TypeDefs::TSubCluster& a, const TypeDefs::TInst& inst,
                            const std::string& loggingFormID);

// The colour of the grade class the verdict found; nothing when the verdict
// found no species part, height interval or grade class (or the prognosis failed).
std::optional<RGB> gradeColour(const TypeDefs::TSubCluster& a, const TypeDefs::TInst& inst);

// What the template and grade layers draw on: the area grid with its
// placement, the square of the current stem, and the clusters (the summary
// cluster, when present, is not drawn).
struct TVerdictGrid {
  const TAreaGrid& grid;
  int xKey, yKey;  // the current stem's square
  const std::vector<TypeDefs::TCluster>& clusters;
  bool summaryClusterLast;
};

// The verdicts of every successful area of the clusters with a prognosis,
// then the template layer (SerGmall): each harvested square in its area's
// template colour. `ownBasalArea` as for TemplateVerdict.
void DrawTemplateLayer(std::vector<TypeDefs::TCluster>& clusters, const TVerdictGrid& view,
                       const TypeDefs::TInst& inst, std::optional<int> ownBasalArea, TSeries& layer);
// The verdict of calculation area (clusterIndex, areaIndex) when it exists
// and has an area.
void TemplateVerdict(std::vector<TypeDefs::TCluster>& clusters, int clusterIndex, int areaIndex,
                     const TypeDefs::TInst& inst, std::optional<int> ownBasalArea);
// The thinning-grade layer (SerGallringsstyrka) from the verdicts.
void DrawGradeLayer(const TVerdictGrid& view, const TypeDefs::TInst& inst, TSeries& layer);

// The template chart (ChartGmall) of the key-figure panel for one shown
// calculation area whose prognosis succeeded; `state` belongs to the panel's
// refresh; `prognosisLabelColour` gets the colour of the prognosis label.
void DrawTemplateChart(const std::vector<TypeDefs::TCluster>& clusters, int clusterIndex, int areaIndex,
                       const TypeDefs::TInst& rules, TTemplateChart& chart, TSeriesSet& series,
                       TTemplateChartState& state, RGB& prognosisLabelColour);

}  // namespace quorvik::verdict
