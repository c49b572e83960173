// The analysis window's tabs beyond the map, on a simulated object: what
// each tab shows equals the command's report for the same files, its
// controls call the workspace's handlers, and the round trips (dragging a
// class function's point and resetting it, the strip road replay, the
// crane-position toggle) leave the model as a fresh opening would.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include <rapidjson/document.h>
#include <shapefil.h>

#include "cli.h"
#include "report.h"
#include "common/language.h"
#include "common/numtext.h"
#include "analysis/maplayers.h"
#include "analysis/panel/presentcalcarea.h"
#include "core/workspace_fixture.h"
#include "options.h"
#include "output.h"
#include "platform/stemcorrection.h"
#include "qtext.h"
#include "simulate.h"
#include "analysiswindow.h"
#include "export/forestand/forestandparser2.h"
#include "maptab.h"
#include "plotview.h"
#include "tabs/analysistabs.h"
#include "tabs/chartview.h"
#include "tabs/calcareastab.h"
#include "tabs/exporttab.h"
#include "tabs/followuptab.h"
#include "tabs/machinedirtab.h"
#include "tabs/striproadstab.h"
#include "tabs/tabcommon.h"

using namespace quorvik;
namespace fs = std::filesystem;

namespace {

template <typename T>
T* child(const QObject* parent, const char* name) {
  T* c = parent->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no child %s", name);
  return c;
}

// The cells of a grid view as the workspace's text grid would hold them.
std::vector<std::vector<std::string>> cellsOf(const QTableWidget* t) {
  std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(t->rowCount()));
  for (int r = 0; r < t->rowCount(); ++r)
    for (int c = 0; c < t->columnCount(); ++c)
      rows[static_cast<std::size_t>(r)].push_back(t->item(r, c) ? t->item(r, c)->text().toStdString() : "");
  return rows;
}

std::vector<std::vector<std::string>> cellsOf(const TTextGrid& g) {
  std::vector<std::vector<std::string>> rows(g.rowCount());
  for (std::size_t r = 0; r < g.rowCount(); ++r)
    for (std::size_t c = 0; c < g.colCount(); ++c) rows[r].push_back(g.at(r, c));
  return rows;
}

std::vector<std::vector<std::string>> cellsOf(const rapidjson::Value& grid) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : grid.GetArray()) {
    rows.emplace_back();
    for (const auto& cell : row.GetArray()) rows.back().emplace_back(cell.GetString());
  }
  return rows;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One simulated object (with an inventory after the thinning), written once
// for the whole suite. Each opening works on a copy of its files, since the
// opening may rename them.
struct SimulatedObject {
  testing::TempDir dir;
  std::vector<std::string> hprNames;
  std::string inventoryName;

  SimulatedObject() {
    standsim::SimOptions o;
    o.seed = 17;
    o.stems = 900;
    o.inventory = true;
    std::string error;
    const auto names = standsim::writeOutput(standsim::simulate(o), dir.path / "source", false, &error);
    if (!error.empty()) qFatal("simulator: %s", error.c_str());
    for (const auto& n : names) {
      if (fs::path(n).extension() == ".hpr") hprNames.push_back(n);
      if (fs::path(n).extension() == ".inv") inventoryName = n;
    }
  }
  // A fresh copy of the object's files in folder `name`.
  std::vector<fs::path> copy(const std::string& name) const {
    const fs::path to = dir.path / name;
    fs::remove_all(to);
    fs::create_directories(to);
    std::vector<fs::path> files;
    for (const auto& n : hprNames) {
      fs::copy_file(dir.path / "source" / n, to / n);
      files.push_back(to / n);
    }
    if (!inventoryName.empty()) fs::copy_file(dir.path / "source" / inventoryName, to / inventoryName);
    return files;
  }
  fs::path inventory(const std::string& name) const { return dir.path / name / inventoryName; }
};

// The object opened in a workspace with its tabs, as the window opens it.
struct OpenedWindow {
  testing::WorkspaceFixture fixture;
  KestromProcessor processor;
  std::unique_ptr<TChildForm> w;
  QTabWidget tabs;

  OpenedWindow(const SimulatedObject& sim, const std::string& folder, bool withInventory = false,
               TChildControls controls = {}) {
    fixture.env.processor = &processor;
    w = fixture.workspace(controls);
    addAnalysisTabs(&tabs, *w);
    w->OpenFiles(sim.copy(folder));
    if (withInventory) w->btnImportInvClick({sim.inventory(folder)});
    refreshAnalysisTabs(&tabs);
    tabs.resize(1200, 800);
  }
  template <typename T>
  T* tab() const {
    for (AnalysisTab* t : analysisTabs(&tabs))
      if (auto* found = qobject_cast<T*>(t)) return found;
    qFatal("no such tab");
  }
};

// The parts of the report that the analysis computes (the files and the
// caption aside, which name the folder the object was opened from).
rapidjson::Document analysed(const TChildForm& w) {
  rapidjson::Document full;
  full.Parse(cli::reportJson(w, w.referenceSystem()).c_str());
  rapidjson::Document part(rapidjson::kObjectType);
  for (const char* key : {"stems", "grid", "clusters", "stripRoads", "keyFigures", "functions", "selection"})
    part.AddMember(rapidjson::StringRef(key), rapidjson::Value(full[key], part.GetAllocator()), part.GetAllocator());
  if (part["clusters"].Empty() || part["selection"]["SgUrvalAvverkade"].Empty()) qFatal("nothing analysed");
  return part;
}

// The command's report (and exports) for a copy of the object.
struct CommandRun {
  rapidjson::Document report;
  fs::path exportDir;
  CommandRun(const SimulatedObject& sim, const std::string& folder, const std::vector<std::string>& extra = {}) {
    const auto files = sim.copy(folder);
    exportDir = sim.dir.path / (folder + "_export");
    std::vector<std::string> args{"analyse", "--quiet", "--json", (sim.dir.path / (folder + ".json")).string(),
                                  "--export", exportDir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    for (const auto& f : files) args.push_back(f.string());
    std::ostringstream out, err;
    if (cli::run(args, out, err, false) != 0) qWarning("command: %s", err.str().c_str());
    report.Parse(readAll(sim.dir.path / (folder + ".json")).c_str());
    if (report.HasParseError()) qFatal("report does not parse");
    setLanguageCode(langSwedish);
  }
};

// The analysis window on the screen (offscreen) with an opened object, as a
// user sees it: its map and charts laid out, so that clicks land where the
// layers are drawn.
struct ShownWindow {
  testing::WorkspaceFixture fixture;
  KestromProcessor processor;
  std::unique_ptr<AnalysisWindow> window;

  ShownWindow(const SimulatedObject& sim, const std::string& folder) {
    fixture.env.processor = &processor;
    window = std::make_unique<AnalysisWindow>(fixture.env);
    window->resize(1280, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("window not shown");
    window->openFiles(sim.copy(folder));
    QCoreApplication::processEvents();
  }
  TChildForm& w() const { return window->workspace(); }
  MapTab* tab() const { return window->mapTab(); }
  PlotView* map() const { return window->mapView(); }
  QString caption() const { return child<QGroupBox>(tab(), "GBValdPrognos")->title(); }
  void click(PlotView* view, QPointF scene, Qt::MouseButton button) const {
    QTest::mouseClick(view->viewport(), button, {}, view->mapFromScene(scene));
    QCoreApplication::processEvents();
  }
};

// The series names of the layers drawn at a point of a view, topmost first.
QStringList layersAt(const PlotView* view, QPointF scene) {
  QStringList names;
  for (QGraphicsItem* item : view->items(view->mapFromScene(scene)))
    if (item->parentItem() && item->parentItem()->data(PlotView::SeriesNameKey).isValid())
      names << item->parentItem()->data(PlotView::SeriesNameKey).toString();
  return names;
}

// A calculation-area marker of `layer` with a stem drawn inside it, other
// than the areas `besides`: the marker's label and the stem's position.
struct MarkerUnderAStem {
  std::string label;
  QPointF at;
};
std::optional<MarkerUnderAStem> markerUnderAStem(const TChildForm& w, Layer layer,
                                                 const std::vector<std::string>& besides) {
  const TSeries* markers = w.series.find(layer);
  const TSeries* stems = w.series.find(Layer::serAreal);
  if (!markers || !stems) return std::nullopt;
  for (const TSeriesItem& m : markers->items) {
    if (!calcAreaOfLabel(m.label, w.clusters)) continue;
    if (std::find(besides.begin(), besides.end(), m.label) != besides.end()) continue;
    const double half = m.x2 / 2 * 0.6;
    for (const TSeriesItem& stem : stems->items)
      if (std::abs(stem.x - m.x) < half && std::abs(stem.y - m.y) < half)
        return MarkerUnderAStem{m.label, PlotView::toScene(stem.x, stem.y)};
  }
  return std::nullopt;
}

// The selection that picking the area of a marker's label leaves.
std::vector<std::pair<int, int>> areaOf(const TChildForm& w, const std::string& label) {
  const auto area = calcAreaOfLabel(label, w.clusters);
  return area ? std::vector<std::pair<int, int>>{*area} : std::vector<std::pair<int, int>>{};
}

// The label of the calculation area of the current stem's square: the panel
// calls it "Aktuell yta" rather than "Vald yta".
std::string currentAreaLabel(const TChildForm& w) { return calcAreaName(w.currentCluster, w.currentSubCluster); }

// Whether a table cell holds a number.
bool holdsNumber(const QTableWidget* t) {
  for (int r = 0; r < t->rowCount(); ++r)
    for (int c = 1; c < t->columnCount(); ++c)
      if (t->item(r, c) && parseDouble(t->item(r, c)->text().toStdString())) return true;
  return false;
}

// Whether a chart draws any point.
bool drawsPoints(const PlotView* chart) {
  for (const QGraphicsItemGroup* g : chart->layers())
    if (!g->childItems().isEmpty()) return true;
  return false;
}

}  // namespace

class TabsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SimulatedObject> sim_;

