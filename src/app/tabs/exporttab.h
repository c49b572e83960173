#pragma once
// The export tab: the Forestand and OGI documents with the outlines of the
// calculation areas ("Prognosdata i Ogi- och Forestand-format"), and the
// calculation areas as a shapefile. The files go beside the production
// files, and the tab says where.
#include "tabcommon.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvik {

class ExportTab : public AnalysisTab {
  Q_OBJECT

 public:
  explicit ExportTab(TChildForm& workspace, QWidget* parent = nullptr);
  void refresh() override;

 private:
  QLineEdit* edFsName_;
  QPushButton* btnForestand_;
  QPlainTextEdit* memo2_;
  QLabel* fsPlace_;
  QLineEdit* edShpName_;
  QPushButton* btnShape_;
  QLabel* label35_;
  QLabel* shpPlace_;
};

// The text-export tab: three sheets, each a file name, the field check
// boxes and its "Exportera" button (stems, inventory trees, logs).
class TextExportsTab : public AnalysisTab {
  Q_OBJECT

 public:
  explicit TextExportsTab(TChildForm& workspace, QWidget* parent = nullptr);
  void refresh() override;

 private:
  struct Sheet {
    QLineEdit* name = nullptr;
    QPushButton* button = nullptr;
    QLabel* done = nullptr;
    QLabel* place = nullptr;
  };
  Sheet hpr_, inv_, logs_;
  std::vector<std::pair<QAbstractButton*, bool*>> boxes_;
  QAbstractButton* cbInklVolInv_ = nullptr;
};

}  // namespace quorvik
