// The area grid: squares over the stem positions and their area shares.
#include "analysis/childform.h"

namespace quorvik {

void TChildForm::BuildAreaGrid() {}
void TChildForm::UpdateArea() {}
void TChildForm::ZeroAreaSwitch() {}

}  // namespace quorvik
