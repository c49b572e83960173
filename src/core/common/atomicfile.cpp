/*
 * Writes a file by filling a temporary file in the target's own folder and renaming it over the
 * target at commit, so readers see either the old content or the complete new one. An AtomicFile
 * is constructed, then filled through write or stream(), then committed; if it is destroyed or a
 * step fails first, the temporary file is removed. While a temporary file exists, its absolute
 * name sits in a fixed slot table that a SIGINT, SIGTERM or SIGHUP handler unlinks. Temporary
 * names carry the creating pid, so removeStaleTemporaries can delete those left by processes that
 * no longer run.
 */
#include "common/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <streambuf>
#include <vector>

namespace fs = std::filesystem;

namespace quorvik {

namespace {

// An error of 0 gives an empty text.
std::string reason(int error) { return error ? std::string(std::strerror(error)) : std::string(); }

// ---- Temporary files in flight, removed when a signal ends the program ----
//
// Fixed slots, so that the handler touches no allocation: a slot is claimed
// (0 -> 1), its path copied, then published (1 -> 2); the handler unlinks
// every published path. A file that finds no free slot is simply not
// covered: the next opening removes it as stale.

constexpr int kSlots = 32;
struct Slot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
Slot g_slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The dispositions found before installation, indexed like kSignals, so onSignal can pass each
// signal on.
struct sigaction g_previous[std::size(kSignals)];

// A slot still in state 1 is skipped because its path may be half copied. The signal then goes to
// the previous handler, in its SA_SIGINFO or plain form, and returns from there. Only a previous
// default action makes it reset to the default and re-raise, so the process ends with that
// signal's usual status.
void onSignal(int sig, siginfo_t* info, void* context) {
  for (Slot& s : g_slots)
    if (s.state.load() == 2) ::unlink(s.path);  // async-signal-safe
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (kSignals[i] != sig) continue;
    const struct sigaction& prev = g_previous[i];
    if (prev.sa_flags & SA_SIGINFO) {
      if (prev.sa_sigaction) prev.sa_sigaction(sig, info, context);
      return;
    }
    if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
      prev.sa_handler(sig);
      return;
    }
  }
  // The default action: end the program as the signal would have.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Runs once per process. A signal the program already ignores keeps being ignored, and a signal
// whose disposition cannot be read is left alone. SA_RESTART lets system calls interrupted by a
// chained handler resume.
void installSignalCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      struct sigaction current{};
      if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
      if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;  // the program ignores it
      g_previous[i] = current;
      struct sigaction mine{};
      mine.sa_sigaction = onSignal;
      mine.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&mine.sa_mask);
      ::sigaction(kSignals[i], &mine, nullptr);
    }
  });
}

// The copy includes the terminating zero, so the path must be shorter than PATH_MAX. A result of
// -1 means the path is too long or all 32 slots are taken.
int registerInFlight(const fs::path& p) {
  installSignalCleanup();
  const std::string& s = p.native();
  if (s.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(g_slots[i].path, s.c_str(), s.size() + 1);
      g_slots[i].state.store(2);
      return i;
    }
  }
  return -1;
}

// Sets the slot back to free for reuse; -1 is ignored.
void unregisterInFlight(int slot) {
  if (slot >= 0) g_slots[slot].state.store(0);
}

// ---- Names ----

constexpr size_t kNameMax = NAME_MAX;  // bytes of one folder entry
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

