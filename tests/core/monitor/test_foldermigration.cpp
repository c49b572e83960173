// The monitored folder an earlier version kept in text files beside the
// program, taken over into the installation store: the encodings such files
// come in, and the files that must change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "common/language.h"
#include "common/textdecode.h"
#include "monitor/foldermigration.h"
#include "monitor/monitoredobject.h"
#include "settings/installationstore.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;

// Binary mode writes the bytes exactly as given, with no line-end translation.
void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// "/data/Skördar" in UTF-16 with the mark for little or big endian.
std::string utf16(const std::string& ascii, bool bigEndian, const std::string& tail = {}) {
  // The byte order mark comes first. Each character is then widened alone to two bytes with a zero
  // high byte, so only ASCII input gives correct UTF-16.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii + tail) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

// In this store double, a read throws whenever failReads is set, and every write throws. Any
// attempt to store a migrated value therefore fails.
struct ThrowingStore : MemoryStore {
  bool failReads = false;
  std::optional<std::string> read(const std::string& name) const override {
    if (failReads) throw std::runtime_error("unreadable");
    return MemoryStore::read(name);
  }
  void write(const std::string&, const std::string&) override { throw std::runtime_error("read-only"); }
};

// The UTF-16 texts are built by hand: ö is the single unit F6, written F6 00 little endian and 00
// F6 big endian. Each result must decode to the same UTF-8 string.
TEST(TextDecode, ByteOrderMarksUtf8AndTheWindowsCodePage) {
  const std::string skordar = "/data/Sk\xC3\xB6rdar";  // "/data/Skördar" in UTF-8
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // The comma operator appends each character to both strings in one statement.
  for (unsigned char c : std::string("/data/Sk")) le += {static_cast<char>(c), '\0'}, be += {'\0', static_cast<char>(c)};
  le += std::string("\xF6\0", 2), be += std::string("\0\xF6", 2);
  for (unsigned char c : std::string("rdar")) le += {static_cast<char>(c), '\0'}, be += {'\0', static_cast<char>(c)};
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> text;  // nothing: refused
    std::string reason;               // why it is refused
  } cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + skordar, skordar, ""},
      {"UTF-8 without a mark", skordar, skordar, ""},
      {"UTF-16 little endian", le, skordar, ""},
      {"UTF-16 big endian", be, skordar, ""},
      {"UTF-16 outside the basic plane", std::string("\xFF\xFE\x3D\xD8\x32\xDE", 6), "\xF0\x9F\x98\xB2", ""},
      {"Windows-1252", "/data/Sk\xF6rdar \x80", skordar + " \xE2\x82\xAC", ""},
      {"empty", "", "", ""},
      {"UTF-8 mark, then bytes that are no UTF-8", "\xEF\xBB\xBF\xF6", std::nullopt, "invalid UTF-8"},
      {"UTF-16 of an odd length", std::string("\xFF\xFE\x41\x00\x42", 5), std::nullopt,
       "UTF-16 text of an odd number of bytes"},
      {"UTF-16 with a lone high surrogate", std::string("\xFF\xFE\x3D\xD8\x41\x00", 6), std::nullopt,
       "UTF-16 text with a lone surrogate"},
      {"UTF-16 with a lone low surrogate", std::string("\xFE\xFF\xDE\x32", 4), std::nullopt,
       "UTF-16 text with a lone surrogate"},
      {"a byte Windows-1252 leaves undefined", "/data/\x81", std::nullopt,
       "a byte the Windows code page leaves undefined"},
      {"a NUL character", std::string("/data\0/x", 8), std::nullopt, "a NUL character"},
      {"a NUL in UTF-16", std::string("\xFF\xFE\x41\x00\x00\x00", 6), std::nullopt, "a NUL character"},
  };
  // The output starts non-empty, so a refused case that leaves it empty proves nothing half
  // decoded survives.
  for (const auto& c : cases) {
    std::string text = "left over";
    const FileResult decoded = decodeTextBytes(c.bytes, text);
    // Success must match whether the case expects text at all.
    EXPECT_EQ(decoded.success(), c.text.has_value()) << c.what << ": " << decoded.reason;
    if (c.text) {
      EXPECT_EQ(decoded.status, FileStatus::Ok) << c.what;
      EXPECT_EQ(text, *c.text) << c.what;
      EXPECT_EQ(decoded.reason, "") << c.what;
    } else {
      EXPECT_EQ(decoded.status, FileStatus::Malformed) << c.what;
      EXPECT_EQ(decoded.reason, c.reason) << c.what;
      EXPECT_EQ(text, "") << c.what << ": nothing half decoded is left";
    }
  }
}

