/*
 * Creates files and moves them into place without ever replacing an existing name. The content
 * goes to a uniquely named temporary file beside the target and is flushed and closed. It is then
 * renamed with a no-replace rename, which falls back to a hard link where renameat2 is not
 * available. moveNoReplace renames directly within one file system and copies through writeNewFile
 * across file systems. Two helpers compare files byte for byte and lower-case an extension.
 */
#include "common/safewrite.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>
#include <algorithm>

#include "common/regularfile.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

std::string errnoText() { return std::strerror(errno); }

// A rename that fails with EEXIST instead of replacing the target.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef SYS_renameat2
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) == 0)
    return true;
  // EINVAL or ENOSYS means this rename is not supported there, so the link fallback is tried; any
  // other error, EEXIST among them, is left in errno for the caller.
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // file systems without renameat2: a hard link fails when the name exists
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Creates a temporary file beside target and writes content into it.
FileResult writeTemp(const fs::path& target, std::string_view content, fs::path& temp) {
  std::random_device rd;
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  for (int attempt = 0; attempt < 20; ++attempt) {
    // For target plots/a.hpr the name is like plots/.a.hpr.12345.tmp. It sits in the same folder
    // so the final rename stays on one file system.
    temp = folder / ("." + target.filename().string() + "." + std::to_string(rd()) + ".tmp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // O_EXCL refuses a name that is already taken, so another random number is tried, up to 20
      // times.
      if (errno == EEXIST) continue;
      return FileResult::failed(FileStatus::Unwritable, "cannot create " + temp.string() + ": " + errnoText());
    }
    const char* p = content.data();
    std::size_t left = content.size();
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
    // interrupted call is retried, and any other error removes the partly written temporary file.
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        FileResult failed = FileResult::failed(FileStatus::Unwritable, "cannot write " + temp.string() + ": " + errnoText());
        ::close(fd);
        ::unlink(temp.c_str());
        return failed;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    // The descriptor is closed whether or not the flush succeeds.
    const bool synced = ::fsync(fd) == 0;
    // Read before close, which may change errno; it is reported only when fsync failed.
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
      if (!synced) errno = syncError;
      FileResult failed = FileResult::failed(FileStatus::Unwritable, "cannot write " + temp.string() + ": " + errnoText());
      ::unlink(temp.c_str());
      return failed;
    }
    return FileResult::ok();
  }
  return FileResult::failed(FileStatus::Unwritable, "cannot create a temporary file beside " + target.string());
}

}  // namespace

FileResult writeNewFile(const fs::path& target, std::string_view content) {
  std::error_code ec;
  // An early check so that an existing target fails before anything is written; the no-replace
  // rename still catches a target that appears in the meantime.
  if (fs::exists(fs::symlink_status(target, ec)))
    return FileResult::failed(FileStatus::Exists, target.string() + " already exists");
  fs::path temp;
  if (FileResult written = writeTemp(target, content, temp); !written) return written;
  if (!renameNoReplace(temp, target)) {
    // errno still holds the error of the failed rename or link here.
    FileResult failed = errno == EEXIST ? FileResult::failed(FileStatus::Exists, target.string() + " already exists")
                                        : FileResult::failed(FileStatus::Unwritable,
                                                             "cannot rename to " + target.string() + ": " + errnoText());
    ::unlink(temp.c_str());
    return failed;
  }
  return FileResult::ok();
}

FileResult moveNoReplace(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return FileResult::failed(FileStatus::Exists, to.string() + " already exists");
  if (renameNoReplace(from, to)) return FileResult::ok();
  // EXDEV means the source and target are on different file systems; only that case is handled by
  // copying.
  if (errno != EXDEV)
    return FileResult::failed(FileStatus::Unwritable,
                              "cannot move " + from.string() + " to " + to.string() + ": " + errnoText());
  std::string content;
  // Links are not followed, so a symbolic link as the source is refused; no size bound applies.
  if (FileResult read = readRegularFile(from, content, UINTMAX_MAX, false); !read) return read;
  if (FileResult written = writeNewFile(to, content); !written) return written;
  fs::remove(from, ec);
  return FileResult::ok();
}

std::string lowerExtension(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
  // which is undefined.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool sameFileBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  RegularFile fa, fb;
  if (!fa.open(a) || !fb.open(b)) return false;
  if (fa.identity().size != fb.identity().size) return false;
  std::vector<char> ba(65536), bb(65536);
  off_t at = 0;
  for (;;) {
    const ssize_t na = ::pread(fa.fd(), ba.data(), ba.size(), at);
    const ssize_t nb = ::pread(fb.fd(), bb.data(), bb.size(), at);
    // Both files are read at the same offset in 64 KiB blocks. A 100000-byte pair takes reads of
    // 65536, then 34464, then 0, which returns true.
    if (na < 0 || nb < 0 || na != nb) return false;
    if (na == 0) return true;
    if (!std::equal(ba.begin(), ba.begin() + na, bb.begin())) return false;
    at += na;
  }
}

}  // namespace quorvik
