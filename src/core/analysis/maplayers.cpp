// The map tab's layer boxes, the layer selector and their rules.
#include "analysis/maplayers.h"

#include "common/language.h"

namespace quorvik {

std::string captionVisaSI() { return sel("SI", "Site index", "SI", "", "Kasvupaikka"); }
std::string captionVisaBerakningsytor() {
  return sel("Beräkningsytor", "Calc. areas", "Beregningsflate", "", "Laskenta-alueet");
}
std::string captionVisaGallringsstyrka() {
  return sel("Gallringsstyrka", "Thinning grade", "Tynningstyrke", "", "Harvennusvoimakkuus");
}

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

void updateLaser(TMapLayerControls& m) {
  m.laserShown = m.CBVisaLaser && (m.CBVisaBerakningsytor || m.CBVisaGallringsstyrka);
}

}  // namespace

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

void setSiteIndexBox(TMapLayerControls& m, int& combo, bool checked) {
  m.CBVisaSI = checked && m.prognosisLayersEnabled;
  if (!m.ignore) {
    if (m.CBVisaSI && combo == mapItemRemoval) combo = mapItemSiteIndex;
    if (!m.CBVisaSI && combo == mapItemSiteIndex) combo = mapItemRemoval;
  }
}

void setLaserBox(TMapLayerControls& m, bool checked) {
  m.CBVisaLaser = checked;
  m.laserShown = checked;
}

void enablePrognosisLayers(TMapLayerControls& m, int& combo, bool enabled) {
  m.prognosisLayersEnabled = enabled;
  if (enabled) return;
  m.CBVisaSI = m.CBVisaGallringsstyrka = m.CBVisaBerakningsytor = false;
  combo = mapItemRemoval;
  updateLaser(m);
}

void applyMapLayers(const TMapLayerControls& m, int combo, TSeriesSet& series) {
  const auto show = [&](const char* name, bool on) {
    if (const TSeries* s = series.find(name); s && s->active != on) series[name].active = on;
  };
  show("serArealrutor", m.cbVisaRutnat);
  show("SerFaktiskaSiffror", m.CBVisaFaktiskaSiffror);
  show("SerUtjamnadeSiffror", m.CBVisaUtjamnadeSiffror);
  show("serBerUnderlag", m.cbVisaBerUnderlag);
  for (const char* name : {"SerSI", "SerRutaSIText", "SerSIText"}) show(name, m.CBVisaSI);
  const bool template_ = combo == mapItemTemplateAge;
  for (const char* name : {"SerGmall", "SerGmallText"}) show(name, template_);
  for (const char* name : {"SerGallringsstyrka", "SerGallringsstyrkaText"}) show(name, m.CBVisaGallringsstyrka);
  for (const char* name : {"SerPrognos", "SerPrognosText"}) show(name, m.CBVisaBerakningsytor);
  show("SerValdaYtor", true);
  show("serAreal", true);
  if (series.find("serAreal")) series["serAreal"].labelsShown = m.cbVisaStamnummer;
  show("serArealTransp", m.cbVisaHjalpcirkel);
  if (series.find("serArealTransp")) series["serArealTransp"].translucent = m.cbTransparentCirkel;
  show("SerHansyn", m.CBHansyn);
  show("SerLaser", m.laserShown);
  for (const TSeries* s : series.inOrder())
    if (s->name.rfind(boundarySeriesPrefix, 0) == 0) series[s->name].active = m.cbVisaObjektsgranser;
}

}  // namespace quorvik
