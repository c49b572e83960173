#include "platform/stemcorrection.h"

#include <pugixml.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/kestromsettings.h"
#include "platform/stemcorrectionio.h"
#include "platform/stemcorrectionscan.h"

namespace fs = std::filesystem;

namespace quorvik {

namespace {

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
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open the file");
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) throw std::runtime_error("cannot read the file");
  in.seekg(0, std::ios::beg);
  bytes.size = static_cast<size_t>(size);
  if (bytes.capacity < bytes.size) {
    bytes.data.reset();
    bytes.data = std::make_unique_for_overwrite<char[]>(bytes.size);
    bytes.capacity = bytes.size;
  }
  if (size > 0 && !in.read(bytes.data.get(), size)) throw std::runtime_error("cannot read the file");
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
    throw std::runtime_error(std::string("not readable as XML: ") + res.description() + " at byte " +
                             std::to_string(res.offset));
  const pugi::xml_encoding encoding = res.encoding;
  const bool bom = bytes.size >= 2 && (static_cast<unsigned char>(bytes.data[0]) >= 0xFE ||
                                       (bytes.data[0] == 0 && bytes.data[1] == 0 &&
                                        static_cast<unsigned char>(bytes.data[2]) == 0xFE));

  // Texts and attributes are written back as they were read, escaped again.
  std::ostringstream utf8;
  original.save(utf8, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  const std::string text = utf8.str();
  stemcorrection::SplicePlan plan = stemcorrection::planResults(text, settings);
  if (plan.alreadyProcessed) return;
  std::ostringstream spliced;
  stemcorrection::writeSpliced(spliced, text, plan);

  pugi::xml_document result;
  const std::string splicedText = spliced.str();
  res = result.load_buffer(splicedText.data(), splicedText.size(), kParse & ~pugi::parse_escapes, pugi::encoding_utf8);
  if (!res) throw std::runtime_error("cannot place the results");
  writeFileReplacing(hprPath, [&](std::ostream& out) {
    result.save(out, "", kSave | (bom ? pugi::format_write_bom : 0u), encoding);
  });
}

void processDocument(const fs::path& hprPath, const KestromSettings& settings, FileBytes& bytes) {
  readWholeFile(hprPath, bytes);
  if (wideEncoding(bytes.view())) {
    processWide(hprPath, bytes, settings);
    return;
  }
  stemcorrection::SplicePlan plan = stemcorrection::planResults(bytes.view(), settings);
  if (plan.alreadyProcessed) return;
  writeFileReplacing(hprPath, stemcorrection::splicedPieces(bytes.view(), plan));
}

}  // namespace

struct KestromProcessor::Bytes : FileBytes {};

KestromProcessor::KestromProcessor() : bytes_(std::make_unique<Bytes>()) {}
KestromProcessor::~KestromProcessor() = default;

void KestromProcessor::ProcessFile(const fs::path& settingsPath, const fs::path& hprPath) {
  // The room kept for the next file stays within what production files
  // usually take; an unusually large file's room goes back at once.
  constexpr size_t kKeptRoom = size_t{64} << 20;
  struct Trim {
    Bytes& bytes;
    ~Trim() {
      if (bytes.capacity > kKeptRoom) {
        bytes.data.reset();
        bytes.capacity = bytes.size = 0;
      }
    }
  } trim{*bytes_};
  try {
    KestromSettings settings = loadKestromSettings(settingsPath);
    processDocument(hprPath, settings, *bytes_);
  } catch (const std::exception& e) {
    throw std::runtime_error("Stem correction of " + hprPath.string() + " failed: " + e.what());
  }
}

}  // namespace quorvik
