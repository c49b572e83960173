// quorvik-gui: the desktop program.
//
//   quorvik-gui [FILE...] [--screenshot PNG]
//
// Files named on the command line are opened in one analysis window at
// start. --screenshot writes a picture of the main window once those files
// are open and quits; messages are then printed instead of shown in boxes.
#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "mainwindow.h"
#include "qtext.h"
#include "harvest/chunks.h"
#include "platform/priconverter.h"
#include "platform/stemcorrection.h"
#include "settings/settingsdocument.h"
#include "qsettingsstore.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Quillane"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvik"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUORVIK_VERSION));
  // Numbers are written with "." whatever the user's locale: Qt sets the C
  // library's locale from the environment, undo that for numbers, and let
  // Qt's own number texts follow the same rule.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Follow-up of thinnings from harvester production files."));
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                QStringLiteral("Write a picture of the main window to <png> after opening, then quit."),
                                QStringLiteral("png"));
  parser.addOption(screenshot);
  parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("hpr or pri files to open at start."),
                               QStringLiteral("[files...]"));
  parser.process(app);
  const QStringList files = parser.positionalArguments();
  const QString shot = parser.value(screenshot);

  quorvik::QSettingsStore store;
  quorvik::MainWindow window(store);
  if (!shot.isEmpty()) window.messageSink().setMode(quorvik::QtMessageSink::Mode::Recording);
  // The outside components and the settings document, once for the program.
  quorvik::KestromProcessor processor;
  window.processor = &processor;
  quorvik::ClassicPriConverter priConverter;
  window.priConverter = &priConverter;
  quorvik::ChunkSplitter splitter(&window.messageSink());
  window.splitter = &splitter;
  quorvik::TSettingsDocument settingsDocument(window.messageSink(),
                                              quorvik::toPath(QCoreApplication::applicationDirPath()));
  const TypeDefs::TInst inst = settingsDocument.ReadSettings();
  window.inst = &inst;
  window.resize(1280, 800);
  window.show();

  QTimer::singleShot(0, &window, [&] {
    if (!files.isEmpty()) window.openFiles(files);
    if (shot.isEmpty()) return;
    // Let the layout settle and the views fit their contents before the picture.
    QTimer::singleShot(300, &window, [&] {
      for (const auto& m : window.messageSink().recorded.messages) std::fprintf(stderr, "message: %s\n", m.c_str());
      const bool saved = window.grab().save(shot);
      if (!saved) std::fprintf(stderr, "quorvik-gui: cannot write %s\n", shot.toLocal8Bit().constData());
      QCoreApplication::exit(saved ? 0 : 1);
    });
  });
  return QApplication::exec();
}
