/*
 * Allows one watch per monitored folder by holding an exclusive, non-blocking flock on watch.lock
 * in the folder's state folder. acquire first releases any lock this object holds, makes sure the
 * state folder is a real directory, then opens and locks the file. fd_ keeps the descriptor open
 * for as long as the lock should last, and release or the destructor closes it.
 */
#include "monitor/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "monitor/monitoredfolder.h"

namespace quorvik {

namespace fs = std::filesystem;

FileResult ensureStateFolder(const fs::path& monitored, fs::path& stateFolder) {
  stateFolder = monitored / monitorStateFolder;
  std::error_code ec;
  fs::create_directory(stateFolder, ec);
  // symlink_status does not follow links, so a link in the state folder's place fails the
  // directory check.
  fs::file_status st = fs::symlink_status(stateFolder, ec);
  if (ec || !fs::is_directory(st))
    return FileResult::failed(FileStatus::Unwritable,
                              "cannot use " + stateFolder.string() + (ec ? ": " + ec.message() : ": not a folder"));
  return FileResult::ok();
}

FolderLock::~FolderLock() { release(); }

FileResult FolderLock::acquire(const fs::path& monitored) {
  release();
  fs::path state;
  if (FileResult made = ensureStateFolder(monitored, state); !made) return made;
  const fs::path file = state / "watch.lock";
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return FileResult::failed(FileStatus::Unwritable, "cannot open " + file.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved before close, which could overwrite it.
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return FileResult::failed(FileStatus::Exists, "another watch runs on " + monitored.string());
    return FileResult::failed(FileStatus::Unwritable, "cannot lock " + file.string() + ": " + std::strerror(e));
  }
  fd_ = fd;
  return FileResult::ok();
}

void FolderLock::release() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing drops the lock
    fd_ = -1;
  }
}

}  // namespace quorvik
