/*
 * Builds the map tab: a map view with a coordinate read-out, a template chart, and a scrolled side
 * panel holding unit and view choices, totals, a key-figure table, a diameter chart, file loaders
 * and locked advanced settings. Each control handler writes its choice into the shared workspace
 * w_, either into its controls or mapLayers or through a workspace call, and then calls changed().
 * changed() redraws and emits modelChanged. A redraw applies the map layers, copies workspace
 * state back into the widgets with their signals blocked, fills labels, table and charts, and
 * hands the series to the map. Clicks on calculation-area markers in the map or the template chart
 * are passed to the workspace, which picks areas.
 */
#include "maptab.h"

#include <QButtonGroup>
#include <QEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "analysis/area/keyfigures.h"
#include "analysis/maplayers.h"
#include "analysis/panel/presentcalcarea.h"
#include "common/numtext.h"
#include "keycharts.h"
#include "plotview.h"
#include "qtext.h"
#include "workspace/childform.h"

namespace quorvik {

namespace {

// Builds a style sheet that paints a widget's background; an RGB of {12, 34, 56} gives
// "background-color: rgb(12,34,56);".
QString colourStyle(const RGB& c) {
  return QStringLiteral("background-color: rgb(%1,%2,%3);").arg(c.r).arg(c.g).arg(c.b);
}

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression inside the constructor's member initialiser list.
template <class T>
T* named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// Creates the widgets without parents in the initialiser list, then lays them out, which gives
// them their parents. It then connects each control to the workspace, localises the captions,
// applies the map layers and copies workspace state into the controls. The order of units_ and
// areaRules_ set here is read by position in syncControls and LocaliseAnalysisWindow.
MapTab::MapTab(TChildForm& workspace, QWidget* parent)
    : QWidget(parent),
      w_(workspace),
      map_(named(new PlotView, "chartAreal")),
      chartGmall_(named(new PlotView, "ChartGmall")),
      chartDbh_(named(new PlotView, "ChartDbhFordeln")),
      lblRT90_(named(new QLabel, "lblRT90")),
      rbUttag_(named(new QRadioButton, "RBUttag")),
      rbKvar_(named(new QRadioButton, "RBKvar")),
      comboVolEnhet_(named(new QComboBox, "ComboVolEnhet")),
      lblKartlager_(new QLabel),
      comboKartlager_(named(new QComboBox, "ComboKartlager")),
      lblTotalArealCaption_(new QLabel),
      lblAreal_(named(new QLabel, "lblAreal")),
      lblUttagCaption_(new QLabel),
      lblUttag_(named(new QLabel, "lblUttag")),
      lblLopandeCaption_(new QLabel),
      lblLopandeUttag_(named(new QLabel, "lblLopandeUttag")),
      lblGnssCaption_(named(new QLabel, "lblGnssCaption")),
      lblGnss_(named(new QLabel, "lblGnss")),
      lblPrognosAktuell_(named(new QLabel, "LblPrognosAktuell")),
      gbValdPrognos_(named(new QGroupBox, "GBValdPrognos")),
      lblPrognosBeskr_(named(new QLabel, "LblPrognosBeskr")),
      lblPrognosBeskr2_(named(new QLabel, "LblPrognosBeskr2")),
      lblPrognosBeskr3_(named(new QLabel, "LblPrognosBeskr3")),
      lblPrognosText_(named(new QLabel, "LblPrognosText")),
      sgNyckeltal_(named(new QTableWidget(keyTableRows, keyTableColumns), "SGNyckeltalTrsl")),
      btnTotPrognos_(named(new QToolButton, "BtnTotPrognos")),
      lblKarthantering_(named(new QLabel, "LblKarthantering")),
      btnLaddaKartbild_(named(new QToolButton, "BitBtnLaddaKartbild")),
      btnLaddaGranser_(named(new QToolButton, "BitBtnLaddaGranser")),
      btnLaddaLaser_(named(new QToolButton, "BitBtnLaddaLaser")),
      lblLasUpp_(new QLabel),
      lblEdLasUpp_(named(new QLineEdit, "LblEdLasUpp")),
      cbHansyn_(named(new QCheckBox, "CBHansyn")),
      cbStamantalFunktion_(named(new QCheckBox, "CBStamantalFunktion")),
      categoryPanel_(named(new QToolButton, "CategoryPanel1")),
      advanced_(new QWidget),
      groupBox3_(named(new QGroupBox, "GroupBox3")),
      groupBox4_(named(new QGroupBox, "GroupBox4")),
      groupBox7_(named(new QGroupBox, "GroupBox7")),
      groupBox6_(named(new QGroupBox, "GroupBox6")),
      panel12_(named(new QWidget, "Panel12")),
      edKvadratstorlek_(named(new QLineEdit, "edKvadratstorlek")),
      lblKvadratstorlek_(new QLabel),
      cbFyllTomma_(named(new QCheckBox, "cbFyllTomma")),
      cbReduceraAreal_(named(new QCheckBox, "cbReduceraAreal")),
      cbVisaRutnat_(named(new QCheckBox, "cbVisaRutnat")),
      cbVisaFaktiska_(named(new QCheckBox, "CBVisaFaktiskaSiffror")),
      cbVisaUtjamnade_(named(new QCheckBox, "CBVisaUtjamnadeSiffror")),
      cbVisaBerUnderlag_(named(new QCheckBox, "cbVisaBerUnderlag")),
      cbVisaObjektsgranser_(named(new QCheckBox, "cbVisaObjektsgranser")),
      cbVisaStamnummer_(named(new QCheckBox, "cbVisaStamnummer")),
      cbVisaBerakningsytor_(named(new QCheckBox, "CBVisaBerakningsytor")),
      cbVisaSI_(named(new QCheckBox, "CBVisaSI")),
      cbVisaGallringsstyrka_(named(new QCheckBox, "CBVisaGallringsstyrka")),
      cbVisaHjalpcirkel_(named(new QCheckBox, "cbVisaHjalpcirkel")),
      cbTransparentCirkel_(named(new QCheckBox, "cbTransparentCirkel")),
      trackBar1_(named(new QSlider(Qt::Horizontal), "TrackBar1")),
      cbVisaLaser_(named(new QCheckBox, "CBVisaLaser")),
      cbAnvLaser_(named(new QCheckBox, "CBAnvLaser")),
      cbHallIhop_(named(new QCheckBox, "CBHallIhop")),
      rbVagSamman_(named(new QRadioButton, "RBVagSamman")),
      rbSepPrognos_(named(new QRadioButton, "RBSepPrognos")),
      cbTrslAndel_(named(new QCheckBox, "CBTrslAndel")),
      cbHansynTabell_(named(new QCheckBox, "CBHansynTabell")),
      cbHansynTabellHa_(named(new QCheckBox, "CBHansynTabellHa")),
      lblLegendHansyn_(named(new QLabel, "LblLegendHansyn")),
      lblPrognosTotal_(named(new QLabel, "LblPrognosTotal")),
      btnMer_(named(new QToolButton, "BtnMer")),
      panelMer_(named(new QWidget, "PanelMer")),
      btnLaggTillKartbild_(named(new QToolButton, "BtnLaddaKartbild")) {
  setObjectName(QStringLiteral("TabKarta"));
  // This order is fixed. LocaliseAnalysisWindow's texts array and syncControls' units_[0] to
  // units_[6] address the buttons by position, and indexes 2 and 3 carry the volume unit in their
  // text. Each button's name is what FigureUnitClick receives.
  for (const char* name : {"rbSt", "rbStHa", "rbVol", "rbVolHa", "rbM2Ha", "rbOH", "RbSistaKap"})
    units_.push_back({name, named(new QRadioButton, name)});
  // Each area rule pairs an edit's object name with the workspace call that takes its text, and
  // says whether the call runs on Enter or on every edit. The captions are unnamed labels whose
  // text is set in LocaliseAnalysisWindow.
  const struct {
    const char* name;
    AreaRuleHandler handler;
    bool onEnter;
  } rules[] = {{"lblEdMinNeighbours", [](TChildForm& w, const std::string& t) { w.lblEdMinNeighboursChange(t); }, false},
               {"lblEdRaknaHela", [](TChildForm& w, const std::string& t) { w.lblEdRaknaHelaChange(t); }, false},
               {"lblEdBehandlaSomHela", [](TChildForm& w, const std::string& t) { w.lblEdBehandlaSomHelaChange(t); }, false},
               {"lblEdReduceraRuta", [](TChildForm& w, const std::string& t) { w.lblEdReduceraRutaChange(t); }, false},
               {"LblEdMStam", [](TChildForm& w, const std::string& t) { w.LblEdMStamKeyPress(t); }, true},
               {"LblEdTallAndel", [](TChildForm& w, const std::string& t) { w.LblEdTallAndelKeyPress(t); }, true}};
  // Rule order must match the captions array in LocaliseAnalysisWindow and the rules array in
  // syncControls. The layout also places the first three rules above cbReduceraAreal_ and the rest
  // below it.
  for (const auto& rule : rules)
    areaRules_.push_back({rule.name, new QLabel, named(new QLineEdit, rule.name), rule.handler, rule.onEnter});
  // Neither chart keeps its aspect ratio, so both stretch to the space their layouts give them;
  // the template chart is then held at 250 pixels wide.
  chartGmall_->setView("ChartGmall");
  chartGmall_->setKeepAspect(false);
  chartDbh_->setView(dbhChartView);
  chartDbh_->setKeepAspect(false);
  chartDbh_->setMinimumHeight(230);  // the plot, its axes and the species legend
  chartGmall_->setFixedWidth(250);

  // ---- the map, its coordinate read-out and the template chart ----
  auto* mapColumn = new QVBoxLayout;
  mapColumn->setContentsMargins(0, 0, 0, 0);
  mapColumn->addWidget(map_, 1);
  mapColumn->addWidget(lblRT90_);
  // The tab is one row. The map column takes all spare width (stretch 1), while the template chart
  // and the scrolled side panel keep their own widths.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(mapColumn, 1);
  layout->addWidget(chartGmall_);

  // ---- the key figures beside them ----
  auto* side = new QWidget;
  auto* col = new QVBoxLayout(side);
  col->setContentsMargins(4, 0, 4, 0);

  auto* view = new QHBoxLayout;
  view->addWidget(rbUttag_);
  view->addWidget(rbKvar_);
  // The button group makes the two view buttons exclusive, so checking one unchecks the other. The
  // single toggled handler connected below relies on this.
  auto* viewGroup = new QButtonGroup(this);
  viewGroup->addButton(rbUttag_);
  viewGroup->addButton(rbKvar_);
  col->addLayout(view);
  auto* unitGrid = new QGridLayout;
  auto* unitGroup = new QButtonGroup(this);
  // Two unit buttons per grid row, so k = 5 lands in row 2, column 1 and k = 6 in row 3, column 0.
  for (size_t k = 0; k < units_.size(); ++k) {
    unitGroup->addButton(units_[k].button);
    unitGrid->addWidget(units_[k].button, static_cast<int>(k / 2), static_cast<int>(k % 2));
  }
  units_.back().button->setVisible(false);  // the mean top diameter is not offered
  units_.back().button->setEnabled(false);
  col->addLayout(unitGrid);
  col->addWidget(comboVolEnhet_);
  auto* layerRow = new QHBoxLayout;
  layerRow->addWidget(lblKartlager_);
  layerRow->addWidget(comboKartlager_, 1);
  col->addLayout(layerRow);

  auto* totals = new QFormLayout;
  totals->addRow(lblTotalArealCaption_, lblAreal_);
  totals->addRow(lblUttagCaption_, lblUttag_);
  totals->addRow(lblLopandeCaption_, lblLopandeUttag_);
  // Only the GNSS value wraps; the other totals stay on one line.
  lblGnss_->setWordWrap(true);
  totals->addRow(lblGnssCaption_, lblGnss_);
  col->addLayout(totals);
  auto* figures = new QHBoxLayout;
  figures->addWidget(lblPrognosAktuell_, 1);
  figures->addWidget(lblPrognosTotal_, 1);
  col->addLayout(figures);

  // This group box holds the description labels, the key-figure table, the view boxes, the
  // diameter chart and the panel buttons; showFigures rewrites its title.
  auto* panel = new QVBoxLayout(gbValdPrognos_);
  for (QLabel* l : {lblPrognosBeskr_, lblPrognosBeskr2_, lblPrognosBeskr3_, lblPrognosText_}) {
    l->setWordWrap(true);
    panel->addWidget(l);
  }
  // The table is read-only, with no headers or scroll bars and with fixed section sizes, so
  // fitKeyFigureTable can set its outer size exactly.
  sgNyckeltal_->horizontalHeader()->setVisible(false);
  sgNyckeltal_->verticalHeader()->setVisible(false);
  sgNyckeltal_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgNyckeltal_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sgNyckeltal_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sgNyckeltal_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  sgNyckeltal_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  sgNyckeltal_->verticalHeader()->setDefaultSectionSize(18);
  sgNyckeltal_->setWordWrap(false);
  // Must come after the row height and resize modes above, because the fixed height it sets is
  // computed from the default section size of 18.
  fitKeyFigureTable();
  panel->addWidget(sgNyckeltal_);
  auto* views = new QHBoxLayout;
  views->addWidget(cbTrslAndel_);
  views->addWidget(cbHansynTabell_);
  views->addWidget(cbHansynTabellHa_);
  views->addStretch(1);
  panel->addLayout(views);
  lblLegendHansyn_->setWordWrap(true);
  // The legend and the per-hectare box start hidden; showFigures shows them from the workspace's
  // visibility flags.
  lblLegendHansyn_->setVisible(false);
  cbHansynTabellHa_->setVisible(false);
  panel->addWidget(lblLegendHansyn_);
  panel->addWidget(chartDbh_);
  auto* panelButtons = new QHBoxLayout;
  panelButtons->addWidget(btnTotPrognos_);
  panelButtons->addStretch(1);
  panelButtons->addWidget(btnMer_);
  panel->addLayout(panelButtons);
  lblKarthantering_->setWordWrap(true);
  panel->addWidget(lblKarthantering_);
  // The "more" panel: the map handling, out of the way until asked for.
  auto* more = new QHBoxLayout(panelMer_);
  more->setContentsMargins(0, 0, 0, 0);
  more->addWidget(btnLaggTillKartbild_);
  more->addStretch(1);
  panelMer_->setVisible(false);
  panel->addWidget(panelMer_);
  col->addWidget(gbValdPrognos_);

  // Panel13: the access edit and two switches that always show.
  auto* lasUpp = new QHBoxLayout;
  // The access edit masks its input. Each edit is passed to LblEdLasUppKeyUp, and the workspace's
  // advancedSettingsVisible then decides whether the advanced groups show.
  lblEdLasUpp_->setEchoMode(QLineEdit::Password);
  lasUpp->addWidget(lblLasUpp_);
  lasUpp->addWidget(lblEdLasUpp_);
  col->addLayout(lasUpp);
  col->addWidget(cbHansyn_);
  col->addWidget(cbStamantalFunktion_);
  auto* loaders = new QHBoxLayout;
  loaders->addWidget(btnLaddaKartbild_);
  loaders->addWidget(btnLaddaGranser_);
  col->addLayout(loaders);

  // The collapsible advanced settings.
  categoryPanel_->setCheckable(true);
  categoryPanel_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  categoryPanel_->setArrowType(Qt::RightArrow);
  col->addWidget(categoryPanel_);
  auto* adv = new QVBoxLayout(advanced_);
  adv->setContentsMargins(0, 0, 0, 0);
  auto* g3 = new QFormLayout(groupBox3_);
  g3->addRow(lblKvadratstorlek_, edKvadratstorlek_);
  g3->addRow(cbFyllTomma_);
  for (std::size_t k = 0; k < 3; ++k) g3->addRow(areaRules_[k].caption, areaRules_[k].edit);
  g3->addRow(cbReduceraAreal_);
  for (std::size_t k = 3; k < areaRules_.size(); ++k) g3->addRow(areaRules_[k].caption, areaRules_[k].edit);
  auto* g4 = new QVBoxLayout(groupBox4_);
  for (QCheckBox* c : {cbVisaRutnat_, cbVisaFaktiska_, cbVisaUtjamnade_, cbVisaBerUnderlag_, cbVisaObjektsgranser_,
                       cbVisaStamnummer_, cbVisaBerakningsytor_, cbVisaSI_, cbVisaGallringsstyrka_})
    g4->addWidget(c);
  auto* g7 = new QVBoxLayout(groupBox7_);
  // The help-circle slider runs from 1 to 30. Its value goes to TrackBar1Change and is read back
  // from controls.TrackBar1 in syncControls.
  trackBar1_->setRange(1, 30);
  g7->addWidget(cbVisaHjalpcirkel_);
  g7->addWidget(trackBar1_);
  g7->addWidget(cbTransparentCirkel_);
  auto* g6 = new QVBoxLayout(groupBox6_);
  g6->addWidget(btnLaddaLaser_);
  g6->addWidget(cbVisaLaser_);
  g6->addWidget(cbAnvLaser_);
  auto* p12 = new QVBoxLayout(panel12_);
  p12->setContentsMargins(0, 0, 0, 0);
  p12->addWidget(cbHallIhop_);
  p12->addWidget(rbVagSamman_);
  p12->addWidget(rbSepPrognos_);
  auto* summaryGroup = new QButtonGroup(this);
  summaryGroup->addButton(rbVagSamman_);
  summaryGroup->addButton(rbSepPrognos_);
  // Two gates hide these groups: each group's own visibility, set from the access edit, and
  // advanced_ as a whole, opened by categoryPanel_.
  for (QWidget* g : std::initializer_list<QWidget*>{groupBox3_, groupBox4_, groupBox7_, groupBox6_, panel12_}) {
    adv->addWidget(g);
    g->setVisible(false);  // until the access edit holds the code
  }
  advanced_->setVisible(false);
  col->addWidget(advanced_);
  col->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setWidget(side);
  scroll->setWidgetResizable(true);
  // The panel is as wide as the key-figure table with all its columns.
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The width is fixed once, from the side panel's size hint plus room for a vertical scroll bar
  // and 4 pixels. The hint already includes the table's fixed width from fitKeyFigureTable.
  scroll->setFixedWidth(side->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 4);
  layout->addWidget(scroll);

  // ---- the handlers ----
  connect(rbUttag_, &QRadioButton::toggled, this, [this](bool on) {
    w_.controls.RBUttag = on;
    w_.controls.RBKvar = !on;
    w_.RBUttagClick();
    w_.LabelCalculationAreas();
    changed();
  });
  for (const UnitButton& u : units_)
    connect(u.button, &QRadioButton::toggled, this, [this, name = u.name](bool on) {
      if (!on) return;
      w_.FigureUnitClick(name);
      changed();
    });
  connect(comboVolEnhet_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    // An empty text means the combo has no current item, so nothing is passed on.
    if (text.isEmpty()) return;
    w_.ComboVolEnhetChange(text.toStdString());
    w_.LabelCalculationAreas();
    changed();
  });
  connect(comboKartlager_, &QComboBox::currentIndexChanged, this, [this](int item) {
    // Index -1 means the combo has no current item.
    if (item < 0) return;
    w_.ComboKartlagerChange(item);
    changed();
  });
  // Helper for the map-layer boxes. apply stores the switch in the workspace, then the layers are
  // reapplied before the full redraw.
  const auto box = [this](QCheckBox* c, auto apply) {
    connect(c, &QCheckBox::toggled, this, [this, apply](bool on) {
      apply(on);
      w_.ApplyMapLayers();
      changed();
    });
  };
  box(cbVisaRutnat_, [this](bool on) { w_.mapLayers.cbVisaRutnat = on; });
  box(cbVisaFaktiska_, [this](bool on) { w_.mapLayers.CBVisaFaktiskaSiffror = on; });
  box(cbVisaUtjamnade_, [this](bool on) { w_.mapLayers.CBVisaUtjamnadeSiffror = on; });
  box(cbVisaBerUnderlag_, [this](bool on) { w_.mapLayers.cbVisaBerUnderlag = on; });
  box(cbVisaObjektsgranser_, [this](bool on) { w_.mapLayers.cbVisaObjektsgranser = on; });
  box(cbVisaStamnummer_, [this](bool on) { w_.mapLayers.cbVisaStamnummer = on; });
  box(cbVisaBerakningsytor_, [this](bool on) { w_.CBVisaBerakningsytorClick(on); });
  box(cbVisaSI_, [this](bool on) { w_.CBVisaSIClick(on); });
  box(cbVisaGallringsstyrka_, [this](bool on) { w_.CBVisaGallringsstyrkaClick(on); });
  box(cbVisaHjalpcirkel_, [this](bool on) { w_.mapLayers.cbVisaHjalpcirkel = on; });
  box(cbTransparentCirkel_, [this](bool on) { w_.mapLayers.cbTransparentCirkel = on; });
  box(cbHansyn_, [this](bool on) { w_.mapLayers.CBHansyn = on; });
  box(cbVisaLaser_, [this](bool on) { w_.CBVisaLaserClick(on); });
  // The slider reports each value while it is dragged, and each value triggers a full redraw.
  connect(trackBar1_, &QSlider::valueChanged, this, [this](int v) {
    w_.TrackBar1Change(v);
    changed();
  });
  connect(cbAnvLaser_, &QCheckBox::toggled, this, [this](bool on) {
    w_.controls.CBAnvLaser = on;
    w_.CBAnvLaserClick();
    changed();
  });
  // cbHallIhop_ stores its own flag but runs the same workspace call as cbAnvLaser_.
  connect(cbHallIhop_, &QCheckBox::toggled, this, [this](bool on) {
    w_.controls.CBHallIhop = on;
    w_.CBAnvLaserClick();
    changed();
  });
  connect(rbVagSamman_, &QRadioButton::toggled, this, [this](bool on) {
    w_.controls.RBVagSamman = on;
    w_.controls.RBSepPrognos = !on;
    w_.RefreshKeyFigures();
    changed();
  });
  connect(cbStamantalFunktion_, &QCheckBox::toggled, this, [this](bool on) {
    w_.controls.CBStamantalFunktion = on;
    w_.RefreshKeyFigures();
    changed();
  });
  // The square size is passed on only when Enter is pressed, not on each keystroke.
  connect(edKvadratstorlek_, &QLineEdit::returnPressed, this, [this] {
    w_.edKvadratstorlekKeyPress(edKvadratstorlek_->text().toStdString());
    changed();
  });
  connect(cbFyllTomma_, &QCheckBox::toggled, this, [this](bool on) {
    w_.controls.cbFyllTomma = on;
    w_.cbFyllTommaClick();
    changed();
  });
  // cbReduceraAreal_ stores its own flag but shares cbFyllTommaClick with cbFyllTomma_.
  connect(cbReduceraAreal_, &QCheckBox::toggled, this, [this](bool on) {
    w_.controls.cbReduceraAreal = on;
    w_.cbFyllTommaClick();
    changed();
  });
  // The neighbour counts act on every change, the seed-tree limits on Enter;
  // the workspace writes the accepted value back.
  for (const AreaRuleEdit& r : areaRules_) {
    // The edit and the handler are copied so each lambda captures values rather than the loop
    // variable's reference into areaRules_.
    QLineEdit* edit = r.edit;
    const AreaRuleHandler handler = r.handler;
    if (r.onEnter) {
      connect(edit, &QLineEdit::returnPressed, this, [this, edit, handler] {
        handler(w_, edit->text().toStdString());
        changed();
      });
    } else {
      connect(edit, &QLineEdit::textEdited, this, [this, handler](const QString& t) {
        handler(w_, t.toStdString());
        changed();
      });
    }
  }
  // The table's three views redraw the grid at once.
  const auto tableView = [this](QCheckBox* c, bool TChildControls::* field) {
    connect(c, &QCheckBox::toggled, this, [this, field](bool on) {
      w_.controls.*field = on;
      w_.CBHansynTabellClick();
      changed();
    });
  };
  tableView(cbTrslAndel_, &TChildControls::CBTrslAndel);
  tableView(cbHansynTabell_, &TChildControls::CBHansynTabell);
  tableView(cbHansynTabellHa_, &TChildControls::CBHansynTabellHa);
  // isHidden() is true while the panel is closed, so each click flips the panel's state.
  connect(btnMer_, &QToolButton::clicked, this, [this] { showMorePanel(panelMer_->isHidden()); });
  // After the workspace has seen the text, every advanced group follows advancedSettingsVisible.
  // No redraw or modelChanged follows.
  connect(lblEdLasUpp_, &QLineEdit::textEdited, this, [this](const QString& text) {
    w_.LblEdLasUppKeyUp(text.toStdString());
    for (QWidget* g : std::initializer_list<QWidget*>{groupBox3_, groupBox4_, groupBox7_, groupBox6_, panel12_})
      g->setVisible(w_.advancedSettingsVisible);
  });
  connect(categoryPanel_, &QToolButton::toggled, this, [this](bool open) {
    advanced_->setVisible(open);
    categoryPanel_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  });
  // Enabled by showFigures only when there are at least two clusters.
  connect(btnTotPrognos_, &QToolButton::clicked, this, [this] {
    w_.BtnTotPrognosClick();
    changed();
  });
  // Both map-image buttons run the same loader.
  for (QToolButton* b : {btnLaddaKartbild_, btnLaggTillKartbild_})
    connect(b, &QToolButton::clicked, this, [this] {
      const QString path = QFileDialog::getOpenFileName(
          this, qsel("Välj kartbild", "Choose map image", "Välj kartbild", "", "F"), fromPath(w_.hprPath),
          QStringLiteral("JPEG (*.jpg)"));
      // An empty path means the dialog was cancelled, so nothing is loaded.
      if (!path.isEmpty()) loadMapImage(path);
    });
  connect(btnLaddaGranser_, &QToolButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(
        this,
        qsel("Välj shapefil som innehåller objektsgränser", "Choose shape file containing object boundaries",
             "Välj shapefil som innehåller objektsgränser", "", "F"),
        fromPath(w_.hprPath),
        qsel("shapefiler (*.shp)", "shape files (*.shp)", "shapefiler (*.shp)", "", "shape files (*.shp)"));
    if (!path.isEmpty()) loadBoundaries(path);
  });
  connect(btnLaddaLaser_, &QToolButton::clicked, this, [this] {
    // The laser data need an object in SWEREF 99 TM; the refusal needs no dialog.
    if (!w_.laserDataAllowed()) return;
    const QString path = QFileDialog::getOpenFileName(
        this,
        qsel("Välj Forestand-fil som innehåller skogliga data från laserskanning",
             "Choose Forestand file containing forest data based on laser scanning",
             "Välj Forestand-fil som innehåller skogliga data från laserskanning", "", "F"),
        fromPath(w_.hprPath), qsel("xml-filer (*.xml)", "xml files (*.xml)", "xml-filer (*.xml)", "", "F"));
    if (!path.isEmpty()) loadLaserData(path);
  });
  // Clicks on the map and on the template chart's arrows pick calculation areas.
  const auto takesAreaClicks = [](const QString& name) {
    const std::optional<TLayerKey> layer = layerOfName(name.toStdString());
    return layer && takesCalcAreaClicks(*layer);
  };
  map_->setClickableLayers(takesAreaClicks);
  chartGmall_->setClickableLayers(takesAreaClicks);
  connect(map_, &PlotView::itemClicked, this, &MapTab::onMapClicked);
  connect(chartGmall_, &PlotView::itemClicked, this, &MapTab::onMapClicked);
  connect(map_, &PlotView::pointerMoved, this, &MapTab::onPointer);
  // Mouse releases on the map arrive at the view's viewport widget, so the filter is installed
  // there (see eventFilter).
  map_->viewport()->installEventFilter(this);

