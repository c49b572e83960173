// Where a program keeps its settings documents: beside itself in a build
// tree; an installed program in the user's configuration folder, made from
// the defaults it ships without ever replacing a user's own copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/workspace_fixture.h"
#include "settings/programfolders.h"

namespace quorvik::testing {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProgramFolders, InstalledOnlyInABinFolderBesideItsSharedDefaults) {
  ConfigHome config;
  TempDir root;
  fs::create_directories(root.path / "build/release/src/cli");
  fs::create_directories(root.path / "plain/bin");
  fs::create_directories(root.path / "usr/bin");
  fs::create_directories(root.path / "usr/share/quorvik");
  struct Case {
    const char* folder;
    bool installed;
  };
  for (const Case& c : {Case{"build/release/src/cli", false}, Case{"plain/bin", false}, Case{"usr/bin", true}}) {
    SCOPED_TRACE(c.folder);
    const TProgramFolders f = programFolders(root.path / c.folder);
    EXPECT_EQ(f.program, root.path / c.folder);
    EXPECT_EQ(f.installed(), c.installed);
    if (c.installed) {
      EXPECT_EQ(f.shipped, root.path / "usr/share/quorvik");
      EXPECT_EQ(f.own, config.dir.path / "Quillane" / "Quorvik");
    } else {
      EXPECT_EQ(f.own, f.program);  // a program in its build tree keeps its files beside itself
    }
  }
}

TEST(ProgramFolders, OwnCopiesAreMadeOnceAndNeverReplaced) {
  ConfigHome config;
  TempDir root;
  write(root.path / "usr/share/quorvik/settings.xml", "shipped settings");
  write(root.path / "usr/share/quorvik/parameters.xml", "shipped parameters");
  fs::create_directories(root.path / "usr/bin");
  const TProgramFolders f = programFolders(root.path / "usr/bin");
  ASSERT_TRUE(f.installed());
  // The user changed the settings; the parameters are still missing.
  write(f.own / "settings.xml", "the user's settings");

  ASSERT_TRUE(provideOwnCopies(f));
  EXPECT_EQ(readFile(f.own / "settings.xml"), "the user's settings");
  EXPECT_EQ(readFile(f.own / "parameters.xml"), "shipped parameters");
  // Nothing of the program's own folders changed.
  EXPECT_TRUE(fs::is_empty(root.path / "usr/bin"));
  EXPECT_EQ(readFile(root.path / "usr/share/quorvik/settings.xml"), "shipped settings");
}

TEST(ProgramFolders, AnOwnFolderThatCannotBeMadeIsAFailureThatChangesNothing) {
  ConfigHome config;
  TempDir root;
  write(root.path / "usr/share/quorvik/settings.xml", "shipped settings");
  fs::create_directories(root.path / "usr/bin");
  // A file stands where the configuration folder's Quillane folder should be.
  write(config.dir.path / "Quillane", "not a folder");
  const FileResult r = provideOwnCopies(programFolders(root.path / "usr/bin"));
  EXPECT_EQ(r.status, FileStatus::Unwritable);
  EXPECT_NE(r.reason.find("Quorvik"), std::string::npos) << r.reason;
  EXPECT_EQ(readFile(config.dir.path / "Quillane"), "not a folder");
}

TEST(ProgramFolders, ABuildTreeCopiesNothing) {
  ConfigHome config;
  TempDir root;
  fs::create_directories(root.path / "build/release/src/cli");
  ASSERT_TRUE(provideOwnCopies(programFolders(root.path / "build/release/src/cli")));
  EXPECT_TRUE(fs::is_empty(config.dir.path));
}

}  // namespace
}  // namespace quorvik::testing
