#include "analysistabs.h"

#include <QTabWidget>

#include "analysiswindow.h"

#include "calcareastab.h"
#include "exporttab.h"
#include "followuptab.h"
#include "machinedirtab.h"
#include "striproadstab.h"
#include "qtext.h"

namespace quorvik {

namespace {

void add(QTabWidget* tabs, AnalysisTab* tab, const QString& caption) {
  tabs->addTab(tab, caption);
  // A handler may change what every page shows: the analysis window redraws
  // them all (its map included); outside a window the tabs refresh each other.
  QObject::connect(tab, &AnalysisTab::modelChanged, tabs, [tabs] {
    for (QWidget* p = tabs->parentWidget(); p; p = p->parentWidget())
      if (auto* window = qobject_cast<AnalysisWindow*>(p)) {
        window->refresh();
        return;
      }
    refreshAnalysisTabs(tabs);
  });
}

}  // namespace

void addAnalysisTabs(QTabWidget* tabs, TChildForm& workspace) {
  add(tabs, new MachineDirectionTab(workspace),
      qsel("Maskinriktning och kranposition", "Machine direction and crane position", "Maskinretning og kranposisjon",
           "", "Koneen suunta ja nosturin sijainti"));
  add(tabs, new StripRoadsTab(workspace), qsel("Stickvägar", "Strip roads", "Stikkveier", "", "Ajourat"));
  add(tabs, new FollowUpTab(workspace), qsel("Uppföljning", "Follow-up", "Oppfølging", "", "Seuranta"));
  add(tabs, new CalcAreasTab(workspace),
      qsel("Beräkningsytor", "Calc. areas", "Beregningsflate", "", "Laskenta-alueet"));
  add(tabs, new ExportTab(workspace), qsel("Export", "Export", "Eksport", "", "Vienti"));
  add(tabs, new TextExportsTab(workspace), qsel("Textfiler", "Text files", "Tekstfiler", "", "Tekstitiedostot"));
  // Handlers on other pages (the map's volume unit, its calculation-area
  // settings) change what these tabs show: a tab is brought up to date
  // whenever it is opened.
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [tabs](int index) {
    if (auto* tab = qobject_cast<AnalysisTab*>(tabs->widget(index))) tab->refresh();
  });
}

std::vector<AnalysisTab*> analysisTabs(const QTabWidget* tabs) {
  std::vector<AnalysisTab*> found;
  for (int i = 0; i < tabs->count(); ++i)
    if (auto* t = qobject_cast<AnalysisTab*>(tabs->widget(i))) found.push_back(t);
  return found;
}

void refreshAnalysisTabs(const QTabWidget* tabs) {
  for (AnalysisTab* t : analysisTabs(tabs)) t->refresh();
}

}  // namespace quorvik
