// The desktop program's windows: the plot view draws the layers one to one,
// the main window keeps the installation codes and opens objects into
// analysis windows, the message sink never blocks in recording mode.
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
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
#include <fstream>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolBar>

#include "common/version.h"
#include "analysiswindow.h"
#include "common/language.h"
#include "export/ogi/ogiexport.h"
#include "settings/settingsdocument.h"
#include "mainwindow.h"
#include "plotview.h"
#include "qsettingsstore.h"
#include "qtext.h"
#include "qtmessagesink.h"
#include "settingswindow.h"

using namespace quorvik;
namespace fs = std::filesystem;

// Registering SeriesKind as a metatype lets it serve as a QTest data column and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(quorvik::SeriesKind)

namespace {

// Adds count items to the layer's existing items. Item i runs from (10i, 100+i) to (10i+5, 105+i),
// is red and is labelled "L<i>". For example, count 3 gives items at x 0, 10 and 20. The reference
// is returned so a test can push further items.
TSeries& addSeries(TSeriesSet& set, TLayerKey name, SeriesKind kind, int order, bool active, int count) {
  TSeries& s = set[name];
  s.kind = kind;
  s.order = order;
  s.active = active;
  for (int i = 0; i < count; ++i)
    s.items.push_back({10.0 * i, 100.0 + i, 10.0 * i + 5, 105.0 + i, RGB{200, 0, 0}, "L" + std::to_string(i)});
  return s;
}

// A named child that must exist.
template <typename T>
T* child(const QObject* parent, const char* name) {
  // A missing child stops the whole run through qFatal instead of failing a single check, because
  // every later line would dereference it.
  T* c = parent->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no child %s", name);
  return c;
}

}  // namespace

class AppTest : public QObject {
  Q_OBJECT

 private:
  // The temporary folder lives as long as the test object, so the redirected settings paths stay
  // valid for every test.
  QTemporaryDir settingsDir_;

 private slots:
  void initTestCase() {
    // Keep the user's own installation settings out of reach.
    QVERIFY(settingsDir_.isValid());
    // Both the native and the INI user-scope paths are redirected, so QSettings in either format
    // writes under the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
  }
  // Several tests change the process-wide language. Resetting it to Swedish after each test keeps
  // the following tests' expected texts valid.
  void cleanup() { setLanguageCode(langSwedish); }

