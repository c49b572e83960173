/*
 * Adds the analysis tabs to a tab widget with captions from qsel and keeps them in step: each
 * tab's modelChanged signal refreshes every analysis tab in the same widget, the one that
 * signalled included. analysisTabs finds the tabs by casting each page, so pages that are not an
 * AnalysisTab are skipped and the order is the widget's page order.
 */
#include "analysistabs.h"

#include <QTabWidget>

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
  // The lambda captures only the tab widget, so the connection lives as long as both the tab and
  // the widget.
  QObject::connect(tab, &AnalysisTab::modelChanged, tabs, [tabs] { refreshAnalysisTabs(tabs); });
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
}

// Looks at every page, not only those added by addAnalysisTabs, so any AnalysisTab page is
// refreshed too.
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
