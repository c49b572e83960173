// The monitored folder: the tick that files new production files, the size
// limit, the age rule, the new-object choice and the lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "common/messagesink.h"
#include "harvest/chunks.h"
#include "harvest/hprreader.h"
#include "harvest/hprwriter.h"
#include "harvest/sortfolder.h"
#include "monitor/folderlock.h"
#include "monitor/monitoredfolder.h"
#include "monitor/monitoredobject.h"
#include "monitor/sizelimit.h"
#include "platform/priconverter.h"
#include "settings/installationstore.h"
#include "settings/settingsform.h"
#include "core/hpr_fixture.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using typedefsReadHpr::THprData;

// A production document of n stems (keys from firstKey) of one object.
std::string production(int n, const std::string& contract = "4711", int objectKey = 12, int firstKey = 500,
                       const std::string& machine = "MK") {
  testing::TestDocument t;
  t.stems = n;
  t.contract = contract;
  t.objectKey = objectKey;
  t.firstKey = firstKey;
  t.machine = machine;
  t.objectName = "Lövåsen";
  return testing::productionDocument(t);
}

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Visible names in a folder (the monitoring's own hidden files left out).
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().front() != '.') names.insert(e.path().filename().string());
  return names;
}

// Stem keys of every hpr file below the folder, counted.
std::map<std::int64_t, int> stemsBelow(const fs::path& folder) {
  std::map<std::int64_t, int> keys;
  for (auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".hpr" || e.path().string().find("/.quorvik") != std::string::npos) continue;
    THprData d;
    const FileResult read = readHprFile(d, e.path());
    EXPECT_TRUE(read) << e.path() << ": " << read.reason;
    for (const auto& s : d.stem) ++keys[s.stemKey];
  }
  return keys;
}

// Sets a file's modification time `age` before now.
void age(const fs::path& p, std::chrono::seconds by) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - by);
}

// A delivered file, written an hour ago (so it counts as fully written).
fs::path deliver(const fs::path& folder, const std::string& name, const std::string& content) {
  fs::path p = folder / name;
  std::ofstream(p, std::ios::binary) << content;
  age(p, std::chrono::hours(1));
  return p;
}

MonitorSettings settingsFor(const fs::path& folder) {
  MonitorSettings s;
  s.folder = folder;
  s.limitSize = false;
  return s;
}

TEST(MonitoredFolder, FilesEachFileOnceWithItsBytesAndASecondTickDoesNothing) {
  testing::TempDir dir;
  const std::string a = production(5, "4711", 12), b = production(3, "4711", 13, 900);
  deliver(dir.path, "a.hpr", a);
  deliver(dir.path, "b.HPR", b);
  deliver(dir.path, "notes.txt", "not a production file");
  deliver(dir.path, "empty.hpr", production(0, "4711", 14));
  RecordingSink sink;
  MonitoredFolder m(settingsFor(dir.path), sink);
  TickResult r = m.tick();
  ASSERT_TRUE(r.ran);
  EXPECT_EQ(r.filed, 2u);
  EXPECT_EQ(bytesOf(dir.path / "VO4711_2024-04-30_12" / "a.hpr"), a);
  EXPECT_EQ(bytesOf(dir.path / "VO4711_2024-04-30_13" / "b.HPR"), b);
  EXPECT_TRUE(fs::exists(dir.path / "VO4711_2024-04-30_12" / objectFolderMarker));
  EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"VO4711_2024-04-30_12", "VO4711_2024-04-30_13", "notes.txt"}));
  ASSERT_EQ(r.objects.size(), 2u);
  int deleted = 0;
  for (const auto& e : r.events) deleted += e.kind == MonitorEventKind::Deleted;
  EXPECT_EQ(deleted, 1);  // the file without stems
  EXPECT_FALSE(m.currentObjectFolder().empty());

  // the objects stay pending until their analysis is done, also for a new process
  RecordingSink sink2;
  MonitoredFolder again(settingsFor(dir.path), sink2);
  TickResult r2 = again.tick();
  EXPECT_EQ(r2.filed, 0u);
  EXPECT_EQ(r2.objects.size(), 2u);
  again.objectsDone(r2.objects);
  EXPECT_TRUE(again.tick().objects.empty());
  EXPECT_TRUE(MonitoredFolder(settingsFor(dir.path), sink2).tick().objects.empty());
  EXPECT_TRUE(sink.messages.empty());
}

