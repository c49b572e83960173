/*
 * Saves PNG screenshots of an analysis window into a folder. saveMapShots switches to the map tab
 * and grabs the whole window once per map view, and saveFileLayerShots first loads strip roads or
 * laser data from files. Both return the paths actually written and append one line per problem to
 * failure, so a caller reads both afterwards.
 */
#include "mapshots.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QRadioButton>
#include <QTabWidget>

#include "analysiswindow.h"
#include "maptab.h"
#include "plotview.h"
#include "tabs/striproadstab.h"

namespace quorvik {

QStringList saveMapShots(AnalysisWindow& window, const QString& folder, const QString& mapImage,
                         const QString& boundaries, QString& failure) {
  QStringList written;
  MapTab* tab = window.mapTab();
  window.pages()->setCurrentWidget(tab);
  // Fitting the map and letting pending events run first makes the grab show the redrawn view
  // rather than the previous one.
  const auto shoot = [&](const QString& name) {
    tab->map()->fitToContents();
    QCoreApplication::processEvents();
    const QString file = QDir(folder).filePath(name);
    if (window.grab().save(file))
      written << file;
    else
      failure += QStringLiteral("cannot write ") + file + QLatin1Char('\n');
  };
  auto* uttag = tab->findChild<QRadioButton*>(QStringLiteral("RBUttag"));
  auto* kvar = tab->findChild<QRadioButton*>(QStringLiteral("RBKvar"));
  auto* layers = tab->findChild<QComboBox*>(QStringLiteral("ComboKartlager"));
  // Without any of the three controls no shot is taken, so the returned list is empty.
  if (!uttag || !kvar || !layers) {
    failure += QStringLiteral("the map tab's controls are missing\n");
    return written;
  }
  layers->setCurrentIndex(0);
  uttag->setChecked(true);
  shoot(QStringLiteral("map_uttag.png"));
  if (kvar->isEnabled()) {
    kvar->setChecked(true);
    shoot(QStringLiteral("map_kvar.png"));
  }
  // One shot per layer, named by its position: a combo with three layers gives map_layer0.png to
  // map_layer2.png.
  for (int item = 0; item < layers->count(); ++item) {
    layers->setCurrentIndex(item);
    shoot(QStringLiteral("map_layer%1.png").arg(item));
  }
  // Back to the first layer so the combined map image and boundaries shot starts from it.
  layers->setCurrentIndex(0);
  if (!mapImage.isEmpty() || !boundaries.isEmpty()) {
    // A failed load is only recorded; the shot below is still taken.
    if (!mapImage.isEmpty() && !tab->loadMapImage(mapImage)) failure += QStringLiteral("map image not loaded\n");
    if (!boundaries.isEmpty() && !tab->loadBoundaries(boundaries)) failure += QStringLiteral("boundaries not loaded\n");
    shoot(QStringLiteral("map_kartbild_granser.png"));
  }
  return written;
}

QStringList saveFileLayerShots(AnalysisWindow& window, const QString& folder, const QString& manualRoads,
                               const QString& laser, QString& failure) {
  QStringList written;
  const auto shoot = [&](const QString& name) {
    QCoreApplication::processEvents();
    const QString file = QDir(folder).filePath(name);
    if (window.grab().save(file))
      written << file;
    else
      failure += QStringLiteral("cannot write ") + file + QLatin1Char('\n');
  };
  if (!manualRoads.isEmpty()) {
    StripRoadsTab* roads = window.findChild<StripRoadsTab*>();
    if (!roads) {
      failure += QStringLiteral("no strip road tab\n");
    } else {
      window.pages()->setCurrentWidget(roads);
      roads->loadManualRoads({manualRoads});
      // The load is judged by whether this workspace series received items.
      if (window.workspace().series["serManuellaStickvagar"].items.empty())
        failure += QStringLiteral("manual strip roads not loaded\n");
      shoot(QStringLiteral("map_stickvagar_manuella.png"));
    }
  }
  if (!laser.isEmpty()) {
    MapTab* tab = window.mapTab();
    window.pages()->setCurrentWidget(tab);
    if (!tab->loadLaserData(laser)) failure += QStringLiteral("laser data not loaded\n");
    // Selects position 2 only when the combo is found; the forecast then runs before the map
    // refreshes.
    if (auto* layers = tab->findChild<QComboBox*>(QStringLiteral("ComboKartlager"))) layers->setCurrentIndex(2);
    window.workspace().BtnTotPrognosClick();
    tab->refresh();
    tab->map()->fitToContents();
    shoot(QStringLiteral("map_laser.png"));
  }
  return written;
}

}  // namespace quorvik
