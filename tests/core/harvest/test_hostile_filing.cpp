// Files planted by someone who can write into the folders the program files
// deliveries into: FIFOs and devices named like production files, symbolic
// links named like object folders, a delivery replaced while it is filed,
// a user's own files inside an object folder that the size limit reaches.
// Nothing waits for good, nothing is written through a link, and nothing of
// the user's is deleted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/messagesink.h"
#include "common/regularfile.h"
#include "common/safewrite.h"
#include "harvest/chunks.h"
#include "harvest/classicfile.h"
#include "harvest/hprreader.h"
#include "harvest/objectfiling.h"
#include "harvest/prifingerprint.h"
#include "harvest/sortfolder.h"
#include "layers/inventoryfile.h"
#include "layers/maplayerfiles.h"
#include "monitor/monitoredfolder.h"
#include "monitor/monitoredobject.h"
#include "monitor/sizelimit.h"
#include "platform/priconverter.h"
#include "platform/stemcorrection.h"
#include "core/hpr_fixture.h"
#include "core/language_scope.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string production(int n, int objectKey = 12, const std::string& contract = "4711", int firstKey = 500) {
  testing::TestDocument t;
  t.stems = n;
  t.objectKey = objectKey;
  t.contract = contract;
  t.firstKey = firstKey;
  return testing::productionDocument(t);
}

fs::path deliver(const fs::path& folder, const std::string& name, const std::string& content) {
  fs::path p = folder / name;
  std::ofstream(p, std::ios::binary) << content;
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
  return p;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().front() != '.') names.insert(it->path().filename().string());
  return names;
}

void makeFifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p; }

