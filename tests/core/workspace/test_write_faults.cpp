// Faults while files are written: the file system full (a file size limit in
// a child process), the folder read-only, and the process killed at random
// moments. For every writer that replaces or moves the user's files, the
// originals are complete and unchanged afterwards (or replaced by the whole
// new content), and no half-written file is left under a final name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/messagesink.h"
#include "export/forestand/forestandparser2.h"
#include "export/ogi/ogiexport.h"
#include "export/text/textexports.h"
#include "harvest/chunks.h"
#include "harvest/hprreader.h"
#include "harvest/hprwriter.h"
#include "harvest/sortfolder.h"
#include "platform/kestromsettings.h"
#include "platform/priconverter.h"
#include "platform/stemcorrection.h"
#include "settings/settingsdocument.h"
#include "core/hpr_fixture.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using typedefsReadHpr::THprData;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below a folder: path -> bytes.
std::map<fs::path, std::string> filesBelow(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[e.path()] = readAll(e.path());
  return files;
}

// The temporary files of the writers carry ".tmp" at the end of their names.
bool isTemporary(const fs::path& p) { return p.extension() == ".tmp"; }

// An aggregated document of n stems of one object.
std::string aggregated(int n, const std::string& contract, int objectKey) {
  testing::TestDocument t;
  t.stems = n;
  t.contract = contract;
  t.objectKey = objectKey;
  t.modificationTime = "2024-05-01T10:00:00+03:00";
  return testing::productionDocument(t);
}

// One writer under test: `setup` puts the user's files into a fresh folder,
// `run` is the write (it may throw or report failure), `verify` checks the
// folder after any fault against the files setup put there.
struct Writer {
  const char* name;
  std::function<void(const fs::path&)> setup;
  std::function<void(const fs::path&)> run;
  std::function<void(const fs::path&, const std::map<fs::path, std::string>&)> verify;
};

// A file under a final name is either the old content or the whole new one.
void expectOldOrNew(const fs::path& target, const std::string& old, const std::string& fresh) {
  if (!fs::exists(target)) {
    EXPECT_TRUE(old.empty()) << target << " is gone";
    return;
  }
  const std::string now = readAll(target);
  EXPECT_TRUE(now == old || now == fresh) << target << " is half-written (" << now.size() << " bytes)";
}

// No file other than the originals and the writers' temporaries.
void expectOnlyOriginalsAnd(const fs::path& folder, const std::map<fs::path, std::string>& originals,
                            const std::set<fs::path>& allowed = {}) {
  for (const auto& [p, bytes] : filesBelow(folder))
    if (!originals.count(p) && !allowed.count(p) && !isTemporary(p)) ADD_FAILURE() << "unexpected file " << p;
}

