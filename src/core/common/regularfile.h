#pragma once
// Opening a file that came from outside for reading. A production file, an
// inventory or a remembered path is read only when it is a plain file: it is
// opened without waiting (a FIFO named like a production file would block the
// reader for good) and the opened descriptor is checked, so a FIFO, a device
// or a folder swapped in between a listing and the opening is refused too.
// A size bound keeps a file that claims to be a text document from taking
// all memory.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/fileresult.h"

namespace quorvik {

// What identifies one file on the disk, whatever its name: a file replaced
// under the same name has another identity.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::uintmax_t size = 0;
  long long mtimeNs = 0;
  bool sameFile(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what the name points at now (the name itself when it is a
// symbolic link); false when there is nothing.
bool identityOf(const std::filesystem::path& path, FileIdentity& id);

// A plain file open for reading; closed when it goes.
class RegularFile {
 public:
  RegularFile() = default;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  RegularFile(RegularFile&& o) noexcept : fd_(o.fd_), id_(o.id_), maxBytes_(o.maxBytes_), path_(std::move(o.path_)) { o.fd_ = -1; }
  RegularFile& operator=(RegularFile&& o) noexcept;
  ~RegularFile();

  // Opens `path` (a symbolic link is followed unless `followLinks` is false)
  // when it is a plain file of at most `maxBytes` bytes; false with the
  // reason, naming the file, in the result.
  FileResult open(const std::filesystem::path& path, bool followLinks = true, std::uintmax_t maxBytes = UINTMAX_MAX);

  int fd() const { return fd_; }
  const FileIdentity& identity() const { return id_; }

  // Reads the whole file from its start; the reason when it cannot.
  FileResult readAll(std::string& bytes) const;

 private:
  int fd_ = -1;
  FileIdentity id_;
  std::uintmax_t maxBytes_ = UINTMAX_MAX;
  std::filesystem::path path_;
};

// Reads a whole plain file (see RegularFile::open).
FileResult readRegularFile(const std::filesystem::path& path, std::string& bytes, std::uintmax_t maxBytes = UINTMAX_MAX,
                           bool followLinks = true);

}  // namespace quorvik
