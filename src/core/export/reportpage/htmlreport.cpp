/*
 * Builds a self-contained HTML report of an analysed object: a pannable SVG map of squares,
 * machine positions, stems and strip roads, then tables of key figures, calculation areas, strip
 * roads, position quality and messages, and a chart of each judged area against its thinning
 * template. renderHtmlReport first splits the described areas from the summary entry, then calls
 * map, which sets the compact-marks note and a stylesheet rule for the map's proportions. It then
 * hashes the finished stylesheet and script into the page's Content-Security-Policy, so only that
 * exact text may style or run the page. Every map layer shares one Frame that turns grid metres
 * into picture units. Every text taken from the results passes through esc before it reaches the
 * page.
 */
#include "export/reportpage/htmlreport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "analysis/prognosis/prognosis.h"
#include "analysis/prognosis/templateverdict.h"
#include "common/cleantext.h"
#include "common/language.h"
#include "common/numtext.h"
#include "common/sha256.h"
#include "settings/settingsdocument.h"

namespace quorvik {

namespace {

// Lowercase "#rrggbb" from the three channels, high nibble first: r=255, g=16, b=0 gives
// "#ff1000".
std::string hexColour(RGB c) {
  const char* hex = "0123456789abcdef";
  std::string s = "#";
  for (unsigned char v : {c.r, c.g, c.b}) s += hex[v >> 4], s += hex[v & 15];
  return s;
}

// Short alias so the many text cells below stay readable.
std::string esc(std::string_view t) { return escapeHtml(t); }

// A text of several lines ("\r\n" or "\n") as escaped lines joined by <br>.
std::string lines(std::string_view t) {
  // Lines are joined with "<br>" and each is escaped: "a\r\nb" gives "a<br>b", and "a\n" gives
  // "a<br>" with an empty last line. The separator is added only when out is already non-empty, so
  // a leading empty line leaves no "<br>".
  std::string out, line;
  auto flush = [&] {
    if (!out.empty()) out += "<br>";
    out += esc(line);
    line.clear();
  };
  for (char c : t) {
    // Each '\r' is dropped, so "\r\n" and "\n" endings give the same result.
    if (c == '\r') continue;
    if (c == '\n') flush();
    else line += c;
  }
  flush();
  return out;
}

// A figure of the tables to fixed decimals; "-" for a value that is not a number.
std::string figure(double v, int decimals) { return std::isfinite(v) ? fixedText(v, decimals) : std::string("-"); }

// The map's frame: metres of the installation's grid to the picture's units
// (metres east of the west edge, south of the north edge).
struct Frame {
  // The defaults (a 100 by 100 frame at the origin) stay in force when frameOf finds no finite
  // position.
  double minX = 0, maxY = 0, width = 100, height = 100;
  int decimals = 2;  // 1 on a large object: a tenth of a metre is plenty and the page smaller
  // Picture y grows downwards, so northings are measured from the top edge. With minX=1000 and
  // maxY=5000, the point (1012.345, 4990) becomes x "12.35" (assuming fixedText rounds) and y
  // "10.00".
  std::string x(double e) const { return fixedText(e - minX, decimals); }
  std::string y(double n) const { return fixedText(maxY - n, decimals); }
};

// The bounding box of every finite position is widened by each mark's extent, then padded by 10 m
// on every side.
Frame frameOf(const std::vector<const TSeries*>& layers) {
  double minX = std::numeric_limits<double>::max(), minY = minX;
  double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
  auto add = [&](double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  };
  for (const TSeries* s : layers)
    for (const auto& it : s->items) {
      if (!std::isfinite(it.x) || !std::isfinite(it.y)) continue;
      // For squares x2 is the side, so the box grows by half of it. For bubbles x2 is the radius.
      // Points, lines and arrows add no radius, but lines and arrows also include their end point
      // (x2, y2).
      const double r = s->kind == SeriesKind::Square ? it.x2 / 2 : s->kind == SeriesKind::Bubble ? it.x2 : 0;
      add(it.x - r, it.y - r), add(it.x + r, it.y + r);
      if (s->kind == SeriesKind::Line || s->kind == SeriesKind::Arrow)
        if (std::isfinite(it.x2) && std::isfinite(it.y2)) add(it.x2, it.y2);
    }
  Frame fr;
  // minX > maxX holds only if nothing was added (no layers, or no finite item), and then the
  // default frame is returned.
  if (minX > maxX) return fr;
  const double margin = 10;
  fr.minX = minX - margin, fr.maxY = maxY + margin;
  // A 1 m floor keeps the view box from collapsing on a single position. One stem at (100, 200)
  // gives minX 90, maxY 210, and a width and height of 21.
  fr.width = std::max(maxX - minX, 1.0) + 2 * margin;
  fr.height = std::max(maxY - minY, 1.0) + 2 * margin;
  return fr;
}

// Round dots of one colour and size as one path: a zero-length stroke with
// round caps at each position, one subpath per mark.
std::string dotPath(const std::string& cls, const std::string& colour, double radius, const std::string& d, size_t count) {
  return "<path class=\"" + cls + "\" data-count=\"" + std::to_string(count) + "\" d=\"" + d +
         "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + fixedText(2 * radius, 2) +
         "\" stroke-linecap=\"round\"/>\n";
}

// Stems (bubbles of their own radius) or machine positions (points): one
// circle each, or grouped dots beyond the threshold. Grouped, every stem is
// drawn; machine positions, many of them on the same spot, are drawn once
// per square metre.
std::string marks(const TSeries* s, const Frame& fr, bool compact, const std::string& cls, double pointRadius) {
  std::string out;
  if (!s) return out;
  auto radiusOf = [&](const TSeriesItem& it) {
    // A bubble's radius is 0.4 times its own radius, kept within 0.25–2 m: x2=3 gives 1.2, and
    // x2=10 gives 2.0. Other kinds use the fixed pointRadius.
    return s->kind == SeriesKind::Bubble ? std::clamp(0.4 * it.x2, 0.25, 2.0) : pointRadius;
  };
  if (!compact) {
    for (const auto& it : s->items) {
      if (!std::isfinite(it.x) || !std::isfinite(it.y)) continue;
      out += "<circle class=\"" + cls + "\" cx=\"" + fr.x(it.x) + "\" cy=\"" + fr.y(it.y) + "\" r=\"" +
             fixedText(radiusOf(it), 2) + "\" fill=\"" + hexColour(it.colour) + "\"/>\n";
    }
    return out;
  }
  // Only non-bubble layers (the machine positions) are thinned. A position is skipped if another
  // has already claimed its square metre, with both coordinates rounded to whole metres.
  const bool thin = s->kind != SeriesKind::Bubble;
  std::set<std::pair<long, long>> seen;
  // Grouped by colour and by radius to 0.2 m.
  std::map<std::pair<std::string, long>, std::pair<std::string, size_t>> groups;
  for (const auto& it : s->items) {
    if (!std::isfinite(it.x) || !std::isfinite(it.y)) continue;
    if (thin && !seen.insert({std::lround(it.x), std::lround(it.y)}).second) continue;
    // The radius is keyed in fifths of a metre: 1.13 m gives lround(5.65) = 6, which is drawn as 6
    // / 5 = 1.2 m. Marks whose radii round to the same step share one path.
    auto& g = groups[{hexColour(it.colour), std::lround(radiusOf(it) * 5)}];
    g.first += "M" + fr.x(it.x) + " " + fr.y(it.y) + "h0";
    ++g.second;
  }
  // The class gets an "s" ("stem" becomes "stems") to tell a grouped path from single circles. The
  // map iterates in key order, so the output is stable between runs.
  for (const auto& [key, g] : groups) out += dotPath(cls + "s", key.first, key.second / 5.0, g.first, g.second);
  return out;
}

// Each square is centred on (x, y) with side x2. !(x2 > 0) also rejects a NaN side.
std::string squares(const TSeries* s, const Frame& fr, bool compact) {
  std::string out;
  if (!s) return out;
  std::map<std::string, std::string> paths;  // compact: one path per colour
  for (const auto& it : s->items) {
    if (!std::isfinite(it.x) || !std::isfinite(it.y) || !(it.x2 > 0)) continue;
    const double h = it.x2 / 2;
    const std::string side = fixedText(it.x2, fr.decimals);
    // The top-left corner is (x − h, y + h), since north is up. The compact path traces right,
    // down, left and closes, so all squares of one colour fill as a single path.
    if (compact)
      paths[hexColour(it.colour)] += "M" + fr.x(it.x - h) + " " + fr.y(it.y + h) + "h" + side + "v" + side + "h-" + side + "z";
    else
      out += "<rect class=\"square\" x=\"" + fr.x(it.x - h) + "\" y=\"" + fr.y(it.y + h) + "\" width=\"" + side +
             "\" height=\"" + side + "\" fill=\"" + hexColour(it.colour) + "\"/>\n";
  }
  for (const auto& [colour, d] : paths) out += "<path class=\"squares\" d=\"" + d + "\" fill=\"" + colour + "\"/>\n";
  return out;
}

// Each item is one segment from (x, y) to (x2, y2). A segment is drawn only if all four
// coordinates are finite.
std::string roads(const TSeries* s, const Frame& fr, bool compact) {
  std::string out;
  if (!s) return out;
  std::map<std::string, std::string> paths;  // compact: one path per colour
  for (const auto& it : s->items) {
    if (!std::isfinite(it.x) || !std::isfinite(it.y) || !std::isfinite(it.x2) || !std::isfinite(it.y2)) continue;
    if (compact)
      paths[hexColour(it.colour)] += "M" + fr.x(it.x) + " " + fr.y(it.y) + "L" + fr.x(it.x2) + " " + fr.y(it.y2);
    else
      out += "<line class=\"road\" x1=\"" + fr.x(it.x) + "\" y1=\"" + fr.y(it.y) + "\" x2=\"" + fr.x(it.x2) +
             "\" y2=\"" + fr.y(it.y2) + "\" stroke=\"" + hexColour(it.colour) + "\"/>\n";
  }
  for (const auto& [colour, d] : paths)
    out += "<path class=\"roads\" d=\"" + d + "\" fill=\"none\" stroke=\"" + colour + "\"/>\n";
  return out;
}

// A round length for the scale bar, about a fifth of the map's width.
double niceLength(double metres) {
  const double target = metres / 5;
  // The 1e-9 floor keeps log10 away from zero or negative widths.
  const double p = std::pow(10.0, std::floor(std::log10(std::max(target, 1e-9))));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= target) return m * p;
  return 10 * p;
}

// A missing layer and an empty one both come back as nullptr. The map then neither lists them for
// the frame nor draws them, and an empty stem layer never makes the map compact.
const TSeries* nonEmpty(const TSeriesSet& set, Layer name) {
  const TSeries* s = set.find(name);
  return s && !s->items.empty() ? s : nullptr;
}

// A described calculation area: its display name from calcAreaName, and a non-owning pointer taken
// from describedCalcAreas.
struct AreaRef {
  std::string name;
  const TypeDefs::TSubCluster* a;
};

// The calculation areas the window describes (clusters with a removal
// description, areas with area), then the summary entry.
std::vector<AreaRef> describedAreas(const TExportResults& w, const TypeDefs::TSubCluster** summary) {
  std::vector<AreaRef> out;
  *summary = nullptr;
  for (const auto& d : describedCalcAreas(w.clusters, SummaryEntry::Included)) {
    if (d.summary) {
      if (!*summary) *summary = d.area;
    } else {
      out.push_back({calcAreaName(d.cluster, d.index), d.area});
    }
  }
  return out;
}

// The main map; `mapStyle` gets the stylesheet's rule for its proportions
// (the page carries no style attributes: its content policy would block them).
std::string map(const TExportResults& w, const HtmlReportOptions& o, std::string& note, std::string& mapStyle) {
  const TSeries* squareLayer = nonEmpty(w.series, Layer::SerPrognos);
  // Prognosis squares take the place of the plain area squares whenever the prognosis layer has
  // items, so the two are never drawn together.
  if (!squareLayer) squareLayer = nonEmpty(w.series, Layer::serArealrutor);
  const TSeries* stems = nonEmpty(w.series, Layer::serAreal);
  const TSeries* machine = nonEmpty(w.series, Layer::serMachinePos);
  const TSeries* roadLayer = nonEmpty(w.series, Layer::serStickvagar);
  std::vector<const TSeries*> all;
  for (const TSeries* s : {squareLayer, stems, machine, roadLayer})
    if (s) all.push_back(s);
  // Compact mode depends only on the stem count exceeding o.compactMarksAbove. Once chosen, it
  // also groups the machine positions, squares and roads. Without a stem layer, the map is never
  // compact.
  const bool compact = stems && stems->items.size() > o.compactMarksAbove;
  Frame fr = frameOf(all);
  if (compact) fr.decimals = 1;
  if (compact)
    note = sel("Objektet har " + std::to_string(stems->items.size()) + " stammar. Över " +
                   std::to_string(o.compactMarksAbove) +
                   " stammar ritas stammarna som grupperade prickar: varje stam ritas, men utan egen markering; maskinpositionerna ritas en gång per kvadratmeter.",
               "The object has " + std::to_string(stems->items.size()) + " stems. Above " +
                   std::to_string(o.compactMarksAbove) +
                   " stems, the stems are drawn as grouped dots: every stem is drawn, without a mark of its own; machine positions are drawn once per square metre.",
               "Objektet har " + std::to_string(stems->items.size()) + " stammer. Over " +
                   std::to_string(o.compactMarksAbove) +
                   " stammer tegnes stammene som grupperte prikker: hver stamme tegnes, men uten egen markering; maskinposisjonene tegnes én gang per kvadratmeter.",
               "", "F");

  struct SwitchableLayer {
    const char* key;
    std::string title;
    std::string body;
  };
  // The array order is the drawing order: squares at the bottom, roads on top. Each key ties a
  // checkbox (data-layer) to its group (id "layer-<key>"), which the script's show(), the "#hide="
  // hash and the stylesheet's #layer-… rules all rely on.
  const SwitchableLayer layers[] = {
      {"squares", sel("Beräkningsytor (rutor)", "Calculation areas (squares)", "Beregningsflater (ruter)", "",
                      "Laskenta-alueet (ruudut)"),
       squares(squareLayer, fr, compact)},
      {"machine", defaultTitle(Layer::serMachinePos), marks(machine, fr, compact, "machine", 0.4)},
      {"stems", defaultTitle(Layer::serAreal), marks(stems, fr, compact, "stem", 0.5)},
      {"roads", sel("Stickvägar", "Strip roads", "Stikkveier", "", "Ajourat"), roads(roadLayer, fr, compact)},
  };
  std::string html = "<div class=\"controls\">";
  for (const auto& l : layers)
    html += "<label><input type=\"checkbox\" checked data-layer=\"" + std::string(l.key) + "\"> " + esc(l.title) +
            "</label> ";
  html += "<span class=\"zoom\"><button type=\"button\" id=\"zoomIn\">+</button><button type=\"button\" id=\"zoomOut\">&#8722;</button>"
          "<button type=\"button\" id=\"zoomAll\">" +
          esc(sel("Hela kartan", "Whole map", "Hele kartet", "", "Koko kartta")) + "</button></span></div>\n";
  // The view box is in frame units (metres), and the script pans and zooms by rewriting it.
  const std::string vb = "0 0 " + fixedText(fr.width, 2) + " " + fixedText(fr.height, 2);
  html += "<svg id=\"map\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + vb +
          "\" preserveAspectRatio=\"xMidYMid meet\" role=\"img\">\n";
  // The proportions go into the hashed stylesheet as an aspect-ratio rule, because a style
  // attribute on the svg would be blocked by the page's policy.
  mapStyle = "#map{aspect-ratio:" + fixedText(fr.width, 2) + "/" + fixedText(fr.height, 2) + "}\n";
  // A white rectangle far larger than any frame keeps the background white when the user zooms out
  // or pans past the edges.
  html += "<rect x=\"-100000\" y=\"-100000\" width=\"200000\" height=\"200000\" fill=\"#ffffff\"/>\n";
  for (const auto& l : layers)
    html += "<g class=\"layer\" id=\"layer-" + std::string(l.key) + "\" data-layer=\"" + std::string(l.key) + "\">\n" +
            l.body + "</g>\n";
  // The bar is drawn in map units, so it stays true in metres at any zoom. Its stroke and font
  // scale with the width. For a width of 730, the bar is 200 m, the stroke 2.92 and the font
  // 12.17.
  const double bar = niceLength(fr.width);
  const double by = fr.height - 4;
  html += "<g id=\"scalebar\"><line x1=\"5\" y1=\"" + fixedText(by, 2) + "\" x2=\"" + fixedText(5 + bar, 2) + "\" y2=\"" +
          fixedText(by, 2) + "\" stroke=\"#000000\" stroke-width=\"" + fixedText(fr.width / 250, 2) +
          "\"/><text x=\"" + fixedText(7 + bar, 2) + "\" y=\"" + fixedText(by + fr.width / 200, 2) + "\" font-size=\"" +
          fixedText(fr.width / 60, 2) + "\">" + numText(bar) + " m</text></g>\n";
  html += "</svg>\n";
  return html;
}

// The thinning template chart: the template curves of the first judged
// area's species part around the areas' dominant heights, and each judged
// area from its stand before to its remaining stand.
std::string templateChart(const TExportResults& w, const std::vector<AreaRef>& areas) {
  std::vector<const AreaRef*> judged;
  for (const auto& r : areas)
    if (r.a->successful) judged.push_back(&r);
  if (judged.empty())
    return "<p>" + esc(sel("Ingen beräkningsyta har en prognos.", "No calculation area has a prognosis.",
                            "Ingen beregningsflate har en prognose.", "", "F")) + "</p>\n";
  const TypeDefs::TInst& inst = w.rules;
  double hMin = 1e9, hMax = -1e9, gMax = 30;
  for (const AreaRef* r : judged) {
    hMin = std::min(hMin, r->a->OH), hMax = std::max(hMax, r->a->OH);
    // The basal-area axis reaches 5 above the largest stand-before value, read as element 1 of the
    // first row divided by the area (the area table shows element 1 as basal area). The axis is
    // never shorter than 30.
    gMax = std::max(gMax, r->a->trslForeArr[0][1] / r->a->area + 5);
  }
  // For dominant heights of 14.2 and 17.8, the x axis runs from max(1, 14 − 3) = 11 to 18 + 3 =
  // 21. A before value of 28 m²/ha gives 33, which rounds up to a gMax of 35; gMax is capped at
  // 80.
  hMin = std::max(1.0, std::floor(hMin) - 3), hMax = std::ceil(hMax) + 3;
  gMax = std::min(std::ceil(gMax / 5) * 5, 80.0);
  const double W = 640, H = 380, left = 50, right = 20, top = 20, bottom = 45;
  auto px = [&](double h) { return left + (h - hMin) / (hMax - hMin) * (W - left - right); };
  auto X = [&](double h) { return fixedText(px(h), 1); };
  // Y clamps values into 0..gMax, so a curve or area outside the range is drawn on the chart's
  // edge. It also inverts the axis, because SVG y grows downwards.
  auto Y = [&](double g) { return fixedText(top + (1 - std::clamp(g, 0.0, gMax) / gMax) * (H - top - bottom), 1); };
  std::string svg = "<svg id=\"templateChart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + fixedText(W, 0) +
                    " " + fixedText(H, 0) + "\" role=\"img\">\n<g class=\"axes\" stroke=\"#808080\" stroke-width=\"0.5\">\n";
  // Gridlines are drawn every 5 m²/ha, labelled at the left. Height labels come every 2 m,
  // starting at the first whole metre.
  for (double g = 0; g <= gMax; g += 5)
    svg += "<line x1=\"" + X(hMin) + "\" y1=\"" + Y(g) + "\" x2=\"" + X(hMax) + "\" y2=\"" + Y(g) + "\"/><text x=\"" +
           fixedText(left - 6, 0) + "\" y=\"" + Y(g) + "\" text-anchor=\"end\" dominant-baseline=\"middle\" stroke=\"none\">" +
           fixedText(g, 0) + "</text>\n";
  for (double h = std::ceil(hMin); h <= hMax; h += 2)
    svg += "<text x=\"" + X(h) + "\" y=\"" + fixedText(H - bottom + 16, 0) + "\" text-anchor=\"middle\" stroke=\"none\">" +
           fixedText(h, 0) + "</text>\n";
  svg += "</g>\n<text x=\"" + fixedText((W + left) / 2, 0) + "\" y=\"" + fixedText(H - 6, 0) + "\" text-anchor=\"middle\">" +
         esc(sel("Övre höjd (m)", "Dominant height (m)", "Overhøyde (m)", "", "Valtapituus (m)")) + "</text>\n<text x=\"12\" y=\"" +
         fixedText(top + (H - top - bottom) / 2, 0) + "\" transform=\"rotate(-90 12 " +
         fixedText(top + (H - top - bottom) / 2, 0) + ")\" text-anchor=\"middle\">" +
         esc(sel("Grundyta (m²/ha)", "Basal area (m²/ha)", "Grunnflate (m²/ha)", "", "Pohjapinta-ala (m²/ha)")) + "</text>\n";

  // The template curves of the first judged area's schedule and species part.
  const auto& ix = judged.front()->a->instIndexArr;
  // Both indices are checked against the settings before use. Curves are drawn only for the first
  // judged area's schedule and species part, even if other areas use another.
  if (ix[0] >= 0 && ix[1] >= 0 && static_cast<size_t>(ix[0]) < inst.gMallArr.size() &&
      static_cast<size_t>(ix[1]) < inst.gMallArr[static_cast<size_t>(ix[0])].trslGMallArr.size()) {
    const auto& part = inst.gMallArr[static_cast<size_t>(ix[0])].trslGMallArr[static_cast<size_t>(ix[1])];
    svg += "<g class=\"curves\" fill=\"none\" stroke-width=\"2\">\n";
    for (size_t k = 0; k < part.OHIntervallArr.size(); ++k) {
      const auto& iv = part.OHIntervallArr[k];
      const double from = std::max<double>(iv.minOH, hMin);
      // Interval k runs from its own minOH to the next interval's minOH, and the last one runs to
      // the chart's right edge. Both ends are clipped to the chart, and an interval that lies
      // wholly outside it is skipped.
      const double to = k + 1 < part.OHIntervallArr.size() ? std::min<double>(part.OHIntervallArr[k + 1].minOH, hMax) : hMax;
      if (!(from < to)) continue;
      for (const auto& curve : iv.funkFargArr) {
        std::string points;
        bool any = false;
        // Each curve is sampled about 40 times, with steps of at least 0.05 m. From 11 to 15 the
        // step is 0.1, giving 41 samples. The 1e-9 margin keeps the end point despite rounding in
        // the repeated additions.
        for (double h = from; h <= to + 1e-9; h += std::max((to - from) / 40, 0.05)) {
          const double g = verdict::curveValue(curve, h);
          // Non-finite samples are left out, so the polyline joins their neighbours directly. A
          // curve with no value above zero is not drawn at all.
          if (!std::isfinite(g)) continue;
          any = any || g > 0;
          points += X(h) + "," + Y(g) + " ";
        }
        if (any)
          svg += "<polyline points=\"" + points + "\" stroke=\"" + hexColour(verdict::colourOf(curve[0])) + "\"/>\n";
      }
    }
    svg += "</g>\n";
  }
  // Each area: before (hollow), after (filled in its grade colour), joined.
  svg += "<g class=\"areas\">\n";
  for (const AreaRef* r : judged) {
    const auto& a = *r->a;
    const double before = a.trslForeArr[0][1] / a.area, after = a.trslKvarArr[0][1] / a.area;
    // The after-dot takes the grade colour, or grey when gradeColour gives none. The name label
    // sits 8 units right of the dot.
    const auto grade = verdict::gradeColour(a, inst);
    const std::string col = grade ? hexColour(*grade) : std::string("#808080");
    svg += "<g class=\"area\"><line x1=\"" + X(a.OH) + "\" y1=\"" + Y(before) + "\" x2=\"" + X(a.OH) + "\" y2=\"" + Y(after) +
           "\" stroke=\"#000000\"/><circle cx=\"" + X(a.OH) + "\" cy=\"" + Y(before) +
           "\" r=\"4\" fill=\"#ffffff\" stroke=\"#000000\"/><circle class=\"after\" cx=\"" + X(a.OH) + "\" cy=\"" + Y(after) +
           "\" r=\"5\" fill=\"" + col + "\" stroke=\"#000000\"/><text x=\"" + fixedText(px(a.OH) + 8, 1) +
           "\" y=\"" + Y(after) + "\" dominant-baseline=\"middle\">" + esc(r->name) + "</text></g>\n";
  }
  svg += "</g>\n</svg>\n<p class=\"legend\">" +
         esc(sel("Ring: före gallring; punkt: kvar efter gallring, i gallringsstyrkans färg.",
                 "Ring: before the thinning; dot: remaining after the thinning, in the colour of its thinning grade.",
                 "Ring: før tynning; punkt: gjenstående etter tynning, i tynningsstyrkens farge.", "", "F")) +
         "</p>\n";
  return svg;
}

// One table row for an area, with figures per hectare. Each removal/remaining pair (stems to 0
// decimals, basal area and volume to 1) follows the header's column order. With an area of 0 the
// divisions give non-finite values, which figure shows as "-".
std::string areaRow(const TExportResults& w, const std::string& name, const TypeDefs::TSubCluster& a, bool summary) {
  const TypeDefs::TInst& inst = w.rules;
  const auto& u = a.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses];
  const auto& k = a.trslKvarArr[0];
  const double A = a.area;
  // An out-of-range logging form index leaves the cell empty instead of reading past the settings.
  std::string form = a.loggingFormIndex < inst.loggingFormArr.size()
                         ? prognosis::loggingFormName(inst.loggingFormArr[a.loggingFormIndex][0])
                         : std::string();
  std::string verdictCell;
  if (a.successful) {
    if (const auto g = verdict::gradeColour(a, inst))
      verdictCell = "<svg class=\"swatch\" viewBox=\"0 0 12 9\" aria-hidden=\"true\"><rect width=\"12\" height=\"9\" fill=\"" +
                    hexColour(*g) + "\"/></svg>";
  }
  std::string row = std::string("<tr") + (summary ? " class=\"summary\"" : "") + "><th>" + esc(name) + "</th><td>" +
                    figure(A, 2) + "</td><td>" + figure(a.OH, 1) + "</td><td>" + esc(form) + "</td>";
  for (auto [x, d] : {std::pair{u[0], 0}, {k[0], 0}, {u[1], 1}, {k[1], 1}, {u[2], 1}, {k[2], 1}})
    row += "<td>" + figure(x / A, d) + "</td>";
  // A successful area gets grade (as a percentage: 0.32 shows as 32), quotient and swatch. An
  // unsuccessful one has the three cells merged around its result message, whose line breaks are
  // kept.
  if (a.successful)
    row += "<td>" + figure(100 * a.gStyrka, 0) + "</td><td>" + figure(a.gKvot, 2) + "</td><td>" + verdictCell + "</td>";
  else
    row += "<td colspan=\"3\">" + lines(a.resultMessage) + "</td>";
  return row + "</tr>\n";
}