// A state that cannot be written is told, not thrown: the filing goes on,
// and nothing is made in the state's place.
TEST(MonitoredFolder, AStateThatCannotBeWrittenIsToldAndTheFilingGoesOn) {
  testing::TempDir dir;
  const fs::path state = dir.path / monitorStateFolder / "watch-state";
  fs::create_directories(state);  // a folder where the state file goes
  const std::string a = production(3);
  deliver(dir.path, "a.hpr", a);
  RecordingSink sink;
  MonitoredFolder m(settingsFor(dir.path), sink);
  EXPECT_EQ(m.tick().filed, 1u);
  EXPECT_EQ(bytesOf(dir.path / "VO4711_2024-04-30_12" / "a.hpr"), a);
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back(), "cannot write " + state.string() + ": not a regular file");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(state)));
  EXPECT_TRUE(fs::is_empty(state));
}

TEST(MonitoredFolder, AFileStillBeingWrittenWaitsForTheNextTick) {
  testing::TempDir dir;
  MonitorSettings s = settingsFor(dir.path);
  s.settleSeconds = 3600;
  RecordingSink sink;
  MonitoredFolder m(s, sink);
  fs::path p = dir.path / "a.hpr";
  const std::string full = production(4);
  std::ofstream(p, std::ios::binary) << full.substr(0, full.size() / 2);
  EXPECT_EQ(m.tick().filed, 0u);  // first look: new
  std::ofstream(p, std::ios::binary | std::ios::app) << full.substr(full.size() / 2);
  EXPECT_EQ(m.tick().filed, 0u);  // grew since the last look
  EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();
  TickResult r = m.tick();        // unchanged since the last look
  EXPECT_EQ(r.filed, 1u);
  EXPECT_EQ(bytesOf(dir.path / "VO4711_2024-04-30_12" / "a.hpr"), full);
}

TEST(MonitoredFolder, ABrokenFileStaysIsNamedOnceAndIsTriedAgainWhenItChanges) {
  testing::TempDir dir;
  fs::path p = deliver(dir.path, "broken.hpr", production(3).substr(0, 600));
  RecordingSink sink;
  MonitoredFolder m(settingsFor(dir.path), sink);
  TickResult r = m.tick();
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].kind, MonitorEventKind::Failed);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].find("broken.hpr"), std::string::npos);
  EXPECT_TRUE(fs::exists(p));
  // not tried again while unchanged, in this process nor in the next one
  EXPECT_TRUE(m.tick().events.empty());
  RecordingSink sink2;
  EXPECT_TRUE(MonitoredFolder(settingsFor(dir.path), sink2).tick().events.empty());
  EXPECT_TRUE(sink2.messages.empty());
  EXPECT_EQ(sink.messages.size(), 1u);
  // mended: filed
  deliver(dir.path, "broken.hpr", production(3));
  EXPECT_EQ(m.tick().filed, 1u);
  EXPECT_FALSE(fs::exists(p));
}

TEST(MonitoredFolder, ADeliveryAgainReplacesTheEarlierFileOfItsNameAndNoStemIsFiledTwice) {
  testing::TempDir dir;
  RecordingSink sink;
  MonitoredFolder m(settingsFor(dir.path), sink);
  const fs::path object = dir.path / "VO4711_2024-04-30_12";
  const std::string five = production(5);
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"first delivery", five},
      {"the same bytes again", five},
      {"a longer version of the file", production(8)},
  };
  for (const auto& c : cases) {
    deliver(dir.path, "a.hpr", c.content);
    m.tick();
    EXPECT_EQ(bytesOf(object / "a.hpr"), c.content) << c.what;
    EXPECT_EQ(namesIn(dir.path), std::set<std::string>{object.filename().string()}) << c.what;
  }
  // the processed file of an earlier delivery of it goes when it comes again
  fs::rename(object / "a.hpr", object / "a_Kestrom.hpr");
  deliver(dir.path, "a.hpr", production(9));
  m.tick();
  EXPECT_EQ(namesIn(object), std::set<std::string>{"a.hpr"});
  for (const auto& [key, n] : stemsBelow(dir.path)) EXPECT_EQ(n, 1) << key;
  EXPECT_EQ(stemsBelow(dir.path).size(), 9u);
}

TEST(MonitoredFolder, PriFilesAreConvertedAndFiledWithTheirConversion) {
  testing::TempDir dir;
  fs::path pri = dir.path / "k.pri";
  fs::copy_file(fs::path(QUORVIK_TEST_DATA) / "classic" / "pri_Komatsu_MaxiX_3_19_201908.pri", pri);
  age(pri, std::chrono::hours(1));
  const std::string original = bytesOf(pri);
  ClassicPriConverter converter;
  MonitorSettings s = settingsFor(dir.path);
  s.converter = &converter;
  RecordingSink sink;
  MonitoredFolder m(s, sink);
  TickResult r = m.tick();
  EXPECT_EQ(r.filed, 1u);
  ASSERT_EQ(r.objects.size(), 1u);
  EXPECT_EQ(namesIn(r.objects[0]), (std::set<std::string>{"k.pri", "k_konverterad.hpr"}));
  EXPECT_EQ(bytesOf(r.objects[0] / "k.pri"), original);
  EXPECT_FALSE(fs::exists(dir.path / ".quorvik" / "work"));
  EXPECT_FALSE(stemsBelow(dir.path).empty());
}

