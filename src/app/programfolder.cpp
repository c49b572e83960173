#include "programfolder.h"

#include <QCoreApplication>

#include "qtext.h"
#include "settings/programfolders.h"

namespace quorvik {

std::filesystem::path desktopSettingsFolder() {
  static const std::filesystem::path own = [] {
    const TProgramFolders folders = programFolders(toPath(QCoreApplication::applicationDirPath()));
    // A copy that cannot be made leaves the built-in defaults, as a folder
    // that cannot be written always has.
    (void)provideOwnCopies(folders);
    return folders.own;
  }();
  return own;
}

}  // namespace quorvik
