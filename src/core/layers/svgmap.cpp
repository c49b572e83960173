/*
 * Writes the SVG text of a map. It picks the series to draw, measures their extent, and maps
 * metres to pixels with one scale on both axes. It then writes the background image, each series
 * as a group, a scale bar and a legend. The picture's width comes from the options and its height
 * from the extent's shape, so a tall area gives a tall picture. The unnamed-namespace helpers
 * escape text, write colours, track bounds, round the scale bar and encode the background JPEG.
 */
#include "layers/svgmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/numtext.h"

namespace quorvik {

namespace {

// Escapes the four characters that would break element text or a double-quoted attribute; every
// attribute written here uses double quotes.
std::string escapeXml(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Each channel's high and low four bits index the hex digits, so a channel value of 200 (12·16 +
// 8) is written as "c8".
std::string colourText(const RGB& c) {
  char buf[8];
  const char* hex = "0123456789abcdef";
  buf[0] = '#';
  buf[1] = hex[c.r >> 4], buf[2] = hex[c.r & 15];
  buf[3] = hex[c.g >> 4], buf[4] = hex[c.g & 15];
  buf[5] = hex[c.b >> 4], buf[6] = hex[c.b & 15];
  return std::string(buf, 7);
}

// The bounds start inverted, with the minima at the largest double, so empty() holds until the
// first add. A single add makes the minimum equal the maximum, which is no longer empty.
struct Bounds {
  double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
  double maxX = std::numeric_limits<double>::lowest(), maxY = std::numeric_limits<double>::lowest();
  void add(double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  bool empty() const { return minX > maxX; }
};

// The extent an item covers on the map, in metres.
void addItem(Bounds& b, const TSeries& s, const TSeriesItem& it) {
  switch (s.kind) {
    // A bubble spans its radius x2 in every direction, and a square spans half its side around its
    // centre.
    case SeriesKind::Bubble: b.add(it.x - it.x2, it.y - it.x2), b.add(it.x + it.x2, it.y + it.x2); break;
    case SeriesKind::Square: b.add(it.x - it.x2 / 2, it.y - it.x2 / 2), b.add(it.x + it.x2 / 2, it.y + it.x2 / 2); break;
    case SeriesKind::Line:
    case SeriesKind::Arrow: b.add(it.x, it.y), b.add(it.x2, it.y2); break;
    // Points, area-chart items and texts count only their position; a text's label adds nothing to
    // the extent.
    default: b.add(it.x, it.y);
  }
}

// A round length for the scale bar, about a fifth of the map's width.
double niceLength(double metres) {
  // Picks the first of 1, 2, 5 or 10 times a power of ten that reaches a fifth of the width. For a
  // map 730 m wide the target is 146, the power is 100, and 2·100 = 200 m is returned.
  double target = metres / 5;
  // The lower bound keeps log10 away from zero or a negative width.
  double p = std::pow(10.0, std::floor(std::log10(std::max(target, 1e-9))));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= target) return m * p;
  return 10 * p;
}

// Packs three bytes at a time into a 24-bit value and writes four 6-bit digits. A short final
// group pads with '=', so four bytes give eight characters, the last two being "==".
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t k = 0; k < bytes.size(); k += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - k);
    std::uint32_t v = 0;
    for (std::size_t j = 0; j < 3; ++j)
      v = (v << 8) | (j < n ? static_cast<unsigned char>(bytes[k + j]) : 0u);
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += n > 1 ? digits[(v >> 6) & 63] : '=';
    out += n > 2 ? digits[v & 63] : '=';
  }
  return out;
}

}  // namespace

