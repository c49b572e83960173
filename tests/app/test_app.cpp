// The desktop program's windows: the plot view draws the layers one to one,
// the main window keeps the installation codes and opens objects into
// analysis windows, the message sink never blocks in recording mode.
#include <QAction>
#include <QCheckBox>
#include <QGraphicsItemGroup>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "analysiswindow.h"
#include "common/language.h"
#include "mainwindow.h"
#include "plotview.h"
#include "qsettingsstore.h"
#include "qtmessagesink.h"
#include "settingswindow.h"

using namespace quorvik;
namespace fs = std::filesystem;

Q_DECLARE_METATYPE(quorvik::SeriesKind)

namespace {

TSeries& addSeries(TSeriesSet& set, const std::string& name, SeriesKind kind, int order, bool active, int count) {
  TSeries& s = set[name];
  s.kind = kind;
  s.order = order;
  s.active = active;
  for (int i = 0; i < count; ++i)
    s.items.push_back({10.0 * i, 100.0 + i, 10.0 * i + 5, 105.0 + i, RGB{200, 0, 0}, "L" + std::to_string(i)});
  return s;
}

}  // namespace

class AppTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir settingsDir_;

 private slots:
  void initTestCase() {
    // Keep the user's own installation settings out of reach.
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
  }
  void cleanup() { setLanguageCode(langSwedish); }

  void plotViewDrawsEveryItemOfActiveSeries_data() {
    QTest::addColumn<SeriesKind>("kind");
    QTest::newRow("point") << SeriesKind::Point;
    QTest::newRow("bubble") << SeriesKind::Bubble;
    QTest::newRow("square") << SeriesKind::Square;
    QTest::newRow("line") << SeriesKind::Line;
    QTest::newRow("arrow") << SeriesKind::Arrow;
    QTest::newRow("area") << SeriesKind::Area;
    QTest::newRow("text") << SeriesKind::Text;
  }
  void plotViewDrawsEveryItemOfActiveSeries() {
    QFETCH(SeriesKind, kind);
    TSeriesSet set;
    addSeries(set, "shown", kind, 1, true, 3);
    addSeries(set, "hidden", kind, 0, false, 2);
    addSeries(set, "emptyShown", kind, 2, true, 0);
    PlotView view;
    // Drawn twice: a redraw replaces the layers instead of adding to them.
    view.setSeries(set);
    view.setSeries(set);
    QCOMPARE(view.layers().size(), size_t(2));
    QVERIFY(view.layer("hidden") == nullptr);
    QGraphicsItemGroup* shown = view.layer("shown");
    QVERIFY(shown);
    const auto children = shown->childItems();
    QCOMPARE(children.size(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(children[i]->data(PlotView::ItemIndexKey).toInt(), i);
    QCOMPARE(view.layer("emptyShown")->childItems().size(), 0);
    QCOMPARE(view.scene()->items().size(), 3 + 2);  // the items and their two groups
  }

  void plotViewStacksLayersAndPutsNorthUp() {
    TSeriesSet set;
    TSeries& squares = addSeries(set, "serArealrutor", SeriesKind::Square, 5, true, 0);
    squares.items.push_back({10, 100, 13, 0, RGB{0, 128, 0}, ""});
    squares.items.push_back({10, 0, 13, 0, RGB{0, 128, 0}, ""});
    TSeries& texts = addSeries(set, "SerPrognosText", SeriesKind::Text, 9, true, 0);
    texts.items.push_back({10, 100, 0, 0, RGB{255, 255, 0}, "1.0002"});
    addSeries(set, "serAreal", SeriesKind::Bubble, 7, true, 1);

    PlotView view;
    view.resize(400, 400);
    view.show();
    view.setSeries(set);
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Drawing order: lower order first, stacked bottom to top.
    QCOMPARE(view.layers().size(), size_t(3));
    QCOMPARE(view.layers()[0]->data(PlotView::SeriesNameKey).toString(), QString("serArealrutor"));
    QCOMPARE(view.layers()[1]->data(PlotView::SeriesNameKey).toString(), QString("serAreal"));
    QCOMPARE(view.layers()[2]->data(PlotView::SeriesNameKey).toString(), QString("SerPrognosText"));
    QVERIFY(view.layers()[0]->zValue() < view.layers()[1]->zValue());
    QVERIFY(view.layers()[1]->zValue() < view.layers()[2]->zValue());

    // A square is centred on its position, its side in map units.
    const QRectF north = view.layer("serArealrutor")->childItems()[0]->sceneBoundingRect();
    QCOMPARE(north.center(), PlotView::toScene(10, 100));
    QVERIFY(qAbs(north.width() - 13) < 1.01);  // the cosmetic outline adds at most a pixel
    // North is up on screen, and everything drawn is in view after the fit.
    const QPoint northOnScreen = view.mapFromScene(PlotView::toScene(10, 100));
    const QPoint southOnScreen = view.mapFromScene(PlotView::toScene(10, 0));
    QVERIFY(northOnScreen.y() < southOnScreen.y());
    QVERIFY(view.viewport()->rect().contains(northOnScreen));
    QVERIFY(view.viewport()->rect().contains(southOnScreen));

    auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(view.layer("SerPrognosText")->childItems()[0]);
    QVERIFY(text);
    QCOMPARE(text->text(), QString("1.0002"));
  }

  void messageSinkRecordsInsteadOfShowingBoxes() {
    QStatusBar bar;
    QtMessageSink sink(nullptr, &bar, QtMessageSink::Mode::Recording);
    sink.recorded.answers = {Button::No};
    sink.showMessage("first\rsecond");
    QCOMPARE(sink.ask("Abort?", {Button::Yes, Button::No}), Button::No);
    QCOMPARE(sink.ask("Abort?", {Button::OK, Button::Cancel}), Button::Cancel);  // script used up: the default
    sink.setSplashText("Läser in hpr-fil(er)\noch uppdaterar");
    sink.showSplash();
    sink.setProgress(140);
    QCOMPARE(sink.recorded.messages, std::vector<std::string>{"first\rsecond"});
    QCOMPARE(sink.recorded.questions.size(), size_t(2));
    QCOMPARE(sink.splashLabel()->text(), QString("Läser in hpr-fil(er) och uppdaterar"));
    QVERIFY(!sink.splashLabel()->isHidden());
    QCOMPARE(sink.progressBar()->value(), 100);
    sink.hideSplash();
    sink.hideProgress();
    QVERIFY(sink.splashLabel()->isHidden());
    QVERIFY(sink.progressBar()->isHidden());

    // A dialog closed without one of its buttons gives the safe answer.
    QCOMPARE(fallbackAnswer({Button::OK, Button::Cancel}), Button::Cancel);
    QCOMPARE(fallbackAnswer({Button::Yes, Button::No}), Button::No);
    QCOMPARE(fallbackAnswer({Button::Retry, Button::Ignore}), Button::Ignore);
    QCOMPARE(fallbackAnswer({}), Button::OK);
  }

  void qsettingsStoreKeepsValuesInOtherSettings() {
    {
      QSettingsStore store;
      QVERIFY(!store.read("LanguageCode"));
      QCOMPARE(store.readInt("LanguageCode", 1), 1);
      store.writeInt("LanguageCode", 3);
      store.write("katalogval", "/data/Objekt åäö");
    }
    QSettingsStore again;
    QCOMPARE(again.readInt("LanguageCode", 1), 3);
    QCOMPARE(again.readString("katalogval", ""), std::string("/data/Objekt åäö"));
    QSettings raw("Quillane", "Quorvik");
    QCOMPARE(raw.value("OtherSettings/LanguageCode").toString(), QString("3"));
  }

  void mainWindowMenusSetTheCodesWrittenAtClose_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("languageCode");
    QTest::addColumn<int>("referenceSystemCode");
    const QString lang = "You selected language \"%1\"! Restart application!";
    const QString crs = "You selected coordinate reference system \"%1\"! Restart application!";
    QTest::newRow("Svenska") << "language1" << lang.arg("Svenska") << 1 << 1;
    QTest::newRow("English") << "language2" << lang.arg("English") << 2 << 1;
    QTest::newRow("Norska") << "language3" << lang.arg("Norska") << 3 << 1;
    QTest::newRow("Latvia") << "language4" << lang.arg("Latvian") << 4 << 1;
    QTest::newRow("Finnish") << "language5" << lang.arg("Finnish") << 5 << 1;
    QTest::newRow("SWEREF") << "referenceSystem1" << crs.arg("SweRef99 (incl Norway)") << 1 << 1;
    QTest::newRow("Latvia CRS") << "referenceSystem2" << crs.arg("LKS92_Latvia") << 1 << 2;
    QTest::newRow("Finland CRS") << "referenceSystem3" << crs.arg("ETRS89_Finland") << 1 << 3;
  }
  void mainWindowMenusSetTheCodesWrittenAtClose() {
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(int, languageCode);
    QFETCH(int, referenceSystemCode);
    MemoryStore store;  // without the two values: Swedish and SWEREF 99 TM
    MainWindow window(store);
    window.messageSink().setMode(QtMessageSink::Mode::Recording);
    QCOMPARE(window.languageCode(), 1);
    QCOMPARE(window.findChild<QAction*>("FileOpen1")->text(), QString("Öppna..."));

    QAction* a = window.findChild<QAction*>(action);
    QVERIFY(a);
    a->trigger();
    QCOMPARE(window.messageSink().recorded.messages, std::vector<std::string>{message.toStdString()});
    QVERIFY(!store.read("LanguageCode"));  // written at close, not before
    QVERIFY(window.close());
    QCOMPARE(store.readInt("LanguageCode", 0), languageCode);
    QCOMPARE(store.readInt("ReferenceSystemCode", 0), referenceSystemCode);
  }

  void mainWindowStartsWithTheStoredCodes() {
    MemoryStore store;
    store.writeInt("LanguageCode", 2);
    store.writeInt("ReferenceSystemCode", 3);
    store.write("LblEdKatalogStrl", "abc");
    MainWindow window(store);
    QCOMPARE(languageCode(), 2);
    QCOMPARE(window.findChild<QAction*>("FileOpen1")->text(), QString("Open..."));
    QVERIFY(window.findChild<QAction*>("language2")->isChecked());
    QVERIFY(window.findChild<QAction*>("referenceSystem3")->isChecked());
    // The settings window shows its form: Finland reads aggregated files, texts are shown as stored.
    SettingsWindow* settings = window.settingsWindow();
    QVERIFY(settings);
    auto* aggregated = settings->findChild<QCheckBox*>("chbxAggregatedFile");
    QVERIFY(aggregated->isChecked());
    QVERIFY(!aggregated->isEnabled());
    QCOMPARE(settings->findChild<QLineEdit*>("LblEdKatalogStrl")->text(), QString("abc"));
  }

  void mainWindowOpensFilesIntoOneAnalysisWindow() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fs::path source = fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0201_MaxiXplorer_0310_20170309.hpr";
    const fs::path copy = fs::path(dir.path().toStdString()) / source.filename();
    fs::copy_file(source, copy);

    MemoryStore store;
    MainWindow window(store);
    window.sleep = [](int) {};
    window.messageSink().setMode(QtMessageSink::Mode::Recording);
    QAction* closeAll = window.findChild<QAction*>("CloseAll");
    QVERIFY(!closeAll->isEnabled());

    AnalysisWindow* analysis = window.openFiles({QString::fromStdString(copy.string())});
    QVERIFY(analysis);
    QCOMPARE(window.analysisWindows().size(), 1);
    QCOMPARE(window.mdiArea()->subWindowList().size(), 2);  // the settings window first
    QCOMPARE(analysis->windowTitle(), QString("VO86_2017-03-09"));
    QCOMPARE(window.mdiArea()->activeSubWindow()->widget(), analysis);
    QCOMPARE(window.mdiArea()->activeSubWindow()->windowTitle(), QString("VO86_2017-03-09"));
    const TChildForm& w = analysis->workspace();
    QVERIFY(!w.stems.empty());
    QCOMPARE(analysis->logView()->toPlainText().isEmpty(), w.texts.Memo1.empty());
    QVERIFY(closeAll->isEnabled());
    QVERIFY(!window.messageSink().splashLabel()->isVisible());

    // Close all leaves the settings window alone.
    closeAll->trigger();
    QCOMPARE(window.analysisWindows().size(), 0);
    QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
    QVERIFY(!closeAll->isEnabled());
  }
};

QTEST_MAIN(AppTest)
#include "test_app.moc"
