/*
 * Builds the desktop program's main window: a tabbed MDI area holding the settings window and one
 * analysis window per opened set of files, a tool bar of commands, and the monitoring of a folder
 * for new files. The window-level state, such as the children, the language, the reference system
 * and which commands are visible, lives in mainForm_, while the settings live in settingsForm_.
 * mainForm_ knows each sub-window by a handle made from its address and is told of each child
 * created and destroyed. Every opening goes through openFiles, and the opening_ flag holds off a
 * second opening, the timer work and closing while one runs. Monitoring starts at most once per
 * run, locks its folder, and a 10-second timer catalogues new files and refreshes the open
 * monitored objects.
 */
#include "mainwindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <map>

#include "programfolder.h"
#include "analysiswindow.h"
#include "common/language.h"
#include "common/numtext.h"
#include "common/version.h"
#include "export/ogi/ogiexport.h"
#include "harvest/sortfolder.h"
#include "icons.h"
#include "monitor/monitoredfolder.h"
#include "monitor/monitoredobject.h"
#include "monitor/sizelimit.h"
#include "qtext.h"
#include "qttranslations.h"
#include "settingswindow.h"

namespace quorvik {

namespace {

// The settings window's frame: the close commands never close it.
class ProtectedSubWindow : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;

 protected:
  // Ignoring every close event keeps the settings window in the area whatever closeAll and
  // closeOne do.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// A sub-window's address is its handle for mainForm_. In this file, handles are only compared with
// one another.
TMainForm::Handle handleOf(const QMdiSubWindow* sub) { return reinterpret_cast<TMainForm::Handle>(sub); }

QStringList qlist(const std::vector<std::string>& items) {
  QStringList out;
  for (const auto& s : items) out << qstr(s);
  return out;
}

}  // namespace

// Returns the checked button's id, which is the item's index, or -2 when the dialog is cancelled.
// When `current` is out of range, no button starts checked and accepting gives the -1 that
// checkedId returns.
int chooseFromList(QWidget* parent, const QString& title, const QString& text, const QStringList& items,
                   int current) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(text));
  auto* group = new QButtonGroup(&dialog);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i]);
    b->setChecked(i == current);
    group->addButton(b, i);
    layout->addWidget(b);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return -2;
  return group->checkedId();
}

// Delegates to the full constructor with a default Startup.
MainWindow::MainWindow(InstallationStore& store, QWidget* parent) : MainWindow(store, Startup{}, parent) {}

MainWindow::MainWindow(InstallationStore& store, const Startup& startup, QWidget* parent)
    : QMainWindow(parent), store_(store), programFolder_(startup.programFolder), mdi_(new QMdiArea(this)) {
  setWindowIcon(applicationIcon(false));
  // When the startup asks for recording, the sink records messages instead of showing them in
  // boxes.
  sink_ = std::make_unique<QtMessageSink>(this, statusBar(), startup.recordMessages
                                                                 ? QtMessageSink::Mode::Recording
                                                                 : QtMessageSink::Mode::Interactive);
  // mainForm_ is created first, because the translations, the caption and setCaptions all read its
  // language.
  mainForm_.FormCreate(store_, *sink_);
  // Qt's own buttons and dialogs speak the installation's language.
  installQtTranslations(mainForm_.languageCode);

  setWindowTitle(qstr(TMainForm::Caption(programFileVersion())));
  mdi_->setViewMode(QMdiArea::TabbedView);
  mdi_->setDocumentMode(true);
  mdi_->setTabsMovable(true);
  setCentralWidget(mdi_);

  // The commands must exist before setCaptions gives them their texts. The tab bar is looked up
  // only after the settings window has been added to the area.
  createCommands();
  setCaptions();
  createSettingsWindow(startup);
  if (QTabBar* tabs = tabBar()) {
    tabs->installEventFilter(this);
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs, &QWidget::customContextMenuRequested, this, &MainWindow::tabMenuRequested);
  }
  // Sets the commands' visibility and the icon from mainForm_'s state.
  updateCommands();
  // The settings window starts the monitoring of a stored folder.
  btnMarkeraMappClick(false);
}

