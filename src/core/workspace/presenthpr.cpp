// PresentHpr: the analysis stages in their fixed order under one guard.
#include "workspace/childform.h"
#include "common/cleantext.h"
#include "common/language.h"

namespace quorvik {

namespace {

struct Stage {
  const char* name;
  const char* failure;  // shown after "Error at: "
  void (TChildForm::*run)();
};

}  // namespace

void TChildForm::PresentHpr() {
  // 1. Nothing to present without stems or without any position. Stems
  // without any position still get their position quality: every one of
  // them counts as without position, which is what the forester must hear.
  if (stems.empty() || maxY <= 0) {
    if (stems.empty())
      showMessage(sel("Inga stammar har påträffats och analys kan därför inte göras!", "No stems found!",
                      "Inga stammar har påträffats och analys kan därför inte göras!", "", "F"));
    else if (firstCoordsIndex >= 0)
      // Stems have positions, but none lands east and north of the chosen
      // system's origin: the data belongs to another reference system.
      showMessage(sel("Stammarnas positioner ligger utanför det valda koordinatsystemets område och presentation "
                      "kan därför inte göras!",
                      "The stems' positions fall outside the chosen reference system's area.",
                      "Stammarnas positioner ligger utanför det valda koordinatsystemets område och presentation "
                      "kan därför inte göras!",
                      "", "F"));
    else
      showMessage(sel("Samtliga stammar saknar koordinater och presentation kan därför inte göras!",
                      "All stems lack coordinates.",
                      "Samtliga stammar saknar koordinater och presentation kan därför inte göras!", "", "F"));
    if (!stems.empty()) {
      try {
        UpdateGnssQuality();
      } catch (const std::exception&) {
        showMessage("Error at: Procedure GnssQuality");
      }
    }
    return;
  }

  // 2. Where exports go and what they are called.
  if (!hprList.empty()) {
    hprPath = hprList.front().parent_path();
    hprPath += std::filesystem::path::preferred_separator;
  }
  // The caption is made of the file's contract numbers, which may run to
  // hundreds of characters: the export names made of it are cut to what a
  // file system takes, two cut names kept apart.
  texts.LblEdShpName = boundedName(texts.Caption);
  texts.lblEdHprName = boundedName(texts.Caption);
  texts.LblEdFsName = "Forestand_" + boundedName(texts.Caption);
  texts.stemNumberMax = static_cast<int>(stems.size()) - 1;

  // How far the positions can be trusted, before the figures built on them.
  try {
    UpdateGnssQuality();
  } catch (const std::exception&) {
    showMessage("Error at: Procedure GnssQuality");
  }

  // 3. The stages.
  static const Stage stages[] = {
      {"SkrivLogg", "Error at Procedure PresentHpr SkrivLogg", &TChildForm::SkrivLogg},
      {"StamRedov", "Error at Procedure PresentHpr StamRedov", &TChildForm::StamRedov},
      {"Kranposition", "Error at Procedure PresentHpr Kranposition", &TChildForm::Kranposition},
      {"UpdateArea", "Error at Procedure PresentHpr UpdateArea", &TChildForm::recomputeArea},
      {"RitaStickvagar", "Error at Procedure RitaStickvagar", &TChildForm::PresentStripRoads},
      {"totAreal", "Error at totAreal", &TChildForm::ZeroAreaSwitch},
      {"UrvalAvverkade", "Error at Procedure PresentHpr UrvalAvverkade", &TChildForm::UrvalAvverkade},
      {"settings UI_1", "Error at Procedure PresentHpr settings UI_1", &TChildForm::SettingsUI1},
      {"settings UI_2", "Error at Procedure PresentHpr settings UI_2", &TChildForm::SettingsUI2},
  };
  // 4. One guard for all: a failure names the stage it happened in, the rest do not run.
  const Stage* current = nullptr;
  try {
    for (const Stage& s : stages) {
      current = &s;
      if (onStage) onStage(s.name);
      (this->*s.run)();
    }
    // The key-figure panel shows the selection once every stage has run (the
    // strip roads and their density feed its indicators).
    static const Stage panel{"PresentCalcArea", "Error at Procedure PresentHpr PresentCalcArea",
                             &TChildForm::PresentSelection};
    current = &panel;
    (this->*panel.run)();
  } catch (const std::exception&) {
    showMessage(std::string("Error at: ") + current->failure);
  }
}

void TChildForm::SettingsUI1() {
  // The calculation areas, thinning grade, site index and prognosis need the
  // stem-correction results.
  kestromControlsEnabled = Kestrom;
}

void TChildForm::SettingsUI2() {
  if (!Kestrom) mapLayerChoices = {sel("Uttag/areal", "Extraction/area", "Uttak/areal", "", "Kertymä/pinta-ala")};
}

}  // namespace quorvik
