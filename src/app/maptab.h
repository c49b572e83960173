#pragma once
// The analysis window's first tab, "Karta med nyckeltal": the map of the
// object (chartAreal) with its layers, the template chart (ChartGmall)
// beside it, and the key figures: the figure and unit controls, the layer
// selector, the object's totals, the running removal around the current stem
// and the key-figure panel of the calculation areas picked on the map. Below
// them the collapsible advanced settings, whose groups show only while the
// access edit holds the code.
//
// The widgets only bind the workspace's fields and call its handlers.
#include <QWidget>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QTableWidget;
class QToolButton;

namespace quorvik {

class PlotView;
class TChildForm;

class MapTab : public QWidget {
  Q_OBJECT

 public:
  explicit MapTab(TChildForm& workspace, QWidget* parent = nullptr);

  // Shows the workspace's layers and figures as they are now.
  void refresh();
  // Sets every caption in the installation's language.
  void LocaliseAnalysisWindow();

  // The two loaders of map layers from files, as the buttons call them with
  // the chosen file; whether the layer loaded.
  bool loadMapImage(const QString& path);
  bool loadBoundaries(const QString& path);
  // "Ladda laserdata" with the chosen Forestand file (SWEREF 99 TM objects only).
  bool loadLaserData(const QString& path);
  // Puts the workspace's map image (one reloaded at the opening) under the map.
  bool showMapImage();

  PlotView* map() const { return map_; }

 signals:
  // One of the tab's handlers changed the workspace: the other tabs refresh.
  void modelChanged();

 public:
  PlotView* templateChart() const { return chartGmall_; }
  PlotView* dbhChart() const { return chartDbh_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls from the workspace's fields, without calling back.
  void syncControls();
  // The figures and the key-figure panel from the workspace.
  void showFigures();
  // The controls, the figures and the map from the workspace.
  void redraw();
  // After one of the tab's handlers: redraw, and tell the window.
  void changed();
  void onMapClicked(const QString& series, int index, Qt::MouseButton button);
  void onPointer(double easting, double northing);
  // The width of the key-figure table with every column whole.
  void fitKeyFigureTable();

  TChildForm& w_;
  PlotView* map_;
  PlotView* chartGmall_;
  PlotView* chartDbh_;
  QLabel* lblRT90_;
  // Figure and unit.
  QRadioButton* rbUttag_;
  QRadioButton* rbKvar_;
  struct UnitButton {
    const char* name;
    QRadioButton* button;
  };
  std::vector<UnitButton> units_;
  QComboBox* comboVolEnhet_;
  QLabel* lblKartlager_;
  QComboBox* comboKartlager_;
  // Totals.
  QLabel* lblTotalArealCaption_;
  QLabel* lblAreal_;
  QLabel* lblUttagCaption_;
  QLabel* lblUttag_;
  QLabel* lblLopandeCaption_;
  QLabel* lblLopandeUttag_;
  QLabel* lblGnssCaption_;
  QLabel* lblGnss_;  // the object's position quality
  QLabel* lblPrognosAktuell_;
  // The key-figure panel.
  QGroupBox* gbValdPrognos_;
  QLabel* lblPrognosBeskr_;
  QLabel* lblPrognosBeskr2_;
  QLabel* lblPrognosBeskr3_;
  QLabel* lblPrognosText_;
  QTableWidget* sgNyckeltal_;
  QToolButton* btnTotPrognos_;
  QLabel* lblKarthantering_;
  QToolButton* btnLaddaKartbild_;
  QToolButton* btnLaddaGranser_;
  QToolButton* btnLaddaLaser_;
  // Panel13.
  QLabel* lblLasUpp_;
  QLineEdit* lblEdLasUpp_;
  QCheckBox* cbHansyn_;
  QCheckBox* cbStamantalFunktion_;
  // The advanced settings.
  QToolButton* categoryPanel_;
  QWidget* advanced_;
  QGroupBox* groupBox3_;
  QGroupBox* groupBox4_;
  QGroupBox* groupBox7_;
  QGroupBox* groupBox6_;
  QWidget* panel12_;
  QLineEdit* edKvadratstorlek_;
  QLabel* lblKvadratstorlek_;
  QCheckBox* cbFyllTomma_;
  QCheckBox* cbReduceraAreal_;
  QCheckBox* cbVisaRutnat_;
  QCheckBox* cbVisaFaktiska_;
  QCheckBox* cbVisaUtjamnade_;
  QCheckBox* cbVisaBerUnderlag_;
  QCheckBox* cbVisaObjektsgranser_;
  QCheckBox* cbVisaStamnummer_;
  QCheckBox* cbVisaBerakningsytor_;
  QCheckBox* cbVisaSI_;
  QCheckBox* cbVisaGallringsstyrka_;
  QCheckBox* cbVisaHjalpcirkel_;
  QCheckBox* cbTransparentCirkel_;
  QSlider* trackBar1_;
  QCheckBox* cbVisaLaser_;
  QCheckBox* cbAnvLaser_;
  QCheckBox* cbHallIhop_;
  QRadioButton* rbVagSamman_;
  QRadioButton* rbSepPrognos_;
  // The area rules of GroupBox3 beside the square size: neighbour counts of
  // the filling and the edge reduction (acting on every change) and the two
  // seed-tree limits (acting on Enter).
  // Each edit carries the workspace's handler of its text.
  using AreaRuleHandler = void (*)(TChildForm&, const std::string&);
  struct AreaRuleEdit {
    const char* name;
    QLabel* caption;
    QLineEdit* edit;
    AreaRuleHandler handler;
    bool onEnter;
  };
  std::vector<AreaRuleEdit> areaRules_;
  // The table's views: species shares, retention objects (per hectare or as
  // counts) with their legend.
  QCheckBox* cbTrslAndel_;
  QCheckBox* cbHansynTabell_;
  QCheckBox* cbHansynTabellHa_;
  QLabel* lblLegendHansyn_;
  QLabel* lblPrognosTotal_;
  // "Mer >>": the map handling (map image and boundaries), hidden again by a
  // click on the map.
  QToolButton* btnMer_;
  QWidget* panelMer_;
  QToolButton* btnLaggTillKartbild_;
  void showMorePanel(bool shown);
};

}  // namespace quorvik
