/*
 * Builds the machine-direction tab's widgets and keeps them in step with the workspace. The
 * constructor lays out the coordinate choice above two pages and wires each control's signal to a
 * workspace handler run through act. It ends with one refresh. Refresh copies w_.controls,
 * w_.series and w_.machineDir back into the widgets, with refreshing_ set for its whole run. Input
 * goes from widget to handler in w_, and results return only through refresh, so a new control
 * needs both a connection here and a line in refresh.
 */
#include "machinedirtab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/stems/machinedirection.h"
#include "chartview.h"
#include "qtext.h"

namespace quorvik {

namespace {

// Writes the state only when it differs, so refresh emits no toggled signal for a button that
// already shows the right state.
void setChecked(QAbstractButton* b, bool on) {
  if (b->isChecked() != on) b->setChecked(on);
}

// The object name lets each radio be looked up by name, as with QObject::findChild.
QRadioButton* radio(const char* name, const QString& caption) {
  auto* r = new QRadioButton(caption);
  r->setObjectName(QString::fromLatin1(name));
  return r;
}

// Builds the read-only two-column name/value table used for the stem info, machine coordinate and
// stem coordinate tables. It has no headers, a 150-pixel first column, a second column stretched
// to the width, and rows one font height plus 6 pixels tall.
QTableWidget* pairTable(const char* name) {
  auto* t = new QTableWidget;
  t->setObjectName(QString::fromLatin1(name));
  t->setColumnCount(2);
  t->horizontalHeader()->hide();
  t->verticalHeader()->hide();
  t->horizontalHeader()->setStretchLastSection(true);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
  t->setColumnWidth(0, 150);
  return t;
}

}  // namespace

MachineDirectionTab::MachineDirectionTab(TChildForm& workspace, QWidget* parent) : AnalysisTab(workspace, parent) {
  setObjectName(QStringLiteral("TabMaskinriktning"));
  auto* outer = new QVBoxLayout(this);

  // The coordinate choice: which position the maps and the area use.
  auto* choice = new QGroupBox(qsel("Stammarnas position enligt", "Stem positions from", "Stammenes posisjon etter",
                                    "", "Runkojen sijainti"));
  auto* cl = new QHBoxLayout(choice);
  rbMaskinKoord_ = radio("rbMaskinKoord", qsel("maskinens", "the machine's", "maskinens", "", "koneen"));
  rbKranKoord_ = radio("rbKranKoord", qsel("kranens", "the crane's", "kranens", "", "nosturin"));
  auto* g0 = new QButtonGroup(this);
  g0->addButton(rbMaskinKoord_);
  g0->addButton(rbKranKoord_);
  // Both radios send the crane button's state, so clicking the machine button passes false and
  // clicking the crane button passes true.
  for (QRadioButton* r : {rbMaskinKoord_, rbKranKoord_})
    connect(r, &QRadioButton::clicked, this, [this] { act([this] { w_.rbKranKoordClick(rbKranKoord_->isChecked()); }); });
  cl->addWidget(rbMaskinKoord_);
  cl->addWidget(rbKranKoord_);
  cl->addStretch();
  outer->addWidget(choice);

  auto* views = new QTabWidget;
  views->setObjectName(QStringLiteral("PageControlKranposition"));
  outer->addWidget(views, 1);

  // ---- "Karta med kranposition": the track and the selected point ----
  auto* trackPage = new QWidget;
  auto* tl = new QHBoxLayout(trackPage);
  auto* tleft = new QVBoxLayout;
  chartTrack_ = new ChartView("chartMaskinriktning", true);
  chartTrack_->setAxisTitles(QStringLiteral("Y (m)"), QStringLiteral("X (m)"));
  tleft->addWidget(chartTrack_, 1);
  auto* sel1 = new QHBoxLayout;
  trackBar3_ = new QSlider(Qt::Horizontal);
  trackBar3_->setObjectName(QStringLiteral("TrackBar3"));
  upDown1_ = new QSpinBox;
  upDown1_->setObjectName(QStringLiteral("UpDown1"));
  // QSlider::setValue and QSpinBox::setValue emit valueChanged when the value changes. The writes
  // in refresh therefore reach these handlers while refreshing_ is true. The slider and the spin
  // box each send their own position to separate workspace handlers.
  connect(trackBar3_, &QSlider::valueChanged, this, [this](int p) { act([&] { w_.TrackBar3Change(p); }); });
  connect(upDown1_, &QSpinBox::valueChanged, this, [this](int p) { act([&] { w_.UpDown1Click(p); }); });
  sel1->addWidget(trackBar3_, 1);
  sel1->addWidget(upDown1_);
  tleft->addLayout(sel1);
  tl->addLayout(tleft, 3);
  auto* tright = new QVBoxLayout;
  rbShowMachineDir_ = radio("rbShowMachineDir", qsel("Riktning från hpr-data", "Bearing from hpr data",
                                                     "Retning fra hpr-data", "", "Suunta hpr-tiedoista"));
  rbShowCalcMachineDir_ = radio("rbShowCalcMachineDir", qsel("Beräknad riktning", "Calculated bearing",
                                                             "Beregnet retning", "", "Laskettu suunta"));
  auto* g1 = new QButtonGroup(this);
  g1->addButton(rbShowMachineDir_);
  g1->addButton(rbShowCalcMachineDir_);
  // Both radios send rbShowMachineDir_'s state: true for the bearing from hpr data, false for the
  // calculated one.
  for (QRadioButton* r : {rbShowMachineDir_, rbShowCalcMachineDir_})
    connect(r, &QRadioButton::clicked, this,
            [this] { act([this] { w_.rbShowMachineDirClick(rbShowMachineDir_->isChecked()); }); });
  tright->addWidget(rbShowMachineDir_);
  tright->addWidget(rbShowCalcMachineDir_);
  sgStamInfo_ = pairTable("sgStamInfo");
  tright->addWidget(sgStamInfo_, 1);
  tl->addLayout(tright, 2);
  views->addTab(trackPage, qsel("Karta med kranposition", "Map with crane position", "Kart med kranposisjon", "",
                                "Kartta nosturin sijainnilla"));

  // ---- "Kranposition": one stem's crane tip ----
  auto* cranePage = new QWidget;
  auto* kl = new QHBoxLayout(cranePage);
  chartKranPos_ = new ChartView("chartKranPos", true);
  chartKranPos_->setAxisTitles(QStringLiteral("Y (m)"), QStringLiteral("X (m)"));
  kl->addWidget(chartKranPos_, 3);
  auto* kright = new QVBoxLayout;
  auto* sel2 = new QHBoxLayout;
  sel2->addWidget(new QLabel(qsel("Stamnummer", "Stem number", "Stammenummer", "", "Rungon numero")));
  upDown2_ = new QSpinBox;
  upDown2_->setObjectName(QStringLiteral("UpDown2"));
  // The selector shows the stem number; the workspace keeps the stem's index.
  connect(upDown2_, &QSpinBox::valueChanged, this, [this](int n) { act([&] { w_.UpDown2Click(n - 1); }); });
  sel2->addWidget(upDown2_);
  sel2->addStretch();
  kright->addLayout(sel2);
  rbShowMachineDir2_ = radio("rbShowMachineDir2", qsel("Maskiniktning från hpr-data", "Machine bearing from hpr data",
                                                       "Maskinretning fra hpr-data", "", "Koneen suunta hpr-tiedoista"));
  rbShowCalcMachineDir2_ = radio("rbShowCalcMachineDir2", qsel("Beräknad maskinriktning", "Calculated machine bearing",
                                                               "Beregnet maskinretning", "", "Laskettu koneen suunta"));
  auto* g2 = new QButtonGroup(this);
  g2->addButton(rbShowMachineDir2_);
  g2->addButton(rbShowCalcMachineDir2_);
  // Same pattern as the first page: both send rbShowMachineDir2_'s state, so the calculated button
  // passes false.
  for (QRadioButton* r : {rbShowMachineDir2_, rbShowCalcMachineDir2_})
    connect(r, &QRadioButton::clicked, this,
            [this] { act([this] { w_.rbShowMachineDir2Click(rbShowMachineDir2_->isChecked()); }); });
  cbEndastKranvinkel_ = new QCheckBox(qsel("Endast kranvinkel", "Boom angle only", "Kun kranvinkel", "",
                                           "Vain puomin kulma"));
  cbEndastKranvinkel_->setObjectName(QStringLiteral("cbEndastKranvinkel"));
  connect(cbEndastKranvinkel_, &QCheckBox::clicked, this,
          [this](bool on) { act([&] { w_.cbEndastKranvinkelClick(on); }); });
  cbAutoStamredov2_ = new QCheckBox(qsel("Visa senaste stammen", "Show the latest stem", "Vis siste stamme", "",
                                         "Näytä viimeisin runko"));
  cbAutoStamredov2_->setObjectName(QStringLiteral("cbAutoStamredov2"));
  connect(cbAutoStamredov2_, &QCheckBox::clicked, this,
          [this](bool on) { act([&] { w_.cbAutoStamredov2Click(on); }); });
  kright->addWidget(rbShowMachineDir2_);
  kright->addWidget(rbShowCalcMachineDir2_);
  kright->addWidget(cbEndastKranvinkel_);
  kright->addWidget(cbAutoStamredov2_);
  sgMaskinKoord_ = pairTable("sgMaskinKoord");
  // The value of row 1 takes a stem number; Enter moves the selector there.
  sgMaskinKoord_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
  // Only the value cell of row 1 reaches the workspace. The table's own edit triggers replace the
  // NoEditTriggers set in pairTable, but the flags set in refresh leave every other cell
  // read-only.
  connect(sgMaskinKoord_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->row() == 1 && item->column() == 1)
      act([&] { w_.sgMaskinKoordKeyPress(item->text().toStdString()); });
  });
  sgStamKoord_ = pairTable("sgStamKoord");
  kright->addWidget(sgMaskinKoord_, 1);
  kright->addWidget(sgStamKoord_, 1);
  kl->addLayout(kright, 2);
  views->addTab(cranePage, qsel("Kranposition", "Crane position", "Kranposisjon", "", "Nosturin sijainti"));

  // The first refresh fills every widget from the workspace state the tab was built with.
  refresh();
}

