#pragma once
// The settings window: the first child of the main window, never closed. It
// binds its controls to a TSettingsForm: a click or an edit changes the
// form (and, for the controls that store at once, the installation store
// through the form's handlers); refresh() shows the form's values.
#include <QWidget>
#include <functional>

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
  // Shows the settings document's date, or that there is none.
  void showDocumentDate();

  // The monitored folder's buttons, handled by the main window:
  // btnMarkeraMapp, btnOppnaMapp, bttnDeleteFolderSelection, the size check
  // (CBKatalogStrl clicked, or LblEdKatalogStrl / LblEdIgnoreraEfter entered)
  // and "Utför nu".
  std::function<void()> onChooseFolder, onOpenFolder, onForgetFolder, onSizeLimit, onCatalogueNow;
  // "Uppdatera nu" of the hidden analysis group.
  std::function<void()> onRefreshNow;
  // The folder buttons while a folder is monitored (or not).
  void setMonitoring(bool monitoring);
  // The folder buttons after the folder setting was forgotten.
  void setForgotten();

 protected:
  // A double-click on a cataloguing choice sets "Utför nu".
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The document may have come to exist since the window was last shown.
  void showEvent(QShowEvent* event) override;

 private:
  QGroupBox* monitoredFolderGroup();
  QGroupBox* templateGroup();

  TSettingsForm& form_;
  bool refreshing_ = false;
  QLineEdit* edMappnamn_;
  QPushButton* btnMarkeraMapp_ = nullptr;
  QPushButton* btnOppnaMapp_ = nullptr;
  QPushButton* bttnDeleteFolderSelection_ = nullptr;
  QCheckBox* CBIgnoreraEfter_;
  QLineEdit* LblEdIgnoreraEfter_;
  QCheckBox* CBKatalogStrl_;
  QLineEdit* LblEdKatalogStrl_;
  QButtonGroup* rdgrpKatalogiseraTyp_;
  QRadioButton* rbKatalogAuto_ = nullptr;
  QRadioButton* rbKatalogIntervall_ = nullptr;
  QLineEdit* edKatalogIntervall_ = nullptr;
  QPushButton* btnKatalogisera_ = nullptr;
  QRadioButton* rbAnalysEfter_ = nullptr;
  QRadioButton* rbAnalysIntervall_ = nullptr;
  QLineEdit* edAnalysIntervall_ = nullptr;
  QRadioButton* rbIngenAnalys_ = nullptr;
  QPushButton* btnUppdAnalys_ = nullptr;
  QGroupBox* gbSkicka_ = nullptr;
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
