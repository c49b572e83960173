#include "layers/shapegeometry.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "geodesy/coordtransform.h"

namespace quorvik {

namespace {
// Geographic positions are degrees: a longitude below this is not a projected easting.
constexpr double geographicLimit = 100;
// A shape index is a header of 100 bytes, then 8 bytes per record.
constexpr std::uintmax_t indexHeaderBytes = 100;
}  // namespace

bool shapeIndexIsWhole(const std::filesystem::path& shapeFile) {
  for (const char* extension : {".shx", ".SHX"}) {
    std::filesystem::path index = shapeFile;
    index.replace_extension(extension);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(index, ec);
    if (ec) continue;
    if (size < indexHeaderBytes) return false;
    std::ifstream in(index, std::ios::binary);
    unsigned char header[28] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    // Bytes 24 to 27: the file's length in 16-bit words, big-endian.
    const std::uintmax_t words = (std::uintmax_t{header[24]} << 24) | (std::uintmax_t{header[25]} << 16) |
                                 (std::uintmax_t{header[26]} << 8) | std::uintmax_t{header[27]};
    return 2 * words <= size;
  }
  return false;
}

std::string systemText(bool sweref) { return sweref ? "SWEREF 99 TM" : "RT 90"; }

SHPHandle openShapeForReading(const std::string& path) {
  // The hooks are copied into the handle, so later reads of it stay quiet too.
  static SAHooks quiet = [] {
    SAHooks h;
    SASetupDefaultHooks(&h);
    h.Error = [](const char*) {};
    return h;
  }();
  if (!shapeIndexIsWhole(path)) return nullptr;
  return SHPOpenLL(path.c_str(), "rb", &quiet);
}

TShapeVertex shapeVertex(double x, double y, bool sweref, const std::string& systemName,
                         std::pair<double, double>& position) {
  if (x < geographicLimit) {
    try {
      const GridPointExact g = CoordTransform::geoToGridExact(y, x, systemName);
      position = {static_cast<double>(g.Y), static_cast<double>(g.X)};
      return TShapeVertex::Position;
    } catch (const std::invalid_argument&) {
      return TShapeVertex::NotOnEarth;
    }
  }
  if (sweref ? x < rt90EastingFloor : x > rt90EastingFloor) {
    position = {x, y};
    return TShapeVertex::Position;
  }
  return TShapeVertex::OtherSystem;
}

}  // namespace quorvik
