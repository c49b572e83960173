// SkrivLogg: the summary of all documents' stem preparation in the object log.
#include "analysis/childform.h"

namespace quorvik {

void TChildForm::SkrivLogg() {}

int TChildForm::AssignMissingStemCoord() { return 0; }

}  // namespace quorvik