// Builds six symbols from the 36 letters and digits. If getrandom cannot deliver six bytes at
// once, the bytes come from the steady clock mixed with a counter that advances on each call, so
// two calls in the same tick still differ.
std::string randomLetters() {
  unsigned char raw[6];
  if (::getrandom(raw, sizeof raw, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof raw)) {
    static std::atomic<std::uint64_t> mix{0};
    std::uint64_t v = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (mix.fetch_add(0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull);
    for (auto& c : raw) c = static_cast<unsigned char>(v >> 8 * (&c - raw));
  }
  std::string out;
  for (unsigned char c : raw) out += kLetters[c % kLetters.size()];
  return out;
}

// Length of "<pid>-XXXXXX.tmp" at most: the pid as up to 10 digits.
constexpr size_t kUniqueTail = 10 + 1 + 6 + 4;

// Whether name is "<prefix><digits>-<6 letters>.tmp"; the digits are the pid.
bool parseTemporaryName(std::string_view name, std::string_view prefix, pid_t& pid) {
  // Example: prefix "data.csv.save-" and name "data.csv.save-4711-ab12cd.tmp" leave
  // "4711-ab12cd.tmp". Dropping ".tmp" gives letters "ab12cd" after a '-', then digits "4711", so
  // pid is 4711. The length check ensures that index size-7 exists.
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = name.substr(prefix.size());
  if (rest.size() < 1 + 1 + 6 + 4 || rest.substr(rest.size() - 4) != ".tmp") return false;
  rest.remove_suffix(4);
  std::string_view letters = rest.substr(rest.size() - 6);
  if (rest[rest.size() - 7] != '-') return false;
  for (char c : letters)
    if (kLetters.find(c) == std::string_view::npos) return false;
  std::string_view digits = rest.substr(0, rest.size() - 7);
  if (digits.empty() || digits.size() > 10) return false;
  long long v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // Only a positive pid that fits an int is accepted, so the kill probe addresses one process and
  // never a process group.
  if (v <= 0 || v > INT_MAX) return false;
  pid = static_cast<pid_t>(v);
  return true;
}

// Signal 0 only checks for the process. EPERM means it exists under another user, so it counts as
// running and its file is kept.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// A bare file name has an empty parent; "." gives open and opendir a usable folder.
fs::path folderOf(const fs::path& target) {
  fs::path folder = target.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

// The two bytes are the "." and "-" around the tag. Example: with NAME_MAX 255 and tag "save",
// room is 255-21-4-2 = 228. A 300-byte name is cut to 228 bytes or fewer, so pid, letters and
// ".tmp" still fit one folder entry; "data.csv" becomes "data.csv.save-".
std::string temporaryNamePrefix(const fs::path& target, std::string_view tag) {
  std::string name = target.filename().native();
  const size_t room = kNameMax - kUniqueTail - tag.size() - 2;
  if (name.size() > room) {
    size_t cut = room;
    // Never cut inside a multi-byte character: back off over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name + "." + std::string(tag) + "-";
}

// ---- The buffered stream ----

struct AtomicFile::Stream : std::streambuf {
  // One 1 MiB buffer. The put area spans all of it, and out writes through this streambuf.
  explicit Stream(AtomicFile& f) : file(f), buffer(size_t{1} << 20), out(this) {
    setp(buffer.data(), buffer.data() + buffer.size());
  }
  // Hands the buffered bytes to AtomicFile::write. A failure there has already removed the
  // temporary file; it is kept in error, and every later drain refuses. The put area is reset only
  // after success, so after a failure the stream reports eof and turns bad.
  bool drain() {
    const std::ptrdiff_t n = pptr() - pbase();
    if (n > 0) {
      if (error) return false;
      try {
        file.write(std::string_view(pbase(), static_cast<size_t>(n)));
      } catch (const FileWriteError& e) {
        error = e;
        return false;
      }
    }
    setp(buffer.data(), buffer.data() + buffer.size());
    return true;
  }
  // Called with a full buffer, or with eof to flush only. After draining, c goes first into the
  // emptied buffer.
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  // Copies in pieces that fit the buffer, draining each time it fills. Example: 10 bytes free and
  // 30 arriving gives 10 copied, a drain, then 20 copied. A failed drain returns the count so far,
  // which the ostream treats as a failure.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n) {
      if (pptr() == epptr() && !drain()) return done;
      const std::streamsize take = std::min<std::streamsize>(epptr() - pptr(), n - done);
      std::memcpy(pptr(), s + done, static_cast<size_t>(take));
      pbump(static_cast<int>(take));
      done += take;
    }
    return done;
  }
  int sync() override { return drain() ? 0 : -1; }

  AtomicFile& file;
  std::optional<FileWriteError> error;  // the first failed write, reported by commit
  std::vector<char> buffer;
  std::ostream out;
};

// ---- AtomicFile ----

AtomicFile::AtomicFile(fs::path target, AtomicWriteOptions options)
    : target_(std::move(target)), options_(std::move(options)) {
  // Refuses an empty file name, a symbolic link and anything but a regular file. The existing
  // file's permission bits are kept so commit can give them to the replacement.
  if (target_.filename().empty()) throw FileWriteError("cannot write " + target_.string() + ": no file name", EINVAL);
  struct stat st{};
  if (::lstat(target_.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode))
      throw FileWriteError("cannot write " + target_.string() + ": the name is a symbolic link", ELOOP);
    if (!S_ISREG(st.st_mode)) throw FileWriteError("cannot write " + target_.string() + ": not a regular file", EINVAL);
    targetExists_ = true;
    targetMode_ = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    const int e = errno;
    throw FileWriteError("cannot write " + target_.string() + ": " + reason(e), e);
  }

  const fs::path folder = folderOf(target_);
  // O_EXCL makes an existing name fail with EEXIST, which tries new letters up to 100 times; any
  // other error stops at once. O_NOFOLLOW refuses a symbolic link found under the chosen name.
  const std::string prefix = temporaryNamePrefix(target_, options_.tag) + std::to_string(::getpid()) + "-";
  int lastError = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = folder / (prefix + randomLetters() + ".tmp");
    // 0666 less the umask, as any new file; an existing target's mode is given at commit.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = std::move(candidate);
      // The signal handler unlinks by the absolute name: the working folder may change.
      std::error_code ec;
      const fs::path absolute = fs::absolute(temp_, ec);
      // If the absolute name cannot be formed, the relative one is registered.
      slot_ = registerInFlight(ec ? temp_ : absolute);
      return;
    }
    lastError = errno;
    if (lastError != EEXIST) break;
  }
  throw FileWriteError("cannot create a temporary file beside " + target_.string() + ": " + reason(lastError),
                       lastError);
}

// After a commit, fd_ is -1 and temp_ is empty, so this does nothing.
AtomicFile::~AtomicFile() { discard(); }

