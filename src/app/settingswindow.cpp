/*
 * Builds the settings page as a scrollable two-column widget whose controls mirror the fields of a
 * TSettingsForm held by reference, so the form must outlive the window. The constructor creates
 * every control through the two group builders, connects each control's change signal to write its
 * value back into the form, and only then calls refresh, which copies the form's values into the
 * controls. While refresh runs, refreshing_ is raised so the toggled signals it triggers do not
 * write back. Folder actions leave through std::function callbacks that run only when assigned.
 * The owner later updates the folder buttons through setMonitoring and setForgotten.
 */
#include "settingswindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QEvent>
#include <QShowEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "qtext.h"
#include "settings/settingsform.h"

namespace quorvik {

namespace {

// Sets the object name and returns the same pointer, so creating and naming a widget fit in one
// expression. The name lets the widget be looked up by name later.
template <typename W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// setLayout makes the new box the layout's owner and reparents the layout's widgets to it, so
// widgets built without a parent end up owned by the box.
QGroupBox* group(const char* name, const QString& title, QLayout* layout) {
  auto* g = named(new QGroupBox(title), name);
  g->setLayout(layout);
  return g;
}

// The layout has no parent until group or addLayout installs it; the widgets are added in list
// order, top to bottom.
QVBoxLayout* column(std::initializer_list<QWidget*> widgets) {
  auto* l = new QVBoxLayout;
  for (QWidget* w : widgets) l->addWidget(w);
  return l;
}

// An edit of at most `digits` digits.
QLineEdit* digitsEdit(const char* name, int digits) {
  // The pattern also accepts an empty string, so the field may be left blank; with digits 2 the
  // largest value typed is 99. The validator is parented to the edit and is deleted with it.
  auto* e = named(new QLineEdit, name);
  e->setMaxLength(digits);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  e->setMaximumWidth(60);
  return e;
}

}  // namespace

SettingsWindow::SettingsWindow(TSettingsForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setWindowTitle(qsel("Inställningar", "Settings", "Instillingar", "", "Asetukset"));

  // Coordinate system and stems outside the analyses.
  RBRT90_ = named(new QRadioButton(qsel("RT90", "RT90 (old Swedish)", "RT90 (gammal svensk)", "", "F")), "RBRT90");
  // No caption here: refresh sets the text, either a fixed caption or the form's
  // RBSWEREF99Caption, depending on RBRT90Enabled.
  RBSWEREF99_ = named(new QRadioButton, "RBSWEREF99");
  CBUteslutBransleanpassade_ = named(new QCheckBox(qsel("Uteslut bränsleanpassade stammar från analyserna",
                                                        "Exclude fuel adapted stems from analyses",
                                                        "Uteslut bränsleanpassade stammar från analyserna", "",
                                                        "Jätä rungot mukautetut kannat pois analyyseistä")),
                                     "CBUteslutBransleanpassade");
  // Kept as a local: nothing outside the constructor touches it, and the group box owns it once
  // the column is installed.
  auto* Label1 = named(new QLabel(qsel(
                           "Observera att dessa val behöver göras innan analys påbörjas och inte kan ändras under "
                           "analysens gång.",
                           "Observe that these selection must be done before analysis is carried out and cannot be "
                           "changed during analysis",
                           "Observera att dessa val behöver göras innan analys påbörjas och inte kan ändras under "
                           "analysens gång.",
                           "",
                           "Huomaa, että nämä valinnat on tehtävä ennen analyysin aloittamista, eikä niitä voi muuttaa "
                           "analyysin aikana.")),
                       "Label1");
  // Wrapping keeps the long note from widening the left column.
  Label1->setWordWrap(true);
  auto* GroupBox2 =
      group("GroupBox2",
            qsel("Koordinatsystem och hantering av avlägg/vägar utanför objektet",
                 "Coordinate system and handling of landings/roads outside object",
                 "Koordinatsystem och hantering av avlägg/vägar utanför objektet", "",
                 "Kohteen ulkopuolisten varastopaikka/teiden koordinointijärjestelmä ja hallinta"),
            column({RBRT90_, RBSWEREF99_, CBUteslutBransleanpassade_, Label1}));

  // The settings document: shown, never chosen here.
  auto* bttnSelectSettingsDoc = named(
      new QPushButton(qsel("Välj inställningsdokument", "Select settings document", "Velg instillingsfil", "", "F")),
      "bttnSelectSettingsDoc");
  bttnSelectSettingsDoc->setEnabled(false);
  // Read-only and disabled, yet refresh still fills it from edSettingsDocName and copies the same
  // text into GroupBox3's tooltip, so a name cut off by the field's width can still be read.
  edSettingsDocName_ = named(new QLineEdit, "edSettingsDocName");
  edSettingsDocName_->setReadOnly(true);
  edSettingsDocName_->setEnabled(false);
  // Kept as a member because showDocumentDate rewrites it from form_.Label2 on every show and
  // every refresh.
  Label2_ = named(new QLabel, "Label2");
  auto* docRow = new QHBoxLayout;
  docRow->addWidget(bttnSelectSettingsDoc);
  // Stretch factor 1 gives the name field all the width left beside the button.
  docRow->addWidget(edSettingsDocName_, 1);
  auto* docCol = new QVBoxLayout;
  docCol->addLayout(docRow);
  docCol->addWidget(Label2_);
  GroupBox3_ = group("GroupBox3", qsel("Inställningsdokument", "Settings document", "Instillingsfil", "",
                                       "Asetukset dokumentti"),
                     docCol);

  chbxAgeAlwaysThinning_ = named(
      new QCheckBox(qsel("Beräkna ålder som att det är en gallring oavsett automatiska klassning av avverkningsform ",
                         "Calculate age as a thinning independently of logging form classification",
                         "Beräkna ålder som att det är en gallring oavsett automatiska klassning av avverkningsform ",
                         "",
                         "Laske ikä ikään kuin se olisi harvennuksia riippumatta automaattisesta hakkuumuodon "
                         "luokituksesta")),
      "chbxAgeAlwaysThinning");
  ChkBxOnlyDomHeightModel_ = named(new QCheckBox(qsel("Prognos endast med övre-höjdsmodell",
                                                      "Prognosis only using dominant height modell",
                                                      "Prognos endast med övre-höjdsmodell", "",
                                                      "Ennuste pelkästään valtapituuden perusteella")),
                                   "ChkBxOnlyDomHeightModel");
  chbxAggregatedFile_ = named(new QCheckBox(qsel("Aggregerade hpr-filer genererade av skördare (default i Finland)",
                                                 "Aggregated hpr-file generated by harvester (default in Finland)",
                                                 "Aggregerade hpr-filer genererade av skördare (default i Finland)",
                                                 "", "F")),
                              "chbxAggregatedFile");
  chkbxCorrectionTreeHeight_ = named(
      new QCheckBox(qsel("Korrigera beräknade trädhöjder med nya korrektionsfaktorer (enl. Edvaller 2023)",
                         "Correction of calculated tree heights with new factors (Edvaller 2023)",
                         "Korrigera beräknade trädhöjder med nya korrektionsfaktorer (enl. Edvaller 2023)", "", "F")),
      "chkbxCorrectionTreeHeight");

  // Read-only output area; refresh fills it by joining the form's Memo1 lines with newlines.
  Memo1_ = named(new QPlainTextEdit, "Memo1");
  Memo1_->setReadOnly(true);
  Memo1_->setMaximumHeight(60);

  // The page is built as a plain widget and only later put into the scroll area, so the whole grid
  // scrolls as one piece.
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  auto* left = new QVBoxLayout;
  // monitoredFolderGroup (here) and templateGroup (below) create members that refresh
  // dereferences, so both must run before the refresh call at the end of the constructor.
  left->addWidget(monitoredFolderGroup());
  left->addWidget(GroupBox2);
  left->addWidget(GroupBox3_);
  // The stretch pushes the groups to the top instead of spreading them over the column's height.
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(group("GroupBox4", qsel("Åldersberäkning", "Age calculation", "Åldersberäkning", "", "Iän laskenta"),
                         column({chbxAgeAlwaysThinning_})));
  right->addWidget(group("GroupBox5",
                         qsel("Gallringsmodell (inställning sparas inte)", "Thinning modell (setting not saved)",
                              "Gallringsmodell (inställning sparas inte)", "", "Harvennusmalli (asetus ei tallennettu)"),
                         column({ChkBxOnlyDomHeightModel_})));
  right->addWidget(group("GroupBox6",
                         qsel("Typ av fil-generering", "Type of hpr-file generation", "Typ av fil-generering", "", "F"),
                         column({chbxAggregatedFile_})));
  right->addWidget(group("GroupBox7", qsel("Höjd korrektion", "Height correction", "Höjd korrektion", "", "F"),
                         column({chkbxCorrectionTreeHeight_})));
  right->addWidget(templateGroup());
  right->addWidget(Memo1_);
  right->addStretch();
  grid->addLayout(left, 0, 0);
  grid->addLayout(right, 0, 1);
  // Equal stretch factors split spare width evenly between the two columns.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  // When the window is smaller than the page, the scroll area scrolls. setWidgetResizable lets the
  // page grow to fill a larger window instead of keeping its own size hint.
  auto* scroll = new QScrollArea;
  scroll->setWidget(page);
  scroll->setWidgetResizable(true);
  auto* outer = new QVBoxLayout(this);
  // Zero margins let the scroll area reach the window's edges.
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  // The bindings: every control changes its value in the form. The two
  // boxes that store at once go through the form's handlers, on the user's
  // click only.
  connect(RBRT90_, &QRadioButton::toggled, this, [this](bool on) {
    // refresh checks buttons one by one, and each setChecked emits toggled. Skipping those signals
    // keeps a half-refreshed set of controls from overwriting form values that refresh has not yet
    // copied.
    if (refreshing_) return;
    form_.RBRT90 = on;
    form_.RBSWEREF99 = !on;
  });
  connect(CBUteslutBransleanpassade_, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) form_.CBUteslutBransleanpassade = on;
  });
  connect(chbxAgeAlwaysThinning_, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) form_.chbxAgeAlwaysThinning = on;
  });
  connect(ChkBxOnlyDomHeightModel_, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) form_.ChkBxOnlyDomHeightModel = on;
  });
  // These use clicked, which Qt emits only for user interaction and not for setChecked, so refresh
  // setting these boxes never reaches the form's handlers and no refreshing_ test is needed.
  connect(chbxAggregatedFile_, &QCheckBox::clicked, this, [this](bool on) { form_.chbxAggregatedFileClick(on); });
  connect(chkbxCorrectionTreeHeight_, &QCheckBox::clicked, this,
          [this](bool on) { form_.chkbxCorrectionTreeHeightClick(on); });

  // Runs last, after every control and member it writes exists.
  refresh();
}