TEST(MonitoredFolder, AggregatedFilesAreCutFiledAndSupersededChunksRemoved) {
  testing::TempDir dir;
  MonitorSettings s = settingsFor(dir.path);
  s.aggregatedFiles = true;
  RecordingSink sink;
  MonitoredFolder m(s, sink);
  const fs::path object = dir.path / "VO4711_2024-04-30_12";
  deliver(dir.path, "agg.hpr", production(4500));
  m.tick();
  EXPECT_EQ(namesIn(object),
            (std::set<std::string>{"Quorvik_4711_Stm_1-4000_Complete.hpr", "Quorvik_4711_Stm_4001-4500.hpr"}));
  // the file has grown at the machine and comes again
  deliver(dir.path, "agg.hpr", production(5200));
  m.tick();
  EXPECT_EQ(namesIn(object),
            (std::set<std::string>{"Quorvik_4711_Stm_1-4000_Complete.hpr", "Quorvik_4711_Stm_4001-5200.hpr"}));
  EXPECT_EQ(namesIn(dir.path), std::set<std::string>{object.filename().string()});
  auto stems = stemsBelow(dir.path);
  EXPECT_EQ(stems.size(), 5200u);
  for (const auto& [key, n] : stems) ASSERT_EQ(n, 1) << key;
}

// The states a killed process can leave behind, each finished by the next tick.
TEST(MonitoredFolder, EveryStateACrashLeavesIsFinishedWithoutLossOrDuplicates) {
  struct Case {
    const char* what;
    bool aggregated;
    std::function<void(const fs::path&)> leave;
    std::size_t stems;
  } cases[] = {
      {"some chunks cut in the work folder, the aggregated file still there", true,
       [](const fs::path& d) {
         deliver(d, "agg.hpr", production(4100));
         fs::create_directories(d / ".quorvik" / "cut");
         deliver(d / ".quorvik" / "cut", "Quorvik_4711_Stm_1-4000_Complete.hpr", production(4000));
       },
       4100},
      {"every chunk cut, the aggregated file removed, no chunk filed yet", true,
       [](const fs::path& d) {
         deliver(d, "agg.hpr", production(4100));
         fs::create_directories(d / ".quorvik" / "cut");
         cutBatch({d / "agg.hpr"}, ChunkNaming::Sort, d / ".quorvik" / "cut");
         fs::remove(d / "agg.hpr");
         std::ofstream(d / ".quorvik" / "watch-state") << "quorvik-watch 1\ncut\tagg.hpr\n";
       },
       4100},
      {"the file copied into its object, the delivered one not yet removed", false,
       [](const fs::path& d) {
         deliver(d, "a.hpr", production(6));
         fs::create_directory(d / "VO4711_2024-04-30_12");
         fs::copy_file(d / "a.hpr", d / "VO4711_2024-04-30_12" / "a.hpr");
       },
       6},
      {"a temporary file of a copy in flight", false,
       [](const fs::path& d) {
         deliver(d, "a.hpr", production(6));
         fs::create_directory(d / "VO4711_2024-04-30_12");
         deliver(d / "VO4711_2024-04-30_12", ".a.hpr.123.tmp", production(6).substr(0, 300));
       },
       6},
      {"a delivery filed while the processed file of its earlier delivery stayed", false,
       [](const fs::path& d) {
         fs::create_directory(d / ".quorvik");
         std::ofstream(d / ".quorvik" / "watch-state") << "quorvik-watch 1\npending\tVO4711_2024-04-30_12\n";
         fs::create_directory(d / "VO4711_2024-04-30_12");
         deliver(d / "VO4711_2024-04-30_12", "a.hpr", production(6));
         deliver(d / "VO4711_2024-04-30_12", "a_Kestrom.hpr", production(4));
       },
       6},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    c.leave(dir.path);
    MonitorSettings s = settingsFor(dir.path);
    s.aggregatedFiles = c.aggregated;
    RecordingSink sink;
    MonitoredFolder m(s, sink);
    TickResult r = m.tick();
    EXPECT_EQ(r.objects.size(), 1u) << c.what;
    auto stems = stemsBelow(dir.path);
    EXPECT_EQ(stems.size(), c.stems) << c.what;
    for (const auto& [key, n] : stems) ASSERT_EQ(n, 1) << c.what << ": stem " << key;
    for (const auto& name : namesIn(dir.path)) EXPECT_EQ(name, "VO4711_2024-04-30_12") << c.what;
  }
}

