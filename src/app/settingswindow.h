#pragma once
// The settings window: the first child of the main window, never closed. It
// shows the installation choices of a TSettingsForm.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace quorvik {

class TSettingsForm;

class SettingsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsWindow(const TSettingsForm& form, QWidget* parent = nullptr);
  // Shows the form's current values.
  void refresh();

 private:
  const TSettingsForm& form_;
  QLineEdit* katalogval_;
  QLineEdit* lastObjDir_;
  QCheckBox* CBIgnoreraEfter_;
  QLineEdit* LblEdIgnoreraEfter_;
  QCheckBox* CBKatalogStrl_;
  QLineEdit* LblEdKatalogStrl_;
  QRadioButton* katalogTyp0_;
  QRadioButton* katalogTyp1_;
  QRadioButton* RBRT90_;
  QRadioButton* RBSWEREF99_;
  QCheckBox* CBUteslutBransleanpassade_;
  QCheckBox* chbxAgeAlwaysThinning_;
  QCheckBox* ChkBxOnlyDomHeightModel_;
  QCheckBox* chbxAggregatedFile_;
  QCheckBox* chkbxCorrectionTreeHeight_;
  QLabel* thinningTemplate_;
};

}  // namespace quorvik
