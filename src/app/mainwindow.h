#pragma once
// The main window: a multi-document frame with a command tool bar, a tab row
// with one tab per child window and a progress bar along the bottom. Its
// first child is the settings window, which the close commands never close;
// every opening of files adds an analysis window. Its model, TMainForm, owns
// the installation-wide language and reference system codes: read from the
// installation store at start, written at close.
#include <QMainWindow>
#include <QStringList>
#include <chrono>
#include <optional>
#include <filesystem>
#include <functional>
#include <memory>

#include "harvest/outsidecomponents.h"
#include "monitor/folderlock.h"
#include "qtmessagesink.h"
#include "settings/installationstore.h"
#include "settings/mainform.h"
#include "settings/settingsdocument.h"
#include "settings/settingsform.h"
#include "settings/tinst.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QTimer;
class QToolBar;

namespace quorvik {

class AnalysisWindow;
class MonitoredFolder;
class SettingsWindow;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  struct Startup {
    // The folder of the settings document and the thinning templates (the
    // program's settings folder, desktopSettingsFolder). Empty: the built-in
    // rules, no document and no templates.
    std::filesystem::path programFolder;
    // Messages are kept instead of shown in boxes (tests, scripted runs).
    bool recordMessages = false;
  };
  // The store must outlive the window.
  explicit MainWindow(InstallationStore& store, QWidget* parent = nullptr);
  MainWindow(InstallationStore& store, const Startup& startup, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Creates one analysis window for these files and runs its opening (what
  // the open command does once its dialog is accepted). The files' folder is
  // where the open command's dialog starts next time, also after a restart.
  AnalysisWindow* openFiles(const QStringList& paths);
  // The window's size, place and maximised state as it was when the program
  // last closed (kept in the store); false when none is stored.
  bool restoreStoredGeometry();
  // The folder the open command's dialog starts in: the last one files were
  // opened from; empty when none is stored.
  QString lastFileFolder() const;
  QList<AnalysisWindow*> analysisWindows() const;
  SettingsWindow* settingsWindow() const { return settingsWindow_; }
  QMdiArea* mdiArea() const { return mdi_; }
  QToolBar* toolBar() const { return toolBar_; }
  QTabBar* tabBar() const;
  QMenu* tabMenu() const { return tabMenu_; }
  QtMessageSink& messageSink() { return *sink_; }
  const TSettingsForm& settingsForm() const { return settingsForm_; }
  TSettingsForm& settingsForm() { return settingsForm_; }
  const TMainForm& mainForm() const { return mainForm_; }
  int languageCode() const { return mainForm_.languageCode; }
  int referenceSystemCode() const { return mainForm_.referenceSystemCode; }

  // The waits of an opening; unset, the workspace really waits. Tests make them instant.
  std::function<void(int milliseconds)> sleep;
  // The dialogs, replaceable for tests and scripted runs. chooseFiles gives
  // the files to open (empty: cancelled); chooseFolder a folder (empty:
  // cancelled); choose the position picked in a list dialog (-1: nothing
  // picked, -2: cancelled).
  std::function<QStringList()> chooseFiles;
  std::function<QString(const QString& title)> chooseFolder;
  std::function<int(const QString& title, const QString& text, const QStringList& items, int current)> choose;
  // Replaces the sort of a folder's production files (tests); unset, the
  // folder is sorted with the installation's choices.
  std::function<void(const std::filesystem::path& folder)> sortFolder;
  // The outside components the openings use (owned by the caller, created
  // once at start); absent, files are read as an installation without them.
  StemCorrectionProcessor* processor = nullptr;
  // The settings document's rules; absent, those the settings window read
  // at start (or the built-in defaults without a program folder).
  const TypeDefs::TInst* inst = nullptr;
  PriConverter* priConverter = nullptr;
  AggregatedFileSplitter* splitter = nullptr;

  // The monitored folder: its model and its timer while monitoring runs
  // (null before), and the folder dialog's start folder for tests.
  MonitoredFolder* monitoredFolder() const { return monitored_.get(); }
  QTimer* monitorTimer() const { return monitorTimer_; }
  std::function<QString(const QString& title, const QString& start)> chooseMonitoredFolder;

 public slots:
  void fileOpen();
  // Closes every analysis window; the settings window stays.
  void closeAll();
  // The tab row's close command for the selected tab.
  void closeOne();
  // The sort command: sorts the production files of a chosen folder.
  void sortFiles();
  // The language and reference system dialogs.
  void languageDialog();
  void referenceSystemDialog();
  // The dialogs' choices (position in the list; -1 nothing chosen).
  void selectLanguage(int position);
  void selectReferenceSystem(int position);

  // The monitored folder. Start monitoring: the stored folder, or (when
  // asked by the button) a chosen one; the timer then catalogues it.
  void btnMarkeraMappClick(bool fromButton);
  // Forget the monitored folder (after a question); monitoring runs on
  // until the program restarts.
  void bttnDeleteFolderSelectionClick();
  // Open the monitored folder in the system's file browser.
  void btnOppnaMappClick();
  // Keep the monitored folder within its size (the timer is held meanwhile).
  void CBKatalogStrlClick();
  // One tick of the monitoring timer: catalogue, then open or refresh the
  // windows of the objects that received files. Ticks never overlap.
  void monitorTimerTick();
  // "Utför nu": catalogue at once (the timer held meanwhile).
  void btnKatalogiseraClick();
  // "Uppdatera nu": read the new files into every monitored object's window.
  void btnUppdAnalysClick();
  // Every open monitored window with files reads them again.
  void refreshMonitoredObjects();
  // The new-object command (Action1): choose an object folder to watch.
  void newMonitoredObject();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createCommands();
  void setCaptions();
  void updateCommands();
  void createSettingsWindow(const Startup& startup);
  void tabMenuRequested(const QPoint& pos);
  void childDestroyed(TMainForm::Handle h);
  void applyMonitorSettings();
  // One cataloguing: files the new files and opens or refreshes the objects' windows.
  void catalogue();
  AnalysisWindow* monitoredWindow(long long objectKey) const;
  AnalysisWindow* openMonitoredObject(const std::filesystem::path& objectFolder, long long objectKey);

  InstallationStore& store_;
  std::filesystem::path programFolder_;  // where an earlier version's folder choice may lie
  TMainForm mainForm_;
  TSettingsForm settingsForm_;
  std::unique_ptr<TSettingsDocument> settingsDocument_;
  QMdiArea* mdi_;
  std::unique_ptr<QtMessageSink> sink_;
  SettingsWindow* settingsWindow_ = nullptr;
  QMdiSubWindow* settingsSub_ = nullptr;
  bool opening_ = false;
  std::unique_ptr<MonitoredFolder> monitored_;
  FolderLock monitorLock_;
  QTimer* monitorTimer_ = nullptr;
  std::optional<std::chrono::system_clock::time_point> lastCatalogue_, lastRefresh_;

  QToolBar* toolBar_ = nullptr;
  QMenu* tabMenu_ = nullptr;
  QAction* tabClose_ = nullptr;
  QAction* fileOpen_ = nullptr;
  QAction* closeAll_ = nullptr;
  QAction* monitor_ = nullptr;
  QAction* sort_ = nullptr;
  QAction* language_ = nullptr;
  QAction* referenceSystem_ = nullptr;
};

// The list dialogs of the language and reference system commands: a text,
// one radio choice per item (the current one preselected), OK and Cancel.
// Returns the position chosen, -1 when OK was pressed with nothing chosen,
// -2 when cancelled.
int chooseFromList(QWidget* parent, const QString& title, const QString& text, const QStringList& items,
                   int current);

}  // namespace quorvik