// The timer is stopped first, so that no tick runs while the window is taken apart.
MainWindow::~MainWindow() {
  if (monitorTimer_) monitorTimer_->stop();
  // The workspaces use this window's sink, store and settings: they go first
  // (each writes the installation settings as it closes), also those closed
  // but not yet deleted, and without telling this window.
  for (QMdiSubWindow* sub : mdi_->findChildren<QMdiSubWindow*>()) {
    // Disconnecting first keeps each sub-window's destroyed signal from calling childDestroyed on
    // this window as it is deleted.
    disconnect(sub, nullptr, this, nullptr);
    delete sub;
  }
}

void MainWindow::createSettingsWindow(const Startup& startup) {
  // With no program folder, the settings come from the store alone. Otherwise a settings document
  // in that folder is made and handed on, together with the folder of thinning templates.
  if (startup.programFolder.empty()) {
    settingsForm_.FormCreate(store_, mainForm_.referenceSystemCode);
    settingsForm_.SetMessageSink(sink_.get());
  } else {
    settingsDocument_ = std::make_unique<TSettingsDocument>(*sink_, startup.programFolder);
    TSettingsForm::TStart start;
    start.sink = sink_.get();
    start.settingsDocument = settingsDocument_->defaultPath();
    start.templateFolder = thinningTemplateFolder(startup.programFolder);
    start.document = settingsDocument_.get();
    settingsForm_.FormCreate(store_, mainForm_.referenceSystemCode, start);
  }
  settingsWindow_ = new SettingsWindow(settingsForm_);
  // The settings window's buttons reach the monitoring handlers of this window through these
  // callbacks.
  settingsWindow_->onChooseFolder = [this] { btnMarkeraMappClick(true); };
  settingsWindow_->onForgetFolder = [this] { bttnDeleteFolderSelectionClick(); };
  settingsWindow_->onOpenFolder = [this] { btnOppnaMappClick(); };
  settingsWindow_->onSizeLimit = [this] { CBKatalogStrlClick(); };
  settingsWindow_->onCatalogueNow = [this] { btnKatalogiseraClick(); };
  settingsWindow_->onRefreshNow = [this] { btnUppdAnalysClick(); };
  auto* sub = new ProtectedSubWindow;
  sub->setWidget(settingsWindow_);
  sub->setWindowTitle(settingsWindow_->windowTitle());
  sub->setWindowIcon(windowIcon());
  mdi_->addSubWindow(sub);
  sub->showMaximized();
  // The sub-window is kept so that the activation handler can recognise the settings tab.
  settingsSub_ = sub;
  // The settings document may have been made since the tab was last shown.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* activated) {
    if (activated && activated == settingsSub_) settingsWindow_->showDocumentDate();
  });
  // The settings frame is marked protected before it is announced to mainForm_ as a child.
  mainForm_.SetProtectedChild(handleOf(sub));
  mainForm_.ChildCreated(handleOf(sub));
}

