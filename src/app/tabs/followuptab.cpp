/*
 * Builds the follow-up tab of the analysis window: three sheets for harvested trees, the summary,
 * and the post-harvest inventory. Each user action copies the relevant widget states into
 * w_.controls.selection (or passes a value) and calls a workspace handler inside act. refresh then
 * reads the workspace back into the widgets, grids and charts. The two function charts are bound
 * to mouse press and release, so dragging a point passes its index and new value to the workspace.
 * The species-matching table is rebuilt in rows from the workspace on each refresh.
 */
#include "followuptab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "chartview.h"
#include "layers/inventoryfile.h"
#include "qtext.h"

namespace quorvik {

namespace {

QRadioButton* radio(const char* name, const QString& caption, QWidget* parent) {
  auto* r = new QRadioButton(caption, parent);
  r->setObjectName(QString::fromLatin1(name));
  return r;
}

QCheckBox* check(const char* name, const QString& caption, QWidget* parent) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// The button is changed only when its state differs. Qt emits clicked only for user clicks, so the
// refresh calls to this helper never rerun the click handlers.
void setChecked(QAbstractButton* b, bool on) {
  if (b->isChecked() != on) b->setChecked(on);
}

}  // namespace

FollowUpTab::FollowUpTab(TChildForm& workspace, QWidget* parent) : AnalysisTab(workspace, parent) {
  setObjectName(QStringLiteral("TabUppfoljning"));
  auto* outer = new QVBoxLayout(this);
  sheets_ = new QTabWidget(this);
  sheets_->setObjectName(QStringLiteral("PageControlUppfoljning"));
  outer->addWidget(sheets_);

  // ---- sheet "Avverkade träd": the selection and the class functions ----
  auto* harvested = new QWidget;
  auto* hl = new QVBoxLayout(harvested);
  auto* top = new QHBoxLayout;
  auto* rule = new QGroupBox(qsel("Stickvägsträd identifierade genom:", "Strip road trees identified by:",
                                  "Stickvägsträd identifierade genom:", "", "Ajouran puut tunnistettu:"));
  auto* rl = new QVBoxLayout(rule);
  rbAllaTrad_ = radio("rbAllaTrad", qsel("Alla träd", "All trees", "Alle trær", "", "Kaikki puut"), rule);
  auto* kranRow = new QHBoxLayout;
  rbKranvinkel_ = radio("rbKranvinkel", qsel("Kranvinkel ±", "Boom angle ±", "Kranvinkel ±", "", "Puomin kulma ±"), rule);
  // The text of the angle edit goes to the workspace's handler inside act. The rule radios also
  // copy the same text in selectionRuleClicked.
  edKranvinkel_ = enterEdit("edKranvinkel", rule, [this](const std::string& t) {
    act([&] { w_.edKranvinkelKeyPress(t); });
  });
  // At most two characters, so "15" can be entered but "150" cannot.
  edKranvinkel_->setMaxLength(2);
  edKranvinkel_->setMaximumWidth(40);
  kranRow->addWidget(rbKranvinkel_);
  kranRow->addWidget(edKranvinkel_);
  kranRow->addWidget(new QLabel(qsel("grader", "degrees", "grader", "", "astetta")));
  kranRow->addStretch();
  rbBioflagga_ = radio("rbBioflagga", qsel("Bränsleanpassning", "Fuel adaptation", "Bränsleanpassning", "",
                                           "Energiapuun korjuu"), rule);
  rbKranOchBio_ = radio("rbKranOchBio", qsel("Kranvinkel och bränsleanpassning", "Boom angle and fuel adaptation",
                                             "Kranvinkel och bränsleanpassning", "", "F"), rule);
  rbKranEllerBio_ = radio("rbKranEllerBio", qsel("Kranvinkel eller bränsleanpassning", "Boom angle or fuel adaptation",
                                                 "Kranvinkel eller bränsleanpassning", "", "F"), rule);
  // A QButtonGroup is exclusive by default, so only one of the five rules is checked. Each click
  // goes to selectionRuleClicked, whichever button it was.
  auto* ruleGroup = new QButtonGroup(this);
  for (QRadioButton* r : {rbAllaTrad_, rbKranvinkel_, rbBioflagga_, rbKranOchBio_, rbKranEllerBio_}) {
    ruleGroup->addButton(r);
    connect(r, &QRadioButton::clicked, this, [this] { selectionRuleClicked(); });
  }
  rl->addWidget(rbAllaTrad_);
  rl->addLayout(kranRow);
  rl->addWidget(rbBioflagga_);
  rl->addWidget(rbKranOchBio_);
  rl->addWidget(rbKranEllerBio_);
  rl->addStretch();  // the five choices together at the top, as the angle type's two
  top->addWidget(rule);

  auto* angleType = new QGroupBox(qsel("Kranvinkel", "Boom angle", "Kranvinkel", "", "Puomin kulma"));
  angleType->setObjectName(QStringLiteral("radiogrpKranVinkelTyp"));
  auto* al = new QVBoxLayout(angleType);
  rbFallning_ = radio("rbFallning", qsel("Fällning", "Felling", "Felling", "", "Kaato"), angleType);
  rbSistaKap_ = radio("rbSistaKapUrval", qsel("Sista kap", "Last cut", "Siste kapp", "", "Viimeinen katkaisu"), angleType);
  auto* angleGroup = new QButtonGroup(this);
  angleGroup->addButton(rbFallning_);
  angleGroup->addButton(rbSistaKap_);
  for (QRadioButton* r : {rbFallning_, rbSistaKap_})
    connect(r, &QRadioButton::clicked, this, [this] {
      act([this] {
        // Sista kap stores 1 and Fällning stores 0; refresh maps the value back to the two buttons
        // the same way.
        w_.controls.selection.radiogrpKranVinkelTyp = rbSistaKap_->isChecked() ? 1 : 0;
        w_.UrvalAvverkade();
      });
    });
  al->addWidget(rbFallning_);
  al->addWidget(rbSistaKap_);
  al->addStretch();
  top->addWidget(angleType);
  // The grid is capped at 260 pixels, so the chart added with stretch 1 takes the rest of the row.
  sgUrval_ = new TextGridView("SgUrvalAvverkade");
  sgUrval_->setMaximumWidth(260);
  top->addWidget(sgUrval_);
  // Passing false scales each axis on its own, which suits stem numbers against degrees.
  chartUrval_ = new ChartView("chartUrvalAvverkade", false);
  chartUrval_->setAxisTitles(qsel("Stam", "Stem", "Stamme", "", "Runko"),
                             qsel("Kranvinkel (grader)", "Boom angle (degrees)", "Kranvinkel (grader)", "",
                                  "Puomin kulma (astetta)"));
  top->addWidget(chartUrval_, 1);
  // With stretches 2, 1 and 3, the spare height goes roughly 2/6 to this row, 1/6 to the volume
  // grid and 3/6 to the function charts.
  hl->addLayout(top, 2);

  sgVolym_ = new TextGridView("sgVolymAvverkade");
  hl->addWidget(sgVolym_, 1);

  auto* functions = new QHBoxLayout;
  // The chart and reset button are assigned through references, so the member pointers are set by
  // this call. Each box gets a chart whose points layer is bound for dragging, with the reset
  // button below it.
  auto functionBox = [&](ChartView*& chart, QPushButton*& reset, const char* chartName, Layer points,
                         const char* resetName, const QString& title) {
    auto* box = new QGroupBox(title);
    auto* bl = new QVBoxLayout(box);
    chart = new ChartView(chartName, false);
    // The left title starts empty. refresh gives the volume chart its unit string, while the
    // height chart has none and relies on its group title.
    chart->setAxisTitles(QStringLiteral("DBH (mm)"), {});
    bindFunctionChart(chart, points);
    reset = button(resetName, qsel("Återställ", "Reset", "Tilbakestill", "", "Palauta"), box);
    bl->addWidget(chart, 1);
    bl->addWidget(reset, 0, Qt::AlignLeft);
    functions->addWidget(box);
  };
  functionBox(chartVolym_, btnAterstallVolymer_, functionseries::volumeChart, functionseries::volumePoints,
              "btnAterstallVolymer", qsel("Medelvolym", "Mean vol", "Middelvolum", "", "Keskitilavuus"));
  functionBox(chartHojd_, btnAterstallHojder_, functionseries::heightChart, functionseries::heightPoints,
              "BtnAterstallHojder", qsel("Medelhöjd (m)", "Mean height (m)", "Middelhøyde (m)", "", "Keskipituus"));
  // Each reset button has its own workspace handler.
  connect(btnAterstallVolymer_, &QPushButton::clicked, this, [this] { act([this] { w_.btnAterstallVolymerClick(); }); });
  connect(btnAterstallHojder_, &QPushButton::clicked, this, [this] { act([this] { w_.BtnAterstallHojderClick(); }); });
  hl->addLayout(functions, 3);
  sheets_->addTab(harvested, qsel("Avverkade träd", "Harvested trees", "Avvirkede trær", "", "Hakatut puut"));

  // ---- sheet "Sammanställning": the comparison table ----
  auto* summary = new QWidget;
  auto* sl = new QVBoxLayout(summary);
  auto* choices = new QHBoxLayout;
  auto* uttag = new QGroupBox(qsel("Sammanställn. av uttag:", "Summary of extraction:", "Sammanställn. av uttag:",
                                   "", "Kertymän yhteenveto:"));
  auto* ul = new QVBoxLayout(uttag);
  rbEnligtUrval_ = radio("RbEnligtUrval", qsel("enligt urval", "by selection", "etter utvalg", "", "valinnan mukaan"), uttag);
  rbAterstoden_ = radio("RbAterstoden", qsel("återstoden", "the rest", "resten", "", "loput"), uttag);
  ul->addWidget(rbEnligtUrval_);
  ul->addWidget(rbAterstoden_);
  auto* total = new QGroupBox(qsel("Sammanställning av total:", "Summary of total:", "Sammanställning av total:", "",
                                   "Kokonaisyhteenveto:"));
  auto* tl = new QVBoxLayout(total);
  rbForeAvverkn_ = radio("RbForeAvverkn", qsel("före avverkning", "before harvest", "før avvirkning", "",
                                               "ennen hakkuuta"), total);
  rbAllaAvverkade_ = radio("RbAllaAvverkade", qsel("alla avverkade", "all harvested", "alle avvirkede", "",
                                                   "kaikki hakatut"), total);
  tl->addWidget(rbForeAvverkn_);
  tl->addWidget(rbAllaAvverkade_);
  // These are two separate exclusive groups: one choice of extraction and one choice of total.
  auto* g1 = new QButtonGroup(this);
  g1->addButton(rbEnligtUrval_);
  g1->addButton(rbAterstoden_);
  auto* g2 = new QButtonGroup(this);
  g2->addButton(rbForeAvverkn_);
  g2->addButton(rbAllaAvverkade_);
  auto* areaBox = new QVBoxLayout;
  cbPerHektar_ = check("CbPerHektar", qsel("per hektar", "per hectare", "per hektar", "", "hehtaaria kohden"), summary);
  cbAnvBerAreal_ = check("CbAnvBerAreal", qsel("Använd beräknad areal", "Use calculated area", "Bruk beregnet areal",
                                               "", "Käytä laskettua pinta-alaa"), summary);
  auto* ersRow = new QHBoxLayout;
  // The replacement area text is passed to the workspace's handler inside act.
  edErsBerAreal_ = enterEdit("lblEdErsBerAreal", summary, [this](const std::string& t) {
    act([&] { w_.lblEdErsBerArealKeyPress(t); });
  });
  edErsBerAreal_->setMaximumWidth(80);
  ersRow->addWidget(edErsBerAreal_);
  ersRow->addWidget(new QLabel(QStringLiteral("ha")));
  ersRow->addStretch();
  areaBox->addWidget(cbPerHektar_);
  areaBox->addWidget(cbAnvBerAreal_);
  areaBox->addLayout(ersRow);
  // Any of the four radios copies all four states and calls the same handler, so the workspace
  // sees both groups' choices whichever button was clicked.
  for (QRadioButton* r : {rbEnligtUrval_, rbAterstoden_, rbForeAvverkn_, rbAllaAvverkade_})
    connect(r, &QRadioButton::clicked, this, [this] {
      act([this] {
        auto& c = w_.controls.selection;
        c.RbEnligtUrval = rbEnligtUrval_->isChecked();
        c.RbAterstoden = rbAterstoden_->isChecked();
        c.RbForeAvverkn = rbForeAvverkn_->isChecked();
        c.RbAllaAvverkade = rbAllaAvverkade_->isChecked();
        w_.RbEnligtUrvalClick();
      });
    });
  // Changing per hectare reruns the same summary handler as the radios. The calculated-area box
  // has its own handler instead.
  connect(cbPerHektar_, &QCheckBox::clicked, this, [this](bool on) {
    act([&] {
      w_.controls.selection.CbPerHektar = on;
      w_.RbEnligtUrvalClick();
    });
  });
  connect(cbAnvBerAreal_, &QCheckBox::clicked, this, [this](bool on) {
    act([&] {
      w_.controls.selection.CbAnvBerAreal = on;
      w_.CbAnvBerArealClick();
    });
  });
  choices->addWidget(uttag);
  choices->addWidget(total);
  choices->addLayout(areaBox);
  choices->addStretch();
  sl->addLayout(choices);
  sgSammanstallning_ = new TextGridView("sgSammanstallning");
  sl->addWidget(sgSammanstallning_, 1);
  sheets_->addTab(summary, qsel("Sammanställning", "Summary", "Sammenstilling", "", "Yhteenveto"));

  // ---- sheet "Inventering": the post-harvest inventory ----
  auto* inventory = new QWidget;
  auto* il = new QVBoxLayout(inventory);
  btnImportInv_ = button("btnImportInv",
                         qsel("Importera inv-fil innehållande totalklavning efter avverkning",
                              "Import inv file with a calliper inventory after the harvest",
                              "Importera inv-fil innehållande totalklavning efter avverkning", "",
                              "Tuo inv-tiedosto (luku hakkuun jälkeen)"),
                         inventory);
  connect(btnImportInv_, &QPushButton::clicked, this, [this] {
    // The dialog opens at the production path. Cancelling returns an empty list, so
    // importInventory is then called with an empty vector.
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this,
        qsel("Välj fil innehållande inventeringsdata", "Choose file containing inventory data",
             "Välj fil innehållande inventeringsdata", "", "Choose file containing inventory data"),
        fromPath(w_.hprPath),
        qsel("inventeringsdata (*.inv)", "inventory data (*.inv)", "inventeringsdata (*.inv)", "",
             "inventory data (*.inv)"));
    std::vector<std::filesystem::path> files;
    for (const QString& f : chosen) files.push_back(toPath(f));
    importInventory(files);
  });
  il->addWidget(btnImportInv_, 0, Qt::AlignLeft);
  sgVolymInventerade_ = new TextGridView("sgVolymInventerade");
  il->addWidget(sgVolymInventerade_, 1);
  auto* lower = new QHBoxLayout;
  sgInventeringstrad_ = new TextGridView("sgInventeringstrad");
  lower->addWidget(sgInventeringstrad_, 1);
  gbTrslMatchnInst_ = new QGroupBox(qsel("Trädslagsinställningar", "Species settings", "Treslagsinnstillinger", "",
                                         "Puulajiasetukset"));
  gbTrslMatchnInst_->setObjectName(QStringLiteral("gbTrslMatchnInst"));
  auto* ml = new QVBoxLayout(gbTrslMatchnInst_);
  // Column 0 holds the inventory species, which is read-only. Column 1 holds a combo box with the
  // hpr species chosen for it.
  vleTrslMatchn_ = new QTableWidget(gbTrslMatchnInst_);
  vleTrslMatchn_->setObjectName(QStringLiteral("vleTrslMatchn"));
  vleTrslMatchn_->setColumnCount(2);
  vleTrslMatchn_->setHorizontalHeaderLabels({qsel("Trädslag inv", "Species inv", "Treslag inv", "", "Puulaji inv"),
                                             qsel("Trädslag hpr", "Species hpr", "Treslag hpr", "", "Puulaji hpr")});
  vleTrslMatchn_->verticalHeader()->hide();
  vleTrslMatchn_->horizontalHeader()->setStretchLastSection(true);
  ml->addWidget(vleTrslMatchn_);
  lower->addWidget(gbTrslMatchnInst_);
  il->addLayout(lower, 1);
  sheets_->addTab(inventory, qsel("Inventering", "Inventory", "Inventering", "", "Inventointi"));