  // Captions come first, then the layers, then syncControls, which copies the workspace state into
  // the controls with their signals blocked so no handler fires during setup.
  LocaliseAnalysisWindow();
  w_.ApplyMapLayers();
  syncControls();
}

// Sets each caption from the per-language variants passed to qsel. The unit texts and rule
// captions are matched to units_ and areaRules_ by position.
void MapTab::LocaliseAnalysisWindow() {
  rbUttag_->setText(qsel("Uttag", "Extraction", "Uttak", "", "Kertymä"));
  rbKvar_->setText(qsel("Kvar", "Remaining", "Gjenstående", "", "Jäljellä oleva puusto"));
  lblKartlager_->setText(qsel("Kartlager:", "Map layer:", "Kartlag:", "", "Karttataso"));
  const QString vol = qstr(firstVolumeUnit());
  const QString texts[] = {qsel("st", "no", "st", "", "kpl"), qsel("st/ha", "no/ha", "st/ha", "", "kpl/ha"), vol,
                           vol + QStringLiteral("/ha"), QStringLiteral("m2/ha"),
                           qsel("m (ÖH)", "m, DomH", "m (OH)", "", "Valtapituus (m)"),
                           qsel("sista kap", "last cut", "siste kapp", "", "F")};
  // texts[k] captions units_[k], so this list follows the constructor's order. The two volume
  // entries use firstVolumeUnit, and syncControls later replaces them with the chosen unit.
  for (size_t k = 0; k < units_.size(); ++k) units_[k].button->setText(texts[k]);
  lblTotalArealCaption_->setText(qsel("Total areal:", "Total area:", "Totalt areal", "", "Kokonaisalue"));
  lblUttagCaption_->setText(qsel("Uttag totalt:", "Total extract:", "Totalt uttak", "", "Kokonaiskertymä"));
  lblLopandeCaption_->setText(qsel("Löpande uttag:", "Running extract:", "Løpende uttak:", "", "F"));
  lblGnssCaption_->setText(qsel("Positioner (GNSS):", "Positions (GNSS):", "Posisjoner (GNSS):", "", "Sijainnit (GNSS):"));
  cbVisaBerUnderlag_->setText(qsel("beräkningsunderlag", "basis of calculation", "beregningsgrunnlag", "",
                                   "laskennan perusteena"));
  cbVisaFaktiska_->setText(qsel("faktiska siffror för uttag", "real numbers for extraction",
                                "faktiska siffror för uttag", "", "todelliset poistumat"));
  cbVisaUtjamnade_->setText(qsel("utjämnade siffror för uttag", "equalized numbers for extraction",
                                 "utjämnade siffror för uttag", "", "tasoita poistuma"));
  cbVisaRutnat_->setText(qsel("rutnät för arealindelning", "grid for area segmentation", "rutnät för arealindelning",
                              "", "ruudukko pinta-alan ositukseen"));
  cbVisaObjektsgranser_->setText(qsel("inlästa objektsgränser", "loaded obejct borders", "lastet objektsgrenser", "",
                                      "ladattujen objektien rajat"));
  cbVisaStamnummer_->setText(qsel("stamnummer", "stem no.", "stammenummer", "", "rungon numero"));
  cbVisaBerakningsytor_->setText(qstr(captionVisaBerakningsytor()));
  cbVisaSI_->setText(qstr(captionVisaSI()));
  cbVisaGallringsstyrka_->setText(qstr(captionVisaGallringsstyrka()));
  cbVisaHjalpcirkel_->setText(qsel("Rita ut hjälpcirkel", "Draw help circles", "Tegn hjelpesirkler", "",
                                   "Piirrä apuympyrä"));
  cbTransparentCirkel_->setText(qsel("genomskinlig", "transparent", "gjennomsiktig", "", "F"));
  cbVisaLaser_->setText(qsel("visa lager", "show layer", "vis lag", "", "näytä taso"));
  cbAnvLaser_->setText(qsel("använd lager", "use layer", "bruk lag", "", "käytä tasoa"));
  lblLasUpp_->setText(qsel("Lås upp fler inställningar:", "Unlock more settings:", "Lås opp flere innstillinger:",
                           "", "F"));
  cbHansyn_->setText(qsel("Visa kartskikt naturvårdshänsyn", "Show map layer consideration",
                          "Vis kartlag naturhensyn", "", "F"));
  cbStamantalFunktion_->setText(qsel("Visa stamantal enligt funktion", "Show stem count by function",
                                     "Vis stammeantall etter funksjon", "", "F"));
  categoryPanel_->setText(qsel("Avancerade inställningar", "Advanced settings", "Avanserte innstillinger", "", "F"));
  groupBox3_->setTitle(qsel("Areal", "Area", "Areal", "", "Pinta-ala"));
  groupBox4_->setTitle(qsel("Kartlager", "Map layers", "Kartlag", "", "Karttatasot"));
  groupBox7_->setTitle(qsel("Hjälpcirkel för stickvägsavstånd", "Help circle for strip road distance",
                            "Hjelpesirkel for stikkveiavstand", "", "F"));
  groupBox6_->setTitle(qsel("Skogliga data", "Forest data", "Skogsdata", "", "F"));
  lblKvadratstorlek_->setText(qsel("Rutstorlek (m):", "Square size (m):", "Rutestørrelse (m):", "", "F"));
  cbFyllTomma_->setText(qsel("fyll tomma rutor", "fill empty squares", "fyll tomme ruter", "", "F"));
  cbReduceraAreal_->setText(qsel("reducera kantrutor", "reduce edge squares", "reduser kantruter", "", "F"));
  cbHallIhop_->setText(qsel("Håll ihop liknande ÖH", "Keep similar DomH together", "Hold sammen lik OH", "", "F"));
  rbVagSamman_->setText(qsel("Väg samman ytor", "Weigh areas together", "Vei sammen flater", "", "F"));
  rbSepPrognos_->setText(qsel("Separat prognos", "Separate prognosis", "Separat prognose", "", "F"));
  btnTotPrognos_->setText(qsel("Summa alla beräkningsytor", "Sum of all calc. areas", "Sum alle beregningsflater",
                               "", "F"));
  lblKarthantering_->setText(qstr(mapHandlingHelpText()));
  btnLaddaKartbild_->setText(qsel("Ladda kartbild", "Load map image", "Last kartbilde", "", "F"));
  btnLaggTillKartbild_->setText(qsel("Lägg till kartbild", "Add map image", "Legg til kartbilde", "", "F"));
  cbTrslAndel_->setText(qsel("andel", "share", "andel", "", "osuus"));
  cbHansynTabell_->setText(qsel("Visa naturvårdshänsyn i tabell", "Show nature conservation in table",
                                "Vis naturhensyn i tabell", "", "F"));
  cbHansynTabellHa_->setText(qsel("per hektar (total areal)", "per hectare (total area)", "per hektar (totalt areal)",
                                  "", "F"));
  // captions[k] labels areaRules_[k] and must follow the constructor's rule order.
  const QString captions[] = {
      qsel("Min. grannar för fyllning:", "Min. neighbours for filling:", "Min. naboer for fylling:", "", "F"),
      qsel("Hel ruta från grannar:", "Whole square from neighbours:", "Hel rute fra naboer:", "", "F"),
      qsel("Som hel från åttondelar:", "As whole from eighths:", "Som hel fra åttendeler:", "", "F"),
      qsel("Reducera ruta om högst:", "Reduce square at most:", "Reduser rute om høyst:", "", "F"),
      qsel("Medelstam fröträd (m3):", "Mean stem seed trees (m3):", "Middelstamme frøtrær (m3):", "", "F"),
      qsel("Tallandel fröträd:", "Pine share seed trees:", "Furuandel frøtrær:", "", "F")};
  for (std::size_t k = 0; k < areaRules_.size(); ++k) areaRules_[k].caption->setText(captions[k]);
  // Keeps the panel open or closed as it is; the call only resets btnMer_'s text to match the
  // current state.
  showMorePanel(!panelMer_->isHidden());
  btnLaddaGranser_->setText(qsel("Ladda gränser", "Load boundaries", "Last grenser", "", "F"));
  btnLaddaLaser_->setText(qsel("Ladda laserdata", "Load laser data", "Last laserdata", "", "F"));
}