void MainWindow::createCommands() {
  toolBar_ = addToolBar(QStringLiteral("ToolBar1"));
  toolBar_->setObjectName(QStringLiteral("ToolBar1"));
  toolBar_->setMovable(false);
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toolBar_->setIconSize(QSize(24, 24));

  // Each command gets its icon, an object name by which scripts find it, its handler and, when
  // `width` is positive, a minimum button width. Its text is left empty until setCaptions.
  auto add = [this](const char* name, CommandIcon icon, int width, void (MainWindow::*slot)()) {
    QAction* a = toolBar_->addAction(commandIcon(icon), QString());
    a->setObjectName(QString::fromLatin1(name));
    if (slot) connect(a, &QAction::triggered, this, slot);
    if (width > 0)
      if (QWidget* button = toolBar_->widgetForAction(a)) button->setMinimumWidth(width);
    return a;
  };
  fileOpen_ = add("FileOpen1", CommandIcon::Open, 160, &MainWindow::fileOpen);
  fileOpen_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  closeAll_ = add("CloseAll", CommandIcon::CloseAll, 120, &MainWindow::closeAll);
  monitor_ = add("Action1", CommandIcon::Monitor, 0, &MainWindow::newMonitoredObject);
  sort_ = add("Action3", CommandIcon::Sort, 120, &MainWindow::sortFiles);
  language_ = add("Action2", CommandIcon::Language, 100, &MainWindow::languageDialog);
  referenceSystem_ = add("Action5", CommandIcon::ReferenceSystem, 0, &MainWindow::referenceSystemDialog);

  tabMenu_ = new QMenu(this);
  tabMenu_->setObjectName(QStringLiteral("PopupMenu1"));
  // The menu's command closes the active sub-window, which eventFilter has made the clicked tab.
  tabClose_ = tabMenu_->addAction(QString(), this, &MainWindow::closeOne);
  tabClose_->setObjectName(QStringLiteral("Close1"));
}

void MainWindow::setCaptions() {
  fileOpen_->setText(qsel("Öppna hpr-fil direkt", "Open hpr file directly", "Åpne hpr filer direkte", "",
                          "Avaa hpr-tiedosto suoraan"));
  closeAll_->setText(qsel("Stäng alla fönster", "Close all files", "Lukk alle faner", "", "Sulje kaikki ikkunat"));
  monitor_->setText(qsel("Bevaka nytt objekt", "Monitor new object", "Bevaka nytt objekt", "",
                         "Tarkastele uutta kohdetta"));
  sort_->setText(qsel("Sortera pri/hpr", "Sort pri/hpr", "Sortere pri/hpr", "", "Lajittele pri/hpr"));
  // The command names a language to switch to; its button reads "Language".
  language_->setText(qstr(mainForm_.LanguageCaption()));
  language_->setIconText(QStringLiteral("Language"));
  referenceSystem_->setText(qsel("Referenssystem koordinater", "Coordinate reference system",
                                 "Referenssystem koordinater", "", "F"));
  tabClose_->setText(qsel("Stäng", "Close", "Lukk", "", "F"));
}

void MainWindow::updateCommands() {
  // The application icon turns green while the monitor command is visible.
  closeAll_->setVisible(mainForm_.CloseAllVisible);
  monitor_->setVisible(mainForm_.Action1Visible);
  setWindowIcon(applicationIcon(mainForm_.Action1Visible));
}

// Finds the MDI area's first QTabBar child; the result is null when there is none.
QTabBar* MainWindow::tabBar() const { return mdi_->findChild<QTabBar*>(); }

void MainWindow::fileOpen() {
  QStringList paths;
  // When chooseFiles is set, it replaces the dialog.
  if (chooseFiles) {
    paths = chooseFiles();
  } else {
    QFileDialog dialog(this, qsel("Välj hpr-fil", "Choose hpr file", "Velg hpr fil", "", "F"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (const QString start = lastFileFolder(); !start.isEmpty()) dialog.setDirectory(start);
    dialog.setNameFilters({QStringLiteral("hpr-filer (*.hpr)"), QStringLiteral("pri-filer (*.pri)")});
    if (dialog.exec() == QDialog::Accepted) paths = dialog.selectedFiles();
  }
  // A cancelled dialog leaves `paths` empty, and nothing is opened.
  if (!paths.isEmpty()) openFiles(paths);
}

namespace {

constexpr const char* kGeometryKey = "MainWindowGeometry";
constexpr const char* kFileFolderKey = "LastFileFolder";

}  // namespace

// The geometry is stored as base64. The function returns false when nothing is stored, the text is
// empty or restoreGeometry rejects the data.
bool MainWindow::restoreStoredGeometry() {
  const auto stored = store_.read(kGeometryKey);
  if (!stored || stored->empty()) return false;
  return restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*stored)));
}

