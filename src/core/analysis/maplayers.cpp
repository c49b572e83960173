// The map tab's layer boxes, the layer selector and their rules.
#include "analysis/maplayers.h"

#include "common/language.h"

namespace quorvik {

// These captions serve both the boxes and items 1 to 3 of the selector, so box and item always
// show the same text.
std::string captionVisaSI() { return sel("SI", "Site index", "SI", "", "Kasvupaikka"); }
std::string captionVisaBerakningsytor() {
  return sel("Beräkningsytor", "Calc. areas", "Beregningsflate", "", "Laskenta-alueet");
}
std::string captionVisaGallringsstyrka() {
  return sel("Gallringsstyrka", "Thinning grade", "Tynningstyrke", "", "Harvennusvoimakkuus");
}

// The item order has to match TMapLayerItem: removal 0, site index 1, calculation areas 2, grade
// 3, template/age 4. Without the prognosis layers only item 0 is returned.
std::vector<std::string> mapLayerItems(bool prognosisLayersEnabled) {
  std::vector<std::string> items{sel("Uttag/areal", "Extraction/area", "Uttak/areal", "", "Kertymä/pinta-ala")};
  if (!prognosisLayersEnabled) return items;
  items.push_back(captionVisaSI());
  items.push_back(captionVisaBerakningsytor());
  items.push_back(captionVisaGallringsstyrka());
  items.push_back(sel("Gallringsmall/ålder", "Thinning norm/age", "Tynningsmal/alder", "", "Harvennusmalli/ikä"));
  return items;
}

namespace {

// The laser cells count as shown only when their own box is checked and calculation areas or
// thinning grade is on; the site-index box alone never shows them.
void updateLaser(TMapLayerControls& m) {
  m.laserShown = m.CBVisaLaser && (m.CBVisaBerakningsytor || m.CBVisaGallringsstyrka);
}

}  // namespace

// Items out of range, and every item but 0 while the prognosis layers are off, fall back to item
// 0. While ignore is set the set*Box functions leave the selector alone. At most one of the three
// boxes ends up checked, and items 0 and 4 uncheck all three.
void selectMapLayerItem(TMapLayerControls& m, int& combo, int item) {
  if (item < 0 || item > mapItemTemplateAge || (!m.prognosisLayersEnabled && item != mapItemRemoval))
    item = mapItemRemoval;
  combo = item;
  m.ignore = true;
  m.CBVisaBerakningsytor = item == mapItemCalcAreas;
  m.CBVisaGallringsstyrka = item == mapItemGrade;
  m.CBVisaSI = item == mapItemSiteIndex;
  updateLaser(m);
  m.ignore = false;
}

// Calculation areas take precedence: checking the box selects item 2, and unchecking it falls back
// to grade, then site index, then item 0, whichever of the other boxes is still checked.
void setCalcAreasBox(TMapLayerControls& m, int& combo, bool checked) {
  m.CBVisaBerakningsytor = checked && m.prognosisLayersEnabled;
  if (!m.ignore) {
    if (m.CBVisaBerakningsytor)
      combo = mapItemCalcAreas;
    else
      combo = m.CBVisaGallringsstyrka ? mapItemGrade : m.CBVisaSI ? mapItemSiteIndex : mapItemRemoval;
  }
  updateLaser(m);
}

// The grade box never moves the selector away from item 2; while calculation areas is selected the
// selector stays there, checked or not.
void setGradeBox(TMapLayerControls& m, int& combo, bool checked) {
  m.CBVisaGallringsstyrka = checked && m.prognosisLayersEnabled;
  if (!m.ignore) {
    if (m.CBVisaGallringsstyrka) {
      if (combo != mapItemCalcAreas) combo = mapItemGrade;
    } else if (combo != mapItemCalcAreas) {
      combo = m.CBVisaSI ? mapItemSiteIndex : mapItemRemoval;
    }
  }
  updateLaser(m);
}

// Site index moves the selector only between items 0 and 1, so a selected 2, 3 or 4 is kept;
// laserShown is not recomputed because it does not depend on this box.
void setSiteIndexBox(TMapLayerControls& m, int& combo, bool checked) {
  m.CBVisaSI = checked && m.prognosisLayersEnabled;
  if (!m.ignore) {
    if (m.CBVisaSI && combo == mapItemRemoval) combo = mapItemSiteIndex;
    if (!m.CBVisaSI && combo == mapItemSiteIndex) combo = mapItemRemoval;
  }
}

// This shows or hides the cells from the box alone; the next change to the calculation-areas or
// grade box recomputes laserShown from all three boxes.
void setLaserBox(TMapLayerControls& m, bool checked) {
  m.CBVisaLaser = checked;
  m.laserShown = checked;
}

// Enabling only sets the flag; disabling also unchecks the three boxes, returns the selector to
// item 0 and so hides the laser through updateLaser.
void enablePrognosisLayers(TMapLayerControls& m, int& combo, bool enabled) {
  m.prognosisLayersEnabled = enabled;
  if (enabled) return;
  m.CBVisaSI = m.CBVisaGallringsstyrka = m.CBVisaBerakningsytor = false;
  combo = mapItemRemoval;
  updateLaser(m);
}

// show writes a layer only when it exists and its state differs, so the lookup never creates a
// layer; template/age has no box and follows the selector alone.
void applyMapLayers(const TMapLayerControls& m, int combo, TSeriesSet& series) {
  const auto show = [&](Layer layer, bool on) {
    if (const TSeries* s = series.find(layer); s && s->active != on) series[layer].active = on;
  };
  show(Layer::serArealrutor, m.cbVisaRutnat);
  show(Layer::SerFaktiskaSiffror, m.CBVisaFaktiskaSiffror);
  show(Layer::SerUtjamnadeSiffror, m.CBVisaUtjamnadeSiffror);
  show(Layer::serBerUnderlag, m.cbVisaBerUnderlag);
  for (const Layer layer : {Layer::SerSI, Layer::SerRutaSIText, Layer::SerSIText}) show(layer, m.CBVisaSI);
  const bool template_ = combo == mapItemTemplateAge;
  for (const Layer layer : {Layer::SerGmall, Layer::SerGmallText}) show(layer, template_);
  for (const Layer layer : {Layer::SerGallringsstyrka, Layer::SerGallringsstyrkaText})
    show(layer, m.CBVisaGallringsstyrka);
  for (const Layer layer : {Layer::SerPrognos, Layer::SerPrognosText}) show(layer, m.CBVisaBerakningsytor);
  show(Layer::SerValdaYtor, true);
  show(Layer::serAreal, true);
  if (series.find(Layer::serAreal)) series[Layer::serAreal].labelsShown = m.cbVisaStamnummer;
  show(Layer::serArealTransp, m.cbVisaHjalpcirkel);
  if (series.find(Layer::serArealTransp)) series[Layer::serArealTransp].translucent = m.cbTransparentCirkel;
  show(Layer::SerHansyn, m.CBHansyn);
  show(Layer::SerLaser, m.laserShown);
  // Every series on the object-boundary layer is switched, however many keys it holds; the loop
  // visits only series that exist.
  for (const TSeries* s : series.inOrder())
    if (s->key.layer == Layer::serObjektsgrans) series[s->key].active = m.cbVisaObjektsgranser;
}

}  // namespace quorvik
