/*
 * Builds two tabs of the analysis window from Qt widgets over the shared workspace w_. ExportTab
 * offers the Forestand/OGI export and the shapefile export. TextExportsTab offers three sheets of
 * text exports with field check boxes. Each file-name edit writes its text into a workspace field
 * as the user types. Each export button runs a workspace export handler inside act and shows the
 * returned place in a label below it. refresh copies the workspace state back into the widgets,
 * and each constructor calls it last so the widgets start from the workspace values.
 */
#include "exporttab.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "qtext.h"

namespace quorvik {

namespace {

// Place labels wrap and are selectable with the mouse, so a long output path can be copied without
// widening the tab.
QLabel* placeLabel(const char* name) {
  auto* l = new QLabel;
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

// An empty place gives an empty string, which clears the label instead of leaving a bare caption;
// "C:/out/a.txt" with the English caption becomes "Written to: C:/out/a.txt".
QString writtenTo(const QString& place) {
  return place.isEmpty() ? QString() : qsel("Skrivet till: ", "Written to: ", "Skrevet til: ", "", "Kirjoitettu: ") + place;
}

// The label is created visible; each refresh then shows or hides it from a workspace flag.
QLabel* doneLabel(const char* name) {
  auto* l = new QLabel(qsel("Klar!", "Done!", "Ferdig!", "", "F"));
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

}  // namespace

ExportTab::ExportTab(TChildForm& workspace, QWidget* parent) : AnalysisTab(workspace, parent) {
  setObjectName(QStringLiteral("TabExport"));
  auto* outer = new QVBoxLayout(this);

  auto* fs = new QGroupBox(qsel("Prognosdata i Ogi- och Forestand-format", "Prognosis data in OGI and Forestand format",
                                "Prognosedata i Ogi- og Forestand-format", "", "Ennustetiedot OGI- ja Forestand-muodossa"));
  auto* fl = new QVBoxLayout(fs);
  auto* fsRow = new QHBoxLayout;
  edFsName_ = new QLineEdit;
  edFsName_->setObjectName(QStringLiteral("LblEdFsName"));
  // Qt emits textEdited only for user typing, not for the setText in refresh, so refresh never
  // writes back into the workspace through this connection.
  connect(edFsName_, &QLineEdit::textEdited, this, [this](const QString& t) { w_.texts.LblEdFsName = t.toStdString(); });
  btnForestand_ = new QPushButton(qsel("Exportera", "Export", "Eksporter", "", "Vie"));
  btnForestand_->setObjectName(QStringLiteral("BitBtnExporteraForestand"));
  fsRow->addWidget(new QLabel(qsel("Filnamn:", "File name:", "Filnavn:", "", "Tiedostonimi:")));
  fsRow->addWidget(edFsName_, 1);
  fsRow->addWidget(btnForestand_);
  fl->addLayout(fsRow);
  memo2_ = new QPlainTextEdit;
  memo2_->setObjectName(QStringLiteral("Memo2"));
  memo2_->setReadOnly(true);
  // The memo is capped at 160 pixels, so a long export message scrolls instead of pushing the
  // shapefile group down.
  memo2_->setMaximumHeight(160);
  fl->addWidget(memo2_, 1);
  fsPlace_ = placeLabel("lblForestandPlace");
  fl->addWidget(fsPlace_);
  // The stretch keeps the row, the memo and the place label together at the top of the group box.
  fl->addStretch(1);  // the rows at the top of the group, the space below them
  connect(btnForestand_, &QPushButton::clicked, this, [this] {
    act([this] {
      // The handler takes the production path and returns every file it wrote; each one becomes
      // its own line. For two files a and b the label reads the caption, then "a", then "b" on the
      // next line. For none the joined string is empty and the label is cleared.
      const auto written = w_.BitBtnExporteraForestandClick(w_.hprPath);
      QStringList places;
      for (const auto& p : written) places << fromPath(p);
      fsPlace_->setText(writtenTo(places.join(QStringLiteral("\n"))));
    });
  });
  // Stretch 1 gives this group the spare height, and the shapefile group keeps its natural height.
  outer->addWidget(fs, 1);

  auto* shp = new QGroupBox(qsel("Beräkningsytor som shapefil", "Calculation areas as shapefile",
                                 "Beregningsflater som shapefil", "", "Laskenta-alueet shapefile-tiedostona"));
  auto* sl = new QVBoxLayout(shp);
  auto* shpRow = new QHBoxLayout;
  edShpName_ = new QLineEdit;
  edShpName_->setObjectName(QStringLiteral("LblEdShpName"));
  connect(edShpName_, &QLineEdit::textEdited, this, [this](const QString& t) { w_.texts.LblEdShpName = t.toStdString(); });
  btnShape_ = new QPushButton(qsel("Exportera", "Export", "Eksporter", "", "Vie"));
  btnShape_->setObjectName(QStringLiteral("BtnExporteraPrognosdata"));
  label35_ = doneLabel("Label35");
  shpRow->addWidget(new QLabel(qsel("Filnamn:", "File name:", "Filnavn:", "", "Tiedostonimi:")));
  shpRow->addWidget(edShpName_, 1);
  shpRow->addWidget(btnShape_);
  shpRow->addWidget(label35_);
  sl->addLayout(shpRow);
  shpPlace_ = placeLabel("lblShapePlace");
  sl->addWidget(shpPlace_);
  connect(btnShape_, &QPushButton::clicked, this, [this] {
    act([this] {
      QString place;
      // The result either names a written base path or carries a failure. A base path ".../areas"
      // is shown as ".../areas.shp". Otherwise the failure text goes into the same label, so one
      // label reports both outcomes.
      const auto r = w_.BtnExporteraPrognosdataClick(w_.hprPath);
      if (r.written)
        place = writtenTo(fromPath(r.basePath) + QStringLiteral(".shp"));
      else
        place = displayText(r.failure);
      shpPlace_->setText(place);
    });
  });
  outer->addWidget(shp);
  refresh();
}

void ExportTab::refresh() {
  refreshing_ = true;
  // The edit is set only when its text differs from the workspace. Calling setText on every
  // refresh would reset the cursor and the undo history while the user is typing, even though
  // textEdited has already stored the same text.
  if (edFsName_->text().toStdString() != w_.texts.LblEdFsName) edFsName_->setText(qstr(w_.texts.LblEdFsName));
  if (edShpName_->text().toStdString() != w_.texts.LblEdShpName) edShpName_->setText(qstr(w_.texts.LblEdShpName));
  memo2_->setPlainText(displayText(w_.Memo2));
  // Nothing to show is no empty box: the memo appears when the export has something to say.
  memo2_->setVisible(!w_.Memo2.empty());
  label35_->setVisible(w_.Label35Visible);
  // Both export buttons follow the same workspace flag.
  btnForestand_->setEnabled(w_.kestromControlsEnabled);
  btnShape_->setEnabled(w_.kestromControlsEnabled);
  refreshing_ = false;
}

TextExportsTab::TextExportsTab(TChildForm& workspace, QWidget* parent) : AnalysisTab(workspace, parent) {
  setObjectName(QStringLiteral("TabTextExport"));
  auto* outer = new QVBoxLayout(this);
  auto* sheets = new QTabWidget;
  sheets->setObjectName(QStringLiteral("PageControlTextfiler"));
  outer->addWidget(sheets);

  // Builds one check box bound to a bool in the workspace's column settings and records the pair
  // in boxes_. The stored pointer points into w_, so those members must keep their address for the
  // tab's lifetime.
  auto box = [this](QLayout* into, const char* name, const QString& caption, bool* field) {
    auto* c = new QCheckBox(caption);
    c->setObjectName(QString::fromLatin1(name));
    // The click writes straight into the bool without act. Qt does not emit clicked for
    // setChecked, so the sync in refresh does not come back here.
    connect(c, &QCheckBox::clicked, this, [field](bool on) { *field = on; });
    boxes_.emplace_back(c, field);
    into->addWidget(c);
    return c;
  };
  // Builds one sheet page: a row with the name edit, the button and the done label. It returns the
  // page's layout so the caller can add its check boxes. The place label is created but not added
  // here, so the caller can put it below those boxes.
  auto sheet = [this, sheets](Sheet& s, const QString& title, const char* editName, const char* buttonName,
                              const char* doneName, const char* placeName) {
    auto* page = new QWidget;
    auto* pl = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    s.name = new QLineEdit;
    s.name->setObjectName(QString::fromLatin1(editName));
    s.button = new QPushButton(qsel("Exportera", "Export", "Eksporter", "", "Vie"));
    s.button->setObjectName(QString::fromLatin1(buttonName));
    s.done = doneLabel(doneName);
    row->addWidget(new QLabel(qsel("Filnamn:", "File name:", "Filnavn:", "", "Tiedostonimi:")));
    row->addWidget(s.name, 1);
    row->addWidget(s.button);
    row->addWidget(s.done);
    pl->addLayout(row);
    s.place = placeLabel(placeName);
    sheets->addTab(page, title);
    return pl;
  };

  QVBoxLayout* h = sheet(hpr_, qsel("Hpr-data till textfil", "Hpr data to text file", "Hpr-data til tekstfil", "",
                                    "Hpr-tiedot tekstitiedostoon"),
                         "lblEdHprName", "btnExporteraHpr", "Label17", "lblHprTextPlace");
  // The eight stem-file boxes are bound to the stem text columns, and the four inventory boxes are
  // bound to the inventory text columns.
  auto& sc = w_.stemTextColumns;
  box(h, "cbInklTrsl", qsel("Trädslag", "Species", "Treslag", "", "Puulajit"), &sc.cbInklTrsl);
  box(h, "cbInklDbh", QStringLiteral("DBH"), &sc.cbInklDbh);
  box(h, "CBInklTid", qsel("Avverkningstidpunkt", "Harvesting time", "Avvirkningstidspunkt", "", "Hakkuuaika"),
      &sc.CBInklTid);
  box(h, "CbInklKoord", qsel("Koordinater", "Coordinates", "Koordinater", "", "Koordinaatit"), &sc.CbInklKoord);
  box(h, "cbInklBio", qsel("Bränsleanpassning på/av", "Fuel adaptation on/off", "Brenseltilpasning på/av", "",
                           "Energiapuun korjuu päällä/pois"),
      &sc.cbInklBio);
  box(h, "cbInklKranv", qsel("Kranvinkel (fällning)", "Boom angle (felling)", "Kranvinkel (fällning)", "",
                             "Nosturin/puomiston kulma (felling)"),
      &sc.cbInklKranv);
  box(h, "CbInklKranvKap", qsel("Kranvinkel (sista kap)", "Boom angle (last cut)", "Kranvinkel (siste kapp)", "",
                                "Nosturin/puomiston kulma (last cut)"),
      &sc.CbInklKranvKap);
  box(h, "CBInklMaskinRiktn", qsel("Maskinriktning (beräknad)", "Machine bearing (calculated)",
                                   "Maskinretning (beregnet)", "", "Koneen suunta (laskettu)"),
      &sc.CBInklMaskinRiktn);
  h->addWidget(hpr_.place);
  h->addStretch();

  QVBoxLayout* i = sheet(inv_, qsel("Inv-data till textfil", "Inv data to text file", "Inv-data til tekstfil", "",
                                    "Inv-tiedot tekstitiedostoon"),
                         "LblEdInvTextName", "BtnExporteraInv", "Label22", "lblInvTextPlace");
  auto& ic = w_.inventoryTextColumns;
  box(i, "CbInklTrslInv", qsel("Trädslag", "Species", "Treslag", "", "Puulajit"), &ic.CbInklTrslInv);
  box(i, "CbInklDbhInv", QStringLiteral("DBH (mm)"), &ic.CbInklDbhInv);
  // This box is kept in a member so refresh can replace its caption with the workspace's one.
  cbInklVolInv_ = box(i, "CbInklVolInv", qsel("Volym", "Volume", "Volum", "", "Määrä"), &ic.CbInklVolInv);
  box(i, "CbInklHojdInv", qsel("Höjd (m)", "Height (m)", "Høyde (m)", "", "Pituus (m)"), &ic.CbInklHojdInv);
  auto* note = new QLabel(qsel("*enheten blir m3fub om inte hpr-filen är bearbetad med Kestrom vilket krävs för att "
                               "m3sk ska kunna erhållas",
                               "*the unit is m3sub unless the hpr file is processed with Kestrom, which m3sk requires",
                               "*enheten blir m3fub om inte hpr-filen är bearbetad med Kestrom vilket krävs för att "
                               "m3sk ska kunna erhållas",
                               "", "F"));
  note->setWordWrap(true);
  i->addWidget(note);
  i->addWidget(inv_.place);
  i->addStretch();

  QVBoxLayout* l = sheet(logs_, qsel("Stockdata till text-fil", "Log data to text file", "Stokkdata til tekstfil", "",
                                     "Tukkitiedot tekstitiedostoon"),
                         "LblEdStockDataTextName", "BtnExporteraStockData", "Label49", "lblStockTextPlace");
  l->addWidget(logs_.place);
  l->addStretch();

  connect(hpr_.name, &QLineEdit::textEdited, this, [this](const QString& t) { w_.texts.lblEdHprName = t.toStdString(); });
  // The stem name goes into w_.texts, while the inventory and log names go into fields directly on
  // the workspace.
  connect(inv_.name, &QLineEdit::textEdited, this, [this](const QString& t) { w_.LblEdInvTextName = t.toStdString(); });
  connect(logs_.name, &QLineEdit::textEdited, this,
          [this](const QString& t) { w_.LblEdStockDataTextName = t.toStdString(); });
  // Each button runs its export and shows where the file went.
  auto run = [this](Sheet& s, std::function<std::filesystem::path()> exportFile) {
    // The label pointer and the export function are copied into the connection, so the click
    // handler does not depend on the Sheet reference used during setup.
    QLabel* place = s.place;
    connect(s.button, &QPushButton::clicked, this, [this, place, exportFile] {
      act([place, exportFile] {
        const std::filesystem::path p = exportFile();
        // An empty returned path clears the place label.
        place->setText(writtenTo(p.empty() ? QString() : fromPath(p)));
      });
    });
  };
  // These three handlers take no argument, unlike the two in ExportTab, which are passed the
  // production path.
  run(hpr_, [this] { return w_.btnExporteraHprClick(); });
  run(inv_, [this] { return w_.BtnExporteraInvClick(); });
  run(logs_, [this] { return w_.BtnExporteraStockDataClick(); });
  refresh();
}

void TextExportsTab::refresh() {
  refreshing_ = true;
  // Like ExportTab::refresh, this sets an edit only on a real difference, so the cursor of an edit
  // being typed in is left alone.
  auto setName = [](QLineEdit* e, const std::string& text) {
    if (e->text().toStdString() != text) e->setText(qstr(text));
  };
  setName(hpr_.name, w_.texts.lblEdHprName);
  setName(inv_.name, w_.LblEdInvTextName);
  setName(logs_.name, w_.LblEdStockDataTextName);
  // Each box is checked from its workspace bool. Only differing boxes are touched, and setChecked
  // emits no clicked.
  for (auto& [b, field] : boxes_)
    if (b->isChecked() != *field) b->setChecked(*field);
  // An empty caption from the workspace leaves the box with whatever caption it had last, starting
  // with "Volym".
  if (!w_.inventory.CbInklVolInvCaption.empty()) cbInklVolInv_->setText(qstr(w_.inventory.CbInklVolInvCaption));
  // Of the three export buttons, only the inventory button has its enabled state set by the
  // workspace here.
  inv_.button->setEnabled(w_.inventory.BtnExporteraInvEnabled);
  // Each sheet's done label follows its own workspace flag.
  hpr_.done->setVisible(w_.Label17Visible);
  inv_.done->setVisible(w_.Label22Visible);
  logs_.done->setVisible(w_.Label49Visible);
  refreshing_ = false;
}

}  // namespace quorvik