QString MainWindow::lastFileFolder() const {
  const auto stored = store_.read(kFileFolderKey);
  return stored ? QString::fromStdString(*stored) : QString();
}

AnalysisWindow* MainWindow::openFiles(const QStringList& paths) {
  // With no paths, or while an opening runs, nothing opens and null is returned, so a nested open
  // request is dropped.
  if (paths.isEmpty() || opening_) return nullptr;
  // The first file's folder is stored as the start folder for the next open dialog.
  store_.write(kFileFolderKey, toPath(paths.front()).parent_path().string());
  TWorkspaceEnv env;
  env.sink = sink_.get();
  env.store = &store_;
  env.settings = &settingsForm_;
  env.referenceSystemCode = mainForm_.referenceSystemCode;
  env.programFolder = desktopSettingsFolder();
  env.sleep = sleep;
  env.processor = processor;
  // The `inst` hook comes first; otherwise the settings form's inst is used when it has loaded,
  // else none.
  env.inst = inst ? inst : (settingsForm_.instLoaded ? &settingsForm_.inst : nullptr);
  env.priConverter = priConverter;
  env.splitter = splitter;
  env.storedWindowSettings = true;

  auto* window = new AnalysisWindow(env);
  auto* sub = mdi_->addSubWindow(window);
  // A closed sub-window is deleted. Its destroyed signal then tells mainForm_ through
  // childDestroyed.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowIcon(windowIcon());
  const TMainForm::Handle h = handleOf(sub);
  connect(sub, &QObject::destroyed, this, [this, h] { childDestroyed(h); });
  sub->showMaximized();
  mdi_->setActiveSubWindow(sub);

  std::vector<std::filesystem::path> files;
  files.reserve(static_cast<size_t>(paths.size()));
  for (const QString& p : paths) files.push_back(toPath(p));

  // A monitored object remembers its map layers' files in its folder.
  if (mainForm_.monitoredObjectKey > 0 && !files.empty()) window->workspace().layerFolder = files.front().parent_path();
  // The flag stays set while the files are read, so timer ticks, closing and further openings
  // wait.
  opening_ = true;
  window->openFiles(files);
  opening_ = false;
  // The tab carries the window's final caption.
  sub->setWindowTitle(window->windowTitle());
  // mainForm_ is told of the child only after its files are read.
  mainForm_.ChildCreated(h);
  // The new sub-window is made active again after the opening.
  mdi_->setActiveSubWindow(sub);
  updateCommands();
  return window;
}

void MainWindow::childDestroyed(TMainForm::Handle h) {
  mainForm_.ChildDestroyed(h);
  updateCommands();
}

// Only sub-windows holding an AnalysisWindow are listed, so the settings window is left out. The
// order is that of subWindowList.
QList<AnalysisWindow*> MainWindow::analysisWindows() const {
  QList<AnalysisWindow*> out;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (auto* w = qobject_cast<AnalysisWindow*>(sub->widget())) out.append(w);
  return out;
}

void MainWindow::closeAll() {
  // mainForm_ decides which handles to close, and only the sub-windows with those handles are
  // closed.
  const auto handles = mainForm_.CloseAll();
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (std::find(handles.begin(), handles.end(), handleOf(sub)) != handles.end())
      sub->close();  // leaves the area at once, deleted later
  updateCommands();
}

void MainWindow::closeOne() {
  QMdiSubWindow* sub = mdi_->activeSubWindow();
  // When mainForm_.CloseOne returns 0, the sub-window stays open.
  if (!sub || mainForm_.CloseOne(handleOf(sub)) == 0) return;
  sub->close();
}

