#pragma once
// Where the program keeps its files. A program run from its build tree keeps
// its settings documents (the settings document, the stem-correction
// parameters, the thinning templates) in its program folder, the folder of
// the program file. An installed program (its file in PREFIX/bin, beside
// PREFIX/share/quorvik) never writes there: it ships its defaults read-only
// in PREFIX/share/quorvik, and keeps the user's own copies, made from those
// defaults when missing, in the user's configuration folder
// (XDG_CONFIG_HOME/Quillane/Quorvik, ~/.config/Quillane/Quorvik).
#include <filesystem>

#include "common/fileresult.h"

namespace quorvik {

struct TProgramFolders {
  std::filesystem::path program;  // the folder of the program file
  std::filesystem::path shipped;  // PREFIX/share/quorvik of an installed program; empty in a build tree
  // Where the program reads and writes its settings documents: the program
  // folder in a build tree; the user's configuration folder when installed
  // (the program folder when the user has no home).
  std::filesystem::path own;
  bool installed() const { return !shipped.empty(); }
};

// The folders of a program whose file lies in programFolder.
TProgramFolders programFolders(const std::filesystem::path& programFolder);

// For an installed program: copies every file of the shipped defaults that
// the own folder lacks into it (the folder is made when missing); a user's
// copy is never replaced. Nothing for a program in its build tree. The
// failure names the file and the reason; the program then goes on with its
// built-in defaults, as for any folder that cannot be written.
FileResult provideOwnCopies(const TProgramFolders& folders);

}  // namespace quorvik
