// The layers' identities: every layer has one name, a name read from outside
// (the map option, a clicked chart series) finds its layer again, and the
// series set keeps each layer under its own name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "layers/layerid.h"
#include "layers/series.h"

namespace quorvik {
namespace {

// Every layer of the enumeration, a numbered one with a few numbers.
std::vector<TLayerKey> everyLayer() {
  std::vector<TLayerKey> out;
  for (int k = 0; k <= static_cast<int>(Layer::ChartGmallArrows); ++k) {
    const auto layer = static_cast<Layer>(k);
    if (isNumbered(layer))
      for (int n : {0, 1, 2, 10, 123}) out.push_back({layer, n});
    else
      out.push_back(layer);
  }
  return out;
}

TEST(LayerNames, EveryLayerHasItsOwnNameAndIsFoundByIt) {
  std::set<std::string> seen;
  for (const TLayerKey key : everyLayer()) {
    const std::string name = layerName(key);
    SCOPED_TRACE(name);
    EXPECT_TRUE(seen.insert(name).second) << "two layers share the name";
    const auto found = layerOfName(name);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, key);
  }
}

TEST(LayerNames, NamesAsWrittenOutAndNamesOfNoLayer) {
  struct Case {
    const char* name;
    std::optional<TLayerKey> layer;
  } cases[] = {
      {"serAreal", Layer::serAreal},
      {"SerPrognos", Layer::SerPrognos},
      {"chartKranPos.circles", Layer::chartKranPosCircles},
      // A fixed layer whose name ends in a digit is not a numbered one.
      {"serCorner2", Layer::serCorner2},
      {"serCorner", Layer::serCorner},
      {"serObjektsgrans0", boundaryLayer(0)},
      {"serObjektsgrans17", boundaryLayer(17)},
      {"SerDbhFordeln3", dbhLayer(3)},
      {"ChartGmallBand2", templateBandLayer(2)},
      // Names of no layer: misspelt, wrong case, a family without its
      // number, a number with a sign or a leading zero, trailing text.
      {"serareal", std::nullopt},
      {"SerPrognoss", std::nullopt},
      {"", std::nullopt},
      {"serObjektsgrans", std::nullopt},
      {"serObjektsgrans-1", std::nullopt},
      {"serObjektsgrans+1", std::nullopt},
      {"serObjektsgrans01", std::nullopt},
      {"serObjektsgrans1a", std::nullopt},
      {"serCorner3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layerOfName(c.name), c.layer);
  }
}

TEST(SeriesSet, KeepsEachLayerUnderItsNameWithItsOrderAndTitle) {
  TSeriesSet set;
  EXPECT_EQ(set.find(Layer::serAreal), nullptr);
  TSeries& stems = set[Layer::serAreal];
  EXPECT_EQ(stems.name, "serAreal");
  EXPECT_EQ(stems.key, TLayerKey(Layer::serAreal));
  EXPECT_EQ(stems.order, 20);
  EXPECT_EQ(set.find(Layer::serAreal), &stems);

  // The boundaries are told apart by their number.
  set[boundaryLayer(1)].items.push_back({});
  TSeries& first = set[boundaryLayer(0)];
  EXPECT_EQ(first.name, "serObjektsgrans0");
  EXPECT_TRUE(first.items.empty());
  EXPECT_EQ(set.find(boundaryLayer(1))->items.size(), 1u);
  EXPECT_EQ(set.find(boundaryLayer(2)), nullptr);
  // A layer without a title of its own is titled by its name.
  EXPECT_EQ(first.title, "serObjektsgrans0");

  // Drawing order, then name.
  set[Layer::serArealrutor];
  std::vector<std::string> names;
  for (const TSeries* s : set.inOrder()) names.push_back(s->name);
  EXPECT_EQ(names, (std::vector<std::string>{"serArealrutor", "serObjektsgrans0", "serObjektsgrans1", "serAreal"}));
}

}  // namespace
}  // namespace quorvik
