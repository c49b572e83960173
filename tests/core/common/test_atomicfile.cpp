// Writing a file through a temporary file and a rename: the target is either
// the old or the new content, nothing planted in the folder turns the write
// elsewhere, and every failure names its reason and leaves no temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/atomicfile.h"

namespace fs = std::filesystem;

namespace quorvik {
namespace {

// A fresh folder for each test, named by process id and test name so that runs do not share one.
// It is emptied first in case an earlier run left it behind. The destructor uses the error_code
// form of remove_all so that it never throws.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("quorvik_atomic_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Every entry of the folder, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // directory_iterator gives no fixed order, so the names are sorted to make comparisons with
    // expected lists stable.
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& text) {
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // next line runs.
  std::ofstream(p, std::ios::binary) << text;
}

mode_t modeOf(const fs::path& p) {
  struct stat st{};
  // lstat rather than stat, so a link reports its own mode and not its target's. Masking with
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
  EXPECT_EQ(::lstat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(AtomicFile, ReplacesContentAndKeepsTheTargetsMode) {
  const mode_t modes[] = {0600, 0640, 0644, 0660, 0755};
  for (mode_t mode : modes) {
    TempDir dir;
    const fs::path target = dir.path / "a.xml";
    // The old content is longer than the new, so any tail left from writing in place would show up
    // in the comparison.
    put(target, "old content that is longer than the new one");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    writeFileAtomically(target, std::string_view("new"));
    // std::oct prints the mode in octal in a failure message.
    EXPECT_EQ(slurp(target), "new") << std::oct << mode;
    EXPECT_EQ(modeOf(target), mode) << std::oct << mode;
    // Only the target remains, so no temporary file is left after the rename.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.xml"});
  }
}

TEST(AtomicFile, NewFileGetsTheUmasksMode) {
  TempDir dir;
  // umask returns the previous mask, which is put back right after the write. With mask 027 a new
  // file gets 0666 & ~027 = 0640.
  const mode_t old = ::umask(027);
  writeFileAtomically(dir.path / "n.txt", [](std::ostream& out) { out << "line\n"; });
  ::umask(old);
  EXPECT_EQ(slurp(dir.path / "n.txt"), "line\n");
  EXPECT_EQ(modeOf(dir.path / "n.txt"), mode_t{0640});
}

TEST(AtomicFile, RefusesATargetThatIsNotARegularFile) {
  struct Case {
    const char* what;
    // A plain function pointer; the capture-free lambdas below convert to it.
    void (*make)(const fs::path& target, const fs::path& elsewhere);
  };
  const Case cases[] = {
      {"link to a file", [](const fs::path& t, const fs::path& e) { fs::create_symlink(e, t); }},
      {"dangling link", [](const fs::path& t, const fs::path& e) { fs::create_symlink(e.string() + ".none", t); }},
      {"folder", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }},
      {"fifo", [](const fs::path& t, const fs::path&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path elsewhere = dir.path / "precious.txt";
    put(elsewhere, "precious");
    const fs::path target = dir.path / "out.xml";
    c.make(target, elsewhere);
    // The listing taken before the write must match the one after it, so no temporary file is left
    // and the planted entry stays.
    const auto before = dir.entries();
    try {
      writeFileAtomically(target, std::string_view("hostile"));
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const FileWriteError& e) {
      // Each refusal must name the target's path in its message.
      EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_EQ(slurp(elsewhere), "precious") << c.what;
    EXPECT_EQ(dir.entries(), before) << c.what;
  }
}

TEST(AtomicFile, FailuresNameTheReasonAndLeaveNothingBehind) {
  TempDir dir;
  // A folder that does not exist.
  try {
    writeFileAtomically(dir.path / "none" / "x.xml", std::string_view("x"));
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    // error() carries the errno of the failed step, here ENOENT for the missing folder.
    EXPECT_EQ(e.error(), ENOENT);
  }

  // A write that the system refuses half-way (the file size limit stands in
  // for a full disk), both whole and through the stream, and a writer that fails.
  const fs::path target = dir.path / "x.xml";
  put(target, "old");
  struct rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ makes a write past the size limit fail with EFBIG ("File too large") instead
  // of ending the process.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // A 4096-byte limit; the 100000-byte text below is far past it.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(100000, 'b');
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string reason;
  };
  const Case cases[] = {
      {"whole", [&] { writeFileAtomically(target, std::string_view(big)); }, "File too large"},
      {"stream", [&] { writeFileAtomically(target, [&](std::ostream& o) { o << big << big; }); }, "File too large"},
      {"writer", [&] { writeFileAtomically(target, [](std::ostream&) { throw FileWriteError("no data", 0); }); },
       "no data"},
  };
  for (const Case& c : cases) {
    try {
      c.write();
      ADD_FAILURE() << c.what << ": reported success";
    } catch (const FileWriteError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
    }
    // After each failure the old content is still in place and only the target is in the folder.
    EXPECT_EQ(slurp(target), "old") << c.what;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"x.xml"}) << c.what;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
}

// The form that returns its failure: the same write, the same reason as the
// thrown one, and the target untouched.
TEST(AtomicFile, TheResultFormTellsWhatTheThrowingFormThrows) {
  TempDir dir;
  const fs::path target = dir.path / "x.xml";
  // The result form converts to true on success.
  ASSERT_TRUE(tryWriteFileAtomically(target, "new"));
  EXPECT_EQ(slurp(target), "new");
  fs::create_directory(dir.path / "folder");
  // One target in a missing folder and one that is a folder. Both are refused.
  const fs::path refused[] = {dir.path / "none" / "x.xml", dir.path / "folder"};
  for (const fs::path& t : refused) {
    std::string thrown;
    try {
      writeFileAtomically(t, std::string_view("x"));
    } catch (const FileWriteError& e) {
      thrown = e.what();
    }
    ASSERT_FALSE(thrown.empty()) << t;
    const FileResult written = tryWriteFileAtomically(t, "x");
    // The result form reports Unwritable with exactly the text the throwing form put in what().
    EXPECT_EQ(written.status, FileStatus::Unwritable) << t;
    EXPECT_EQ(written.reason, thrown);
  }
  // The refused writes leave only the planted folder and the earlier file.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "x.xml"}));
  EXPECT_EQ(slurp(target), "new");
}

TEST(AtomicFile, ANameAtTheLimitStillGetsATemporaryFile) {
  TempDir dir;
  // 250 bytes of name, with two-byte characters so that the shortening must
  // not cut one in half.
  std::string name = "a";
  while (name.size() + 2 <= 246) name += "\xC3\xA5";
  name += ".hpr";
  // The target itself must be a legal name, so only the temporary name's length is under test.
  ASSERT_LE(name.size(), size_t{NAME_MAX});
  const fs::path target = dir.path / name;
  put(target, "old");
  AtomicFile f(target, {.tag = "kestrom"});
  const std::string temp = f.temporaryPath().filename().string();
  EXPECT_LE(temp.size(), size_t{NAME_MAX});
  // rfind with position 0 matches only at the start, so the temporary name must begin with the
  // prefix.
  EXPECT_EQ(temp.rfind(temporaryNamePrefix(target, "kestrom"), 0), 0u);
  // The byte eleventh from the end of the prefix must not be a UTF-8 continuation byte (10xxxxxx),
  // so the shortened name does not start inside a character there.
  EXPECT_NE(static_cast<unsigned char>(temporaryNamePrefix(target, "kestrom").end()[-11]) & 0xC0, 0x80u);
  f.write("new");
  // commit moves the written content onto the target.
  f.commit();
  EXPECT_EQ(slurp(target), "new");
}

TEST(AtomicFile, StaleTemporariesOfEndedProcessesAreRemoved) {
  TempDir dir;
  const fs::path target = dir.path / "in.hpr";
  put(target, "doc");
  put(dir.path / "elsewhere.txt", "keep");
  const std::string prefix = temporaryNamePrefix(target, "kestrom");
  const std::string gone = std::to_string(INT_MAX - 7);  // no such process
  struct Case {
    std::string name;
    bool link;
    bool removed;
  };
  // Only the first two names are removed. They carry this tag, this target, an ended process's id
  // and a six-character suffix. The other names are kept because the process is still running, the
  // suffix is one character short, or the tag or file differs.
  const std::vector<Case> cases = {
      {prefix + gone + "-abc123.tmp", false, true},
      {prefix + gone + "-zzzzzz.tmp", true, true},  // a link: the link goes, never its target
      {prefix + std::to_string(::getpid()) + "-abc123.tmp", false, false},  // this process's own
      {prefix + "1-abc123.tmp", false, false},                               // a running process
      {prefix + gone + "-abc12.tmp", false, false},                          // not our naming
      {"in.hpr.part-" + gone + "-abc123.tmp", false, false},                 // another tag
      {"other.hpr.kestrom-" + gone + "-abc123.tmp", false, false},           // another file
  };
  for (const Case& c : cases) {
    if (c.link)
      fs::create_symlink(dir.path / "elsewhere.txt", dir.path / c.name);
    else
      put(dir.path / c.name, "partial");
  }
  // The returned count equals the two removed entries.
  EXPECT_EQ(removeStaleTemporaries(target, "kestrom"), 2);
  for (const Case& c : cases)
    EXPECT_EQ(!fs::is_symlink(dir.path / c.name) && !fs::exists(dir.path / c.name), c.removed) << c.name;
  // Removing the link must leave the file it points to untouched.
  EXPECT_EQ(slurp(dir.path / "elsewhere.txt"), "keep");
}

TEST(AtomicFile, ASignalEndingTheProgramRemovesTheTemporaryFile) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int sig : signals) {
    TempDir dir;
    const fs::path target = dir.path / "in.hpr";
    put(target, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child holds a half-written temporary file when it raises the signal.
    if (child == 0) {
      AtomicFile f(target, {.tag = "kestrom"});
      f.write("half of the");
      ::raise(sig);
      ::_exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must end by the signal itself rather than by _exit(0). WTERMSIG then confirms it
    // was that signal.
    EXPECT_TRUE(WIFSIGNALED(status)) << sig;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    EXPECT_EQ(slurp(target), "old");
    // Only the target is left, so the temporary file was removed before the process ended, and the
    // old content stays.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.hpr"}) << sig;
  }
}

}  // namespace
}  // namespace quorvik
