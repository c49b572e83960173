#pragma once
// The calls the opening makes to the two outside components, and to the
// cutting of aggregated files. Each has our own implementation; a workspace
// without one behaves as an installation without that component.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/fileresult.h"
#include "harvest/documentbytes.h"

namespace quorvik {

// What the stem-correction processor did with one document.
struct [[nodiscard]] ProcessResult {
  std::filesystem::path hprPath;  // the document
  // Ok when processed, or found processed already; otherwise why not
  // (Unreadable, Malformed, Unwritable), with the byte where a malformed
  // document went wrong.
  FileResult result;
  std::string message;  // the failure as the user is shown it, naming the document
  bool success() const { return result.success(); }
  explicit operator bool() const { return success(); }
};

// The stem-correction processor: rewrites an hpr document in place with tree
// heights and corrections. A document it cannot read, process or write is
// reported in the result and left untouched.
class StemCorrectionProcessor {
 public:
  virtual ~StemCorrectionProcessor() = default;
  virtual ProcessResult ProcessFile(const std::filesystem::path& settingsPath,
                                    const std::filesystem::path& hprPath) = 0;
  // ProcessFile, also giving in `kept` the bytes the document holds
  // afterwards (processed, or found processed already) when the processor
  // has them at hand, so that the opening parses them without reading the
  // file again. `kept` stays empty otherwise (a file read stem by stem is
  // not held twice), and whenever processing fails.
  virtual ProcessResult ProcessKeeping(const std::filesystem::path& settingsPath, const std::filesystem::path& hprPath,
                                       DocumentBytes& kept) {
    (void)kept;
    return ProcessFile(settingsPath, hprPath);
  }
  // Whether ProcessFile may run for different documents on several threads
  // at once. An opening then processes an object's files side by side.
  virtual bool concurrent() const { return false; }
};

// What the pri converter did with one pri file.
struct [[nodiscard]] ConvertResult {
  // Ok when the hpr document was written; otherwise Unreadable (the pri file
  // could not be read), Malformed (not a pri file the converter can take),
  // Unwritable or Exists (the hpr document could not be written), with the
  // reason as the user is shown it.
  FileResult result;
  std::filesystem::path hprPath;  // the hpr document written beside the pri file
  bool success() const { return result.success(); }
  explicit operator bool() const { return success(); }
};

// The pri-to-hpr converter.
class PriConverter {
 public:
  virtual ~PriConverter() = default;
  virtual ConvertResult Convert(const std::filesystem::path& priPath) = 0;
  // The same for a pri file whose bytes the caller has read already (to
  // know whether an earlier conversion is still this file's): a converter
  // that can take the bytes converts those instead of reading the file again.
  virtual ConvertResult ConvertBytes(const std::filesystem::path& priPath, std::string_view bytes) {
    (void)bytes;
    return Convert(priPath);
  }
};

// Cuts aggregated files into chunks of at most maxStems stems; returns the
// chunk files to read instead.
class AggregatedFileSplitter {
 public:
  virtual ~AggregatedFileSplitter() = default;
  virtual std::vector<std::filesystem::path> Split(const std::vector<std::filesystem::path>& files, int maxStems) = 0;
};

// The processor's settings file in the program folder.
inline constexpr const char* stemCorrectionSettingsFile = "Quillane_default_Doderoza_191017.xml";

}  // namespace quorvik