std::vector<Writer> writers(const fs::path& program) {
  std::vector<Writer> w;
  const std::string realHpr = readAll(testing::realHpr("HPR_V0300_TimberMaticH_first_stems.hpr"));

  // The stem-correction processor rewrites a production file in place.
  static std::string processed;  // the whole rewritten file, made once
  if (processed.empty()) {
    TempDir d;
    const fs::path f = d.write("a.hpr", realHpr);
    const ProcessResult made = KestromProcessor().ProcessFile(program / stemCorrectionSettingsFile, f);
    if (!made) ADD_FAILURE() << made.message;
    processed = readAll(f);
  }
  w.push_back({"processor", [=](const fs::path& d) { std::ofstream(d / "a.hpr", std::ios::binary) << realHpr; },
               [=](const fs::path& d) {
                 // A failure is the result; what matters here is what stays on the disk.
                 (void)KestromProcessor().ProcessFile(program / stemCorrectionSettingsFile, d / "a.hpr");
               },
               [=](const fs::path& d, const std::map<fs::path, std::string>& originals) {
                 expectOldOrNew(d / "a.hpr", realHpr, processed);
                 expectOnlyOriginalsAnd(d, originals);
               }});

  // The chunk writer cuts an aggregated file; the file goes only when every chunk is written.
  const std::string big = aggregated(4100, "4711", 12);
  w.push_back({"chunk writer", [=](const fs::path& d) { std::ofstream(d / "agg.hpr", std::ios::binary) << big; },
               [](const fs::path& d) { cutFolder(d); },
               [=](const fs::path& d, const std::map<fs::path, std::string>&) {
                 std::set<std::int64_t> keys;
                 std::size_t stems = 0;
                 for (const auto& [p, bytes] : filesBelow(d)) {
                   if (isTemporary(p)) continue;
                   if (p.filename() == "agg.hpr") {
                     EXPECT_EQ(bytes, big) << "the aggregated file changed";
                     continue;
                   }
                   THprData data;
                   if (const FileResult read = readHprText(data, bytes); !read) {
                     ADD_FAILURE() << p << " is half-written: " << read.reason;
                     continue;
                   }
                   stems += data.stem.size();
                   for (const auto& s : data.stem) keys.insert(s.stemKey);
                 }
                 if (!fs::exists(d / "agg.hpr")) {
                   EXPECT_EQ(keys.size(), 4100u) << "the file went before all its stems were in chunks";
                 }
                 EXPECT_EQ(keys.size(), stems) << "a stem in two chunks";
               }});

  // The cataloguing files pri and hpr files into object folders (converting the pri file).
  const std::string pri = readAll(fs::path(QUORVIK_TEST_DATA) / "classic" / "sim_small.pri");
  const std::string hprA = aggregated(60, "4713", 14);
  const std::string hprB = aggregated(50, "4712", 13);
  w.push_back({"cataloguing",
               [=](const fs::path& d) {
                 std::ofstream(d / "a.hpr", std::ios::binary) << hprA;
                 std::ofstream(d / "b.hpr", std::ios::binary) << hprB;
                 std::ofstream(d / "c.pri", std::ios::binary) << pri;
               },
               [](const fs::path& d) {
                 RecordingSink sink;
                 ClassicPriConverter converter;
                 SortOptions o;
                 o.converter = &converter;
                 SortFolder(d, o, sink);
               },
               [=](const fs::path& d, const std::map<fs::path, std::string>&) {
                 // Every original is somewhere, whole; every other file is a whole document.
                 std::multiset<std::string> contents;
                 for (const auto& [p, bytes] : filesBelow(d)) {
                   if (isTemporary(p)) continue;
                   contents.insert(bytes);
                   if (bytes != hprA && bytes != hprB && bytes != pri) {
                     THprData data;
                     if (const FileResult read = readHprText(data, bytes); !read)
                       ADD_FAILURE() << p << " is half-written: " << read.reason;
                   }
                 }
                 EXPECT_TRUE(contents.count(hprA)) << "a.hpr is lost";
                 EXPECT_TRUE(contents.count(hprB)) << "b.hpr is lost";
                 EXPECT_TRUE(contents.count(pri)) << "c.pri is lost";
               }});

  // Exports replace an earlier export of the same name.
  const std::string oldText = "an earlier export\r\n";
  std::string newText;
  for (int i = 0; i < 8000; ++i) newText += "row " + std::to_string(i) + "\t1.5\t2.25\r\n";
  w.push_back({"text export", [=](const fs::path& d) { std::ofstream(d / "VO1.txt", std::ios::binary) << oldText; },
               [=](const fs::path& d) { writeTextExport(d, "VO1", newText); },
               [=](const fs::path& d, const std::map<fs::path, std::string>& originals) {
                 expectOldOrNew(d / "VO1.txt", oldText, newText);
                 expectOnlyOriginalsAnd(d, originals);
               }});
  w.push_back({"OGI export", [=](const fs::path& d) { std::ofstream(d / "ogi.xml", std::ios::binary) << oldText; },
               [=](const fs::path& d) { exportdoc::writeTextFile(d / "ogi.xml", newText); },
               [=](const fs::path& d, const std::map<fs::path, std::string>& originals) {
                 expectOldOrNew(d / "ogi.xml", oldText, newText);
                 expectOnlyOriginalsAnd(d, originals);
               }});
  static std::string forestandText;
  if (forestandText.empty()) {
    forestand::tRoot root;
    for (int i = 0; i < 300; ++i) root.addActivityInventory()->setObjective("objective " + std::to_string(i));
    forestandText = root.getXML();
  }
  w.push_back({"Forestand export", [=](const fs::path& d) { std::ofstream(d / "fs.xml", std::ios::binary) << oldText; },
               [](const fs::path& d) { forestand::tRoot::fromText(forestandText)->save(d / "fs.xml"); },
               [=](const fs::path& d, const std::map<fs::path, std::string>& originals) {
                 expectOldOrNew(d / "fs.xml", oldText, forestandText);
                 expectOnlyOriginalsAnd(d, originals);
               }});

  // The settings document is saved over the one the user has.
  static std::string settingsText;
  if (settingsText.empty()) {
    RecordingSink sink;
    TSettingsDocument doc(sink, program);
    doc.BuildDefaultSettings();
    settingsText = settingsDocumentText(doc.document());
  }
  const std::string oldSettings = "<Settings>an older document</Settings>";
  w.push_back({"settings document",
               [=](const fs::path& d) { std::ofstream(d / "settings.xml", std::ios::binary) << oldSettings; },
               [=](const fs::path& d) {
                 RecordingSink sink;
                 TSettingsDocument doc(sink, program);
                 doc.BuildDefaultSettings();
                 if (!doc.SaveSettingsDocument(d / "settings.xml"))
                   if (sink.messages.empty()) ADD_FAILURE() << "a failed save is not reported";
               },
               [=](const fs::path& d, const std::map<fs::path, std::string>& originals) {
                 expectOldOrNew(d / "settings.xml", oldSettings, settingsText);
                 expectOnlyOriginalsAnd(d, originals);
               }});
  return w;
}

