#pragma once
// The sequential production file reader: reads HarvestedProduction documents
// element by element (libxml2's pull parser, no document tree) into the
// harvest records, appending to what earlier documents gave. Used to cut and
// rewrite large aggregated files with little memory. Elements are matched by
// local name; any namespace URI and prefix is accepted.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/fileresult.h"
#include "harvest/hprdata.h"

namespace quorvik {

class MessageSink;
struct FileIdentity;

struct HprReadOptions {
  bool felledStems = false;      // felled, unprocessed stems are not wanted by any caller
  MessageSink* sink = nullptr;   // the reader's messages (machine key, log and stem limits)
  // Called after each stem is kept, with the data read so far: the cutting
  // writes a chunk as soon as its stems are read. It may empty the records
  // of stems before the last one (their keys and bunch stay for the
  // reader's look-backs) but must not change how many stems are held.
  std::function<void(typedefsReadHpr::THprData&)> onStemKept;
  // Keep each stored stem's Stem element as the file holds it (TStem::asRead;
  // felled stems, which are not stored, go with the next stem kept, or the
  // last one) and the namespaces in scope at the stems: the cutting copies
  // stems unchanged. The file's bytes are read a second time beside the
  // parser for it. Off for every other reading, which needs only the values.
  bool keepStemText = false;
};

// Appends one document's content to data. Bad input does not throw: the
// result is Unreadable when the file cannot be opened or read, Malformed
// when the document is not well-formed XML, is not a HarvestedProduction
// document, holds a value that does not parse, uses a species group before
// defining it, names no species group for a processed stem, or changed
// while it was read; `reason` is the text the user is told, and `stem` the
// stem of the document (counted from 1) the fault lies in, when it lies in
// one. data then holds what was read before the fault.
// The file is read only when it is a plain file (see common/regularfile.h);
// `identity`, when given, receives the identity of the file that was read
// (it stays as it was when the file could not be opened).
FileResult readHprFile(typedefsReadHpr::THprData& data, const std::filesystem::path& file,
                       const HprReadOptions& options = {}, FileIdentity* identity = nullptr);
FileResult readHprText(typedefsReadHpr::THprData& data, std::string_view text, const HprReadOptions& options = {});

// The number added to every species group key of a machine, from its
// MachineKey text: sum of the leading (up to 3, or 5 at the end) digits of
// each digit run. "AB12C3456" -> 3468, "12345-6" -> 129.
int machineKeyNumber(std::string_view machineKey, MessageSink* sink = nullptr);

// An ISO 8601 date-time as seconds since 1970 (UTC when the text carries an
// offset or "Z", otherwise as written); nullopt-like false when it does not parse.
bool parseIsoDateTime(std::string_view text, double& seconds);

}  // namespace quorvik