 private slots:
  void initTestCase() { sim_ = std::make_unique<SimulatedObject>(); }
  void cleanup() { setLanguageCode(langSwedish); }

  // ---- the window ----

  void theWindowShowsTheTabsAndRedrawsItsMapAfterTheirHandlers() {
    testing::WorkspaceFixture fixture;
    KestromProcessor processor;
    fixture.env.processor = &processor;
    AnalysisWindow window(fixture.env);
    window.openFiles(sim_->copy("window"));
    TChildForm& w = window.workspace();
    QStringList captions;
    for (int i = 0; i < window.pages()->count(); ++i) captions << window.pages()->tabText(i);
    for (const char* caption : {"Maskinriktning och kranposition", "Stickvägar", "Uppföljning", "Beräkningsytor",
                                "Export", "Textfiler"})
      QVERIFY2(captions.contains(QString::fromUtf8(caption)), caption);
    // A tab's handler: the map shows the stems at the crane tips at once.
    auto* direction = [&] {
      for (AnalysisTab* t : analysisTabs(window.pages()))
        if (auto* d = qobject_cast<MachineDirectionTab*>(t)) return d;
      qFatal("no machine-direction tab");
    }();
    child<QRadioButton>(direction, "rbKranKoord")->click();
    const TSeriesItem& first = w.series[Layer::serAreal].items.front();
    QGraphicsItemGroup* stems = window.mapView()->layer(QStringLiteral("serAreal"));
    QVERIFY(stems);
    QCOMPARE(stems->childItems().front()->boundingRect().center(), PlotView::toScene(first.x, first.y));
    // A handler run elsewhere: a tab is up to date when it is opened.
    auto* followUp = window.findChild<FollowUpTab*>();
    w.controls.selection.rbAllaTrad = false;
    w.controls.selection.rbBioflagga = true;
    w.UrvalAvverkade();
    window.pages()->setCurrentWidget(followUp);
    QCOMPARE(cellsOf(child<QTableWidget>(followUp, "SgUrvalAvverkade")), cellsOf(w.selection.SgUrvalAvverkade));
    QVERIFY(child<QRadioButton>(followUp, "rbBioflagga")->isChecked());
  }