// Returns false without a redraw if the workspace can't load the file. Once the file is loaded,
// the tab redraws and notifies even if the image can't be shown, and the result says whether it
// was shown.
bool MapTab::loadMapImage(const QString& path) {
  if (!w_.LoadMapImage(toPath(path))) return false;
  const bool shown = showMapImage();
  changed();
  return shown;
}

// Reads the image again from the path stored in the workspace. Returns false when nothing is
// loaded or when QImage can't decode the file.
bool MapTab::showMapImage() {
  if (!w_.mapIm.loaded()) return false;
  const QImage image(fromPath(w_.mapIm.path));
  if (image.isNull()) return false;
  const TWorldFile& p = w_.mapIm.placement;
  // Pixel (u, v) lies at easting C + A u + B v and northing F + D u + E v.
  map_->setBackgroundImage(image, QTransform(p.A, p.D, p.B, p.E, p.C, p.F));
  return true;
}

// Refuses before loading when the workspace disallows laser data, so a caller that bypasses the
// button's check is refused too. Once a load has been attempted, the tab redraws whether or not it
// succeeded.
bool MapTab::loadLaserData(const QString& path) {
  if (!w_.laserDataAllowed()) return false;
  const bool loaded = w_.LoadLaserData(toPath(path));
  changed();
  return loaded;
}

