#include "harvest/hprdocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/xmlnames.h"
#include "harvest/stemprep.h"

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

pugi::xml_node HprDocument::impossibleValue(std::size_t stem) const {
  if (stem < impossibleValues_.size()) return impossibleValues_[stem];
  return stemprep::firstImpossibleValue(machineChildren().stems.at(stem));
}

void HprDocument::findImpossibleValues() {
  const std::vector<pugi::xml_node>& stems = machineChildren().stems;
  impossibleValues_.clear();
  impossibleValues_.reserve(stems.size());
  for (const pugi::xml_node& stem : stems) impossibleValues_.push_back(stemprep::firstImpossibleValue(stem));
}

bool loadHprDocument(const std::filesystem::path& path, HprDocument& out, std::string& error) {
  out.doc.reset();
  out.root = out.header = out.machine = pugi::xml_node();
  out.machineChildren_.reset();
  out.impossibleValues_.clear();
  out.creationDate.clear();

  // Opened without waiting (a FIFO would block for ever) and read only when
  // it is a plain file: a folder or a device is no document.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    error = "cannot read " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = path.string() + " is a folder, not a production file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path.string() + " is not a regular file";
    return false;
  }
  const off_t size = st.st_size;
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
  size_t done = 0;
  while (done < static_cast<size_t>(size)) {
    const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(size) - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : 0;
      pugi::get_memory_deallocation_function()(buffer);
      error = "cannot read " + path.string() + (e ? std::string(": ") + std::strerror(e) : std::string(": the file shrank"));
      return false;
    }
    done += static_cast<size_t>(n);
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