// Builds the monitored-folder group, including the hidden cataloguing, analysis and mail groups.
// It stores the folder buttons in members so setMonitoring and setForgotten can enable and disable
// them later.
QGroupBox* SettingsWindow::monitoredFolderGroup() {
  auto* btnMarkeraMapp = named(new QPushButton(qsel("Välj katalog", "Select folder", "Velg mappe", "",
                                                    "Valitse hakemisto")),
                               "btnMarkeraMapp");
  auto* btnOppnaMapp = named(new QPushButton(qsel("Öppna vald katalog", "Open selected folder", "Åpne valgt mappe",
                                                  "", "Avaa valittu hakemisto")),
                             "btnOppnaMapp");
  // The open and forget buttons start disabled until setMonitoring(true) enables them.
  btnOppnaMapp->setEnabled(false);
  auto* bttnDeleteFolderSelection =
      named(new QPushButton(qsel("Rensa kataloginställning", "Delete folder settings", "Ta bort mappe instilling", "",
                                 "Tyhjennä hakemistoasetus")),
            "bttnDeleteFolderSelection");
  bttnDeleteFolderSelection->setEnabled(false);
  edMappnamn_ = named(new QLineEdit, "edMappnamn");
  // Read-only: the folder path changes only through setMonitoring, setForgotten and refresh.
  edMappnamn_->setReadOnly(true);

  CBIgnoreraEfter_ = named(new QCheckBox(qsel("Läs ej in hpr-filer äldre än", "Dont use hpr-file older than",
                                              "Ikke bruk hpr-filer eldre enn", "",
                                              "Älä lataa hpr-tiedostoja, jotka ovat vanhempia kuin")),
                           "CBIgnoreraEfter");
  // Two digits, so at most 99 days can be entered.
  LblEdIgnoreraEfter_ = digitsEdit("LblEdIgnoreraEfter", 2);
  CBKatalogStrl_ = named(new QCheckBox(qsel("Begränsa storleken på den katalog som bevakas till",
                                            "Limit size of folder to be monitored",
                                            "Begrens størrelsen på overvåket mappe til", "",
                                            "Rajoita avattavan hakemiston koko")),
                         "CBKatalogStrl");
  // Three digits, so at most 999 can be entered, in the unit shown by the label beside it.
  LblEdKatalogStrl_ = digitsEdit("LblEdKatalogStrl", 3);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnMarkeraMapp);
  buttons->addWidget(btnOppnaMapp);
  buttons->addWidget(bttnDeleteFolderSelection);
  buttons->addStretch();
  auto* ignore = new QHBoxLayout;
  ignore->addWidget(CBIgnoreraEfter_);
  ignore->addWidget(LblEdIgnoreraEfter_);
  ignore->addWidget(new QLabel(qsel("dagar då ny bevakning påbörjas", "days when new monitoring is started",
                                    "dager når ny overvåkning startes.", "", "päivät, jolloin uusi tarkastelu alkaa")));
  ignore->addStretch();
  auto* size = new QHBoxLayout;
  size->addWidget(CBKatalogStrl_);
  size->addWidget(LblEdKatalogStrl_);
  size->addWidget(new QLabel(QStringLiteral("MB")));
  size->addStretch();

  // Button ids 0 and 1 are the values stored in form_.rdgrpKatalogiseraTyp. refresh checks the
  // button with that id, and any other id returns null so no button changes.
  rdgrpKatalogiseraTyp_ = new QButtonGroup(this);
  auto* typ = new QHBoxLayout;
  const QString items[] = {qsel("Virkesorder och start-datum", "ContractNumber and StartDate",
                                "Virkesorder och start-datum", "", "Puutilaus ja aloituspäivä"),
                           qsel("Enbart virkesorder", "Only ContractNumber", "Enbart virkesorder", "",
                                "Vain puutavaratilaukset")};
  // The id given to each button equals its index in items, which is the value the form stores.
  for (int i = 0; i < 2; ++i) {
    auto* b = new QRadioButton(items[i]);
    b->setObjectName(QStringLiteral("rdgrpKatalogiseraTyp%1").arg(i));
    rdgrpKatalogiseraTyp_->addButton(b, i);
    typ->addWidget(b);
  }
  auto* rdgrp = group("rdgrpKatalogiseraTyp",
                      qsel("Katalogisera baserat på", "Sort in folder based on", "Katalogisera baserat på", "", "F"),
                      typ);

  // The cataloguing, refresh and mail groups exist but stay hidden.
  auto hiddenGroup = [](const char* name, const QString& title, std::initializer_list<QWidget*> widgets) {
    QGroupBox* g = group(name, title, column(widgets));
    g->hide();
    return g;
  };
  // Several widgets share these captions, so each call builds a fresh string for the widget being
  // created.
  auto every = [] { return qsel("var", "each", "hver", "", "F"); };
  auto minutes = [] { return qsel(":e minut", "minutes", "minutt", "", "F"); };
  rbKatalogAuto_ = named(new QRadioButton(qsel("automatisk", "automatically", "automatisk", "", "F")), "rbKatalogAuto");
  rbKatalogIntervall_ = named(new QRadioButton(every()), "rbKatalogIntervall");
  edKatalogIntervall_ = named(new QLineEdit, "edKatalogIntervall");
  btnKatalogisera_ = named(new QPushButton(qsel("Utför nu", "Execute now", "Utfør nå", "", "F")), "btnKatalogisera");
  auto* gbKatalog = hiddenGroup(
      "gbKatalog",
      qsel("1. Katalogisera nyinkomna hpr-filer", "1. Cataloging new hpr-files", "1. Katalogisera nyinkomna hpr-filer",
           "", "F"),
      {rbKatalogAuto_, rbKatalogIntervall_, edKatalogIntervall_, named(new QLabel(minutes()), "lblKatalogIntervall"),
       btnKatalogisera_});
  rbAnalysEfter_ = named(new QRadioButton(qsel("efter utförd katalogisering", "after cataloging",
                                               "efter utförd katalogisering", "", "F")),
                         "rbAnalysEfter");
  rbAnalysIntervall_ = named(new QRadioButton(every()), "rbAnalysIntervall");
  edAnalysIntervall_ = named(new QLineEdit, "edAnalysIntervall");
  rbIngenAnalys_ = named(new QRadioButton(qsel("ingen analys av data", "no analysis of data", "ingen analys av data", "",
                                               "F")),
                         "rbIngenAnalys");
  btnUppdAnalys_ = named(new QPushButton(qsel("Uppdatera nu", "Update now", "Oppdater nu", "", "F")), "btnUppdAnalys");
  auto* gbAnalys = hiddenGroup("gbAnalys", qsel("2. Uppdatera analyser", "2. Update analyses", "2. Oppdater analyser", "", "F"),
              {rbAnalysEfter_, rbAnalysIntervall_, edAnalysIntervall_,
               named(new QLabel(minutes()), "lblAnalysIntervall"), rbIngenAnalys_, btnUppdAnalys_});
  // The mail group: disabled as a whole, nothing in it can be clicked and
  // nothing is ever sent; "Skicka nu" has no handler.
  auto* rbSkickaObjektsslut =
      named(new QRadioButton(qsel("vid objektsslut", "when object completed", "Ved objektslutt", "", "F")),
            "rbSkickaObjektsslut");
  rbSkickaObjektsslut->setEnabled(false);
  auto* rbSkickaInte = named(new QRadioButton(qsel("ingen insändning av filer", "no sending of files",
                                                   "ingen insendning av filer", "", "F")),
                             "rbSkickaInte");
  auto* clbAllaObjekt = named(new QListWidget, "clbAllaObjekt");
  clbAllaObjekt->setEnabled(false);
  // The group's own choices, apart from those of the other groups.
  auto* skickaWhen = new QButtonGroup(this);
  auto* skickaWhat = new QButtonGroup(this);
  auto* rbSkickaEfter = named(new QRadioButton(qsel("efter utförd katalogisering", "after cataloging",
                                                    "efter utförd katalogisering", "", "F")),
                              "rbSkickaEfter");
  auto* rbSkickaIntervall = named(new QRadioButton(every()), "rbSkickaIntervall");
  auto* rbSkickaOppna = named(new QRadioButton(qsel("öppna objekt", "opened object", "åpne objekt", "", "F")),
                              "rbSkickaOppna");
  auto* rbSkickaValda = named(new QRadioButton(qsel("objekt valda nedan", "object selected below",
                                                    "objekt velgt nedan", "", "F")),
                              "rbSkickaValda");
  for (QRadioButton* b : {rbSkickaEfter, rbSkickaIntervall, rbSkickaObjektsslut, rbSkickaInte}) skickaWhen->addButton(b);
  for (QRadioButton* b : {rbSkickaOppna, rbSkickaValda}) skickaWhat->addButton(b);
  gbSkicka_ = hiddenGroup(
      "gbSkicka",
      qsel("3. Skicka nya hpr-filer via mail", "3. Send new hpr-files through mail", "3. Skicka nya hpr-filer via mail",
           "", "F"),
      {rbSkickaEfter, rbSkickaIntervall, named(new QLineEdit(QStringLiteral("5")), "edSkickaIntervall"),
       named(new QLabel(minutes()), "lblSkickaIntervall"), rbSkickaObjektsslut, rbSkickaInte,
       named(new QPushButton(qsel("Skicka nu", "Send now", "Send nå", "", "F")), "btnSkickaNu"),
       named(new QLabel(qsel("Objekt för vilka rapportering ska ske:", "Object to be reported:",
                             "Objekt för vilka rapportering ska ske:", "", "F")),
             "Label4"),
       rbSkickaOppna, rbSkickaValda, clbAllaObjekt});
  // refresh never touches the mail buttons, so this initial choice is the one that stays checked.
  rbSkickaInte->setChecked(true);
  // The whole group starts disabled; refresh afterwards sets its enabled state from
  // form_.gbSkickaEnabled.
  gbSkicka_->setEnabled(false);

  // The two bound groups: each choice changes the form; a double-click on a
  // cataloguing choice and a click on an analysis choice set the "now"
  // buttons (the radio buttons have no double-click signal: an event filter).
  connect(rbKatalogAuto_, &QRadioButton::toggled, this, [this](bool on) {
    // Only the automatic button is connected: checking the interval button unchecks it, and the
    // resulting toggled(false) stores false.
    if (!refreshing_) form_.rbKatalogAuto = on;
  });
  // textEdited fires only for typing, not for setText in refresh, so refresh never writes the text
  // back.
  connect(edKatalogIntervall_, &QLineEdit::textEdited, this,
          [this](const QString& t) { form_.edKatalogIntervall = t.toStdString(); });
  // Radio buttons have no double-click signal, so eventFilter watches these two buttons for
  // double-clicks.
  rbKatalogAuto_->installEventFilter(this);
  rbKatalogIntervall_->installEventFilter(this);
  using Choice = TSettingsForm::TAnalysChoice;
  // Pairs each analysis button with the choice it stands for, so one loop can connect all three.
  const std::pair<QRadioButton*, Choice> analysChoices[] = {
      {rbAnalysEfter_, Choice::After}, {rbAnalysIntervall_, Choice::Interval}, {rbIngenAnalys_, Choice::None}};
  for (const auto& [button, choice] : analysChoices) {
    // The choice is copied into an init-capture because a structured binding cannot be captured by
    // name before C++20.
    connect(button, &QRadioButton::clicked, this, [this, choice = choice] {
      // The order matters: the form records the choice and then computes btnUppdAnalysEnabled, and
      // the following line reads that result.
      form_.rbAnalys = choice;
      form_.btnUppdAnalysStatus(choice);
      btnUppdAnalys_->setEnabled(form_.btnUppdAnalysEnabled);
    });
  }
  connect(edAnalysIntervall_, &QLineEdit::textEdited, this,
          [this](const QString& t) { form_.edAnalysIntervall = t.toStdString(); });

  auto* col = new QVBoxLayout;
  col->addLayout(buttons);
  col->addWidget(edMappnamn_);
  col->addLayout(ignore);
  col->addLayout(size);
  col->addWidget(rdgrp);
  col->addWidget(gbKatalog);
  col->addWidget(gbAnalys);
  col->addWidget(gbSkicka_);

  connect(CBIgnoreraEfter_, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) form_.CBIgnoreraEfter = on;
  });
  connect(LblEdIgnoreraEfter_, &QLineEdit::textEdited, this,
          [this](const QString& t) { form_.LblEdIgnoreraEfter = t.toStdString(); });
  connect(CBKatalogStrl_, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) form_.CBKatalogStrl = on;
  });
  connect(LblEdKatalogStrl_, &QLineEdit::textEdited, this,
          [this](const QString& t) { form_.LblEdKatalogStrl = t.toStdString(); });
  // idToggled fires twice per change, for the button turned off and the one turned on; only the id
  // being turned on is stored.
  connect(rdgrpKatalogiseraTyp_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on && !refreshing_) form_.rdgrpKatalogiseraTyp = id;
  });
  btnMarkeraMapp_ = btnMarkeraMapp;
  btnOppnaMapp_ = btnOppnaMapp;
  bttnDeleteFolderSelection_ = bttnDeleteFolderSelection;
  // An empty std::function throws bad_function_call when called, so unassigned callbacks are
  // skipped. The lambdas read the member at click time, so the owner may assign callbacks after
  // construction.
  auto call = [](const std::function<void()>& f) {
    if (f) f();
  };
  connect(btnMarkeraMapp, &QPushButton::clicked, this, [this, call] { call(onChooseFolder); });
  connect(btnOppnaMapp, &QPushButton::clicked, this, [this, call] { call(onOpenFolder); });
  connect(bttnDeleteFolderSelection, &QPushButton::clicked, this, [this, call] { call(onForgetFolder); });
  // Qt emits toggled before clicked, so form_.CBKatalogStrl already holds the new state when
  // onSizeLimit runs.
  connect(CBKatalogStrl_, &QCheckBox::clicked, this, [this, call] { call(onSizeLimit); });
  connect(LblEdKatalogStrl_, &QLineEdit::returnPressed, this, [this, call] { call(onSizeLimit); });
  // Return in the days field triggers the same onSizeLimit callback as the size field.
  connect(LblEdIgnoreraEfter_, &QLineEdit::returnPressed, this, [this, call] { call(onSizeLimit); });
  connect(btnKatalogisera_, &QPushButton::clicked, this, [this, call] { call(onCatalogueNow); });
  connect(btnUppdAnalys_, &QPushButton::clicked, this, [this, call] { call(onRefreshNow); });
  return group("GroupBox1", qsel("Katalog att bevaka", "Folder to monitor", "Mappe att overvåke", "", "F"), col);
}

