#include "settingswindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "qtext.h"
#include "settings/settingsform.h"

namespace quorvik {

namespace {

// The window shows the settings; the controls take no input yet.
template <typename W>
W* shown(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  w->setFocusPolicy(Qt::NoFocus);
  return w;
}

QLineEdit* shownEdit(const char* name) {
  auto* e = new QLineEdit;
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  return e;
}

QGroupBox* group(const QString& title, QLayout* layout) {
  auto* g = new QGroupBox(title);
  g->setLayout(layout);
  return g;
}

}  // namespace

SettingsWindow::SettingsWindow(const TSettingsForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setWindowTitle(qsel("Inställningar", "Settings", "Instillingar", "", "Asetukset"));

  katalogval_ = shownEdit("edMappnamn");
  lastObjDir_ = shownEdit("lastObjDir");
  CBIgnoreraEfter_ = shown(new QCheckBox(qsel("Läs ej in hpr-filer äldre än", "Dont use hpr-file older than",
                                              "Ikke bruk hpr-filer eldre enn", "",
                                              "Älä lataa hpr-tiedostoja, jotka ovat vanhempia kuin")),
                           "CBIgnoreraEfter");
  LblEdIgnoreraEfter_ = shownEdit("LblEdIgnoreraEfter");
  LblEdIgnoreraEfter_->setMaximumWidth(60);
  CBKatalogStrl_ = shown(new QCheckBox(qsel("Begränsa storleken på den katalog som bevakas till",
                                            "Limit size of folder to be monitored",
                                            "Begrens størrelsen på overvåket mappe til", "",
                                            "Rajoita avattavan hakemiston koko")),
                         "CBKatalogStrl");
  LblEdKatalogStrl_ = shownEdit("LblEdKatalogStrl");
  LblEdKatalogStrl_->setMaximumWidth(60);
  katalogTyp0_ = shown(new QRadioButton(qsel("Virkesorder och start-datum", "ContractNumber and StartDate",
                                             "Virkesorder och start-datum", "", "Puutilaus ja aloituspäivä")),
                       "rdgrpKatalogiseraTyp0");
  katalogTyp1_ = shown(new QRadioButton(qsel("Enbart virkesorder", "Only ContractNumber", "Enbart virkesorder", "",
                                             "Vain puutavaratilaukset")),
                       "rdgrpKatalogiseraTyp1");

  auto* folder = new QVBoxLayout;
  folder->addWidget(katalogval_);
  auto* last = new QHBoxLayout;
  last->addWidget(new QLabel(qsel("Senast katalogiserade objekt:", "Last catalogued object:",
                                  "Sist katalogiserte objekt:", "", "F")));
  last->addWidget(lastObjDir_);
  folder->addLayout(last);
  auto* ignore = new QHBoxLayout;
  ignore->addWidget(CBIgnoreraEfter_);
  ignore->addWidget(LblEdIgnoreraEfter_);
  ignore->addWidget(new QLabel(qsel("dagar då ny bevakning påbörjas", "days when new monitoring is started",
                                    "dager når ny overvåkning startes.", "",
                                    "päivät, jolloin uusi tarkastelu alkaa")));
  ignore->addStretch();
  folder->addLayout(ignore);
  auto* size = new QHBoxLayout;
  size->addWidget(CBKatalogStrl_);
  size->addWidget(LblEdKatalogStrl_);
  size->addWidget(new QLabel(QStringLiteral("MB")));
  size->addStretch();
  folder->addLayout(size);
  auto* typ = new QHBoxLayout;
  typ->addWidget(katalogTyp0_);
  typ->addWidget(katalogTyp1_);
  typ->addStretch();
  folder->addWidget(group(qsel("Katalogisera baserat på", "Sort in folder based on", "Katalogisera baserat på", "",
                               "F"),
                          typ));

  RBRT90_ = shown(new QRadioButton(qsel("RT90", "RT90 (old Swedish)", "RT90 (gammal svensk)", "", "F")), "RBRT90");
  RBSWEREF99_ = shown(new QRadioButton, "RBSWEREF99");
  CBUteslutBransleanpassade_ =
      shown(new QCheckBox(qsel("Uteslut bränsleanpassade stammar från analyserna",
                               "Exclude fuel adapted stems from analyses",
                               "Uteslut bränsleanpassade stammar från analyserna", "",
                               "Jätä rungot mukautetut kannat pois analyyseistä")),
            "CBUteslutBransleanpassade");
  auto* crs = new QVBoxLayout;
  crs->addWidget(RBRT90_);
  crs->addWidget(RBSWEREF99_);
  crs->addWidget(CBUteslutBransleanpassade_);
  auto* note = new QLabel(qsel(
      "Observera att dessa val behöver göras innan analys påbörjas och inte kan ändras under analysens gång.",
      "Observe that these selection must be done before analysis is carried out and cannot be changed during "
      "analysis",
      "Observera att dessa val behöver göras innan analys påbörjas och inte kan ändras under analysens gång.", "",
      "Huomaa, että nämä valinnat on tehtävä ennen analyysin aloittamista, eikä niitä voi muuttaa analyysin "
      "aikana."));
  note->setWordWrap(true);
  crs->addWidget(note);

  chbxAgeAlwaysThinning_ = shown(
      new QCheckBox(qsel("Beräkna ålder som att det är en gallring oavsett automatiska klassning av avverkningsform",
                         "Calculate age as a thinning independently of logging form classification",
                         "Beräkna ålder som att det är en gallring oavsett automatiska klassning av avverkningsform",
                         "",
                         "Laske ikä ikään kuin se olisi harvennuksia riippumatta automaattisesta hakkuumuodon "
                         "luokituksesta")),
      "chbxAgeAlwaysThinning");
  ChkBxOnlyDomHeightModel_ = shown(new QCheckBox(qsel("Prognos endast med övre-höjdsmodell",
                                                      "Prognosis only using dominant height modell",
                                                      "Prognos endast med övre-höjdsmodell", "",
                                                      "Ennuste pelkästään valtapituuden perusteella")),
                                   "ChkBxOnlyDomHeightModel");
  chbxAggregatedFile_ = shown(new QCheckBox(qsel("Aggregerade hpr-filer genererade av skördare (default i Finland)",
                                                 "Aggregated hpr-file generated by harvester (default in Finland)",
                                                 "Aggregerade hpr-filer genererade av skördare (default i Finland)",
                                                 "", "F")),
                              "chbxAggregatedFile");
  chkbxCorrectionTreeHeight_ = shown(
      new QCheckBox(qsel("Korrigera beräknade trädhöjder med nya korrektionsfaktorer (enl. Edvaller 2023)",
                         "Correction of calculated tree heights with new factors (Edvaller 2023)",
                         "Korrigera beräknade trädhöjder med nya korrektionsfaktorer (enl. Edvaller 2023)", "", "F")),
      "chkbxCorrectionTreeHeight");
  thinningTemplate_ = new QLabel;
  thinningTemplate_->setObjectName(QStringLiteral("SelectedThinningTemplateIndex"));

  auto one = [](QWidget* w) {
    auto* l = new QVBoxLayout;
    l->addWidget(w);
    return l;
  };

  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->addWidget(group(qsel("Katalog att bevaka", "Folder to monitor", "Mappe att overvåke", "", "F"), folder));
  col->addWidget(group(qsel("Koordinatsystem och hantering av avlägg/vägar utanför objektet",
                            "Coordinate system and handling of landings/roads outside object",
                            "Koordinatsystem och hantering av avlägg/vägar utanför objektet", "",
                            "Kohteen ulkopuolisten varastopaikka/teiden koordinointijärjestelmä ja hallinta"),
                       crs));
  col->addWidget(
      group(qsel("Åldersberäkning", "Age calculation", "Åldersberäkning", "", "Iän laskenta"), one(chbxAgeAlwaysThinning_)));
  col->addWidget(group(qsel("Gallringsmodell (inställning sparas inte)", "Thinning modell (setting not saved)",
                            "Gallringsmodell (inställning sparas inte)", "", "Harvennusmalli (asetus ei tallennettu)"),
                       one(ChkBxOnlyDomHeightModel_)));
  col->addWidget(group(qsel("Typ av fil-generering", "Type of hpr-file generation", "Typ av fil-generering", "", "F"),
                       one(chbxAggregatedFile_)));
  col->addWidget(group(qsel("Höjd korrektion", "Height correction", "Höjd korrektion", "", "F"),
                       one(chkbxCorrectionTreeHeight_)));
  col->addWidget(thinningTemplate_);
  col->addWidget(new QLabel(qsel("Inställningar sparas automatiskt när en hpr-fil analyserats.",
                                 "Settings saved automatically when hpr-fil has been analyzed.",
                                 "Instillinger spares automatiskt när en hpr-fil analyserats.", "",
                                 "Asetukset tallennetaan automaattisesti, kun hpr-tiedosto analysoidaan")));
  col->addStretch();

  auto* scroll = new QScrollArea;
  scroll->setWidget(page);
  scroll->setWidgetResizable(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  refresh();
}

void SettingsWindow::refresh() {
  katalogval_->setText(qstr(form_.katalogval));
  lastObjDir_->setText(qstr(form_.lastObjDir));
  CBIgnoreraEfter_->setChecked(form_.CBIgnoreraEfter);
  LblEdIgnoreraEfter_->setText(qstr(form_.LblEdIgnoreraEfter));
  CBKatalogStrl_->setChecked(form_.CBKatalogStrl);
  LblEdKatalogStrl_->setText(qstr(form_.LblEdKatalogStrl));
  katalogTyp0_->setChecked(form_.rdgrpKatalogiseraTyp == 0);
  katalogTyp1_->setChecked(form_.rdgrpKatalogiseraTyp == 1);
  RBRT90_->setChecked(form_.RBRT90);
  RBRT90_->setEnabled(form_.RBRT90Enabled);
  // The form names the one system of Latvia and Finland itself; otherwise the caption is localised.
  RBSWEREF99_->setText(form_.RBRT90Enabled ? qsel("SWEREF99 TM (även Norge)", "SWEREF99 TM (also Norway)",
                                                  "SWEREF99 TM (liknar norsk)", "", "F")
                                           : qstr(form_.RBSWEREF99Caption));
  RBSWEREF99_->setChecked(form_.RBSWEREF99);
  RBSWEREF99_->setEnabled(form_.RBRT90Enabled);
  CBUteslutBransleanpassade_->setChecked(form_.CBUteslutBransleanpassade);
  chbxAgeAlwaysThinning_->setChecked(form_.chbxAgeAlwaysThinning);
  ChkBxOnlyDomHeightModel_->setChecked(form_.ChkBxOnlyDomHeightModel);
  chbxAggregatedFile_->setChecked(form_.chbxAggregatedFile);
  chbxAggregatedFile_->setEnabled(form_.chbxAggregatedFileEnabled);
  chkbxCorrectionTreeHeight_->setChecked(form_.chkbxCorrectionTreeHeight);
  thinningTemplate_->setText(qsel("Vald gallringsmall: ", "Selected thinning template: ", "Valgt tynningsmal: ", "",
                                  "F") +
                             QString::number(form_.SelectedThinningTemplateIndex));
}

}  // namespace quorvik