// Two machines on one contract deliver files of one name: the second never
// replaces the first. A delivered file waits, named, where it arrived; the
// chunks of an aggregated file are named with their machine key, as the
// sort command names them, and filed beside the first machine's.
TEST(MonitoredFolder, AFileOfAnotherMachineUnderAFiledNameNeverReplacesIt) {
  for (bool aggregated : {false, true}) {
    testing::TempDir dir;
    MonitorSettings s = settingsFor(dir.path);
    s.aggregatedFiles = aggregated;
    RecordingSink sink;
    MonitoredFolder m(s, sink);
    deliver(dir.path, "day1.hpr", production(4200, "4711", 12, 500, "Machine A"));
    m.tick();
    deliver(dir.path, "day1.hpr", production(4300, "4711", 12, 500, "Machine B"));
    m.tick();
    std::map<std::string, int> stems;  // machine + stem key -> times filed or waiting
    for (auto& e : fs::recursive_directory_iterator(dir.path)) {
      if (e.path().extension() != ".hpr") continue;
      THprData d;
      const FileResult read = readHprFile(d, e.path());
      EXPECT_TRUE(read) << e.path() << ": " << read.reason;
      for (const auto& st : d.stem) ++stems[d.machineKey + "/" + std::to_string(st.stemKey)];
    }
    EXPECT_EQ(stems.size(), 8500u) << aggregated;
    for (const auto& [key, n] : stems) ASSERT_EQ(n, 1) << key;
    if (aggregated) {
      for (const auto& m : sink.messages) EXPECT_EQ(m.find("en annan fil med samma namn"), std::string::npos) << m;
      EXPECT_EQ(namesIn(dir.path / "VO4711_2024-04-30_12"),
                (std::set<std::string>{"Quorvik_4711_Stm_1-4000_Complete.hpr", "Quorvik_4711_Stm_4001-4200.hpr",
                                       "Quorvik_4711_Machine B_Stm_1-4000_Complete.hpr",
                                       "Quorvik_4711_Machine B_Stm_4001-4300.hpr"}));
      EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"VO4711_2024-04-30_12"});
      continue;
    }
    ASSERT_FALSE(sink.messages.empty()) << aggregated;
    EXPECT_NE(sink.messages.back().find("en annan fil med samma namn"), std::string::npos) << sink.messages.back();
    EXPECT_NE(sink.messages.back().find("VO4711_2024-04-30_12"), std::string::npos);
    EXPECT_TRUE(m.tick().events.empty());  // named once, not tried again while unchanged
  }
}

// A processor that takes every file and leaves its stems as they are.
struct TakingProcessor : StemCorrectionProcessor {
  ProcessResult ProcessFile(const fs::path&, const fs::path& hpr) override {
    ProcessResult r;
    r.hprPath = hpr;
    return r;
  }
};

// With the stem-correction processor, a filed file lives on as its processed
// file "a_Kestrom.hpr". A later version of it delivered again replaces that
// file (the sort command once deleted the new version instead, losing its
// new stems); a file of the name with other stems stays where it arrived
// (the monitored folder once replaced the processed file with it, losing
// that file's stems). Both ways of filing keep every stem once.
TEST(MonitoredFolder, AProcessedFileIsReplacedOnlyByALaterVersionOfIt) {
  for (const std::string how : {"monitored folder", "sort command"}) {
    SCOPED_TRACE(how);
    testing::TempDir dir;
    TakingProcessor processor;
    RecordingSink sink;
    MonitorSettings s = settingsFor(dir.path);
    s.processor = &processor;
    MonitoredFolder m(s, sink);
    const auto file = [&]() -> std::size_t {  // the files refused
      if (how == "sort command") {
        SortOptions options;
        options.processor = &processor;
        return SortFolder(dir.path, options, sink).problems.size();
      }
      const TickResult r = m.tick();
      return static_cast<std::size_t>(std::count_if(r.events.begin(), r.events.end(), [](const MonitorEvent& e) {
        return e.kind == MonitorEventKind::Failed;
      }));
    };
    const fs::path object = dir.path / "VO4711_2024-04-30_12";
    struct Delivery {
      const char* what;
      int stems, firstKey;
      std::size_t refused;
      int filedStems;  // in a_Kestrom.hpr afterwards
    };
    const Delivery deliveries[] = {
        {"first delivery", 5, 500, 0, 5},
        {"a later version", 8, 500, 0, 8},
        {"the same file again", 8, 500, 0, 8},
        {"another file of the name", 3, 900, 1, 8},
    };
    for (const Delivery& d : deliveries) {
      SCOPED_TRACE(d.what);
      deliver(dir.path, "a.hpr", production(d.stems, "4711", 12, d.firstKey));
      EXPECT_EQ(file(), d.refused);
      EXPECT_EQ(namesIn(object), std::set<std::string>{"a_Kestrom.hpr"});
      THprData filed;
      const FileResult read = readHprFile(filed, object / "a_Kestrom.hpr");
      EXPECT_TRUE(read) << read.reason;
      EXPECT_EQ(static_cast<int>(filed.stem.size()), d.filedStems);
      EXPECT_EQ(fs::exists(dir.path / "a.hpr"), d.refused > 0);
    }
    const auto stems = stemsBelow(dir.path);
    EXPECT_EQ(stems.size(), 11u);
    for (const auto& [key, n] : stems) EXPECT_EQ(n, 1) << key;
  }
}

