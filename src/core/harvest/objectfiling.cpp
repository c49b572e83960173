#include "harvest/objectfiling.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "common/atomicfile.h"
#include "common/language.h"
#include "common/regularfile.h"
#include "common/safewrite.h"
#include "harvest/chunks.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

std::string otherFileOfTheName(const fs::path& object) {
  return sel("en annan fil med samma namn finns redan i ", "another file of this name lies in ",
             "en annen fil med samme navn finnes allerede i ", "another file of this name lies in ",
             "another file of this name lies in ") +
         object.string();
}

// Whether `earlier`, when it is a production file, is an earlier version of `later`.
bool laterVersionOf(const fs::path& later, const fs::path& earlier, const fs::file_status& st) {
  return !fs::is_regular_file(st) || lowerExtension(earlier) != ".hpr" || holdsEveryStemOf(later, earlier);
}

}  // namespace

fs::path processedName(const fs::path& hpr) {
  fs::path p = hpr;
  p.replace_extension();
  return fs::path(p.string() + "_Kestrom.hpr");
}

namespace {

std::string changedWhileFiled(const fs::path& from) {
  return sel("filen ändrades medan den flyttades och prövas igen: ", "the file changed while it was filed and is tried again: ",
             "filen ble endret mens den ble flyttet og prøves igjen: ",
             "the file changed while it was filed and is tried again: ",
             "the file changed while it was filed and is tried again: ") +
         from.string();
}

// A private name in the object folder for the file on its way in.
fs::path incomingName(const fs::path& object, const std::string& name) {
  static unsigned counter = 0;
  return object / ("." + name + ".filing-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp");
}

// The filing process named in a private name ("<pid>" of ".<name>.filing-<pid>-<n>.tmp"); 0 when
// the name is no such name.
pid_t filingProcessOf(const std::string& entry) {
  const std::size_t at = entry.rfind(".filing-");
  if (entry.empty() || entry[0] != '.' || at == std::string::npos || !entry.ends_with(".tmp")) return 0;
  const std::string rest = entry.substr(at + 8, entry.size() - at - 8 - 4);
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return 0;
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (i != dash && (rest[i] < '0' || rest[i] > '9')) return 0;
  if (dash > 9) return 0;
  return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}

// A filing killed between binding the delivery to its private name and the
// rename leaves that private name behind. It is removed once the process
// that made it is gone, and only while the file has another name (the
// delivery, which is filed again): the last name of a file is never removed.
void removeStaleIncoming(const fs::path& object) {
  std::error_code ec;
  for (fs::directory_iterator it(object, ec), end; !ec && it != end; it.increment(ec)) {
    const pid_t pid = filingProcessOf(it->path().filename().string());
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running, or not ours to judge
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) ::unlink(it->path().c_str());
  }
}

// Removes the delivered name once its file is filed, unless another file has
// taken the name meanwhile (a new delivery, which then waits for the next look).
void removeDelivered(const fs::path& from, const FileIdentity& filed) {
  FileIdentity now;
  if (identityOf(from, now) && now.sameFile(filed)) ::unlink(from.c_str());
}

}  // namespace

FileResult fileIntoObject(const fs::path& from, const fs::path& object, const std::string& name, bool processing,
                          const FileIdentity* read) {
  // The object folder must be a folder of its own, never a link to one
  // elsewhere: nothing is filed through a link.
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(object, ec)))
    return FileResult::failed(FileStatus::Unwritable,
                              object.string() + " is not a folder (a symbolic link is never followed)");
  removeStaleIncoming(object);
  FileIdentity expected;
  if (read) {
    expected = *read;
  } else if (!identityOf(from, expected)) {
    return FileResult::failed(FileStatus::Unreadable, "cannot find " + from.string());
  }
  const fs::path to = object / name;
  const fs::file_status st = fs::symlink_status(to, ec);
  if (fs::exists(st)) {
    if (fs::is_directory(st)) return FileResult::failed(FileStatus::Exists, to.string() + " is a folder");
    if (fs::is_regular_file(st) && sameFileBytes(from, to)) {
      // the same file is there already (delivered again, or filed before a crash)
      fs::remove(from, ec);
      if (ec) return FileResult::failed(FileStatus::Unwritable, "cannot remove " + from.string() + ": " + ec.message());
      return FileResult::ok();
    }
  }
  const fs::path processed = processedName(to);
  const fs::file_status processedSt = fs::symlink_status(processed, ec);
  if (!laterVersionOf(from, to, st) ||
      (processing && fs::exists(processedSt) && !laterVersionOf(from, processed, processedSt))) {
    // not a later version of the filed file: two machines' files of one name
    return FileResult::failed(FileStatus::Exists, otherFileOfTheName(object));
  }
  // The delivered file is first bound to a private name in the object folder
  // (a hard link names the file itself, not whatever takes its name later),
  // and it is filed only when that is the very file whose facts were read: a
  // delivery replaced under the same name meanwhile waits for the next look.
  const fs::path incoming = incomingName(object, name);
  if (::link(from.c_str(), incoming.c_str()) == 0) {
    FileIdentity linked;
    if (!identityOf(incoming, linked) || !(linked == expected)) {
      ::unlink(incoming.c_str());
      return FileResult::failed(FileStatus::Unreadable, changedWhileFiled(from));
    }
    if (::rename(incoming.c_str(), to.c_str()) != 0) {
      FileResult failed = FileResult::failed(
          FileStatus::Unwritable, "cannot move " + from.string() + " to " + to.string() + ": " + std::strerror(errno));
      ::unlink(incoming.c_str());
      return failed;
    }
    removeDelivered(from, expected);
    return FileResult::ok();
  }
  if (errno == ENOENT) return FileResult::failed(FileStatus::Unreadable, "cannot find " + from.string());
  // Another file system, or one without hard links: the file is copied from
  // the very file opened (checked against what was read), synced and renamed
  // into place; then the delivered name goes.
  RegularFile in;
  if (FileResult opened = in.open(from, false); !opened) return opened;
  if (!(in.identity() == expected)) return FileResult::failed(FileStatus::Unreadable, changedWhileFiled(from));
  std::string bytes;
  if (FileResult bytesRead = in.readAll(bytes); !bytesRead) return bytesRead;
  try {
    writeFileAtomically(to, bytes);
  } catch (const std::exception& e) {
    return FileResult::failed(FileStatus::Unwritable, e.what());
  }
  removeDelivered(from, expected);
  return FileResult::ok();
}

fs::path settleProcessedFile(const fs::path& filed, bool processed) {
  const fs::path name = processedName(filed);
  std::error_code ec;
  if (processed) {
    fs::rename(filed, name, ec);  // replaces an earlier version's processed file
    if (!ec) return name;
  }
  if (fs::is_regular_file(fs::symlink_status(name, ec)) && holdsEveryStemOf(filed, name)) {
    // the processed file of an earlier version: the new one holds its stems
    fs::remove(name, ec);
  }
  return filed;
}

}  // namespace quorvik
