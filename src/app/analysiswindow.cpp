#include "analysiswindow.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "maptab.h"
#include "plotview.h"
#include "qtext.h"
#include "tabs/analysistabs.h"
#include "tabs/tabcommon.h"

namespace quorvik {

AnalysisWindow::AnalysisWindow(const TWorkspaceEnv& env, QWidget* parent)
    : QWidget(parent),
      w_(std::make_unique<TChildForm>(env)),
      tabs_(new QTabWidget(this)),
      mapTab_(new MapTab(*w_)),
      log_(new QPlainTextEdit),
      messages_(new QListWidget) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);

  log_->setObjectName(QStringLiteral("Memo1"));
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  messages_->setObjectName(QStringLiteral("messages"));

  tabs_->addTab(mapTab_, qsel("Karta med nyckeltal", "Map with key figures", "Karte med nøkkeltall", "",
                              "Kartta avainluvuilla"));
  // The further tabs are widgets of their own (tabs/).
  addAnalysisTabs(tabs_, *w_);
  // A handler run on another tab changes what the map shows.
  for (AnalysisTab* tab : analysisTabs(tabs_)) connect(tab, &AnalysisTab::modelChanged, mapTab_, &MapTab::refresh);
  connect(mapTab_, &MapTab::modelChanged, this, [this] { refreshAnalysisTabs(tabs_); });
  tabs_->addTab(log_, qsel("Logg", "Log", "Logg", "", "Loki"));
  tabs_->addTab(messages_, qsel("Meddelanden", "Messages", "Meldinger", "", "Viestit"));
  showMessages();
}

void AnalysisWindow::showMessages() {
  messages_->clear();
  for (const std::string& m : w_->messages) messages_->addItem(displayText(m));
  if (w_->messages.empty()) {
    // One greyed line, so that an empty tab reads as "nothing to report".
    auto* none = new QListWidgetItem(qsel("Inga meddelanden.", "No messages.", "Ingen meldinger.", "", "Ei viestejä."));
    none->setFlags(Qt::NoItemFlags);
    messages_->addItem(none);
  }
}

// The window's close writes the installation settings it leaves for the next.
AnalysisWindow::~AnalysisWindow() { w_->FormDestroy(); }

PlotView* AnalysisWindow::mapView() const { return mapTab_->map(); }

void AnalysisWindow::openFiles(const std::vector<std::filesystem::path>& files) {
  w_->OpenFiles(files);
  // A map image the object remembered lies under the map.
  mapTab_->showMapImage();
  refresh();
  mapTab_->map()->fitToContents();
}

void AnalysisWindow::refresh() {
  setWindowTitle(qstr(w_->texts.Caption));
  log_->setPlainText(displayText(w_->texts.Memo1));
  showMessages();
  mapTab_->refresh();
  refreshAnalysisTabs(tabs_);
}

}  // namespace quorvik