  refresh();
}

// Makes a function chart draggable. On a left press, it finds the point under the mouse and
// freezes the axes. On the left release, it passes the release height in axis units, unfreezes the
// axes and redraws. Both handlers pass the chart's name, so one pair of workspace handlers serves
// both the volume and the height charts.
void FollowUpTab::bindFunctionChart(ChartView* chart, Layer points) {
  const std::string name = chart->chartName();
  connect(chart, &ChartView::pressed, this, [this, chart, name, points](QPointF, QPointF pixel, Qt::MouseButton b) {
    if (b != Qt::LeftButton) return;
    // itemAt gives -1 when no point of the layer lies within a few pixels. That index is still
    // passed on, and the workspace decides what a miss means.
    const int index = chart->itemAt(points, pixel);
    w_.chartVolymFunkMouseDown(name, index);
    // The chart keeps its axes until the drag ends, so that the release
    // position reads in the same units as the press.
    chart->setRange(chart->axes());
    chart->setSeries(w_.series);
  });
  connect(chart, &ChartView::released, this, [this, chart, name](QPointF axis, QPointF, Qt::MouseButton b) {
    if (b != Qt::LeftButton) return;
    // Only the y value is passed, read against the axes frozen at the press; the x position of the
    // release is dropped.
    act([&] { w_.chartVolymFunkMouseUp(name, axis.y()); });
    // Clearing the fixed range lets the axes follow the redrawn points again.
    chart->clearRange();
    chart->setSeries(w_.series);
  });
}

