#pragma once
// One monitoring per folder: an exclusive lock (flock) on a file in the
// monitored folder's state folder. The system drops the lock when the holder
// ends in any way, so a crashed process leaves nothing stale behind.
#include <filesystem>
#include <string>

#include "common/fileresult.h"

namespace quorvik {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the monitored folder. Exists when another process
  // holds it; Unwritable when the state folder or the lock file cannot be
  // made or locked.
  FileResult acquire(const std::filesystem::path& monitored);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The monitoring's own folder inside the monitored folder, created when
// missing; Unwritable with the reason when it cannot be made or is not a
// real folder (a link is refused).
FileResult ensureStateFolder(const std::filesystem::path& monitored, std::filesystem::path& stateFolder);

}  // namespace quorvik
