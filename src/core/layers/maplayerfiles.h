#pragma once
// Map layers loaded from files the user picks: a georeferenced map image
// (JPEG with its world file) drawn under the maps, and the object's
// boundaries (polygon shapefile). Each loader checks that the layer is in the
// object's reference system and, for the image, that it covers the object.
// Failures are results with the message to show, never exceptions.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fileresult.h"

namespace quorvik {

// The six lines of a world file: pixel (u, v) lies at easting
// C + A u + B v and northing F + D u + E v (E is negative for north-up images).
struct TWorldFile {
  double A = 0, D = 0, B = 0, E = 0, C = 0, F = 0;
  bool rotated() const { return B != 0 || D != 0; }
};

// The world file of an image: its path with the text after the last "."
// replaced by "jgw".
std::filesystem::path worldFilePath(const std::filesystem::path& image);
// Reads the six numbers ("," read as ".") into `world`: Unreadable when the
// file cannot be read, Malformed when a line is missing or not a number or
// the pixels have no size.
FileResult readWorldFile(const std::filesystem::path& path, TWorldFile& world);
// The pixel size of a JPEG file from its frame header; nullopt when the file
// is not a readable JPEG.
std::optional<std::pair<int, int>> jpegSize(const std::filesystem::path& path);

// A loaded map image and where it lies.
struct TMapImage {
  std::filesystem::path path;
  int width = 0, height = 0;  // pixels
  TWorldFile placement;
  // The scales and the upper-left corner: metres per pixel, easting and northing.
  double xScale = 0, yScale = 0, upperRT90Y = 0, upperRT90X = 0;
  bool loaded() const { return width > 0 && height > 0; }
  // The map extent the image covers (its four corners' bounding box).
  double minEasting() const;
  double maxEasting() const;
  double minNorthing() const;
  double maxNorthing() const;
};

// The object a layer is checked against: its reference system (SWEREF99: 1
// SWEREF 99 TM, 0 RT 90, -1 not known) and the extent of its stems.
struct TLayerObject {
  int SWEREF99 = -1;
  int minX = 10000000, maxX = 0, minY = 10000000, maxY = 0;  // northing X, easting Y
  bool hasStems() const { return minX <= maxX && minY <= maxY; }
};

// Loads the map image at `path` for the object: the world file must exist
// and be readable, its corner in the object's system, the image readable
// and covering every stem strictly. On success `image` is replaced and the
// message is empty; otherwise the message says why and `image` is unchanged.
// `newFile`: a file the user just chose (a remembered one skips the checks of
// the system and the coverage).
std::string loadMapImage(const std::filesystem::path& path, const TLayerObject& object, bool newFile,
                         TMapImage& image);

// The source rectangle, in image pixels, of the part of the image a map
// shows with the given axis ranges (easting, northing): left, top, right, bottom.
struct TPixelRect {
  long long left = 0, top = 0, right = 0, bottom = 0;
};
TPixelRect fitMapBackground(const TMapImage& image, double minEasting, double maxEasting, double minNorthing,
                            double maxNorthing);

// The boundaries of a polygon shapefile: one line per part of every polygon,
// as (easting, northing) vertices in the object's system. Geographic
// vertices (x below 100: longitude, latitude) are projected into
// `systemName`; projected ones must be in the object's system.
struct TBoundaries {
  std::vector<std::vector<std::pair<double, double>>> lines;
  std::string message;  // empty when loaded
  bool loaded() const { return message.empty(); }
};
TBoundaries loadBoundaries(const std::filesystem::path& path, int SWEREF99, const std::string& systemName);

}  // namespace quorvik
