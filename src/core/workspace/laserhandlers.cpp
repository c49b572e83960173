// The workspace's laser data: the loader behind "Ladda laserdata" and the
// reload of the remembered laser file.
#include "common/language.h"
#include "export/forestand/laserdata.h"
#include "layers/rememberedpath.h"
#include "workspace/childform.h"

namespace quorvik {

namespace fs = std::filesystem;

bool TChildForm::laserDataAllowed() {
  if (SWEREF99 != 0) return true;
  showMessage("Inläsning av skogliga data stöd ej då objektets koordinater är i RT 90.");
  return false;
}

bool TChildForm::LoadLaserData(const fs::path& chosen) {
  fs::path path = chosen;
  if (path.empty()) {
    const TRememberedPath r = readRememberedPath(layerFolder, TRememberedLayer::LaserData);
    if (r.status == TRememberedPath::None) return false;
    if (r.status != TRememberedPath::Found) {
      showMessage(r.status == TRememberedPath::Gone
                      ? sel("Forestand-filen har tagits bort från tidigare plats!",
                            "Forestand file has been deleted from previous folder!",
                            "Forestand-filen har tagits bort från tidigare plats!", "", "F")
                      : r.reason);
      forgetRememberedPath(layerFolder, TRememberedLayer::LaserData);
      return false;
    }
    path = r.path;
  }

  const TLaserData data = readLaserData(
      path, {static_cast<double>(areaGrid.originEasting()), static_cast<double>(areaGridState.areaMaxY),
             static_cast<double>(areaGrid.originNorthing()), static_cast<double>(areaGridState.areaMaxX)});
  if (!data.message.empty()) showMessage(data.message);
  const bool had = !laserGrid.empty();
  laserGrid = data.cells;
  if (data.covers)
    if (const std::string failed = writeRememberedPath(layerFolder, TRememberedLayer::LaserData, path);
        !failed.empty())
      showMessage(failed);

  // The two laser boxes are checked and enabled exactly when cells were kept.
  const bool kept = !laserGrid.empty();
  controls.CBAnvLaser = kept;
  setLaserBox(mapLayers, kept);
  // The calculation areas take the new cells in (or drop the old ones).
  if (kept || had) CBAnvLaserClick();
  ApplyMapLayers();
  return kept;
}

}  // namespace quorvik
