/*
 * Gives each map layer a default drawing order and legend title, and keeps the workspace's series
 * in a map keyed by layer name. operator[] creates a series on first use and fills in its key,
 * name, order and title from these defaults. find looks a series up without creating it. inOrder
 * returns pointers sorted by order; equal orders stay in name order, because the map iterates by
 * name and the sort is stable.
 */
#include "layers/series.h"

#include <algorithm>

#include "common/language.h"

namespace quorvik {

int defaultDrawingOrder(Layer layer) {
  // The machine positions lie under the stems: with machine coordinates the
  // stems stand on them, and their species colours must stay visible.
  switch (layer) {
    case Layer::serArealrutor: return 0;
    case Layer::SerPrognos: return 5;
    case Layer::SerSI: return 5;
    case Layer::serArealTransp: return 10;
    case Layer::serAreal: return 20;
    case Layer::serStickvagar: return 25;
    case Layer::serMachinePos: return 19;
    case Layer::serMachineDir: return 40;
    case Layer::SerHansyn: return 50;
    // The figure and prognosis layers of the map tab, above the grid and
    // below the stems; their texts above everything but the stem codes.
    case Layer::SerFaktiskaSiffror: return 1;
    case Layer::SerUtjamnadeSiffror: return 2;
    case Layer::serBerUnderlag: return 3;
    case Layer::SerGmall: return 6;
    case Layer::SerGallringsstyrka: return 7;
    case Layer::SerLaser: return 8;
    case Layer::SerValdaYtor: return 9;
    case Layer::SerRutaSIText: return 44;
    case Layer::SerSIText:
    case Layer::SerGmallText:
    case Layer::SerGallringsstyrkaText:
    case Layer::SerPrognosText: return 45;
    // Any layer not listed here gets 15, which places it between the stem circles (10) and the
    // stems (20).
    default: return 15;
  }
}

std::string defaultTitle(TLayerKey key) {
  switch (key.layer) {
    case Layer::serArealrutor: return sel("Arealrutor", "Area squares", "Arealruter", "", "F");
    case Layer::serAreal: return sel("Stammar", "Stems", "Stammer", "", "Rungot");
    case Layer::serArealTransp: return sel("Stamcirklar", "Stem circles", "Stamcirklar", "", "F");
    case Layer::serMachinePos: return sel("Maskinpositioner", "Machine positions", "Maskinposisjoner", "", "F");
    case Layer::serMachineDir: return sel("Maskinriktning", "Machine bearing", "Maskin retning", "", "Koneen suunta");
    case Layer::SerHansyn: return sel("Hänsyn", "Consideration", "Hensyn", "", "F");
    // Layers without their own legend text are titled by their layer name.
    default: return layerName(key);
  }
}

TSeries& TSeriesSet::operator[](TLayerKey key) {
  // try_emplace builds a series only for a new name. A later call with the same key returns the
  // existing series as it stands, keeping any order or title that was set since.
  auto [it, inserted] = series_.try_emplace(layerName(key));
  if (inserted) {
    it->second.key = key;
    it->second.name = it->first;
    it->second.order = defaultDrawingOrder(key.layer);
    it->second.title = defaultTitle(key);
  }
  return it->second;
}

const TSeries* TSeriesSet::find(TLayerKey key) const {
  auto it = series_.find(layerName(key));
  // std::map nodes do not move on insertion, so this pointer stays valid when operator[] adds
  // further layers.
  return it == series_.end() ? nullptr : &it->second;
}

std::vector<const TSeries*> TSeriesSet::inOrder() const {
  std::vector<const TSeries*> out;
  for (const auto& [name, s] : series_) out.push_back(&s);
  // Equal orders keep the map's name order. SerPrognos and SerSI both have order 5, and SerPrognos
  // is drawn first because "SerPrognos" sorts before "SerSI".
  std::stable_sort(out.begin(), out.end(), [](const TSeries* a, const TSeries* b) { return a->order < b->order; });
  return out;
}

}  // namespace quorvik
