// Where the strip road detection hands over to the density along the roads.
// The density stage fills these in; until then they do nothing.
#include "analysis/childform.h"

namespace quorvik {

// After a detection the prognosis asked for: the density along the new roads.
void TChildForm::stripRoadDensityAfterDetection() {}

// Before a replay: the density display is switched off (its radio button
// unchecked, its layers deactivated) when density results exist.
void TChildForm::stripRoadDensityDisplayOff() {}

}  // namespace quorvik