// The header has two rows. The three grouped columns (stems, basal area, volume) each get a
// Removal and a Remaining sub-header from the loop below, in the same order areaRow writes its
// pairs. The summary entry comes last, labelled "All", and is shown in bold through the
// stylesheet's tr.summary rule.
std::string areaTable(const TExportResults& w, const std::vector<AreaRef>& areas, const TypeDefs::TSubCluster* summary) {
  if (areas.empty() && !summary)
    return "<p>" + esc(sel("Inga beräkningsytor.", "No calculation areas.", "Ingen beregningsflater.", "", "F")) + "</p>\n";
  const std::string rem = sel("Uttag", "Removal", "Uttak", "", "Poistuma");
  const std::string kvar = sel("Kvar", "Remaining", "Gjenstående", "", "Jäävä");
  std::string t = "<table class=\"areas\"><thead><tr><th rowspan=\"2\">" + esc(sel("Yta", "Area", "Flate", "", "Alue")) +
                  "</th><th rowspan=\"2\">" + esc(sel("Areal (ha)", "Area (ha)", "Areal (ha)", "", "Pinta-ala (ha)")) +
                  "</th><th rowspan=\"2\">" + esc(sel("ÖH (m)", "Dom. height (m)", "ØH (m)", "", "Valtapituus (m)")) +
                  "</th><th rowspan=\"2\">" +
                  esc(sel("Avverkningsform", "Logging form", "Hogstform", "", "Hakkuutapa")) + "</th><th colspan=\"2\">" +
                  esc(sel("Stammar/ha", "Stems/ha", "Stammer/ha", "", "Runkoja/ha")) + "</th><th colspan=\"2\">" +
                  esc(sel("Grundyta (m²/ha)", "Basal area (m²/ha)", "Grunnflate (m²/ha)", "", "Pohjapinta-ala (m²/ha)")) +
                  "</th><th colspan=\"2\">" +
                  esc(sel("Volym (m³fub/ha)", "Volume (m³ub/ha)", "Volum (m³fub/ha)", "", "Tilavuus (m³ub/ha)")) +
                  "</th><th rowspan=\"2\">" +
                  esc(sel("Gallringsstyrka (%)", "Thinning grade (%)", "Tynningsstyrke (%)", "", "F")) +
                  "</th><th rowspan=\"2\">" +
                  esc(sel("Gallringskvot", "Thinning quotient", "Tynningskvotient", "", "F")) +
                  "</th><th rowspan=\"2\">" + esc(sel("Mall", "Template", "Mal", "", "Malli")) + "</th></tr><tr>";
  for (int i = 0; i < 3; ++i) t += "<th>" + esc(rem) + "</th><th>" + esc(kvar) + "</th>";
  t += "</tr></thead><tbody>\n";
  for (const auto& r : areas) t += areaRow(w, r.name, *r.a, false);
  if (summary) t += areaRow(w, sel("Alla", "All", "Alle", "", "Kaikki"), *summary, true);
  t += "</tbody></table>\n";
  return t;
}

