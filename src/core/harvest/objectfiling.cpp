#include "harvest/objectfiling.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "common/atomicfile.h"
#include "common/language.h"
#include "common/safewrite.h"
#include "harvest/chunks.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

std::string otherFileOfTheName(const fs::path& object) {
  return sel("en annan fil med samma namn finns redan i ", "another file of this name lies in ",
             "en annen fil med samme navn finnes allerede i ", "another file of this name lies in ",
             "another file of this name lies in ") +
         object.string();
}

// Whether `earlier`, when it is a production file, is an earlier version of `later`.
bool laterVersionOf(const fs::path& later, const fs::path& earlier, const fs::file_status& st) {
  return !fs::is_regular_file(st) || lowerExtension(earlier) != ".hpr" || holdsEveryStemOf(later, earlier);
}

}  // namespace

fs::path processedName(const fs::path& hpr) {
  fs::path p = hpr;
  p.replace_extension();
  return fs::path(p.string() + "_Kestrom.hpr");
}

bool fileIntoObject(const fs::path& from, const fs::path& object, const std::string& name, bool processing,
                    std::string& error) {
  const fs::path to = object / name;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(to, ec);
  if (fs::exists(st)) {
    if (fs::is_directory(st)) {
      error = to.string() + " is a folder";
      return false;
    }
    if (fs::is_regular_file(st) && sameFileBytes(from, to)) {
      // the same file is there already (delivered again, or filed before a crash)
      fs::remove(from, ec);
      if (ec) {
        error = "cannot remove " + from.string() + ": " + ec.message();
        return false;
      }
      return true;
    }
  }
  const fs::path processed = processedName(to);
  const fs::file_status processedSt = fs::symlink_status(processed, ec);
  if (!laterVersionOf(from, to, st) ||
      (processing && fs::exists(processedSt) && !laterVersionOf(from, processed, processedSt))) {
    // not a later version of the filed file: two machines' files of one name
    error = otherFileOfTheName(object);
    return false;
  }
  // a later delivery under the same name replaces the earlier one in one rename
  fs::rename(from, to, ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) {
    error = "cannot move " + from.string() + " to " + to.string() + ": " + ec.message();
    return false;
  }
  // another file system: a synced copy renamed into place, then the source goes
  try {
    std::ifstream in(from, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + from.string());
    writeFileAtomically(to, [&in](std::ostream& out) { out << in.rdbuf(); });
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  fs::remove(from, ec);
  return true;
}

fs::path settleProcessedFile(const fs::path& filed, bool processed) {
  const fs::path name = processedName(filed);
  std::error_code ec;
  if (processed) {
    fs::rename(filed, name, ec);  // replaces an earlier version's processed file
    if (!ec) return name;
  }
  if (fs::is_regular_file(fs::symlink_status(name, ec)) && holdsEveryStemOf(filed, name)) {
    // the processed file of an earlier version: the new one holds its stems
    fs::remove(name, ec);
  }
  return filed;
}

}  // namespace quorvik
