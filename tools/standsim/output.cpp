/*
 * Writes one simulated run into a folder. It first removes the files it owns from an earlier run,
 * then writes each production file, either as a classic pri text or as an hpr document streamed
 * piece by piece. Then come the inventory files when asked for, and truth.json last. Any failure
 * stops at once with `error` set and an empty list returned, so files written before the failure
 * stay in the folder.
 */
#include "output.h"

#include <cstdio>
#include <system_error>

#include "hprwriter.h"
#include "inventory.h"
#include "priwriter.h"
#include "truth.h"

namespace standsim {

namespace {

// Writes `text` whole in binary mode, so no line endings are translated; a short write and a
// failing close both count as failure.
bool writeFile(const std::filesystem::path& path, const std::string& text, std::string* error) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) {
    *error = "cannot create " + path.string();
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The close runs even after a short write, so the handle is released in every case.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) *error = "cannot write " + path.string();
  return ok;
}

// These are the only names treated as an earlier run's output and removed on overwrite; any other
// file in the folder is left alone.
bool ownsName(const std::filesystem::path& p) {
  return p.extension() == ".hpr" || p.extension() == ".pri" || p.extension() == ".inv" || p.filename() == "truth.json";
}

// Whether a file is written as a classic pri file.
bool asPri(const SimResult& r, const FileSpec& f) {
  if (r.options.format == "pri") return true;
  // With "mixed" the first stem's object decides for the whole file: an object of even key gives
  // pri. A file with no stems stays hpr.
  if (r.options.format != "mixed" || f.stems.empty()) return false;
  return r.objects[static_cast<std::size_t>(r.stems[static_cast<std::size_t>(f.stems.front())].object)].key % 2 == 0;
}

}  // namespace

std::vector<std::string> writeOutput(const SimResult& r, const std::filesystem::path& dir, bool overwrite,
                                     std::string* error) {
  namespace fs = std::filesystem;
  std::vector<std::string> written;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    *error = "cannot create the folder " + dir.string();
    return {};
  }
  // Paths are collected first and removed afterwards, so the directory iterator never walks over
  // entries being deleted.
  std::vector<fs::path> old;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && ownsName(entry.path())) old.push_back(entry.path());
  if (ec) {
    *error = "cannot list the folder " + dir.string();
    return {};
  }
  if (!old.empty()) {
    if (!overwrite) {
      *error = dir.string() + " already holds production files or a truth.json (use --overwrite to replace them)";
      return {};
    }
    for (const auto& p : old) {
      if (!fs::remove(p, ec) || ec) {
        *error = "cannot remove " + p.string();
        return {};
      }
    }
  }
  for (const auto& f : r.files) {
    if (asPri(r, f)) {
      fs::path path = dir / f.name;
      // The spec's name keeps its stem and gets the .pri extension.
      path.replace_extension(".pri");
      if (!writeFile(path, priDocument(r, f), error)) return {};
      written.push_back(path.filename().string());
      continue;
    }
    const fs::path path = dir / f.name;
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    if (!out) {
      *error = "cannot create " + path.string();
      return {};
    }
    bool ok = true;
    // Once a piece fails to write, `ok` stays false and the short-circuit skips fwrite for every
    // later piece.
    writeHpr(r, f, [&](std::string_view piece) { ok = ok && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size(); });
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
      *error = "cannot write " + path.string();
      return {};
    }
    written.push_back(f.name);
  }
  if (r.options.inventory)
    for (const auto& obj : r.objects) {
      const std::string name = inventoryFileName(obj);
      if (!writeFile(dir / name, inventoryText(obj), error)) return {};
      written.push_back(name);
    }
  // truth.json is written after every production and inventory file.
  if (!writeFile(dir / "truth.json", truthJson(r), error)) return {};
  written.push_back("truth.json");
  return written;
}

}  // namespace standsim
