#include "settings/settingsform.h"

namespace quorvik {

void TSettingsForm::FormCreate(InstallationStore& store, int code) {
  referenceSystemCode = code;
  if (code == 2 || code == 3) {
    // Latvia and Finland have one system each: no choice of RT 90.
    RBRT90Enabled = false;
    RBSWEREF99 = true;
    RBSWEREF99Caption = code == 2 ? "LKS92_Latvia" : "ETRS89_Finland";
  }
  if (code == 3) {
    // Finnish machines deliver aggregated files.
    chbxAggregatedFile = true;
    chbxAggregatedFileEnabled = false;
    store.writeBool("AggregatedFile", true);
  }
  CBIgnoreraEfter = store.readBool("CBIgnoreraEfter", true);
  LblEdIgnoreraEfter = store.readString("LblEdIgnoreraEfter", "30");
  CBKatalogStrl = store.readBool("CBKatalogStrl", true);
  LblEdKatalogStrl = store.readString("LblEdKatalogStrl", "300");
  RBRT90 = store.readBool("RBRT90", false);
  if (code == 2 || code == 3) RBRT90 = false;
  RBSWEREF99 = !RBRT90;
  CBUteslutBransleanpassade = store.readBool("CBUteslutBransleanpassade", false);
  rdgrpKatalogiseraTyp = store.readInt("rdgrpKatalogiseraTyp", 0);
  chbxAgeAlwaysThinning = store.readBool("AgeAlwaysThinning", true);
  if (code != 3) chbxAggregatedFile = store.readBool("AggregatedFile", false);
  chkbxCorrectionTreeHeight = store.readBool("CorrectionTreeHeightFile", false);
  SelectedThinningTemplateIndex = store.readInt("SelectedThinningTemplateIndex", 0);
  katalogval = store.readString("katalogval", "");
  lastObjDir = store.readString("lastObjDir", "");
}

}  // namespace quorvik
