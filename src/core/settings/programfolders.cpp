/*
 * Works out the program, own and shipped folders, and fills the own folder with copies of the
 * shipped files. Existing files there are never overwritten. An installed layout is recognised
 * from the program folder's name and the share folder next to it.
 */
#include "settings/programfolders.h"

#include <system_error>

#include "settings/settingsdocument.h"

namespace quorvik {

namespace fs = std::filesystem;

TProgramFolders programFolders(const fs::path& programFolder) {
  TProgramFolders f;
  f.program = programFolder;
  f.own = programFolder;
  std::error_code ec;
  const fs::path shipped = programFolder.parent_path() / "share" / "quorvik";
  // Installed only when the program folder is named "bin" and share/quorvik exists beside it; for
  // example, /usr/bin gives /usr/share/quorvik. Otherwise shipped stays empty and own is the
  // program folder.
  if (programFolder.filename() != "bin" || !fs::is_directory(shipped, ec)) return f;
  f.shipped = shipped;
  // An empty user config folder keeps own equal to the program folder.
  if (const fs::path cfg = userConfigFolder(); !cfg.empty()) f.own = cfg;
  return f;
}

FileResult provideOwnCopies(const TProgramFolders& folders) {
  // Not installed, or own is the same as the program folder: there is nothing to copy.
  if (!folders.installed() || folders.own == folders.program) return FileResult::ok();
  std::error_code ec;
  fs::directory_iterator it(folders.shipped, ec), end;
  if (ec)
    return FileResult::failed(FileStatus::Unreadable, folders.shipped.string() + ": " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) return FileResult::failed(FileStatus::Unreadable, folders.shipped.string() + ": " + ec.message());
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    const fs::path target = folders.own / it->path().filename();
    // symlink_status also counts a dangling link as present, so such a target is skipped, not
    // replaced.
    if (fs::exists(fs::symlink_status(target, fec))) continue;
    // Runs for each file copied; it is harmless once the folder exists. The first error stops the
    // copying.
    fs::create_directories(folders.own, fec);
    if (fec) return FileResult::failed(FileStatus::Unwritable, folders.own.string() + ": " + fec.message());
    // copy_file refuses an existing target: a copy made meanwhile is kept.
    fs::copy_file(it->path(), target, fs::copy_options::none, fec);
    if (fec && fec != std::errc::file_exists)
      return FileResult::failed(FileStatus::Unwritable, target.string() + ": " + fec.message());
  }
  return FileResult::ok();
}

}  // namespace quorvik