void MainWindow::tabMenuRequested(const QPoint& pos) {
  QTabBar* tabs = tabBar();
  // The menu opens only over a tab, not over the empty part of the tab row.
  if (!tabs || tabs->tabAt(pos) < 0) return;
  tabMenu_->popup(tabs->mapToGlobal(pos));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A right press on the tab row first selects the tab under the mouse, so
  // that the context menu acts on it.
  if (watched == tabBar() && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::RightButton) {
      const int index = tabBar()->tabAt(me->position().toPoint());
      if (index >= 0) tabBar()->setCurrentIndex(index);
    }
  }
  // The press is still passed on, so the tab bar handles it as usual.
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::sortFiles() {
  const QString title = qsel("Välj katalog för sortering av pri/hpr", "Select folder for sorting of pri/hpr",
                             "Välj katalog för sortering av pri/hpr", "Select folder for sorting of pri/hpr",
                             "Select folder for sorting of pri/hpr");
  // A hook replaces the dialog when set. An empty result means cancel, and nothing is sorted.
  const QString folder = chooseFolder ? chooseFolder(title) : QFileDialog::getExistingDirectory(this, title);
  if (folder.isEmpty()) return;
  // When sortFolder is set, it does all the sorting and the installation's options are not read.
  if (sortFolder) {
    sortFolder(toPath(folder));
    return;
  }
  // The installation's choices: aggregated files cut first, object folders
  // by contract number alone or with the start date.
  SortOptions options;
  options.aggregatedFiles = settingsForm_.aggregatedFiles;
  // Only the value 1 of rdgrpKatalogiseraTyp selects folders by contract number alone.
  options.contractOnly = settingsForm_.rdgrpKatalogiseraTyp == 1;
  options.converter = priConverter;
  options.processor = processor;
  options.processorSettings = desktopSettingsFolder() / stemCorrectionSettingsFile;
  SortFolder(toPath(folder), options, *sink_);
}

// ---- the monitored folder -----------------------------------------------------

void MainWindow::btnMarkeraMappClick(bool fromButton) {
  if (monitored_) return;  // one monitored folder per run
  // startMonitoring asks for a folder through this callback, which tries chooseMonitoredFolder,
  // then chooseFolder, then a dialog. A cancelled choice becomes an empty string.
  MonitorStart start = startMonitoring(store_, fromButton, [this](const std::string& title) {
    const QString chosen = chooseMonitoredFolder ? chooseMonitoredFolder(qstr(title), QString())
                           : chooseFolder        ? chooseFolder(qstr(title))
                                                 : QFileDialog::getExistingDirectory(this, qstr(title));
    return chosen.isEmpty() ? std::string() : toPath(chosen).string();
  }, programFolder_);
  // The messages are shown even when no folder came out.
  for (const auto& m : start.messages) sink_->showMessage(m);
  // katalogval is set even to an empty folder, and monitoring then stops here.
  settingsForm_.katalogval = start.folder;
  if (start.folder.empty()) return;

  // One monitoring per folder: a watch service on it keeps the desktop program out.
  if (const FileResult locked = monitorLock_.acquire(start.folder); !locked) {
    sink_->showMessage(sel("Katalogen bevakas redan av ett annat program: ",
                           "The folder is monitored by another program already: ",
                           "Mappen overvåkes allerede av et annet program: ",
                           "The folder is monitored by another program already: ",
                           "The folder is monitored by another program already: ") +
                       locked.reason);
    // Without the lock, no MonitoredFolder is made, and a later call can try again.
    return;
  }
  MonitorSettings settings;
  settings.folder = start.folder;
  settings.converter = priConverter;
  settings.processor = processor;
  settings.processorSettings = desktopSettingsFolder() / stemCorrectionSettingsFile;
  monitored_ = std::make_unique<MonitoredFolder>(settings, *sink_);
  // The settings are applied only after the MonitoredFolder exists, because applyMonitorSettings
  // writes into its settings.
  applyMonitorSettings();
  mainForm_.MonitoredFolderSet();
  updateCommands();
  settingsWindow_->setMonitoring(true);

  // The object watched last is opened again.
  if (!start.objectFolder.empty()) {
    settingsForm_.lastObjDir = start.objectFolder;
    // The object is reopened only for a positive key, although its folder is remembered in any
    // case.
    if (start.objectKey > 0) openMonitoredObject(std::filesystem::path(start.folder) / start.objectFolder, start.objectKey);
  }
  // The timer is created only once monitoring starts and ticks every 10000 ms.
  monitorTimer_ = new QTimer(this);
  monitorTimer_->setObjectName(QStringLiteral("monitorTimer"));
  monitorTimer_->setInterval(10000);
  connect(monitorTimer_, &QTimer::timeout, this, &MainWindow::monitorTimerTick);
  monitorTimer_->start();
}