// Harvested area and removal are shown as given by their prepared label texts. Stems are shown as
// the positioned stems over the total read, for example "950 / 1000". The per-hectare rows appear
// only when a summary with positive area exists, and grade and quotient only when its prognosis
// succeeded.
std::string keyFigures(const TExportResults& w, const TypeDefs::TSubCluster* s) {
  std::string t = "<table class=\"figures\"><tbody>\n";
  auto row = [&](const std::string& name, const std::string& value) {
    t += "<tr><th>" + esc(name) + "</th><td>" + value + "</td></tr>\n";
  };
  row(sel("Avverkad areal", "Harvested area", "Avvirket areal", "", "Hakattu pinta-ala"), esc(w.lblAreal));
  row(sel("Uttag", "Removal", "Uttak", "", "Poistuma"), esc(w.lblUttag));
  row(sel("Stammar", "Stems", "Stammer", "", "Rungot"),
      std::to_string(w.stems.size()) + " / " + std::to_string(w.stemRead.totStemCount));
  if (s && s->area > 0) {
    const auto& u = s->trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses];
    const auto& k = s->trslKvarArr[0];
    row(sel("Uttag, grundyta (m²/ha)", "Removal, basal area (m²/ha)", "Uttak, grunnflate (m²/ha)", "", "F"), figure(u[1] / s->area, 1));
    row(sel("Kvar, grundyta (m²/ha)", "Remaining, basal area (m²/ha)", "Gjenstående, grunnflate (m²/ha)", "", "F"),
        figure(k[1] / s->area, 1));
    row(sel("Uttag, volym (m³fub/ha)", "Removal, volume (m³ub/ha)", "Uttak, volum (m³fub/ha)", "", "F"), figure(u[2] / s->area, 1));
    row(sel("Kvar, volym (m³fub/ha)", "Remaining, volume (m³ub/ha)", "Gjenstående, volum (m³fub/ha)", "", "F"),
        figure(k[2] / s->area, 1));
    if (s->successful) {
      row(sel("Gallringsstyrka (%)", "Thinning grade (%)", "Tynningsstyrke (%)", "", "F"), figure(100 * s->gStyrka, 0));
      row(sel("Gallringskvot", "Thinning quotient", "Tynningskvotient", "", "F"), figure(s->gKvot, 2));
    }
  }
  return t + "</tbody></table>\n";
}