// Redraws and notifies whether or not the load succeeded, and passes on the workspace's result.
bool MapTab::loadBoundaries(const QString& path) {
  const bool loaded = w_.LoadBoundaries(toPath(path));
  changed();
  return loaded;
}

// Copies workspace state into each listed control. All of them are signal-blocked first; otherwise
// each setChecked, setValue, clear or setText would fire a handler that writes back into the
// workspace and calls changed(), which would call this method again.
void MapTab::syncControls() {
  const TChildControls& c = w_.controls;
  const TMapLayerControls& m = w_.mapLayers;
  // The blockers live until the function returns, so signals resume only after every control has
  // been set.
  std::vector<QSignalBlocker> blockers;
  const auto block = [&](QObject* o) { blockers.emplace_back(o); };
  for (QObject* o : std::initializer_list<QObject*>{
           rbUttag_, rbKvar_, comboVolEnhet_, comboKartlager_, cbVisaRutnat_, cbVisaFaktiska_, cbVisaUtjamnade_,
           cbVisaBerUnderlag_, cbVisaObjektsgranser_, cbVisaStamnummer_, cbVisaBerakningsytor_, cbVisaSI_,
           cbVisaGallringsstyrka_, cbVisaHjalpcirkel_, cbTransparentCirkel_, trackBar1_, cbVisaLaser_, cbAnvLaser_,
           cbHallIhop_, rbVagSamman_, rbSepPrognos_, cbHansyn_, cbStamantalFunktion_, edKvadratstorlek_,
           cbFyllTomma_, cbReduceraAreal_, cbTrslAndel_, cbHansynTabell_, cbHansynTabellHa_})
    block(o);
  for (const AreaRuleEdit& r : areaRules_) block(r.edit);
  for (const UnitButton& u : units_) block(u.button);

  // Without the stem-correction results only the removal is shown.
  rbKvar_->setEnabled(w_.Kestrom);
  // rbUttag_ is forced on when Kestrom is false. For example, with RBUttag false, RBKvar true and
  // Kestrom false, rbUttag_ is checked and rbKvar_ unchecked.
  rbUttag_->setChecked(c.RBUttag || !w_.Kestrom);
  rbKvar_->setChecked(c.RBKvar && w_.Kestrom);
  units_[0].button->setChecked(c.rbSt);
  units_[1].button->setChecked(c.rbStHa);
  units_[2].button->setChecked(c.rbVol);
  units_[3].button->setChecked(c.rbVolHa);
  units_[4].button->setChecked(c.rbM2Ha);
  units_[5].button->setChecked(c.rbOH);
  units_[6].button->setChecked(c.RbSistaKap);
  // An empty ComboVolEnhet falls back to firstVolumeUnit. The chosen unit also captions units_[2]
  // and units_[3]; choosing m3sk gives "m3sk" and "m3sk/ha".
  const QString vol = qstr(c.ComboVolEnhet.empty() ? firstVolumeUnit() : c.ComboVolEnhet);
  units_[2].button->setText(vol);
  units_[3].button->setText(vol + QStringLiteral("/ha"));

  // The combo is rebuilt on each sync: it always holds the first volume unit, and holds m3sk only
  // when Kestrom is set.
  QStringList volumes{qstr(firstVolumeUnit())};
  if (w_.Kestrom) volumes << QStringLiteral("m3sk");
  comboVolEnhet_->clear();
  comboVolEnhet_->addItems(volumes);
  comboVolEnhet_->setCurrentText(vol);

  comboKartlager_->clear();
  for (const std::string& item : mapLayerItems(m.prognosisLayersEnabled)) comboKartlager_->addItem(qstr(item));
  // The stored index is clamped to the rebuilt list, so an index past the end selects the last
  // item.
  comboKartlager_->setCurrentIndex(std::clamp(c.ComboKartlager, 0, comboKartlager_->count() - 1));

  cbVisaRutnat_->setChecked(m.cbVisaRutnat);
  cbVisaFaktiska_->setChecked(m.CBVisaFaktiskaSiffror);
  cbVisaUtjamnade_->setChecked(m.CBVisaUtjamnadeSiffror);
  cbVisaBerUnderlag_->setChecked(m.cbVisaBerUnderlag);
  cbVisaObjektsgranser_->setChecked(m.cbVisaObjektsgranser);
  cbVisaObjektsgranser_->setEnabled(m.cbVisaObjektsgranserEnabled);
  cbVisaStamnummer_->setChecked(m.cbVisaStamnummer);
  for (QCheckBox* b : {cbVisaBerakningsytor_, cbVisaSI_, cbVisaGallringsstyrka_})
    b->setEnabled(m.prognosisLayersEnabled);
  cbVisaBerakningsytor_->setChecked(m.CBVisaBerakningsytor);
  cbVisaSI_->setChecked(m.CBVisaSI);
  cbVisaGallringsstyrka_->setChecked(m.CBVisaGallringsstyrka);
  cbVisaHjalpcirkel_->setChecked(m.cbVisaHjalpcirkel);
  // The help circle's radius and see-through switch only with the circles shown.
  trackBar1_->setEnabled(m.cbVisaHjalpcirkel);
  cbTransparentCirkel_->setEnabled(m.cbVisaHjalpcirkel);
  cbTransparentCirkel_->setChecked(m.cbTransparentCirkel);
  trackBar1_->setValue(c.TrackBar1);
  cbHansyn_->setChecked(m.CBHansyn);
  // The two laser boxes are usable only once a laser grid is loaded.
  const bool laser = !w_.laserGrid.empty();
  cbVisaLaser_->setEnabled(laser);
  cbAnvLaser_->setEnabled(laser);
  cbVisaLaser_->setChecked(m.CBVisaLaser);
  cbAnvLaser_->setChecked(c.CBAnvLaser);
  cbHallIhop_->setChecked(c.CBHallIhop);
  rbVagSamman_->setChecked(c.RBVagSamman);
  rbSepPrognos_->setChecked(c.RBSepPrognos);
  cbStamantalFunktion_->setChecked(c.CBStamantalFunktion);
  cbStamantalFunktion_->setEnabled(w_.keyFigures.CBStamantalFunktionEnabled);
  edKvadratstorlek_->setText(qstr(c.edKvadratstorlek));
  cbFyllTomma_->setChecked(c.cbFyllTomma);
  cbReduceraAreal_->setChecked(c.cbReduceraAreal);
  // rules[k] must line up with areaRules_[k], in the constructor's rule order.
  const std::string* rules[] = {&c.lblEdMinNeighbours, &c.lblEdRaknaHela, &c.lblEdBehandlaSomHela,
                                &c.lblEdReduceraRuta,  &c.LblEdMStam,     &c.LblEdTallAndel};
  // The text is written only when it differs. textEdited handlers call changed(), which lands
  // here, and rewriting an equal text would move the cursor to the end while the user types.
  for (std::size_t k = 0; k < areaRules_.size(); ++k)
    if (areaRules_[k].edit->text() != qstr(*rules[k])) areaRules_[k].edit->setText(qstr(*rules[k]));
  cbTrslAndel_->setChecked(c.CBTrslAndel);
  cbHansynTabell_->setChecked(c.CBHansynTabell);
  cbHansynTabellHa_->setChecked(c.CBHansynTabellHa);
  lblLegendHansyn_->setText(qstr(retentionLegendText(c.CBHansynTabellHa)));
}