// Runs `step` and fails when it has not returned within the time: a reader
// that waits on a FIFO is then released by opening the FIFO for writing, so
// the test ends either way.
void expectReturns(const std::string& what, const std::vector<fs::path>& fifos, const std::function<void()>& step) {
  auto done = std::async(std::launch::async, step);
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
    done.get();
    return;
  }
  ADD_FAILURE() << what << ": waited on a FIFO";
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    for (const auto& f : fifos) {
      const int fd = ::open(f.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
}

TEST(HostileFiling, AFifoOrDeviceNamedLikeAProductionFileIsRefusedNotWaitedOn) {
  TempDir dir;
  const fs::path fifo = dir.path / "z.hpr", priFifo = dir.path / "z.pri", device = dir.path / "urandom.pri";
  makeFifo(fifo);
  makeFifo(priFifo);
  fs::create_symlink("/dev/urandom", device);
  const fs::path real = deliver(dir.path, "real.hpr", production(3));
  struct Case {
    const char* what;
    std::function<std::string()> refusal;  // the message; empty when none came
  } cases[] = {
      {"the object facts", [&] {
         ObjectFacts f;
         const FileResult read = readObjectFacts(fifo, f);
         EXPECT_FALSE(read);
         return read.reason;
       }},
      {"the sequential reader", [&] {
         typedefsReadHpr::THprData d;
         const FileResult read = readHprFile(d, fifo);
         EXPECT_EQ(read.status, FileStatus::Unreadable);
         return read.reason;
       }},
      {"the pri converter on a FIFO", [&] { return ClassicPriConverter().Convert(priFifo).result.reason; }},
      {"the pri converter on a device", [&] { return ClassicPriConverter().Convert(device).result.reason; }},
      {"the cutting", [&] {
         CutResult r = cutIntoFolder(fifo, dir.path, nullptr);
         return r.errors.empty() ? std::string() : r.errors.front();
       }},
      {"the stem-correction processor", [&] {
         KestromProcessor p;
         return p.ProcessFile(dir.path / "missing-settings.xml", fifo).message;
       }},
      {"the comparison of two files", [&] {
         return sameFileBytes(fifo, real) ? std::string() : std::string("not the same");
       }},
      {"the later-version check", [&] {
         return holdsEveryStemOf(fifo, real) ? std::string() : std::string("not a later version");
       }},
      {"the inventory import", [&] { return readInventoryFile(fifo, nullptr).failure; }},
      {"a map image's world file", [&] {
         TWorldFile world;
         const FileResult read = readWorldFile(fifo, world);
         EXPECT_EQ(read.status, FileStatus::Unreadable);
         return read.reason;
       }},
  };
  for (const auto& c : cases) {
    std::string message;
    expectReturns(c.what, {fifo, priFifo}, [&] { message = c.refusal(); });
    EXPECT_FALSE(message.empty()) << c.what;
  }
  ObjectFacts f;
  const FileResult read = readObjectFacts(fifo, f);
  EXPECT_EQ(read.status, FileStatus::Unreadable);
  EXPECT_NE(read.reason.find("z.hpr"), std::string::npos) << read.reason;
  EXPECT_NE(read.reason.find("not a regular file"), std::string::npos) << read.reason;
  const ConvertResult device_ = ClassicPriConverter().Convert(device);
  EXPECT_EQ(device_.result.status, FileStatus::Unreadable);
  EXPECT_NE(device_.result.reason.find("not a regular file"), std::string::npos) << device_.result.reason;
  const ProcessResult processed = KestromProcessor().ProcessFile(dir.path / "missing-settings.xml", fifo);
  EXPECT_EQ(processed.result.status, FileStatus::Unreadable) << processed.message;
}

// The facts that decide a delivery's object folder, or what keeps it from
// being filed: a file that cannot be opened, or no production document. A
// document without stems and without an object is read: nothing to file.
TEST(HostileFiling, ObjectFactsAreReadOrRefusedWithWhatWentWrong) {
  const auto withoutObject = [](std::string doc) {
    const std::string end = "</ObjectDefinition>";
    const std::size_t from = doc.find("<ObjectDefinition"), to = doc.find(end);
    return doc.erase(from, to + end.size() - from);
  };
  struct Case {
    const char* what;
    std::optional<std::string> content;  // nothing: no such file
    FileStatus status;
    std::string reason;                  // a part of the reason
    bool hasStems;
    int objectKey;
  } cases[] = {
      {"a production document", production(3, 34, "4711"), FileStatus::Ok, "", true, 34},
      {"without stems", production(0, 34, "4711"), FileStatus::Ok, "", false, 34},
      {"without stems and without an object", withoutObject(production(0)), FileStatus::Ok, "", false, 0},
      {"stems without an object", withoutObject(production(3)), FileStatus::Malformed, "no ObjectDefinition", true,
       0},
      {"not XML", "no production file", FileStatus::Malformed, "line 1", false, 0},
      {"no such file", std::nullopt, FileStatus::Unreadable, "a.hpr", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = c.content ? deliver(dir.path, "a.hpr", *c.content) : dir.path / "a.hpr";
    ObjectFacts facts;
    const FileResult read = readObjectFacts(file, facts);
    EXPECT_EQ(read.status, c.status) << read.reason;
    EXPECT_EQ(facts.objectKey, c.objectKey);
    if (c.status == FileStatus::Ok) {
      EXPECT_EQ(read.reason, "");
      EXPECT_EQ(facts.hasStems, c.hasStems);
      FileIdentity identity;
      ASSERT_TRUE(identityOf(file, identity));
      EXPECT_EQ(facts.identity, identity) << "the identity of the file that was read";
    } else {
      EXPECT_NE(read.reason.find(c.reason), std::string::npos) << read.reason;
    }
  }
}

// A FIFO inside an object folder that waits for its analysis (a chunk name,
// so that the removal of superseded chunks reads it), and one among the
// deliveries of the sort folder: the tick and the sort go on.
TEST(HostileFiling, AFifoInAnObjectFolderOrTheSortFolderStopsNeitherTheTickNorTheSort) {
  TempDir dir, sortDir;
  MonitorSettings s;
  s.folder = dir.path;
  s.limitSize = false;
  s.aggregatedFiles = true;
  RecordingSink sink;
  MonitoredFolder m(s, sink);
  deliver(dir.path, "a.hpr", production(5));
  TickResult first = m.tick();
  ASSERT_EQ(first.objects.size(), 1u);
  const fs::path object = first.objects.front();
  const fs::path fifo = object / "Quorvik_4711_Stm_1-9.hpr";
  makeFifo(fifo);
  m.objectsDone({});  // the object is still pending
  deliver(dir.path, "b.hpr", production(4, 12, "4711", 900));
  expectReturns("the tick", {fifo}, [&] { m.tick(); });

  const fs::path sortFifo = sortDir.path / "x.hpr";
  makeFifo(sortFifo);
  deliver(sortDir.path, "c.hpr", production(2));
  SortOptions options;
  options.aggregatedFiles = true;
  SortReport report;
  expectReturns("the sort", {sortFifo}, [&] { report = SortFolder(sortDir.path, options, sink); });
  EXPECT_TRUE(fs::exists(sortDir.path / "VO4711_2024-04-30_12" / "Quorvik_4711_Stm_1-2.hpr"));
  EXPECT_TRUE(fs::exists(fs::symlink_status(sortFifo)));  // left where it is
}

// A symbolic link named like the object folder (or like the folder the sort
// would use) pointing outside: the sort never moves a file through it, and
// with stem correction never writes the processed file there either.
TEST(HostileFiling, TheSortNeverFilesThroughALinkNamedLikeAnObjectFolder) {
  struct Case {
    const char* link;     // the planted name in the sort folder
    const char* file;     // the delivered file's name
  } cases[] = {
      {"VO4711_2024-04-30_12", "a.hpr"},
      {"sdcgpx0001", "a_sdcgpx0001.hpr"},
  };
  for (const auto& c : cases) {
    TempDir dir, outside;
    fs::create_directory_symlink(outside.path, dir.path / c.link);
    const fs::path delivered = deliver(dir.path, c.file, production(3));
    const std::string bytes = production(3);
    KestromProcessor processor;
    SortOptions options;
    options.processor = &processor;
    options.processorSettings = dir.path / "settings.xml";
    RecordingSink sink;
    SortReport r = SortFolder(dir.path, options, sink);
    EXPECT_TRUE(fs::is_empty(outside.path)) << c.link;
    EXPECT_TRUE(fs::exists(delivered)) << c.link << ": the file stays where it is";
    ASSERT_EQ(r.problems.size(), 1u) << c.link;
    EXPECT_NE(r.problems[0].find("symbolic link"), std::string::npos) << r.problems[0];
    EXPECT_TRUE(r.moved.empty()) << c.link;
  }
  // a link named like an existing-object folder "_<date>_<key>" is no such folder
  TempDir dir, outside;
  fs::create_directory_symlink(outside.path, dir.path / "_2024-04-30_12");
  deliver(dir.path, "a.hpr", production(3));
  RecordingSink sink;
  SortReport r = SortFolder(dir.path, SortOptions{}, sink);
  EXPECT_TRUE(fs::is_empty(outside.path));
  EXPECT_TRUE(fs::exists(dir.path / "VO4711_2024-04-30_12" / "a.hpr"));
}

// The facts of a delivery are read, then the file under that name is
// replaced (another object's file) or grows before it is moved: it is not
// filed into the object its first version belonged to, and nothing is lost.
TEST(HostileFiling, ADeliveryReplacedOrGrownWhileFiledIsNotFiledUnderTheFactsOfItsPredecessor) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> meanwhile;
    bool filed;
  } cases[] = {
      {"unchanged", [](const fs::path&) {}, true},
      {"replaced by another object's file",
       [](const fs::path& p) {
         const fs::path next = p.parent_path() / "next.tmp";
         std::ofstream(next, std::ios::binary) << production(4, 77, "9999", 7000);
         fs::rename(next, p);
       },
       false},
      {"grown", [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "<!-- more -->"; },
       false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path delivered = deliver(dir.path, "a.hpr", production(3));
    ObjectFacts facts;
    const FileResult read = readObjectFacts(delivered, facts);
    ASSERT_TRUE(read) << read.reason;
    const fs::path object = dir.path / objectFolderName(facts);
    fs::create_directory(object);
    const std::string before = [&] {
      std::ifstream in(delivered, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    c.meanwhile(delivered);
    const FileResult filed = fileIntoObject(delivered, object, "a.hpr", false, &facts.identity);
    EXPECT_EQ(filed.success(), c.filed) << c.what << ": " << filed.reason;
    if (c.filed) {
      EXPECT_TRUE(fs::exists(object / "a.hpr")) << c.what;
      EXPECT_FALSE(fs::exists(delivered)) << c.what;
    } else {
      EXPECT_TRUE(fs::is_empty(object)) << c.what << ": nothing of the swapped file in the first object";
      EXPECT_TRUE(fs::exists(delivered)) << c.what << ": the new delivery waits where it arrived";
      EXPECT_EQ(filed.status, FileStatus::Unreadable) << c.what;
      EXPECT_NE(filed.reason.find("ändrades"), std::string::npos) << filed.reason;
    }
  }
}

// A delivery that cannot be filed says what happened, and nothing changes:
// an object folder that is no folder of its own, the delivery gone, or its
// name taken in the object folder by a folder or by another machine's file.
TEST(HostileFiling, AFilingRefusedSaysWhatHappenedAndChangesNothing) {
  testing::LanguageScope english{langEnglish};
  TempDir elsewhere;
  using Paths = const fs::path&;  // the delivery, the object folder
  struct Case {
    const char* what;
    std::function<void(Paths, Paths)> before;
    FileStatus status;
    std::function<std::string(Paths, Paths)> reason;
  } cases[] = {
      {"the object folder is a file",
       [](Paths, Paths object) {
         fs::remove(object);
         std::ofstream(object) << "x";
       },
       FileStatus::Unwritable,
       [](Paths, Paths object) { return object.string() + " is not a folder (a symbolic link is never followed)"; }},
      {"the object folder is a link",
       [&](Paths, Paths object) {
         fs::remove(object);
         fs::create_directory_symlink(elsewhere.path, object);
       },
       FileStatus::Unwritable,
       [](Paths, Paths object) { return object.string() + " is not a folder (a symbolic link is never followed)"; }},
      {"the delivery is gone", [](Paths delivered, Paths) { fs::remove(delivered); }, FileStatus::Unreadable,
       [](Paths delivered, Paths) { return "cannot find " + delivered.string(); }},
      {"a folder of the name", [](Paths, Paths object) { fs::create_directory(object / "a.hpr"); },
       FileStatus::Exists, [](Paths, Paths object) { return (object / "a.hpr").string() + " is a folder"; }},
      {"another machine's file of the name",
       [](Paths, Paths object) {
         std::ofstream(object / "a.hpr", std::ios::binary) << production(4, 12, "4711", 7000);
       },
       FileStatus::Exists, [](Paths, Paths object) { return "another file of this name lies in " + object.string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path delivered = deliver(dir.path, "a.hpr", production(3));
    const fs::path object = dir.path / "object";
    fs::create_directory(object);
    c.before(delivered, object);
    const std::set<std::string> there = namesIn(dir.path);
    const bool ownFolder = fs::is_directory(fs::symlink_status(object));
    const std::set<std::string> inObject = ownFolder ? namesIn(object) : std::set<std::string>{};
    const FileResult filed = fileIntoObject(delivered, object, "a.hpr", false);
    EXPECT_EQ(filed.status, c.status);
    EXPECT_EQ(filed.reason, c.reason(delivered, object));
    EXPECT_EQ(namesIn(dir.path), there);
    if (ownFolder) {
      EXPECT_EQ(namesIn(object), inObject);
    }
  }
  EXPECT_TRUE(fs::is_empty(elsewhere.path)) << "nothing is filed through the link";
}

// A filing killed between binding the delivery to its private name in the
// object folder and the rename leaves that name behind. The next filing into
// the folder removes it when its process is gone and the file still has
// another name; the last name of a file, a running filing's name and a
// user's file that merely looks alike stay.
TEST(HostileFiling, ThePrivateNameOfAKilledFilingIsRemovedByTheNextFiling) {
  const pid_t gone = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();
  const pid_t running = ::getppid();
  struct Case {
    const char* what;
    pid_t pid;
    bool otherName;  // the delivery still lies where it arrived
    const char* shape;
    bool removed;
  } cases[] = {
      {"killed filing, delivery still there", gone, true, ".b.hpr.filing-%d-1.tmp", true},
      {"killed filing, delivery gone meanwhile", gone, false, ".b.hpr.filing-%d-1.tmp", false},
      {"filing still running", running, true, ".b.hpr.filing-%d-7.tmp", false},
      {"a user's file alike", gone, true, ".b.hpr.filing-%d-x.tmp", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path delivered = deliver(dir.path, "b.hpr", production(2, 12, "4711", 900));
    const fs::path object = dir.path / "object";
    fs::create_directory(object);
    char name[80];
    std::snprintf(name, sizeof name, c.shape, static_cast<int>(c.pid));
    const fs::path leftover = object / name;
    ASSERT_EQ(::link(delivered.c_str(), leftover.c_str()), 0) << c.what;
    if (!c.otherName) fs::remove(delivered);
    const fs::path next = deliver(dir.path, "a.hpr", production(3));
    const FileResult filed = fileIntoObject(next, object, "a.hpr", false);
    ASSERT_TRUE(filed) << c.what << ": " << filed.reason;
    EXPECT_TRUE(fs::exists(object / "a.hpr")) << c.what;
    EXPECT_EQ(fs::exists(leftover), !c.removed) << c.what;
    if (c.otherName) {
      EXPECT_TRUE(fs::exists(delivered)) << c.what << ": the delivery itself is never touched";
    }
  }
}

// The size limit reaches an object folder in which a user keeps their own
// photos: the production files and the report go, the photos and the folder
// stay, and the result says why.
TEST(HostileFiling, TheSizeLimitDeletesOnlyWhatTheProgramWroteIntoAnObjectFolder) {
  TempDir dir;
  auto sparse = [](const fs::path& p, std::uintmax_t mb) {
    fs::create_directories(p.parent_path());
    std::ofstream(p).close();
    fs::resize_file(p, mb << 20);
  };
  const fs::path old = dir.path / "VO4711_2024-04-30_3", young = dir.path / "VO4711_2024-04-30_12";
  sparse(old / "a.hpr", 100);
  sparse(old / "a_Kestrom.hpr", 100);
  sparse(old / "photos_2023" / "p.jpg", 5);
  sparse(old / "notes.txt", 1);
  sparse(old / "Forestand_Skiftet" / "Forestand_Skiftet.xml", 1);
  sparse(old / "test.txt", 1);
  sparse(old / "test_logs.txt", 1);
  std::ofstream(old / "report.json") << "{}";
  std::ofstream(old / objectFolderMarker).close();
  sparse(young / "b.hpr", 100);
  std::ofstream(young / objectFolderMarker).close();
  RecordingSink sink;
  SizeLimitResult r = enforceSizeLimit(dir.path, std::uintmax_t{150} << 20, &sink);
  EXPECT_TRUE(r.deleted.empty());
  ASSERT_EQ(r.kept.size(), 1u);
  EXPECT_EQ(r.kept[0].folder, old);
  EXPECT_EQ(r.kept[0].holds, "notes.txt, photos_2023");
  EXPECT_EQ(namesIn(old), (std::set<std::string>{"notes.txt", "photos_2023"}));
  EXPECT_TRUE(fs::exists(old / "photos_2023" / "p.jpg"));
  EXPECT_TRUE(fs::exists(young / "b.hpr"));
  EXPECT_LE(r.totalAfter, std::uintmax_t{150} << 20);
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_NE(sink.messages.back().find("photos_2023"), std::string::npos);
}

// The files of a monitored object are its plain files: a link to a file
// outside the object folder is no part of it.
TEST(HostileFiling, ALinkInAnObjectFolderIsNoPartOfTheObject) {
  TempDir dir, outside;
  deliver(dir.path, "a.hpr", production(3));
  const fs::path foreign = deliver(outside.path, "foreign.hpr", production(3, 12, "4711", 9000));
  fs::create_symlink(foreign, dir.path / "b.hpr");
  makeFifo(dir.path / "c.hpr");
  EXPECT_EQ(monitoredObjectFiles(dir.path, std::nullopt, fs::file_time_type::clock::now()),
            std::vector<fs::path>{dir.path / "a.hpr"});
}

}  // namespace
}  // namespace quorvik

namespace quorvik {
namespace {

std::size_t stemsIn(const fs::path& hpr) {
  typedefsReadHpr::THprData d;
  const FileResult read = readHprFile(d, hpr);
  EXPECT_TRUE(read) << read.reason;
  return d.stem.size();
}

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The opening reuses an earlier conversion of a pri file only while it was
// made from the pri file's present bytes: a pri file delivered anew under the
// same name is converted again, and a file planted under the converted
// names is never taken for its conversion.
// The opening reads a pri file once: the bytes it made the fingerprint of
// are the bytes converted. A converter that read the file again would,
// for a delivery rewritten meanwhile, convert other bytes than the opening
// looked at; here the file is rewritten the moment the converter starts, in
// the plain case and in the case where an hpr file lies beside it (a copy
// is converted then).
TEST(HostileFiling, APriFileIsConvertedFromTheBytesReadForItsFingerprint) {
  struct RewritingConverter : ClassicPriConverter {
    fs::path pri, other;
    int reads = 0, conversions = 0;
    ConvertResult Convert(const fs::path& path) override {
      ++reads;
      return ClassicPriConverter::Convert(path);
    }
    ConvertResult ConvertBytes(const fs::path& path, std::string_view bytes) override {
      ++conversions;
      fs::copy_file(other, pri, fs::copy_options::overwrite_existing);
      if (path != pri) fs::copy_file(other, path, fs::copy_options::overwrite_existing);
      return ClassicPriConverter::ConvertBytes(path, bytes);
    }
  };
  const fs::path classic = fs::path(QUORVIK_TEST_DATA) / "classic";
  for (const bool hprBeside : {false, true}) {
    TempDir dir;
    RewritingConverter converter;
    converter.pri = dir.path / "p.pri";
    converter.other = classic / "pri_JD_Timbermatic_2_1_18_20190401.pri";
    fs::copy_file(classic / "pri_Komatsu_MaxiX_3_19_201908.pri", converter.pri);
    const std::string komatsu = bytesOf(converter.pri);
    if (hprBeside) std::ofstream(dir.path / "p.hpr", std::ios::binary) << production(3);
    fs::path got;
    const FileResult converted = convertPriForOpening(converter, converter.pri, got);
    ASSERT_TRUE(converted) << converted.reason;
    EXPECT_EQ(got, dir.path / "p_konverterad.hpr") << hprBeside;
    EXPECT_EQ(converter.reads, 0) << hprBeside;
    EXPECT_EQ(converter.conversions, 1) << hprBeside;
    EXPECT_EQ(convertedFrom(got), priSourceFingerprint(komatsu)) << hprBeside;
    // the conversion is the Komatsu file's, stem for stem
    TempDir plain;
    fs::copy_file(classic / "pri_Komatsu_MaxiX_3_19_201908.pri", plain.path / "k.pri");
    const ConvertResult direct = ClassicPriConverter().Convert(plain.path / "k.pri");
    ASSERT_TRUE(direct.success()) << direct.result.reason;
    EXPECT_EQ(stemsIn(got), stemsIn(direct.hprPath)) << hprBeside;
    EXPECT_FALSE(fs::exists(dir.path / "p_konverterad.pri")) << hprBeside;
  }
}

TEST(HostileFiling, AConvertedPriFileIsReusedOnlyWhileThePriFileIsUnchanged) {
  TempDir dir;
  const fs::path classic = fs::path(QUORVIK_TEST_DATA) / "classic";
  const fs::path pri = dir.path / "p.pri";
  fs::copy_file(classic / "pri_Komatsu_MaxiX_3_19_201908.pri", pri);
  ClassicPriConverter converter;
  fs::path first;
  const FileResult converted = convertPriForOpening(converter, pri, first);
  ASSERT_TRUE(converted) << converted.reason;
  EXPECT_EQ(first, dir.path / "p_konverterad.hpr");
  const std::size_t komatsu = stemsIn(first);
  const auto written = fs::last_write_time(first);
  fs::path again;
  ASSERT_TRUE(convertPriForOpening(converter, pri, again));
  EXPECT_EQ(fs::last_write_time(again), written) << "the same pri file: the conversion is read again";

  struct Case {
    const char* what;
    std::function<void()> meanwhile;
  } cases[] = {
      {"a new delivery under the same name",
       [&] { fs::copy_file(classic / "pri_JD_Timbermatic_2_1_18_20190401.pri", pri, fs::copy_options::overwrite_existing); }},
      {"a document planted under the converted name",
       [&] { std::ofstream(dir.path / "p_konverterad.hpr", std::ios::binary) << production(3); }},
      {"a document planted under the processed name",
       [&] {
         fs::remove(dir.path / "p_konverterad.hpr");
         std::ofstream(dir.path / "p_konverterad_Kestrom.hpr", std::ios::binary) << production(3);
       }},
  };
  for (const auto& c : cases) {
    c.meanwhile();
    fs::path got;
    const FileResult reconverted = convertPriForOpening(converter, pri, got);
    ASSERT_TRUE(reconverted) << c.what << ": " << reconverted.reason;
    EXPECT_EQ(convertedFrom(got), priSourceFingerprint(bytesOf(pri))) << c.what;
    EXPECT_NE(stemsIn(got), 3u) << c.what;
    EXPECT_NE(stemsIn(got), komatsu) << c.what << ": the Komatsu file's conversion is stale";
    EXPECT_FALSE(fs::exists(dir.path / "p_konverterad_Kestrom.hpr")) << c.what;
  }
}

// A pri file in a folder the user cannot write is converted into the user's
// cache and opened from there; the folder is left as it was.
TEST(HostileFiling, APriFileInAFolderThatCannotBeWrittenIsConvertedInTheCache) {
  TempDir dir, cache;
  const fs::path folder = dir.path / "readonly";
  fs::create_directory(folder);
  const fs::path pri = folder / "p.pri";
  fs::copy_file(fs::path(QUORVIK_TEST_DATA) / "classic" / "pri_Komatsu_MaxiX_3_19_201908.pri", pri);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  struct Restore {
    fs::path folder;
    ~Restore() { fs::permissions(folder, fs::perms::owner_all); }
  } restore{folder};
  if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "the folder stays writable for this user (root)";
  const char* before = std::getenv("XDG_CACHE_HOME");
  const std::string saved = before ? before : "";
  ::setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
  ClassicPriConverter converter;
  fs::path got;
  const FileResult converted = convertPriForOpening(converter, pri, got);
  if (before) ::setenv("XDG_CACHE_HOME", saved.c_str(), 1); else ::unsetenv("XDG_CACHE_HOME");
  ASSERT_TRUE(converted) << converted.reason;
  EXPECT_EQ(got.string().rfind(cache.path.string(), 0), 0u) << got;
  EXPECT_GT(stemsIn(got), 0u);
  EXPECT_EQ(namesIn(folder), std::set<std::string>{"p.pri"});
}

}  // namespace
}  // namespace quorvik
