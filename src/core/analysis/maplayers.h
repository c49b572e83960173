#pragma once
// Which layers the object's map shows: the layer check boxes of the map tab,
// the map-layer selector (ComboKartlager) and the rules that tie them
// together. The boxes move the selector and the selector moves the boxes;
// applyMapLayers then switches the layers themselves on and off.
#include <string>
#include <vector>

#include "layers/series.h"

namespace quorvik {

// The items of the map-layer selector.
enum TMapLayerItem : int {
  mapItemRemoval = 0,      // "Uttag/areal"
  mapItemSiteIndex = 1,    // CBVisaSI's caption
  mapItemCalcAreas = 2,    // CBVisaBerakningsytor's caption
  mapItemGrade = 3,        // CBVisaGallringsstyrka's caption
  mapItemTemplateAge = 4,  // "Gallringsmall/ålder"
};

struct TMapLayerControls {
  bool cbVisaRutnat = true;              // the area grid's squares
  bool CBVisaFaktiskaSiffror = false;    // actual figure per square
  bool CBVisaUtjamnadeSiffror = true;    // smoothed figure per square
  bool cbVisaBerUnderlag = true;         // the running removal's squares
  bool CBVisaSI = false;                 // site index
  bool CBVisaGallringsstyrka = false;    // thinning grade
  bool CBVisaBerakningsytor = false;     // calculation areas
  bool cbVisaStamnummer = false;         // the stems' numbers
  bool cbVisaHjalpcirkel = false;        // help circles around the machine positions
  bool cbTransparentCirkel = false;      // ... drawn see-through
  bool CBHansyn = false;                 // the stem-code letters
  bool CBVisaLaser = false;              // the laser cells ...
  bool laserShown = false;               // ... and whether they are shown now
  bool cbVisaObjektsgranser = false;     // the loaded object boundaries
  bool cbVisaObjektsgranserEnabled = false;
  // Without the stem-correction results the selector holds item 0 only and
  // the three prognosis boxes are unchecked and disabled.
  bool prognosisLayersEnabled = true;
  // Set while the selector moves the boxes: the boxes then leave it alone.
  bool ignore = false;
};

// The selector's items in the installation's language (item 0 only without
// the prognosis layers).
std::vector<std::string> mapLayerItems(bool prognosisLayersEnabled);
// The captions of the three boxes the selector also names.
std::string captionVisaSI();
std::string captionVisaBerakningsytor();
std::string captionVisaGallringsstyrka();

// The selector moved to `item`: the boxes follow.
void selectMapLayerItem(TMapLayerControls& m, int& combo, int item);
// A click on one of the three boxes (the box's new state): CBVisaBerakningsytor,
// CBVisaGallringsstyrka, CBVisaSI. The selector follows.
void setCalcAreasBox(TMapLayerControls& m, int& combo, bool checked);
void setGradeBox(TMapLayerControls& m, int& combo, bool checked);
void setSiteIndexBox(TMapLayerControls& m, int& combo, bool checked);
// CBVisaLaser clicked: shows or hides the laser cells at once.
void setLaserBox(TMapLayerControls& m, bool checked);
// The prognosis layers become available (or not): without them the boxes
// are unchecked and the selector goes back to item 0.
void enablePrognosisLayers(TMapLayerControls& m, int& combo, bool enabled);

// Switches the map's layers on and off as the boxes and the selector say.
void applyMapLayers(const TMapLayerControls& m, int combo, TSeriesSet& series);

}  // namespace quorvik
