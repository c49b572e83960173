// Reading and writing files give their outcome as a result: the status, the
// reason naming the file, and for markup the byte where the parser stopped.
// None of them throws on bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/fileresult.h"
#include "common/regularfile.h"
#include "common/safewrite.h"
#include "harvest/hprdocument.h"

namespace fs = std::filesystem;
using quorvik::FileResult;
using quorvik::FileStatus;

namespace {

// Scratch folder unique to this process, because the process id is in its name, so test binaries
// running at the same time do not share files. It is emptied when made and removed when destroyed.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("quorvik-fileresult-" + std::to_string(::getpid()));
  Folder() {
    // Any leftover folder with the same name is cleared first, so each case starts with no files
    // at all.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  // Creates or truncates the file and writes the bytes unchanged. The stream is a temporary that
  // closes at the end of the statement, so the bytes are on disk before the path is returned.
  fs::path write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
    return path / name;
  }
};

struct Case {
  const char* name;
  std::function<FileResult(const Folder&)> run;
  FileStatus status;
  std::string reasonHas;  // a part of the reason; empty on success
  // -1 stands for "no position"; only the markup case that breaks off expects a real byte.
  std::int64_t byteOffset = -1;
};

const std::string kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><HarvestedProduction><Machine></Machine></HarvestedProduction>";

TEST(FileResult, EachFileFunctionTellsItsOutcome) {
  // Shared by the reading cases through the by-reference capture; its contents after a failed read
  // are not checked.
  std::string bytes;
  const Case cases[] = {
      {"read a plain file", [&](const Folder& f) { return quorvik::readRegularFile(f.write("a.txt", "abc"), bytes); },
       FileStatus::Ok, ""},
      {"read a missing file", [&](const Folder& f) { return quorvik::readRegularFile(f.path / "none.txt", bytes); },
       FileStatus::Unreadable, "cannot open"},
      {"read a folder", [&](const Folder& f) { return quorvik::readRegularFile(f.path, bytes); },
       FileStatus::Unreadable, "is a folder"},
      {"read a FIFO",
       [&](const Folder& f) {
         ::mkfifo((f.path / "pipe.hpr").c_str(), 0600);
         // A named pipe exists on disk but is no regular file, so the read must report Unreadable
         // by file type instead of reading from the pipe.
         return quorvik::readRegularFile(f.path / "pipe.hpr", bytes);
       },
       FileStatus::Unreadable, "not a regular file"},
      {"read beyond the bound", [&](const Folder& f) { return quorvik::readRegularFile(f.write("big", "0123456789"), bytes, 4); },
       FileStatus::Malformed, "too large"},
      {"write a new file", [](const Folder& f) { return quorvik::writeNewFile(f.path / "new.txt", "x"); },
       FileStatus::Ok, ""},
      {"write over a file", [](const Folder& f) { return quorvik::writeNewFile(f.write("old.txt", "old"), "x"); },
       FileStatus::Exists, "already exists"},
      {"write into a missing folder",
       [](const Folder& f) { return quorvik::writeNewFile(f.path / "no" / "new.txt", "x"); }, FileStatus::Unwritable,
       "cannot create"},
      {"move onto a file",
       [](const Folder& f) { return quorvik::moveNoReplace(f.write("from", "a"), f.write("to", "b")); },
       FileStatus::Exists, "already exists"},
      {"move a missing file", [](const Folder& f) { return quorvik::moveNoReplace(f.path / "gone", f.path / "to"); },
       FileStatus::Unwritable, "cannot move"},
      {"load a document",
       [](const Folder& f) {
         quorvik::HprDocument doc;
         return quorvik::loadHprDocument(f.write("a.hpr", kDocument), doc);
       },
       FileStatus::Ok, ""},
      {"load an empty file",
       [](const Folder& f) {
         quorvik::HprDocument doc;
         return quorvik::loadHprDocument(f.write("empty.hpr", ""), doc);
       },
       FileStatus::Malformed, "empty file"},
      {"load a document that breaks off",
       [](const Folder& f) {
         quorvik::HprDocument doc;
         // The first 60 bytes are the 38-byte declaration, the 21-byte start tag
         // `<HarvestedProduction>` (ending at byte 58) and a lone `<` at byte 59. The parser stops
         // on that last byte, which gives the expected offset 59.
         return quorvik::loadHprDocument(f.write("cut.hpr", kDocument.substr(0, 60)), doc);
       },
       FileStatus::Malformed, "at byte 59 in ", 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case keeps files made by one case (for example "to") from changing the
    // outcome of another.
    Folder folder;
    const FileResult r = c.run(folder);
    EXPECT_EQ(r.status, c.status);
    // The result converts to true exactly when the status is Ok.
    EXPECT_EQ(static_cast<bool>(r), c.status == FileStatus::Ok);
    // On success the reason must be empty, not just contain an empty string, which any reason
    // would.
    if (c.reasonHas.empty())
      EXPECT_EQ(r.reason, "");
    else
      EXPECT_NE(r.reason.find(c.reasonHas), std::string::npos) << r.reason;
    EXPECT_EQ(r.byteOffset, c.byteOffset);
  }
}

// A failed write or move changes nothing: the file that was there keeps its
// bytes, and no temporary file is left beside it.
TEST(FileResult, AFailedWriteOrMoveLeavesTheFolderAsItWas) {
  Folder f;
  const fs::path old = f.write("old.txt", "old");
  const fs::path from = f.write("from.txt", "from");
  EXPECT_EQ(quorvik::writeNewFile(old, "new").status, FileStatus::Exists);
  EXPECT_EQ(quorvik::moveNoReplace(from, old).status, FileStatus::Exists);
  std::string bytes;
  ASSERT_TRUE(quorvik::readRegularFile(old, bytes));
  EXPECT_EQ(bytes, "old");
  ASSERT_TRUE(quorvik::readRegularFile(from, bytes));
  EXPECT_EQ(bytes, "from");
  // Exactly two entries, the two files made above, means neither failed call left a temporary or
  // half-written file beside them.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.path)) ++files;
  EXPECT_EQ(files, 2);
}

}  // namespace
