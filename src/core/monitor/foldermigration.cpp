#include "monitor/foldermigration.h"

#include <fstream>

#include "common/cleantext.h"
#include "common/language.h"
#include "common/textdecode.h"
#include "settings/installationstore.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

// A path, even a long one, is far below this; a larger file is not ours.
constexpr std::uintmax_t kMaxBytes = 64 * 1024;

std::string settingsError() {
  return sel("Fel inläsning inställningar", "Error settings", "Fel inställningar", "Error settings", "Error settings");
}

std::string u8(const fs::path& p) { return reinterpret_cast<const char*>(p.u8string().c_str()); }

// The one line of an old choice file, as UTF-8 without its line break.
// False with the reason when the file is not such a text.
bool readChoiceLine(const fs::path& file, std::string& line, std::string& reason) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(file, ec);
  if (ec || fs::is_symlink(st) || !fs::is_regular_file(st)) {
    reason = sel("inte en vanlig fil", "not a plain file", "ikke en vanlig fil", "not a plain file", "not a plain file");
    return false;
  }
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kMaxBytes) {
    reason = sel("för stor för en sökväg", "too large for a path", "for stor for en sti", "too large for a path",
                 "too large for a path");
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    reason = sel("kan inte läsas", "cannot be read", "kan ikke leses", "cannot be read", "cannot be read");
    return false;
  }
  if (const FileResult decoded = decodeTextBytes(bytes, line); !decoded) {
    reason = sel("ingen läsbar text: ", "no readable text: ", "ingen lesbar tekst: ", "no readable text: ",
                 "no readable text: ") +
             decoded.reason;
    return false;
  }
  // The line break an editor leaves at the end is no part of the path.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.find_first_of("\r\n") != std::string::npos) {
    reason = sel("mer än en rad", "more than one line", "mer enn én linje", "more than one line", "more than one line");
    return false;
  }
  if (!isCleanText(line)) {
    reason = sel("styrtecken i texten", "control characters in the text", "styretegn i teksten",
                 "control characters in the text", "control characters in the text");
    return false;
  }
  return true;
}

bool climbs(const fs::path& p) {
  for (const auto& part : p)
    if (part == "..") return true;
  return false;
}

std::string failed(const fs::path& file, const std::string& reason) {
  return settingsError() + ": " + u8(file) + " (" + reason + ")";
}

}  // namespace

FolderChoiceMigration migrateFolderChoice(InstallationStore& store, const fs::path& programFolder) {
  FolderChoiceMigration m;
  if (programFolder.empty()) return m;
  const fs::path folderFile = programFolder / oldFolderChoiceFile;
  const fs::path objectFile = programFolder / oldObjectFolderFile;
  try {
    if (!store.sectionExists() || store.read("katalogval")) return m;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folderFile, ec))) return m;

    std::string folder, reason;
    if (!readChoiceLine(folderFile, folder, reason)) {
      m.messages.push_back(failed(folderFile, reason));
      return m;
    }
    const fs::path folderPath(std::u8string(folder.begin(), folder.end()));
    if (!folder.empty() && (!folderPath.is_absolute() || climbs(folderPath))) {
      m.messages.push_back(failed(folderFile, sel("ingen fullständig sökväg till en katalog: ",
                                                  "no full path of a folder: ", "ingen fullstendig sti til en mappe: ",
                                                  "no full path of a folder: ", "no full path of a folder: ") +
                                                  folder));
      return m;
    }

    // The last object's folder: one folder name inside the monitored folder.
    std::string object;
    if (fs::exists(fs::symlink_status(objectFile, ec))) {
      if (!readChoiceLine(objectFile, object, reason)) {
        m.messages.push_back(failed(objectFile, reason));
        object.clear();
      } else if (object.find_first_of("/\\") != std::string::npos || object == "." || object == "..") {
        m.messages.push_back(failed(objectFile, sel("inget katalognamn: ", "no folder name: ", "intet mappenavn: ",
                                                    "no folder name: ", "no folder name: ") +
                                                    object));
        object.clear();
      }
    }
    // "katalogval" last: while it is absent the migration runs again.
    if (!object.empty()) {
      store.write("lastObjDir", object);
      m.objectFolder = object;
    }
    store.write("katalogval", folder);
    m.folder = folder;
    m.migrated = true;
  } catch (const std::exception&) {
    m.messages.push_back(settingsError());
  }
  return m;
}

}  // namespace quorvik
