#pragma once
// One loaded HarvestedProduction document and the facts every reader of it
// needs first. Loading never follows external entities or network resources:
// the parser knows only the predefined entities and skips a DOCTYPE.
#include <pugixml.hpp>

#include <filesystem>
#include <string>

namespace quorvik {

struct HprDocument {
  pugi::xml_document doc;
  pugi::xml_node root;     // HarvestedProduction
  pugi::xml_node header;   // HarvestedProductionHeader
  pugi::xml_node machine;  // the first Machine; only it is analysed
  std::string creationDate;  // the header's CreationDate text

  bool hasStem() const;  // the first Machine holds at least one Stem
  bool washed() const { return creationDate == "vasket"; }
};

// Loads the file; false with a reason (not XML, truncated, empty, unreadable)
// when it cannot. Encoding by byte-order mark or declaration; CRLF as LF.
bool loadHprDocument(const std::filesystem::path& path, HprDocument& out, std::string& error);

}  // namespace quorvik
