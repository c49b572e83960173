#pragma once
// The main window: a multi-document frame with a tab row. Its first child is
// the settings window, which is never closed; every opening of files adds an
// analysis window. It owns the installation-wide language and reference
// system codes: read from the installation store at start, written at close.
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/outsidecomponents.h"
#include "qtmessagesink.h"
#include "settings/installationstore.h"
#include "settings/settingsform.h"
#include "settings/tinst.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace quorvik {

class AnalysisWindow;
class SettingsWindow;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The store must outlive the window.
  explicit MainWindow(InstallationStore& store, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Creates one analysis window for these files and runs its opening (what
  // the open command does once its dialog is accepted).
  AnalysisWindow* openFiles(const QStringList& paths);
  QList<AnalysisWindow*> analysisWindows() const;
  SettingsWindow* settingsWindow() const { return settingsWindow_; }
  QMdiArea* mdiArea() const { return mdi_; }
  QtMessageSink& messageSink() { return *sink_; }
  const TSettingsForm& settingsForm() const { return settingsForm_; }
  int languageCode() const { return languageCode_; }
  int referenceSystemCode() const { return referenceSystemCode_; }

  // The waits of an opening; unset, the workspace really waits. Tests make them instant.
  std::function<void(int milliseconds)> sleep;
  // The outside components the openings use (owned by the caller, created
  // once at start); absent, files are read as an installation without them.
  StemCorrectionProcessor* processor = nullptr;
  // The settings document's rules (read once at start); absent, the built-in defaults.
  const TypeDefs::TInst* inst = nullptr;
  PriConverter* priConverter = nullptr;
  AggregatedFileSplitter* splitter = nullptr;

 public slots:
  void fileOpen();
  // Closes every analysis window; the settings window stays.
  void closeAll();
  // Language codes 1 Swedish, 2 English, 3 Norwegian, 4 Latvian, 5 Finnish.
  void selectLanguage(int code);
  // 1 SWEREF 99 TM (also Norway), 2 LKS92_Latvia, 3 ETRS89_Finland.
  void selectReferenceSystem(int code);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void createCommands();
  void setCaptions();
  void updateCommands();

  InstallationStore& store_;
  int languageCode_ = 1;
  int referenceSystemCode_ = 1;
  TSettingsForm settingsForm_;
  QMdiArea* mdi_;
  std::unique_ptr<QtMessageSink> sink_;
  SettingsWindow* settingsWindow_ = nullptr;
  bool opening_ = false;

  QMenu* fileMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QMenu* referenceMenu_ = nullptr;
  QAction* fileOpen_ = nullptr;
  QAction* closeAll_ = nullptr;
  QAction* exit_ = nullptr;
  QList<QAction*> languageActions_;
  QList<QAction*> referenceActions_;
};

}  // namespace quorvik
