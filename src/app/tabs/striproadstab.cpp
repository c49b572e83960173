/*
 * Builds the strip-road tab. One side holds a map chart with a cursor coordinate label. The other
 * holds the stem and width settings, distance and density panels whose visibility the workspace
 * decides, a replay slider, the density table, the shapefile export and the loading of manually
 * walked roads. Each control forwards its input to a TChildForm handler through act, some after
 * first writing their state into w_.controls. Refresh copies w_.controls, w_.stripRoads,
 * w_.density and other workspace fields back into the widgets with refreshing_ set. densityTable
 * is static, reads only the workspace it is given, and builds the grid that refresh stores.
 */
#include "striproadstab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/calcareas/calcareas.h"
#include "chartview.h"
#include "common/numtext.h"
#include "qtext.h"

namespace quorvik {

namespace {

// The strip road chart's layers that the detection keeps with the main map.
const std::vector<TLayerKey> roadLayers = {Layer::serAvverknPosSv, Layer::serStickvagar, Layer::SerExtraGrupper,
                                           Layer::SerSnapGrupper,  Layer::SerSnap,       Layer::serGrupper};

// Writes only on a change, so refresh emits no toggled signal for a button already in the right
// state.
void setChecked(QAbstractButton* b, bool on) {
  if (b->isChecked() != on) b->setChecked(on);
}

// A focused edit whose text already matches is left alone, so refresh does not reset the cursor of
// a field being typed in. An unfocused edit, or one whose text differs from the control value, is
// always overwritten.
void setText(QLineEdit* e, const std::string& text) {
  if (!e->hasFocus() || e->text().toStdString() != text) e->setText(qstr(text));
}

}  // namespace

// Builds the density table as text: a header row, then one row per calculation area from
// describedCalcAreas, starting at row 1. The two density headers carry the stretch length from
// LblEdTathetMeter, so "20" gives "BA per 20 m" in English. Density cells stay empty for an area
// whose basal area and stem count are both 0 or less. The strip-road and between-road species from
// TGLSvMSv are written for every area.
TTextGrid StripRoadsTab::densityTable(const TChildForm& w) {
  TTextGrid g;
  g.set(0, 0, sel("Beräkningsyta", "Calc. area", "Beregningsflate", "", "Laskenta-alue"));
  g.set(0, 1, sel("Gy per ", "BA per ", "Gy per ", "", "F") + w.controls.LblEdTathetMeter + " m");
  g.set(0, 2, sel("Stammar per ", "Stems per ", "Stammer per ", "", "F") + w.controls.LblEdTathetMeter + " m");
  g.set(0, 3, sel("Trädslag stickväg", "Species strip road", "Treslag stikkvei", "", "F"));
  g.set(0, 4, sel("Trädslag mellan stickvägar", "Species between roads", "Treslag mellom stikkveier", "", "F"));
  std::size_t row = 1;
  for (const auto& d : describedCalcAreas(w.clusters, SummaryEntry::Skipped)) {
    const auto& s = *d.area;
    g.set(row, 0, calcAreaName(d.cluster, d.index));
    if (s.tathetGy > 0 || s.tathetSt > 0) {
      g.set(row, 1, numText(s.tathetGy));
      g.set(row, 2, std::to_string(s.tathetSt));
    }
    g.set(row, 3, s.TGLSvMSv[0]);
    g.set(row, 4, s.TGLSvMSv[1]);
    ++row;
  }
  return g;
}

StripRoadsTab::StripRoadsTab(TChildForm& workspace, QWidget* parent) : AnalysisTab(workspace, parent) {
  setObjectName(QStringLiteral("TabStickvagar"));
  auto* outer = new QHBoxLayout(this);

  // The chart with the coordinate label under it.
  auto* left = new QVBoxLayout;
  chart_ = new ChartView("chartStickvagar", true);
  chart_->setAxisTitles(QStringLiteral("Y (m)"), QStringLiteral("X (m)"));
  left->addWidget(chart_, 1);
  lblRT90Stickvagar_ = new QLabel;
  lblRT90Stickvagar_->setObjectName(QStringLiteral("lblRT90Stickvagar"));
  // The rounded vertical coordinate is shown as X and the horizontal one as Y. Ties round to even,
  // so a cursor at (1520.5, 6700100.4) shows X: 6700100 and Y: 1520. When the rounded horizontal
  // value is 0 or less, the label keeps its previous text.
  connect(chart_, &ChartView::moved, this, [this](QPointF at) {
    const auto e = roundHalfEven(at.x()), n = roundHalfEven(at.y());
    if (e > 0) lblRT90Stickvagar_->setText(QStringLiteral("X: %1\nY: %2").arg(n).arg(e));
  });
  left->addWidget(lblRT90Stickvagar_);
  outer->addLayout(left, 3);

  auto* side = new QVBoxLayout;
  outer->addLayout(side, 2);

  // The results.
  lblStickvagsareal_ = new QLabel;
  lblStickvagsareal_->setObjectName(QStringLiteral("LblStickvagsareal"));
  lblSvNyckeltal_ = new QLabel;
  lblSvNyckeltal_->setObjectName(QStringLiteral("LblSvNyckeltal"));
  side->addWidget(lblStickvagsareal_);
  side->addWidget(lblSvNyckeltal_);

  // Which stems make up the groups, and the width.
  auto* mode = new QGroupBox(qsel("Stammar", "Stems", "Stammer", "", "Rungot"));
  auto* ml = new QVBoxLayout(mode);
  rbAlla_ = new QRadioButton(qsel("Alla kranvinklar", "All boom angles", "Alle kranvinkler", "", "Kaikki puomin kulmat"));
  rbAlla_->setObjectName(QStringLiteral("rbAllaKranvinklarSv"));
  rbKranvinkel_ = new QRadioButton(qsel("Kranvinkel ±", "Boom angle ±", "Kranvinkel ±", "", "Puomin kulma ±"));
  rbKranvinkel_->setObjectName(QStringLiteral("rbKranvinkelSv"));
  rbBransle_ = new QRadioButton(qsel("Bränsleanpassning", "Fuel adaptation", "Bränsleanpassning", "", "Energiapuun korjuu"));
  rbBransle_->setObjectName(QStringLiteral("RBBransleSv"));
  auto* modes = new QButtonGroup(this);
  // All three radios share one handler. It copies the state of every button into w_.controls
  // before calling rbAllaKranvinklarSvClick, so the workspace sees the full mode whichever button
  // was clicked.
  for (QRadioButton* r : {rbAlla_, rbKranvinkel_, rbBransle_}) {
    modes->addButton(r);
    connect(r, &QRadioButton::clicked, this, [this] {
      act([this] {
        w_.controls.rbAllaKranvinklarSv = rbAlla_->isChecked();
        w_.controls.rbKranvinkelSv = rbKranvinkel_->isChecked();
        w_.controls.RBBransleSv = rbBransle_->isChecked();
        w_.rbAllaKranvinklarSvClick();
      });
    });
  }
  edKranvinkel_ = enterEdit("edKranvinkelStickvagar", mode, [this](const std::string& t) {
    act([&] { w_.edKranvinkelStickvagarKeyPress(t); });
  });
  // The angle edit accepts at most two characters.
  edKranvinkel_->setMaxLength(2);
  edKranvinkel_->setMaximumWidth(40);
  auto* kr = new QHBoxLayout;
  kr->addWidget(rbKranvinkel_);
  kr->addWidget(edKranvinkel_);
  kr->addWidget(new QLabel(qsel("grader", "degrees", "grader", "", "astetta")));
  kr->addStretch();
  ml->addWidget(rbAlla_);
  ml->addLayout(kr);
  ml->addWidget(rbBransle_);
  auto* br = new QHBoxLayout;
  br->addWidget(new QLabel(qsel("Stickvägsbredd (m)", "Strip road width (m)", "Stikkveibredde (m)", "",
                                "Ajouran leveys (m)")));
  // Unlike the angle and distance edits, the width edit has no length limit, only a narrower
  // display.
  edBredd_ = enterEdit("lblEdStickvagsbredd", mode, [this](const std::string& t) {
    act([&] { w_.lblEdStickvagsbreddKeyPress(t); });
  });
  edBredd_->setMaximumWidth(60);
  br->addWidget(edBredd_);
  br->addStretch();
  ml->addLayout(br);
  side->addWidget(mode);

  // The distances, hidden until the access code is typed.
  pnlSvInst_ = new QGroupBox(qsel("Avstånd", "Distances", "Avstand", "", "Etäisyydet"));
  pnlSvInst_->setObjectName(QStringLiteral("PnlSvInst"));
  auto* dl = new QFormLayout(pnlSvInst_);
  edStamAvst_ = enterEdit("LblEdStamAvst", pnlSvInst_, [this](const std::string& t) {
    act([&] { w_.LblEdStamAvstKeyPress(t); });
  });
  edMinGrupp_ = enterEdit("LblEdMinGruppAvst", pnlSvInst_, [this](const std::string& t) {
    act([&] { w_.LblEdMinGruppAvstKeyPress(t); });
  });
  edMaxGrupp_ = enterEdit("LblEdMaxGruppAvst", pnlSvInst_, [this](const std::string& t) {
    act([&] { w_.LblEdMaxGruppAvstKeyPress(t); });
  });
  // Each distance accepts at most two characters.
  for (QLineEdit* e : {edStamAvst_, edMinGrupp_, edMaxGrupp_}) e->setMaxLength(2);
  dl->addRow(qsel("Största avstånd mellan stammar", "Largest distance between stems", "Største avstand mellom stammer",
                  "", "Suurin etäisyys runkojen välillä"),
             edStamAvst_);
  dl->addRow(qsel("Minsta avstånd mellan vägar", "Smallest distance between roads", "Minste avstand mellom veier", "",
                  "Pienin etäisyys teiden välillä"),
             edMinGrupp_);
  dl->addRow(qsel("Största avstånd mellan grupper", "Largest distance between groups", "Største avstand mellom grupper",
                  "", "Suurin etäisyys ryhmien välillä"),
             edMaxGrupp_);
  side->addWidget(pnlSvInst_);

  // The replay along the group markers.
  auto* replay = new QHBoxLayout;
  trackBar_ = new QSlider(Qt::Horizontal);
  trackBar_->setObjectName(QStringLiteral("TrackBarStickvagar"));
  // During refresh, setValue emits valueChanged only when the value changes, so this handler runs
  // then with refreshing_ set.
  connect(trackBar_, &QSlider::valueChanged, this, [this](int p) { act([&] { w_.TrackBarStickvagarChange(p); }); });
  trackBarLabel_ = new QLabel;
  replay->addWidget(trackBar_, 1);
  replay->addWidget(trackBarLabel_);
  side->addLayout(replay);

  // The access edit.
  auto* lock = new QFormLayout;
  // The access edit echoes as a password. textEdited fires only on user edits, not on the setText
  // in refresh, so writing the stored value back does not re-enter LblEdLasUppTathetKeyUp.
  edLasUpp_ = new QLineEdit;
  edLasUpp_->setObjectName(QStringLiteral("LblEdLasUppTathet"));
  edLasUpp_->setEchoMode(QLineEdit::Password);
  edLasUpp_->setMaximumWidth(80);
  connect(edLasUpp_, &QLineEdit::textEdited, this, [this](const QString& t) {
    act([&] { w_.LblEdLasUppTathetKeyUp(t.toStdString()); });
  });
  lock->addRow(qsel("Lås upp fler inställningar:", "Unlock more settings:", "Lås opp flere innstillinger:", "",
                    "Avaa lisää asetuksia:"),
               edLasUpp_);
  side->addLayout(lock);

  // The density along the roads, its settings hidden with the distances.
  pnlTathet_ = new QGroupBox(qsel("Täthet", "Density", "Tetthet", "", "Tiheys"));
  pnlTathet_->setObjectName(QStringLiteral("PnlTathet"));
  auto* tl = new QFormLayout(pnlTathet_);
  // Makes one density edit from a TChildForm member handler. The std::function is captured by
  // value into the inner lambda because the parameter ends with this call, while the connection
  // outlives it. Each edit accepts at most three characters.
  auto densityEdit = [&](const char* name, std::function<void(TChildForm&, const std::string&)> handler) {
    QLineEdit* e = enterEdit(name, pnlTathet_, [this, handler](const std::string& t) {
      act([&] { handler(w_, t); });
    });
    e->setMaxLength(3);
    e->setMaximumWidth(60);
    return e;
  };
  edDelstracka_ = densityEdit("LblEdDelstracka", &TChildForm::LblEdDelstrackaKeyPress);
  edTathetMeter_ = densityEdit("LblEdTathetMeter", &TChildForm::LblEdTathetMeterKeyPress);
  edOvre_ = densityEdit("LblEdOvrePercentil", &TChildForm::LblEdOvrePercentilKeyPress);
  edNedre_ = densityEdit("LblEdNedrePercentil", &TChildForm::LblEdNedrePercentilKeyPress);
  edKranvSv_ = densityEdit("LblEdKranvSvTrsl", &TChildForm::LblEdKranvSvTrslKeyPress);
  edKranvMSv_ = densityEdit("LblEdKranvMSvTrsl", &TChildForm::LblEdKranvMSvTrslKeyPress);
  tl->addRow(qsel("Längd delsträcka", "Length of stretch", "Lengde delstrekning", "", "Osuuden pituus"), edDelstracka_);
  tl->addRow(qsel("Täthet per (m stickväg)", "Density per (m strip road)", "Tetthet per (m stikkvei)", "",
                  "Tiheys per (m ajoura)"),
             edTathetMeter_);
  tl->addRow(qsel("Övre percentil (%)", "Upper percentile (%)", "Øvre persentil (%)", "", "Ylempi persentiili (%)"),
             edOvre_);
  tl->addRow(qsel("Nedre percentil (%)", "Lower percentile (%)", "Nedre persentil (%)", "", "Alempi persentiili (%)"),
             edNedre_);
  tl->addRow(qsel("Kranvinkel stickvägar", "Boom angle strip roads", "Kranvinkel stikkveier", "",
                  "Puomin kulma ajourat"),
             edKranvSv_);
  tl->addRow(qsel("Kranvinkel mellan stickväg", "Boom angle between roads", "Kranvinkel mellom stikkvei", "",
                  "Puomin kulma ajourien välissä"),
             edKranvMSv_);
  label46_ = new QLabel;
  label46_->setObjectName(QStringLiteral("Label46"));
  label47_ = new QLabel;
  label47_->setObjectName(QStringLiteral("Label47"));
  tl->addRow(label46_);
  tl->addRow(label47_);
  cbBransleSv_ = new QCheckBox(qsel("Bränsleanpassning", "Fuel adaptation", "Bränsleanpassning", "", "Energiapuun korjuu"));
  cbBransleSv_->setObjectName(QStringLiteral("CBBransleSv"));
  // The box's state is stored in w_.controls before the workspace handler runs, as with the stem
  // radios.
  connect(cbBransleSv_, &QCheckBox::clicked, this, [this](bool on) {
    act([&] {
      w_.controls.CBBransleSv = on;
      w_.CBBransleSvClick();
    });
  });
  tl->addRow(cbBransleSv_);
  rbTathetGy_ = new QRadioButton(qsel("grundyta", "basal area", "grunnflate", "", "pohjapinta-ala"));
  rbTathetGy_->setObjectName(QStringLiteral("RBTathetGy"));
  rbTathetSt_ = new QRadioButton(qsel("antal", "stems", "antall", "", "lukumäärä"));
  rbTathetSt_->setObjectName(QStringLiteral("RBTathetSt"));
  auto* shown = new QButtonGroup(this);
  shown->addButton(rbTathetGy_);
  shown->addButton(rbTathetSt_);
  // Unlike the stem radios, these two call separate handlers and write nothing into w_.controls
  // here.
  connect(rbTathetGy_, &QRadioButton::clicked, this, [this] { act([this] { w_.RBTathetGyClick(); }); });
  connect(rbTathetSt_, &QRadioButton::clicked, this, [this] { act([this] { w_.RBTathetStClick(); }); });
  auto* rr = new QHBoxLayout;
  rr->addWidget(rbTathetGy_);
  rr->addWidget(rbTathetSt_);
  tl->addRow(rr);
  btnBerTathet_ = new QPushButton(qsel("Beräkna täthet och trädslag", "Estimate density and species",
                                       "Beregn tetthet og treslag", "", "Laske tiheys ja puulajit"));
  btnBerTathet_->setObjectName(QStringLiteral("BtnBerTathet"));
  connect(btnBerTathet_, &QPushButton::clicked, this, [this] { act([this] { w_.BtnBerTathetClick(); }); });
  tl->addRow(btnBerTathet_);
  side->addWidget(pnlTathet_);

  sgTathet_ = new TextGridView("sgTathet");
  side->addWidget(sgTathet_, 1);

  // The strip road export.
  btnExporteraSv_ = new QPushButton(qsel("Exportera stickvägar", "Export strip roads", "Eksporter stikkveier", "",
                                         "Vie ajourat"));
  btnExporteraSv_->setObjectName(QStringLiteral("BtnExporteraSv"));
  exportPlace_ = new QLabel;
  exportPlace_->setObjectName(QStringLiteral("lblExportSvPlace"));
  exportPlace_->setWordWrap(true);
  exportPlace_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The export gets w_.hprPath. On success the label shows the returned base path with ".shp"
  // appended, otherwise the failure text. The label is selectable so either can be copied.
  connect(btnExporteraSv_, &QPushButton::clicked, this, [this] {
    act([this] {
      QString place;
      const auto r = w_.BtnExporteraSvClick(w_.hprPath);
      if (r.written)
        place = fromPath(r.basePath) + QStringLiteral(".shp");
      else
        place = qstr(r.failure);
      exportPlace_->setText(place);
    });
  });
  side->addWidget(btnExporteraSv_, 0, Qt::AlignLeft);
  side->addWidget(exportPlace_);

  // Strip roads walked in the field with a GPS, drawn on the chart with their length.
  btnStickvagar_ = new QPushButton(qsel("Lägg till manuellt uppgångna stickvägar", "Add manually defined strip roads",
                                        "Legg til manuelt oppgåtte stikkveier", "", "F"));
  btnStickvagar_->setObjectName(QStringLiteral("BtnStickvagar"));
  // The dialog starts in w_.hprPath and runs outside act. A cancelled dialog returns an empty
  // list, which loadManualRoads still passes on.
  connect(btnStickvagar_, &QPushButton::clicked, this, [this] {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, qsel("Välj stickvägar", "Select strip roads", "Velg stikkveier", "", "F"), fromPath(w_.hprPath),
        QStringLiteral("shape-filer (*.shp)"));
    loadManualRoads(files);
  });
  cbVisaGPSStickvagar_ = new QCheckBox(qsel("Visa manuellt uppgångna stickvägar", "Show manually defined strip roads",
                                            "Vis manuelt oppgåtte stikkveier", "", "F"));
  cbVisaGPSStickvagar_->setObjectName(QStringLiteral("CbVisaGPSStickvagar"));
  connect(cbVisaGPSStickvagar_, &QCheckBox::clicked, this,
          [this](bool on) { act([&] { w_.CbVisaGPSStickvagarClick(on); }); });
  lblManSv_ = new QLabel;
  lblManSv_->setObjectName(QStringLiteral("LblManSv"));
  side->addWidget(btnStickvagar_, 0, Qt::AlignLeft);
  side->addWidget(cbVisaGPSStickvagar_);
  side->addWidget(lblManSv_);

