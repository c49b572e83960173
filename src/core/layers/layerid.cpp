/*
 * Maps each Layer to its name and back through one table indexed by the enumeration's value.
 * Numbered layers are families: the name is the family name followed by a number, so layerName
 * appends the key's number and layerOfName splits it off again. A compile-time check keeps the
 * table and the enumeration aligned, which lets rowOf index the table directly.
 */
#include "layers/layerid.h"

#include <charconv>
#include <iterator>

namespace quorvik {

namespace {

// numbered: whether the layer's name takes the key's number as a suffix.
struct LayerRow {
  Layer layer;
  const char* name;
  bool numbered;
};

// Every layer's name, in the order of the enumeration.
constexpr LayerRow layerTable[] = {
    {Layer::serArealrutor, "serArealrutor", false},
    {Layer::SerFaktiskaSiffror, "SerFaktiskaSiffror", false},
    {Layer::SerUtjamnadeSiffror, "SerUtjamnadeSiffror", false},
    {Layer::serBerUnderlag, "serBerUnderlag", false},
    {Layer::SerPrognos, "SerPrognos", false},
    {Layer::SerPrognosText, "SerPrognosText", false},
    {Layer::SerSI, "SerSI", false},
    {Layer::SerRutaSIText, "SerRutaSIText", false},
    {Layer::SerSIText, "SerSIText", false},
    {Layer::SerGmall, "SerGmall", false},
    {Layer::SerGmallText, "SerGmallText", false},
    {Layer::SerGallringsstyrka, "SerGallringsstyrka", false},
    {Layer::SerGallringsstyrkaText, "SerGallringsstyrkaText", false},
    {Layer::SerLaser, "SerLaser", false},
    {Layer::SerValdaYtor, "SerValdaYtor", false},
    {Layer::serArealTransp, "serArealTransp", false},
    {Layer::serAreal, "serAreal", false},
    {Layer::SerHansyn, "SerHansyn", false},
    {Layer::serMachinePos, "serMachinePos", false},
    {Layer::serMachineDir, "serMachineDir", false},
    {Layer::serStickvagar, "serStickvagar", false},
    {Layer::serManuellaStickvagar, "serManuellaStickvagar", false},
    {Layer::serObjektsgrans, "serObjektsgrans", true},
    {Layer::serCorner, "serCorner", false},
    {Layer::SerCornerSv, "SerCornerSv", false},
    {Layer::serAvverknPosSv, "serAvverknPosSv", false},
    {Layer::serGrupper, "serGrupper", false},
    {Layer::SerExtraGrupper, "SerExtraGrupper", false},
    {Layer::SerSnapGrupper, "SerSnapGrupper", false},
    {Layer::SerSnap, "SerSnap", false},
    {Layer::SerRutt, "SerRutt", false},
    {Layer::SerTathetGy, "SerTathetGy", false},
    {Layer::SerTathetSt, "SerTathetSt", false},
    {Layer::SerTathetGyTGLBerYta, "SerTathetGyTGLBerYta", false},
    {Layer::SerTathetStTGLBerYta, "SerTathetStTGLBerYta", false},
    {Layer::serCorner2, "serCorner2", false},
    {Layer::chartKranPosCircles, "chartKranPos.circles", false},
    {Layer::chartKranPosArrows, "chartKranPos.arrows", false},
    {Layer::serUrvalAvverkade, "serUrvalAvverkade", false},
    {Layer::serKranvinkelGranser, "serKranvinkelGranser", false},
    {Layer::serVolymFunk, "serVolymFunk", false},
    {Layer::serVolymPunkter, "serVolymPunkter", false},
    {Layer::SerVolymUrsprung, "SerVolymUrsprung", false},
    {Layer::SerHojdFunk, "SerHojdFunk", false},
    {Layer::SerHojdPunkter, "SerHojdPunkter", false},
    {Layer::SerHojdUrsprung, "SerHojdUrsprung", false},
    {Layer::SerDbhFordeln, "SerDbhFordeln", true},
    {Layer::SerDbhUttProc, "SerDbhUttProc", false},
    {Layer::ChartGmallBand, "ChartGmallBand", true},
    {Layer::ChartGmallPoints, "ChartGmallPoints", false},
    {Layer::ChartGmallArrows, "ChartGmallArrows", false},
};

// True only when row k holds the layer whose value is k and the row count is one past
// ChartGmallArrows; a layer added to the enumeration without its row, or out of place, fails the
// build here.
constexpr bool tableInOrder() {
  for (std::size_t k = 0; k < std::size(layerTable); ++k)
    if (static_cast<std::size_t>(layerTable[k].layer) != k) return false;
  return static_cast<std::size_t>(Layer::ChartGmallArrows) + 1 == std::size(layerTable);
}
static_assert(tableInOrder(), "every layer has its row, in the enumeration's order");

// Direct indexing: the layer must be one of the enumerators, since the table has exactly one row
// for each.
const LayerRow& rowOf(Layer layer) { return layerTable[static_cast<std::size_t>(layer)]; }

}  // namespace

bool isNumbered(Layer layer) { return rowOf(layer).numbered; }

std::string layerName(TLayerKey key) {
  const LayerRow& row = rowOf(key.layer);
  // For example, serObjektsgrans with number 3 gives "serObjektsgrans3"; the number of an
  // unnumbered layer is ignored.
  return row.numbered ? row.name + std::to_string(key.number) : std::string(row.name);
}

std::optional<TLayerKey> layerOfName(std::string_view name) {
  // Unnumbered names must match exactly; a numbered family's bare name matches nothing, as the
  // loop below needs at least one character after it.
  for (const LayerRow& row : layerTable)
    if (!row.numbered && name == row.name) return TLayerKey{row.layer};
  // A numbered layer: its family's name and a number in plain digits.
  for (const LayerRow& row : layerTable) {
    const std::string_view family = row.name;
    if (!row.numbered || name.size() <= family.size() || name.substr(0, family.size()) != family) continue;
    const std::string_view digits = name.substr(family.size());
    // Only canonical digits: no sign, and no leading zero except for "0" itself. So
    // "SerDbhFordeln12" gives 12, while "SerDbhFordeln012" and "SerDbhFordeln-1" give nothing. A
    // negative number written by layerName therefore does not read back.
    if (digits.front() < '0' || digits.front() > '9' || (digits.size() > 1 && digits.front() == '0')) continue;
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole rest must be digits that fit an int; a number beyond int's range makes from_chars
    // report an error, and the name is not taken for this family.
    if (ec == std::errc() && end == digits.data() + digits.size()) return TLayerKey{row.layer, number};
  }
  return std::nullopt;
}

}  // namespace quorvik