TEST(MonitoredFolder, AnObjectFolderNameTakenByALinkOrAFileIsRefused) {
  for (bool link : {true, false}) {
    testing::TempDir dir, outside;
    if (link)
      fs::create_directory_symlink(outside.path, dir.path / "VO4711_2024-04-30_12");
    else
      std::ofstream(dir.path / "VO4711_2024-04-30_12") << "x";
    fs::path p = deliver(dir.path, "a.hpr", production(2));
    RecordingSink sink;
    MonitoredFolder m(settingsFor(dir.path), sink);
    TickResult r = m.tick();
    EXPECT_EQ(r.filed, 0u);
    EXPECT_TRUE(fs::exists(p));
    EXPECT_TRUE(fs::is_empty(outside.path));
    ASSERT_EQ(sink.messages.size(), 1u);
  }
}

TEST(MonitoredFolder, TicksNeverOverlapAndAStopRequestEndsBetweenFiles) {
  testing::TempDir dir;
  deliver(dir.path, "a.hpr", production(2, "4711", 1));
  deliver(dir.path, "b.hpr", production(2, "4711", 2));
  // a sink that asks for a tick while one runs (as a timer firing during a message would)
  struct Reentrant : RecordingSink {
    MonitoredFolder* m = nullptr;
    std::vector<bool> inner;
    void hideSplash() override {
      if (m) inner.push_back(m->tick().ran);
      RecordingSink::hideSplash();
    }
  } sink;
  MonitoredFolder m(settingsFor(dir.path), sink);
  sink.m = &m;
  int asked = 0;
  TickResult r = m.tick([&] { return ++asked > 1; });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.filed, 1u);  // a.hpr, then the stop
  EXPECT_TRUE(fs::exists(dir.path / "b.hpr"));
  ASSERT_FALSE(sink.inner.empty());
  for (bool ran : sink.inner) EXPECT_FALSE(ran);
  sink.m = nullptr;
  EXPECT_EQ(m.tick().filed, 1u);
}

// ---- the size limit ----------------------------------------------------------

void sparseFile(const fs::path& p, std::uintmax_t mb) {
  fs::create_directories(p.parent_path());
  std::ofstream(p).close();
  fs::resize_file(p, mb * 1048576);
}

void objectFolder(const fs::path& p, std::uintmax_t mb) {
  sparseFile(p / "data.hpr", mb);
  std::ofstream(p / objectFolderMarker).close();
}

// An object folder the user made for the new-object command: a number after
// its last "_", production files in it, no marker.
void usersObjectFolder(const fs::path& p, std::uintmax_t mb) { sparseFile(p / "data.hpr", mb); }

