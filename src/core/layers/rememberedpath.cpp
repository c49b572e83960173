// The remembered paths of an object's map layers.
#include "layers/rememberedpath.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "common/atomicfile.h"
#include "common/cleantext.h"
#include "common/language.h"
#include "common/textdecode.h"
#include "common/regularfile.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

// A remembered path is one line; anything much longer is not such a file.
constexpr std::uintmax_t largestTextFile = 64 * 1024;

// UTF-8 to UTF-16 little-endian bytes (the text is valid UTF-8).
std::string utf8ToUtf16le(const std::string& s) {
  std::string out;
  const auto unit = [&](char16_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (std::size_t k = 0; k < s.size();) {
    const auto b = static_cast<unsigned char>(s[k]);
    char32_t c = b;
    int more = 0;
    if (b >= 0xF0) c = b & 0x07, more = 3;
    else if (b >= 0xE0) c = b & 0x0F, more = 2;
    else if (b >= 0xC0) c = b & 0x1F, more = 1;
    ++k;
    for (; more > 0 && k < s.size(); --more, ++k) c = (c << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(static_cast<char16_t>(0xD800 + (c >> 10)));
      unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      unit(static_cast<char16_t>(c));
    }
  }
  return out;
}

fs::path textFile(const fs::path& folder, TRememberedLayer layer) { return folder / rememberedFileName(layer); }

}  // namespace

const char* rememberedFileName(TRememberedLayer layer) {
  switch (layer) {
    case TRememberedLayer::MapImage: return "kartbild.txt";
    case TRememberedLayer::Boundaries: return "granser.txt";
    case TRememberedLayer::LaserData: return "laserdata.txt";
  }
  return "kartbild.txt";
}

std::string rememberedPathText(const std::string& utf8Path) {
  return std::string("\xFF\xFE", 2) + utf8ToUtf16le(utf8Path + "\r\n");
}

bool decodeRememberedText(const std::string& bytes, std::string& line) {
  std::string text;
  const auto starts = [&](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
  if (starts("\xFF\xFE") || starts("\xFE\xFF") || starts("\xEF\xBB\xBF")) {
    if (!decodeTextBytes(bytes, text)) return false;
  } else {
    text = bytes;  // without a mark UTF-8 or nothing: the clean-text check below refuses other bytes
  }
  const std::size_t end = text.find_first_of("\r\n");
  line = text.substr(0, end);
  // The rest of the file may only be line breaks.
  if (end != std::string::npos && text.find_first_not_of("\r\n", end) != std::string::npos) return false;
  return !line.empty() && isCleanText(line);
}

TRememberedPath readRememberedPath(const fs::path& folder, TRememberedLayer layer) {
  TRememberedPath r;
  if (folder.empty()) return r;
  const fs::path file = textFile(folder, layer);
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(file, ec);
  if (ec || !fs::exists(st)) return r;
  const auto unreadable = [&](const std::string& why) {
    r.status = TRememberedPath::Unreadable;
    r.reason = file.string() + ": " + why;
    return r;
  };
  const std::string notAPath = sel("filen innehåller ingen sökväg. Inget lager laddas.",
                                   "the file holds no path. No layer is loaded.",
                                   "filen inneholder ingen sti. Ingen lag lastes.", "", "F");
  if (!fs::is_regular_file(st)) return unreadable(notAPath);
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > largestTextFile) return unreadable(notAPath);
  std::string bytes;  // a plain file only: a FIFO swapped in is refused, not waited on
  if (!readRegularFile(file, bytes, largestTextFile))
    return unreadable(sel("filen kan inte läsas.", "the file cannot be read.", "filen kan ikke leses.", "", "F"));
  std::string line;
  if (!decodeRememberedText(bytes, line)) return unreadable(notAPath);
  fs::path p(line);
  if (p.is_relative()) p = folder / p;
  r.path = p;
  r.status = fs::exists(p, ec) ? TRememberedPath::Found : TRememberedPath::Gone;
  return r;
}

std::string writeRememberedPath(const fs::path& folder, TRememberedLayer layer, const fs::path& layerPath) {
  if (folder.empty() || layerPath.empty()) return {};
  std::error_code ec;
  fs::path p = fs::absolute(layerPath, ec);
  if (ec) p = layerPath;
  const std::string text = p.string();
  // A path that cannot be written as one clean line is not remembered.
  if (!isCleanText(text)) return {};
  try {
    writeFileAtomically(textFile(folder, layer), rememberedPathText(text));
  } catch (const FileWriteError& e) {
    return e.what();
  }
  return {};
}

void forgetRememberedPath(const fs::path& folder, TRememberedLayer layer) {
  if (folder.empty()) return;
  const fs::path file = textFile(folder, layer);
  std::error_code ec;
  // Only the text file itself: a link planted in its place goes, never what it points at.
  const fs::file_status st = fs::symlink_status(file, ec);
  if (!ec && (fs::is_regular_file(st) || fs::is_symlink(st))) fs::remove(file, ec);
}

}  // namespace quorvik