// A double-click on either cataloguing button asks the form whether the catalogue-now button
// should be enabled. The argument says which button was double-clicked, not which one is checked.
bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && (watched == rbKatalogAuto_ || watched == rbKatalogIntervall_)) {
    form_.btnKatalogiseraStatus(watched == rbKatalogIntervall_);
    btnKatalogisera_->setEnabled(form_.btnKatalogiseraEnabled);
  }
  // The base class's answer is returned, so the double-click is not consumed here and still
  // reaches the button.
  return QWidget::eventFilter(watched, event);
}

// Reads the folder name from form_.katalogval, so the owner updates the form before calling. While
// monitoring, choosing another folder is disabled and opening and forgetting the folder are
// enabled; otherwise the reverse.
void SettingsWindow::setMonitoring(bool monitoring) {
  edMappnamn_->setText(qstr(form_.katalogval));
  btnOppnaMapp_->setEnabled(monitoring);
  bttnDeleteFolderSelection_->setEnabled(monitoring);
  btnMarkeraMapp_->setEnabled(!monitoring);
}

// Clears the shown folder, disables forgetting and allows a new choice; the open button is left as
// it was.
void SettingsWindow::setForgotten() {
  edMappnamn_->clear();
  bttnDeleteFolderSelection_->setEnabled(false);
  btnMarkeraMapp_->setEnabled(true);
}

