#include "platform/stemcorrection.h"

#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/atomicfile.h"
#include "common/regularfile.h"
#include "harvest/hprdocument.h"
#include "platform/kestromsettings.h"
#include "platform/stemcorrectionio.h"
#include "platform/stemcorrectionscan.h"

namespace fs = std::filesystem;

namespace quorvik {

namespace {

// A document the processor cannot take, with the byte where that showed.
struct DocumentFault : std::runtime_error {
  DocumentFault(const std::string& what, std::int64_t at) : std::runtime_error(what), offset(at) {}
  std::int64_t offset;
};

// A file the processor cannot read or write, with what became of it.
struct FileFault : std::runtime_error {
  FileFault(FileStatus s, const std::string& what) : std::runtime_error(what), status(s) {}
  FileStatus status;
};

// A plan the scan could not make ends the processing of the document.
void requirePlan(const stemcorrection::SplicePlan& plan) {
  if (!plan.ok()) throw DocumentFault(plan.failure, plan.failureOffset);
}

struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  size_t capacity = 0;
  std::string_view view() const { return {data.get(), size}; }
};

// Reads the file into bytes, keeping their room when it is large enough: an
// object's files are processed one after the other, and fresh room of tens
// of megabytes for each is room the system must fault in and clear again.
void readWholeFile(const fs::path& path, FileBytes& bytes) {
  // A plain file only, opened without waiting: a FIFO swapped in for the
  // document after it was looked at is refused, not waited on.
  RegularFile file;
  if (const FileResult opened = file.open(path, false); !opened) throw FileFault(opened.status, opened.reason);
  const std::size_t size = static_cast<std::size_t>(file.identity().size);
  bytes.size = size;
  if (bytes.capacity < bytes.size) {
    bytes.data.reset();
    bytes.data = std::make_unique_for_overwrite<char[]>(bytes.size);
    bytes.capacity = bytes.size;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(file.fd(), bytes.data.get() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw FileFault(FileStatus::Unreadable, "cannot read the file");
    done += static_cast<std::size_t>(n);
  }
}

// UTF-16 and UTF-32 documents, by byte-order mark or by the zero bytes around
// the first '<'; every other encoding writes markup as ASCII.
bool wideEncoding(std::string_view d) {
  auto u = [&](size_t i) { return i < d.size() ? static_cast<unsigned char>(d[i]) : 0x100u; };
  if ((u(0) == 0xFE && u(1) == 0xFF) || (u(0) == 0xFF && u(1) == 0xFE)) return true;
  if (u(0) == 0 && u(1) == 0 && u(2) == 0xFE && u(3) == 0xFF) return true;
  return (u(0) == 0 && u(1) == '<') || (u(0) == '<' && u(1) == 0) || (u(0) == 0 && u(1) == 0 && u(3) == '<');
}

// A UTF-16 or UTF-32 document goes through UTF-8: the tree keeps every node
// and its whitespace, the plan is made on its UTF-8 text, and the result is
// saved in the document's own encoding.
void processWide(const fs::path& hprPath, const FileBytes& bytes, const KestromSettings& settings) {
  constexpr unsigned kParse = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                              pugi::parse_doctype | pugi::parse_pi | pugi::parse_comments;
  constexpr unsigned kSave = pugi::format_raw | pugi::format_no_declaration | pugi::format_no_escapes;
  pugi::xml_document original;
  pugi::xml_parse_result res = original.load_buffer(bytes.data.get(), bytes.size, kParse, pugi::encoding_auto);
  if (!res)
    throw DocumentFault(std::string("not readable as XML: ") + res.description() + " at byte " +
                            std::to_string(res.offset),
                        static_cast<std::int64_t>(res.offset));
  const pugi::xml_encoding encoding = res.encoding;
  const bool bom = bytes.size >= 2 && (static_cast<unsigned char>(bytes.data[0]) >= 0xFE ||
                                       (bytes.data[0] == 0 && bytes.data[1] == 0 &&
                                        static_cast<unsigned char>(bytes.data[2]) == 0xFE));

  // Texts and attributes are written back as they were read, escaped again.
  std::ostringstream utf8;
  original.save(utf8, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  const std::string text = utf8.str();
  stemcorrection::SplicePlan plan = stemcorrection::planResults(text, settings);
  requirePlan(plan);
  if (plan.alreadyProcessed) return;
  std::ostringstream spliced;
  stemcorrection::writeSpliced(spliced, text, plan);

  pugi::xml_document result;
  const std::string splicedText = spliced.str();
  res = result.load_buffer(splicedText.data(), splicedText.size(), kParse & ~pugi::parse_escapes, pugi::encoding_utf8);
  if (!res) throw FileFault(FileStatus::Malformed, "cannot place the results");
  writeFileReplacing(hprPath, [&](std::ostream& out) {
    result.save(out, "", kSave | (bom ? pugi::format_write_bom : 0u), encoding);
  });
}

// The document is rewritten only when it is a plain file the user may write:
// a link is read as it is (rewriting it would put a copy in the link's place,
// and following it would change a file in another folder), and so is a file
// the user made read-only.
void checkRewritable(const fs::path& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0)
    throw FileFault(FileStatus::Unreadable, std::string("cannot open the file: ") + std::strerror(errno));
  if (S_ISLNK(st.st_mode))
    throw FileFault(FileStatus::Unwritable, "the file is a symbolic link; it is read without processing");
  if (!S_ISREG(st.st_mode)) throw FileFault(FileStatus::Unreadable, "not a regular file");
  if ((st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0)
    throw FileFault(FileStatus::Unwritable, "the file is read-only; it is read without processing");
}

// The pieces laid end to end in room of the parser's, or nothing when there
// is no room: the document is then written from its pieces and read again.
DocumentBytes joined(std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  DocumentBytes bytes = DocumentBytes::allocate(size);
  if (!bytes) return bytes;
  std::size_t at = 0;
  for (std::string_view piece : pieces) {
    std::memcpy(bytes.data.get() + at, piece.data(), piece.size());
    at += piece.size();
  }
  return bytes;
}

// With `kept`, the bytes the file holds afterwards are given there once the
// file is written (or found processed already).
void processDocument(const fs::path& hprPath, const KestromSettings& settings, FileBytes& bytes, DocumentBytes* kept) {
  readWholeFile(hprPath, bytes);
  // A file large enough to be read stem by stem is held once: no second
  // copy beside the bytes read here; the loading reads it from the file.
  if (bytes.size >= stemByStemFrom()) kept = nullptr;
  if (wideEncoding(bytes.view())) {
    processWide(hprPath, bytes, settings);
    return;
  }
  stemcorrection::SplicePlan plan = stemcorrection::planResults(bytes.view(), settings);
  requirePlan(plan);
  if (plan.alreadyProcessed) {
    if (kept) *kept = joined(std::array{bytes.view()});
    return;
  }
  const std::vector<std::string_view> pieces = stemcorrection::splicedPieces(bytes.view(), plan);
  DocumentBytes processed = kept ? joined(pieces) : DocumentBytes{};
  if (!processed) {
    writeFileReplacing(hprPath, pieces);
    return;
  }
  writeFileReplacing(hprPath, std::array{processed.view()});
  processed.mayHoldImpossibleValue = plan.mayHoldImpossibleValue;
  *kept = std::move(processed);
}

}  // namespace

struct KestromProcessor::Bytes : FileBytes {};

KestromProcessor::KestromProcessor() = default;
KestromProcessor::~KestromProcessor() = default;

ProcessResult KestromProcessor::ProcessFile(const fs::path& settingsPath, const fs::path& hprPath) {
  return process(settingsPath, hprPath, nullptr);
}

ProcessResult KestromProcessor::ProcessKeeping(const fs::path& settingsPath, const fs::path& hprPath,
                                               DocumentBytes& kept) {
  kept = {};
  return process(settingsPath, hprPath, &kept);
}

ProcessResult KestromProcessor::process(const fs::path& settingsPath, const fs::path& hprPath, DocumentBytes* kept) {
  // The room kept for the next file stays within what production files
  // usually take; an unusually large file's room goes back at once.
  constexpr size_t kKeptRoom = size_t{64} << 20;
  std::unique_ptr<Bytes> bytes;
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      bytes = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (!bytes) bytes = std::make_unique<Bytes>();
  struct GiveBack {
    KestromProcessor& processor;
    std::unique_ptr<Bytes>& bytes;
    ~GiveBack() {
      if (bytes->capacity > kKeptRoom) {
        bytes->data.reset();
        bytes->capacity = bytes->size = 0;
      }
      std::lock_guard lock(processor.mutex_);
      processor.spare_.push_back(std::move(bytes));
    }
  } giveBack{*this, bytes};
  ProcessResult result;
  result.hprPath = hprPath;
  auto failed = [&](FileStatus status, const char* reason, std::int64_t offset) {
    result.result = FileResult::failed(status, reason, offset);
    result.message = "Stem correction of " + hprPath.string() + " failed: " + result.result.reason;
    return result;
  };
  // Whatever goes wrong with this one document (its bytes, the settings
  // file, the room for a very large file, the writing) leaves it untouched
  // and is told in the result: the opening goes on and reads it without results.
  try {
    // A temporary file of an earlier run that was killed half-way goes first.
    removeStaleTemporaries(hprPath, kProcessorTemporaryTag);
    checkRewritable(hprPath);
    KestromSettings settings;
    {
      // A missing settings file is written once, not by two documents at a time.
      std::lock_guard lock(mutex_);
      try {
        settings = loadKestromSettings(settingsPath);
      } catch (const FileWriteError&) {
        throw;
      } catch (const std::runtime_error& e) {
        // Settings that cannot be read or are not valid: no document is processed with them.
        throw FileFault(FileStatus::Malformed, e.what());
      }
    }
    processDocument(hprPath, settings, *bytes, kept);
  } catch (const DocumentFault& e) {
    return failed(FileStatus::Malformed, e.what(), e.offset);
  } catch (const FileFault& e) {
    return failed(e.status, e.what(), -1);
  } catch (const FileWriteError& e) {
    return failed(FileStatus::Unwritable, e.what(), -1);
  } catch (const std::exception& e) {
    // No room for the document's bytes, or another failure to take it in.
    return failed(FileStatus::Unreadable, e.what(), -1);
  }
  return result;
}

}  // namespace quorvik
