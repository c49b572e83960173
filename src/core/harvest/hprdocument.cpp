#include "harvest/hprdocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "common/numtext.h"
#include "common/xmlnames.h"
#include "harvest/stemprep.h"

namespace quorvik {

namespace {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_eol;

ImpossibleValue impossibleValueOf(const pugi::xml_node& bad) {
  return {std::string(localName(bad)), std::string(trim(bad.child_value()))};
}

}  // namespace

std::size_t HprDocument::stemCount() const { return stemByStem_ ? ranges_.size() : machineChildren().stems.size(); }

pugi::xml_node HprDocument::parseStem(std::size_t i, pugi::xml_document& into) const {
  const ByteRange& r = ranges_.at(i);
  // The scan found the stem to be plain markup, which always parses.
  if (!into.load_buffer(bytes_.get() + r.begin, r.size(), kParseOptions, pugi::encoding_utf8))
    throw std::logic_error("a stem of plain markup did not parse");
  return into.document_element();
}

pugi::xml_node HprDocument::stem(std::size_t i) const {
  if (!stemByStem_) return machineChildren().stems.at(i);
  if (i == currentStem_) return currentNode_;
  currentStem_ = std::numeric_limits<std::size_t>::max();
  if (readAheadWanted_ && ranges_.size() > 1 && (readAhead_ ? i == aheadNext_ : i == 0)) {
    if (!readAhead_) readAhead_ = std::make_unique<StemReadAhead>(bytes_.get(), ranges_);
    currentNode_ = readAhead_->take(i);
    aheadNext_ = i + 1;
  } else {
    readAhead_.reset();  // taken out of order: parsed here from now on
    currentNode_ = parseStem(i, stemDoc_);
  }
  currentStem_ = i;
  return currentNode_;
}

pugi::xml_node HprDocument::stemInTree(std::size_t i) const {
  if (stemByStem_) return {};
  const std::vector<pugi::xml_node>& stems = machineChildren().stems;
  return i < stems.size() ? stems[i] : pugi::xml_node();
}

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

std::optional<ImpossibleValue> HprDocument::impossibleValue(std::size_t stem) const {
  if (!mayHoldImpossible_) return std::nullopt;
  if (stemByStem_) {
    // Usually of the stem being read, whose nodes are at hand.
    pugi::xml_document other;
    const pugi::xml_node node = stem == currentStem_ ? currentNode_ : parseStem(stem, other);
    if (const pugi::xml_node bad = stemprep::firstImpossibleValue(node)) return impossibleValueOf(bad);
    return std::nullopt;
  }
  if (impossibleFound_) {
    const auto it = std::lower_bound(impossibleValues_.begin(), impossibleValues_.end(), stem,
                                     [](const auto& entry, std::size_t i) { return entry.first < i; });
    if (it != impossibleValues_.end() && it->first == stem) return it->second;
    return std::nullopt;
  }
  if (const pugi::xml_node bad = stemprep::firstImpossibleValue(machineChildren().stems.at(stem)))
    return impossibleValueOf(bad);
  return std::nullopt;
}

void HprDocument::findImpossibleValues() {
  if (impossibleFound_ || stemByStem_) return;  // read stem by stem, each is found as it is read
  impossibleValues_.clear();
  impossibleFound_ = !mayHoldImpossible_;
  if (impossibleFound_) return;
  const std::vector<pugi::xml_node>& stems = machineChildren().stems;
  for (std::size_t i = 0; i < stems.size(); ++i)
    if (const pugi::xml_node bad = stemprep::firstImpossibleValue(stems[i]))
      impossibleValues_.emplace_back(i, impossibleValueOf(bad));
  impossibleFound_ = true;
}

void HprDocument::clear() {
  readAhead_.reset();
  currentNode_ = pugi::xml_node();
  aheadNext_ = 0;
  doc.reset();
  root = header = machine = pugi::xml_node();
  creationDate.clear();
  bytes_.reset();
  size_ = 0;
  stemByStem_ = false;
  ranges_.clear();
  stemDoc_.reset();
  currentStem_ = std::numeric_limits<std::size_t>::max();
  machineChildren_.reset();
  impossibleFound_ = false;
  mayHoldImpossible_ = true;
  impossibleValues_.clear();
}

// The document without the first Machine's stems becomes the tree; the stems,
// checked by the scan to be plain markup, are parsed each when it is read.
// False, with nothing kept of the attempt, when that tree does not parse.
bool HprDocument::loadStemByStem(std::vector<ByteRange> ranges) {
  std::size_t stemBytes = 0;
  for (const ByteRange& r : ranges) stemBytes += r.size();
  const std::size_t skeletonSize = size_ - stemBytes;
  char* skeleton = static_cast<char*>(pugi::get_memory_allocation_function()(skeletonSize ? skeletonSize : 1));
  if (!skeleton) return false;
  std::size_t at = 0, from = 0;
  for (const ByteRange& r : ranges) {
    std::memcpy(skeleton + at, bytes_.get() + from, r.begin - from);
    at += r.begin - from;
    from = r.end;
  }
  std::memcpy(skeleton + at, bytes_.get() + from, size_ - from);
  if (!doc.load_buffer_inplace_own(skeleton, skeletonSize, kParseOptions, pugi::encoding_auto)) {
    doc.reset();
    return false;
  }
  ranges_ = std::move(ranges);
  stemByStem_ = true;
  return true;
}

std::size_t stemByStemFrom() {
  if (const char* text = std::getenv("QUORVIK_STEM_BY_STEM_FROM"))
    if (auto n = parseInt(text); n && *n >= 0) return static_cast<std::size_t>(*n);
  // Below this a file's tree is small beside the memory of the program, and
  // the stems read from it are not parsed a second time.
  return std::size_t{32} << 20;
}

FileResult loadHprDocument(const std::filesystem::path& path, HprDocument& out) {
  out.clear();

  // Opened without waiting (a FIFO would block for ever) and read only when
  // it is a plain file: a folder or a device is no document.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return FileResult::failed(FileStatus::Unreadable, "cannot open " + path.string() + ": " + std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    return FileResult::failed(FileStatus::Unreadable, "cannot read " + path.string() + ": " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    return FileResult::failed(FileStatus::Unreadable, path.string() + " is a folder, not a production file");
  }
  if (!S_ISREG(st.st_mode)) {
    return FileResult::failed(FileStatus::Unreadable, path.string() + " is not a regular file");
  }
  const off_t size = st.st_size;
  if (size <= 0) {
    return FileResult::failed(FileStatus::Malformed, "empty file " + path.string());
  }
  DocumentBytes bytes = DocumentBytes::allocate(static_cast<size_t>(size));
  if (!bytes) {
    return FileResult::failed(FileStatus::Unreadable, "out of memory reading " + path.string());
  }
  size_t done = 0;
  while (done < bytes.size) {
    const ssize_t n = ::read(fd, bytes.data.get() + done, bytes.size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : 0;
      return FileResult::failed(FileStatus::Unreadable, "cannot read " + path.string() + (e ? std::string(": ") + std::strerror(e) : std::string(": the file shrank")));
    }
    done += static_cast<size_t>(n);
  }
  return loadHprDocument(path, out, std::move(bytes));
}

