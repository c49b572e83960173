#pragma once
// Where the desktop program keeps its settings documents: the folder of the
// program file in a build tree, the user's configuration folder when it is
// installed (see settings/programfolders.h). Needs the QCoreApplication.
#include <filesystem>

namespace quorvik {

std::filesystem::path desktopSettingsFolder();

}  // namespace quorvik