  // One row per series kind, so the drawing test below runs once for each of the seven kinds.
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
    // Three layers: one shown with items, one hidden, one shown without items.
    const Layer shownLayer = Layer::serAreal, hiddenLayer = Layer::SerHansyn, emptyLayer = Layer::serArealrutor;
    const auto nameOf = [](Layer l) { return QString::fromStdString(layerName(l)); };
    // The orders 1, 0 and 2 put the hidden layer lowest. Its absence below therefore comes from
    // its inactive flag, not from its place in the stack.
    addSeries(set, shownLayer, kind, 1, true, 3);
    addSeries(set, hiddenLayer, kind, 0, false, 2);
    addSeries(set, emptyLayer, kind, 2, true, 0);
    PlotView view;
    // Drawn twice: a redraw replaces the layers instead of adding to them.
    view.setSeries(set);
    view.setSeries(set);
    // Only the two active layers get groups, and the empty active layer still gets one.
    QCOMPARE(view.layers().size(), size_t(2));
    QVERIFY(view.layer(nameOf(hiddenLayer)) == nullptr);
    QGraphicsItemGroup* shown = view.layer(nameOf(shownLayer));
    QVERIFY(shown);
    const auto children = shown->childItems();
    QCOMPARE(children.size(), 3);
    // Each drawn item carries its index in the series under ItemIndexKey, in item order: 0, 1, 2.
    for (int i = 0; i < 3; ++i) QCOMPARE(children[i]->data(PlotView::ItemIndexKey).toInt(), i);
    QCOMPARE(view.layer(nameOf(emptyLayer))->childItems().size(), 0);
    // Three items plus two groups make 5 scene items. If the second setSeries had added to the
    // first drawing, there would be 10.
    QCOMPARE(view.scene()->items().size(), 3 + 2);  // the items and their two groups
  }

  void plotViewStacksLayersAndPutsNorthUp() {
    TSeriesSet set;
    // The third field of a square item is its side length. The two squares share x = 10 and lie at
    // y = 100 and y = 0, which lets the test check north against south.
    TSeries& squares = addSeries(set, Layer::serArealrutor, SeriesKind::Square, 5, true, 0);
    squares.items.push_back({10, 100, 13, 0, RGB{0, 128, 0}, ""});
    squares.items.push_back({10, 0, 13, 0, RGB{0, 128, 0}, ""});
    TSeries& texts = addSeries(set, Layer::SerPrognosText, SeriesKind::Text, 9, true, 0);
    texts.items.push_back({10, 100, 0, 0, RGB{255, 255, 0}, "1.0002"});
    // The bubble layer's order 7 falls between the squares (5) and the texts (9), so the stacking
    // below checks all three positions.
    addSeries(set, Layer::serAreal, SeriesKind::Bubble, 7, true, 1);

    PlotView view;
    view.resize(400, 400);
    view.show();
    view.setSeries(set);
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Drawing order: lower order first, stacked bottom to top.
    QCOMPARE(view.layers().size(), size_t(3));
    // Layers are listed in ascending order: 5, 7, 9.
    QCOMPARE(view.layers()[0]->data(PlotView::SeriesNameKey).toString(), QString("serArealrutor"));
    QCOMPARE(view.layers()[1]->data(PlotView::SeriesNameKey).toString(), QString("serAreal"));
    QCOMPARE(view.layers()[2]->data(PlotView::SeriesNameKey).toString(), QString("SerPrognosText"));
    QVERIFY(view.layers()[0]->zValue() < view.layers()[1]->zValue());
    QVERIFY(view.layers()[1]->zValue() < view.layers()[2]->zValue());

    // A square is centred on its position, its side in map units.
    const QRectF north = view.layer("serArealrutor")->childItems()[0]->sceneBoundingRect();
    // The square's centre must land where toScene puts its map position (10, 100).
    QCOMPARE(north.center(), PlotView::toScene(10, 100));
    QVERIFY(qAbs(north.width() - 13) < 1.01);  // the cosmetic outline adds at most a pixel
    // North is up on screen, and everything drawn is in view after the fit.
    const QPoint northOnScreen = view.mapFromScene(PlotView::toScene(10, 100));
    const QPoint southOnScreen = view.mapFromScene(PlotView::toScene(10, 0));
    // A smaller screen y is higher up, so the point at y = 100 must appear above the point at y =
    // 0.
    QVERIFY(northOnScreen.y() < southOnScreen.y());
    QVERIFY(view.viewport()->rect().contains(northOnScreen));
    QVERIFY(view.viewport()->rect().contains(southOnScreen));

    auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(view.layer("SerPrognosText")->childItems()[0]);
    QVERIFY(text);
    QCOMPARE(text->text(), QString("1.0002"));
  }

  // Labels never pile up. Three labels name the middle square of a 3 x 3
  // block: the figures of two square layers and a calculation area's text
  // above them. The top layer's label takes the middle; a label below it
  // moves a line up or down while its square has room, and is left out
  // when not. No two drawn labels overlap.
  void plotViewLabelsDoNotPileUp_data() {
    QTest::addColumn<double>("squarePixels");
    QTest::addColumn<QStringList>("middle");  // the labels drawn inside the middle square, top first
    // At 20 pixels per square, only the top label fits in the middle square. At 64 pixels, all
    // three fit, stacked.
    QTest::newRow("small squares: one line each") << 20.0 << QStringList{"1.5"};
    QTest::newRow("large squares: stacked") << 64.0 << QStringList{"1.5", "34", "12"};
  }
  void plotViewLabelsDoNotPileUp() {
    QFETCH(double, squarePixels);
    QFETCH(QStringList, middle);
    TSeriesSet set;
    // A 3 x 3 block of squares with side 10, centred at 0, 10 and 20 on both axes. Both figure
    // layers cover every square, with orders 1 and 2.
    TSeries& actual = addSeries(set, Layer::SerFaktiskaSiffror, SeriesKind::Square, 1, true, 0);
    TSeries& smoothed = addSeries(set, Layer::SerUtjamnadeSiffror, SeriesKind::Square, 2, true, 0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        actual.items.push_back({10.0 * i, 10.0 * j, 10, 0, RGB{0, 160, 0}, "12"});
        smoothed.items.push_back({10.0 * i, 10.0 * j, 10, 0, RGB{0, 200, 0}, "34"});
      }
    // The text layer's order 45 puts it above both figure layers, and it sits on the middle square
    // at (10, 10).
    addSeries(set, Layer::SerPrognosText, SeriesKind::Text, 45, true, 0).items.push_back({10, 10, 0, 0, RGB{255, 255, 0}, "1.5"});
    PlotView view;
    view.resize(400, 400);
    view.show();
    view.setSeries(set);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The scale makes a 10-unit square exactly squarePixels pixels wide, independent of the fit
    // done by setSeries.
    view.setTransform(QTransform::fromScale(squarePixels / 10, squarePixels / 10));
    view.centerOn(PlotView::toScene(10, 10));
    // grab() paints the viewport, so the labels are laid out at the new scale before drawnLabels
    // is read.
    view.viewport()->grab();

    const auto& drawn = view.drawnLabels();
    QVERIFY(!drawn.empty());
    // Every pair of drawn labels is checked, and the failure message names the two that overlap.
    for (std::size_t a = 0; a < drawn.size(); ++a)
      for (std::size_t b = a + 1; b < drawn.size(); ++b)
        QVERIFY2(!drawn[a].rect.intersects(drawn[b].rect),
                 qPrintable(drawn[a].text + QStringLiteral(" over ") + drawn[b].text));
    // The middle square runs from map (5, 15) to (15, 5), converted to viewport pixels. A label
    // counts as inside when its centre is in that rectangle.
    const QRectF square = view.mapFromScene(QRectF(PlotView::toScene(5, 15), PlotView::toScene(15, 5))).boundingRect();
    QStringList inMiddle;
    for (const auto& l : drawn)
      if (square.contains(l.rect.center())) inMiddle << l.text;
    QCOMPARE(inMiddle, middle);
    // Every other square shows the top figure layer.
    int smoothedLabels = 0;
    for (const auto& l : drawn) smoothedLabels += l.series == QLatin1String("SerUtjamnadeSiffror") ? 1 : 0;
    // Each of the 9 squares shows the smoothed figure "34", except the middle one when it has no
    // room below the text. That gives 8 in the small case and 9 in the large one.
    QCOMPARE(smoothedLabels, 9 - (middle.contains(QStringLiteral("34")) ? 0 : 1));
  }

  // A yellow calculation-area label reads on any colour of square: its text
  // has a dark halo, also where the square under it is as light as the text.
  void plotViewTextLabelsHaveADarkHalo_data() {
    // Light square colours where yellow text alone would be hard to read.
    QTest::addColumn<QColor>("square");
    QTest::newRow("yellow square") << QColor(255, 255, 0);
    QTest::newRow("silver square") << QColor(192, 192, 192);
    QTest::newRow("light green square") << QColor(180, 255, 180);
  }
  void plotViewTextLabelsHaveADarkHalo() {
    QFETCH(QColor, square);
    TSeriesSet set;
    // One 100-unit square under the label, so every pixel around the text has the square's colour
    // unless a halo is drawn.
    addSeries(set, Layer::SerPrognos, SeriesKind::Square, 5, true, 0)
        .items.push_back({0, 0, 100, 0, RGB{static_cast<unsigned char>(square.red()),
                                            static_cast<unsigned char>(square.green()),
                                            static_cast<unsigned char>(square.blue())}, ""});
    addSeries(set, Layer::SerPrognosText, SeriesKind::Text, 45, true, 0).items.push_back({0, 0, 0, 0, RGB{255, 255, 0}, "888"});
    PlotView view;
    view.resize(300, 300);
    view.show();
    view.setSeries(set);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage picture = view.viewport()->grab().toImage();
    QCOMPARE(view.drawnLabels().size(), std::size_t{1});
    const QRect label = view.drawnLabels().front().rect.toAlignedRect();
    int dark = 0, yellow = 0;
    // Pixels inside the label's rectangle are counted. Dark means lightness below 60; yellow means
    // red and green above 230 with blue below 40.
    for (int x = label.left(); x <= label.right(); ++x)
      for (int y = label.top(); y <= label.bottom(); ++y) {
        const QColor c = picture.pixelColor(x, y);
        dark += c.lightness() < 60 ? 1 : 0;
        yellow += c.red() > 230 && c.green() > 230 && c.blue() < 40 ? 1 : 0;
      }
    QVERIFY2(dark > 10, "a dark halo around the text");
    QVERIFY2(yellow > 5, "the text itself");
  }

  void messageSinkRecordsInsteadOfShowingBoxes() {
    QStatusBar bar;
    // In recording mode, messages and questions are stored on the sink instead of opening boxes,
    // and answers come from a script.
    QtMessageSink sink(nullptr, &bar, QtMessageSink::Mode::Recording);
    // Scripted answers are used in order. The first ask gets No, and the second, with the script
    // used up, gets the fallback for OK/Cancel, which is Cancel.
    sink.recorded.answers = {Button::No};
    sink.showMessage("first\rsecond");
    QCOMPARE(sink.ask("Abort?", {Button::Yes, Button::No}), Button::No);
    QCOMPARE(sink.ask("Abort?", {Button::OK, Button::Cancel}), Button::Cancel);  // script used up: the default
    sink.setSplashText("Läser in hpr-fil(er)\noch uppdaterar");
    sink.showSplash();
    sink.setProgress(140);
    QCOMPARE(sink.recorded.messages, std::vector<std::string>{"first\rsecond"});
    QCOMPARE(sink.recorded.questions.size(), size_t(2));
    // The newline in the splash text is shown as a space on the one-line label.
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

  // A status longer than the one the splash window was shown with (the sort
  // shows the window, then cuts aggregated files) shows whole.
  void theSplashWindowFitsEachNewStatus_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("next");
    QTest::newRow("cutting after an empty status") << QString() << QString("Delar upp aggregerade hpr-filer");
    QTest::newRow("cutting after a short status") << QString("Flyttar filer")
                                                  << QString("Delar upp aggregerade hpr-fil(er)");
    QTest::newRow("two lines") << QString("Klar")
                               << QString("Konverterar pri-filer,\nläser in hpr-fil(er) och uppdaterar analyser");
  }
  void theSplashWindowFitsEachNewStatus() {
    QFETCH(QString, first);
    QFETCH(QString, next);
    QStatusBar bar;
    QtMessageSink sink(nullptr, &bar, QtMessageSink::Mode::Recording);
    sink.setSplashText(first.toStdString());
    sink.showSplash();
    sink.setSplashText(next.toStdString());
    QLabel* splash = sink.splashLabel();
    QVERIFY(splash->isVisible());
    // The label is checked against its size hint after the text has changed while shown, not only
    // at the first show.
    QVERIFY2(splash->width() >= splash->sizeHint().width(),
             qPrintable(QString("%1 < %2").arg(splash->width()).arg(splash->sizeHint().width())));
    QVERIFY(splash->height() >= splash->sizeHint().height());
    sink.hideSplash();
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
    // Values land in the "OtherSettings" group of the program's QSettings and are stored as text:
    // code 3 reads back as "3".
    QSettings raw("Quillane", "Quorvik");
    QCOMPARE(raw.value("OtherSettings/LanguageCode").toString(), QString("3"));
  }

  void mainWindowDialogsSetTheCodesWrittenAtClose_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("languageCode");
    QTest::addColumn<int>("referenceSystemCode");
    // Action2 is the language command and Action5 the reference-system command. Position is what
    // the choice dialog returns: -1 means nothing was chosen and falls back to English, -2 means
    // cancelled, which leaves both codes and shows no message.
    const QString lang = "You selected language \"%1\"! Restart application!";
    const QString crs = "You selected coordinate reference system \"%1\"! Restart application!";
    QTest::newRow("Svenska") << "Action2" << 0 << lang.arg("Svenska") << 1 << 1;
    QTest::newRow("English") << "Action2" << 1 << lang.arg("English") << 2 << 1;
    QTest::newRow("Norska") << "Action2" << 2 << lang.arg("Norska") << 3 << 1;
    QTest::newRow("Latvia") << "Action2" << 3 << lang.arg("Latvian") << 4 << 1;
    QTest::newRow("Finnish") << "Action2" << 4 << lang.arg("Finnish") << 5 << 1;
    QTest::newRow("nothing chosen") << "Action2" << -1 << lang.arg("English") << 2 << 1;
    QTest::newRow("language cancelled") << "Action2" << -2 << QString() << 1 << 1;
    QTest::newRow("SWEREF") << "Action5" << 0 << crs.arg("SweRef99 (incl Norway)") << 1 << 1;
    QTest::newRow("Latvia CRS") << "Action5" << 1 << crs.arg("LKS92_Latvia") << 1 << 2;
    QTest::newRow("Finland CRS") << "Action5" << 2 << crs.arg("ETRS89_Finland") << 1 << 3;
    QTest::newRow("CRS cancelled") << "Action5" << -2 << QString() << 1 << 1;
  }
  void mainWindowDialogsSetTheCodesWrittenAtClose() {
    QFETCH(QString, action);
    QFETCH(int, position);
    QFETCH(QString, message);
    QFETCH(int, languageCode);
    QFETCH(int, referenceSystemCode);
    // An empty store starts the window with both codes at 1, so every row starts from the same
    // preselection.
    MemoryStore store;  // without the two values: Swedish and SWEREF 99 TM
    MainWindow window(store, {{}, true});
    QCOMPARE(window.languageCode(), 1);
    QCOMPARE(window.findChild<QAction*>("FileOpen1")->text(), QString("Öppna hpr-fil direkt"));
    QStringList offered;
    int preselected = -9;
    // The dialog is replaced by a lambda that records what was offered and preselected, and
    // answers with the row's position.
    window.choose = [&](const QString&, const QString&, const QStringList& items, int current) {
      offered = items;
      preselected = current;
      return position;
    };
    window.findChild<QAction*>(action)->trigger();
    QCOMPARE(preselected, 0);
    // Five languages and three reference systems are offered.
    QCOMPARE(offered.size(), action == "Action2" ? 5 : 3);
    const std::vector<std::string> expected =
        message.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{message.toStdString()};
    QCOMPARE(window.messageSink().recorded.messages, expected);
    QVERIFY(!store.read("LanguageCode"));  // written at close, not before
    // The commands are relabelled at once.
    if (languageCode == 2)
      QCOMPARE(window.findChild<QAction*>("FileOpen1")->text(), QString("Open hpr file directly"));
    QVERIFY(window.close());
    QCOMPARE(store.readInt("LanguageCode", 0), languageCode);
    QCOMPARE(store.readInt("ReferenceSystemCode", 0), referenceSystemCode);
  }

  // Latvian (code 4) uses the English texts. Finnish has its own texts for the first four commands
  // and English for the reference system command.
  void toolBarCommandsFollowTheLanguage_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("languageCommand");
    QTest::addColumn<QString>("tabClose");
    QTest::newRow("sv") << 1
                        << QStringList{"Öppna hpr-fil direkt", "Stäng alla fönster", "Bevaka nytt objekt",
                                       "Sortera pri/hpr", "English", "Referenssystem koordinater"}
                        << "English" << "Stäng";
    QTest::newRow("en") << 2
                        << QStringList{"Open hpr file directly", "Close all files", "Monitor new object", "Sort pri/hpr",
                                       "Svenska", "Coordinate reference system"}
                        << "Svenska" << "Close";
    QTest::newRow("no") << 3
                        << QStringList{"Åpne hpr filer direkte", "Lukk alle faner", "Bevaka nytt objekt",
                                       "Sortere pri/hpr", "Norsk", "Referenssystem koordinater"}
                        << "Norsk" << "Lukk";
    QTest::newRow("lv") << 4
                        << QStringList{"Open hpr file directly", "Close all files", "Monitor new object", "Sort pri/hpr",
                                       "Svenska", "Coordinate reference system"}
                        << "Svenska" << "Close";
    QTest::newRow("fi") << 5
                        << QStringList{"Avaa hpr-tiedosto suoraan", "Sulje kaikki ikkunat", "Tarkastele uutta kohdetta",
                                       "Lajittele pri/hpr", "Finnish", "Coordinate reference system"}
                        << "Finnish" << "Close";
  }
  void toolBarCommandsFollowTheLanguage() {
    QFETCH(int, code);
    QFETCH(QStringList, texts);
    QFETCH(QString, tabClose);
    MemoryStore store;
    store.writeInt("LanguageCode", code);
    MainWindow window(store, {{}, true});
    QStringList shown;
    // The toolbar's action texts, in their toolbar order.
    for (QAction* a : window.toolBar()->actions()) shown << a->text();
    QCOMPARE(shown, texts);
    // The language command's icon text is "Language" in every language, while its text shows the
    // other language to switch to.
    QCOMPARE(window.findChild<QAction*>("Action2")->iconText(), QString("Language"));
    QCOMPARE(window.findChild<QAction*>("Close1")->text(), tabClose);
    QCOMPARE(window.windowTitle(), QString("Quillane Quorvik v") + QString::fromStdString(programFileVersion()));
    // The title's version has three dots, so it has four parts.
    QCOMPARE(window.windowTitle().count('.'), 3);
    QCOMPARE(window.findChild<QAction*>("FileOpen1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // Hidden until an analysis window exists, and until a folder is monitored.
    QVERIFY(!window.findChild<QAction*>("CloseAll")->isVisible());
    QVERIFY(!window.findChild<QAction*>("Action1")->isVisible());
    // The minimum widths of four toolbar buttons.
    const std::pair<const char*, int> widths[] = {{"FileOpen1", 160}, {"CloseAll", 120}, {"Action3", 120}, {"Action2", 100}};
    for (auto [name, width] : widths)
      QCOMPARE(window.toolBar()->widgetForAction(window.findChild<QAction*>(name))->minimumWidth(), width);
  }

  void mainWindowStartsWithTheStoredCodes() {
    MemoryStore store;
    // Code 3 is Finland's reference system. The stored false for AggregatedFile checks that
    // Finland overrides it.
    store.writeInt("LanguageCode", 2);
    store.writeInt("ReferenceSystemCode", 3);
    store.writeBool("AggregatedFile", false);
    store.write("LblEdKatalogStrl", "abc");
    MainWindow window(store, {{}, true});
    QCOMPARE(languageCode(), 2);
    QCOMPARE(window.referenceSystemCode(), 3);
    QCOMPARE(window.findChild<QAction*>("FileOpen1")->text(), QString("Open hpr file directly"));
    // The settings window shows its form: Finland reads aggregated files, texts are shown as stored.
    SettingsWindow* settings = window.settingsWindow();
    QVERIFY(settings);
    auto* aggregated = child<QCheckBox>(settings, "chbxAggregatedFile");
    // Under the Finnish reference system, aggregated files are forced on, the box is disabled, and
    // the store is rewritten with "1".
    QVERIFY(aggregated->isChecked());
    QVERIFY(!aggregated->isEnabled());
    QCOMPARE(store.readString("AggregatedFile", ""), std::string("1"));
    QCOMPARE(child<QLineEdit>(settings, "LblEdKatalogStrl")->text(), QString("abc"));
    auto* sweref = child<QRadioButton>(settings, "RBSWEREF99");
    // The SWEREF radio button is relabelled ETRS89_Finland and stays checked, and RT90 cannot be
    // chosen.
    QCOMPARE(sweref->text(), QString("ETRS89_Finland"));
    QVERIFY(sweref->isChecked());
    QVERIFY(!child<QRadioButton>(settings, "RBRT90")->isEnabled());
  }

  void settingsWindowControlsChangeTheFormAndTheStore() {
    MemoryStore store;
    MainWindow window(store, {{}, true});
    SettingsWindow* s = window.settingsWindow();
    const TSettingsForm& form = window.settingsForm();
    auto& messages = window.messageSink().recorded.messages;
    // The fresh account's defaults.
    QVERIFY(child<QCheckBox>(s, "CBIgnoreraEfter")->isChecked());
    QCOMPARE(child<QLineEdit>(s, "LblEdIgnoreraEfter")->text(), QString("30"));
    QVERIFY(child<QCheckBox>(s, "CBKatalogStrl")->isChecked());
    QCOMPARE(child<QLineEdit>(s, "LblEdKatalogStrl")->text(), QString("300"));
    QVERIFY(child<QRadioButton>(s, "RBSWEREF99")->isChecked());
    QVERIFY(child<QRadioButton>(s, "rdgrpKatalogiseraTyp0")->isChecked());
    QVERIFY(child<QCheckBox>(s, "chbxAgeAlwaysThinning")->isChecked());
    QVERIFY(!child<QCheckBox>(s, "chbxAggregatedFile")->isChecked());
    QVERIFY(!child<QCheckBox>(s, "chkbxCorrectionTreeHeight")->isChecked());
    // The document cannot be chosen here; the monitored folder's open and clear wait for a folder.
    QVERIFY(!child<QPushButton>(s, "bttnSelectSettingsDoc")->isEnabled());
    QVERIFY(!child<QLineEdit>(s, "edSettingsDocName")->isEnabled());
    QVERIFY(!child<QPushButton>(s, "btnOppnaMapp")->isEnabled());
    QVERIFY(!child<QPushButton>(s, "bttnDeleteFolderSelection")->isEnabled());
    for (const char* hidden : {"gbKatalog", "gbAnalys", "gbSkicka"})
      QVERIFY(s->findChild<QGroupBox*>(hidden)->isHidden());

    // Each click changes the settings form at once.
    child<QRadioButton>(s, "RBRT90")->click();
    QVERIFY(form.RBRT90);
    QVERIFY(!form.RBSWEREF99);
    child<QCheckBox>(s, "CBUteslutBransleanpassade")->click();
    QVERIFY(form.CBUteslutBransleanpassade);
    child<QCheckBox>(s, "chbxAgeAlwaysThinning")->click();
    QVERIFY(!form.chbxAgeAlwaysThinning);
    child<QCheckBox>(s, "ChkBxOnlyDomHeightModel")->click();
    QVERIFY(form.ChkBxOnlyDomHeightModel);
    child<QCheckBox>(s, "CBIgnoreraEfter")->click();
    QVERIFY(!form.CBIgnoreraEfter);
    child<QRadioButton>(s, "rdgrpKatalogiseraTyp1")->click();
    QCOMPARE(form.rdgrpKatalogiseraTyp, 1);
    auto* days = child<QLineEdit>(s, "LblEdIgnoreraEfter");
    days->selectAll();
    // The x is rejected and only two digits fit, so "7x45" leaves "74".
    QTest::keyClicks(days, "7x45");  // digits only, at most two
    QCOMPARE(days->text(), QString("74"));
    QCOMPARE(form.LblEdIgnoreraEfter, std::string("74"));
    // None of the clicks above wrote to the store.
    QVERIFY(store.values.empty());  // these are written when an analysis window closes

    // The two boxes that store at once, and ask for a restart.
    child<QCheckBox>(s, "chbxAggregatedFile")->click();
    QVERIFY(form.aggregatedFiles);
    // The aggregated-files box is written at once, as "1", and asks for a restart. The tree-height
    // correction box does the same under its own key.
    QCOMPARE(store.readString("AggregatedFile", ""), std::string("1"));
    child<QCheckBox>(s, "chkbxCorrectionTreeHeight")->click();
    QCOMPARE(store.readString("CorrectionTreeHeightFile", ""), std::string("1"));
    QCOMPARE(messages, (std::vector<std::string>{"Starta om Quorvik!", "Starta om Quorvik!"}));
    // No template files: the default item only, selected; clicking it stores 0.
    auto* item0 = child<QRadioButton>(s, "RadioGrpSelectThinningTemplate0");
    QVERIFY(item0->isChecked());
    QCOMPARE(item0->text(), QString("Ingen mall vald (default)"));
    item0->click();
    QCOMPARE(store.readString("SelectedThinningTemplateIndex", ""), std::string("0"));
  }

  void templatesBesideTheProgramAreListedAndChosen() {
    QTemporaryDir program;
    QTemporaryDir config;
    // XDG_CONFIG_HOME points to a temporary folder, so any per-user configuration written on Linux
    // goes there.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const fs::path folder = fs::path(program.path().toStdString()) / "ThinningTemplates";
    fs::create_directories(folder);
    // Two templates: Tall.XML is complete with the ID "Tallmall", and Gran.xml is cut short. The
    // extensions differ in case.
    std::ofstream(folder / "Tall.XML") << "<BrenvoSettings><ThinningSchedules ID=\"Tallmall\"/></BrenvoSettings>";
    std::ofstream(folder / "Gran.xml") << "<BrenvoSettings><ThinningSch";  // broken
    MemoryStore store;
    // The stored index 2 selects the Tall template. Its ID is read at start-up while index 1 is
    // labelled "Gran".
    store.writeInt("SelectedThinningTemplateIndex", 2);
    {
      MainWindow window(store, {fs::path(program.path().toStdString()), true});
      SettingsWindow* s = window.settingsWindow();
      QCOMPARE(child<QRadioButton>(s, "RadioGrpSelectThinningTemplate1")->text(), QString("Gran"));
      QVERIFY(child<QRadioButton>(s, "RadioGrpSelectThinningTemplate2")->isChecked());
      QCOMPARE(window.settingsForm().inst.gMallID, std::string("Tallmall"));
      // The program's settings document was created beside it, with no complaint but the first start's.
      QVERIFY(fs::exists(fs::path(program.path().toStdString()) / settingsDocumentFileName));
      QCOMPARE(child<QLineEdit>(s, "edSettingsDocName")->text(),
               fromPath(fs::path(program.path().toStdString()) / settingsDocumentFileName));
      // The start-up messages are cleared, so only the restart message from the click below is
      // compared.
      window.messageSink().recorded.messages.clear();
      child<QRadioButton>(s, "RadioGrpSelectThinningTemplate1")->click();
      QCOMPARE(store.readString("SelectedThinningTemplateIndex", ""), std::string("1"));
      QCOMPARE(window.messageSink().recorded.messages, std::vector<std::string>{"Starta om Quorvik!"});
      window.close();
    }
    // The broken template at the next start: reported, the general schedules stay.
    MainWindow again(store, {fs::path(program.path().toStdString()), true});
    // Index 1 (the broken Gran.xml) is now stored. At this start, the template ID falls back to
    // the general default, and a single message names the file.
    QCOMPARE(again.settingsForm().inst.gMallID, defaultInst().gMallID);
    QCOMPARE(again.messageSink().recorded.messages.size(), size_t(1));
    QVERIFY(again.messageSink().recorded.messages[0].find("Gran.xml") != std::string::npos);
    // The variable is unset again, so later tests see the normal configuration location.
    qunsetenv("XDG_CONFIG_HOME");
  }

  void analysisWindowsStartWithTheStoredChoicesAndStoreThemAtClose() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fs::path copy = copyFixture(dir);
    // This test uses the real QSettingsStore, so the program's settings are cleared before and
    // after.
    QSettings("Quillane", "Quorvik").clear();
    QSettingsStore store;
    store.write("TrackBar2", "4");
    store.write("ComboKartlager", "3");
    store.write("RBKva", "0");
    store.write("LblEdStickvagsBredd", "5.5");
    store.write("CBUteslutBransleanpassade", "1");
    {
      MainWindow window(store, {{}, true});
      // The opening's waits are replaced by a no-op, so the test does not pause.
      window.sleep = [](int) {};
      QVERIFY(window.settingsForm().CBUteslutBransleanpassade);
      AnalysisWindow* a = window.openFiles({QString::fromStdString(copy.string())});
      QVERIFY(a);
      const TChildControls& c = a->workspace().controls;
      QCOMPARE(c.TrackBar2, 4);
      QCOMPARE(c.ComboKartlager, 3);
      QVERIFY(!c.RBKvar);
      QCOMPARE(c.lblEdStickvagsbredd, std::string("5.5"));
      a->workspace().controls.ComboKartlager = 1;
      a->workspace().controls.RBKvar = true;
      window.closeAll();
      // Pending deferred deletions are run, so the closed analysis windows are destroyed inside
      // this block before the settings are read.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QSettings raw("Quillane", "Quorvik");
    QCOMPARE(raw.value("OtherSettings/TrackBar2").toString(), QString("2"));
    // ComboKartlager and RBKva come back as the values changed in the window, not the ones stored
    // before. LblEdIgnoreraEfter is written with the settings default 30, though it was never
    // stored.
    QCOMPARE(raw.value("OtherSettings/ComboKartlager").toString(), QString("1"));
    QCOMPARE(raw.value("OtherSettings/RBKva").toString(), QString("1"));
    QCOMPARE(raw.value("OtherSettings/LblEdStickvagsBredd").toString(), QString("5.5"));
    QCOMPARE(raw.value("OtherSettings/CBUteslutBransleanpassade").toString(), QString("1"));
    QCOMPARE(raw.value("OtherSettings/LblEdIgnoreraEfter").toString(), QString("30"));
    raw.clear();
  }

  void tabsAndCloseCommandsSpareTheSettingsWindow() {
    QTemporaryDir dir;
    const fs::path copy = copyFixture(dir);
    MemoryStore store;
    MainWindow window(store, {{}, true});
    window.sleep = [](int) {};
    window.show();
    QAction* closeAll = window.findChild<QAction*>("CloseAll");
    QVERIFY(!closeAll->isVisible());
    for (int i = 0; i < 3; ++i) QVERIFY(window.openFiles({QString::fromStdString(copy.string())}));
    QVERIFY(closeAll->isVisible());
    QTabBar* tabs = window.tabBar();
    QVERIFY(tabs);
    // Four tabs: the settings window first, then the three analysis windows.
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(0), QString("Inställningar"));
    // The analysis tab is titled with the fixture's object: its contract and start date.
    QCOMPARE(tabs->tabText(3), QString("VO86_2017-03-09"));
    QCOMPARE(tabs->currentIndex(), 3);  // the new window's tab is selected

    // A right press selects the tab under the mouse; the menu's close on the settings tab does nothing.
    QTest::mousePress(tabs, Qt::RightButton, {}, tabs->tabRect(0).center());
    QCOMPARE(tabs->currentIndex(), 0);
    window.findChild<QAction*>("Close1")->trigger();
    QCOMPARE(window.mdiArea()->subWindowList().size(), 4);
    QTest::mousePress(tabs, Qt::RightButton, {}, tabs->tabRect(2).center());
    window.findChild<QAction*>("Close1")->trigger();
    // Closing from tab 2 removes one analysis window, leaving two.
    QCOMPARE(window.analysisWindows().size(), 2);

    // Close all leaves only the settings window and hides itself.
    closeAll->trigger();
    QCOMPARE(window.analysisWindows().size(), 0);
    QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
    QVERIFY(!closeAll->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After deferred deletion, the main form keeps a single child.
    QCOMPARE(window.mainForm().children.size(), size_t(1));
  }

  void mainWindowOpensFilesIntoOneAnalysisWindow() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fs::path copy = copyFixture(dir);

    MemoryStore store;
    // This constructor is used without the second argument, so the sink is switched to recording
    // explicitly on the next lines.
    MainWindow window(store);
    window.sleep = [](int) {};
    window.messageSink().setMode(QtMessageSink::Mode::Recording);
    // The file dialog is replaced by a lambda returning the fixture copy.
    window.chooseFiles = [&copy] { return QStringList{QString::fromStdString(copy.string())}; };
    window.findChild<QAction*>("FileOpen1")->trigger();
    QCOMPARE(window.analysisWindows().size(), 1);
    AnalysisWindow* analysis = window.analysisWindows().front();
    QCOMPARE(window.mdiArea()->subWindowList().size(), 2);  // the settings window first
    QCOMPARE(analysis->windowTitle(), QString("VO86_2017-03-09"));
    QCOMPARE(window.mdiArea()->activeSubWindow()->widget(), analysis);
    QCOMPARE(window.mdiArea()->activeSubWindow()->windowTitle(), QString("VO86_2017-03-09"));
    const TChildForm& w = analysis->workspace();
    QVERIFY(!w.stems.empty());
    // The log view is empty exactly when the workspace's log text Memo1 is empty.
    QCOMPARE(analysis->logView()->toPlainText().isEmpty(), w.texts.Memo1.empty());
    QVERIFY(!window.messageSink().splashLabel()->isVisible());
    QVERIFY(window.messageSink().recorded.progress.size() > 0);  // the opening drove the progress bar
    QVERIFY(!window.messageSink().progressBar()->isVisible());
    // A cancelled dialog opens nothing.
    window.chooseFiles = [] { return QStringList{}; };
    window.findChild<QAction*>("FileOpen1")->trigger();
    QCOMPARE(window.analysisWindows().size(), 1);
  }

  // The window comes back as large as it was, and the open command's dialog
  // starts in the folder files were last opened from, after a restart.
  void theWindowsSizeAndTheLastFolderAreKeptAcrossRestarts() {
    MemoryStore store;
    {
      MainWindow window(store, {{}, true});
      // At the first start, no geometry is stored and no folder is remembered.
      QVERIFY(!window.restoreStoredGeometry());
      QCOMPARE(window.lastFileFolder(), QString());
      window.resize(1010, 720);
      window.show();
      QTemporaryDir data;
      const fs::path copy = copyFixture(data);
      window.sleep = [](int) {};
      window.openFiles({QString::fromStdString(copy.string())});
      // Closing stores the window's size and the folder of the opened file, which the second
      // window reads back.
      window.close();
    }
    MainWindow again(store, {{}, true});
    QVERIFY(again.restoreStoredGeometry());
    QCOMPARE(again.size(), QSize(1010, 720));
    QVERIFY(!again.lastFileFolder().isEmpty());
  }

  void sortCommandSortsTheChosenFolder() {
    MemoryStore store;
    MainWindow window(store, {{}, true});
    std::vector<fs::path> sorted;
    // The sorting is replaced by a recorder, so the first part checks only which folder reaches
    // it.
    window.sortFolder = [&](const fs::path& folder) { sorted.push_back(folder); };
    QString asked;
    window.chooseFolder = [&asked](const QString& title) {
      asked = title;
      return QString("/data/incoming");
    };
    window.findChild<QAction*>("Action3")->trigger();
    QCOMPARE(asked, QString("Välj katalog för sortering av pri/hpr"));
    // A cancelled folder dialog returns an empty string, and nothing is sorted. That is why
    // exactly one folder is recorded.
    window.chooseFolder = [](const QString&) { return QString(); };  // cancelled
    window.findChild<QAction*>("Action3")->trigger();
    QCOMPARE(sorted, std::vector<fs::path>{fs::path("/data/incoming")});

    // Unreplaced, the command files the folder's production file into its object's folder.
    QTemporaryDir incoming;
    const fs::path copy = copyFixture(incoming);
    // With no replacement, the command runs the program's own sorting.
    window.sortFolder = nullptr;
    window.chooseFolder = [&incoming](const QString&) { return incoming.path(); };
    window.findChild<QAction*>("Action3")->trigger();
    QVERIFY(!fs::exists(copy));
    bool filed = false;
    // The file counts as filed when some subfolder of the chosen folder, whose name starts with
    // the object's name, holds it.
    for (const auto& e : fs::directory_iterator(incoming.path().toStdString()))
      if (e.is_directory() && e.path().filename().string().rfind("VO86_2017-03-09", 0) == 0)
        filed = fs::exists(e.path() / copy.filename());
    QVERIFY(filed);
  }

  // The messages tab of a window without messages shows one greyed line
  // saying so, in the installation's language, until the first message.
  void theMessagesTabSaysWhenThereAreNone_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("none");
    QTest::newRow("Swedish") << int(langSwedish) << QString("Inga meddelanden.");
    QTest::newRow("English") << int(langEnglish) << QString("No messages.");
    QTest::newRow("Norwegian") << int(langNorwegian) << QString("Ingen meldinger.");
    QTest::newRow("Finnish") << int(langFinnish) << QString("Ei viestejä.");
    // Latvian falls back to the English text.
    QTest::newRow("Latvian") << int(langLatvian) << QString("No messages.");
  }
  void theMessagesTabSaysWhenThereAreNone() {
    QFETCH(int, language);
    QFETCH(QString, none);
    setLanguageCode(language);
    RecordingSink sink;
    MemoryStore store;
    TSettingsForm settings;
    // The settings form is created from the empty store, with 1 passed in, before the window's
    // environment is put together.
    settings.FormCreate(store, 1);
    TWorkspaceEnv env;
    env.sink = &sink;
    env.store = &store;
    env.settings = &settings;
    AnalysisWindow window(env);
    QListWidget* list = window.messageList();
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), none);
    // The placeholder line has no item flags, so it cannot be selected or copied.
    QCOMPARE(list->item(0)->flags(), Qt::NoItemFlags);  // greyed, nothing to select or copy

    window.workspace().messages = {"first\rsecond", "third"};
    window.refresh();
    QCOMPARE(list->count(), 2);
    // A carriage return inside a message is shown as a line break.
    QCOMPARE(list->item(0)->text(), QString("first\nsecond"));
    QCOMPARE(list->item(1)->text(), QString("third"));
  }

  // The settings window's start makes the settings document when the program
  // folder has none: it says so once, then shows the new file's date. A
  // document gone or made again while the program runs shows when the tab
  // is shown again.
  void theSettingsTabShowsTheDocumentOnceItIsMade_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("dated");
    QTest::addColumn<QString>("missing");
    QTest::newRow("Swedish") << int(langSwedish) << QString("Fil-datum: ") << QString("Inställningsfil saknas.");
    QTest::newRow("English") << int(langEnglish) << QString("File date: ") << QString("Settings file not found.");
    QTest::newRow("Norwegian") << int(langNorwegian) << QString("Fil dato: ")
                               << QString("Innstillingsfil ikke funnet");
  }
  void theSettingsTabShowsTheDocumentOnceItIsMade() {
    QFETCH(int, language);
    QFETCH(QString, dated);
    QFETCH(QString, missing);
    QTemporaryDir program, config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    MemoryStore store;
    store.writeInt("LanguageCode", language);
    const fs::path document = fs::path(program.path().toStdString()) / fs::path(settingsDocumentFileName);
    {
      MainWindow window(store, {fs::path(program.path().toStdString()), true});
      auto* label = child<QLabel>(window.settingsWindow(), "Label2");
      QVERIFY(fs::exists(document));
      QVERIFY2(label->text().startsWith(dated), qPrintable(label->text()));
      const auto& messages = window.messageSink().recorded.messages;
      // The missing-document message is recorded when the document is created at start-up.
      QVERIFY(std::find(messages.begin(), messages.end(), missing.toStdString()) != messages.end());

      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      // Removing the document and hiding then showing the tab must update the label to the missing
      // text.
      fs::remove(document);
      window.settingsWindow()->hide();
      window.settingsWindow()->show();
      QCOMPARE(label->text(), missing);
      std::ofstream(document) << "<x/>";
      // Recreating the document is picked up by an explicit refresh, and the label shows a date
      // again.
      window.settingsWindow()->refresh();
      QVERIFY2(label->text().startsWith(dated), qPrintable(label->text()));
    }
    qunsetenv("XDG_CONFIG_HOME");
  }

  // Qt's own buttons speak the chosen language: the standard buttons of a
  // button box (which Debian's Swedish catalogue lacks) and the buttons of
  // Qt's own file dialog. Choosing another language in the program puts
  // the new language's texts in place for the dialogs opened afterwards.
  void qtButtonsSpeakTheChosenLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("open");
    QTest::newRow("Swedish") << int(langSwedish) << QString("OK") << QString("Avbryt") << QString("Öppna");
    QTest::newRow("English") << int(langEnglish) << QString("OK") << QString("Cancel") << QString("Open");
    QTest::newRow("Norwegian") << int(langNorwegian) << QString("OK") << QString("Avbryt") << QString("Åpne");
    // Qt's own Finnish catalogue has the buttons: its texts win over ours.
    QTest::newRow("Finnish") << int(langFinnish) << QString("OK") << QString("Peru") << QString("Avaa");
  }
  void qtButtonsSpeakTheChosenLanguage() {
    QFETCH(int, language);
    QFETCH(QString, ok);
    QFETCH(QString, cancel);
    QFETCH(QString, open);
    // Removes the & that marks a button's mnemonic, so texts compare as displayed.
    auto plain = [](QString t) { return t.remove(QLatin1Char('&')); };
    MemoryStore store;
    // The program starts in English, so the language command below makes a real change for every
    // row.
    store.writeInt("LanguageCode", langEnglish);
    MainWindow window(store, {{}, true});
    // The language command, as the user chooses in its dialog.
    window.choose = [language](const QString&, const QString&, const QStringList&, int) { return language - 1; };
    child<QAction>(&window, "Action2")->trigger();
    QCOMPARE(languageCode(), language);

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(plain(box.button(QDialogButtonBox::Ok)->text()), ok);
    QCOMPARE(plain(box.button(QDialogButtonBox::Cancel)->text()), cancel);

    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    // Qt's own dialog is forced, so its button box exists as a child that the test can inspect.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QStringList texts;
    for (QAbstractButton* b : buttons->buttons()) texts << plain(b->text());
    QVERIFY2(texts.contains(open) && texts.contains(cancel), qPrintable(texts.join(QLatin1Char(','))));

    // Back to English: Qt's own texts again.
    window.choose = [](const QString&, const QString&, const QStringList&, int) { return 1; };
    child<QAction>(&window, "Action2")->trigger();
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    QCOMPARE(plain(english.button(QDialogButtonBox::Cancel)->text()), QString("Cancel"));
  }

  void nothingIsWrittenOutsideTheStoreTheProgramFolderAndTheFilesFolder() {
    QTemporaryDir program, data, config;
    // The configuration folder is redirected, so the listing below can show that nothing was
    // written there.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const fs::path copy = copyFixture(data);
    auto listing = [](const QString& root) {
      std::vector<std::string> out;
      for (const auto& e : fs::recursive_directory_iterator(root.toStdString()))
        out.push_back(fs::relative(e.path(), root.toStdString()).string());
      std::sort(out.begin(), out.end());
      return out;
    };
    MemoryStore store;
    {
      MainWindow window(store, {fs::path(program.path().toStdString()), true});
      window.sleep = [](int) {};
      window.settingsWindow()->findChild<QCheckBox*>("chkbxCorrectionTreeHeight")->click();
      QVERIFY(window.openFiles({QString::fromStdString(copy.string())}));
      window.close();
    }
    // The data folder holds only the copied file, and the program folder holds only the settings
    // document made at start-up.
    QCOMPARE(listing(data.path()), std::vector<std::string>{copy.filename().string()});
    QCOMPARE(listing(program.path()), std::vector<std::string>{fs::path(settingsDocumentFileName).string()});
    QVERIFY(listing(config.path()).empty());
    // The tree-height correction choice and the language code went into the store instead.
    QVERIFY(store.read("CorrectionTreeHeightFile"));
    QVERIFY(store.read("LanguageCode"));
    qunsetenv("XDG_CONFIG_HOME");
  }

 private:
  static fs::path copyFixture(const QTemporaryDir& dir) {
    // QUORVIK_TEST_DATA gives the folder of the test data, from which the fixture production file
    // is taken.
    const fs::path source = fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0201_MaxiXplorer_0310_20170309.hpr";
    const fs::path copy = fs::path(dir.path().toStdString()) / source.filename();
    fs::copy_file(source, copy);
    // Owner write permission is added, so the copy can be moved by the sort and deleted with the
    // temporary folder even when the source is read-only.
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    return copy;
  }
};

// QTEST_MAIN creates the application and runs every private slot of AppTest, with the _data slots
// feeding their rows.
QTEST_MAIN(AppTest)
#include "test_app.moc"
