#pragma once
// The settings window: the first child of the main window, never closed. It
// binds its controls to a TSettingsForm: a click or an edit changes the
// form (and, for the controls that store at once, the installation store
// through the form's handlers); refresh() shows the form's values.
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quorvik {

class TSettingsForm;

class SettingsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsWindow(TSettingsForm& form, QWidget* parent = nullptr);
  // Shows the form's current values.
  void refresh();

 private:
  QGroupBox* monitoredFolderGroup();
  QGroupBox* templateGroup();

  TSettingsForm& form_;
  bool refreshing_ = false;
  QLineEdit* edMappnamn_;
  QCheckBox* CBIgnoreraEfter_;
  QLineEdit* LblEdIgnoreraEfter_;
  QCheckBox* CBKatalogStrl_;
  QLineEdit* LblEdKatalogStrl_;
  QButtonGroup* rdgrpKatalogiseraTyp_;
  QRadioButton* RBRT90_;
  QRadioButton* RBSWEREF99_;
  QCheckBox* CBUteslutBransleanpassade_;
  QLineEdit* edSettingsDocName_;
  QLabel* Label2_;
  QGroupBox* GroupBox3_;
  QCheckBox* chbxAgeAlwaysThinning_;
  QCheckBox* ChkBxOnlyDomHeightModel_;
  QCheckBox* chbxAggregatedFile_;
  QCheckBox* chkbxCorrectionTreeHeight_;
  QGroupBox* RadioGrpSelectThinningTemplate_;
  QButtonGroup* templates_;
  QPlainTextEdit* Memo1_;
};

}  // namespace quorvik
