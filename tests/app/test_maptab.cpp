// The analysis window's map tab: its controls change the workspace as the
// handlers say, the map draws what the layers hold, and the key figures in
// the window are those of the command's report for the same object.
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsItemGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <rapidjson/document.h>
#include <sstream>

#include "analysiswindow.h"
#include "cli.h"
#include "common/language.h"
#include "common/messagesink.h"
#include "mainwindow.h"
#include "maptab.h"
#include "plotview.h"
#include "qtmessagesink.h"
#include "settings/installationstore.h"

using namespace quorvik;
namespace fs = std::filesystem;

namespace {

template <typename T>
T* child(const QObject* parent, const char* name) {
  T* c = parent->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no child %s", name);
  return c;
}

fs::path copyFixture(const QTemporaryDir& dir, const char* name) {
  const fs::path source = fs::path(QUORVIK_TEST_DATA) / "hpr" / name;
  const fs::path copy = fs::path(dir.path().toStdString()) / source.filename();
  fs::copy_file(source, copy);
  fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
  return copy;
}

constexpr const char* fixtureName = "HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr";

}  // namespace

class MapTabTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir settingsDir_;

 private slots:
  void initTestCase() {
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
  }
  void cleanup() { setLanguageCode(langSwedish); }

  // One object opened in the window and by the command: the same key figures.
  void keyFiguresEqualTheCommandsReport() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fs::path copy = copyFixture(dir, fixtureName);

    MemoryStore store;
    MainWindow window(store);
    window.sleep = [](int) {};
    window.messageSink().setMode(QtMessageSink::Mode::Recording);
    AnalysisWindow* a = window.openFiles({QString::fromStdString(copy.string())});
    QVERIFY(a);
    const TChildForm& w = a->workspace();
    QVERIFY(!w.stems.empty());
    MapTab* tab = a->mapTab();
    QCOMPARE(a->pages()->tabText(0), QString("Karta med nyckeltal"));

    const fs::path json = fs::path(dir.path().toStdString()) / "report.json";
    std::ostringstream out, err;
    // The desktop program opens without the stem-correction processor when it has none; the command then too.
    std::vector<std::string> args{"analyse", copy.string(), "--json", json.string(), "--quiet"};
    if (!w.Kestrom) args.push_back("--no-stem-correction");
    const int rc = cli::run(args, out, err, false);
    QVERIFY2(rc == 0, err.str().c_str());
    std::ifstream in(json);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document report;
    report.Parse(text.c_str());
    QVERIFY(!report.HasParseError());
    const auto& key = report["keyFigures"];
    QCOMPARE(child<QLabel>(tab, "lblAreal")->text(), QString::fromUtf8(key["lblAreal"].GetString()));
    QCOMPARE(child<QLabel>(tab, "lblUttag")->text(), QString::fromUtf8(key["lblUttag"].GetString()));
    QVERIFY(!child<QLabel>(tab, "lblAreal")->text().isEmpty());
    // The position quality under the key figures: the report's verdict, in the window's language.
    QCOMPARE(QString::fromUtf8(report["gnss"]["verdict"].GetString()), QString(gnssVerdictKey(w.gnss.object.verdict)));
    QCOMPARE(child<QLabel>(tab, "lblGnss")->text(), QString::fromStdString(gnssSummaryText(w.gnss.object)));
    QVERIFY(child<QLabel>(tab, "lblGnss")->text().startsWith(QString::fromStdString(gnssVerdictText(w.gnss.object.verdict))));

    // All calculation areas in the panel, removal view, as the report shows them.
    if (key.HasMember("removal")) {
      child<QRadioButton>(tab, "RBUttag")->setChecked(true);
      child<QToolButton>(tab, "BtnTotPrognos")->click();
      const auto& removal = key["removal"];
      QCOMPARE(child<QGroupBox>(tab, "GBValdPrognos")->title(), QString::fromUtf8(removal["GBValdPrognos"].GetString()));
      QCOMPARE(child<QLabel>(tab, "LblPrognosBeskr")->text(),
               QString::fromUtf8(removal["LblPrognosBeskr"].GetString()).replace('\r', '\n'));
    }
  }

  // The unit buttons, the volume unit and the layer selector drive the workspace and the map.
  void controlsDriveTheWorkspaceAndTheMap() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fs::path copy = copyFixture(dir, fixtureName);
    MemoryStore store;
    MainWindow window(store);
    window.sleep = [](int) {};
    window.messageSink().setMode(QtMessageSink::Mode::Recording);
    AnalysisWindow* a = window.openFiles({QString::fromStdString(copy.string())});
    QVERIFY(a);
    TChildForm& w = a->workspace();
    MapTab* tab = a->mapTab();
    PlotView* map = tab->map();

    // The unit: stems.
    child<QRadioButton>(tab, "rbSt")->setChecked(true);
    QVERIFY(w.controls.rbSt);
    QVERIFY(child<QLabel>(tab, "lblUttag")->text().endsWith(" st"));
    QCOMPARE(child<QLabel>(tab, "lblUttag")->text(), QString::fromStdString(w.lblUttag));
    // The smoothed figures are drawn, the actual ones not (their boxes at start).
    QVERIFY(map->layer("SerUtjamnadeSiffror"));
    QVERIFY(!map->layer("SerFaktiskaSiffror"));
    const TSeries* smoothed = w.series.find(Layer::SerUtjamnadeSiffror);
    QVERIFY(smoothed && !smoothed->items.empty());
    QCOMPARE(map->layer("SerUtjamnadeSiffror")->childItems().size(), qsizetype(smoothed->items.size()));

    // The hidden groups show only while the access edit holds the code.
    QLineEdit* lasUpp = child<QLineEdit>(tab, "LblEdLasUpp");
    QCOMPARE(lasUpp->echoMode(), QLineEdit::Password);
    child<QToolButton>(tab, "CategoryPanel1")->setChecked(true);
    QVERIFY(child<QGroupBox>(tab, "GroupBox4")->isHidden());
    QTest::keyClicks(lasUpp, "7319");
    QVERIFY(!child<QGroupBox>(tab, "GroupBox4")->isHidden());
    QVERIFY(!child<QWidget>(tab, "Panel12")->isHidden());
    QTest::keyClick(lasUpp, Qt::Key_Backspace);
    QVERIFY(child<QGroupBox>(tab, "GroupBox4")->isHidden());

    // The actual figures' box switches their layer on.
    child<QCheckBox>(tab, "CBVisaFaktiskaSiffror")->setChecked(true);
    QVERIFY(w.mapLayers.CBVisaFaktiskaSiffror);
    QVERIFY(map->layer("SerFaktiskaSiffror"));

    // The layer selector: with the prognosis layers, item 2 checks the calculation areas.
    QComboBox* combo = child<QComboBox>(tab, "ComboKartlager");
    if (w.Kestrom) {
      QCOMPARE(combo->count(), 5);
      combo->setCurrentIndex(2);
      QVERIFY(child<QCheckBox>(tab, "CBVisaBerakningsytor")->isChecked());
      QVERIFY(map->layer("SerPrognos"));
      combo->setCurrentIndex(0);
      QVERIFY(!child<QCheckBox>(tab, "CBVisaBerakningsytor")->isChecked());
      QVERIFY(!map->layer("SerPrognos"));
    } else {
      QCOMPARE(combo->count(), 1);
      QVERIFY(!child<QCheckBox>(tab, "CBVisaBerakningsytor")->isEnabled());
    }
  }

  void everyCaptionFollowsTheLanguage() {
    setLanguageCode(langEnglish);
    MemoryStore store;
    TSettingsForm settings;
    RecordingSink sink;
    TWorkspaceEnv env;
    env.sink = &sink;
    env.store = &store;
    env.settings = &settings;
    AnalysisWindow a(env);
    MapTab* tab = a.mapTab();
    QCOMPARE(a.pages()->tabText(0), QString("Map with key figures"));
    QCOMPARE(child<QRadioButton>(tab, "RBUttag")->text(), QString("Extraction"));
    QCOMPARE(child<QRadioButton>(tab, "rbSt")->text(), QString("no"));
    QCOMPARE(child<QCheckBox>(tab, "cbVisaObjektsgranser")->text(), QString("loaded obejct borders"));
    QCOMPARE(child<QToolButton>(tab, "CategoryPanel1")->text(), QString("Advanced settings"));
    QCOMPARE(child<QComboBox>(tab, "ComboKartlager")->itemText(0), QString("Extraction/area"));
    QCOMPARE(child<QLabel>(tab, "lblGnssCaption")->text(), QString("Positions (GNSS):"));
    QCOMPARE(child<QLabel>(tab, "lblGnss")->text(), QString());  // nothing read yet
  }
};

QTEST_MAIN(MapTabTest)
#include "test_maptab.moc"