// Builds one radio button per template name from the form. Each button's id is its index, the
// value refresh compares with SelectedThinningTemplateIndex.
QGroupBox* SettingsWindow::templateGroup() {
  const QString caption =
      qsel("Välj gallringsmall", "Select thinning template", "Select thinning template", "", "Select thinning template");
  auto* grid = new QGridLayout;
  templates_ = new QButtonGroup(this);
  const auto& items = form_.RadioGrpSelectThinningTemplateItems;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto* b = new QRadioButton(qstr(items[static_cast<size_t>(i)]));
    b->setObjectName(QStringLiteral("RadioGrpSelectThinningTemplate%1").arg(i));
    templates_->addButton(b, i);
    // For example, index 3 goes to row 3 / 2 = 1 and column 3 % 2 = 1; five items fill rows 0 to
    // 2, with the last one alone in column 0.
    grid->addWidget(b, i / 2, i % 2);  // two columns, filled row by row
  }
  RadioGrpSelectThinningTemplate_ = group("RadioGrpSelectThinningTemplate", caption, grid);
  // The tooltip's second line shows the folder the templates come from.
  RadioGrpSelectThinningTemplate_->setToolTip(caption + QStringLiteral("\n") + fromPath(form_.templateFolder));
  // The minimum height comes from the form, which knows how many template rows there are.
  RadioGrpSelectThinningTemplate_->setMinimumHeight(form_.RadioGrpSelectThinningTemplateHeight());
  // idClicked fires only for user clicks, so refresh checking a template never reaches the form's
  // click handler.
  connect(templates_, &QButtonGroup::idClicked, this,
          [this](int id) { form_.RadioGrpSelectThinningTemplateClick(id); });
  return RadioGrpSelectThinningTemplate_;
}

