/*
 * Opens a file from outside for reading, and only after checking what the opened descriptor really
 * is; then reads it whole within a size bound. open refuses folders, FIFOs, devices, sockets and
 * files over the bound, and also a final symbolic link when asked to. It records the file's
 * identity. readAll then reads with pread from offset 0, so it can be called again and the
 * descriptor's offset never moves. readRegularFile joins the two for a one-shot read, and the
 * destructor closes the descriptor.
 */
#include "common/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvik {

namespace fs = std::filesystem;

namespace {

FileIdentity identityFrom(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = static_cast<std::uintmax_t>(st.st_size);
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
  id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace

bool identityOf(const fs::path& path, FileIdentity& id) {
  struct stat st{};
  // lstat does not follow a final symbolic link, so a link yields its own identity.
  if (::lstat(path.c_str(), &st) != 0) return false;
  id = identityFrom(st);
  return true;
}

RegularFile& RegularFile::operator=(RegularFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    id_ = o.id_;
    maxBytes_ = o.maxBytes_;
    path_ = std::move(o.path_);
    // The source no longer owns the descriptor, so its destructor will not close it.
    o.fd_ = -1;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileResult RegularFile::open(const fs::path& path, bool followLinks, std::uintmax_t maxBytes) {
  // A reused object drops its old file first and stays closed on any failure below; path_ is
  // already set so readAll can name the file.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_ = path;
  // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    // O_NOFOLLOW makes opening a final symbolic link fail with ELOOP, which is reported as a link.
    if (!followLinks && errno == ELOOP)
      return FileResult::failed(FileStatus::Unreadable, path.string() + " is a symbolic link, not a production file");
    return FileResult::failed(FileStatus::Unreadable, "cannot open " + path.string() + ": " + std::strerror(errno));
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    // errno is saved because close may change it.
    const int e = errno;
    ::close(fd);
    return FileResult::failed(FileStatus::Unreadable, "cannot read " + path.string() + ": " + std::strerror(e));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return FileResult::failed(FileStatus::Unreadable, path.string() + " is a folder, not a file");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileResult::failed(FileStatus::Unreadable, path.string() + " is not a regular file (a FIFO, a device or a socket)");
  }
  // The bound applies to the size at opening; readAll checks any growth since then.
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return FileResult::failed(FileStatus::Malformed, path.string() + " is too large (" + std::to_string(st.st_size) + " bytes; at most " +
            std::to_string(maxBytes) + ")");
  }
  // Reads of a plain file never wait: the flag is taken off again all the same.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  id_ = identityFrom(st);
  maxBytes_ = maxBytes;
  return FileResult::ok();
}

FileResult RegularFile::readAll(std::string& bytes) const {
  bytes.clear();
  if (fd_ < 0) {
    return FileResult::failed(FileStatus::Unreadable, "cannot read " + path_.string() + ": not open");
  }
  // Room for the size the file had when it was opened; a file that grew
  // since is read on to its end, within its bound.
  bytes.resize(static_cast<std::size_t>(id_.size));
  std::size_t done = 0;
  for (;;) {
    // The buffer is full, so a probe read finds out whether the file grew. Opened at 10 bytes and
    // now 15: the first read fills 10, the probe appends 5, and the next probe returns 0.
    if (done == bytes.size()) {
      char probe[65536];
      const ssize_t n = ::pread(fd_, probe, sizeof probe, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        bytes.clear();
        return FileResult::failed(FileStatus::Unreadable, "cannot read " + path_.string() + ": " + std::strerror(errno));
      }
      if (n == 0) break;
      // Growth past the bound fails rather than returning a cut-off file.
      if (done + static_cast<std::size_t>(n) > maxBytes_) {
        bytes.clear();
        return FileResult::failed(FileStatus::Malformed, path_.string() + " is too large (more than " + std::to_string(maxBytes_) + " bytes)");
      }
      bytes.append(probe, static_cast<std::size_t>(n));
      done += static_cast<std::size_t>(n);
      continue;
    }
    const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.clear();
      return FileResult::failed(FileStatus::Unreadable, "cannot read " + path_.string() + ": " + std::strerror(errno));
    }
    if (n == 0) break;  // the file shrank
    done += static_cast<std::size_t>(n);
  }
  // Opened at 10 bytes and now 6: reads stop at 6 and the string is cut to that length.
  bytes.resize(done);
  return FileResult::ok();
}

FileResult readRegularFile(const fs::path& path, std::string& bytes, std::uintmax_t maxBytes, bool followLinks) {
  RegularFile f;
  if (FileResult opened = f.open(path, followLinks, maxBytes); !opened) return opened;
  return f.readAll(bytes);
}

}  // namespace quorvik