// Fills the totals, the GNSS line, the forecast labels, the key-figure table and both charts from
// workspace values. Which panel parts are visible depends on whether the workspace has a
// key-figure view selected.
void MapTab::showFigures() {
  lblAreal_->setText(qstr(w_.lblAreal));
  lblUttag_->setText(qstr(w_.lblUttag));
  lblLopandeUttag_->setText(qstr(w_.lblLopandeUttag));
  // The receiver's verdict, red when poor and amber when doubtful; nothing before any stem is read.
  const TGnssQuality& gnss = w_.gnss.object;
  lblGnss_->setText(gnss.stems > 0 ? qstr(gnssSummaryText(gnss)) : QString());
  lblGnss_->setStyleSheet(gnss.verdict == GnssVerdict::Poor       ? QStringLiteral("color: #c00000")
                          : gnss.verdict == GnssVerdict::Doubtful ? QStringLiteral("color: #a06000")
                                                                  : QString());
  lblPrognosAktuell_->setText(qstr(w_.LblPrognosAktuell));
  lblPrognosTotal_->setText(qstr(w_.LblPrognosTotal));

  const TKeyFigureState& k = w_.keyFigures;
  const TKeyFigurePanel& p = k.keyPanel;
  // A negative RBUttagTag hides the figure parts below.
  const bool shown = k.RBUttagTag >= 0;
  // Without calculation areas the panel says why instead of showing blank figures.
  for (QWidget* part : std::initializer_list<QWidget*>{lblPrognosBeskr2_, lblPrognosBeskr3_, lblPrognosText_,
                                                        sgNyckeltal_, chartDbh_, cbHansynTabell_})
    part->setVisible(shown);
  cbTrslAndel_->setVisible(shown && k.CBTrslAndelVisible);
  cbHansynTabellHa_->setVisible(shown && k.CBHansynTabellHaVisible);
  lblLegendHansyn_->setVisible(shown && k.LblLegendHansynVisible);
  // When hidden, the title and first description come from a fixed caption and noneReason;
  // otherwise they come from the panel. The other labels are written in both cases.
  if (!shown) {
    gbValdPrognos_->setTitle(qsel("Beräkningsytor", "Calc. areas", "Beregningsflater", "", "Laskenta-alueet"));
    lblPrognosBeskr_->setText(qstr(w_.calcAreas.noneReason));
  }
  if (shown) gbValdPrognos_->setTitle(qstr(p.GBValdPrognos));
  if (shown) lblPrognosBeskr_->setText(displayText(p.LblPrognosBeskr));
  lblPrognosBeskr2_->setText(displayText(p.LblPrognosBeskr2));
  lblPrognosBeskr3_->setText(displayText(p.LblPrognosBeskr3));
  lblPrognosBeskr3_->setStyleSheet(colourStyle(p.LblPrognosBeskr3Colour));
  lblPrognosText_->setText(displayText(p.LblPrognosText));
  lblPrognosText_->setStyleSheet(colourStyle(p.LblPrognosTextColour));
  lblPrognosBeskr2_->setStyleSheet(colourStyle(w_.LblPrognosBeskr2Colour));
  // The table is filled from SGNyckeltalTrsl indexed [column][row], so the cell at row 2, column 1
  // shows SGNyckeltalTrsl[1][2]. Cells are created on first use, and while the table is hidden
  // every cell gets empty text.
  for (int c = 0; c < keyTableColumns; ++c)
    for (int r = 0; r < keyTableRows; ++r) {
      const QString text = shown ? qstr(w_.keyFigures.SGNyckeltalTrsl[static_cast<size_t>(c)][static_cast<size_t>(r)]) : QString();
      QTableWidgetItem* item = sgNyckeltal_->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        sgNyckeltal_->setItem(r, c, item);
      }
      item->setText(text);
    }
  // Summing needs at least two clusters; with 0 or 1 the button is disabled.
  btnTotPrognos_->setEnabled(w_.clusters.size() >= 2);
  showKeyFigureCharts(*chartDbh_, *chartGmall_, w_);
}

