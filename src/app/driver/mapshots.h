#pragma once
// Pictures of an analysis window's map tab, for the screenshot script: the
// removal and the remaining-stand view, each item of the map-layer selector,
// and a map image with object boundaries loaded.
#include <QString>
#include <QStringList>

namespace quorvik {

class AnalysisWindow;

// Writes the pictures into `folder` (map_uttag.png, map_kvar.png,
// map_layer0.png .. map_layer4.png as the selector offers them,
// map_avancerat.png with the advanced settings open and a calculation area
// picked, and map_kartbild_granser.png when `mapImage` or `boundaries` is
// given).
// Returns the files written; `failure` names what could not be done.
QStringList saveMapShots(AnalysisWindow& window, const QString& folder, const QString& mapImage,
                         const QString& boundaries, QString& failure);

// With the files given: the strip road tab with manually walked strip roads
// (map_stickvagar_manuella.png) and the map with laser data loaded and the
// calculation areas shown (map_laser.png).
QStringList saveFileLayerShots(AnalysisWindow& window, const QString& folder, const QString& manualRoads,
                               const QString& laser, QString& failure);

}  // namespace quorvik
