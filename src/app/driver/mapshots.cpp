/*
 * Takes the pictures of an analysis window's map and strip road tabs for the screenshot script by
 * working the tabs' own controls. Each picture follows the same steps: set the controls, let
 * pending events run with processEvents so that layout and repaint happen, then grab the whole
 * analysis window and save the image into the folder. Written paths collect in a list, and each
 * problem adds a line to `failure` without stopping the rest. saveMapShots takes the removal and
 * remaining views, one picture per map layer, then the advanced-settings picture, then the
 * optional map image and boundaries. saveFileLayerShots handles the two file layers on its own.
 */
#include "mapshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QRadioButton>
#include <QTabWidget>

#include "analysis/panel/presentcalcarea.h"
#include "analysis/striproads/tathet.h"
#include "analysiswindow.h"
#include "maptab.h"
#include "plotview.h"
#include "tabs/striproadstab.h"
#include "workspace/childform.h"

namespace quorvik {

namespace {

// The map with the advanced settings open (the access code typed into its
// edit), the actual and the smoothed figures and the calculation areas with
// their labels, zoomed in on a calculation area that is picked so that the
// template chart shows (map_avancerat.png). The map's fit is restored after.
void saveAdvancedSettingsShot(AnalysisWindow& window, const QString& folder, QStringList& written, QString& failure) {
  // The edit and the panel button are found by object name. If either is missing, nothing on the
  // tab is changed and only a failure line is added.
  MapTab* tab = window.mapTab();
  auto* code = tab->findChild<QLineEdit*>(QStringLiteral("LblEdLasUpp"));
  auto* panel = tab->findChild<QToolButton*>(QStringLiteral("CategoryPanel1"));
  if (!code || !panel) {
    failure += QStringLiteral("the advanced settings are missing\n");
    return;
  }
  // The panel is opened before the code is typed, and the edit gets the focus so that the key
  // presses reach it.
  panel->setChecked(true);
  code->setFocus();
  // Each character is sent as a real key press so that the edit's own key handling runs, as it
  // would for typing. The key is Qt::Key_0 plus the character's digit value, which suits a code
  // made of digits.
  for (const QChar c : QString::fromUtf8(tathet::advancedSettingsCode.data(),
                                         static_cast<int>(tathet::advancedSettingsCode.size()))) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(code, &press);
  }
  // A check box missing from the tab is skipped without a failure line, unlike the edit and the
  // panel.
  for (const char* box : {"CBVisaFaktiskaSiffror", "CBVisaUtjamnadeSiffror", "CBVisaBerakningsytor"})
    if (auto* b = tab->findChild<QCheckBox*>(QString::fromLatin1(box))) b->setChecked(true);
  // The first area with a prognosis is picked.
  TChildForm& w = window.workspace();
  // `areas` is null when the workspace has no prognosis series. The loop then ends at once and
  // `centre` stays at the scene origin.
  const TSeries* areas = w.series.find(Layer::SerPrognos);
  QPointF centre;
  for (std::size_t k = 0; areas && k < areas->items.size(); ++k) {
    // calcAreaOfLabel maps an item's label to a cluster and sub-cluster index pair. An item with
    // no such pair, or whose sub-cluster was not successful, is passed over.
    const auto area = calcAreaOfLabel(areas->items[k].label, w.clusters);
    if (!area || !w.clusters[static_cast<std::size_t>(area->first)]
                      .subClusters[static_cast<std::size_t>(area->second)]
                      .successful)
      continue;
    // The area is picked as a click on its marker would pick it. The centre is only computed, and
    // the search only ended, when CalcAreaMarkerClick accepts; otherwise the next item is tried.
    if (w.CalcAreaMarkerClick(Layer::SerPrognos, k, false)) {
      // The middle of the area's squares.
      double x = 0, y = 0;
      int n = 0;
      // Averages every item with the same label, which are all the squares of the area. n is at
      // least 1 because item k itself matches. For example, squares at (10, 20) and (14, 20) give
      // (12, 20) before the conversion to scene coordinates.
      for (const TSeriesItem& it : areas->items)
        if (it.label == areas->items[k].label) x += it.x, y += it.y, ++n;
      centre = PlotView::toScene(x / n, y / n);
      break;
    }
  }
  // The refresh redraws the map with the picked area. processEvents lays out the new content
  // before the fit measures it.
  tab->refresh();
  QCoreApplication::processEvents();
  // The view is fitted first, then zoomed 2.5 times on each axis, then centred. The zoom is
  // relative to the fitted view, so this order matters.
  tab->map()->fitToContents();
  tab->map()->scale(2.5, 2.5);
  tab->map()->centerOn(centre);
  // The side panel shows the diameter chart.
  QCoreApplication::processEvents();
  // Scrolls the side panel so that the diameter chart's top sits 40 pixels below the top of the
  // viewport. mapTo gives the chart's offset inside the scrolled content widget.
  if (auto* scroll = tab->findChild<QScrollArea*>())
    scroll->verticalScrollBar()->setValue(tab->dbhChart()->mapTo(scroll->widget(), QPoint(0, 0)).y() - 40);
  QCoreApplication::processEvents();
  const QString file = QDir(folder).filePath(QStringLiteral("map_avancerat.png"));
  // The whole analysis window is grabbed, not only the map, so the side panel with its charts is
  // in the picture.
  if (window.grab().save(file))
    written << file;
  else
    failure += QStringLiteral("cannot write ") + file + QLatin1Char('\n');
  // The tab is put back to the plain fitted map, so that the later pictures of saveMapShots do not
  // show the advanced settings or the zoom.
  code->clear();
  panel->setChecked(false);
  tab->map()->fitToContents();
}

}  // namespace

