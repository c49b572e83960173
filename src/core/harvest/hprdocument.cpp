#include "harvest/hprdocument.h"

#include <fstream>

#include "common/xmlnames.h"

namespace quorvik {

bool HprDocument::hasStem() const { return !machineChildren().stems.empty(); }

const MachineChildren& HprDocument::machineChildren() const {
  if (!machineChildren_) {
    MachineChildren& c = machineChildren_.emplace();
    for (pugi::xml_node n = machine.first_child(); n; n = n.next_sibling()) {
      const char* qname = n.name();
      if (!*qname) continue;  // only elements have names
      const std::string_view name = localPart(qname);
      if (name == "Stem") c.stems.push_back(n);
      else if (name == "SpeciesGroupDefinition") c.speciesGroups.push_back(n);
    }
  }
  return *machineChildren_;
}

bool loadHprDocument(const std::filesystem::path& path, HprDocument& out, std::string& error) {
  out.doc.reset();
  out.root = out.header = out.machine = pugi::xml_node();
  out.machineChildren_.reset();
  out.creationDate.clear();

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size <= 0) {
    error = "empty file " + path.string();
    return false;
  }
  // The parser takes the buffer over and parses it in place: no second copy.
  void* buffer = pugi::get_memory_allocation_function()(static_cast<size_t>(size));
  if (!buffer) {
    error = "out of memory reading " + path.string();
    return false;
  }
  if (!in.read(static_cast<char*>(buffer), size)) {
    pugi::get_memory_deallocation_function()(buffer);
    error = "cannot read " + path.string();
    return false;
  }
  pugi::xml_parse_result res = out.doc.load_buffer_inplace_own(buffer, static_cast<size_t>(size),
                                                                pugi::parse_default | pugi::parse_eol,
                                                                pugi::encoding_auto);
  if (!res) {
    error = std::string(res.description()) + " at byte " + std::to_string(res.offset) + " in " + path.string();
    out.doc.reset();
    return false;
  }
  out.root = out.doc.document_element();
  out.header = child(out.root, "HarvestedProductionHeader");
  out.machine = child(out.root, "Machine");
  out.creationDate = childText(out.header, "CreationDate");
  return true;
}

}  // namespace quorvik
