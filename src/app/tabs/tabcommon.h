#pragma once
// What every tab of the analysis window beyond the map shares: the bound
// workspace, the refresh after a handler ran, and the grids that show the
// workspace's text grids with their pop-up copy commands.
#include <QTableWidget>
#include <QWidget>
#include <functional>

#include "common/textgrid.h"
#include "layers/stringgrid.h"
#include "workspace/childform.h"

class QLineEdit;

namespace quorvik {

class AnalysisTab : public QWidget {
  Q_OBJECT

 public:
  AnalysisTab(TChildForm& workspace, QWidget* parent = nullptr) : QWidget(parent), w_(workspace) {}
  // Brings every widget up to date from the workspace.
  virtual void refresh() = 0;
  TChildForm& workspace() { return w_; }

 signals:
  // A handler of the workspace ran: every page of the window refreshes.
  void modelChanged();

 protected:
  // Runs a handler of the workspace, then tells the window.
  void act(const std::function<void()>& handler);
  // Set while refresh() writes the widgets, so that their signals do not call handlers.
  bool refreshing_ = false;
  TChildForm& w_;
};

// A grid that shows one of the workspace's text grids, row 0 and column 0 as
// its fixed header cells, with the pop-up menu "Kopiera tabell" / "Kopiera
// markering" that puts the grid's text on the clipboard.
class TextGridView : public QTableWidget {
  Q_OBJECT

 public:
  TextGridView(const char* objectName, QWidget* parent = nullptr);
  // Shows `grid` (kept by pointer for the copy commands; it must outlive the view).
  void show(const TTextGrid* grid);
  // The text the copy commands put on the clipboard.
  QString copyTable() const;
  QString copySelection() const;

 private:
  const TTextGrid* grid_ = nullptr;
};

// A two-column table (label, value) of the workspace.
void showStringGrid(QTableWidget* table, const TStringGrid& grid);

// An edit that calls `onEnter` with its text when Enter is pressed.
QLineEdit* enterEdit(const char* objectName, QWidget* parent, std::function<void(const std::string&)> onEnter);

}  // namespace quorvik