TEST(SizeLimit, TheOldestObjectsGoOneAlwaysStaysAndOtherFoldersAreNeverDeleted) {
  struct Case {
    std::uintmax_t limitMb;
    std::set<std::string> deleted;
  } cases[] = {
      // limits of 300 MB and 100 MB over the three objects, plus the 60 MB
      // the other folders hold
      {1000, {}},
      {300 + 60, {"4711_3"}},
      {100 + 60, {"4711_3", "5002_7"}},
      {0, {"4711_3", "5002_7"}},
  };
  for (const auto& c : cases) {
    testing::TempDir dir, outside;
    objectFolder(dir.path / "4711_3", 200);
    usersObjectFolder(dir.path / "4711_12", 150);
    usersObjectFolder(dir.path / "5002_7", 100);
    // a user's folder inside an object, with a number in its name
    sparseFile(dir.path / "4711_12" / "photos_2023" / "p.jpg", 10);
    // folders that only count: a plain name, a numbered one holding no
    // production files, and a link to a folder elsewhere
    sparseFile(dir.path / "arkiv" / "old.hpr", 50);
    sparseFile(dir.path / "backup_1" / "b.txt", 0);
    sparseFile(outside.path / "keep.hpr", 1);
    fs::create_directory_symlink(outside.path, dir.path / "VO1_2024-01-01_1");
    RecordingSink sink;
    SizeLimitResult r = enforceSizeLimit(dir.path, c.limitMb * 1048576, &sink);
    EXPECT_EQ(r.totalBefore, std::uintmax_t{510} * 1048576);
    std::set<std::string> deleted;
    for (const auto& p : r.deleted) {
      EXPECT_EQ(p.parent_path(), dir.path);  // by full path, directly below
      deleted.insert(p.filename().string());
      EXPECT_FALSE(fs::exists(p));
    }
    EXPECT_EQ(deleted, c.deleted) << c.limitMb;
    EXPECT_TRUE(fs::exists(dir.path / "4711_12" / "photos_2023" / "p.jpg"));
    EXPECT_TRUE(fs::exists(dir.path / "arkiv" / "old.hpr"));
    EXPECT_TRUE(fs::exists(dir.path / "backup_1" / "b.txt"));
    EXPECT_TRUE(fs::exists(outside.path / "keep.hpr"));
    EXPECT_EQ(sink.splashTexts.front(), "Rensar bort gamla objekt från bevakad katalog");
  }
}

// A folder that cannot be deleted (wholly or at all) frees only what is gone,
// and the next oldest object goes instead.
TEST(SizeLimit, AFolderThatCannotBeDeletedCountsOnlyWhatIsGone) {
  testing::TempDir dir;
  objectFolder(dir.path / "4711_3", 200);
  // an export of the program's own that stays when the folder is deleted
  sparseFile(dir.path / "4711_3" / "Forestand_A" / "Forestand_A.xml", 150);
  objectFolder(dir.path / "4711_12", 150);
  objectFolder(dir.path / "5002_7", 100);
  auto remove = [](const fs::path& p) {
    if (p.filename() == "4711_3")
      fs::remove(p / "data.hpr");  // the rest cannot be deleted
    else
      fs::remove_all(p);
  };
  SizeLimitResult r = enforceSizeLimit(dir.path, std::uintmax_t{300} << 20, nullptr, remove);
  EXPECT_EQ(r.totalBefore, std::uintmax_t{600} << 20);
  EXPECT_EQ(r.deleted, std::vector<fs::path>{dir.path / "5002_7"});
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_NE(r.failures[0].find("4711_3"), std::string::npos);
  EXPECT_EQ(r.totalAfter, std::uintmax_t{300} << 20);  // 150 MB left of 4711_3, and 4711_12
  EXPECT_TRUE(fs::exists(dir.path / "4711_12"));
}

TEST(SizeLimit, ObjectKeysAndCataloguedFolders) {
  struct Case {
    const char* name;
    std::optional<long long> key;
    bool catalogued;  // without a marker
  } cases[] = {
      {"VO4711_2024-04-30_12", 12, true},  {"_2024-04-30_5", 5, true},       {"VO4711__7", 7, true},
      {"VO123_abc", std::nullopt, false},  {"arkiv", std::nullopt, false},  {"photos_2023", 2023, false},
      {"4711_3", 3, false},                {"a_-4", -4, false},             {"x_12345678901234567890123456", std::nullopt, false},
      {"x_12a", std::nullopt, false},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(objectKeyOfName(c.name), c.key) << c.name;
    fs::create_directory(dir.path / c.name);
    EXPECT_EQ(isCataloguedObjectFolder(dir.path / c.name), c.catalogued) << c.name;
  }
  // The user's own folder for the new-object command counts once it holds
  // production files; one holding only other files stays the user's.
  std::ofstream(dir.path / "4711_3" / "a.HPR").close();
  std::ofstream(dir.path / "photos_2023" / "p.jpg").close();
  EXPECT_TRUE(isCataloguedObjectFolder(dir.path / "4711_3"));
  EXPECT_FALSE(isCataloguedObjectFolder(dir.path / "photos_2023"));
}

// ---- reading an object, choosing one, the lock --------------------------------