// Each case gets a fresh program folder and a store that already holds LanguageCode, standing for
// a user who ran the program before. The object-folder cases show that a bad lastObjDir.txt still
// lets the folder be taken over, with one message naming that file.
TEST(FolderMigration, TheOldFilesAreTakenOverOnceAndAHostileFileChangesNothing) {
  setLanguageCode(langSwedish);
  const std::string skordar = "/data/Sk\xC3\xB6rdar";
  const std::string object = "VO4711_2017-03-09_86";
  // Sentinel compared with each case's bytes; when equal, the file is not written at all.
  constexpr const char* absent = "\x01" "absent";  // no such file
  struct Case {
    const char* what;
    std::string folderFile, objectFile;      // the old files' bytes (absent: none)
    std::optional<std::string> katalogval;   // stored after; nothing: still absent
    std::optional<std::string> lastObjDir;
    std::string messageNames;                // the file a message names; empty: no message
    std::string reason;                      // a part of that message
  } cases[] = {
      {"ASCII with the editor's line break", "/data/drop\r\n", object + "\r\n", "/data/drop", object, "", ""},
      {"UTF-16 as the earlier version wrote it", utf16("/data/drop", false, "\r\n"), utf16(object, false),
       "/data/drop", object, "", ""},
      {"UTF-16 big endian", utf16("/data/drop", true), absent, "/data/drop", std::nullopt, "", ""},
      {"Windows-1252", "/data/Sk\xF6rdar\n", absent, skordar, std::nullopt, "", ""},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + skordar, absent, skordar, std::nullopt, "", ""},
      {"an empty file: no folder, taken over as such", "", absent, "", std::nullopt, "", ""},
      {"no old file", absent, object, std::nullopt, std::nullopt, "", ""},
      {"two lines", "/data/drop\n/etc\n", object, std::nullopt, std::nullopt, "katalogval.txt", "mer än en rad"},
      {"a relative path", "data/drop", object, std::nullopt, std::nullopt, "katalogval.txt", "ingen fullständig"},
      {"a path that climbs", "/data/drop/../../etc", object, std::nullopt, std::nullopt, "katalogval.txt",
       "ingen fullständig"},
      {"a control character", "/data/\x1b[2Jdrop", object, std::nullopt, std::nullopt, "katalogval.txt",
       "styrtecken"},
      {"a NUL character", std::string("/data\0/etc", 10), object, std::nullopt, std::nullopt, "katalogval.txt",
       "ingen läsbar text"},
      {"UTF-16 cut in a character", utf16("/data/drop", false).substr(0, 9), object, std::nullopt, std::nullopt,
       "katalogval.txt", "ingen läsbar text"},
      {"far too large for a path", "/" + std::string(70000, 'a'), object, std::nullopt, std::nullopt,
       "katalogval.txt", "för stor"},
      {"an object folder that climbs out", "/data/drop", "../../etc", "/data/drop", std::nullopt, "lastObjDir.txt",
       "inget katalognamn"},
      {"an object folder with a separator", "/data/drop", "a\\b", "/data/drop", std::nullopt, "lastObjDir.txt",
       "inget katalognamn"},
      {"a garbled object folder", "/data/drop", utf16("x", false).substr(0, 3), "/data/drop", std::nullopt,
       "lastObjDir.txt", "ingen läsbar text"},
  };
  for (const auto& c : cases) {
    testing::TempDir program;
    if (c.folderFile != absent) put(program.path / "katalogval.txt", c.folderFile);
    if (c.objectFile != absent) put(program.path / "lastObjDir.txt", c.objectFile);
    MemoryStore store;
    store.write("LanguageCode", "1");  // the program ran for this user before
    // The result's messages and the values the store holds afterwards are both checked.
    const FolderChoiceMigration m = migrateFolderChoice(store, program.path);
    EXPECT_EQ(store.read("katalogval"), c.katalogval) << c.what;
    EXPECT_EQ(store.read("lastObjDir"), c.lastObjDir) << c.what;
    // A take-over is reported exactly when katalogval ends up stored, even as an empty string.
    EXPECT_EQ(m.migrated, c.katalogval.has_value()) << c.what;
    if (c.messageNames.empty()) {
      EXPECT_TRUE(m.messages.empty()) << c.what << ": " << (m.messages.empty() ? "" : m.messages.front());
    } else {
      ASSERT_EQ(m.messages.size(), 1u) << c.what;
      // rfind with position 0 returns 0 only when the message begins with this prefix.
      EXPECT_EQ(m.messages.front().rfind("Fel inläsning inställningar: ", 0), 0u) << m.messages.front();
      EXPECT_NE(m.messages.front().find((program.path / c.messageNames).string()), std::string::npos)
          << m.messages.front();
      EXPECT_NE(m.messages.front().find(c.reason), std::string::npos) << c.what << ": " << m.messages.front();
    }
    // The old files stay; a second start reads them no more.
    EXPECT_EQ(fs::exists(program.path / "katalogval.txt"), c.folderFile != absent) << c.what;
    // The store now holds katalogval, which blocks a second take-over, as the chosen store in the
    // next test shows for an empty value.
    if (m.migrated) {
      const FolderChoiceMigration again = migrateFolderChoice(store, program.path);
      EXPECT_FALSE(again.migrated) << c.what;
      EXPECT_TRUE(again.messages.empty()) << c.what;
    }
  }
}

