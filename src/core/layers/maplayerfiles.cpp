// Map layers from files: the map image's world file and size, and the object
// boundaries of a polygon shapefile.
#include "layers/maplayerfiles.h"

#include <shapefil.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <memory>
#include <stdexcept>

#include "common/language.h"
#include "common/numtext.h"
#include "geodesy/coordtransform.h"
#include "layers/shapegeometry.h"
#include "common/regularfile.h"

namespace quorvik {

// replace_extension swaps only the last extension: "a.b.jpg" becomes "a.b.jgw", and a name without
// one gets ".jgw" appended.
std::filesystem::path worldFilePath(const std::filesystem::path& image) {
  std::filesystem::path p = image;
  p.replace_extension(".jgw");
  return p;
}

// The file is read only up to 1 MiB (1 << 20 bytes). `world` is assigned only after all six
// numbers have passed, so a failure leaves it as it was.
FileResult readWorldFile(const std::filesystem::path& path, TWorldFile& world) {
  // A plain file of a few lines: a FIFO or a device is refused, not waited on.
  std::string text;
  if (FileResult read = readRegularFile(path, text, std::uintmax_t{1} << 20); !read) return read;
  std::istringstream in(text);
  std::array<double, 6> v{};
  std::string line;
  // Only the first six lines are read and any further lines are ignored. Their order A, D, B, E,
  // C, F matches the field order that the brace initialisation below fills.
  for (int k = 0; k < 6; ++k) {
    if (!std::getline(in, line))
      return FileResult::failed(FileStatus::Malformed, path.string() + ": line " + std::to_string(k + 1) + " is missing");
    // Lets a decimal comma such as "0,5" read as 0.5.
    std::replace(line.begin(), line.end(), ',', '.');
    const auto x = parseDouble(trim(line));
    if (!x || !std::isfinite(*x))
      return FileResult::failed(FileStatus::Malformed,
                                path.string() + ": line " + std::to_string(k + 1) + " is not a number");
    v[static_cast<size_t>(k)] = *x;
  }
  // This is the determinant A·E − B·D; at zero every pixel maps onto a line or a point. For
  // example, A = 0.5, E = −0.5 and B = D = 0 give −0.25, which is accepted.
  if (v[0] * v[3] - v[2] * v[1] == 0)
    return FileResult::failed(FileStatus::Malformed, path.string() + ": the pixels have no size");
  world = TWorldFile{v[0], v[1], v[2], v[3], v[4], v[5]};
  return FileResult::ok();
}

// Walks the marker segments from the start-of-image marker up to the first frame header and
// returns (width, height).
std::optional<std::pair<int, int>> jpegSize(const std::filesystem::path& path) {
  RegularFile image;  // a plain file only: a FIFO named like an image is not waited on
  if (!image.open(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Maps the end of the stream to -1, so any read past the end fails the checks below.
  const auto byte = [&]() -> int {
    const int c = in.get();
    return c == std::char_traits<char>::eof() ? -1 : c;
  };
  // The file must begin with the start-of-image marker FF D8.
  if (byte() != 0xFF || byte() != 0xD8) return std::nullopt;
  for (;;) {
    int b = byte();
    // Each segment begins with FF; extra FF fill bytes before a marker code are skipped.
    if (b != 0xFF) return std::nullopt;
    int marker = byte();
    while (marker == 0xFF) marker = byte();
    // The end of the image, the start of the scan, or the end of the file before any frame means
    // that no size can be read.
    if (marker < 0 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the scan
    // TEM and RST0–RST7 stand alone, with no length field to skip.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;      // markers without a length
    const int hi = byte(), lo = byte();
    if (hi < 0 || lo < 0) return std::nullopt;
    // The length is big-endian and counts its own two bytes, which is why below 2 is refused and
    // length − 2 bytes are skipped.
    const int length = hi * 256 + lo;
    if (length < 2) return std::nullopt;
    // C0–CF are frame headers except C4, C8 and CC, which are other markers.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // After the length, a frame carries a precision byte and four size bytes: 2 + 5 = 7.
      if (length < 7) return std::nullopt;
      byte();  // precision
      const int h1 = byte(), h0 = byte(), w1 = byte(), w0 = byte();
      // Once the stream has hit its end, every later get also returns end of file, so checking the
      // last byte covers all four.
      if (w0 < 0) return std::nullopt;
      // The height comes before the width. For example, bytes 01 E0 02 80 give a height of 480 and
      // a width of 640.
      const int height = h1 * 256 + h0, width = w1 * 256 + w0;
      if (width <= 0 || height <= 0) return std::nullopt;
      return std::make_pair(width, height);
    }
    in.seekg(length - 2, std::ios::cur);
    if (!in) return std::nullopt;
  }
}

namespace {

// The map position of pixel (u, v).
std::pair<double, double> pixelToMap(const TWorldFile& w, double u, double v) {
  return {w.C + w.A * u + w.B * v, w.F + w.D * u + w.E * v};
}

struct Extent {
  double minE, maxE, minN, maxN;
};

// Takes the bounding box of the image's four outer pixel corners, which differs from the image's
// own shape when it is rotated. For example, C = 100, F = 200, A = 1, E = −1, B = D = 0 with a 10
// × 5 image give easting 100..110 and northing 195..200.
Extent extentOf(const TWorldFile& w, int width, int height) {
  // The sentinels start inverted, so the first corner sets every bound.
  Extent x{1e300, -1e300, 1e300, -1e300};
  const double W = width, H = height;
  const std::pair<double, double> corners[] = {{0.0, 0.0}, {W, 0.0}, {0.0, H}, {W, H}};
  for (auto [u, v] : corners) {
    const auto [e, n] = pixelToMap(w, u, v);
    x.minE = std::min(x.minE, e), x.maxE = std::max(x.maxE, e);
    x.minN = std::min(x.minN, n), x.maxN = std::max(x.maxN, n);
  }
  return x;
}

}  // namespace

// Each accessor works the extent out again from the placement.
double TMapImage::minEasting() const { return extentOf(placement, width, height).minE; }
double TMapImage::maxEasting() const { return extentOf(placement, width, height).maxE; }
double TMapImage::minNorthing() const { return extentOf(placement, width, height).minN; }
double TMapImage::maxNorthing() const { return extentOf(placement, width, height).maxN; }

std::string loadMapImage(const std::filesystem::path& path, const TLayerObject& object, bool newFile,
                         TMapImage& image) {
  // 1. The world file.
  const std::filesystem::path jgw = worldFilePath(path);
  std::error_code ec;
  // An error while checking the file counts as missing.
  if (!std::filesystem::is_regular_file(jgw, ec))
    return sel("Tillhörande jgw-fil saknas för aktuell kartbild.", "Jgw-file is missing!",
               "Tillhörande jgw-fil saknas för aktuell kartbild.", "", "F");
  // 2. Its six numbers. The rotation terms (lines 2 and 3) are kept: an image
  //    turned against the grid is drawn turned, not shifted out of place.
  TWorldFile w;
  // The reason text of FileResult is the message shown.
  if (const FileResult read = readWorldFile(jgw, w); !read) return read.reason;
  // 3. The system and the coverage of a newly chosen image.
  const bool sweref = object.SWEREF99 != 0;
  // Only the values 1 and 0 are checked, so an object whose system is unknown (-1) skips the test.
  // The corner easting C decides which system the image is in.
  if (newFile && object.SWEREF99 == 1 && w.C > rt90EastingFloor)
    return sel("Kartbildens kooordinater i RT 90 matchar inte objektets koordinater som är i SWEREF 99 TM.",
               "Coordinates do not match", "Kartbildens kooordinater matchar inte objektets koordinater", "", "F");
  if (newFile && object.SWEREF99 == 0 && w.C < rt90EastingFloor)
    return sel("Kartbildens kooordinater i SWEREF 99 TM matchar inte objektets koordinater som är i RT 90.",
               "Coordinates do not match", "Kartbildens kooordinater matchar inte objektets koordinater", "", "F");
  (void)sweref;
  // The image size is read for remembered files too, because the extent needs it.
  const auto size = jpegSize(path);
  if (!size) return path.string() + ": " + sel("bilden kan inte läsas", "the image cannot be read",
                                               "bildet kan ikke leses", "", "F");
  const Extent x = extentOf(w, size->first, size->second);
  // The inequalities are strict, so a stem lying exactly on the image's edge refuses the image.
  // The object's Y is easting and its X is northing. With no stems, whose defaults are minX above
  // maxX, this check is skipped.
  if (newFile && object.hasStems() &&
      !(x.minE < object.minY && x.maxE > object.maxY && x.minN < object.minX && x.maxN > object.maxX))
    return sel("Avverkningen ligger inte på kartan. Ingen kartbild laddas.", "Harvesting object not within map image.",
               "Avverkningen ligger inte på kartan. Ingen kartbild laddas.", "", "F");
  // 4. The image and its placement.
  image.path = path;
  image.width = size->first;
  image.height = size->second;
  image.placement = w;
  // Only A and |E| are kept as scales, and fitMapBackground works from these and the corner alone.
  // upperRT90Y is the corner easting C, and upperRT90X is its northing F.
  image.xScale = w.A;
  image.yScale = std::abs(w.E);
  image.upperRT90Y = w.C;
  image.upperRT90X = w.F;
  // An empty message means success.
  return {};
}

TPixelRect fitMapBackground(const TMapImage& im, double minEasting, double maxEasting, double minNorthing,
                            double maxNorthing) {
  TPixelRect r;
  // An image that is not loaded, or has a zero scale, gives an all-zero rectangle, which also
  // avoids dividing by zero.
  if (!im.loaded() || im.xScale == 0 || im.yScale == 0) return r;
  r.left = roundHalfEven((minEasting - im.upperRT90Y) / im.xScale);
  r.right = roundHalfEven((maxEasting - im.upperRT90Y) / im.xScale);
  r.top = roundHalfEven((im.upperRT90X - maxNorthing) / im.yScale);
  r.bottom = roundHalfEven((im.upperRT90X - minNorthing) / im.yScale);
  return r;
}

TBoundaries loadBoundaries(const std::filesystem::path& path, int SWEREF99, const std::string& systemName) {
  TBoundaries out;
  const std::string shx = sel("Motsvarande .shx-fil saknas! Ingen inläsning kan ske.", "Shx-file is missing.",
                              "Motsvarande .shx-fil saknas", "", "F");
  // A file that cannot be opened is reported as a missing .shx file.
  std::unique_ptr<SHPInfo, void (*)(SHPHandle)> shp(openShapeForReading(path.string()), SHPClose);
  if (!shp) {
    out.message = shx;
    return out;
  }
  int count = 0, type = 0;
  SHPGetInfo(shp.get(), &count, &type, nullptr, nullptr);
  // Only plain polygon files are read; polygons with z or m are refused.
  if (type != SHPT_POLYGON) {
    out.message = sel("Programmet hanterar endast gränser som polygonlager.",
                      "Application only handles borders as a polygon layer.",
                      "Programmet hanterar endast gränser som polygonlager", "", "F");
    return out;
  }
  const bool sweref = SWEREF99 != 0;
  std::string found;
  bool notOnEarth = false;
  // Unlike the strip-road reader, this goes on through all vertices after a point that is not on
  // the earth, and refuses the file only at the end.
  for (int k = 0; k < count; ++k) {
    std::unique_ptr<SHPObject, void (*)(SHPObject*)> s(SHPReadObject(shp.get(), k), SHPDestroyObject);
    if (!s || s->nVertices <= 0) continue;
    const int parts = shapePartCount(*s);
    for (int p = 0; p < parts; ++p) {
      const auto [from, to] = shapePartRange(*s, p);
      std::vector<std::pair<double, double>> line;
      for (int v = from; v < to; ++v) {
        const double x = s->padfX[v], y = s->padfY[v];
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        std::pair<double, double> point;
        // A vertex that is not on the earth, or that lies in the other system, is left out of the
        // line; its neighbours are joined directly.
        switch (shapeVertex(x, y, sweref, systemName, point)) {
          case TShapeVertex::Position: line.push_back(point); break;
          // Degrees that are no position on the earth refuse the whole file.
          case TShapeVertex::NotOnEarth: notOnEarth = true; break;
          case TShapeVertex::OtherSystem: found = systemText(!sweref); break;
        }
      }
      // A part with no position adds no empty line.
      if (!line.empty()) out.lines.push_back(std::move(line));
    }
  }
  // A point that is not on the earth takes precedence over a system mismatch, and its message
  // names the file.
  if (notOnEarth) {
    out.lines.clear();
    out.message = path.string() + ": " +
                  sel("gränsernas koordinater är inte positioner på jorden. Ingen inläsning kan ske.",
                      "the boundaries' coordinates are not positions on the earth. Nothing is loaded.",
                      "grensenes koordinater er ikke posisjoner på jorden. Ingen innlesing kan skje.", "", "F");
    return out;
  }
  // With lines cleared and a message set, loaded() reports false.
  if (!found.empty()) {
    out.lines.clear();
    out.message = "Objektsgränsernas kooordinater i " + found + " matchar inte objektets koordinater som är i " +
                  systemText(sweref) + ".";
  }
  return out;
}

}  // namespace quorvik