// Strip-road figures: length to whole metres, width in the application's number format, and the
// share of the area as a whole percentage.
std::string stripRoadFigures(const TExportResults& w) {
  const auto& r = w.stripRoads;
  std::string t = "<table class=\"figures\"><tbody>\n";
  auto row = [&](const std::string& name, const std::string& value) {
    t += "<tr><th>" + esc(name) + "</th><td>" + value + "</td></tr>\n";
  };
  row(sel("Urval", "Selection", "Utvalg", "", "Valinta"), esc(r.modeText));
  row(sel("Längd (m)", "Length (m)", "Lengde (m)", "", "Pituus (m)"), figure(r.stickvagslangd, 0));
  row(sel("Bredd (m)", "Width (m)", "Bredde (m)", "", "Leveys (m)"), esc(numText(r.stickvagsbredd)));
  row(sel("Andel av arealen (%)", "Share of the area (%)", "Andel av arealet (%)", "", "Osuus pinta-alasta (%)"),
      std::to_string(r.sharePercent));
  return t + "</tbody></table>\n";
}

// The position quality of the object and of each file it was read from.
std::string gnssTable(const TExportResults& w) {
  const auto cell = [](const std::string& v) { return "<td>" + v + "</td>"; };
  std::string t = "<table class=\"gnss\"><thead><tr><th>" + esc(sel("Fil", "File", "Fil", "", "Tiedosto")) +
                  "</th><th>" + esc(sel("Stammar", "Stems", "Stammer", "", "Rungot")) + "</th><th>" +
                  esc(sel("Utan position (%)", "Without position (%)", "Uten posisjon (%)", "", "Ilman sijaintia (%)")) +
                  "</th><th>" +
                  esc(sel("Steg vid uppställningsplats, median (m)", "Step at a working spot, median (m)",
                          "Steg ved oppstillingsplass, median (m)", "", "Askel työpisteessä, mediaani (m)")) +
                  "</th><th>" + esc(sel("90 % (m)", "90 % (m)", "90 % (m)", "", "90 % (m)")) + "</th><th>" +
                  esc(sel("Hopp", "Jumps", "Hopp", "", "Hypyt")) + "</th><th>" +
                  esc(sel("Bedömning", "Verdict", "Vurdering", "", "Arvio")) + "</th></tr></thead><tbody>\n";
  auto row = [&](const std::string& name, const TGnssQuality& q, bool summary) {
    t += std::string("<tr") + (summary ? " class=\"summary\"" : "") + " data-verdict=\"" + gnssVerdictKey(q.verdict) +
         "\"><th>" + esc(name) + "</th>" + cell(std::to_string(q.stems)) +
         cell(figure(100 * q.withoutPositionShare(), 1)) + cell(figure(q.medianSpotStep, 1)) + cell(figure(q.p90SpotStep, 1)) +
         cell(std::to_string(q.jumps)) + cell(esc(gnssVerdictText(q.verdict))) + "</tr>\n";
  };
  for (const TGnssFile& file : w.gnss.files) row(file.file.filename().string(), file.quality, false);
  row(sel("Objektet", "The object", "Objektet", "", "Kohde"), w.gnss.object, true);
  t += "</tbody></table>\n";
  const TGnssQuality& q = w.gnss.object;
  if (q.precisionStems > 0 || q.satelliteStems > 0) {
    t += "<p>";
    if (q.precisionStems > 0) t += "GpsPrecision " + figure(q.meanPrecision, 1);
    if (q.precisionStems > 0 && q.satelliteStems > 0) t += ", ";
    if (q.satelliteStems > 0)
      t += esc(sel("satelliter ", "satellites ", "satellitter ", "", "satelliitteja ")) + figure(q.meanSatellites, 1);
    t += "</p>\n";
  }
  return t;
}

