#pragma once
// The map layers an object opened from the monitored folder remembers: the
// path of its map image, its boundaries and its laser data, each in a small
// text file in the object's folder ("kartbild.txt", "granser.txt",
// "laserdata.txt"), written as UTF-16 with a byte-order mark and read with
// byte-order detection. The text file comes from the folder and is
// untrusted: a file that is not one readable path is reported and loads
// nothing.
#include <filesystem>
#include <string>

namespace quorvik {

enum class TRememberedLayer { MapImage, Boundaries, LaserData };

// "kartbild.txt", "granser.txt", "laserdata.txt".
const char* rememberedFileName(TRememberedLayer layer);

struct TRememberedPath {
  enum Status {
    None,        // no folder, or no text file: nothing to reload
    Found,       // `path` exists
    Gone,        // `path` no longer exists (the caller shows its message and forgets it)
    Unreadable,  // the text file holds no readable path; `reason` names the file and why
  };
  Status status = None;
  std::filesystem::path path;
  std::string reason;
};

// The path remembered for `layer` in `objectFolder` (empty folder: None).
// A relative path is taken from the object's folder.
TRememberedPath readRememberedPath(const std::filesystem::path& objectFolder, TRememberedLayer layer);

// Remembers `layerPath` (made absolute) for `layer` in `objectFolder`,
// through a temporary file and a rename. Returns the failure, naming the
// file and the reason; empty when written or when there is no folder.
std::string writeRememberedPath(const std::filesystem::path& objectFolder, TRememberedLayer layer,
                                const std::filesystem::path& layerPath);

// Deletes the text file of `layer` (the remembered file is gone).
void forgetRememberedPath(const std::filesystem::path& objectFolder, TRememberedLayer layer);

// The text of a remembered path's file: byte-order mark FF FE, the path in
// UTF-16 little-endian, CR LF.
std::string rememberedPathText(const std::string& utf8Path);
// The first line of a text file's bytes, with its byte order detected
// (UTF-16 LE or BE by their mark, UTF-8 with or without one); false when
// the bytes are no valid text of that kind or hold a NUL character.
bool decodeRememberedText(const std::string& bytes, std::string& utf8Line);

}  // namespace quorvik