void MainWindow::bttnDeleteFolderSelectionClick() {
  std::vector<std::string> messages;
  // The question goes through the sink, and only a Yes answer counts as agreement.
  const bool forgotten = forgetMonitoredFolder(
      store_, [this](const std::string& q) { return sink_->ask(q, {Button::Yes, Button::No}) == Button::Yes; },
      messages);
  if (forgotten) {
    settingsForm_.katalogval.clear();
    settingsWindow_->setForgotten();
  }
  for (const auto& m : messages) sink_->showMessage(m);
}

void MainWindow::btnOppnaMappClick() {
  if (!monitored_) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(qstr(monitored_->settings().folder.string())));
}

void MainWindow::applyMonitorSettings() {
  if (!monitored_) return;
  MonitorSettings& s = monitored_->settings();
  s.aggregatedFiles = settingsForm_.aggregatedFiles;
  s.contractOnly = settingsForm_.rdgrpKatalogiseraTyp == 1;
  s.limitSize = settingsForm_.CBKatalogStrl;
  // When the size text does not parse, the limit is 300 MB.
  s.limitMb = parseInt(settingsForm_.LblEdKatalogStrl).value_or(300);
}

void MainWindow::CBKatalogStrlClick() {
  // Runs only while monitoring, with the size limit box checked and the folder not busy.
  if (!monitored_ || !settingsForm_.CBKatalogStrl || monitored_->busy()) return;
  const bool running = monitorTimer_ && monitorTimer_->isActive();
  if (monitorTimer_) monitorTimer_->stop();
  applyMonitorSettings();
  // A negative limit becomes 0, and megabytes become bytes: 300 gives 314572800.
  const std::uintmax_t limit = static_cast<std::uintmax_t>(std::max<long long>(0, monitored_->settings().limitMb)) * 1048576u;
  enforceSizeLimit(monitored_->settings().folder, limit, sink_.get());
  // The timer restarts only if it was running before.
  if (running) monitorTimer_->start();
}

AnalysisWindow* MainWindow::monitoredWindow(long long objectKey) const {
  TMainForm::Handle handle = 0;
  for (const auto& [key, h] : mainForm_.monitoredObjects)  // the last pair with the key wins
    if (key == objectKey) handle = h;
  // A handle of 0 means no window was ever recorded for the key.
  if (!handle) return nullptr;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (handleOf(sub) == handle) return qobject_cast<AnalysisWindow*>(sub->widget());
  return nullptr;
}

AnalysisWindow* MainWindow::openMonitoredObject(const std::filesystem::path& objectFolder, long long objectKey) {
  // A maximum age in days applies only when its box is checked and its text parses as a number.
  std::optional<double> maxAge;
  if (settingsForm_.CBIgnoreraEfter)
    if (auto days = parseInt(settingsForm_.LblEdIgnoreraEfter)) maxAge = static_cast<double>(*days);
  const auto files = monitoredObjectFiles(objectFolder, maxAge, std::filesystem::file_time_type::clock::now());
  // With no files found, nothing opens, and monitoredObjectKey is left unchanged.
  if (files.empty()) return nullptr;
  QStringList paths;
  for (const auto& f : files) paths << qstr(f.string());
  // The key is set only for this openFiles call, which reads it for the layer folder, and is reset
  // to -1 afterwards.
  mainForm_.monitoredObjectKey = static_cast<int>(objectKey);
  AnalysisWindow* window = openFiles(paths);
  mainForm_.monitoredObjectKey = -1;
  return window;
}