  // The first refresh fills every widget from the workspace state the tab was built with.
  refresh();
}

void StripRoadsTab::refresh() {
  refreshing_ = true;
  const auto& c = w_.controls;
  const auto& s = w_.stripRoads;
  // The road pen width, and the route pen with its arrow head length and width, come from
  // w_.stripRoads in metres. Only roadLayers are then drawn, over w_.mapIm.
  chart_->setPenWidthMetres(Layer::serStickvagar, s.stripRoadPens.serStickvagar);
  chart_->setPenWidthMetres(Layer::SerRutt, s.stripRoadPens.SerRutt, s.stripRoadPens.SerRuttHeadLength,
                            s.stripRoadPens.SerRuttHeadWidth);
  chart_->setSeries(w_.series, roadLayers);
  chart_->setMapImage(w_.mapIm);
  lblStickvagsareal_->setText(displayText(s.LblStickvagsareal));
  lblSvNyckeltal_->setText(displayText(s.LblSvNyckeltal));
  setChecked(rbAlla_, c.rbAllaKranvinklarSv);
  setChecked(rbKranvinkel_, c.rbKranvinkelSv);
  setChecked(rbBransle_, c.RBBransleSv);
  // The angle radio and its edit are enabled together from kranvinkelControlsEnabled, while their
  // values are still mirrored.
  rbKranvinkel_->setEnabled(w_.kranvinkelControlsEnabled);
  edKranvinkel_->setEnabled(w_.kranvinkelControlsEnabled);
  setText(edKranvinkel_, c.edKranvinkelStickvagar);
  setText(edBredd_, c.lblEdStickvagsbredd);
  pnlSvInst_->setVisible(s.PnlSvInstVisible);
  setText(edStamAvst_, c.LblEdStamAvst);
  setText(edMinGrupp_, c.LblEdMinGruppAvst);
  setText(edMaxGrupp_, c.LblEdMaxGruppAvst);
  // The maximum comes before the value because setValue clamps to the current range. The slider
  // and its "value / max" label, e.g. "3 / 12", are shown or hidden together.
  trackBar_->setMaximum(s.TrackBarStickvagarMax);
  trackBar_->setValue(c.TrackBarStickvagar);
  trackBar_->setVisible(s.TrackBarStickvagarVisible);
  trackBarLabel_->setVisible(s.TrackBarStickvagarVisible);
  trackBarLabel_->setText(QStringLiteral("%1 / %2").arg(c.TrackBarStickvagar).arg(s.TrackBarStickvagarMax));
  // The density panel's visibility comes from w_.density, the distance panel's from w_.stripRoads.
  pnlTathet_->setVisible(w_.density.PnlTathetVisible);
  // Unlike the setText helper, the access edit is rewritten whenever its text differs, even while
  // it has focus.
  if (edLasUpp_->text().toStdString() != c.LblEdLasUppTathet) edLasUpp_->setText(qstr(c.LblEdLasUppTathet));
  setText(edDelstracka_, c.LblEdDelstracka);
  setText(edTathetMeter_, c.LblEdTathetMeter);
  setText(edOvre_, c.LblEdOvrePercentil);
  setText(edNedre_, c.LblEdNedrePercentil);
  setText(edKranvSv_, c.LblEdKranvSvTrsl);
  setText(edKranvMSv_, c.LblEdKranvMSvTrsl);
  // Only the strip-road angle edit gets a tooltip, taken from w_.density.
  edKranvSv_->setToolTip(qstr(w_.density.LblEdKranvSvTrslHint));
  label46_->setText(qstr(w_.Label46));
  label47_->setText(qstr(w_.Label47));
  setChecked(cbBransleSv_, c.CBBransleSv);
  setChecked(rbTathetGy_, c.RBTathetGy);
  setChecked(rbTathetSt_, c.RBTathetSt);
  // The table is rebuilt on every refresh and stored in densityGrid_, so the pointer passed to
  // show stays valid after refresh returns.
  densityGrid_ = densityTable(w_);
  sgTathet_->show(&densityGrid_);
  // The GPS roads box and the manual roads label take their checked, enabled and visible state
  // from workspace fields outside w_.controls.
  setChecked(cbVisaGPSStickvagar_, w_.CbVisaGPSStickvagar);
  cbVisaGPSStickvagar_->setEnabled(w_.CbVisaGPSStickvagarEnabled);
  lblManSv_->setText(displayText(w_.LblManSv));
  lblManSv_->setVisible(w_.LblManSvVisible);
  refreshing_ = false;
}

// Converts each chosen file name with toPath and hands the whole list to BtnStickvagarClick in one
// act call. An empty list is passed through unchanged.
void StripRoadsTab::loadManualRoads(const QStringList& files) {
  std::vector<std::filesystem::path> paths;
  for (const QString& f : files) paths.push_back(toPath(f));
  act([&] { w_.BtnStickvagarClick(paths); });
}

}  // namespace quorvik