// Copies all five rule states and the angle edit's current text, so an angle typed but not yet
// passed through the edit's own callback is also used.
void FollowUpTab::selectionRuleClicked() {
  act([this] {
    auto& c = w_.controls.selection;
    c.rbAllaTrad = rbAllaTrad_->isChecked();
    c.rbKranvinkel = rbKranvinkel_->isChecked();
    c.rbBioflagga = rbBioflagga_->isChecked();
    c.rbKranOchBio = rbKranOchBio_->isChecked();
    c.rbKranEllerBio = rbKranEllerBio_->isChecked();
    c.edKranvinkel = edKranvinkel_->text().toStdString();
    w_.UrvalAvverkade();
  });
}

void FollowUpTab::importInventory(const std::vector<std::filesystem::path>& files) {
  // The file list is passed on as chosen, including when it is empty.
  act([&] { w_.btnImportInvClick(files); });
}

void FollowUpTab::refresh() {
  refreshing_ = true;
  const auto& c = w_.controls.selection;
  setChecked(rbAllaTrad_, c.rbAllaTrad);
  setChecked(rbKranvinkel_, c.rbKranvinkel);
  setChecked(rbBioflagga_, c.rbBioflagga);
  setChecked(rbKranOchBio_, c.rbKranOchBio);
  setChecked(rbKranEllerBio_, c.rbKranEllerBio);
  // The angle text is replaced on every refresh, unlike the radios, which are set only on a
  // difference.
  edKranvinkel_->setText(qstr(c.edKranvinkel));
  setChecked(rbFallning_, c.radiogrpKranVinkelTyp == 0);
  setChecked(rbSistaKap_, c.radiogrpKranVinkelTyp == 1);
  // The workspace flag enables the three angle-based rules and the angle edit. Alla träd and
  // Bränsleanpassning stay enabled either way.
  const bool angles = w_.kranvinkelControlsEnabled;
  for (QWidget* wdg : {static_cast<QWidget*>(rbKranvinkel_), static_cast<QWidget*>(rbKranOchBio_),
                       static_cast<QWidget*>(rbKranEllerBio_), static_cast<QWidget*>(edKranvinkel_)})
    wdg->setEnabled(angles);
  // All three charts redraw from the workspace series on each refresh, and each chart picks out
  // the series for its own name.
  chartUrval_->setSeries(w_.series);
  sgUrval_->show(&w_.selection.SgUrvalAvverkade);
  sgVolym_->show(&w_.functions.sgVolymAvverkade);
  // The volume chart's left title is the workspace's current volume unit, so it changes with the
  // unit.
  chartVolym_->setAxisTitles(QStringLiteral("DBH (mm)"), qstr(w_.volEnhetStr));
  chartVolym_->setSeries(w_.series);
  chartHojd_->setSeries(w_.series);

  setChecked(rbEnligtUrval_, c.RbEnligtUrval);
  setChecked(rbAterstoden_, c.RbAterstoden);
  setChecked(rbForeAvverkn_, c.RbForeAvverkn);
  setChecked(rbAllaAvverkade_, c.RbAllaAvverkade);
  setChecked(cbPerHektar_, c.CbPerHektar);
  setChecked(cbAnvBerAreal_, c.CbAnvBerAreal);
  // While the calculated area is used the box shows it (and cannot be edited).
  edErsBerAreal_->setText(qstr(replacementAreaText(c, w_.totAreal)));
  edErsBerAreal_->setEnabled(w_.selection.lblEdErsBerArealEnabled);
  sgSammanstallning_->show(&w_.selection.sgSammanstallning);

  const auto& inv = w_.inventory;
  btnImportInv_->setEnabled(inv.btnImportInvEnabled);
  sgVolymInventerade_->show(&inv.sgVolymInventerade);
  sgInventeringstrad_->show(&inv.sgInventeringstrad);
  gbTrslMatchnInst_->setVisible(inv.gbTrslMatchnInstVisible);
  // The row count follows the number of pairs. Rows beyond it are removed together with their
  // combo boxes.
  vleTrslMatchn_->setRowCount(static_cast<int>(inv.vleTrslMatchn.size()));
  const std::vector<std::string>& classes = speciesMatchNames();
  for (std::size_t r = 0; r < inv.vleTrslMatchn.size(); ++r) {
    // The key item is replaced on each refresh; the table takes ownership and deletes the old one.
    // Clearing the editable flag means only the hpr column can be changed.
    auto* key = new QTableWidgetItem(qstr(inv.vleTrslMatchn[r].first));
    key->setFlags(key->flags() & ~Qt::ItemIsEditable);
    vleTrslMatchn_->setItem(static_cast<int>(r), 0, key);
    // A row keeps its combo across refreshes; one is created only for a row that has none. Its
    // items are the species names read at creation.
    auto* pick = qobject_cast<QComboBox*>(vleTrslMatchn_->cellWidget(static_cast<int>(r), 1));
    if (!pick) {
      pick = new QComboBox;
      pick->setObjectName(QStringLiteral("vleTrslMatchn_%1").arg(r));
      for (const std::string& n : classes) pick->addItem(qstr(n));
      // activated fires only when the user picks an item, not for setCurrentText below. The row
      // index and combo are captured by value, so the handler writes that row's choice.
      connect(pick, &QComboBox::activated, this, [this, r, pick](int) {
        act([&] {
          w_.vleTrslMatchnClick();
          w_.vleTrslMatchnSetEditText(r, pick->currentText().toStdString());
        });
      });
      vleTrslMatchn_->setCellWidget(static_cast<int>(r), 1, pick);
    }
    // On a non-editable combo, this selects the item with matching text; a name not in the list
    // leaves the current choice unchanged.
    pick->setCurrentText(qstr(inv.vleTrslMatchn[r].second));
  }
  const RGB bg = inv.gbTrslMatchnInstColour;
  // The object-name selector colours only this group box, so the table and combos inside it keep
  // their own backgrounds.
  gbTrslMatchnInst_->setStyleSheet(QStringLiteral("QGroupBox#gbTrslMatchnInst { background-color: rgb(%1, %2, %3); }")
                                       .arg(bg.r)
                                       .arg(bg.g)
                                       .arg(bg.b));
  refreshing_ = false;
}

}  // namespace quorvik
