#pragma once
// The size limit of the monitored folder: the oldest objects (smallest object
// key) are deleted until the folder is within its size. Only the object
// folders the cataloguing created, directly below the monitored folder, are
// ever deleted, always by their full path, and always one is kept.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvik {

class MessageSink;

// The marker the cataloguing leaves in every object folder it creates.
inline constexpr const char* objectFolderMarker = ".quorvik-object";

struct SizeLimitResult {
  std::uintmax_t totalBefore = 0;
  std::uintmax_t totalAfter = 0;
  std::vector<std::filesystem::path> deleted;  // full paths, in the order deleted
  std::vector<std::string> failures;           // folders that could not be deleted (whole), with why
  struct Kept {
    std::filesystem::path folder;
    std::string holds;  // the first names of what the program did not write
  };
  std::vector<Kept> kept;  // objects whose files went but whose folder a user's files keep
};

// Whether an entry of an object folder is one the program itself writes
// there: production files (delivered, processed, converted), the report and
// its page, the exports (the Forestand folder, shapefile folders, the text
// exports), the remembered layer paths, the cataloguing's marker and a
// temporary file of a write cut off. Links never are.
bool isProgramEntry(const std::filesystem::path& entry);

// The object key of an object folder's name: the integer after its last "_"
// (at most 25 characters); nothing when there is none.
std::optional<long long> objectKeyOfName(const std::string& name);

// Whether an entry directly below the monitored folder is an object folder:
// a real folder (no link) whose name ends in "_" and an integer and that holds
// the cataloguing's marker, has the cataloguing's name form ("VO" + contract
// + "_" + yyyy-mm-dd + "_" + key, or "_" + date + "_" + key) or, made by the
// user for the new-object command ("4711_3"), holds production files.
bool isCataloguedObjectFolder(const std::filesystem::path& folder);

// Sums the sizes of every file below `folder`; while the total exceeds
// limitBytes and more than one catalogued object folder remains, deletes the
// one with the smallest key (the first by name on ties) by its full path. An
// object folder that holds anything the program did not write (a user's
// photos) loses only what the program wrote and stays, with a message. A
// folder counts as freed only for what is gone from the disk. Folders at any
// other depth and folders of other names are counted but never deleted.
// `remove` deletes one folder with everything in it (by default
// std::filesystem::remove_all); what it leaves counts as not freed.
SizeLimitResult enforceSizeLimit(const std::filesystem::path& folder, std::uintmax_t limitBytes,
                                 MessageSink* sink = nullptr,
                                 const std::function<void(const std::filesystem::path&)>& remove = {});

}  // namespace quorvik
