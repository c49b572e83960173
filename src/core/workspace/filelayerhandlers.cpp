// The map layers loaded from files: the map image and its corner layers, the
// object boundaries, the manually walked strip roads, and the paths an
// object from the monitored folder remembers.
#include <functional>
#include <string>
#include <vector>

#include "common/language.h"
#include "layers/manualroads.h"
#include "layers/rememberedpath.h"
#include "workspace/childform.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

// The strip road map's chart, where the manual roads are drawn.
constexpr const char* stripRoadChart = "chartStickvagar";
constexpr Layer manualRoadSeries = Layer::serManuellaStickvagar;

// The corner layers of the three maps that show the map image: the main
// map, the machine-direction map and the strip road map.
struct CornerLayer {
  Layer layer;
  const char* view;
};
constexpr CornerLayer cornerLayers[] = {{Layer::serCorner, ""},
                                        {Layer::serCorner2, "chartMaskinriktning"},
                                        {Layer::SerCornerSv, stripRoadChart}};

// The path a loader reads: the one given, or the remembered one when the
// path is empty (nothing when there is none; a remembered file that is gone
// or a text file that holds no path is reported and forgotten).
fs::path layerPath(const fs::path& given, const fs::path& folder, TRememberedLayer layer,
                          const std::string& goneMessage, const std::function<void(const std::string&)>& show) {
  if (!given.empty()) return given;
  const TRememberedPath r = readRememberedPath(folder, layer);
  switch (r.status) {
    case TRememberedPath::None: return {};
    case TRememberedPath::Found: return r.path;
    case TRememberedPath::Gone: show(goneMessage); break;
    case TRememberedPath::Unreadable: show(r.reason); break;
  }
  forgetRememberedPath(folder, layer);
  return {};
}

}  // namespace

bool TChildForm::LoadMapImage(const fs::path& chosen, bool newFile) {
  const auto show = [this](const std::string& m) { showMessage(m); };
  const fs::path path = layerPath(chosen, layerFolder, TRememberedLayer::MapImage,
                                  sel("Kartbilden har tagits bort från tidigare plats!",
                                      "Map image deleted from previous location.",
                                      "Kartbilden har tagits bort från tidigare plats!", "", "F"),
                                  show);
  if (path.empty()) return false;
  // A remembered image was checked when it was chosen.
  if (chosen.empty()) newFile = false;
  const TLayerObject object{SWEREF99, minX, maxX, minY, maxY};
  const std::string failure = loadMapImage(path, object, newFile, mapIm);
  if (!failure.empty()) {
    showMessage(failure);
    return false;
  }
  // The three maps span the image: its upper-left and lower-right corners.
  const double right = mapIm.upperRT90Y + mapIm.width * mapIm.xScale;
  const double bottom = mapIm.upperRT90X - mapIm.height * mapIm.yScale;
  for (const CornerLayer& c : cornerLayers) {
    TSeries& s = series[c.layer];
    s.clear();
    s.view = c.view;
    s.kind = SeriesKind::Point;
    s.drawn = false;
    s.active = true;
    s.title = sel("Kartbild", "Map image", "Kartbilde", "", "F");
    s.items.push_back({mapIm.upperRT90Y, mapIm.upperRT90X, 0, 0, {}, ""});
    s.items.push_back({right, bottom, 0, 0, {}, ""});
  }
  if (SWEREF99 == -1) SWEREF99 = mapIm.upperRT90Y < 1000000 ? 1 : 0;
  if (const std::string failed = writeRememberedPath(layerFolder, TRememberedLayer::MapImage, path); !failed.empty())
    showMessage(failed);
  return true;
}

bool TChildForm::LoadBoundaries(const fs::path& chosen) {
  const auto show = [this](const std::string& m) { showMessage(m); };
  const fs::path path = layerPath(chosen, layerFolder, TRememberedLayer::Boundaries,
                                  sel("Shapefilen innehållande objektsgränser har tagits bort från tidigare plats!",
                                      "Shape file with borders has been deleted.",
                                      "Shapefilen med objektsgränser har tagits bort.", "", "F"),
                                  show);
  if (path.empty()) return false;
  TBoundaries b = loadBoundaries(path, SWEREF99, referenceSystem());
  if (!b.loaded()) {
    showMessage(b.message);
    return false;
  }
  // The new boundaries replace those loaded before.
  std::vector<TLayerKey> old;
  for (const TSeries* s : series.inOrder())
    if (s->key.layer == Layer::serObjektsgrans) old.push_back(s->key);
  for (const TLayerKey key : old) series[key].clear();
  for (std::size_t k = 0; k < b.lines.size(); ++k) {
    TSeries& s = series[boundaryLayer(static_cast<int>(k))];
    s.kind = SeriesKind::Line;
    s.title = sel("Objektsgräns", "Object boundary", "Objektsgrense", "", "F");
    s.order = 26;
    const auto& line = b.lines[k];
    for (std::size_t v = 1; v < line.size(); ++v) {
      TSeriesItem it;
      it.x = line[v - 1].first, it.y = line[v - 1].second;
      it.x2 = line[v].first, it.y2 = line[v].second;
      it.colour = {255, 255, 0};
      s.items.push_back(it);
    }
  }
  mapLayers.cbVisaObjektsgranserEnabled = true;
  mapLayers.cbVisaObjektsgranser = true;
  ApplyMapLayers();
  if (const std::string failed = writeRememberedPath(layerFolder, TRememberedLayer::Boundaries, path); !failed.empty())
    showMessage(failed);
  return true;
}

void TChildForm::BtnStickvagarClick(const std::vector<fs::path>& files) {
  // Cancelling the dialog does nothing.
  if (files.empty()) return;
  // 1. The manual roads read before go.
  TSeries& s = series[manualRoadSeries];
  s.clear();
  s.view = stripRoadChart;
  s.kind = SeriesKind::Line;
  s.order = 27;
  s.title = sel("Manuellt uppgångna stickvägar", "Manually defined strip roads", "Manuellt uppgångna stikkveier", "",
                "F");
  manualRoadLength = 0;
  // 2, 3. Every file; one that cannot be read is reported and skipped.
  const TManualRoads roads = loadManualRoads(files, SWEREF99, referenceSystem());
  for (const std::string& failure : roads.failures) showMessage(failure);
  // 4. The length, or why the roads do not fit the object.
  if (!roads.mismatch.empty()) {
    showMessage(roads.mismatch);
    LblManSv.clear();
    CbVisaGPSStickvagarClick(CbVisaGPSStickvagar);
    return;
  }
  for (const auto& line : roads.lines) {
    // A single position (a point file) is drawn as a dot where it lies.
    if (line.size() == 1) s.items.push_back({line[0].first, line[0].second, line[0].first, line[0].second, {255, 0, 255}, ""});
    for (std::size_t v = 1; v < line.size(); ++v)
      s.items.push_back({line[v - 1].first, line[v - 1].second, line[v].first, line[v].second, {255, 0, 255}, ""});
  }
  manualRoadLength = roads.length;
  LblManSv = manualRoadsLabel(manualRoadLength);
  CbVisaGPSStickvagarEnabled = true;
  CbVisaGPSStickvagarClick(true);
}

void TChildForm::CbVisaGPSStickvagarClick(bool checked) {
  CbVisaGPSStickvagar = checked;
  series[manualRoadSeries].active = checked;
  LblManSvVisible = checked && !LblManSv.empty();
}

}  // namespace quorvik
