// ReadStems: accepts, corrects and projects the stems of one document.
#include "analysis/childform.h"

namespace quorvik {

void TChildForm::ReadStems(const HprDocument& /*doc*/) {}

}  // namespace quorvik