// The form first recomputes Label2, then the label shows it; reversing the two lines would show
// the previous text.
void SettingsWindow::showDocumentDate() {
  form_.ShowDocumentDate();
  Label2_->setText(qstr(form_.Label2));
}

// Recomputes the document date each time the window is shown, so a change made while it was hidden
// appears.
void SettingsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  showDocumentDate();
}

// Copies every form value into the controls. refreshing_ stays raised for the whole body, and
// nothing in between returns early, so the flag is always lowered at the end.
void SettingsWindow::refresh() {
  refreshing_ = true;
  edMappnamn_->setText(qstr(form_.katalogval));
  CBIgnoreraEfter_->setChecked(form_.CBIgnoreraEfter);
  LblEdIgnoreraEfter_->setText(qstr(form_.LblEdIgnoreraEfter));
  CBKatalogStrl_->setChecked(form_.CBKatalogStrl);
  LblEdKatalogStrl_->setText(qstr(form_.LblEdKatalogStrl));
  if (QAbstractButton* b = rdgrpKatalogiseraTyp_->button(form_.rdgrpKatalogiseraTyp)) b->setChecked(true);
  (form_.rbKatalogAuto ? rbKatalogAuto_ : rbKatalogIntervall_)->setChecked(true);
  edKatalogIntervall_->setText(qstr(form_.edKatalogIntervall));
  btnKatalogisera_->setEnabled(form_.btnKatalogiseraEnabled);
  using Choice = TSettingsForm::TAnalysChoice;
  (form_.rbAnalys == Choice::After      ? rbAnalysEfter_
   : form_.rbAnalys == Choice::Interval ? rbAnalysIntervall_
                                        : rbIngenAnalys_)
      ->setChecked(true);
  edAnalysIntervall_->setText(qstr(form_.edAnalysIntervall));
  btnUppdAnalys_->setEnabled(form_.btnUppdAnalysEnabled);
  gbSkicka_->setEnabled(form_.gbSkickaEnabled);
  RBRT90_->setChecked(form_.RBRT90);
  // When RT90 is not offered, both coordinate buttons are disabled and the caption comes from the
  // form instead of the fixed text.
  RBRT90_->setEnabled(form_.RBRT90Enabled);
  // Latvia and Finland name their one system in every language.
  RBSWEREF99_->setText(form_.RBRT90Enabled ? qsel("SWEREF99 TM (även Norge)", "SWEREF99 TM (also Norway)",
                                                  "SWEREF99 TM (liknar norsk)", "", "F")
                                           : qstr(form_.RBSWEREF99Caption));
  RBSWEREF99_->setChecked(form_.RBSWEREF99);
  RBSWEREF99_->setEnabled(form_.RBRT90Enabled);
  CBUteslutBransleanpassade_->setChecked(form_.CBUteslutBransleanpassade);
  edSettingsDocName_->setText(qstr(form_.edSettingsDocName));
  GroupBox3_->setToolTip(qstr(form_.edSettingsDocName));
  // Refreshes the date label in the same pass, since refresh also changes the shown document name.
  showDocumentDate();
  chbxAgeAlwaysThinning_->setChecked(form_.chbxAgeAlwaysThinning);
  ChkBxOnlyDomHeightModel_->setChecked(form_.ChkBxOnlyDomHeightModel);
  chbxAggregatedFile_->setChecked(form_.chbxAggregatedFile);
  chbxAggregatedFile_->setEnabled(form_.chbxAggregatedFileEnabled);
  chkbxCorrectionTreeHeight_->setChecked(form_.chkbxCorrectionTreeHeight);
  // An index with no matching button returns null, and the previous selection stays checked.
  if (QAbstractButton* b = templates_->button(form_.SelectedThinningTemplateIndex)) b->setChecked(true);
  QStringList lines;
  for (const auto& l : form_.Memo1) lines << qstr(l);
  // Each form line becomes one line of the memo; an empty list gives an empty memo.
  Memo1_->setPlainText(lines.join(QLatin1Char('\n')));
  // Lowered only after every control is set, so later user changes are written to the form again.
  refreshing_ = false;
}

}  // namespace quorvik
