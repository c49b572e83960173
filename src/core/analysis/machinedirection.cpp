// Machine direction from the machine's movement, and where each tree stood.
#include "analysis/childform.h"

namespace quorvik {

void TChildForm::EstimateMachineDirection() {}
void TChildForm::FinishMachineDirection() {}
void TChildForm::StamRedov() {}
void TChildForm::Kranposition() {}

}  // namespace quorvik
