#pragma once
// The verdict of a thinning template on the predicted remaining stand of a
// calculation area: which schedule, species part and dominant-height
// interval apply, which colour band of the template the remaining stand
// falls into, and which thinning-grade class the grade belongs to.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/calcareas/calcareas.h"
#include "harvest/species.h"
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

// The colour of the grade class the verdict found; nothing when the verdict
// found no species part, height interval or grade class (or the prognosis failed).
std::optional<RGB> gradeColour(const TypeDefs::TSubCluster& a, const TypeDefs::TInst& inst);

}  // namespace quorvik::verdict