// The whole stylesheet, which renderHtmlReport joins with the map rule and hashes at render time,
// so an edit here needs no other change. The print rules hide the zoom and layer controls and keep
// sections whole on A4.
const char* style = R"(
body{font-family:sans-serif;margin:1.2em;color:#202020;max-width:1100px}
h1{font-size:1.5em;margin:0 0 .3em}h2{font-size:1.15em;margin:1.2em 0 .4em;border-bottom:1px solid #c0c0c0}
dl.head{display:grid;grid-template-columns:max-content auto;gap:.1em 1em;margin:0}dl.head dt{font-weight:bold}dl.head dd{margin:0}
.controls{margin:.3em 0}.controls label{margin-right:1em;white-space:nowrap}.zoom button{min-width:2em;margin-left:.2em}
#map{width:100%;height:auto;max-height:80vh;border:1px solid #a0a0a0;background:#ffffff;touch-action:none;cursor:grab}
#layer-squares rect,#layer-squares path{fill-opacity:.55;stroke:#808080;stroke-width:.15}
#layer-roads line,#layer-roads path{stroke-width:1.2;stroke-linecap:round}
table{border-collapse:collapse;margin:.3em 0}th,td{border:1px solid #c0c0c0;padding:.15em .4em;text-align:right}
table.areas{font-size:.85em}th{background:#f0f0f0}table.figures th{text-align:left}tbody th{text-align:left}tr.summary{font-weight:bold}
.swatch{display:inline-block;width:1.2em;height:.9em;border:1px solid #606060;vertical-align:middle}
#templateChart{width:100%;max-width:640px;font-size:11px}.note{background:#fff8d0;padding:.3em .5em}
ul.messages{padding-left:1.2em}
@page{size:A4;margin:12mm}
@media print{body{margin:0;font-size:9pt;max-width:none}.controls{display:none}#map{max-height:170mm;border:none}
section{break-inside:avoid}h2{break-after:avoid}table{font-size:8pt}}
)";

// The map's script zooms, pans and switches layers by rewriting the viewBox. zoom(f, c) keeps map
// point c fixed: [0,0,100,100] with f = 0.5 around (50,50) becomes [25,25,50,50]. Dragging
// converts the pointer through the current screen matrix, so the point under it stays put. A
// location hash such as "#hide=roads,stems" unchecks and hides those layers. data-ready and the
// timing attributes on the root record when the page became usable and first painted.
const char* script = R"(
(function(){
var svg=document.getElementById('map');if(!svg)return;
var vb0=svg.getAttribute('viewBox').split(' ').map(Number),vb=vb0.slice();
function apply(){svg.setAttribute('viewBox',vb.join(' '));}
function toMap(x,y){var m=svg.getScreenCTM();if(!m)return{x:vb[0]+vb[2]/2,y:vb[1]+vb[3]/2};var p=svg.createSVGPoint();p.x=x;p.y=y;return p.matrixTransform(m.inverse());}
function zoom(f,c){if(!c)c={x:vb[0]+vb[2]/2,y:vb[1]+vb[3]/2};vb=[c.x-(c.x-vb[0])*f,c.y-(c.y-vb[1])*f,vb[2]*f,vb[3]*f];apply();}
document.getElementById('zoomIn').addEventListener('click',function(){zoom(0.5);});
document.getElementById('zoomOut').addEventListener('click',function(){zoom(2);});
document.getElementById('zoomAll').addEventListener('click',function(){vb=vb0.slice();apply();});
svg.addEventListener('wheel',function(e){e.preventDefault();zoom(e.deltaY<0?0.8:1.25,toMap(e.clientX,e.clientY));},{passive:false});
var drag=null;
svg.addEventListener('pointerdown',function(e){drag={p:toMap(e.clientX,e.clientY)};svg.setPointerCapture(e.pointerId);});
svg.addEventListener('pointermove',function(e){if(!drag)return;var q=toMap(e.clientX,e.clientY);vb[0]-=q.x-drag.p.x;vb[1]-=q.y-drag.p.y;apply();});
svg.addEventListener('pointerup',function(){drag=null;});
function show(key,on){var g=document.getElementById('layer-'+key);if(g)g.style.display=on?'':'none';}
var boxes=document.querySelectorAll('input[data-layer]');
for(var i=0;i<boxes.length;i++){boxes[i].addEventListener('change',function(e){show(e.target.getAttribute('data-layer'),e.target.checked);});}
var m=/(?:^#|&)hide=([^&]*)/.exec(location.hash);
if(m){m[1].split(',').forEach(function(k){for(var i=0;i<boxes.length;i++)if(boxes[i].getAttribute('data-layer')===k){boxes[i].checked=false;show(k,false);}});}
var root=document.documentElement;
root.setAttribute('data-ready','1');
root.setAttribute('data-ready-ms',Math.round(performance.now()));
requestAnimationFrame(function(){setTimeout(function(){root.setAttribute('data-painted-ms',Math.round(performance.now()));},0);});
})();
)";

// The page's lang attribute follows the application language, and any language without its own
// case is marked "en".
const char* htmlLanguage() {
  switch (languageCode()) {
    case langSwedish: return "sv";
    case langNorwegian: return "nb";
    case langFinnish: return "fi";
    default: return "en";
  }
}

}  // namespace

// Text is cleaned with cleanText first, then the five characters that are special in HTML become
// entities. The result can go into element text and into attribute values in either kind of quote.
std::string escapeHtml(std::string_view text) {
  const std::string clean = cleanText(text, true);
  std::string out;
  out.reserve(clean.size());
  for (char c : clean) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The map must be built before the stylesheet, because its aspect-ratio rule is part of the hashed
// sheet. The hashes cover exactly the text later written into <style> and <script>, so any change
// to either string after hashing would make the browser block it.
std::string renderHtmlReport(const TExportResults& w, const HtmlReportOptions& o) {
  const TypeDefs::TSubCluster* summary = nullptr;
  const std::vector<AreaRef> areas = describedAreas(w, &summary);
  std::string note, mapStyle;
  const std::string mapHtml = map(w, o, note, mapStyle);
  // The browser runs the page's own script and applies its own stylesheet,
  // named by their digest, and nothing else: a text from a file that got
  // past the escaping could neither run nor restyle the page.
  const std::string sheet = std::string(style) + mapStyle;
  const std::string code = script;

  std::string h;
  // Reserves room for the map plus 64 KiB for the rest, since the map is usually the largest part.
  h.reserve(mapHtml.size() + (1 << 16));
  h += "<!DOCTYPE html>\n<html lang=\"" + std::string(htmlLanguage()) + "\">\n<head>\n<meta charset=\"utf-8\">\n";
  h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // Nothing loads by default, styles and scripts are allowed only by their SHA-256 digest, images
  // only as data: URLs, and neither a base URL nor form submission is allowed.
  h += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'sha256-" +
       base64(sha256(sheet)) + "'; script-src 'sha256-" + base64(sha256(code)) +
       "'; img-src data:; base-uri 'none'; form-action 'none'\">\n";
  h += "<title>" + esc(w.texts.Caption) + "</title>\n<style>" + sheet + "</style>\n</head>\n<body>\n";
  h += "<header><h1>" + esc(sel("Uppföljning av gallring", "Thinning follow-up", "Oppfølging av tynning", "",
                                 "Harvennuksen seuranta")) +
       ": " + esc(w.texts.Caption) + "</h1>\n<dl class=\"head\">";
  std::string contracts;
  // Contract numbers are joined with ", ", and an empty list leaves the field empty.
  for (const auto& c : w.voStrList) contracts += (contracts.empty() ? "" : ", ") + c;
  auto head = [&](const std::string& name, const std::string& value) {
    h += "<dt>" + esc(name) + "</dt><dd>" + esc(value) + "</dd>";
  };
  head(sel("Kontrakt", "Contract", "Kontrakt", "", "Sopimus"), contracts);
  head(sel("Startdatum", "Start date", "Startdato", "", "Aloituspäivä"), w.datumStr);
  // A missing manufacturer shows as "-" so the row is never blank.
  head(sel("Tillverkare", "Manufacturer", "Produsent", "", "Valmistaja"), w.Manufacturer.empty() ? "-" : w.Manufacturer);
  head(sel("Filer", "Files", "Filer", "", "Tiedostot"), std::to_string(w.readFiles.size()));
  h += "</dl></header>\n";

  h += "<section id=\"mapSection\"><h2>" + esc(sel("Karta", "Map", "Kart", "", "Kartta")) + "</h2>\n";
  // The note appears only in compact mode, because map leaves it empty otherwise.
  if (!note.empty()) h += "<p class=\"note\" id=\"compactNote\">" + esc(note) + "</p>\n";
  h += mapHtml + "</section>\n";
  h += "<section id=\"figures\"><h2>" + esc(sel("Nyckeltal", "Key figures", "Nøkkeltall", "", "Tunnusluvut")) + "</h2>\n" +
       keyFigures(w, summary) + "</section>\n";
  h += "<section id=\"areas\"><h2>" +
       esc(sel("Beräkningsytor", "Calculation areas", "Beregningsflater", "", "Laskenta-alueet")) + "</h2>\n" +
       areaTable(w, areas, summary) + "</section>\n";
  h += "<section id=\"template\"><h2>" +
       esc(sel("Gallringsmall", "Thinning template", "Tynningsmal", "", "Harvennusmalli")) + "</h2>\n" +
       templateChart(w, areas) + "</section>\n";
  h += "<section id=\"roads\"><h2>" + esc(sel("Stickvägar", "Strip roads", "Stikkveier", "", "Ajourat")) + "</h2>\n" +
       stripRoadFigures(w) + "</section>\n";
  h += "<section id=\"gnss\"><h2>" +
       esc(sel("Positionskvalitet (GNSS)", "Position quality (GNSS)", "Posisjonskvalitet (GNSS)", "", "Sijainnin laatu (GNSS)")) +
       "</h2>\n" + gnssTable(w) + "</section>\n";
  h += "<section id=\"messages\"><h2>" + esc(sel("Meddelanden", "Messages", "Meldinger", "", "Viestit")) + "</h2>\n";
  if (w.messages.empty()) {
    h += "<p>" + esc(sel("Inga meddelanden.", "No messages.", "Ingen meldinger.", "", "Ei viestejä.")) + "</p>\n";
  } else {
    h += "<ul class=\"messages\">\n";
    // Each message may span lines, and lines() keeps them as <br>-separated escaped text.
    for (const auto& m : w.messages) h += "<li>" + lines(m) + "</li>\n";
    h += "</ul>\n";
  }
  // The script comes last, so the map, buttons and checkboxes it looks up by id are already in the
  // document when it runs.
  h += "</section>\n<script>" + code + "</script>\n</body>\n</html>\n";
  return h;
}

}  // namespace quorvik
