#pragma once
// One loaded HarvestedProduction document and the facts every reader of it
// needs first. Loading never follows external entities or network resources:
// the parser knows only the predefined entities and skips a DOCTYPE.
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fileresult.h"
#include "harvest/documentbytes.h"
#include "harvest/stemreadahead.h"
#include "harvest/stemranges.h"

namespace quorvik {

// The children of the first Machine that the readers go through one by one,
// found in one pass over the Machine (a Machine holds thousands of stems,
// and every pass over them waits on memory at each one).
struct MachineChildren {
  std::vector<pugi::xml_node> speciesGroups;  // SpeciesGroupDefinition, in document order
  std::vector<pugi::xml_node> stems;          // Stem, in document order (none when read stem by stem)
};

// A stem's first value beyond any measured value: its element's local name
// and its text without surrounding spaces.
struct ImpossibleValue {
  std::string name;
  std::string text;
};

// A document is held in one of two ways, with the same values for every
// reader. Stem by stem (large files): the file's bytes, a tree of the
// document without the first Machine's stems, and where each stem stands;
// each stem is parsed when it is read, and is plain markup that always
// parses (stemranges.h), so the loading fails where a whole tree's would.
// As a whole tree: smaller files, whose stems are then read without a
// second parse, and anything the stem scan is not sure of.
struct HprDocument {
  pugi::xml_document doc;
  pugi::xml_node root;     // HarvestedProduction
  pugi::xml_node header;   // HarvestedProductionHeader
  pugi::xml_node machine;  // the first Machine; only it is analysed
  std::string creationDate;  // the header's CreationDate text

  bool hasStem() const { return stemCount() > 0; }  // the first Machine holds at least one Stem
  std::size_t stemCount() const;
  // Stem i (in document order) of the first Machine. Read stem by stem, the
  // node lives until the next call; as a whole tree, as long as the document.
  pugi::xml_node stem(std::size_t i) const;
  // Stem i when the document is a whole tree, else an empty node: for hints
  // to the memory of the stems to come.
  pugi::xml_node stemInTree(std::size_t i) const;
  bool readStemByStem() const { return stemByStem_; }
  // Read stem by stem, the stems taken in order are parsed on a thread of
  // their own a few ahead of the one being read.
  void readStemsAhead(bool on) { readAheadWanted_ = on; }
  // Found on first use; the document must not change afterwards.
  const MachineChildren& machineChildren() const;
  bool washed() const { return creationDate == "vasket"; }

  // The first value of stem i that is beyond any measured value. Found by
  // findImpossibleValues() for a whole tree while the document waits for its
  // turn to be read; otherwise on demand (read stem by stem, from the stem
  // being read).
  std::optional<ImpossibleValue> impossibleValue(std::size_t stem) const;
  void findImpossibleValues();

 private:
  friend FileResult loadHprDocument(const std::filesystem::path&, HprDocument&);
  friend FileResult loadHprDocument(const std::filesystem::path&, HprDocument&, DocumentBytes);
  void clear();
  bool loadStemByStem(std::vector<ByteRange> ranges);
  pugi::xml_node parseStem(std::size_t i, pugi::xml_document& into) const;

  std::unique_ptr<char, DocumentBytes::Free> bytes_;  // the file, when read stem by stem
  std::size_t size_ = 0;
  bool stemByStem_ = false;
  std::vector<ByteRange> ranges_;
  mutable pugi::xml_document stemDoc_;  // the stem read last, when not read ahead
  mutable std::size_t currentStem_ = static_cast<std::size_t>(-1);  // the stem read last
  mutable pugi::xml_node currentNode_;                                // and its element
  bool readAheadWanted_ = false;
  mutable std::unique_ptr<StemReadAhead> readAhead_;  // after what it reads, so it goes first
  mutable std::size_t aheadNext_ = 0;
  mutable std::optional<MachineChildren> machineChildren_;
  bool impossibleFound_ = false;
  bool mayHoldImpossible_ = true;  // false when the bytes showed that no stem holds such a value
  std::vector<std::pair<std::size_t, ImpossibleValue>> impossibleValues_;  // by stem, the stems that have one
};

// The size from which a file is read stem by stem: 32 MiB, or
// QUORVIK_STEM_BY_STEM_FROM (bytes; 0 for every file).
std::size_t stemByStemFrom();

// Loads the file; the reason (not XML, truncated, empty, unreadable) and,
// for markup that breaks off or is not XML, the byte where the parser
// stopped, when it cannot. Encoding by byte-order mark or declaration; CRLF as LF.
FileResult loadHprDocument(const std::filesystem::path& path, HprDocument& out);
// The same from the file's bytes already in memory (as the stem-correction
// processor leaves them), taken over; with no bytes, from the file.
FileResult loadHprDocument(const std::filesystem::path& path, HprDocument& out, DocumentBytes bytes);

}  // namespace quorvik