  // The receiver's verdict under the key figures, with its figures, and a
  // poor receiver said once in the messages, in the window's language.
  void thePositionQualityShowsUnderTheKeyFiguresAndAPoorOneInTheMessages() {
    for (const double sigma : {1.5, 6.0}) {
      testing::TempDir dir;
      standsim::SimOptions o;
      o.seed = 23;
      o.stems = 400;
      o.gpsSigma = sigma;
      std::string error;
      const auto names = standsim::writeOutput(standsim::simulate(o), dir.path, false, &error);
      QVERIFY2(error.empty(), error.c_str());
      std::vector<fs::path> files;
      for (const auto& n : names)
        if (fs::path(n).extension() == ".hpr") files.push_back(dir.path / n);
      testing::WorkspaceFixture fixture;
      AnalysisWindow window(fixture.env);
      window.openFiles(files);
      const TChildForm& w = window.workspace();
      const bool poor = sigma > 4;
      QCOMPARE(w.gnss.object.verdict, poor ? GnssVerdict::Poor : GnssVerdict::Good);
      const QString shown = child<QLabel>(window.mapTab(), "lblGnss")->text();
      QVERIFY2(shown.startsWith(poor ? QStringLiteral("dålig – steg vid uppställningsplats median ")
                                     : QStringLiteral("bra – steg vid uppställningsplats median ")),
               qPrintable(shown));
      QVERIFY2(shown.contains(QStringLiteral(" hopp; ")), qPrintable(shown));
      auto* list = child<QListWidget>(&window, "messages");
      int said = 0;
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(QStringLiteral("GNSS-positioner"))) {
          ++said;
          QVERIFY2(list->item(i)->text().startsWith(QStringLiteral("Dåliga GNSS-positioner i ") + qstr(w.texts.Caption)),
                   qPrintable(list->item(i)->text()));
        }
      QCOMPARE(said, poor ? 1 : 0);
    }
  }

  // ---- the key-figure panel of the map tab ----

  // Right after the opening, and after a recomputation of the calculation
  // areas, the panel shows all calculation areas: caption, status texts,
  // figure, table and diameter chart.
  void theKeyFigurePanelShowsAllAreasAfterOpeningAndRecomputation() {
    ShownWindow win(*sim_, "panel_open");
    QVERIFY(describedCalcAreaCount(win.w().clusters) >= 2);
    const auto check = [&](const char* when) {
      QVERIFY2(win.caption() == QStringLiteral("Beräkningsytor totalt"), when);
      for (const char* label : {"LblPrognosBeskr", "LblPrognosBeskr2", "LblPrognosText"})
        QVERIFY2(!child<QLabel>(win.tab(), label)->text().trimmed().isEmpty(), label);
      QVERIFY2(child<QLabel>(win.tab(), "LblPrognosBeskr2")->text().contains(QStringLiteral("Gallringsstyrka")), when);
      QVERIFY2(holdsNumber(child<QTableWidget>(win.tab(), "SGNyckeltalTrsl")), when);
      QVERIFY2(drawsPoints(child<PlotView>(win.tab(), "ChartDbhFordeln")), when);
    };
    check("after opening");
    // The square size changed: a new grid and division, the panel follows.
    auto* size = child<QLineEdit>(win.tab(), "edKvadratstorlek");
    size->setText(QStringLiteral("20"));
    QTest::keyClick(size, Qt::Key_Return);
    QCOMPARE(win.w().areaGrid.squareSize(), 20);
    check("after a new division");
  }

  // A left click on a calculation-area marker picks that area, a right click
  // adds one, whatever is drawn above the marker (the selected areas'
  // squares, the stems, the texts); on each layer whose squares name areas.
  void clicksOnCalcAreaMarkersPickThroughTheLayersAbove() {
    struct Case {
      int layerItem;  // ComboKartlager's item
      Layer layer;
    } cases[] = {{mapItemCalcAreas, Layer::SerPrognos},
                 {mapItemSiteIndex, Layer::SerSI},
                 {mapItemGrade, Layer::SerGallringsstyrka},
                 {mapItemTemplateAge, Layer::SerGmall}};
    for (const Case& c : cases) {
      const std::string name = layerName(c.layer);
      const char* what = name.c_str();
      ShownWindow win(*sim_, "panel_click_" + name);
      TChildForm& w = win.w();
      child<QComboBox>(win.tab(), "ComboKartlager")->setCurrentIndex(c.layerItem);
      child<QToolButton>(win.tab(), "BtnTotPrognos")->click();  // every area under a selection square
      QVERIFY2(win.map()->layer(QString::fromStdString(name)), what);
      const auto first = markerUnderAStem(w, c.layer, {currentAreaLabel(w)});
      QVERIFY2(first, what);
      // The marker lies under a selection square and a stem.
      const QStringList above = layersAt(win.map(), first->at);
      QVERIFY2(above.contains(QStringLiteral("SerValdaYtor")) && above.contains(QStringLiteral("serAreal")), what);
      QVERIFY2(above.front() != QString::fromStdString(name), what);

      win.click(win.map(), first->at, Qt::LeftButton);
      QCOMPARE(w.valdaYtorArr, areaOf(w, first->label));
      QCOMPARE(win.caption(), QStringLiteral("Vald yta"));

      const auto second = markerUnderAStem(w, c.layer, {first->label});
      QVERIFY2(second, what);
      win.click(win.map(), second->at, Qt::RightButton);
      if (describedCalcAreaCount(w.clusters) > 2) {
        QCOMPARE(w.valdaYtorArr.size(), std::size_t{2});
        QCOMPARE(win.caption(), QStringLiteral("Valda ytor"));
      } else {
        QVERIFY(w.valdaYtorArr.empty());
        QCOMPARE(win.caption(), QStringLiteral("Beräkningsytor totalt"));
      }
    }
  }

  // After "Summa alla beräkningsytor" every area lies under a selection
  // square: one left click picks one area again.
  void oneClickAfterTheSumOfAllAreasPicksOneArea() {
    ShownWindow win(*sim_, "panel_sum");
    child<QComboBox>(win.tab(), "ComboKartlager")->setCurrentIndex(mapItemCalcAreas);
    const auto marker = markerUnderAStem(win.w(), Layer::SerPrognos, {currentAreaLabel(win.w())});
    QVERIFY(marker);
    win.click(win.map(), marker->at, Qt::LeftButton);
    child<QToolButton>(win.tab(), "BtnTotPrognos")->click();
    QCOMPARE(win.caption(), QStringLiteral("Beräkningsytor totalt"));
    QVERIFY(layersAt(win.map(), marker->at).contains(QStringLiteral("SerValdaYtor")));
    win.click(win.map(), marker->at, Qt::LeftButton);
    QCOMPARE(win.caption(), QStringLiteral("Vald yta"));
    QCOMPARE(win.w().valdaYtorArr, areaOf(win.w(), marker->label));
  }

  // The selected areas' squares are drawn see-through over the layers.
  void theSelectedAreasAreDrawnSeeThrough() {
    ShownWindow win(*sim_, "panel_translucent");
    QGraphicsItemGroup* chosen = win.map()->layer(QStringLiteral("SerValdaYtor"));
    QVERIFY(chosen);
    QCOMPARE(chosen->opacity(), 0.35);
  }

  // An arrow of the template chart picks its calculation area.
  void anArrowOfTheTemplateChartPicksItsArea() {
    ShownWindow win(*sim_, "panel_arrows");
    child<QToolButton>(win.tab(), "BtnTotPrognos")->click();  // the arrows of every area
    auto* chart = child<PlotView>(win.tab(), "ChartGmall");
    QVERIFY(chart->isVisible());
    const TSeries* arrows = win.w().series.find(Layer::ChartGmallArrows);
    QVERIFY(arrows && !arrows->items.empty());
    // The arrow farthest from the others on the screen, of an area other than the current one.
    const auto middle = [&](const TSeriesItem& a) {
      return chart->mapFromScene(PlotView::toScene((a.x + a.x2) / 2, (a.y + a.y2) / 2));
    };
    const TSeriesItem* picked = nullptr;
    int room = -1;
    for (const TSeriesItem& a : arrows->items) {
      if (a.label == currentAreaLabel(win.w())) continue;
      int nearest = 1 << 20;
      for (const TSeriesItem& b : arrows->items)
        if (&a != &b) nearest = std::min(nearest, (middle(a) - middle(b)).manhattanLength());
      if (nearest > room) room = nearest, picked = &a;
    }
    QVERIFY(picked && room > 8);
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, middle(*picked));
    QCoreApplication::processEvents();
    QCOMPARE(win.w().valdaYtorArr, areaOf(win.w(), picked->label));
    QCOMPARE(win.caption(), QStringLiteral("Vald yta"));
  }

  // An object without calculation areas says why in the panel, as the
  // command's report does, instead of showing blank figures: too small for
  // one, or read without the stem-correction results they are formed from.
  void thePanelSaysWhyAnObjectHasNoCalcAreas() {
    for (const bool processed : {true, false}) {
      testing::WorkspaceFixture fixture;
      testing::TempDir dir;
      KestromProcessor processor;
      if (processed) fixture.env.processor = &processor;
      AnalysisWindow window(fixture.env);
      window.openFiles({dir.copy(testing::realHpr("HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr"))});
      const TChildForm& w = window.workspace();
      QCOMPARE(w.Kestrom, processed);
      MapTab* tab = window.mapTab();
      const QString why = child<QLabel>(tab, "LblPrognosBeskr")->text();
      QVERIFY2(why.startsWith(processed ? QStringLiteral("Inga beräkningsytor: den avverkade arealen (")
                                        : QStringLiteral("Inga beräkningsytor: de bildas av stamkorrigeringens")),
               qPrintable(why));
      QCOMPARE(child<QGroupBox>(tab, "GBValdPrognos")->title(), QStringLiteral("Beräkningsytor"));
      QVERIFY(child<QTableWidget>(tab, "SGNyckeltalTrsl")->isHidden());
      QVERIFY(child<QLabel>(tab, "LblPrognosBeskr2")->isHidden());
      rapidjson::Document report;
      report.Parse(cli::reportJson(w, w.referenceSystem()).c_str());
      QCOMPARE(QString::fromUtf8(report["keyFigures"]["noCalcAreas"].GetString()), why);
    }
  }

  // The table's three views: species shares, retention objects (per hectare
  // or in all) and stems by function, each set in the window, give the grid
  // the command reports with the same settings, in both views.
  void theKeyFigureTableViewsEqualTheCommandsWithTheSameSettings() {
    struct Case {
      const char* name;
      bool andel, hansyn, hansynHa, funktion;
    } cases[] = {{"plain", false, false, true, false},
                 {"shares", true, false, true, false},
                 {"retention_ha", false, true, true, false},
                 {"retention_all", false, true, false, false},
                 {"by_function", false, false, true, true},
                 {"shares_by_function", true, false, true, true}};
    ShownWindow win(*sim_, "table_views");
    MapTab* tab = win.tab();
    auto* table = child<QTableWidget>(tab, "SGNyckeltalTrsl");
    auto* andel = child<QCheckBox>(tab, "CBTrslAndel");
    auto* hansyn = child<QCheckBox>(tab, "CBHansynTabell");
    auto* hansynHa = child<QCheckBox>(tab, "CBHansynTabellHa");
    auto* funktion = child<QCheckBox>(tab, "CBStamantalFunktion");
    auto* legend = child<QLabel>(tab, "LblLegendHansyn");
    for (const Case& c : cases) {
      std::vector<std::string> set;
      const auto flag = [&](const char* control, bool on) {
        set.insert(set.end(), {"--set", std::string(control) + (on ? "=true" : "=false")});
      };
      flag("CBTrslAndel", c.andel);
      flag("CBHansynTabell", c.hansyn);
      flag("CBHansynTabellHa", c.hansynHa);
      flag("CBStamantalFunktion", c.funktion);
      CommandRun command(*sim_, std::string("table_") + c.name, set);
      const auto& key = command.report["keyFigures"];

      child<QToolButton>(tab, "BtnTotPrognos")->click();
      hansyn->setChecked(false);
      andel->setChecked(c.andel);
      hansynHa->setChecked(c.hansynHa);
      funktion->setChecked(c.funktion);
      hansyn->setChecked(c.hansyn);
      QCOMPARE(win.caption(), QStringLiteral("Beräkningsytor totalt"));
      // The retention view hides the shares and the stems by function and
      // shows its own switch and legend.
      QCOMPARE(!hansynHa->isHidden(), c.hansyn);
      QCOMPARE(!legend->isHidden(), c.hansyn);
      QCOMPARE(andel->isHidden(), c.hansyn);
      if (c.hansyn) QVERIFY(!funktion->isEnabled() && !funktion->isChecked() && !legend->text().isEmpty());
      for (const char* view : {"removal", "remaining"}) {
        child<QRadioButton>(tab, std::string(view) == "removal" ? "RBUttag" : "RBKvar")->setChecked(true);
        QVERIFY2(cellsOf(table) == cellsOf(key[view]["table"]), (std::string(c.name) + " " + view).c_str());
      }
    }
  }

  // The area rules of the advanced settings reach the area division: the
  // neighbour counts on every change, the seed-tree limits on Enter, each
  // written back as the division accepted it; the figures follow.
  void theAreaRuleEditsRunTheAreaDivision() {
    struct Case {
      const char* edit;
      const char* typed;
      bool enter;
      const char* shown;  // what the edit holds afterwards
    } cases[] = {{"lblEdRaknaHela", "x", false, "6"},       {"lblEdBehandlaSomHela", "3", false, "4"},
                 {"lblEdReduceraRuta", "0", false, "1"},    {"lblEdMinNeighbours", "9", false, "8"},
                 {"LblEdMStam", "0,3", true, "0.3"},        {"LblEdTallAndel", "abc", true, "0.7"}};
    ShownWindow win(*sim_, "area_rules");
    MapTab* tab = win.tab();
    QTest::keyClicks(child<QLineEdit>(tab, "LblEdLasUpp"), "7319");
    child<QToolButton>(tab, "CategoryPanel1")->setChecked(true);
    QVERIFY(!child<QGroupBox>(tab, "GroupBox3")->isHidden());
    for (const Case& c : cases) {
      auto* edit = child<QLineEdit>(tab, c.edit);
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, QString::fromLatin1(c.typed));
      if (c.enter) QTest::keyClick(edit, Qt::Key_Return);
      QVERIFY2(edit->text() == QString::fromLatin1(c.shown), c.edit);
      QCOMPARE(child<QLabel>(tab, "lblAreal")->text(), QString::fromStdString(win.w().lblAreal));
    }
    // Reducing only squares whose whole block qualifies shrinks the area.
    const double before = win.w().totAreal;
    auto* reduce = child<QLineEdit>(tab, "lblEdReduceraRuta");
    reduce->selectAll();
    QTest::keyClicks(reduce, QStringLiteral("8"));
    QCOMPARE(win.w().controls.lblEdReduceraRuta, std::string("8"));
    QVERIFY(win.w().totAreal < before);
  }

  // "Mer >>" opens the map handling with the second map-image button; a
  // click on the map closes it again.
  void theMorePanelOpensAndAClickOnTheMapClosesIt() {
    ShownWindow win(*sim_, "more_panel");
    auto* more = child<QToolButton>(win.tab(), "BtnMer");
    auto* panel = child<QWidget>(win.tab(), "PanelMer");
    QCOMPARE(more->text(), QStringLiteral("Mer >>"));
    QVERIFY(panel->isHidden());
    more->click();
    QVERIFY(!panel->isHidden());
    QCOMPARE(child<QToolButton>(panel, "BtnLaddaKartbild")->text(), QStringLiteral("Lägg till kartbild"));
    win.click(win.map(), PlotView::toScene(win.w().series[Layer::serAreal].items.front().x,
                                           win.w().series[Layer::serAreal].items.front().y),
              Qt::LeftButton);
    QVERIFY(panel->isHidden());
    QCOMPARE(more->text(), QStringLiteral("Mer >>"));
  }

  // The charts of the key-figure panel can be read: axis titles, a legend,
  // and every marker inside the plot area (none cut at its edges).
  void theKeyFigureChartsHaveAxisTitlesALegendAndTheirMarkersInside() {
    ShownWindow win(*sim_, "panel_charts");
    // One area with a prognosis: the template chart shows its bands, its
    // points before and after the thinning and its arrow.
    TChildForm& w = win.w();
    const TSeries* areas = w.series.find(Layer::SerPrognos);
    QVERIFY(areas);
    bool picked = false;
    for (std::size_t k = 0; k < areas->items.size() && !picked; ++k) {
      const auto area = calcAreaOfLabel(areas->items[k].label, w.clusters);
      if (!area ||
          !w.clusters[static_cast<std::size_t>(area->first)].subClusters[static_cast<std::size_t>(area->second)].successful)
        continue;
      picked = w.CalcAreaMarkerClick(Layer::SerPrognos, k, false);
    }
    QVERIFY(picked);
    win.tab()->refresh();
    QCoreApplication::processEvents();
    for (const char* name : {"ChartDbhFordeln", "ChartGmall"}) {
      auto* chart = child<PlotView>(win.tab(), name);
      QVERIFY2(chart->isVisible() && chart->isChart(), name);
      QVERIFY2(!chart->chartAxes().bottomTitle.isEmpty() && !chart->chartAxes().leftTitle.isEmpty(), name);
      QVERIFY2(!chart->legend().empty(), name);
      chart->viewport()->grab();
      const QRectF inside = chart->plotRect().adjusted(3, 3, -3, -3);  // a marker's radius
      int markers = 0;
      for (QGraphicsItemGroup* layer : chart->layers())
        for (QGraphicsItem* item : layer->childItems()) {
          if (!(item->flags() & QGraphicsItem::ItemIgnoresTransformations) || item->type() == QGraphicsSimpleTextItem::Type)
            continue;
          const QPoint at = chart->mapFromScene(item->scenePos());
          QVERIFY2(inside.contains(at), qPrintable(QStringLiteral("%1: marker at %2, %3 outside the plot area")
                                                       .arg(QLatin1String(name)).arg(at.x()).arg(at.y())));
          ++markers;
        }
      QVERIFY2(markers > 0, name);
      // The arrows from before to after the thinning end inside too.
      if (QGraphicsItemGroup* arrows = chart->layer(QStringLiteral("ChartGmallArrows")))
        for (QGraphicsItem* item : arrows->childItems()) {
          const QLineF line = static_cast<QGraphicsLineItem*>(item)->line();
          for (const QPointF end : {line.p1(), line.p2()})
            QVERIFY2(chart->plotRect().adjusted(-1, -1, 1, 1).contains(chart->mapFromScene(end)), name);
        }
    }
  }

  // The template chart comes and goes beside the map without moving it: the
  // map keeps its place, size and scale when an area with a prognosis is picked.
  void theMapKeepsItsPlaceWhenTheTemplateChartShows() {
    ShownWindow win(*sim_, "panel_geometry");
    auto* chart = child<PlotView>(win.tab(), "ChartGmall");
    win.w().ChartGmall.visible = false;  // as while an area without a prognosis is shown
    win.tab()->refresh();
    QCoreApplication::processEvents();
    QVERIFY(!chart->isVisible());
    const auto place = [&] { return QRect(win.map()->mapTo(win.window.get(), QPoint(0, 0)), win.map()->size()); };
    const QRect before = place();
    const QTransform scale = win.map()->transform();
    child<QToolButton>(win.tab(), "BtnTotPrognos")->click();
    QCoreApplication::processEvents();
    QVERIFY(chart->isVisible());
    QCOMPARE(place(), before);
    QCOMPARE(win.map()->transform(), scale);
  }

  // ---- follow-up ----

  void followUpTablesEqualTheReport() {
    CommandRun command(*sim_, "followup_cli", {"--inventory", sim_->inventory("followup_cli").string()});
    OpenedWindow win(*sim_, "followup_win", true);
    auto* tab = win.tab<FollowUpTab>();
    const auto& sel = command.report["selection"];
    const auto& fun = command.report["functions"];
    const auto& inv = command.report["inventory"];
    QVERIFY(!cellsOf(sel["sgSammanstallning"]).empty());
    QCOMPARE(cellsOf(child<QTableWidget>(tab, "SgUrvalAvverkade")), cellsOf(sel["SgUrvalAvverkade"]));
    QCOMPARE(cellsOf(child<QTableWidget>(tab, "sgSammanstallning")), cellsOf(sel["sgSammanstallning"]));
    QCOMPARE(cellsOf(child<QTableWidget>(tab, "sgVolymAvverkade")), cellsOf(fun["sgVolymAvverkade"]));
    QCOMPARE(cellsOf(child<QTableWidget>(tab, "sgVolymInventerade")), cellsOf(inv["sgVolymInventerade"]));
    QCOMPARE(cellsOf(child<QTableWidget>(tab, "sgInventeringstrad")), cellsOf(inv["sgInventeringstrad"]));
    // The class functions' charts show the functions in use, class by class.
    auto* chart = child<ChartView>(tab, "chartVolymFunk");
    const auto& points = chart->drawnLayer(functionseries::volumePoints)->items;
    QVERIFY(!points.empty());
    const auto& inUse = fun["medelvolArr"]["inUse"].GetArray();
    for (const auto& p : points) {
      const int k = dbhClass(static_cast<int>(p.x));
      QCOMPARE(p.y, inUse[static_cast<rapidjson::SizeType>(k)].GetDouble());
    }
  }

  void followUpControlsRunTheSelection() {
    OpenedWindow win(*sim_, "followup_controls");
    auto* tab = win.tab<FollowUpTab>();
    auto* grid = child<QTableWidget>(tab, "SgUrvalAvverkade");
    const QString allTrees = grid->item(1, 1)->text();
    // Crane angle within ± 5 degrees picks fewer stems than all trees.
    child<QLineEdit>(tab, "edKranvinkel")->setText(QStringLiteral("5"));
    child<QRadioButton>(tab, "rbKranvinkel")->click();
    QVERIFY(win.w->controls.selection.rbKranvinkel);
    QCOMPARE(win.w->controls.selection.edKranvinkel, std::string("5"));
    QVERIFY(grid->item(1, 1)->text().toInt() < allTrees.toInt());
    QCOMPARE(grid->item(1, 1)->text().toStdString(), win.w->selection.SgUrvalAvverkade.at(1, 1));
    // Enter in the limit edit reruns the pass with the new limit.
    auto* edit = child<QLineEdit>(tab, "edKranvinkel");
    edit->setText(QStringLiteral("60"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(win.w->controls.selection.edKranvinkel, std::string("60"));
    QCOMPARE(grid->item(1, 1)->text().toStdString(), win.w->selection.SgUrvalAvverkade.at(1, 1));
    // While the calculated area is used the area box shows it, not a blank.
    auto* area = child<QLineEdit>(tab, "lblEdErsBerAreal");
    QVERIFY(win.w->totAreal > 0);
    QCOMPARE(area->text(), qstr(numText(win.w->totAreal)));
    QVERIFY(!area->isEnabled());
    // Per hectare with a replacement area of 2 ha.
    child<QCheckBox>(tab, "CbAnvBerAreal")->click();
    QVERIFY(child<QLineEdit>(tab, "lblEdErsBerAreal")->isEnabled());
    area->setText(QStringLiteral("2,0"));
    QTest::keyClick(area, Qt::Key_Return);
    child<QCheckBox>(tab, "CbPerHektar")->click();
    QCOMPARE(win.w->controls.selection.lblEdErsBerAreal, std::string("2.0"));
    auto* table = child<QTableWidget>(tab, "sgSammanstallning");
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("2"));
    QCOMPARE(cellsOf(table), cellsOf(win.w->selection.sgSammanstallning));
    // Ticked again: the calculated area in the box; unticked: the typed one back.
    child<QCheckBox>(tab, "CbAnvBerAreal")->click();
    QCOMPARE(area->text(), qstr(numText(win.w->totAreal)));
    child<QCheckBox>(tab, "CbAnvBerAreal")->click();
    QCOMPARE(area->text(), QStringLiteral("2.0"));
    // The pop-up copy commands give the grid's text.
    auto* view = static_cast<TextGridView*>(table);
    QCOMPARE(view->copyTable().toStdString(), copyTable(win.w->selection.sgSammanstallning));
    view->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
    QCOMPARE(view->copySelection().toStdString(), copySelection(win.w->selection.sgSammanstallning, 0, 1, 1, 2));
  }

  void draggingAFunctionPointAndResettingLeavesAFreshModel() {
    OpenedWindow fresh(*sim_, "drag_fresh");
    OpenedWindow win(*sim_, "drag_win");
    auto* tab = win.tab<FollowUpTab>();
    tab->show();
    for (const char* chartName : {functionseries::volumeChart, functionseries::heightChart}) {
      const bool volume = std::string(chartName) == functionseries::volumeChart;
      auto* chart = child<ChartView>(tab, chartName);
      const auto& points = chart->drawnLayer(volume ? functionseries::volumePoints : functionseries::heightPoints)->items;
      QVERIFY(points.size() > 5);
      const TSeriesItem p = points[4];
      const QPoint from = chart->toPixel(p.x, p.y).toPoint();
      const QPoint to = from + QPoint(0, -30);
      const double y = chart->toAxis(to).y();
      QTest::mousePress(chart, Qt::LeftButton, {}, from);
      QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
      const TClassFunction& f = volume ? win.w->functions.medelvolArr : win.w->functions.medelhojdArr;
      const int k = dbhClass(static_cast<int>(p.x));
      const double precision = volume ? 1000 : 100;
      QCOMPARE(f.rows[2][k], std::round(y * precision) / precision);
      QVERIFY(f.rows[2][k] != f.rows[1][k]);
      // The tables follow at once.
      QCOMPARE(cellsOf(child<QTableWidget>(tab, "sgVolymAvverkade")), cellsOf(win.w->functions.sgVolymAvverkade));
      child<QPushButton>(tab, volume ? "btnAterstallVolymer" : "BtnAterstallHojder")->click();
    }
    QCOMPARE(win.w->functions.medelvolArr.rows, fresh.w->functions.medelvolArr.rows);
    QCOMPARE(win.w->functions.medelhojdArr.rows, fresh.w->functions.medelhojdArr.rows);
    QCOMPARE(cellsOf(win.w->functions.sgVolymAvverkade), cellsOf(fresh.w->functions.sgVolymAvverkade));
    QCOMPARE(cellsOf(win.w->selection.sgSammanstallning), cellsOf(fresh.w->selection.sgSammanstallning));
    QVERIFY(analysed(*win.w) == analysed(*fresh.w));
    for (const Layer name : {functionseries::volumePoints, functionseries::heightPoints, functionseries::volumeLine,
                             functionseries::heightLine}) {
      const auto& a = win.w->series[name].items;
      const auto& b = fresh.w->series[name].items;
      QCOMPARE(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].y, b[i].y);
        QVERIFY(a[i].colour == b[i].colour);
      }
    }
  }

  // The points coloured by their class's status lie over the grey computed
  // class means: where both mark the same value, the status colour shows.
  void functionChartsDrawTheStatusPointsOverTheComputedMeans() {
    OpenedWindow win(*sim_, "status_points");
    auto* tab = win.tab<FollowUpTab>();
    win.tabs.setCurrentWidget(tab);
    win.tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win.tabs));
    struct Case {
      const char* chart;
      Layer points;
      Layer computed;
    } cases[] = {{functionseries::volumeChart, functionseries::volumePoints, functionseries::volumeComputed},
                 {functionseries::heightChart, functionseries::heightPoints, functionseries::heightComputed}};
    for (const Case& c : cases) {
      auto* chart = child<ChartView>(tab, c.chart);
      const QImage picture = chart->grab().toImage();
      const auto& points = chart->drawnLayer(c.points)->items;
      const auto& computed = chart->drawnLayer(c.computed)->items;
      QCOMPARE(points.size(), computed.size());
      int same = 0;
      for (std::size_t k = 0; k < points.size(); ++k) {
        if (points[k].x != computed[k].x || points[k].y != computed[k].y) continue;
        const QPoint at = chart->toPixel(points[k].x, points[k].y).toPoint();
        const QColor status(points[k].colour.r, points[k].colour.g, points[k].colour.b);
        QVERIFY2(picture.pixelColor(at) == status,
                 qPrintable(QStringLiteral("%1, class %2: %3 instead of %4")
                                .arg(QLatin1String(c.chart)).arg(k + 1)
                                .arg(picture.pixelColor(at).name(), status.name())));
        ++same;
      }
      QVERIFY2(same > 0, c.chart);
    }
  }

  void inventoryImportAndSpeciesMatching() {
    OpenedWindow win(*sim_, "inventory_win");
    auto* tab = win.tab<FollowUpTab>();
    QVERIFY(child<QGroupBox>(tab, "gbTrslMatchnInst")->isHidden());
    tab->importInventory({});  // the dialog cancelled: nothing changes
    QVERIFY(win.w->inventory.invTradArr.empty());
    tab->importInventory({sim_->inventory("inventory_win")});
    QVERIFY(!win.w->inventory.invTradArr.empty());
    QVERIFY(!child<QGroupBox>(tab, "gbTrslMatchnInst")->isHidden());
    auto* list = child<QTableWidget>(tab, "vleTrslMatchn");
    QCOMPARE(static_cast<std::size_t>(list->rowCount()), win.w->inventory.vleTrslMatchn.size());
    auto* pick = qobject_cast<QComboBox*>(list->cellWidget(0, 1));
    QVERIFY(pick);
    const int other = pick->currentIndex() == 4 ? 3 : 4;
    pick->setCurrentIndex(other);
    emit pick->activated(other);
    QCOMPARE(win.w->inventory.vleTrslMatchn[0].second, pick->itemText(other).toStdString());
    QCOMPARE(int(win.w->inventory.invTrslArr[0].fsSpIndex), other + 1);
    QCOMPARE(cellsOf(child<QTableWidget>(tab, "sgSammanstallning")), cellsOf(win.w->selection.sgSammanstallning));
  }

  // ---- machine direction and crane positions ----

  void machineDirectionTablesFollowTheSelectors() {
    OpenedWindow win(*sim_, "direction_win");
    auto* tab = win.tab<MachineDirectionTab>();
    auto* bar = child<QSlider>(tab, "TrackBar3");
    QCOMPARE(bar->maximum(), win.w->controls.TrackBar3Max);
    QVERIFY(bar->maximum() > 10);
    bar->setValue(7);
    QCOMPARE(win.w->controls.TrackBar3, 7);
    QCOMPARE(child<QSpinBox>(tab, "UpDown1")->value(), 7);
    auto* info = child<QTableWidget>(tab, "sgStamInfo");
    QCOMPARE(static_cast<std::size_t>(info->rowCount()), win.w->machineDir.sgStamInfo.rows.size());
    for (std::size_t r = 0; r < win.w->machineDir.sgStamInfo.rows.size(); ++r) {
      QCOMPARE(info->item(static_cast<int>(r), 0)->text().toStdString(), win.w->machineDir.sgStamInfo.label(r));
      QCOMPARE(info->item(static_cast<int>(r), 1)->text().toStdString(), win.w->machineDir.sgStamInfo.value(r));
    }
    // The selected point is red with its arrows drawn on the track chart.
    auto* chart = child<ChartView>(tab, "chartMaskinriktning");
    QVERIFY(chart->drawnLayer(Layer::serMachinePos)->items[7].colour == (RGB{255, 0, 0}));
    QVERIFY(!chart->drawnLayer(Layer::serMachineDir)->items.empty());
    child<QRadioButton>(tab, "rbShowMachineDir")->click();
    QVERIFY(win.w->controls.rbShowMachineDir && !win.w->controls.rbShowCalcMachineDir);

    // The crane view: the selector and Enter in its table.
    auto* upDown2 = child<QSpinBox>(tab, "UpDown2");
    upDown2->setValue(12);
    QCOMPARE(win.w->controls.UpDown2, 11);
    auto* table = child<QTableWidget>(tab, "sgMaskinKoord");
    QCOMPARE(table->item(0, 1)->text().toStdString(), win.w->machineDir.sgMaskinKoord.value(0));
    QVERIFY(table->item(0, 1)->text().startsWith(QStringLiteral("12 av ")));
    struct Case {
      const char* typed;
      int index;  // the selector's stem index afterwards
    };
    for (const Case& c : {Case{"5", 4}, Case{"0", 4}, Case{"many", 4}, Case{"30", 29}}) {
      table->item(1, 1)->setText(QString::fromLatin1(c.typed));
      QCOMPARE(win.w->controls.UpDown2, c.index);
      QCOMPARE(upDown2->value(), c.index + 1);
    }
    QCOMPARE(table->item(1, 1)->text().toStdString(), win.w->machineDir.sgMaskinKoord.value(1));
    QCOMPARE(child<QTableWidget>(tab, "sgStamKoord")->item(5, 1)->text().toStdString(), win.w->machineDir.sgStamKoord.value(5));
    child<QCheckBox>(tab, "cbAutoStamredov2")->click();
    QCOMPARE(win.w->controls.UpDown2, static_cast<int>(win.w->stems.size()) - 1);
    QVERIFY(!upDown2->isEnabled());
    // The crane chart shows the ±10 m square around the machine.
    auto* crane = child<ChartView>(tab, "chartKranPos");
    const QRectF square(QPointF(win.w->machineDir.chartKranPosBottomMin, win.w->machineDir.chartKranPosLeftMin),
                        QPointF(win.w->machineDir.chartKranPosBottomMax, win.w->machineDir.chartKranPosLeftMax));
    QCOMPARE(square.width(), 20.0);
    QVERIFY(crane->axes().contains(square));
    QVERIFY(crane->axes().width() < 2 * square.width() || crane->axes().height() < 2 * square.height());
    QVERIFY(!crane->drawn().empty());
  }

  void craneCoordinateToggleLeavesAFreshModel() {
    OpenedWindow fresh(*sim_, "toggle_fresh");
    OpenedWindow win(*sim_, "toggle_win");
    auto* tab = win.tab<MachineDirectionTab>();
    QVERIFY(child<QRadioButton>(tab, "rbKranKoord")->isEnabled());
    const double before = win.w->totAreal;
    child<QRadioButton>(tab, "rbKranKoord")->click();
    QVERIFY(win.w->controls.rbKranKoord);
    QVERIFY(win.w->totAreal != before || win.w->minX != fresh.w->minX);
    child<QRadioButton>(tab, "rbMaskinKoord")->click();
    QVERIFY(win.w->controls.rbMaskinKoord && !win.w->controls.rbKranKoord);
    QVERIFY(analysed(*win.w) == analysed(*fresh.w));
    QCOMPARE(win.w->lblAreal, fresh.w->lblAreal);
    QCOMPARE(win.w->series[Layer::serAreal].items.size(), fresh.w->series[Layer::serAreal].items.size());
  }

  // ---- calculation areas ----

  void calcAreaTableEqualsTheReport() {
    CommandRun command(*sim_, "areas_cli", {"--set", "TrackBar2=3"});
    OpenedWindow win(*sim_, "areas_win");
    auto* tab = win.tab<CalcAreasTab>();
    auto* bar = child<QSlider>(tab, "TrackBar2");
    QCOMPARE(bar->value(), 2);
    QCOMPARE(child<QLabel>(tab, "lblMinSubClusterArea")->text(), QStringLiteral("0.7 ha"));
    bar->setValue(3);
    QCOMPARE(win.w->controls.TrackBar2, 3);
    QCOMPARE(child<QLabel>(tab, "lblMinSubClusterArea")->text(), QStringLiteral("0.8 ha"));
    // The division with 0.8 ha is the command's with TrackBar2=3: the same
    // calculation areas with the same removal.
    const rapidjson::Document mine = analysed(*win.w);
    QCOMPARE(mine["clusters"].Size(), command.report["clusters"].Size());
    for (rapidjson::SizeType c = 0; c < mine["clusters"].Size(); ++c) {
      const auto& x = mine["clusters"][c]["calcAreas"];
      const auto& y = command.report["clusters"][c]["calcAreas"];
      QCOMPARE(x.Size(), y.Size());
      for (rapidjson::SizeType a = 0; a < x.Size(); ++a)
        for (const char* key : {"name", "area", "stemCount", "OH", "SI", "alder", "loggingForm", "removal", "kv30"})
          QVERIFY2(x[a][key] == y[a][key], key);
    }
    auto* table = child<QTableWidget>(tab, "sgBerakningsytor");
    std::map<std::string, const rapidjson::Value*> areas;
    for (const auto& c : command.report["clusters"].GetArray())
      if (c["uttBeskr"].GetBool())
        for (const auto& a : c["calcAreas"].GetArray()) areas[a["name"].GetString()] = &a;
    QVERIFY(areas.size() > 1);
    QCOMPARE(static_cast<std::size_t>(table->rowCount()), areas.size() + 1);
    for (int r = 1; r < table->rowCount(); ++r) {
      const auto found = areas.find(table->item(r, 0)->text().toStdString());
      QVERIFY(found != areas.end());
      const auto& a = *found->second;
      QCOMPARE(table->item(r, 1)->text().toDouble(), std::round(100 * a["area"].GetDouble()) / 100);
      QCOMPARE(table->item(r, 2)->text().toInt(), a["stemCount"].GetInt());
      QCOMPARE(table->item(r, 6)->text().toStdString(), std::string(a["SIstr"].GetString()));
      QCOMPARE(table->item(r, 7)->text().toInt(), a["alder"].GetInt());
      QCOMPARE(table->item(r, 8)->text().toStdString(), std::string(a["loggingForm"].GetString()));
    }
    // Back to 2: the division of a fresh opening.
    bar->setValue(2);
    OpenedWindow fresh(*sim_, "areas_fresh");
    QVERIFY(analysed(*win.w) == analysed(*fresh.w));
  }

  void ageAndOwnBasalAreaReachTheAreas() {
    OpenedWindow win(*sim_, "age_win");
    auto* tab = win.tab<CalcAreasTab>();
    auto* age = child<QLineEdit>(tab, "LblEdAlder");
    age->setText(QStringLiteral("63"));
    QTest::keyClick(age, Qt::Key_Return);
    QCOMPARE(win.w->controls.LblEdAlder, std::string("63"));
    auto* table = child<QTableWidget>(tab, "sgBerakningsytor");
    for (int r = 1; r < table->rowCount(); ++r) QCOMPARE(table->item(r, 7)->text(), QStringLiteral("63"));
    // The own basal area is kept within 20..40; an emptied edit unchecks its box.
    auto* own = child<QLineEdit>(tab, "LblEdEgenGy");
    auto* box = child<QCheckBox>(tab, "CBAnvandEgenGy");
    box->click();
    QVERIFY(win.w->controls.CBAnvandEgenGy);
    struct Case {
      const char* typed;
      const char* kept;
      bool checked;
    };
    for (const Case& c : {Case{"55", "40", true}, Case{"12,5", "20", true}, Case{"33", "33", true}, Case{"", "", false}}) {
      own->setText(QString::fromLatin1(c.typed));
      QTest::keyClick(own, Qt::Key_Return);
      QCOMPARE(win.w->controls.LblEdEgenGy, std::string(c.kept));
      QCOMPARE(own->text().toStdString(), std::string(c.kept));
      QCOMPARE(win.w->controls.CBAnvandEgenGy, c.checked);
      QCOMPARE(box->isChecked(), c.checked);
    }
    box->click();  // no basal area typed: the box does not stay checked
    QVERIFY(!win.w->controls.CBAnvandEgenGy);
    QVERIFY(!box->isChecked());
  }

  // ---- exports ----

  void exportsFromTheWindowEqualTheCommands() {
    CommandRun command(*sim_, "exports_cli", {"--inventory", sim_->inventory("exports_cli").string()});
    OpenedWindow win(*sim_, "exports_win", true);
    auto* exports = win.tab<ExportTab>();
    auto* texts = win.tab<TextExportsTab>();
    const fs::path beside = win.w->hprPath;
    QVERIFY(fs::equivalent(beside, sim_->dir.path / "exports_win"));
    QVERIFY(child<QLineEdit>(exports, "LblEdFsName")->text().startsWith(QStringLiteral("Forestand_")));

    child<QPushButton>(exports, "BitBtnExporteraForestand")->click();
    QVERIFY(child<QLabel>(exports, "lblForestandPlace")->text().contains(fromPath(beside)));
    child<QPushButton>(exports, "BtnExporteraPrognosdata")->click();
    QVERIFY(!child<QLabel>(exports, "Label35")->isHidden());
    QVERIFY(child<QLabel>(exports, "lblShapePlace")->text().contains(fromPath(beside)));
    child<QPushButton>(win.tab<StripRoadsTab>(), "BtnExporteraSv")->click();
    // The text files, named as the command names them (it writes all three into one folder).
    const QString object = child<QLineEdit>(texts, "lblEdHprName")->text();
    QVERIFY(!object.isEmpty());
    for (const auto& [edit, suffix] : {std::pair{"LblEdInvTextName", "_inv"}, std::pair{"LblEdStockDataTextName", "_logs"}}) {
      auto* e = child<QLineEdit>(texts, edit);
      e->clear();
      QTest::keyClicks(e, object + QString::fromLatin1(suffix));
    }
    QVERIFY(child<QLabel>(texts, "Label17")->isHidden());
    for (const char* button : {"btnExporteraHpr", "BtnExporteraInv", "BtnExporteraStockData"}) {
      QVERIFY(child<QPushButton>(texts, button)->isEnabled());
      child<QPushButton>(texts, button)->click();
    }
    QVERIFY(!child<QLabel>(texts, "Label17")->isHidden());
    QVERIFY(!child<QLabel>(texts, "Label22")->isHidden());
    QVERIFY(!child<QLabel>(texts, "Label49")->isHidden());
    QVERIFY(child<QLabel>(texts, "lblHprTextPlace")->text().contains(fromPath(beside / (object.toStdString() + ".txt"))));

    // Every file the command wrote, the window wrote beside the production files, the same but for its time stamps.
    const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?([+-]\\d{2}:\\d{2}|Z)?"));
    int compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(command.exportDir)) {
      if (!e.is_regular_file()) continue;
      const fs::path relative = fs::relative(e.path(), command.exportDir);
      const fs::path mine = beside / relative;
      QVERIFY2(fs::exists(mine), relative.string().c_str());
      // Latin-1 keeps every byte, so binary files compare byte for byte.
      QString a = QString::fromLatin1(readAll(e.path())), b = QString::fromLatin1(readAll(mine));
      a.replace(stamp, QStringLiteral("<time>"));
      b.replace(stamp, QStringLiteral("<time>"));
      QVERIFY2(a == b, relative.string().c_str());
      ++compared;
    }
    QVERIFY(compared >= 10);
  }

  void fieldCheckBoxesChooseTheColumns() {
    OpenedWindow win(*sim_, "columns_win");
    auto* texts = win.tab<TextExportsTab>();
    struct Case {
      const char* box;
      bool TStemTextColumns::*field;
      const char* header;
    };
    const Case cases[] = {{"cbInklTrsl", &TStemTextColumns::cbInklTrsl, "Trädslag"},
                          {"cbInklDbh", &TStemTextColumns::cbInklDbh, "DBH (mm)"},
                          {"CbInklKoord", &TStemTextColumns::CbInklKoord, "SWEREF99X (m)"},
                          {"cbInklBio", &TStemTextColumns::cbInklBio, "Bioanpassad"},
                          {"CBInklMaskinRiktn", &TStemTextColumns::CBInklMaskinRiktn, "Maskinriktning"}};
    for (const Case& c : cases) {
      auto* box = child<QCheckBox>(texts, c.box);
      QCOMPARE(box->isChecked(), win.w->stemTextColumns.*(c.field));
      box->click();
      QCOMPARE(box->isChecked(), win.w->stemTextColumns.*(c.field));
      child<QPushButton>(texts, "btnExporteraHpr")->click();
      const std::string file = readAll(win.w->hprPath / (win.w->texts.lblEdHprName + ".txt"));
      const std::string header = file.substr(0, file.find('\r'));
      QCOMPARE(header.find(c.header) != std::string::npos, box->isChecked());
    }
    // Without an inventory its export is not offered.
    QVERIFY(!child<QPushButton>(texts, "BtnExporteraInv")->isEnabled());
  }

  // ---- strip roads and their density ----

  void stripRoadFiguresEqualTheReport() {
    CommandRun command(*sim_, "roads_cli");
    OpenedWindow win(*sim_, "roads_win");
    auto* tab = win.tab<StripRoadsTab>();
    const auto& roads = command.report["stripRoads"];
    QCOMPARE(child<QLabel>(tab, "LblStickvagsareal")->text(), displayText(roads["LblStickvagsareal"].GetString()));
    QCOMPARE(child<QLabel>(tab, "LblSvNyckeltal")->text(), displayText(roads["LblSvNyckeltal"].GetString()));
    QVERIFY(roads["sharePercent"].GetInt() > 0);
    // The chart draws every counted link and every group marker.
    auto* chart = child<ChartView>(tab, "chartStickvagar");
    QCOMPARE(static_cast<int>(chart->drawnLayer(Layer::serStickvagar)->items.size()), roads["segments"].GetInt());
    // The density table: one row per described calculation area, as the report has it.
    auto* table = child<QTableWidget>(tab, "sgTathet");
    std::map<std::string, const rapidjson::Value*> areas;
    for (const auto& c : command.report["clusters"].GetArray())
      if (!c["summary"].GetBool() && c["uttBeskr"].GetBool())
        for (const auto& a : c["calcAreas"].GetArray()) areas[a["name"].GetString()] = &a;
    QCOMPARE(static_cast<std::size_t>(table->rowCount()), areas.size() + 1);
    int withDensity = 0;
    for (int r = 1; r < table->rowCount(); ++r) {
      const auto found = areas.find(table->item(r, 0)->text().toStdString());
      QVERIFY(found != areas.end());
      const auto& a = *found->second;
      if (a["tathetGy"].GetDouble() > 0) {
        ++withDensity;
        QCOMPARE(table->item(r, 1)->text().toDouble(), a["tathetGy"].GetDouble());
        QCOMPARE(table->item(r, 2)->text().toInt(), a["tathetSt"].GetInt());
      } else {
        QVERIFY(table->item(r, 1)->text().isEmpty());
      }
    }
    QVERIFY(withDensity > 0);
  }

  void stripRoadSettingsShowWithTheCodeAndRerunTheDetection() {
    OpenedWindow win(*sim_, "roads_settings");
    auto* tab = win.tab<StripRoadsTab>();
    tab->show();
    auto* lock = child<QLineEdit>(tab, "LblEdLasUppTathet");
    QVERIFY(child<QGroupBox>(tab, "PnlSvInst")->isHidden());
    QVERIFY(child<QGroupBox>(tab, "PnlTathet")->isHidden());
    QTest::keyClicks(lock, QStringLiteral("7319"));
    QVERIFY(!child<QGroupBox>(tab, "PnlSvInst")->isHidden());
    QVERIFY(!child<QGroupBox>(tab, "PnlTathet")->isHidden());
    QTest::keyClick(lock, Qt::Key_Backspace);
    QVERIFY(child<QGroupBox>(tab, "PnlSvInst")->isHidden());
    QTest::keyClicks(lock, QStringLiteral("9"));
    QVERIFY(!child<QGroupBox>(tab, "PnlSvInst")->isHidden());

    struct Case {
      const char* edit;
      const char* typed;
      std::string TChildControls::*field;
      const char* kept;
    };
    const Case cases[] = {
        {"LblEdMinGruppAvst", "45", &TChildControls::LblEdMinGruppAvst, "30"},
        {"LblEdMinGruppAvst", "", &TChildControls::LblEdMinGruppAvst, "7"},
        {"LblEdMaxGruppAvst", "25", &TChildControls::LblEdMaxGruppAvst, "25"},
        {"LblEdStamAvst", "", &TChildControls::LblEdStamAvst, "12"},
        {"lblEdStickvagsbredd", "4,5", &TChildControls::lblEdStickvagsbredd, "4.5"},
        {"lblEdStickvagsbredd", "wide", &TChildControls::lblEdStickvagsbredd, "4.3"},
        {"LblEdNedrePercentil", "", &TChildControls::LblEdNedrePercentil, "0"},
        {"LblEdDelstracka", "40", &TChildControls::LblEdDelstracka, "40"},
    };
    for (const Case& c : cases) {
      auto* edit = child<QLineEdit>(tab, c.edit);
      edit->setText(QString::fromUtf8(c.typed));
      QTest::keyClick(edit, Qt::Key_Return);
      QCOMPARE(win.w->controls.*(c.field), std::string(c.kept));
      QCOMPARE(edit->text().toStdString(), std::string(c.kept));
      QCOMPARE(child<QLabel>(tab, "LblStickvagsareal")->text(), displayText(win.w->stripRoads.LblStickvagsareal));
    }
    QCOMPARE(win.w->stripRoads.stickvagsbredd, 4.3);
    // A larger largest distance between groups links more: the length grows.
    OpenedWindow fresh(*sim_, "roads_settings_fresh");
    QVERIFY(win.w->stripRoads.stickvagslangd != fresh.w->stripRoads.stickvagslangd);
    // The density shown switches between basal area and stems.
    child<QRadioButton>(tab, "RBTathetSt")->click();
    QVERIFY(win.w->controls.RBTathetSt && !win.w->controls.RBTathetGy);
    QVERIFY(win.w->series[Layer::SerTathetSt].active && !win.w->series[Layer::SerTathetGy].active);
  }

  void replayFromFirstToLastLeavesAFreshModel() {
    OpenedWindow fresh(*sim_, "replay_fresh");
    OpenedWindow win(*sim_, "replay_win");
    auto* tab = win.tab<StripRoadsTab>();
    auto* bar = child<QSlider>(tab, "TrackBarStickvagar");
    const int last = win.w->stripRoads.TrackBarStickvagarMax;
    QVERIFY(last > 10);
    QCOMPARE(bar->maximum(), last);
    QCOMPARE(bar->value(), last);
    bar->setValue(0);
    QCOMPARE(win.w->controls.TrackBarStickvagar, 0);
    // Halfway, the roads not yet reached are white.
    bar->setValue(last / 2);
    int white = 0;
    for (const auto& seg : win.w->series[Layer::serStickvagar].items) white += seg.colour == RGB{255, 255, 255};
    QVERIFY(white > 0);
    for (int p = 0; p <= last; ++p) bar->setValue(p);
    QCOMPARE(win.w->controls.TrackBarStickvagar, fresh.w->controls.TrackBarStickvagar);
    for (const Layer name : {Layer::serStickvagar, Layer::serGrupper, Layer::SerExtraGrupper, Layer::serAvverknPosSv}) {
      const auto& a = win.w->series[name].items;
      const auto& b = fresh.w->series[name].items;
      QCOMPARE(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) {
        QVERIFY(a[i].colour == b[i].colour);
        QCOMPARE(a[i].x2, b[i].x2);
        QCOMPARE(a[i].label, b[i].label);
      }
    }
    QCOMPARE(win.w->stripRoads.LblStickvagsareal, fresh.w->stripRoads.LblStickvagsareal);
    QCOMPARE(win.w->stripRoads.stickvagslangd, fresh.w->stripRoads.stickvagslangd);
    QVERIFY(analysed(*win.w) == analysed(*fresh.w));
  }

  // ---- map layers from files ----

  void manualRoadsAreDrawnOnTheStripRoadChartWithTheirLength() {
    OpenedWindow win(*sim_, "manual_roads");
    auto* tab = win.tab<StripRoadsTab>();
    auto* box = child<QCheckBox>(tab, "CbVisaGPSStickvagar");
    QVERIFY(!box->isEnabled());
    // Two walked roads of 100 m each inside the object, far apart.
    const double e = win.w->minY, n = win.w->minX;
    const fs::path base = sim_->dir.path / "walked";
    SHPHandle h = SHPCreate(base.string().c_str(), SHPT_ARC);
    for (double shift : {0.0, 150.0}) {
      double x[] = {e + shift, e + shift}, y[] = {n, n + 100};
      SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
      SHPWriteObject(h, -1, o);
      SHPDestroyObject(o);
    }
    SHPClose(h);
    tab->loadManualRoads({qstr(base.string() + ".shp")});
    auto* chart = child<ChartView>(tab, "chartStickvagar");
    QCOMPARE(chart->drawnLayer(Layer::serManuellaStickvagar)->items.size(), std::size_t{2});
    QVERIFY(box->isEnabled() && box->isChecked());
    auto* label = child<QLabel>(tab, "LblManSv");
    QCOMPARE(label->text(), QString::fromUtf8("Manuellt uppgångna stickvägar:\n200 m"));
    QVERIFY(!label->isHidden());
    box->click();
    QVERIFY(!chart->drawnLayer(Layer::serManuellaStickvagar));
    QVERIFY(label->isHidden());
  }

  // The map image lies under the strip-road map and the machine-direction
  // map too, where its world file places it.
  void theMapImageLiesUnderTheStripRoadAndMachineDirectionMaps() {
    OpenedWindow win(*sim_, "map_image_tabs");
    TChildForm& w = *win.w;
    // One metre per pixel, 200 m beyond the stems on every side, in one blue.
    const double west = w.minY - 200, north = w.maxX + 200;
    QImage image(static_cast<int>(w.maxY - w.minY) + 400, static_cast<int>(w.maxX - w.minX) + 400,
                 QImage::Format_RGB32);
    image.fill(QColor(20, 40, 220));
    const fs::path jpeg = sim_->dir.path / "kartbild.jpg";
    QVERIFY(image.save(qstr(jpeg.string()), "JPG", 95));
    std::ofstream(sim_->dir.path / "kartbild.jgw") << "1\n0\n0\n-1\n" << fixedText(west, 1) << "\n"
                                                   << fixedText(north, 1) << "\n";
    const auto blueAt = [&](ChartView* chart) {
      chart->resize(600, 500);
      const QImage shot = chart->grab().toImage();
      // Inside the image, 100 m south-west of the stems' corner, where no stem lies.
      const QPoint at = chart->toPixel(w.minY - 100, w.minX - 100).toPoint();
      if (!shot.valid(at)) return false;  // off the map without the image's extent
      const QColor c = shot.pixelColor(at);
      return c.blue() > 180 && c.red() < 80 && c.green() < 90;
    };
    auto* roads = child<ChartView>(win.tab<StripRoadsTab>(), "chartStickvagar");
    auto* track = child<ChartView>(win.tab<MachineDirectionTab>(), "chartMaskinriktning");
    QVERIFY(!blueAt(roads) && !blueAt(track));
    QVERIFY(w.LoadMapImage(jpeg));
    refreshAnalysisTabs(&win.tabs);
    QVERIFY(blueAt(roads));
    QVERIFY(blueAt(track));
  }

  void laserDataFromTheWindowEqualTheCommand() {
    // A laser document of 50 m cells over the object's area grid.
    OpenedWindow probe(*sim_, "laser_probe");
    const TChildForm& p = *probe.w;
    const fs::path laser = sim_->dir.path / "laser.xml";
    {
      forestand::tRoot root;
      root.setBoundedBy({p.areaGrid.originEasting() - 100.0, p.areaGrid.originNorthing() - 100.0},
                        {p.areaGridState.areaMaxY + 100.0, p.areaGridState.areaMaxX + 100.0});
      forestand::tFsPlaceShape* place = root.addActivityInventory()->setPlaceShape();
      int k = 0;
      for (double e = p.areaGrid.originEasting() - 50.0; e < p.areaGridState.areaMaxY + 50; e += 50)
        for (double n = p.areaGridState.areaMaxX + 50.0; n > p.areaGrid.originNorthing() - 50; n -= 50, ++k) {
          forestand::tFsPlaceShape* cell = place->addEnclosedPlaceShape();
          cell->setPolygon()->setExterior()->setPosList({{e, n}, {e + 50, n}, {e + 50, n - 50}, {e, n - 50}, {e, n}});
          forestand::tFsObjectPopulation* pop = cell->addObjectPopulation();
          pop->setStandBasalArea(18 + k % 7);
          pop->setWeightedHeight(14 + k % 5);
        }
      root.save(laser);
    }
    CommandRun command(*sim_, "laser_cli", {"--laser", laser.string()});
    testing::WorkspaceFixture fixture;
    KestromProcessor processor;
    fixture.env.processor = &processor;
    AnalysisWindow window(fixture.env);
    window.openFiles(sim_->copy("laser_win"));
    QVERIFY(window.mapTab()->loadLaserData(qstr(laser.string())));
    for (const char* name : {"CBVisaLaser", "CBAnvLaser"}) {
      auto* box = child<QCheckBox>(window.mapTab(), name);
      QVERIFY2(box->isChecked() && box->isEnabled(), name);
    }
    TChildForm& w = window.workspace();
    QVERIFY(w.laserGrid.size() > 4);
    QCOMPARE(static_cast<int>(w.laserGrid.size()), command.report["mapLayers"]["laser"]["cells"].GetInt());
    // The prognosis used the laser heights and basal areas: the window's
    // calculation areas are the command's.
    bool attached = false;
    for (const auto& c : w.clusters)
      for (const auto& a : c.subClusters) attached = attached || a.laserGyHa > 0;
    QVERIFY(attached);
    rapidjson::Document mine(rapidjson::kObjectType);
    mine.Parse(cli::reportJson(w, w.referenceSystem()).c_str());
    // (The summary cluster aside: the command's export sums the prognoses into it.)
    const auto& theirs = command.report["clusters"];
    QCOMPARE(mine["clusters"].Size(), theirs.Size());
    int compared = 0;
    for (rapidjson::SizeType c = 0; c < theirs.Size(); ++c) {
      if (theirs[c]["summary"].GetBool()) continue;
      QVERIFY(mine["clusters"][c] == theirs[c]);
      for (const auto& a : theirs[c]["calcAreas"].GetArray()) compared += a["laserGyHa"].GetDouble() > 0;
    }
    QVERIFY(compared > 0);
  }
};

QTEST_MAIN(TabsTest)
#include "test_tabs.moc"