TEST(FolderMigration, RunsOnlyForAUserWithoutAStoredFolderAndNeverThroughLinksOrSpecialFiles) {
  setLanguageCode(langSwedish);
  testing::TempDir program;
  put(program.path / "katalogval.txt", "/data/drop");
  {
    // A store with no values at all counts as a first run: nothing is taken over and nothing is
    // written.
    MemoryStore fresh;  // no section yet: nothing is taken over
    EXPECT_FALSE(migrateFolderChoice(fresh, program.path).migrated);
    EXPECT_TRUE(fresh.values.empty());
  }
  {
    // A stored katalogval, even an empty one, blocks migration and keeps its value.
    MemoryStore chosen;  // a folder forgotten in this version stays forgotten
    chosen.write("katalogval", "");
    EXPECT_FALSE(migrateFolderChoice(chosen, program.path).migrated);
    EXPECT_EQ(chosen.values["katalogval"], "");
  }
  {
    MemoryStore store;
    store.write("LanguageCode", "1");
    // With an empty program path there is no old file to look for.
    EXPECT_FALSE(migrateFolderChoice(store, fs::path()).migrated);  // no program folder known
  }
  {
    // Filling values directly gets past the throwing write. The migration's own write then fails,
    // yielding the bare message without the file's name.
    ThrowingStore store;
    store.values["LanguageCode"] = "1";
    const FolderChoiceMigration m = migrateFolderChoice(store, program.path);
    EXPECT_FALSE(m.migrated);
    EXPECT_EQ(m.messages, std::vector<std::string>{"Fel inläsning inställningar"});
    // A store that cannot be read: the migration's error, then the start's own.
    store.failReads = true;
    MonitorStart start = startMonitoring(store, false, {}, program.path);
    EXPECT_EQ(start.messages, (std::vector<std::string>{"Fel inläsning inställningar", "Fel inställningar_3"}));
    EXPECT_EQ(start.folder, "");
  }

  // A link, a folder or a pipe under the file's name is refused (a pipe would
  // hang a reader that opened it).
  testing::TempDir outside;
  put(outside.path / "target.txt", "/data/drop");
  // Each maker puts something other than a regular file under the old file's name.
  const std::function<void(const fs::path&)> makers[] = {
      [&](const fs::path& p) { fs::create_symlink(outside.path / "target.txt", p); },
      [](const fs::path& p) { fs::create_directory(p); },
      [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
  };
  // Every kind is refused the same way: nothing stored, and one message saying it is not a regular
  // file.
  for (const auto& make : makers) {
    testing::TempDir other;
    make(other.path / "katalogval.txt");
    MemoryStore store;
    store.write("LanguageCode", "1");
    const FolderChoiceMigration m = migrateFolderChoice(store, other.path);
    EXPECT_FALSE(m.migrated);
    EXPECT_FALSE(store.read("katalogval"));
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_NE(m.messages.front().find("inte en vanlig fil"), std::string::npos) << m.messages.front();
  }
}

// The old files are written as UTF-16 little endian with CR LF, the way the earlier version wrote
// them, and the object folder exists inside the drop folder.
TEST(FolderMigration, TheTakenOverFolderIsMonitoredWithItsLastObject) {
  setLanguageCode(langSwedish);
  testing::TempDir program, drop;
  fs::create_directory(drop.path / "VO4711_2017-03-09_86");
  put(program.path / "katalogval.txt", utf16(drop.path.string(), false, "\r\n"));
  put(program.path / "lastObjDir.txt", utf16("VO4711_2017-03-09_86", false, "\r\n"));
  MemoryStore store;
  store.write("LanguageCode", "1");
  // startMonitoring runs the migration and then takes up the stored folder. objectKey is expected
  // to equal the 86 that the object folder's name ends with.
  MonitorStart m = startMonitoring(store, false, {}, program.path);
  EXPECT_TRUE(m.migrated);
  EXPECT_EQ(m.folder, drop.path.string());
  EXPECT_EQ(m.objectFolder, "VO4711_2017-03-09_86");
  EXPECT_EQ(m.objectKey, 86);
  EXPECT_TRUE(m.messages.empty());

  // A folder that is gone by now is taken over and then forgotten as the
  // start forgets any gone folder, so the old file is not read again.
  MemoryStore later;
  later.write("LanguageCode", "1");
  put(program.path / "katalogval.txt", (drop.path / "gone").string());
  m = startMonitoring(later, false, {}, program.path);
  EXPECT_EQ(m.folder, "");
  EXPECT_EQ(m.messages, std::vector<std::string>{"Vald katalog finns inte kvar på sin sökväg."});
  // The empty value now stored blocks any later take-over, just like the chosen store above.
  EXPECT_EQ(later.read("katalogval"), std::optional<std::string>(""));
}

}  // namespace
}  // namespace quorvik
