// The SVG map draws what the layers hold: active layers, or the ones named.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "layers/svgmap.h"

namespace quorvik {
namespace {

// Two active layers, squares and bubbles, plus serMachinePos left inactive, so the tests can tell
// drawing by default from drawing by name.
TSeriesSet sampleLayers() {
  TSeriesSet set;
  TSeries& squares = set[Layer::serArealrutor];
  squares.kind = SeriesKind::Square;
  squares.active = true;
  squares.items.push_back({500010, 6400010, 13, 0, {0, 128, 0}, "1"});
  squares.items.push_back({500023, 6400010, 13, 0, {255, 200, 200}, "4/9"});
  TSeries& stems = set[Layer::serAreal];
  stems.kind = SeriesKind::Bubble;
  stems.active = true;
  stems.order = 1;
  // The label carries <, & and >, so the document parses below only if these reach the SVG escaped
  // or not at all.
  stems.items.push_back({500012, 6400012, 2, 0, {128, 0, 0}, "1 <&>"});
  TSeries& hidden = set[Layer::serMachinePos];
  hidden.kind = SeriesKind::Point;
  hidden.items.push_back({500000, 6400000, 1, 0, {255, 255, 0}, "1"});
  return set;
}

TEST(SvgMap, DrawsActiveLayersAsWellFormedSvg) {
  // Empty options draw the layers marked active, and only those.
  auto svg = renderSvgMap(sampleLayers(), {});
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(svg.c_str())) << svg;
  auto root = doc.document_element();
  EXPECT_STREQ(root.name(), "svg");
  EXPECT_TRUE(root.find_child_by_attribute("g", "id", "serArealrutor"));
  EXPECT_TRUE(root.find_child_by_attribute("g", "id", "serAreal"));
  EXPECT_FALSE(root.find_child_by_attribute("g", "id", "serMachinePos"));  // inactive
  EXPECT_TRUE(root.find_child_by_attribute("g", "id", "scalebar"));
  EXPECT_TRUE(root.find_child_by_attribute("g", "id", "legend"));
  // squares are gridSize wide on the map, both the same size
  auto sq = root.find_child_by_attribute("g", "id", "serArealrutor").children("rect");
  // Both squares have size 13, so the first two rects of their group must carry the same width.
  auto it = sq.begin();
  std::string w1 = it->attribute("width").value();
  ++it;
  EXPECT_EQ(w1, it->attribute("width").value());
}

TEST(SvgMap, NamedLayersAreDrawnAndUnknownOnesReported) {
  std::vector<std::string> missing;
  SvgMapOptions o;
  // SerPrognos has no series in sampleLayers, so it lands in missing instead of being drawn.
  // Naming layers replaces the active set, which is why serAreal, though active, is absent.
  o.layers = {"serMachinePos", "SerPrognos"};
  auto svg = renderSvgMap(sampleLayers(), o, &missing);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(svg.c_str()));
  auto root = doc.document_element();
  EXPECT_TRUE(root.find_child_by_attribute("g", "id", "serMachinePos"));
  EXPECT_FALSE(root.find_child_by_attribute("g", "id", "serAreal"));
  EXPECT_EQ(missing, std::vector<std::string>{"SerPrognos"});
}

}  // namespace
}  // namespace quorvik