// ApplyMapLayers runs first so syncControls reads the layer flags it settles. setSeries comes
// last, giving the map the workspace's series once the layers are applied.
void MapTab::redraw() {
  // The stages switch their own layers on as they fill them; the boxes and
  // the selector decide what the map shows.
  w_.ApplyMapLayers();
  syncControls();
  showFigures();
  map_->setSeries(w_.series);
}

// The same redraw as changed(), but it emits no modelChanged.
void MapTab::refresh() { redraw(); }

// Each control handler ends here after changing the workspace, so the view is rebuilt and
// listeners are told of the change.
void MapTab::changed() {
  redraw();
  emit modelChanged();
}

// A negative index means no item was hit. A right-button click is passed as a flag. Series names
// with no layer are ignored, and the redraw runs only when CalcAreaMarkerClick reports that it
// acted.
void MapTab::onMapClicked(const QString& series, int index, Qt::MouseButton button) {
  if (index < 0) return;
  // A click on a calculation area's marker (its square, site index, template
  // or grade square, or its arrow in the template chart) picks it.
  const std::optional<TLayerKey> layer = layerOfName(series.toStdString());
  if (layer && w_.CalcAreaMarkerClick(*layer, static_cast<std::size_t>(index), button == Qt::RightButton)) changed();
}

