#pragma once
// The settings window's model: the installation choices other parts read
// (reference system, fuel-adapted stems, aggregated files, the monitored
// folder's age and size limits), filled from the installation store.
#include <string>

#include "settings/installationstore.h"

namespace quorvik {

class TSettingsForm {
 public:
  // Fills the controls from the store for the installation's reference
  // system code (1 SWEREF 99 TM incl. Norway, 2 LKS92_Latvia, 3 ETRS89_Finland).
  void FormCreate(InstallationStore& store, int referenceSystemCode);

  int referenceSystemCode = 1;
  bool RBRT90 = false;
  bool RBSWEREF99 = true;
  bool RBRT90Enabled = true;
  std::string RBSWEREF99Caption = "SWEREF 99 TM";
  bool CBUteslutBransleanpassade = false;
  bool chbxAggregatedFile = false;
  bool chbxAggregatedFileEnabled = true;
  bool chbxAgeAlwaysThinning = true;
  bool chkbxCorrectionTreeHeight = false;
  bool ChkBxOnlyDomHeightModel = false;
  bool CBIgnoreraEfter = true;
  std::string LblEdIgnoreraEfter = "30";
  bool CBKatalogStrl = true;
  std::string LblEdKatalogStrl = "300";
  int rdgrpKatalogiseraTyp = 0;
  int SelectedThinningTemplateIndex = 0;
  std::string katalogval;  // the monitored folder
  std::string lastObjDir;
};

}  // namespace quorvik
