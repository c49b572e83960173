/*
 * Builds the calculation-area tab and its table. Each control's handler first stores its value in
 * w_.controls, where the handler reads one, and then calls the workspace handler inside act().
 * refresh() copies the stored controls and the computed calculation areas back into the widgets
 * with refreshing_ set, then rebuilds the grid. calcAreaTable is static and reads only the
 * workspace, so the same table can be built without a tab.
 */
#include "calcareastab.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include "analysis/calcareas/calcareas.h"
#include "common/numtext.h"
#include "settings/settingsdocument.h"
#include "qtext.h"

namespace quorvik {

namespace {

void setChecked(QAbstractButton* b, bool on) {
  if (b->isChecked() != on) b->setChecked(on);
}

}  // namespace

TTextGrid CalcAreasTab::calcAreaTable(const TChildForm& w) {
  // Logging-form names come from the installation settings when the environment has them,
  // otherwise from defaultInst().
  const TypeDefs::TInst& inst = w.env().inst ? *w.env().inst : defaultInst();
  TTextGrid g;
  const std::string headers[] = {
      sel("Beräkningsyta", "Calc. area", "Beregningsflate", "", "Laskenta-alue"),
      sel("Areal (ha)", "Area (ha)", "Areal (ha)", "", "Alue (ha)"),
      sel("Stammar", "Stems", "Stammer", "", "Runkoja"),
      sel("ÖH (m)", "DomH (m)", "OH (m)", "", "Valtapituus (m)"),
      sel("Huvudträdslag", "Main species", "Hovedtreslag", "", "Pääpuulaji"),
      sel("Trädslagsblandning", "Species mix", "Treslagsblanding", "", "Puulajisuhteet"),
      "SI",
      sel("Ålder", "Age", "Alder", "", "Ikä"),
      sel("Avverkningsform", "Logging form", "Hogstform", "", "Hakkuutapa"),
      sel("Gallringsstyrka (%)", "Thinning grade (%)", "Tynningstyrke (%)", "", "Harvennusvoimakkuus (%)"),
      sel("Prognos", "Prognosis", "Prognose", "", "Ennuste"),
  };
  // Row 0 holds the eleven headers, so the calculation areas start at row 1.
  for (std::size_t c = 0; c < std::size(headers); ++c) g.set(0, c, headers[c]);
  std::size_t row = 1;
  // The summary entry is the table's last row, named by its cluster.
  for (const auto& d : describedCalcAreas(w.clusters, SummaryEntry::Included)) {
    const auto& s = *d.area;
    g.set(row, 0, calcAreaName(d.cluster, d.index));
    g.set(row, 1, fixedText(s.area, 2));
    g.set(row, 2, std::to_string(s.stemCount));
    g.set(row, 3, fixedText(s.OH, 1));
    // A zero species character leaves the cell empty rather than holding a NUL.
    g.set(row, 4, s.domTrsl ? std::string(1, s.domTrsl) : std::string());
    g.set(row, 5, s.TGLUtt);
    g.set(row, 6, s.SIstr);
    // An age of zero or less leaves the cell empty.
    g.set(row, 7, s.alder > 0 ? std::to_string(s.alder) : std::string());
    // An index past the end of the installation's logging forms gives an empty cell instead of
    // reading out of range.
    g.set(row, 8, s.loggingFormIndex < inst.loggingFormArr.size() ? inst.loggingFormArr[s.loggingFormIndex][0] : "");
    // The thinning grade is stored as a fraction and shown as a whole percent, e.g. 0.3 shows as
    // 30; it is left empty when the computation failed.
    g.set(row, 9, s.successful ? std::to_string(roundHalfEven(100 * s.gStyrka)) : std::string());
    // The message's lines side by side in one cell.
    std::string message = s.resultMessage;
    // Each run of CR and LF characters becomes one "; ". For "A\r\nB\n": k=1, the run ends at 3,
    // so it gives "A; B\n"; then k=4 has no end, so the rest is replaced, giving "A; B; ". The
    // loop ends because "; " holds no CR or LF.
    for (std::size_t k; (k = message.find_first_of("\r\n")) != std::string::npos;)
      message.replace(k, message.find_first_not_of("\r\n", k) == std::string::npos
                             ? message.size() - k
                             : message.find_first_not_of("\r\n", k) - k,
                      "; ");
    g.set(row, 10, message);
    ++row;
  }
  return g;
}

CalcAreasTab::CalcAreasTab(TChildForm& workspace, QWidget* parent) : AnalysisTab(workspace, parent) {
  setObjectName(QStringLiteral("TabBerakningsytor"));
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;

  auto* division = new QGroupBox(qsel("Indelning i beräkningsytor", "Division into calculation areas",
                                      "Inndeling i beregningsflater", "", "Laskenta-alueiden jako"));
  auto* dl = new QFormLayout(division);
  auto* slider = new QHBoxLayout;
  trackBar2_ = new QSlider(Qt::Horizontal);
  trackBar2_->setObjectName(QStringLiteral("TrackBar2"));
  // Six positions, 0 to 5, one page step each.
  trackBar2_->setRange(0, 5);
  trackBar2_->setPageStep(1);
  trackBar2_->setTickPosition(QSlider::TicksBelow);
  minArea_ = new QLabel;
  minArea_->setObjectName(QStringLiteral("lblMinSubClusterArea"));
  // valueChanged also fires for the setValue in refresh(), which runs while refreshing_ is set.
  connect(trackBar2_, &QSlider::valueChanged, this, [this](int p) { act([&] { w_.TrackBar2Change(p); }); });
  slider->addWidget(trackBar2_, 1);
  slider->addWidget(minArea_);
  dl->addRow(qsel("Minsta areal", "Smallest area", "Minste areal", "", "Pienin pinta-ala"), slider);
  cbHallIhop_ = new QCheckBox(qsel("Håll ihop liknande ÖH", "Keep similar DomH together", "Hold sammen lignende OH",
                                   "", "Pidä samankaltaiset valtapituudet yhdessä"));
  cbHallIhop_->setObjectName(QStringLiteral("CBHallIhop"));
  // This box and the layer box both store their own flag and then call the same workspace handler,
  // CBAnvLaserClick.
  connect(cbHallIhop_, &QCheckBox::clicked, this, [this](bool on) {
    act([&] {
      w_.controls.CBHallIhop = on;
      w_.CBAnvLaserClick();
    });
  });
  dl->addRow(cbHallIhop_);
  cbAnvLaser_ = new QCheckBox(qsel("använd lager", "use layer", "bruk lag", "", "käytä tasoa"));
  cbAnvLaser_->setObjectName(QStringLiteral("CBAnvLaser"));
  connect(cbAnvLaser_, &QCheckBox::clicked, this, [this](bool on) {
    act([&] {
      w_.controls.CBAnvLaser = on;
      w_.CBAnvLaserClick();
    });
  });
  dl->addRow(cbAnvLaser_);
  top->addWidget(division);

  auto* stand = new QGroupBox(qsel("Bestånd", "Stand", "Bestand", "", "Metsikkö"));
  auto* sl = new QFormLayout(stand);
  edAlder_ = enterEdit("LblEdAlder", stand, [this](const std::string& t) { act([&] { w_.LblEdAlderKeyPress(t); }); });
  edAlder_->setMaxLength(3);
  edAlder_->setMaximumWidth(60);
  sl->addRow(qsel("Ålder", "Age", "Alder", "", "Ikä"), edAlder_);
  auto* own = new QHBoxLayout;
  cbAnvandEgenGy_ = new QCheckBox(qsel("Använd egen grundyta före gallring", "Use own basal area before thinning",
                                       "Bruk egen grunnflate før tynning", "", "Käytä omaa pohjapinta-alaa"));
  cbAnvandEgenGy_->setObjectName(QStringLiteral("CBAnvandEgenGy"));
  connect(cbAnvandEgenGy_, &QCheckBox::clicked, this, [this](bool on) {
    act([&] {
      w_.controls.CBAnvandEgenGy = on;
      w_.CBAnvandEgenGyClick();
    });
  });
  edEgenGy_ = enterEdit("LblEdEgenGy", stand, [this](const std::string& t) { act([&] { w_.LblEdEgenGyKeyPress(t); }); });
  edEgenGy_->setMaximumWidth(60);
  own->addWidget(cbAnvandEgenGy_);
  own->addWidget(edEgenGy_);
  own->addWidget(new QLabel(QStringLiteral("m2/ha")));
  sl->addRow(own);
  top->addWidget(stand);
  top->addStretch();
  outer->addLayout(top);

  table_ = new TextGridView("sgBerakningsytor");
  outer->addWidget(table_, 1);
  // Fills the widgets once, so the tab shows the workspace as it is when created.
  refresh();
}

void CalcAreasTab::refresh() {
  refreshing_ = true;
  const auto& c = w_.controls;
  trackBar2_->setValue(c.TrackBar2);
  // The label shows the area the workspace computed, not the slider position, e.g. 0.5 ha.
  minArea_->setText(qstr(fixedText(w_.calcAreas.minSubClusterArea, 1) + " ha"));
  setChecked(cbHallIhop_, c.CBHallIhop);
  setChecked(cbAnvLaser_, c.CBAnvLaser);
  // The layer box is usable only when laser grid data exists, and it does not depend on
  // kestromControlsEnabled.
  cbAnvLaser_->setEnabled(!w_.laserGrid.empty());
  setChecked(cbAnvandEgenGy_, c.CBAnvandEgenGy);
  edEgenGy_->setText(qstr(c.LblEdEgenGy));
  edAlder_->setText(qstr(c.LblEdAlder));
  // Every other input follows kestromControlsEnabled.
  for (QWidget* wdg : {static_cast<QWidget*>(trackBar2_), static_cast<QWidget*>(cbHallIhop_),
                       static_cast<QWidget*>(cbAnvandEgenGy_), static_cast<QWidget*>(edEgenGy_),
                       static_cast<QWidget*>(edAlder_)})
    wdg->setEnabled(w_.kestromControlsEnabled);
  // table_ is given the address of the member grid_, which lives as long as the tab.
  grid_ = calcAreaTable(w_);
  table_->show(&grid_);
  refreshing_ = false;
}

}  // namespace quorvik
