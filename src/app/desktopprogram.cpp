#include "desktopprogram.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <clocale>

#include "harvest/chunks.h"
#include "platform/priconverter.h"
#include "platform/stemcorrection.h"
#include "programfolder.h"
#include "qtext.h"

namespace quorvik {

void setUpDesktopApplication() {
  QCoreApplication::setOrganizationName(QStringLiteral("Quillane"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvik"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUORVIK_VERSION));
  // Numbers are written with "." whatever the user's locale: Qt sets the C
  // library's locale from the environment, undo that for numbers, and let
  // Qt's own number texts follow the same rule.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
}

void addDesktopArguments(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("Follow-up of thinnings from harvester production files."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("hpr or pri files to open at start."),
                               QStringLiteral("[files...]"));
}

DesktopProgram::DesktopProgram(InstallationStore& store, bool recordMessages)
    : DesktopProgram(store, MainWindow::Startup{desktopSettingsFolder(), recordMessages}) {}

DesktopProgram::DesktopProgram(InstallationStore& store, const MainWindow::Startup& startup)
    : processor_(std::make_unique<KestromProcessor>()),
      priConverter_(std::make_unique<ClassicPriConverter>()),
      window_(std::make_unique<MainWindow>(store, startup)) {
  splitter_ = std::make_unique<ChunkSplitter>(&window_->messageSink());
  window_->processor = processor_.get();
  window_->priConverter = priConverter_.get();
  window_->splitter = splitter_.get();
  window_->resize(1280, 800);
  window_->restoreStoredGeometry();  // as it was when the program last closed
  window_->show();
}

DesktopProgram::~DesktopProgram() = default;

void DesktopProgram::openAtStart(const QStringList& files) {
  if (files.isEmpty()) return;
  // Named from the folder the program was started in: kept as full paths, so
  // that the open command's dialog starts in their folder whatever folder
  // the program is started from next time.
  QStringList paths;
  for (const QString& f : files) paths << QFileInfo(f).absoluteFilePath();
  MainWindow* window = window_.get();
  QTimer::singleShot(0, window, [window, paths] { window->openFiles(paths); });
}

}  // namespace quorvik
