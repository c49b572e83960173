#pragma once
// The monitored folder chosen in an earlier version of the program, which
// kept it in text files beside the program ("katalogval.txt" for the folder,
// "lastObjDir.txt" for the last object's folder name), taken over into the
// installation store ("katalogval", "lastObjDir") the first time monitoring
// starts for a user who has no "katalogval" yet.
//
// The files come from outside and are checked before anything is written:
// a plain file (no link, no device) of at most a few kilobytes, text in the
// encoding its byte-order mark tells (UTF-8 or Windows-1252 without one),
// one line, no control characters; the folder a full path that does not
// climb with "..", the object folder one folder name. A file that fails a
// check changes nothing and is named in a message with the reason. The old
// files are left where they are: once "katalogval" exists they are not read
// again.
#include <filesystem>
#include <string>
#include <vector>

namespace quorvik {

class InstallationStore;

inline constexpr const char* oldFolderChoiceFile = "katalogval.txt";
inline constexpr const char* oldObjectFolderFile = "lastObjDir.txt";

struct FolderChoiceMigration {
  bool migrated = false;              // "katalogval" was written from the old file
  std::string folder;                 // what was written to "katalogval"
  std::string objectFolder;           // what was written to "lastObjDir"; empty: nothing
  std::vector<std::string> messages;  // to show, in order
};

// Runs when the store's section exists (the program ran for this user
// before), it has no value "katalogval" and programFolder holds the old
// file; otherwise does nothing. A store that fails shows the settings
// error.
FolderChoiceMigration migrateFolderChoice(InstallationStore& store, const std::filesystem::path& programFolder);

}  // namespace quorvik