// Failure lines are appended to `failure` and never replace it. A caller can therefore pass one
// string through this call and saveFileLayerShots.
QStringList saveMapShots(AnalysisWindow& window, const QString& folder, const QString& mapImage,
                         const QString& boundaries, QString& failure) {
  QStringList written;
  MapTab* tab = window.mapTab();
  // The map tab is made current before any picture is taken, so that every grab shows it.
  window.pages()->setCurrentWidget(tab);
  // Every picture refits the map first. Each one then shows the whole content, whatever the
  // previous control change did to the view.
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
  // Without all three controls, no picture is taken and the empty list is returned.
  if (!uttag || !kvar || !layers) {
    failure += QStringLiteral("the map tab's controls are missing\n");
    return written;
  }
  // The selector is set back to item 0, so the removal and remaining pictures use the first layer.
  layers->setCurrentIndex(0);
  uttag->setChecked(true);
  shoot(QStringLiteral("map_uttag.png"));
  // The remaining-stand picture is taken only when its button is enabled. Otherwise map_kvar.png
  // is not written and no failure line is added.
  if (kvar->isEnabled()) {
    kvar->setChecked(true);
    shoot(QStringLiteral("map_kvar.png"));
  }
  // One picture is taken per selector item, named by its index: three items give map_layer0.png to
  // map_layer2.png. These pictures keep the removal or remaining choice made just above.
  for (int item = 0; item < layers->count(); ++item) {
    layers->setCurrentIndex(item);
    shoot(QStringLiteral("map_layer%1.png").arg(item));
  }
  // Item 0 is chosen again before the advanced-settings picture and the loaded files.
  layers->setCurrentIndex(0);
  saveAdvancedSettingsShot(window, folder, written, failure);
  // One picture covers either file or both. A load that fails is noted, but the picture is still
  // taken with whatever did load.
  if (!mapImage.isEmpty() || !boundaries.isEmpty()) {
    if (!mapImage.isEmpty() && !tab->loadMapImage(mapImage)) failure += QStringLiteral("map image not loaded\n");
    if (!boundaries.isEmpty() && !tab->loadBoundaries(boundaries)) failure += QStringLiteral("boundaries not loaded\n");
    shoot(QStringLiteral("map_kartbild_granser.png"));
  }
  return written;
}

// Works apart from saveMapShots: each file layer gets its own tab change, load and picture. Unlike
// saveMapShots, its shoot does not refit the map.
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
    // The strip road tab is looked up by type among the window's children, and the first one found
    // is used.
    StripRoadsTab* roads = window.findChild<StripRoadsTab*>();
    if (!roads) {
      failure += QStringLiteral("no strip road tab\n");
    } else {
      window.pages()->setCurrentWidget(roads);
      // Whether the load worked is judged by whether the manual strip road series has items
      // afterwards.
      roads->loadManualRoads({manualRoads});
      if (window.workspace().series[Layer::serManuellaStickvagar].items.empty())
        failure += QStringLiteral("manual strip roads not loaded\n");
      shoot(QStringLiteral("map_stickvagar_manuella.png"));
    }
  }
  if (!laser.isEmpty()) {
    MapTab* tab = window.mapTab();
    window.pages()->setCurrentWidget(tab);
    if (!tab->loadLaserData(laser)) failure += QStringLiteral("laser data not loaded\n");
    // Selector item 2 is chosen before the prognosis is computed. When the selector is missing,
    // the current layer stays.
    if (auto* layers = tab->findChild<QComboBox*>(QStringLiteral("ComboKartlager"))) layers->setCurrentIndex(2);
    // The prognosis for the whole object is computed as its button would do it, so that the
    // calculation areas appear. The map is then refreshed and fitted before the grab.
    window.workspace().BtnTotPrognosClick();
    tab->refresh();
    tab->map()->fitToContents();
    shoot(QStringLiteral("map_laser.png"));
  }
  return written;
}

}  // namespace quorvik