bool MapTab::eventFilter(QObject* watched, QEvent* event) {
  // A click on the map closes the "more" panel.
  if (watched == map_->viewport() && event->type() == QEvent::MouseButtonRelease) showMorePanel(false);
  // The event is passed on to the base filter, so the map still receives the release.
  return QWidget::eventFilter(watched, event);
}

void MapTab::showMorePanel(bool shown) {
  panelMer_->setVisible(shown);
  btnMer_->setText(shown ? qsel("<< Mindre", "<< Less", "<< Mindre", "", "Vähemmän")
                         : qsel("Mer >>", "More >>", "Mer >>", "", "Lisää"));
}

// Sizes the table exactly to its columns. For example, with a species width of 60, a frame width
// of 1 and, say, seven columns, the width is 200 + 6 × 60 + 2 = 562. The height is keyTableRows
// times the default row height plus the same 2.
void MapTab::fitKeyFigureTable() {
  // Column 0 holds the row labels in 200 pixels; each species column is wide
  // enough for the widest species name of any language and a figure.
  const QFontMetrics fm(sgNyckeltal_->font());
  // Starts from the width of a sample figure, so narrow species names still leave room for
  // numbers.
  int species = fm.horizontalAdvance(QStringLiteral("0000.0"));
  for (const QString& name :
       {qsel("Totalt", "Total", "Totalt", "", "Total"), qsel("Tall", "Pine", "Furu", "", "Mänty"),
        qsel("Gran", "Spruce", "Gran", "", "Kuusi"), qsel("Björk", "Birch", "Björk", "", "Koivu"),
        qsel("Contorta", "Conif.", "Contorta", "", "Contorta"), qsel("Övrigt", "Broadl.", "Övrigt", "", "Muu puulaji"),
        QStringLiteral("Antal")})
    species = std::max(species, fm.horizontalAdvance(name));
  // Adds 8 pixels of padding to the widest entry.
  species += 8;
  sgNyckeltal_->setColumnWidth(0, 200);
  for (int c = 1; c < keyTableColumns; ++c) sgNyckeltal_->setColumnWidth(c, species);
  const int frame = 2 * sgNyckeltal_->frameWidth();
  sgNyckeltal_->setFixedWidth(200 + (keyTableColumns - 1) * species + frame);
  sgNyckeltal_->setFixedHeight(keyTableRows * sgNyckeltal_->verticalHeader()->defaultSectionSize() + frame);
}

// Shows the pointer position rounded to whole units by roundHalfEven, with the northing under X
// and the easting under Y. A rounded easting of zero or less leaves the label unchanged.
void MapTab::onPointer(double easting, double northing) {
  const long long e = static_cast<long long>(roundHalfEven(easting));
  const long long n = static_cast<long long>(roundHalfEven(northing));
  if (e > 0) lblRT90_->setText(QStringLiteral("X: %1\nY: %2").arg(n).arg(e));
}

}  // namespace quorvik