// Runs f in a child process; returns its wait status.
int inChild(const std::function<void()>& f, rlim_t fileSizeLimit = RLIM_INFINITY) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (fileSizeLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
      rlimit small{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &small);
    }
    try {
      f();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

struct Scratch {
  TempDir program;
  Scratch() {
    // The processor's settings exist before any fault, so no write touches the program folder.
    saveKestromSettings(program.path / stemCorrectionSettingsFile, KestromSettings{});
  }
};

// The file system fills up at different points of each write.
TEST(WriteFaults, FullFileSystemLeavesTheOriginals) {
  Scratch s;
  for (const auto& w : writers(s.program.path)) {
    for (rlim_t limit : {rlim_t{0}, rlim_t{1000}, rlim_t{100000}}) {
      SCOPED_TRACE(std::string(w.name) + ", limit " + std::to_string(limit));
      TempDir d;
      w.setup(d.path);
      const auto originals = filesBelow(d.path);
      const int status = inChild([&] { w.run(d.path); }, limit);
      ASSERT_TRUE(WIFEXITED(status)) << "the writer crashed";
      w.verify(d.path, originals);
      // A failed write removes its temporary file.
      for (const auto& [p, bytes] : filesBelow(d.path)) EXPECT_FALSE(isTemporary(p)) << p;
    }
  }
}

// A read-only folder: the write fails, is reported, and changes nothing.
TEST(WriteFaults, ReadOnlyFolderChangesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Scratch s;
  for (const auto& w : writers(s.program.path)) {
    SCOPED_TRACE(w.name);
    TempDir d;
    w.setup(d.path);
    const auto originals = filesBelow(d.path);
    std::vector<fs::path> folders{d.path};
    for (const auto& e : fs::recursive_directory_iterator(d.path))
      if (e.is_directory()) folders.push_back(e.path());
    for (const auto& f : folders) fs::permissions(f, fs::perms::owner_write, fs::perm_options::remove);
    const int status = inChild([&] { w.run(d.path); });
    for (const auto& f : folders) fs::permissions(f, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(filesBelow(d.path), originals);
  }
}

// The process killed at random moments of each write.
TEST(WriteFaults, KilledWriterLeavesNoHalfWrittenFile) {
  Scratch s;
  std::mt19937 random(20);
  for (const auto& w : writers(s.program.path)) {
    // How long the write takes, to spread the kills over it.
    TempDir timing;
    w.setup(timing.path);
    const auto start = std::chrono::steady_clock::now();
    inChild([&] { w.run(timing.path); });
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::uniform_int_distribution<long> at(0, std::max<long>(took.count(), 1000));
    for (int round = 0; round < 4; ++round) {
      const long delay = at(random);
      SCOPED_TRACE(std::string(w.name) + ", killed after " + std::to_string(delay) + " us");
      TempDir d;
      w.setup(d.path);
      const auto originals = filesBelow(d.path);
      const pid_t pid = ::fork();
      if (pid == 0) {
        try {
          w.run(d.path);
        } catch (...) {
        }
        ::_exit(0);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      w.verify(d.path, originals);
    }
  }
}

}  // namespace
}  // namespace quorvik