TEST(MonitoredObject, TheAgeRuleKeepsFilesUpToTheDaysGiven) {
  testing::TempDir dir;
  const auto now = fs::file_time_type::clock::now();
  using namespace std::chrono;
  std::ofstream(dir.path / "young.hpr").close();
  std::ofstream(dir.path / "old.hpr").close();
  std::ofstream(dir.path / "notes.txt").close();
  fs::last_write_time(dir.path / "young.hpr", now - (hours(30 * 24) - hours(1)));
  fs::last_write_time(dir.path / "old.hpr", now - (hours(30 * 24) + hours(1)));
  EXPECT_EQ(monitoredObjectFiles(dir.path, 30.0, now), std::vector<fs::path>{dir.path / "young.hpr"});
  EXPECT_EQ(monitoredObjectFiles(dir.path, std::nullopt, now),
            (std::vector<fs::path>{dir.path / "old.hpr", dir.path / "young.hpr"}));
}

TEST(MonitoredObject, TheNewObjectCommandsChoices) {
  testing::TempDir dir;
  const std::string subFolder = "En undermapp måste väljas!", noNumber = "Ingen giltig katalog vald",
                    exists = "En bevakning existerar redan för aktuellt objekt",
                    cancelled = "Inget objekt valt att bevakas";
  struct Case {
    std::optional<fs::path> chosen;
    bool open;
    long long key;
    std::vector<std::string> messages;
  } cases[] = {
      {std::nullopt, false, -1, {cancelled}},
      {dir.path, false, -1, {subFolder, exists}},
      {dir.path / "VO123_abc", false, -1, {noNumber, exists}},
      {dir.path / "VO4711_2024-04-30_12", false, -1, {exists}},  // watched already
      {dir.path / "VO4711_2024-04-30_13", true, 13, {}},
      {dir.path / "VO4711_2024-04-30_0", false, 0, {exists}},
  };
  for (const auto& c : cases) {
    NewObjectChoice r = chooseMonitoredObject(dir.path, c.chosen, {12});
    EXPECT_EQ(r.open, c.open);
    EXPECT_EQ(r.objectKey, c.key);
    EXPECT_EQ(r.messages, c.messages);
  }
}

TEST(MonitoredObject, StartingAndForgettingTheMonitoring) {
  testing::TempDir dir;
  fs::create_directory(dir.path / "VO4711_2024-04-30_12");
  const std::string folder = dir.path.string(), gone = (dir.path / "gone").string(), chosen = "/data/chosen";
  const std::string folderGone = "Vald katalog finns inte kvar på sin sökväg.",
                    objectGone = "Senaste objektets katalog finns inte kvar på sin sökväg.";
  struct Case {
    const char* what;
    std::string katalogval, lastObjDir;
    bool fromButton;
    std::string folder, objectFolder;
    long long key;
    std::vector<std::string> messages;
    std::string storedAfter;
    bool asked;
  } cases[] = {
      {"stored, with its last object", folder, "VO4711_2024-04-30_12", false, folder, "VO4711_2024-04-30_12", 12, {}, folder, false},
      {"stored, the last object gone", folder, "VO4711_2024-04-30_13", false, folder, "", -1, {objectGone}, folder, false},
      {"stored folder gone, at the start", gone, "", false, "", "", -1, {folderGone}, "", false},
      {"stored folder gone, the button", gone, "", true, chosen, "", -1, {folderGone}, chosen, true},
      {"none stored, at the start", "", "", false, "", "", -1, {}, "", false},
      {"none stored, the button", "", "", true, chosen, "", -1, {}, chosen, true},
  };
  for (const auto& c : cases) {
    MemoryStore store;
    store.write("katalogval", c.katalogval);
    store.write("lastObjDir", c.lastObjDir);
    bool asked = false;
    MonitorStart m = startMonitoring(store, c.fromButton, [&](const std::string& title) {
      asked = true;
      EXPECT_EQ(title, "Välj eller skapa katalog att bevaka");
      return chosen;
    });
    EXPECT_EQ(m.folder, c.folder) << c.what;
    EXPECT_EQ(m.objectFolder, c.objectFolder) << c.what;
    EXPECT_EQ(m.objectKey, c.key) << c.what;
    EXPECT_EQ(m.messages, c.messages) << c.what;
    EXPECT_EQ(store.values["katalogval"], c.storedAfter) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
    if (!c.messages.empty() && c.messages.front() == objectGone) {
      EXPECT_EQ(store.values["lastObjDir"], "");
    }
  }

  for (bool yes : {false, true}) {
    MemoryStore store;
    store.write("katalogval", folder);
    std::vector<std::string> messages;
    std::string question;
    EXPECT_EQ(forgetMonitoredFolder(store, [&](const std::string& q) { question = q; return yes; }, messages), yes);
    EXPECT_EQ(question, "Ta bort kataloginställning " + folder + " ?");
    EXPECT_EQ(store.values["katalogval"], yes ? "" : folder);
    EXPECT_EQ(messages, yes ? std::vector<std::string>{"Starta om Quorvik!"} : std::vector<std::string>{});
  }
}

