#include "mainwindow.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <array>

#include "analysiswindow.h"
#include "common/language.h"
#include "qtext.h"
#include "settingswindow.h"

namespace quorvik {

namespace {

// The settings window's frame: the close commands never close it.
class ProtectedSubWindow : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// The names in the language menu (by code - 1) and in the message that confirms a choice.
constexpr std::array<const char*, 5> languageItems = {"Svenska", "English", "Norska", "Latvia", "Finnish"};
constexpr std::array<const char*, 5> languageNames = {"Svenska", "English", "Norska", "Latvian", "Finnish"};
constexpr std::array<const char*, 3> referenceSystemNames = {"SweRef99 (incl Norway)", "LKS92_Latvia",
                                                             "ETRS89_Finland"};

}  // namespace

MainWindow::MainWindow(InstallationStore& store, QWidget* parent)
    : QMainWindow(parent), store_(store), mdi_(new QMdiArea(this)) {
  languageCode_ = store_.readInt("LanguageCode", 1);
  referenceSystemCode_ = store_.readInt("ReferenceSystemCode", 1);
  setLanguageCode(languageCode_);

  setWindowTitle(QStringLiteral("Quillane Quorvik v") + QStringLiteral(QUORVIK_VERSION));
  mdi_->setViewMode(QMdiArea::TabbedView);
  mdi_->setDocumentMode(true);
  mdi_->setTabsMovable(true);
  setCentralWidget(mdi_);
  sink_ = std::make_unique<QtMessageSink>(this, statusBar());

  createCommands();
  setCaptions();

  // The settings window: the first child, never closed.
  settingsForm_.FormCreate(store_, referenceSystemCode_);
  settingsWindow_ = new SettingsWindow(settingsForm_);
  auto* sub = new ProtectedSubWindow;
  sub->setWidget(settingsWindow_);
  sub->setWindowTitle(settingsWindow_->windowTitle());
  mdi_->addSubWindow(sub);
  sub->showMaximized();
  updateCommands();
}

MainWindow::~MainWindow() {
  // The workspaces use this window's sink, store and settings: they go first,
  // also those closed but not yet deleted, and without telling this window.
  for (QMdiSubWindow* sub : mdi_->findChildren<QMdiSubWindow*>()) {
    disconnect(sub, nullptr, this, nullptr);
    delete sub;
  }
}

void MainWindow::createCommands() {
  fileMenu_ = menuBar()->addMenu(QString());
  fileOpen_ = fileMenu_->addAction(QString(), this, &MainWindow::fileOpen);
  fileOpen_->setObjectName(QStringLiteral("FileOpen1"));
  fileOpen_->setShortcut(QKeySequence::Open);
  closeAll_ = fileMenu_->addAction(QString(), this, &MainWindow::closeAll);
  closeAll_->setObjectName(QStringLiteral("CloseAll"));
  fileMenu_->addSeparator();
  exit_ = fileMenu_->addAction(QString(), this, &QWidget::close);
  exit_->setObjectName(QStringLiteral("Exit"));
  exit_->setShortcut(QKeySequence::Quit);

  languageMenu_ = menuBar()->addMenu(QString());
  auto* languages = new QActionGroup(this);
  for (int code = 1; code <= static_cast<int>(languageItems.size()); ++code) {
    QAction* a = languageMenu_->addAction(QString::fromUtf8(languageItems[code - 1]));
    a->setObjectName(QStringLiteral("language%1").arg(code));
    a->setCheckable(true);
    a->setChecked(code == languageCode_);
    languages->addAction(a);
    connect(a, &QAction::triggered, this, [this, code] { selectLanguage(code); });
    languageActions_.append(a);
  }

  referenceMenu_ = menuBar()->addMenu(QString());
  auto* systems = new QActionGroup(this);
  for (int code = 1; code <= static_cast<int>(referenceSystemNames.size()); ++code) {
    QAction* a = referenceMenu_->addAction(QString::fromUtf8(referenceSystemNames[code - 1]));
    a->setObjectName(QStringLiteral("referenceSystem%1").arg(code));
    a->setCheckable(true);
    a->setChecked(code == referenceSystemCode_);
    systems->addAction(a);
    connect(a, &QAction::triggered, this, [this, code] { selectReferenceSystem(code); });
    referenceActions_.append(a);
  }
}

void MainWindow::setCaptions() {
  fileMenu_->setTitle(qsel("&Arkiv", "&File", "&Fil", "", "&Tiedosto"));
  fileOpen_->setText(qsel("Öppna...", "Open...", "Åpne...", "", "Avaa..."));
  fileOpen_->setToolTip(qsel("Öppna hpr-fil direkt", "Open hpr file directly", "Åpne hpr filer direkte", "",
                             "Avaa hpr-tiedosto suoraan"));
  closeAll_->setText(qsel("Stäng alla", "Close all", "Lukk alle", "", "Sulje kaikki"));
  exit_->setText(qsel("Avsluta", "Exit", "Avslutt", "", "Lopeta"));
  languageMenu_->setTitle(qsel("&Språk...", "&Language...", "&Språk...", "", "&Kieli..."));
  referenceMenu_->setTitle(qsel("&Koordinatsystem...", "&Coordinate reference system...", "&Koordinatsystem...", "",
                                "K&oordinaattijärjestelmä..."));
}

void MainWindow::updateCommands() { closeAll_->setEnabled(!analysisWindows().isEmpty()); }

void MainWindow::fileOpen() {
  const QStringList paths = QFileDialog::getOpenFileNames(
      this, qsel("Välj hpr-fil", "Choose hpr file", "Velg hpr fil", "", "F"),
      QString::fromStdString(settingsForm_.lastObjDir),
      QStringLiteral("hpr-filer (*.hpr);;pri-filer (*.pri);;hpr/pri (*.hpr *.pri)"));
  if (!paths.isEmpty()) openFiles(paths);
}

AnalysisWindow* MainWindow::openFiles(const QStringList& paths) {
  if (paths.isEmpty() || opening_) return nullptr;
  TWorkspaceEnv env;
  env.sink = sink_.get();
  env.store = &store_;
  env.settings = &settingsForm_;
  env.referenceSystemCode = referenceSystemCode_;
  env.programFolder = toPath(QCoreApplication::applicationDirPath());
  env.sleep = sleep;
  env.processor = processor;
  env.inst = inst;
  env.priConverter = priConverter;
  env.splitter = splitter;

  auto* window = new AnalysisWindow(env);
  auto* sub = mdi_->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  connect(sub, &QObject::destroyed, this, [this] { updateCommands(); });
  sub->showMaximized();
  mdi_->setActiveSubWindow(sub);

  std::vector<std::filesystem::path> files;
  files.reserve(static_cast<size_t>(paths.size()));
  for (const QString& p : paths) files.push_back(toPath(p));

  opening_ = true;
  window->openFiles(files);
  opening_ = false;
  sub->setWindowTitle(window->windowTitle());
  updateCommands();
  return window;
}

QList<AnalysisWindow*> MainWindow::analysisWindows() const {
  QList<AnalysisWindow*> out;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (auto* w = qobject_cast<AnalysisWindow*>(sub->widget())) out.append(w);
  return out;
}

void MainWindow::closeAll() {
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (qobject_cast<AnalysisWindow*>(sub->widget())) sub->close();  // leaves the area at once, deleted later
  updateCommands();
}

void MainWindow::selectLanguage(int code) {
  if (code < 1 || code > static_cast<int>(languageNames.size())) return;
  languageCode_ = code;
  // Windows opened from now on and all messages use it; the open windows keep their texts.
  setLanguageCode(code);
  setCaptions();
  languageActions_[code - 1]->setChecked(true);
  sink_->showMessage(std::string("You selected language \"") + languageNames[code - 1] + "\"! Restart application!");
}

void MainWindow::selectReferenceSystem(int code) {
  if (code < 1 || code > static_cast<int>(referenceSystemNames.size())) return;
  referenceSystemCode_ = code;
  referenceActions_[code - 1]->setChecked(true);
  sink_->showMessage(std::string("You selected coordinate reference system \"") + referenceSystemNames[code - 1] +
                     "\"! Restart application!");
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The opening runs on this thread and repaints as it goes: the window must
  // not go away under it.
  if (opening_) {
    event->ignore();
    return;
  }
  store_.writeInt("LanguageCode", languageCode_);
  store_.writeInt("ReferenceSystemCode", referenceSystemCode_);
  event->accept();
}

}  // namespace quorvik
