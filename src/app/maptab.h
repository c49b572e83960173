#pragma once
// The analysis window's first tab, "Karta med nyckeltal": the map of the
// object (chartAreal) with its layers, and beside it the key figures.
#include <QWidget>

namespace quorvik {

class PlotView;
class TChildForm;

class MapTab : public QWidget {
  Q_OBJECT

 public:
  explicit MapTab(TChildForm& workspace, QWidget* parent = nullptr);

  // Shows the workspace's layers and figures as they are now.
  void refresh();

  PlotView* map() const { return map_; }

 private:
  TChildForm& w_;
  PlotView* map_;
};

}  // namespace quorvik
