#pragma once
// The analysis window of one harvesting object: the view of a TChildForm.
// It owns the workspace, forwards the opening to it and shows what it holds
// in tabs: first the map with its key figures, then the further tabs
// (tabs/analysistabs.h), the object log and the messages. After any handler
// of the workspace has run, refresh() brings every page up to date.
#include <QWidget>
#include <filesystem>
#include <memory>
#include <vector>

#include "workspace/childform.h"

class QListWidget;
class QPlainTextEdit;
class QTabWidget;

namespace quorvik {

class MapTab;
class PlotView;

class AnalysisWindow : public QWidget {
  Q_OBJECT

 public:
  explicit AnalysisWindow(const TWorkspaceEnv& env, QWidget* parent = nullptr);
  ~AnalysisWindow() override;

  // The file-open command: the workspace reads and presents the files, then
  // the window shows the result.
  void openFiles(const std::vector<std::filesystem::path>& files);
  // Redraws every page from the workspace.
  void refresh();

  TChildForm& workspace() { return *w_; }
  const TChildForm& workspace() const { return *w_; }
  // The first tab, "Karta med nyckeltal".
  MapTab* mapTab() const { return mapTab_; }
  PlotView* mapView() const;
  QPlainTextEdit* logView() const { return log_; }
  QListWidget* messageList() const { return messages_; }
  QTabWidget* pages() const { return tabs_; }

 private:
  // The workspace's messages; one line saying there are none until the first arrives.
  void showMessages();

  std::unique_ptr<TChildForm> w_;
  QTabWidget* tabs_;
  MapTab* mapTab_;
  QPlainTextEdit* log_;
  QListWidget* messages_;
};

}  // namespace quorvik
