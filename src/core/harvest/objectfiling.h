#pragma once
// Filing a delivered production file into its harvesting object's folder, as
// the sort command and the monitored folder both do, and the name the file
// takes when the stem-correction processor has rewritten it there.
//
// A file of the delivered file's name already in the object folder (or, when
// the file is to be processed, its processed file "name_Kestrom.hpr") is
// replaced only by a later version of it: one that holds every stem of it,
// as a file delivered again or a chunk cut again from a grown aggregated
// file does. Any other file of the name (another machine's file named the
// same) stays, and the delivered file is not filed, so no stem is lost.
#include <filesystem>
#include <string>

#include "common/fileresult.h"

namespace quorvik {

struct FileIdentity;

// "x.hpr" -> "x_Kestrom.hpr" in the same folder.
std::filesystem::path processedName(const std::filesystem::path& hpr);

// Moves `from` into `object` as `name`, replacing an earlier version of it in
// one rename (or copied and synced, then renamed into place, across file
// systems). A file holding the same bytes there already makes `from` go.
// `processing`: the file is processed once filed, so a processed file of its
// name must be an earlier version of it too. `read`: the identity of the file
// whose facts decided the object; a file that is no longer that one (replaced
// under the same name, or grown) is not filed. The object folder must be a
// folder, never a symbolic link. On failure nothing has changed, and the
// result says why: Exists when the name is taken (a folder, or another file
// that is no earlier version), Unreadable when the delivered file is gone,
// cannot be read or changed while it was filed, Unwritable when the object
// folder is no folder or the file cannot be put in place.
FileResult fileIntoObject(const std::filesystem::path& from, const std::filesystem::path& object,
                          const std::string& name, bool processing, const FileIdentity* read = nullptr);

// The filed file after the stem-correction processor has run on it
// (`processed`: it has rewritten the file): it takes the processed name,
// replacing the processed file of an earlier version. A file left as
// delivered replaces the processed file of an earlier version only when it
// holds all of that file's stems. Returns the file's path from then on.
std::filesystem::path settleProcessedFile(const std::filesystem::path& filed, bool processed);

}  // namespace quorvik