// The message is built before discard clears temp_. Afterwards fd_ is -1, so a later commit throws
// EBADF instead of renaming.
void AtomicFile::fail(const std::string& what, int error) {
  const std::string message = what + " " + temp_.string() + ": " + reason(error);
  discard();
  throw FileWriteError(message, error);
}

// Can be called repeatedly: each part is released once and then marked empty.
void AtomicFile::discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    unregisterInFlight(slot_);
    slot_ = -1;
    temp_.clear();
  }
}

void AtomicFile::write(std::string_view bytes) {
  const std::string_view one[] = {bytes};
  write(std::span<const std::string_view>(one));
}

// Sends at most 512 non-empty pieces per writev and handles partial writes. Example: pieces of 5
// and 10 bytes with writev returning 7 finish the first piece, leaving the second starting 2 bytes
// in with 8 to go. EINTR retries, and a return of 0 counts as ENOSPC so the loop cannot spin.
void AtomicFile::write(std::span<const std::string_view> pieces) {
  if (fd_ < 0) throw FileWriteError("cannot write " + target_.string() + ": the file is closed", EBADF);
  std::vector<iovec> batch;
  size_t next = 0;
  while (next < pieces.size()) {
    batch.clear();
    for (; next < pieces.size() && batch.size() < 512; ++next)
      if (!pieces[next].empty()) batch.push_back({const_cast<char*>(pieces[next].data()), pieces[next].size()});
    iovec* v = batch.data();
    int left = static_cast<int>(batch.size());
    while (left > 0) {
      const ssize_t n = ::writev(fd_, v, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot write", errno);
      }
      if (n == 0) fail("cannot write", ENOSPC);
      size_t done = static_cast<size_t>(n);
      while (left > 0 && done >= v->iov_len) {
        done -= v->iov_len;
        ++v;
        --left;
      }
      if (left > 0) {
        v->iov_base = static_cast<char*>(v->iov_base) + done;
        v->iov_len -= done;
      }
    }
  }
}

// Created on first use; its bytes stay in the buffer until a flush or commit drains them.
std::ostream& AtomicFile::stream() {
  if (!stream_) stream_ = std::make_unique<Stream>(*this);
  return stream_->out;
}

// The order is drain, optional fsync, old mode, close, then rename, which replaces the target in
// one step because both names are in the same folder. A bad stream with no recorded write error
// fails with EIO.
void AtomicFile::commit() {
  if (stream_ && (!stream_->drain() || stream_->out.bad())) {
    if (stream_->error) throw *stream_->error;  // the temporary file is already removed
    fail("cannot write", EIO);
  }
  if (fd_ < 0) throw FileWriteError("cannot write " + target_.string() + ": the file is closed", EBADF);
  if (options_.sync && ::fsync(fd_) != 0) fail("cannot write", errno);
  if (targetExists_ && ::fchmod(fd_, targetMode_) != 0) fail("cannot give the mode to", errno);
  // fd_ is set to -1 before fail so discard does not close the descriptor a second time.
  if (::close(fd_) != 0) {
    fd_ = -1;
    fail("cannot close", errno);
  }
  fd_ = -1;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    const std::string message = "cannot rename " + temp_.string() + " to " + target_.string() + ": " + reason(e);
    discard();
    throw FileWriteError(message, e);
  }
  // Once renamed, the temporary name no longer exists: clearing it keeps discard and the signal
  // handler from unlinking that name.
  unregisterInFlight(slot_);
  slot_ = -1;
  temp_.clear();
  if (options_.sync) {
    // The new entry lasts through a power cut only once the folder is synced.
    const int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced is not reported.
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
}

void writeFileAtomically(const fs::path& target, std::string_view content, AtomicWriteOptions options) {
  AtomicFile f(target, std::move(options));
  f.write(content);
  f.commit();
}

void writeFileAtomically(const fs::path& target, const std::function<void(std::ostream&)>& fill,
                         AtomicWriteOptions options) {
  AtomicFile f(target, std::move(options));
  fill(f.stream());
  f.commit();
}

// Only FileWriteError becomes a failed result with status Unwritable.
FileResult tryWriteFileAtomically(const fs::path& target, std::string_view content, AtomicWriteOptions options) {
  try {
    writeFileAtomically(target, content, std::move(options));
  } catch (const FileWriteError& e) {
    return FileResult::failed(FileStatus::Unwritable, e.what());
  }
  return FileResult::ok();
}

// Names are collected first and unlinked only after closedir, so the folder is not changed while
// it is read. Files of this process and of running processes are kept. Only regular files and
// symbolic links are removed, and a symbolic link itself is unlinked rather than what it points
// to. An unreadable folder gives 0.
int removeStaleTemporaries(const fs::path& target, std::string_view tag) {
  const std::string prefix = temporaryNamePrefix(target, tag);
  const fs::path folder = folderOf(target);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    pid_t pid = 0;
    if (!parseTemporaryName(e->d_name, prefix, pid)) continue;
    if (pid == ::getpid() || processRuns(pid)) continue;
    stale.emplace_back(e->d_name);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : stale) {
    const fs::path p = folder / name;
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
    if (::unlink(p.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace quorvik
