#pragma once
// One loaded HarvestedProduction document and the facts every reader of it
// needs first. Loading never follows external entities or network resources:
// the parser knows only the predefined entities and skips a DOCTYPE.
#include <pugixml.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvik {

// The children of the first Machine that the readers go through one by one,
// found in one pass over the Machine (a Machine holds thousands of stems,
// and every pass over them waits on memory at each one).
struct MachineChildren {
  std::vector<pugi::xml_node> speciesGroups;  // SpeciesGroupDefinition, in document order
  std::vector<pugi::xml_node> stems;          // Stem, in document order
};

struct HprDocument {
  pugi::xml_document doc;
  pugi::xml_node root;     // HarvestedProduction
  pugi::xml_node header;   // HarvestedProductionHeader
  pugi::xml_node machine;  // the first Machine; only it is analysed
  std::string creationDate;  // the header's CreationDate text

  bool hasStem() const;  // the first Machine holds at least one Stem
  // Found on first use; the document must not change afterwards.
  const MachineChildren& machineChildren() const;
  bool washed() const { return creationDate == "vasket"; }

  // The first value of the stem (by index among machineChildren().stems)
  // that is beyond any measured value, or an empty node. Every stem's is
  // found in one go by findImpossibleValues() while the document waits for
  // its turn to be read; otherwise on demand.
  pugi::xml_node impossibleValue(std::size_t stem) const;
  void findImpossibleValues();

 private:
  friend bool loadHprDocument(const std::filesystem::path&, HprDocument&, std::string&);
  mutable std::optional<MachineChildren> machineChildren_;
  std::vector<pugi::xml_node> impossibleValues_;
};

// Loads the file; false with a reason (not XML, truncated, empty, unreadable)
// when it cannot. Encoding by byte-order mark or declaration; CRLF as LF.
bool loadHprDocument(const std::filesystem::path& path, HprDocument& out, std::string& error);

}  // namespace quorvik