// The hidden groups' intervals: cataloguing every edKatalogIntervall
// minutes, refreshing every edAnalysIntervall minutes.
TEST(MonitoredObject, AnIntervalIsDueOnceItsMinutesHavePassed) {
  using namespace std::chrono;
  const system_clock::time_point now = system_clock::now();
  struct Case {
    const char* what;
    std::string minutes;
    std::optional<system_clock::duration> ago;  // since the last run; none: never ran
    bool due;
  } cases[] = {
      {"never ran", "5", std::nullopt, true},
      {"within the minutes", "5", minutes(4), false},
      {"past the minutes", "5", minutes(5) + seconds(1), true},
      {"exactly at the minutes", "5", minutes(5), false},
      {"a mistyped interval counts as the default (10)", "abc", minutes(9), false},
      {"a mistyped interval counts as the default (10), past it", "abc", minutes(11), true},
      {"zero counts as the default", "0", minutes(1), false},
      {"a negative interval counts as the default", "-3", minutes(1), false},
      {"blank counts as the default", "", minutes(11), true},
  };
  for (const auto& c : cases) {
    std::optional<system_clock::time_point> last;
    if (c.ago) last = now - *c.ago;
    EXPECT_EQ(intervalDue(c.minutes, 10, last, now), c.due) << c.what;
  }

  // "Utför nu" follows a double-click on a cataloguing choice, "Uppdatera
  // nu" a click on an analysis choice; the mail group never sends.
  TSettingsForm form;
  EXPECT_TRUE(form.rbKatalogAuto);
  EXPECT_EQ(form.rbAnalys, TSettingsForm::TAnalysChoice::After);
  EXPECT_FALSE(form.gbSkickaEnabled);
  EXPECT_TRUE(form.rbSkickaInte);
  for (bool interval : {true, false, true}) {
    form.btnKatalogiseraStatus(interval);
    EXPECT_EQ(form.btnKatalogiseraEnabled, interval);
  }
  using Choice = TSettingsForm::TAnalysChoice;
  for (Choice c : {Choice::Interval, Choice::None, Choice::Interval, Choice::After}) {
    form.btnUppdAnalysStatus(c);
    EXPECT_EQ(form.btnUppdAnalysEnabled, c == Choice::Interval);
  }
}

TEST(FolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  testing::TempDir dir;
  FolderLock first, second;
  const FileResult taken = first.acquire(dir.path);
  ASSERT_TRUE(taken) << taken.reason;
  const FileResult refused = second.acquire(dir.path);
  EXPECT_EQ(refused.status, FileStatus::Exists);
  EXPECT_EQ(refused.reason, "another watch runs on " + dir.path.string());
  EXPECT_FALSE(second.held());
  first.release();
  const FileResult retaken = second.acquire(dir.path);
  EXPECT_TRUE(retaken) << retaken.reason;
  EXPECT_TRUE(second.held());
}

// The state folder is made where it is missing and used where it is; a file
// or a symbolic link in its place is no state folder, and the lock is not
// taken there.
TEST(FolderLock, AStateFolderThatIsNoFolderIsRefusedAndTakesNoLock) {
  testing::TempDir elsewhere;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> before;  // given the state folder's path
    FileStatus status;
  } cases[] = {
      {"missing", [](const fs::path&) {}, FileStatus::Ok},
      {"there already", [](const fs::path& p) { fs::create_directory(p); }, FileStatus::Ok},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, FileStatus::Unwritable},
      {"a link to a folder", [&](const fs::path& p) { fs::create_directory_symlink(elsewhere.path, p); },
       FileStatus::Unwritable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    c.before(dir.path / monitorStateFolder);
    fs::path state;
    const FileResult made = ensureStateFolder(dir.path, state);
    EXPECT_EQ(state, dir.path / monitorStateFolder);
    EXPECT_EQ(made.status, c.status);
    FolderLock lock;
    const FileResult locked = lock.acquire(dir.path);
    EXPECT_EQ(locked.status, c.status);
    EXPECT_EQ(lock.held(), c.status == FileStatus::Ok);
    if (c.status == FileStatus::Ok) {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(state)));
      EXPECT_EQ(made.reason, "");
    } else {
      EXPECT_EQ(made.reason, "cannot use " + state.string() + ": not a folder");
      EXPECT_EQ(locked.reason, made.reason);
    }
  }
  EXPECT_TRUE(fs::is_empty(elsewhere.path)) << "nothing is made through the link";
}

}  // namespace
}  // namespace quorvik
