#pragma once
// The prognosis of the whole object, summed into the summary area (the only
// calculation area of the last cluster) from the calculation areas whose
// prognosis succeeded: their remaining stand and stand before the thinning
// (heights and diameters weighted by basal area), the thinning quotient and,
// from the summary area's removal, the thinning grade with its message.
#include <vector>

#include "analysis/calcareas/calcareas.h"

namespace quorvik {

// Returns whether the sum succeeded. arealPrognosValda becomes the summed
// areas' area (ha); when the sum fails, kvarPrognoser and the summary
// cluster's kvarPrognos become false. Without a summary area nothing changes.
bool sumWholeObjectPrognosis(std::vector<TypeDefs::TCluster>& clusters, double& arealPrognosValda,
                             bool& kvarPrognoser);

}  // namespace quorvik
