/*
 * Moves a folder choice kept in old choice files beside the program into the installation store,
 * once. migrateFolderChoice acts only when the store's section exists and holds no katalogval. It
 * reads the folder file, which must be present, and the object file, which may be absent, through
 * readChoiceLine and checks each. A bad folder file stops the migration, while a bad object file
 * only drops the object. Problems become messages in the result rather than exceptions.
 */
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

// Copies the path's UTF-8 bytes so that messages show the same text whatever the locale.
std::string u8(const fs::path& p) { return reinterpret_cast<const char*>(p.u8string().c_str()); }

// The one line of an old choice file, as UTF-8 without its line break.
// Unreadable or Malformed, with the reason, when the file is not such a text.
FileResult readChoiceLine(const fs::path& file, std::string& line) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(file, ec);
  // Links are refused, even ones pointing to a plain file, since symlink_status looks at the link
  // itself.
  if (ec || fs::is_symlink(st) || !fs::is_regular_file(st))
    return FileResult::failed(FileStatus::Unreadable, sel("inte en vanlig fil", "not a plain file", "ikke en vanlig fil",
                                                          "not a plain file", "not a plain file"));
  const std::uintmax_t size = fs::file_size(file, ec);
  // A size that cannot be read is Unreadable; a file over 64 KiB is Malformed.
  if (ec || size > kMaxBytes)
    return FileResult::failed(ec ? FileStatus::Unreadable : FileStatus::Malformed,
                              sel("för stor för en sökväg", "too large for a path", "for stor for en sti",
                                  "too large for a path", "too large for a path"));
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    return FileResult::failed(FileStatus::Unreadable,
                              sel("kan inte läsas", "cannot be read", "kan ikke leses", "cannot be read", "cannot be read"));
  if (const FileResult decoded = decodeTextBytes(bytes, line); !decoded)
    return FileResult::failed(FileStatus::Malformed, sel("ingen läsbar text: ", "no readable text: ",
                                                         "ingen lesbar tekst: ", "no readable text: ",
                                                         "no readable text: ") +
                                                         decoded.reason);
  // The line break an editor leaves at the end is no part of the path.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Only trailing breaks are trimmed, so any break left marks a second line: "a\r\nb\n" trims to
  // "a\r\nb" and is refused.
  if (line.find_first_of("\r\n") != std::string::npos)
    return FileResult::failed(FileStatus::Malformed, sel("mer än en rad", "more than one line", "mer enn én linje",
                                                         "more than one line", "more than one line"));
  if (!isCleanText(line))
    return FileResult::failed(FileStatus::Malformed,
                              sel("styrtecken i texten", "control characters in the text", "styretegn i teksten",
                                  "control characters in the text", "control characters in the text"));
  return FileResult::ok();
}

// Compares whole path components, so "/srv/../x" climbs while "/srv/a..b" does not.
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
  // With no program folder the result is empty and migrated stays false.
  if (programFolder.empty()) return m;
  const fs::path folderFile = programFolder / oldFolderChoiceFile;
  const fs::path objectFile = programFolder / oldObjectFolderFile;
  try {
    // An existing katalogval means the migration has already run.
    if (!store.sectionExists() || store.read("katalogval")) return m;
    std::error_code ec;
    // symlink_status counts a link, even a dangling one, as present, so readChoiceLine reports it
    // instead of it being skipped silently.
    if (!fs::exists(fs::symlink_status(folderFile, ec))) return m;

    std::string folder;
    if (const FileResult read = readChoiceLine(folderFile, folder); !read) {
      m.messages.push_back(failed(folderFile, read.reason));
      return m;
    }
    // The decoded bytes are UTF-8 and are taken as the path's UTF-8 form.
    const fs::path folderPath(std::u8string(folder.begin(), folder.end()));
    // An empty folder line passes these checks and is written as an empty katalogval.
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
      if (const FileResult read = readChoiceLine(objectFile, object); !read) {
        m.messages.push_back(failed(objectFile, read.reason));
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
