#include "layers/series.h"

#include <algorithm>

#include "common/language.h"

namespace quorvik {

int defaultDrawingOrder(const std::string& name) {
  static const std::pair<const char*, int> orders[] = {
      {"serArealrutor", 0}, {"SerPrognos", 5}, {"SerSI", 5},        {"serArealTransp", 10},
      {"serAreal", 20},     {"serStickvagar", 25}, {"serMachinePos", 30}, {"serMachineDir", 40},
      {"SerHansyn", 50},
      // The figure and prognosis layers of the map tab, above the grid and
      // below the stems; their texts above everything but the stem codes.
      {"SerFaktiskaSiffror", 1}, {"SerUtjamnadeSiffror", 2}, {"serBerUnderlag", 3}, {"SerGmall", 6},
      {"SerGallringsstyrka", 7}, {"SerLaser", 8}, {"SerValdaYtor", 9}, {"SerRutaSIText", 44},
      {"SerSIText", 45}, {"SerGmallText", 45}, {"SerGallringsstyrkaText", 45}, {"SerPrognosText", 45}};
  for (auto [n, o] : orders)
    if (name == n) return o;
  return 15;
}

std::string defaultTitle(const std::string& name) {
  if (name == "serArealrutor") return sel("Arealrutor", "Area squares", "Arealruter", "", "F");
  if (name == "serAreal") return sel("Stammar", "Stems", "Stammer", "", "Rungot");
  if (name == "serArealTransp") return sel("Stamcirklar", "Stem circles", "Stamcirklar", "", "F");
  if (name == "serMachinePos") return sel("Maskinpositioner", "Machine positions", "Maskinposisjoner", "", "F");
  if (name == "serMachineDir") return sel("Maskinriktning", "Machine bearing", "Maskin retning", "", "Koneen suunta");
  if (name == "SerHansyn") return sel("Hänsyn", "Consideration", "Hensyn", "", "F");
  return name;
}

TSeries& TSeriesSet::operator[](const std::string& name) {
  auto [it, inserted] = series_.try_emplace(name);
  if (inserted) {
    it->second.name = name;
    it->second.order = defaultDrawingOrder(name);
    it->second.title = defaultTitle(name);
  }
  return it->second;
}

const TSeries* TSeriesSet::find(const std::string& name) const {
  auto it = series_.find(name);
  return it == series_.end() ? nullptr : &it->second;
}

std::vector<const TSeries*> TSeriesSet::inOrder() const {
  std::vector<const TSeries*> out;
  for (const auto& [name, s] : series_) out.push_back(&s);
  std::stable_sort(out.begin(), out.end(), [](const TSeries* a, const TSeries* b) { return a->order < b->order; });
  return out;
}

}  // namespace quorvik
