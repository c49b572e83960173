#pragma once
// The start of the desktop program, one function for the program a user runs
// (quorvik-gui) and for the driver that scripts it for pictures and checks
// (quorvik-gui-driver), so that the two start alike: the application's names
// (which place the installation settings), numbers written with ".", the
// command line's common part, and the main window with the outside
// components its openings use. The main window installs the translations of
// the stored language itself.
#include <QString>
#include <QStringList>
#include <memory>

#include "mainwindow.h"

class QCommandLineParser;

namespace quorvik {

class ChunkSplitter;
class ClassicPriConverter;
class KestromProcessor;

// The application's names and version, and numbers written with "." whatever
// the user's locale. Called once, right after the QApplication is made.
void setUpDesktopApplication();

// The command line's part both programs share: the description, help,
// version and the production files to open at start.
void addDesktopArguments(QCommandLineParser& parser);

// The main window as the program starts: the outside components created once
// for the program, the window sized and placed as it was when the program
// last closed, shown.
class DesktopProgram {
 public:
  // The store must outlive the program. The program folder is the folder of
  // the program file; messages are kept instead of shown in boxes when
  // `recordMessages` (a scripted run).
  DesktopProgram(InstallationStore& store, bool recordMessages);
  DesktopProgram(InstallationStore& store, const MainWindow::Startup& startup);
  ~DesktopProgram();
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  MainWindow& window() { return *window_; }

  // Opens the files named on the command line (relative to the current
  // folder) in one analysis window once the event loop runs, as the open
  // command does with the files chosen in its dialog; nothing when the list
  // is empty.
  void openAtStart(const QStringList& files);

 private:
  // Declared before the window, so that they outlive it.
  std::unique_ptr<KestromProcessor> processor_;
  std::unique_ptr<ClassicPriConverter> priConverter_;
  std::unique_ptr<ChunkSplitter> splitter_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace quorvik
