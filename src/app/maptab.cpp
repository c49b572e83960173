#include "maptab.h"

#include <QHBoxLayout>

#include "plotview.h"
#include "workspace/childform.h"

namespace quorvik {

MapTab::MapTab(TChildForm& workspace, QWidget* parent) : QWidget(parent), w_(workspace), map_(new PlotView) {
  setObjectName(QStringLiteral("TabKarta"));
  map_->setObjectName(QStringLiteral("chartAreal"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(map_, 1);
}

void MapTab::refresh() { map_->setSeries(w_.series); }

}  // namespace quorvik
