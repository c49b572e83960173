#pragma once
// Writing a file so that a reader sees either the old or the new content,
// never a half-written one, and so that nothing planted in the folder can
// turn the write elsewhere:
// - the new content goes to a temporary file beside the target, created
//   exclusively (O_CREAT|O_EXCL|O_NOFOLLOW) under an unpredictable name
//   "<name>.<tag>-<pid>-<six letters>.tmp";
// - it is flushed to the disk, given the target's mode (a new file gets
//   0666 less the umask), then renamed over the target;
// - a target that is a symbolic link, a folder or another special file is
//   refused: the link is never followed nor replaced;
// - on any failure the temporary file is removed, the target is untouched,
//   and the error names the path and gives the system's reason;
// - a temporary file in flight is removed when the program is ended by
//   SIGINT, SIGTERM or SIGHUP; one left by a killed process is removed by
//   removeStaleTemporaries.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/fileresult.h"

namespace quorvik {

// A failed file write: what() is "<what> <path>: <system's reason>".
class FileWriteError : public std::runtime_error {
 public:
  FileWriteError(const std::string& message, int error) : std::runtime_error(message), error_(error) {}
  int error() const { return error_; }  // errno of the failure, 0 when not a system call's
 private:
  int error_;
};

struct AtomicWriteOptions {
  std::string tag = "part";  // the temporary file's marker: "<name>.<tag>-<pid>-XXXXXX.tmp"
  bool sync = true;          // flush the file and its folder to the disk
};

class AtomicFile {
 public:
  // Creates the temporary file; throws FileWriteError when it cannot, or when
  // the target exists and is not a regular file.
  explicit AtomicFile(std::filesystem::path target, AtomicWriteOptions options = {});
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporaryPath() const { return temp_; }

  // Appends bytes (all of them, going on after partial writes); throws FileWriteError.
  void write(std::string_view bytes);
  void write(std::span<const std::string_view> pieces);
  // A buffered stream onto the file; a failed write sets its badbit and is
  // reported by commit.
  std::ostream& stream();

  // Flushes, syncs, gives the mode and renames over the target; throws
  // FileWriteError (the temporary file is then removed).
  void commit();
  // Removes the temporary file; the target stays as it was.
  void discard() noexcept;

 private:
  struct Stream;
  [[noreturn]] void fail(const std::string& what, int error);
  std::filesystem::path target_;
  std::filesystem::path temp_;
  AtomicWriteOptions options_;
  int fd_ = -1;
  int slot_ = -1;  // place in the registry of temporary files in flight
  bool targetExists_ = false;
  mode_t targetMode_ = 0;
  std::unique_ptr<Stream> stream_;
};

// Writes target with the content given whole, or written by fill; throws
// FileWriteError.
void writeFileAtomically(const std::filesystem::path& target, std::string_view content, AtomicWriteOptions options = {});
void writeFileAtomically(const std::filesystem::path& target, const std::function<void(std::ostream&)>& fill,
                         AtomicWriteOptions options = {});

// Removes the temporary files of target's naming with this tag that a process
// no longer running left behind (only regular files and links, never what
// they point at). Returns how many were removed.
// The same for content given whole, with a write that fails told in the
// result (Unwritable, the reason FileWriteError's "<what> <path>: <system's
// reason>") instead of thrown.
FileResult tryWriteFileAtomically(const std::filesystem::path& target, std::string_view content,
                                  AtomicWriteOptions options = {});

int removeStaleTemporaries(const std::filesystem::path& target, std::string_view tag);

// The first part of a temporary file's name for target and tag:
// "<name>.<tag>-", the name shortened (at a character's start) when the whole
// name would be longer than a folder entry may be.
std::string temporaryNamePrefix(const std::filesystem::path& target, std::string_view tag);

}  // namespace quorvik
