#pragma once
// What reading or writing one file came to. Bad input (a file that is
// missing, unreadable, not what it must be, or cannot be written) is an
// outcome the user is told about, not an exception: the functions that read
// and write files return a FileResult, and the caller decides what the user
// sees. Exceptions stay for broken contracts (an index out of range, memory
// running out).
//
//   std::string bytes;
//   if (const FileResult read = readRegularFile(path, bytes); !read) {
//     sink.error(read.reason);  // "cannot open ...: No such file or directory"
//     return;
//   }
#include <cstdint>
#include <string>
#include <utility>

namespace quorvik {

enum class FileStatus {
  Ok,
  Unreadable,  // missing, not a plain file, no permission, or a read that failed
  Malformed,   // read, but not what it must be (not XML, cut off, an impossible value)
  Unwritable,  // a file or folder that could not be created, written or renamed into place
  Exists,      // the target exists and is never replaced
};

struct [[nodiscard]] FileResult {
  FileStatus status = FileStatus::Ok;
  // Why it failed, as the user is told it (naming the file where the reason
  // does); empty on success.
  std::string reason;
  std::int64_t byteOffset = -1;  // where in the file it failed; -1 when not known
  std::int64_t stem = -1;        // the stem (counted from 1) it failed at; -1 when not known

  static FileResult ok() { return {}; }
  static FileResult failed(FileStatus status, std::string reason, std::int64_t byteOffset = -1) {
    FileResult r;
    r.status = status;
    r.reason = std::move(reason);
    r.byteOffset = byteOffset;
    return r;
  }

  bool success() const { return status == FileStatus::Ok; }
  explicit operator bool() const { return success(); }
};

}  // namespace quorvik
