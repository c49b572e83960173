#include "tabs/analysistabs.h"

#include <QTabWidget>

#include "workspace/childform.h"

namespace quorvik {

void addAnalysisTabs(QTabWidget* tabs, TChildForm& workspace) {
  (void)tabs;
  (void)workspace;
}

}  // namespace quorvik