void MainWindow::monitorTimerTick() {
  // A tick does nothing while the folder is busy or an opening runs, and it does not wait for
  // later.
  if (!monitored_ || monitored_->busy() || opening_) return;
  const bool running = monitorTimer_ && monitorTimer_->isActive();
  // The timer stops while the work runs, and is restarted only if it was running before.
  if (monitorTimer_) monitorTimer_->stop();
  const auto now = std::chrono::system_clock::now();
  // Automatic cataloguing at every tick, or every so many minutes.
  if (settingsForm_.rbKatalogAuto || intervalDue(settingsForm_.edKatalogIntervall, 5, lastCatalogue_, now))
    catalogue();
  // Refreshing on a schedule happens only when the interval choice is selected.
  if (settingsForm_.rbAnalys == TSettingsForm::TAnalysChoice::Interval &&
      intervalDue(settingsForm_.edAnalysIntervall, 10, lastRefresh_, now))
    refreshMonitoredObjects();
  if (monitorTimer_ && running) monitorTimer_->start();
}

void MainWindow::btnKatalogiseraClick() {
  if (!monitored_ || monitored_->busy() || opening_) return;
  const bool running = monitorTimer_ && monitorTimer_->isActive();
  if (monitorTimer_) monitorTimer_->stop();
  catalogue();
  if (monitorTimer_ && running) monitorTimer_->start();
}

void MainWindow::btnUppdAnalysClick() {
  if (opening_) return;
  const bool running = monitorTimer_ && monitorTimer_->isActive();
  if (monitorTimer_) monitorTimer_->stop();
  refreshMonitoredObjects();
  if (monitorTimer_ && running) monitorTimer_->start();
}

void MainWindow::refreshMonitoredObjects() {
  // Each monitored object with an open window and a file list is read again. Objects without
  // either are skipped.
  for (const auto& [key, h] : mainForm_.monitoredObjects) {
    AnalysisWindow* w = monitoredWindow(key);
    if (!w || w->workspace().hprList.empty()) continue;
    // The flag covers the reading, and the catch makes sure the flag is cleared again when
    // ReadFiles throws.
    opening_ = true;
    try {
      w->workspace().ReadFiles();
    } catch (const std::exception&) {
      sink_->showMessage(std::string());
    }
    opening_ = false;
    w->refresh();
  }
  lastRefresh_ = std::chrono::system_clock::now();
}

void MainWindow::catalogue() {
  applyMonitorSettings();
  TickResult r = monitored_->tick();
  lastCatalogue_ = std::chrono::system_clock::now();
  const bool readNow = settingsForm_.rbAnalys == TSettingsForm::TAnalysChoice::After;
  std::map<std::filesystem::path, std::vector<std::filesystem::path>> filed;
  // Groups the .hpr files filed in this tick by their folder, which is the object folder.
  for (const auto& e : r.events)
    if (e.kind == MonitorEventKind::Filed && e.to.extension() == ".hpr") filed[e.to.parent_path()].push_back(e.to);
  for (const auto& object : r.objects) {
    // The object's key comes from its folder name. Folders with no key, or a key of zero or less,
    // are skipped.
    const auto key = objectKeyOfName(object.filename().string());
    if (!key || *key <= 0) continue;
    if (AnalysisWindow* w = monitoredWindow(*key)) {
      // the new files go to the open window's list, read now or at the next refresh
      auto& list = w->workspace().hprList;
      // The map's operator[] gives an empty list for an object with no file filed in this tick, so
      // nothing is added.
      list.insert(list.end(), filed[object].begin(), filed[object].end());
      if (readNow && !list.empty()) {
        opening_ = true;
        w->workspace().ReadFiles();
        opening_ = false;
        w->refresh();
      }
    } else {
      // An object with no open window is opened from its folder.
      openMonitoredObject(object, *key);
    }
  }
  // Reading right after filing also counts as a refresh for the interval.
  if (readNow) lastRefresh_ = lastCatalogue_;
  // The folder is told the objects are done only after they have been added or opened.
  monitored_->objectsDone(r.objects);
  // lastObjDir is kept in the settings and the store only when this tick filed files.
  if (r.filed > 0 && !monitored_->currentObjectFolder().empty()) {
    settingsForm_.lastObjDir = monitored_->currentObjectFolder();
    try {
      store_.write("lastObjDir", settingsForm_.lastObjDir);
    } catch (const std::exception&) {
      sink_->showMessage(sel("Fel inställningar_6", "Error settings", "Fel inställningar", "Error settings",
                             "Error settings"));
    }
  }
}

