// Manually walked strip roads from shapefiles.
#include "layers/manualroads.h"

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "common/language.h"
#include "common/numtext.h"
#include "geodesy/coordtransform.h"
#include "layers/shapegeometry.h"

namespace quorvik {

namespace {

// Appends the file's path to a message after a carriage return, so that each entry in the failures
// list names the file it concerns.
std::string withFile(const std::string& text, const std::filesystem::path& file) {
  return text + "\r" + file.string();
}

}  // namespace

// Each file is either taken whole or skipped with a message in failures. Skipped files are those
// that cannot be opened, those of another shape type, and those holding a degree pair that is no
// place on the earth. A vertex in the other projected system does not fail its file, but once all
// files are read it empties the whole result.
TManualRoads loadManualRoads(const std::vector<std::filesystem::path>& files, int SWEREF99,
                             const std::string& systemName) {
  TManualRoads out;
  // Any nonzero value, an unknown -1 too, is taken as SWEREF 99 TM.
  const bool sweref = SWEREF99 != 0;
  // Lives across the files: a single vertex in the other system, in any file, is enough to set it.
  std::string found;
  for (const std::filesystem::path& file : files) {
    // SHPClose is the deleter, so the handle is closed at every continue and at the end of each
    // pass. A file that cannot be opened is reported as a missing .shx file.
    std::unique_ptr<SHPInfo, void (*)(SHPHandle)> shp(openShapeForReading(file.string()), SHPClose);
    if (!shp) {
      out.failures.push_back(withFile(sel("Motsvarande .shx-fil saknas! Ingen inläsning kan ske.",
                                          "Shx-file is missing!",
                                          "Motsvarande .shx-fil saknas! Ingen inläsning kan ske.", "", "F"),
                                      file));
      continue;
    }
    int count = 0, type = 0;
    SHPGetInfo(shp.get(), &count, &type, nullptr, nullptr);
    // Multipoint, polygon and arc-with-z files are refused.
    if (type != SHPT_POINT && type != SHPT_POINTZ && type != SHPT_ARC) {
      out.failures.push_back(withFile(sel("Programmet hanterar endast shapefiler med punkter eller linjer för tillfället.",
                                          "Application only handles shp-files with point or lines.",
                                          "Programmet hanterar endast shapefiler med punkter eller linjer för tillfället.",
                                          "", "F"),
                                      file));
      continue;
    }
    // The file's runs and length count only when the whole file is readable.
    std::vector<std::vector<std::pair<double, double>>> lines;
    double length = 0;
    bool notOnEarth = false;
    // The loop stops at the first vertex that is not on the earth; the runs gathered so far are
    // then dropped with the file.
    for (int k = 0; k < count && !notOnEarth; ++k) {
      std::unique_ptr<SHPObject, void (*)(SHPObject*)> s(SHPReadObject(shp.get(), k), SHPDestroyObject);
      // A shape that cannot be read or that has no vertices is passed over without a message.
      if (!s || s->nVertices <= 0) continue;
      const int parts = shapePartCount(*s);
      for (int p = 0; p < parts && !notOnEarth; ++p) {
        const auto [from, to] = shapePartRange(*s, p);
        std::vector<std::pair<double, double>> line;
        for (int v = from; v < to; ++v) {
          const double x = s->padfX[v], y = s->padfY[v];
          // A non-finite vertex is dropped, and its neighbours are still joined, so the length is
          // measured straight across the gap.
          if (!std::isfinite(x) || !std::isfinite(y)) continue;
          std::pair<double, double> point;
          const TShapeVertex kind = shapeVertex(x, y, sweref, systemName, point);
          // The break only leaves the vertex loop; the part and shape loops end through their
          // !notOnEarth conditions.
          if (kind == TShapeVertex::NotOnEarth) {
            notOnEarth = true;
            break;
          }
          // The vertex is left out of the run but noted; the file's other vertices are still kept
          // until the final check clears everything.
          if (kind == TShapeVertex::OtherSystem) {
            found = systemText(!sweref);
            continue;
          }
          // Only steps inside one run are added. For example, (0, 0) then (3, 4) adds 5 m, and a
          // run's first vertex adds nothing.
          if (!line.empty())
            length += std::hypot(point.first - line.back().first, point.second - line.back().second);
          line.push_back(point);
        }
        // A part with no usable vertex adds no empty run.
        if (!line.empty()) lines.push_back(std::move(line));
      }
    }
    if (notOnEarth) {
      out.failures.push_back(withFile(sel("Stickvägarnas koordinater är inte positioner på jorden. Ingen inläsning kan ske.",
                                          "The strip roads' coordinates are not positions on the earth. Nothing is loaded.",
                                          "Stikkveienes koordinater er ikke posisjoner på jorden. Ingen innlesing kan skje.",
                                          "", "F"),
                                      file));
      continue;
    }
    // The runs and length of a file reach the result only once all its shapes have been read
    // without a refusal.
    for (auto& line : lines) out.lines.push_back(std::move(line));
    out.length += length;
  }
  // Runs and length from every file are dropped, while the failures already gathered are kept.
  if (!found.empty()) {
    out.lines.clear();
    out.length = 0;
    // The object's system, the opposite of the one recorded in found.
    const std::string object = systemText(sweref);
    out.mismatch = sel("Stickvägarnas kooordinater i " + found + " matchar inte objektets koordinater som är i " +
                           object + ".",
                       "Strip road coordinates in " + found + " does not match object coordinates in " + object + ".",
                       "Stikkveiers koordinater i " + found + " matchar inte objektets koordinater som är i " +
                           object + ".",
                       "", "F");
  }
  return out;
}

// The length is rounded by roundHalfEven and written on the line after the label.
std::string manualRoadsLabel(double length) {
  return sel("Manuellt uppgångna stickvägar:", "Manuall defined strip roads:", "Manuellt uppgångna stikkveier:", "",
             "F") +
         "\n" + std::to_string(roundHalfEven(length)) + " m";
}

}  // namespace quorvik
