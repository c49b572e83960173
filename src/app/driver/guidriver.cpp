// quorvik-gui-driver: the desktop program driven from a script, for the
// screenshot scripts and checks of what the program stores.
//
//   quorvik-gui-driver [options] [FILE...]
//
// It starts the program as quorvik-gui does (desktopprogram.h) and takes
// further options: they pick a language or reference system as the dialogs
// would, click controls of the settings window, print the captions, save
// pictures and close the program the ordinary way, so that everything a
// user's session stores is stored. With any of them (the map layers' files
// only go with --map-shots), messages are printed instead of shown in boxes,
// the files named are opened first, and the exit status is 1 when a picture
// could not be taken or written. Without any, it is the program as a user
// runs it.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <cstdio>

#include "analysiswindow.h"
#include "desktopprogram.h"
#include "mainwindow.h"
#include "mapshots.h"
#include "qsettingsstore.h"
#include "settingswindow.h"

namespace {

void printCaptions(quorvik::MainWindow& window) {
  std::printf("caption: %s\n", window.windowTitle().toUtf8().constData());
  for (QAction* a : window.toolBar()->actions())
    std::printf("command %s: %s%s\n", a->objectName().toUtf8().constData(), a->text().toUtf8().constData(),
                a->isVisible() ? "" : " (hidden)");
  if (QTabBar* tabs = window.tabBar())
    for (int i = 0; i < tabs->count(); ++i) std::printf("tab: %s\n", tabs->tabText(i).toUtf8().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  quorvik::setUpDesktopApplication();

  QCommandLineParser parser;
  quorvik::addDesktopArguments(parser);
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Write a picture of the main window to <png> after opening."),
                                      QStringLiteral("png"));
  const QCommandLineOption settingsShot(QStringLiteral("settings-screenshot"),
                                        QStringLiteral("Write a picture of the settings window to <png>."),
                                        QStringLiteral("png"));
  const QCommandLineOption language(QStringLiteral("language"),
                                    QStringLiteral("Choose language <n> (1 Svenska .. 5 Finnish) in the language dialog."),
                                    QStringLiteral("n"));
  const QCommandLineOption reference(QStringLiteral("reference-system"),
                                     QStringLiteral("Choose reference system <n> (1..3) in its dialog."),
                                     QStringLiteral("n"));
  const QCommandLineOption click(QStringLiteral("click"),
                                 QStringLiteral("Click the settings window's control <name> (may be repeated)."),
                                 QStringLiteral("name"));
  const QCommandLineOption captions(QStringLiteral("print-captions"),
                                    QStringLiteral("Print the window caption, the commands and the tabs."));
  const QCommandLineOption quit(QStringLiteral("quit"), QStringLiteral("Close the program when done."));
  // Pictures of the first analysis window's map tab (scripts/screenshots.sh).
  const QCommandLineOption mapShots(QStringLiteral("map-shots"),
                                    QStringLiteral("Write pictures of the map tab into folder <dir>."),
                                    QStringLiteral("dir"));
  const QCommandLineOption mapImage(QStringLiteral("map-image"),
                                    QStringLiteral("With --map-shots: a map image (JPEG with world file) to load."),
                                    QStringLiteral("jpg"));
  const QCommandLineOption boundaries(QStringLiteral("boundaries"),
                                      QStringLiteral("With --map-shots: object boundaries (shapefile) to load."),
                                      QStringLiteral("shp"));
  const QCommandLineOption manualRoads(QStringLiteral("manual-roads"),
                                       QStringLiteral("With --map-shots: strip roads walked with a GPS (shapefile)."),
                                       QStringLiteral("shp"));
  const QCommandLineOption laser(QStringLiteral("laser"),
                                 QStringLiteral("With --map-shots: laser data (Forestand document) to load."),
                                 QStringLiteral("xml"));
  parser.addOptions({screenshot, settingsShot, language, reference, click, captions, quit, mapShots, mapImage,
                     boundaries, manualRoads, laser});
  parser.process(app);
  const QStringList files = parser.positionalArguments();
  const bool scripted = parser.isSet(screenshot) || parser.isSet(settingsShot) || parser.isSet(language) ||
                        parser.isSet(reference) || parser.isSet(click) || parser.isSet(captions) || parser.isSet(quit) ||
                        parser.isSet(mapShots);

  quorvik::QSettingsStore store;
  quorvik::DesktopProgram program(store, scripted);
  quorvik::MainWindow& window = program.window();
  if (!scripted) {
    program.openAtStart(files);
    return QApplication::exec();
  }

  QTimer::singleShot(0, &window, [&] {
    auto& sink = window.messageSink();
    if (!files.isEmpty()) {
      window.chooseFiles = [&files] { return files; };
      window.findChild<QAction*>(QStringLiteral("FileOpen1"))->trigger();
    }
    for (const QString& name : parser.values(click)) {
      auto* b = window.settingsWindow()->findChild<QAbstractButton*>(name);
      if (b)
        b->click();
      else
        std::fprintf(stderr, "quorvik-gui-driver: no control %s\n", name.toUtf8().constData());
    }
    auto pick = [&](const QCommandLineOption& option, const char* action) {
      if (!parser.isSet(option)) return;
      const int position = parser.value(option).toInt() - 1;
      window.choose = [position](const QString&, const QString&, const QStringList&, int) { return position; };
      window.findChild<QAction*>(QString::fromLatin1(action))->trigger();
    };
    pick(language, "Action2");
    pick(reference, "Action5");
    // Let the layout settle and the views fit their contents before the pictures.
    QTimer::singleShot(300, &window, [&] {
      int status = 0;
      for (const auto& m : sink.recorded.messages) std::fprintf(stderr, "message: %s\n", m.c_str());
      if (parser.isSet(captions)) printCaptions(window);
      auto save = [&status](QWidget& w, const QString& file) {
        if (w.grab().save(file)) return;
        std::fprintf(stderr, "quorvik-gui-driver: cannot write %s\n", file.toLocal8Bit().constData());
        status = 1;
      };
      if (parser.isSet(screenshot)) save(window, parser.value(screenshot));
      if (parser.isSet(mapShots)) {
        QString failure;
        if (window.analysisWindows().isEmpty()) {
          failure = QStringLiteral("no analysis window\n");
        } else {
          const size_t before = sink.recorded.messages.size();
          quorvik::saveMapShots(*window.analysisWindows().front(), parser.value(mapShots), parser.value(mapImage),
                                parser.value(boundaries), failure);
          quorvik::saveFileLayerShots(*window.analysisWindows().front(), parser.value(mapShots),
                                      parser.value(manualRoads), parser.value(laser), failure);
          for (size_t k = before; k < sink.recorded.messages.size(); ++k)
            std::fprintf(stderr, "message: %s\n", sink.recorded.messages[k].c_str());
        }
        if (!failure.isEmpty()) {
          std::fprintf(stderr, "quorvik-gui-driver: %s", failure.toLocal8Bit().constData());
          status = 1;
        }
      }
      if (parser.isSet(settingsShot)) {
        // The settings window's tab selected, the whole frame in the picture.
        for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
          if (sub->widget() == window.settingsWindow()) window.mdiArea()->setActiveSubWindow(sub);
        QCoreApplication::processEvents();
        save(window, parser.value(settingsShot));
      }
      window.close();
      QCoreApplication::exit(status);
    });
  });
  return QApplication::exec();
}