std::string renderSvgMap(const TSeriesSet& set, const SvgMapOptions& opt, std::vector<std::string>* missing) {
  std::vector<const TSeries*> drawn;
  // With no layer list, only active series of the main map (empty view) that hold items are drawn.
  if (opt.layers.empty()) {
    for (const TSeries* s : set.inOrder())
      if (s->active && s->view.empty() && !s->items.empty()) drawn.push_back(s);
  } else {
    // With a layer list, every named series with items is drawn, whether it is active or not and
    // whatever its view.
    for (const TSeries* s : set.inOrder())
      if (std::find(opt.layers.begin(), opt.layers.end(), s->name) != opt.layers.end() && !s->items.empty())
        drawn.push_back(s);
    if (missing)
      for (const auto& name : opt.layers) {
        // The layers are named by the caller (the map option): a name that is no layer's is missing too.
        const std::optional<TLayerKey> layer = layerOfName(name);
        const TSeries* s = layer ? set.find(*layer) : nullptr;
        // A name is reported as missing when it names no layer, or its layer has no series or an
        // empty one.
        if (!s || s->items.empty()) missing->push_back(name);
      }
  }

  // A series that only spans the map (the map image's corners) counts in the
  // extent and is not drawn.
  Bounds b;
  // The extent is measured before non-drawn series are removed; this order lets the corner series
  // span the map.
  for (const TSeries* s : drawn)
    for (const auto& it : s->items) addItem(b, *s, it);
  drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [](const TSeries* s) { return !s->drawn; }), drawn.end());
  // With nothing to measure, a 100 m square keeps the scale and the spans finite.
  if (b.empty()) b.add(0, 0), b.add(100, 100);
  // The 1 m floor keeps a single point or a straight row from giving a zero span and an infinite
  // scale.
  double spanX = std::max(b.maxX - b.minX, 1.0), spanY = std::max(b.maxY - b.minY, 1.0);
  const double margin = 20, top = 40, legendW = 220, bottomBar = 50;
  // For example, a width of 1000 leaves 960 px for the map. A 480 m span then gives 2 px per
  // metre; a 300 m northing span gives mapH 600, a total height of 40 + 600 + 50 = 690 and a total
  // width of 1220.
  double scale = (opt.width - 2 * margin) / spanX;  // pixels per metre
  double mapH = spanY * scale;
  double totalW = opt.width + legendW, totalH = top + mapH + bottomBar;
  auto px = [&](double e) { return fixedText(margin + (e - b.minX) * scale, 2); };
  // Northing is flipped so that maxY lies at the top edge.
  auto py = [&](double n) { return fixedText(top + (b.maxY - n) * scale, 2); };
  auto len = [&](double m) { return fixedText(m * scale, 2); };

  std::string svg;
  svg.reserve(1 << 16);
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fixedText(totalW, 0) + "\" height=\"" +
         fixedText(totalH, 0) + "\" viewBox=\"0 0 " + fixedText(totalW, 0) + " " + fixedText(totalH, 0) +
         "\" font-family=\"sans-serif\">\n";
  // A single marker serves every arrow; context-stroke gives each arrowhead the colour of its
  // line.
  svg += "<defs><marker id=\"arrowhead\" markerWidth=\"8\" markerHeight=\"8\" refX=\"7\" refY=\"4\" orient=\"auto\">"
         "<path d=\"M0,0 L8,4 L0,8 z\" fill=\"context-stroke\"/></marker></defs>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + fixedText(margin, 0) + "\" y=\"24\" font-size=\"16\">" + escapeXml(opt.title) + "</text>\n";

  // The map image under the layers: its pixels placed by the world file's
  // terms, clipped to the map.
  if (opt.background && !opt.background->jpeg.empty() && opt.background->width > 0 && opt.background->height > 0) {
    const SvgBackgroundImage& im = *opt.background;
    svg += "<clipPath id=\"mapArea\"><rect x=\"" + px(b.minX) + "\" y=\"" + py(b.maxY) + "\" width=\"" +
           len(spanX) + "\" height=\"" + len(spanY) + "\"/></clipPath>\n";
    // SVG's matrix maps (u, v) to (a u + c v + e, b u + d v + f). The world file's terms are
    // scaled to pixels, and the northing terms d and e are negated because pixel y grows downward
    // while northing grows up.
    svg += "<g id=\"mapImage\" clip-path=\"url(#mapArea)\"><image width=\"" + std::to_string(im.width) +
           "\" height=\"" + std::to_string(im.height) + "\" preserveAspectRatio=\"none\" transform=\"matrix(" +
           numText(im.a * scale) + " " + numText(-im.d * scale) + " " + numText(im.b * scale) + " " +
           numText(-im.e * scale) + " " + px(im.c) + " " + py(im.f) + ")\" href=\"data:image/jpeg;base64," +
           base64(im.jpeg) + "\"/></g>\n";
  }

  for (const TSeries* s : drawn) {
    svg += "<g id=\"" + escapeXml(s->name) + "\">\n";
    for (const auto& it : s->items) {
      std::string col = colourText(it.colour);
      switch (s->kind) {
        case SeriesKind::Point:
          svg += "<circle cx=\"" + px(it.x) + "\" cy=\"" + py(it.y) + "\" r=\"2\" fill=\"" + col + "\"/>\n";
          break;
        case SeriesKind::Bubble:
          svg += "<circle cx=\"" + px(it.x) + "\" cy=\"" + py(it.y) + "\" r=\"" + len(std::max(it.x2, 0.0)) +
                 "\" fill=\"" + col + "\" fill-opacity=\"0.8\"/>\n";
          break;
        case SeriesKind::Square: {
          double h = it.x2 / 2;
          svg += "<rect x=\"" + px(it.x - h) + "\" y=\"" + py(it.y + h) + "\" width=\"" + len(it.x2) + "\" height=\"" +
                 len(it.x2) + "\" fill=\"" + col + "\" fill-opacity=\"0.6\" stroke=\"#808080\" stroke-width=\"0.5\"/>\n";
          // Labels are drawn only on squares of at least 14 px, in a font a third of the side,
          // capped at 10. A 24 px square gets an 8 px font.
          if (!it.label.empty() && it.x2 * scale >= 14)
            svg += "<text x=\"" + px(it.x) + "\" y=\"" + py(it.y) + "\" font-size=\"" +
                   fixedText(std::min(10.0, it.x2 * scale / 3), 1) +
                   "\" text-anchor=\"middle\" dominant-baseline=\"middle\">" + escapeXml(it.label) + "</text>\n";
          break;
        }
        case SeriesKind::Line:
        case SeriesKind::Arrow:
          svg += "<line x1=\"" + px(it.x) + "\" y1=\"" + py(it.y) + "\" x2=\"" + px(it.x2) + "\" y2=\"" + py(it.y2) +
                 "\" stroke=\"" + col + "\" stroke-width=\"1.5\"" +
                 (s->kind == SeriesKind::Arrow ? " marker-end=\"url(#arrowhead)\"" : "") + "/>\n";
          break;
        case SeriesKind::Area:
          // The first item of an area chart only opens the band. Each later item fills the
          // quadrilateral from the previous item's x to its own x, down to y = 0, which relies on
          // the items being contiguous in the vector.
          if (&it != &s->items.front()) {
            const TSeriesItem& prev = *(&it - 1);
            svg += "<polygon points=\"" + px(prev.x) + "," + py(0) + " " + px(prev.x) + "," + py(prev.y) + " " +
                   px(it.x) + "," + py(it.y) + " " + px(it.x) + "," + py(0) + "\" fill=\"" + col +
                   "\" fill-opacity=\"0.5\"/>\n";
          }
          break;
        case SeriesKind::Text:
          svg += "<text x=\"" + px(it.x) + "\" y=\"" + py(it.y) + "\" font-size=\"10\" fill=\"" + col +
                 "\" text-anchor=\"middle\">" + escapeXml(it.label) + "</text>\n";
          break;
      }
    }
    svg += "</g>\n";
  }

  // Scale bar under the map.
  double bar = niceLength(spanX);
  // The scale bar sits 25 px below the map, inside the 50 px bottom band.
  double barY = top + mapH + 25;
  svg += "<g id=\"scalebar\"><line x1=\"" + fixedText(margin, 2) + "\" y1=\"" + fixedText(barY, 2) + "\" x2=\"" +
         fixedText(margin + bar * scale, 2) + "\" y2=\"" + fixedText(barY, 2) +
         "\" stroke=\"black\" stroke-width=\"3\"/><text x=\"" + fixedText(margin + bar * scale + 6, 2) + "\" y=\"" +
         fixedText(barY + 4, 2) + "\" font-size=\"12\">" + numText(bar) + " m</text></g>\n";

  // Legend: one row per drawn layer, coloured by its first item.
  double lx = opt.width + 10, ly = top + 10;
  svg += "<g id=\"legend\">\n";
  for (const TSeries* s : drawn) {
    // Only series with items reach drawn, so front() always has an item; the title falls back to
    // the name.
    svg += "<rect x=\"" + fixedText(lx, 0) + "\" y=\"" + fixedText(ly - 9, 0) + "\" width=\"12\" height=\"12\" fill=\"" +
           colourText(s->items.front().colour) + "\"/><text x=\"" + fixedText(lx + 18, 0) + "\" y=\"" +
           fixedText(ly + 1, 0) + "\" font-size=\"12\">" + escapeXml(s->title.empty() ? s->name : s->title) +
           "</text>\n";
    ly += 18;
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace quorvik