void MachineDirectionTab::refresh() {
  refreshing_ = true;
  const auto& c = w_.controls;
  setChecked(rbMaskinKoord_, c.rbMaskinKoord);
  setChecked(rbKranKoord_, c.rbKranKoord);
  // The crane choice is enabled only while kranvinkelControlsEnabled is set, but its checked state
  // is mirrored either way.
  rbKranKoord_->setEnabled(w_.kranvinkelControlsEnabled);

  // The heading and boom arrows are 1 m wide with heads 5 m long and 3 m wide.
  chartTrack_->setPenWidthMetres(serMachineDir, 1, 5, 3);
  // The track map draws only the machine positions and the direction layer, over w_.mapIm.
  chartTrack_->setSeries(w_.series, {Layer::serMachinePos, serMachineDir});
  chartTrack_->setMapImage(w_.mapIm);
  // The maximum is set before the value because setValue clamps to the current range. With an old
  // maximum of 10, a new one of 50 and a stored value of 30, setting the value first would leave
  // 10.
  trackBar3_->setMaximum(c.TrackBar3Max);
  trackBar3_->setValue(c.TrackBar3);
  upDown1_->setMaximum(c.UpDown1Max);
  upDown1_->setValue(c.UpDown1);
  setChecked(rbShowMachineDir_, c.rbShowMachineDir);
  setChecked(rbShowCalcMachineDir_, c.rbShowCalcMachineDir);
  showStringGrid(sgStamInfo_, w_.machineDir.sgStamInfo);

  // The crane chart's range is the precomputed min/max in w_.machineDir: the bottom pair spans the
  // horizontal axis and the left pair the vertical one.
  chartKranPos_->setRange(QRectF(QPointF(w_.machineDir.chartKranPosBottomMin, w_.machineDir.chartKranPosLeftMin),
                                 QPointF(w_.machineDir.chartKranPosBottomMax, w_.machineDir.chartKranPosLeftMax)));
  // Unlike the track map, the crane chart gets every layer of w_.series.
  chartKranPos_->setSeries(w_.series);
  // The selector counts stems from 1. With 5 stems the range is 1..5, and a stored index of 2
  // shows as 3. With no stems, min(1, 0) makes the range 0..0.
  upDown2_->setRange(std::min<int>(1, static_cast<int>(w_.stems.size())), static_cast<int>(w_.stems.size()));
  upDown2_->setValue(c.UpDown2 + 1);
  setChecked(rbShowMachineDir2_, c.rbShowMachineDir2);
  setChecked(rbShowCalcMachineDir2_, c.rbShowCalcMachineDir2);
  setChecked(cbEndastKranvinkel_, c.cbEndastKranvinkel);
  setChecked(cbAutoStamredov2_, c.cbAutoStamredov2);
  // While the latest stem is followed automatically, the stem number cannot be chosen by hand.
  upDown2_->setEnabled(!c.cbAutoStamredov2);
  // Signals stay blocked while the table is refilled and its flags are reset. Otherwise each item
  // write would emit itemChanged and send the shown text back through sgMaskinKoordKeyPress.
  sgMaskinKoord_->blockSignals(true);
  showStringGrid(sgMaskinKoord_, w_.machineDir.sgMaskinKoord);
  // Flags are reset on every cell on each refresh: the value of row 1 gets ItemIsEditable and
  // every other cell loses it. The loop dereferences an item in both columns of each row that
  // showStringGrid produced.
  for (int r = 0; r < sgMaskinKoord_->rowCount(); ++r)
    for (int col = 0; col < 2; ++col) {
      QTableWidgetItem* item = sgMaskinKoord_->item(r, col);
      const bool editable = r == 1 && col == 1;
      item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    }
  sgMaskinKoord_->blockSignals(false);
  showStringGrid(sgStamKoord_, w_.machineDir.sgStamKoord);
  refreshing_ = false;
}

}  // namespace quorvik