FileResult loadHprDocument(const std::filesystem::path& path, HprDocument& out, DocumentBytes bytes) {
  if (!bytes || bytes.size == 0) return loadHprDocument(path, out);
  out.clear();
  const std::size_t size = bytes.size;
  // Most documents hold no value beyond any measurement; when the bytes'
  // maker saw so, no stem's nodes are walked for one.
  out.mayHoldImpossible_ = bytes.mayHoldImpossibleValue;
  out.bytes_.reset(bytes.data.release());
  out.size_ = size;
  if (out.size_ >= stemByStemFrom())
    if (auto ranges = findStemRanges({out.bytes_.get(), out.size_})) out.loadStemByStem(std::move(*ranges));
  if (!out.stemByStem_) {
    // The whole tree: the parser takes the buffer over and parses it in
    // place, with no second copy.
    char* buffer = out.bytes_.release();
    out.size_ = 0;
    pugi::xml_parse_result res = out.doc.load_buffer_inplace_own(buffer, size, kParseOptions, pugi::encoding_auto);
    if (!res) {
      out.doc.reset();
      return FileResult::failed(FileStatus::Malformed,
                                std::string(res.description()) + " at byte " + std::to_string(res.offset) + " in " +
                                    path.string(),
                                static_cast<std::int64_t>(res.offset));
    }
  }
  out.root = out.doc.document_element();
  out.header = child(out.root, "HarvestedProductionHeader");
  out.machine = child(out.root, "Machine");
  out.creationDate = childText(out.header, "CreationDate");
  return FileResult::ok();
}

}  // namespace quorvik
