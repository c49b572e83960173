// quorvik-gui: the desktop program.
//
//   quorvik-gui [FILE...]
//
// Files named on the command line are opened in one analysis window at
// start, as the open command opens the files chosen in its dialog. The
// options that drive the program from a script (pictures, checks of what it
// stores) belong to quorvik-gui-driver (src/app/driver/), which starts the
// program the same way (desktopprogram.h).
#include <QApplication>
#include <QCommandLineParser>

#include "desktopprogram.h"
#include "qsettingsstore.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  quorvik::setUpDesktopApplication();

  QCommandLineParser parser;
  quorvik::addDesktopArguments(parser);
  parser.process(app);

  quorvik::QSettingsStore store;
  quorvik::DesktopProgram program(store, false);
  program.openAtStart(parser.positionalArguments());
  return QApplication::exec();
}