void MainWindow::newMonitoredObject() {
  if (!monitored_) return;
  const QString title = QStringLiteral("Välj katalog som motsvarar virkesordernummer_löpnummer för objektet");
  const QString start = qstr(monitored_->settings().folder.string());
  const QString chosen = chooseMonitoredFolder ? chooseMonitoredFolder(title, start)
                                               : QFileDialog::getExistingDirectory(this, title, start);
  std::vector<long long> keys;
  for (const auto& [key, h] : mainForm_.monitoredObjects)
    if (monitoredWindow(key)) keys.push_back(key);
  NewObjectChoice c = chooseMonitoredObject(monitored_->settings().folder,
                                            chosen.isEmpty() ? std::nullopt : std::optional(toPath(chosen)), keys);
  for (const auto& m : c.messages) sink_->showMessage(m);
  // A cancelled folder choice gives an empty `chosen`, and the object is opened only when the
  // choice allows it.
  if (c.open) openMonitoredObject(toPath(chosen), c.objectKey);
}

void MainWindow::languageDialog() {
  const QString title = QStringLiteral("Language...");
  const QString text = QStringLiteral("Select language...");
  const QStringList items = qlist(TMainForm::LanguageItems());
  // The stored codes count from 1 and the list positions from 0, so code 2 preselects position 1.
  const int current = mainForm_.languageCode - 1;
  const int position = choose ? choose(title, text, items, current) : chooseFromList(this, title, text, items, current);
  // -2 means the dialog was cancelled, and nothing changes.
  if (position != -2) selectLanguage(position);
}

void MainWindow::referenceSystemDialog() {
  const QString title = QStringLiteral("Coordinate refeence system...");
  const QString text = QStringLiteral("Select reference system...");
  const QStringList items = qlist(TMainForm::ReferenceSystemItems());
  const int current = mainForm_.referenceSystemCode - 1;
  const int position = choose ? choose(title, text, items, current) : chooseFromList(this, title, text, items, current);
  if (position != -2) selectReferenceSystem(position);
}

void MainWindow::selectLanguage(int position) {
  // Windows opened from now on and all messages use it; the open windows keep their texts.
  const std::string message = mainForm_.LanguageSelected(position);
  installQtTranslations(mainForm_.languageCode);
  sink_->showMessage(message);
  setCaptions();
}

void MainWindow::selectReferenceSystem(int position) {
  const std::string message = mainForm_.ReferenceSystemSelected(position);
  // An empty message leaves the captions as they were and shows nothing.
  if (message.empty()) return;
  sink_->showMessage(message);
  setCaptions();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The opening runs on this thread and repaints as it goes: the window must
  // not go away under it.
  if (opening_) {
    event->ignore();
    return;
  }
  try {
    // The state is written first and the geometry after. If writing fails, a message is shown but
    // the window still closes.
    mainForm_.FormClose(store_);
    // size, place and maximised state, for the next start
    store_.write(kGeometryKey, saveGeometry().toBase64().toStdString());
  } catch (const std::exception&) {
    sink_->showMessage(sel("Fel inställningar", "Error settings", "Fel inställningar", "", "F"));
  }
  event->accept();
}

}  // namespace quorvik
