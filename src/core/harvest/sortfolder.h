#pragma once
// Incoming production files: pri files converted for the opening, and the
// sort command that files every pri/hpr file of a folder into one folder per
// object. Moves are renames (or copy, then rename): a killed process leaves
// every stem in some complete file.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fileresult.h"
#include "common/regularfile.h"
#include "harvest/outsidecomponents.h"

namespace quorvik {

class MessageSink;

// The opening's conversion of one pri file: an earlier "_konverterad" result
// is reused; an hpr file of the same name is never overwritten (the pri file
// is converted through a copy). Gives the hpr file to read in `hpr`, or the
// message to show as the reason: Unreadable (the pri file cannot be read),
// Malformed (the converter does not take it), Unwritable or Exists (no
// conversion could be written).
FileResult convertPriForOpening(PriConverter& converter, const std::filesystem::path& pri,
                                std::filesystem::path& hpr);

// The object facts that decide a file's object folder.
struct ObjectFacts {
  int objectKey = 0;
  std::string contractNumber;
  std::string startDate;  // yyyy-mm-dd as written
  bool hasStems = false;
  FileIdentity identity;  // the file the facts were read from
};

// Reads the facts of an hpr file. Unreadable when the file cannot be opened
// as a plain file; Malformed when it is no production document, or holds
// stems without an object definition. A document without stems and without
// an object definition is read: hasStems tells the caller there is nothing
// to file.
FileResult readObjectFacts(const std::filesystem::path& hpr, ObjectFacts& facts);

// "VO" + contract number + "_" + start date + "_" + object key, cleaned to one
// folder name.
std::string objectFolderName(const ObjectFacts& facts);

struct SortOptions {
  bool aggregatedFiles = false;      // cut aggregated hpr files first
  bool contractOnly = false;         // "Enbart virkesorder": one folder per contract number
  PriConverter* converter = nullptr; // absent: pri files stay where they are
  StemCorrectionProcessor* processor = nullptr;
  std::filesystem::path processorSettings;
};

struct SortReport {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved;  // from, to
  std::vector<std::filesystem::path> removed;  // files without stems, superseded chunks
  std::vector<std::string> problems;           // files left where they are, with the reason
};

// The sort command, headless: messages and status texts go to the sink,
// progress (0..100) through the sink as well. A file of the same name in an
// object folder is replaced only by a later version of it (one that holds
// every stem of it); after aggregated files are filed, the chunks they
// supersede in the object folders are removed.
SortReport SortFolder(const std::filesystem::path& folder, const SortOptions& options, MessageSink& sink);

}  // namespace quorvik
