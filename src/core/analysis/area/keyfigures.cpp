// Key figures of the whole object: total harvested area and total removal.
#include "analysis/area/keyfigures.h"

#include <array>
#include <string>

#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace {

// Ties a radio button's name to its bool member of TChildControls, reached through a pointer to
// member, and to the unit it selects.
struct UnitButton {
  const char* name;
  bool TChildControls::*field;
  TFigureUnit unit;
};

// figureUnit takes the first checked button in this order, so when several are checked the earlier
// one wins.
constexpr std::array<UnitButton, 7> unitButtons = {{
    {"rbSt", &TChildControls::rbSt, TFigureUnit::St},
    {"rbStHa", &TChildControls::rbStHa, TFigureUnit::StHa},
    {"rbVol", &TChildControls::rbVol, TFigureUnit::Vol},
    {"rbVolHa", &TChildControls::rbVolHa, TFigureUnit::VolHa},
    {"rbM2Ha", &TChildControls::rbM2Ha, TFigureUnit::M2Ha},
    {"rbOH", &TChildControls::rbOH, TFigureUnit::OH},
    {"RbSistaKap", &TChildControls::RbSistaKap, TFigureUnit::SistaKap},
}};

}  // namespace

// Only "true", "1", "false" and "0" are read; any other value or an unknown name returns false and
// changes nothing. Switching a button on clears all seven first, as a radio group does; switching
// one off clears only that one and can leave none checked, when figureUnit falls back to M2Ha.
bool TChildControls::setFigureUnit(std::string_view name, std::string_view value) {
  bool on = false;
  if (value == "true" || value == "1")
    on = true;
  else if (value != "false" && value != "0")
    return false;
  const UnitButton* button = nullptr;
  for (const UnitButton& b : unitButtons)
    if (name == b.name) button = &b;
  if (!button) return false;
  if (on)
    for (const UnitButton& b : unitButtons) this->*b.field = false;
  this->*button->field = on;
  return true;
}

TFigureUnit figureUnit(const TChildControls& controls) {
  for (const UnitButton& b : unitButtons)
    if (controls.*b.field) return b.unit;
  return TFigureUnit::M2Ha;
}

std::string firstVolumeUnit() { return sel("m3fub", "m3sub", "m3fub", "m3sub", "m3"); }

bool volumeUnderBark(const TChildControls& controls) { return controls.ComboVolEnhet == firstVolumeUnit(); }

// Sums shares, not hectares; callers multiply share by the square area.
void TGridTotals::add(const TypeDefs::TGridData& square, bool underBark) {
  share += square.area;
  stems += square.antal;
  gy += square.gy;
  volume += underBark ? square.m3fub : square.m3sk;
  sistaKap += square.sistaKap;
}

void updateKeyFigures(const TAreaGrid& areaGrid, const TChildControls& controls, double& totAreal,
                      std::string& lblAreal, std::string& lblUttag) {
  // 1. Totals over the whole grid; the harvested area to 0.01 ha.
  const bool underBark = volumeUnderBark(controls);
  TGridTotals t;
  // Every cell is added, without the area > 0 test the layer code uses.
  for (const TypeDefs::TGridData& square : areaGrid.cells()) t.add(square, underBark);
  // Share 42.3 of 0.04 ha squares gives 1.692 ha, so 169.2 rounds to 169 and totAreal is 1.69. The
  // per-hectare texts below divide by this rounded area.
  totAreal = static_cast<double>(roundHalfEven(100.0 * t.share * areaGrid.squareArea())) / 100.0;
  lblAreal = numText(totAreal) + " ha";

  // 2. The total removal in the chosen unit; per-hectare figures need an area.
  const std::string& unit = controls.ComboVolEnhet;
  switch (figureUnit(controls)) {
    case TFigureUnit::St:
      lblUttag = std::to_string(t.stems) + sel(" st", " no", " st", "", " kpl");
      break;
    case TFigureUnit::Vol:
      lblUttag = numText(given01(t.volume)) + " " + unit;
      break;
    case TFigureUnit::SistaKap:
      // The stem-weighted mean top diameter; "0 mm" when there are no stems.
      lblUttag = t.stems == 0 ? std::string("0 mm")
                              : std::to_string(roundHalfEven(static_cast<double>(t.sistaKap) /
                                                             static_cast<double>(t.stems))) +
                                    " mm";
      break;
    case TFigureUnit::StHa:
      // With no area lblUttag keeps whatever text it held before.
      if (totAreal > 0)
        lblUttag = std::to_string(roundHalfEven(static_cast<double>(t.stems) / totAreal)) +
                   sel(" st/ha", " no/ha", " st/ha", "", " kpl/ha");
      break;
    case TFigureUnit::VolHa:
      if (totAreal > 0) lblUttag = numText(given01(t.volume / totAreal)) + " " + unit + "/ha";
      break;
    case TFigureUnit::M2Ha:
      if (totAreal > 0) lblUttag = numText(given01(t.gy / totAreal)) + " m2/ha";
      break;
    case TFigureUnit::OH:  // the dominant height has no object total here
      break;
  }
  // The per-square figure layers and the running removal around the current
  // stem follow the totals here once they are built.
}

}  // namespace quorvik
