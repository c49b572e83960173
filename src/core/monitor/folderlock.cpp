#include "monitor/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "monitor/monitoredfolder.h"

namespace quorvik {

namespace fs = std::filesystem;

bool ensureStateFolder(const fs::path& monitored, fs::path& stateFolder, std::string& error) {
  stateFolder = monitored / monitorStateFolder;
  std::error_code ec;
  fs::create_directory(stateFolder, ec);
  fs::file_status st = fs::symlink_status(stateFolder, ec);
  if (ec || !fs::is_directory(st)) {
    error = "cannot use " + stateFolder.string() + (ec ? ": " + ec.message() : ": not a folder");
    return false;
  }
  return true;
}

FolderLock::~FolderLock() { release(); }

bool FolderLock::acquire(const fs::path& monitored, std::string& error) {
  release();
  fs::path state;
  if (!ensureStateFolder(monitored, state, error)) return false;
  const fs::path file = state / "watch.lock";
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    error = e == EWOULDBLOCK ? "another watch runs on " + monitored.string()
                             : "cannot lock " + file.string() + ": " + std::strerror(e);
    return false;
  }
  fd_ = fd;
  return true;
}

void FolderLock::release() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing drops the lock
    fd_ = -1;
  }
}

}  // namespace quorvik
