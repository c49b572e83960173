#include "harvest/hprreader.h"

#include <libxml/xmlreader.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unistd.h>

#include "common/messagesink.h"
#include "common/regularfile.h"
#include "common/xmlnames.h"

namespace quorvik {

using namespace typedefsReadHpr;

namespace {

// libxml2 2.12 made the error handler's error pointer const.
#if LIBXML_VERSION >= 21200
using XmlErrorArg = const xmlError*;
#else
using XmlErrorArg = xmlError*;
#endif

// Names and categories are short: a plain loop beats a library compare
// call, and these run for every element of every stem.
bool sameChars(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
bool startsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && sameChars(s.data(), p.data(), p.size());
}
bool endsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && sameChars(s.data() + s.size() - p.size(), p.data(), p.size());
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::int64_t toInt64(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || text.empty())
    throw std::runtime_error("'" + std::string(text) + "' is not an integer");
  return v;
}

int toInt(std::string_view text) {
  std::int64_t v = toInt64(text);
  if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("'" + std::string(trimmed(text)) + "' is out of range");
  return static_cast<int>(v);
}

double toDouble(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || text.empty() || !std::isfinite(v))
    throw std::runtime_error("'" + std::string(text) + "' is not a number");
  return v;
}

bool toBool(std::string_view text) {
  text = trimmed(text);
  return text == "true" || text == "1";
}

int plusKey(int key, int machineNumber) {
  return static_cast<int>(static_cast<std::uint32_t>(key) + static_cast<std::uint32_t>(machineNumber));
}

// Whether the parser's document encoding is one whose bytes are UTF-8, so
// that a stem's bytes can be copied into a UTF-8 chunk as they are.
bool utf8Bytes(const xmlChar* encoding) {
  if (!encoding) return true;
  std::string e;
  for (const xmlChar* c = encoding; *c; ++c) e += static_cast<char>(std::toupper(*c));
  return e == "UTF-8" || e == "UTF8" || e == "US-ASCII" || e == "ASCII";
}

// A thin cursor over xmlTextReader. Element handlers are called with the
// reader on a start tag and return with the reader on that element's last
// node (its end tag, or the start tag itself when the element is empty).
class Pull {
 public:
  Pull(xmlTextReaderPtr r) : r_(r) {
    xmlTextReaderSetStructuredErrorHandler(r_, &Pull::onError, this);
  }
  ~Pull() { xmlFreeTextReader(r_); }

  // The node's type and depth are asked for several times per node: they
  // are taken once, when the reader moves.
  bool read() {
    int rc = xmlTextReaderRead(r_);
    if (rc < 0 || !error_.empty()) fail();
    if (rc != 1) {
      type_ = 0;
      return false;
    }
    type_ = xmlTextReaderNodeType(r_);
    depth_ = xmlTextReaderDepth(r_);
    return true;
  }
  int type() const { return type_; }
  int depth() const { return depth_; }
  bool empty() const { return xmlTextReaderIsEmptyElement(r_) == 1; }
  std::string_view name() const {
    const xmlChar* n = xmlTextReaderConstLocalName(r_);
    return n ? std::string_view(reinterpret_cast<const char*>(n)) : std::string_view();
  }

  // Visits the child elements of the current element in order.
  template <class F>
  void children(F&& onChild) {
    if (empty()) return;
    int d = depth();
    while (read()) {
      int t = type();
      if (t == XML_READER_TYPE_END_ELEMENT && depth() == d) return;
      if (t == XML_READER_TYPE_ELEMENT && depth() == d + 1) {
        onChild(name());
      }
    }
    fail("the document ends inside an element");
  }

  // Leaves the current element (reader on its last node).
  void skip() {
    if (empty()) return;
    int d = depth();
    while (read())
      if (type() == XML_READER_TYPE_END_ELEMENT && depth() == d) return;
    fail("the document ends inside an element");
  }

  // The text content of the current element; leaves it. The text is valid
  // until the next call (one buffer serves every element, so that reading
  // a value takes no room of its own).
  std::string_view text() {
    text_.clear();
    if (empty()) return text_;
    int d = depth();
    while (read()) {
      int t = type();
      if (t == XML_READER_TYPE_END_ELEMENT && depth() == d) return text_;
      if (t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_CDATA || t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
          t == XML_READER_TYPE_WHITESPACE) {
        const xmlChar* v = xmlTextReaderConstValue(r_);
        if (v) text_ += reinterpret_cast<const char*>(v);
      }
    }
    fail("the document ends inside an element");
  }

  // An attribute of the current element by local name, any namespace.
  std::string attr(std::string_view local) {
    std::string out;
    if (xmlTextReaderMoveToFirstAttribute(r_) != 1) return out;
    do {
      const xmlChar* n = xmlTextReaderConstLocalName(r_);
      if (n && local == reinterpret_cast<const char*>(n)) {
        const xmlChar* v = xmlTextReaderConstValue(r_);
        if (v) out = reinterpret_cast<const char*>(v);
        break;
      }
    } while (xmlTextReaderMoveToNextAttribute(r_) == 1);
    xmlTextReaderMoveToElement(r_);
    return out;
  }

  // The current element as text (UTF-8, namespaces declared outside it
  // left out), for a document whose own bytes are not UTF-8.
  std::string outerXml() {
    xmlChar* x = xmlTextReaderReadOuterXml(r_);
    if (!x) fail("an element could not be taken as text");
    std::string out(reinterpret_cast<const char*>(x));
    xmlFree(x);
    return out;
  }
  bool utf8() const { return utf8Bytes(xmlTextReaderConstEncoding(r_)); }
  // Whether the parser's first error was the input failing to give its
  // bytes (the file could not be read) rather than what the bytes say.
  bool readFailed() const { return readFailed_; }

  // The namespace declarations of the current element, added to (or
  // replacing those of the same prefix in) scope.
  void namespaces(std::vector<std::pair<std::string, std::string>>& scope) {
    if (xmlTextReaderMoveToFirstAttribute(r_) != 1) return;
    do {
      if (xmlTextReaderIsNamespaceDecl(r_) != 1) continue;
      const xmlChar* n = xmlTextReaderConstName(r_);
      const xmlChar* v = xmlTextReaderConstValue(r_);
      std::string name = n ? reinterpret_cast<const char*>(n) : "";
      std::string value = v ? reinterpret_cast<const char*>(v) : "";
      bool replaced = false;
      for (auto& [have, uri] : scope)
        if (have == name) {
          uri = value;
          replaced = true;
        }
      if (!replaced) scope.emplace_back(std::move(name), std::move(value));
    } while (xmlTextReaderMoveToNextAttribute(r_) == 1);
    xmlTextReaderMoveToElement(r_);
  }

  [[noreturn]] void fail(const std::string& why = {}) {
    throw std::runtime_error(!error_.empty() ? error_ : (why.empty() ? std::string("the document is not well-formed") : why));
  }

 private:
  static void onError(void* self, XmlErrorArg e) {
    auto* p = static_cast<Pull*>(self);
    if (p->error_.empty() && e && e->level >= XML_ERR_ERROR) {
      std::string msg = e->message ? e->message : "XML error";
      while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.pop_back();
      p->error_ = "line " + std::to_string(e->line) + ": " + msg;
      p->readFailed_ = e->domain == XML_FROM_IO;
    }
  }
  xmlTextReaderPtr r_;
  std::string error_;
  bool readFailed_ = false;
  std::string text_;
  int type_ = 0;
  int depth_ = 0;
};

// The Stem elements of a document found in its own bytes, in step with the
// pull parser, so that the cutting can copy each stem exactly as the
// machine wrote it. A plain scan of the markup: comments, CDATA sections,
// processing instructions and the document type declaration are passed
// over, quoted attribute values may hold ">", and a start tag's depth tells
// a Machine's Stem children apart. The source is read in blocks, so only the
// stem being copied is held.
class RawStems {
 public:
  // Reads up to n bytes from offset into buf; 0 at the end.
  using Source = std::function<std::size_t(std::uint64_t offset, char* buf, std::size_t n)>;

  // stemDepth 2 with machineParent: the Stem children of HarvestedProduction's
  // Machine elements; stemDepth 0: a text that is one Stem element.
  RawStems(Source source, int stemDepth, bool machineParent)
      : source_(std::move(source)), stemDepth_(stemDepth), machineParent_(machineParent) {}

  // The next Stem element's text, and where its SpeciesGroupKey's text lies
  // in it; false when the document holds no further stem.
  bool next(std::string& text, std::uint32_t& keyAt, std::uint32_t& keyLength) {
    text.clear();
    keyAt = keyLength = 0;
    stemKeyAt = stemKeyLength = 0;
    bool inStem = false, inKey = false, inStemKey = false;
    std::string name;
    for (;;) {
      int c;
      while ((c = peek(0)) >= 0 && c != '<') {
        if (c == '&' && inStem && !predefinedReference()) return false;
        advance(1);
      }
      if (c < 0) return false;
      const Markup markup = skipNonTag();
      if (markup == Markup::Broken) return false;
      if (markup == Markup::Skipped) {
      } else if (at("</")) {
        const std::size_t tagAt = recorded();
        if (!skipTag()) return false;
        --depth_;
        if (inKey && depth_ == stemDepth_ + 1) {
          keyLength = static_cast<std::uint32_t>(tagAt - keyAt);
          inKey = false;
        }
        if (inStemKey && depth_ == stemDepth_ + 1) {
          stemKeyLength = tagAt - stemKeyAt;
          inStemKey = false;
        }
        if (inStem && depth_ == stemDepth_) {
          stopRecording();
          return true;
        }
      } else {
        // a start tag: its name decides before anything is consumed
        if (!startTagName(name)) return false;
        const std::string_view local = localOf(name);
        const int depth = depth_;
        const bool stem = !inStem && depth == stemDepth_ && local == "Stem" && (!machineParent_ || inMachine_);
        if (stem) {
          inStem = true;
          startRecording(text);
        }
        bool empty = false;
        if (!skipTag(&empty, inStem)) return false;
        if (depth == stemDepth_ - 1) inMachine_ = local == "Machine";
        if (inStem && depth == stemDepth_ + 1 && local == "SpeciesGroupKey" && !empty) {
          inKey = true;
          keyAt = static_cast<std::uint32_t>(recorded());
        }
        if (inStem && depth == stemDepth_ + 1 && local == "StemKey" && !empty) {
          inStemKey = true;
          stemKeyAt = recorded();
        }
        if (!empty) ++depth_;
        if (stem && empty) {
          stopRecording();
          return true;
        }
      }
    }
  }

  // The next element whose start tag lies at `depth` (0 the root), whatever
  // its name: its whole text, or its start tag alone (startOnly: the scan
  // then goes on inside it); its qualified name, and where the texts of its
  // direct children lie. False at the document's end or on a problem.
  // An element longer than `limit` bytes is a problem: every chunk would
  // repeat it.
  bool element(int depth, bool startOnly, std::size_t limit, std::string& text, std::string& qname,
               std::vector<typedefsReadHpr::TFrameChild>* children = nullptr) {
    text.clear();
    qname.clear();
    if (children) children->clear();
    bool inElement = false;
    std::string name;
    auto tooLarge = [&] {
      if (!inElement || recorded() <= limit) return false;
      problem = "the element <" + qname + "> outside the stems is larger than a chunk can repeat";
      return true;
    };
    for (;;) {
      int c;
      while ((c = peek(0)) >= 0 && c != '<') {
        if (c == '&' && inElement && !predefinedReference()) return false;
        advance(1);
        if (tooLarge()) return false;
      }
      if (c < 0) return false;
      const Markup markup = skipNonTag();
      if (markup == Markup::Broken) return false;
      if (markup == Markup::Skipped) {
      } else if (at("</")) {
        const std::size_t tagAt = recorded();
        if (!skipTag()) return false;
        --depth_;
        if (inElement && children && !children->empty() && depth_ == depth + 1) {
          children->back().valueLength = static_cast<std::uint32_t>(tagAt - children->back().valueAt);
          children->back().endAt = static_cast<std::uint32_t>(recorded());
        }
        if (inElement && depth_ == depth) {
          stopRecording();
          return true;
        }
      } else {
        if (!startTagName(name)) return false;
        const std::string_view local = localOf(name);
        const int at = depth_;
        const bool wanted = !inElement && at == depth;
        if (wanted) {
          inElement = true;
          qname = name;
          startRecording(text);
        }
        bool empty = false;
        if (!skipTag(&empty, inElement)) return false;
        if (at == stemDepth_ - 1) inMachine_ = local == "Machine";
        if (inElement && children && at == depth + 1) {
          typedefsReadHpr::TFrameChild child;
          child.localName = local;
          child.valueAt = child.endAt = static_cast<std::uint32_t>(recorded());
          children->push_back(std::move(child));
        }
        if (!empty) ++depth_;
        if (wanted && (empty || startOnly)) {
          stopRecording();
          return true;
        }
      }
      if (tooLarge()) return false;
    }
  }

 private:
  enum class Markup { Skipped, Tag, Broken };
  // Comments, CDATA sections, processing instructions and declarations at
  // the cursor are stepped over; Tag when a start or end tag is there instead.
  Markup skipNonTag() {
    bool ok = true;
    if (at("<!--")) ok = skipPast("-->");
    else if (at("<![CDATA[")) ok = skipPast("]]>");
    else if (at("<?")) ok = skipPast("?>");
    else if (at("<!")) ok = skipDeclaration();
    else return Markup::Tag;
    return ok ? Markup::Skipped : Markup::Broken;
  }

  // The qualified name of the start tag at the cursor, read before anything
  // is consumed; false at the document's end.
  bool startTagName(std::string& name) {
    name.clear();
    for (std::size_t k = 1;; ++k) {
      int n = peek(k);
      if (n < 0) return false;
      if (n == ' ' || n == '\t' || n == '\r' || n == '\n' || n == '/' || n == '>') return true;
      name += static_cast<char>(n);
    }
  }

  // The byte k places ahead, or -1 past the end; never drops bytes from the
  // current one on.
  int peek(std::size_t k) {
    while (pos_ + k >= buf_.size())
      if (!refill()) return -1;
    return static_cast<unsigned char>(buf_[pos_ + k]);
  }
  void advance(std::size_t k) { pos_ += k; }
  bool at(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
      if (peek(i) != static_cast<unsigned char>(s[i])) return false;
    return true;
  }
  bool skipPast(std::string_view end) {
    for (;;) {
      if (at(end)) {
        advance(end.size());
        return true;
      }
      if (peek(0) < 0) return false;
      advance(1);
    }
  }
  // "<!DOCTYPE ...>" with an internal subset in brackets and quoted texts.
  bool skipDeclaration() {
    int brackets = 0, quote = 0;
    advance(2);
    for (int c; (c = peek(0)) >= 0;) {
      advance(1);
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        return true;
      }
    }
    return false;
  }
  // A start or end tag up to its ">", quoted values passed over whole
  // (checked for references when the tag is copied).
  bool skipTag(bool* empty = nullptr, bool copied = false) {
    int quote = 0, last = 0;
    advance(1);
    for (int c; (c = peek(0)) >= 0;) {
      if (quote && c == '&' && copied && !predefinedReference()) return false;
      advance(1);
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        if (empty) *empty = last == '/';
        return true;
      }
      last = c;
    }
    return false;
  }
  // At "&": a character reference or one of the five predefined entities.
  // Another entity is declared in the file's document type, which a chunk
  // does not carry: its stems cannot be copied as they are.
  bool predefinedReference() {
    if (peek(1) == '#') return true;
    std::string name;
    for (std::size_t k = 1; k < 8; ++k) {
      const int c = peek(k);
      if (c == ';') break;
      if (c < 0) return false;
      name += static_cast<char>(c);
    }
    if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot") return true;
    problem = "the text copied into a chunk refers to the entity &" + name +
              "; of the file's document type, which a chunk cannot carry";
    return false;
  }
  bool refill() {
    // bytes before the current one are no longer needed, except those of
    // the stem being copied, which go to its text first
    if (rec_) {
      rec_->append(buf_, recFrom_, pos_ - recFrom_);
      recFrom_ = 0;
    }
    buf_.erase(0, pos_);
    offset_ += pos_;
    pos_ = 0;
    const std::size_t had = buf_.size();
    buf_.resize(had + block);
    const std::size_t got = source_(offset_ + had, buf_.data() + had, block);
    buf_.resize(had + got);
    return got > 0;
  }
  void startRecording(std::string& text) {
    rec_ = &text;
    recFrom_ = pos_;
  }
  std::size_t recorded() const { return rec_ ? rec_->size() + (pos_ - recFrom_) : 0; }
  void stopRecording() {
    rec_->append(buf_, recFrom_, pos_ - recFrom_);
    rec_ = nullptr;
  }


 public:
  std::string problem;  // why next() gave no stem, when not the document's end
  std::size_t stemKeyAt = 0, stemKeyLength = 0;  // the last stem's StemKey text in it

 private:
  static constexpr std::size_t block = 1 << 16;
  Source source_;
  int stemDepth_;
  bool machineParent_;
  std::string buf_;
  std::size_t pos_ = 0;
  std::uint64_t offset_ = 0;  // of buf_[0] in the source
  int depth_ = 0;
  bool inMachine_ = false;
  std::string* rec_ = nullptr;
  std::size_t recFrom_ = 0;
};


struct Reader {
  THprData& d;
  const HprReadOptions& opt;
  Pull& p;
  int machineNumber = 0;
  std::string fileCreation;
  double fileCreationTime = 0;
  bool fileCreationParsed = false;
  bool stemLimitShown = false;
  RawStems* raw = nullptr;  // the document's bytes, when the stems' text is kept
  std::string felledAsRead;  // felled stems read since the last stem kept
  bool rawUsable = false;   // the document's bytes are UTF-8: stems are copied from them
  std::vector<std::pair<std::string, std::string>> rootNamespaces;
  bool framing = false;      // the parts outside the stems are kept as written
  bool machineSeen = false;  // the root's children read so far include the Machine
  std::int64_t stemsSeen = 0;   // Stem elements of the document begun so far
  std::int64_t failedStem = -1;  // the stem (counted from 1) a fault broke off, when in one

  void message(const std::string& text) {
    if (opt.sink) opt.sink->showMessage(text);
  }

  // The parts outside the stems are kept only for a single document with a
  // single Machine: a chunk has one of each.
  void stopFraming() {
    framing = false;
    d.frame.usable = false;
  }

  // The next element outside the stems at `depth` from the file's bytes, its
  // start tag only when startOnly; it must be the element the parser is at
  // (or has just read), of local name `local`.
  void frameElement(int depth, bool startOnly, std::string_view local, std::string& text, std::string& name,
                    std::vector<TFrameChild>* children = nullptr) {
    constexpr std::size_t room = std::size_t{16} << 20;  // what every chunk may repeat
    THprFrame& f = d.frame;
    if (!raw->element(depth, startOnly, room - std::min(room, f.bytes), text, name, children))
      throw std::runtime_error(!raw->problem.empty() ? raw->problem
                                                     : "a part of the document could not be found in its text");
    const std::size_t colon = name.rfind(':');
    if (std::string_view(name).substr(colon == std::string::npos ? 0 : colon + 1) != local)
      throw std::runtime_error("the file changed while it was read (<" + std::string(local) +
                               "> is not where its text was)");
    f.bytes += text.size();
  }

  void framePart(int depth, std::string_view local, std::vector<TFramePart>& parts, int speciesGroup = -1) {
    TFramePart part;
    frameElement(depth, false, local, part.text, part.name, &part.children);
    if (speciesGroup >= 0) {
      part.speciesGroup = speciesGroup;
      part.speciesInfoAsRead = d.spGrDef[static_cast<std::size_t>(speciesGroup)].spGrInfo;
    }
    parts.push_back(std::move(part));
  }

  void document() {
    // to the root element
    while (p.read())
      if (p.type() == XML_READER_TYPE_ELEMENT) break;
    if (p.type() != XML_READER_TYPE_ELEMENT || p.name() != "HarvestedProduction")
      throw std::runtime_error("not a HarvestedProduction document");
    if (opt.keepStemText) {
      p.namespaces(rootNamespaces);
      rawUsable = raw && p.utf8();
      // The parts outside the stems are copied from the file's bytes, as the
      // stems are: only from a first document whose bytes are UTF-8.
      THprFrame& f = d.frame;
      framing = ++f.documents == 1 && rawUsable;
      if (framing) {
        f.usable = true;
        frameElement(0, true, "HarvestedProduction", f.rootStart, f.rootName);
      } else {
        stopFraming();
      }
    }
    p.children([&](std::string_view n) {
      if (n == "HarvestedProductionHeader")
        header();
      else if (n == "Machine")
        machine();
      else
        p.skip();
      if (framing && n != "Machine")
        framePart(1, n, machineSeen ? d.frame.afterMachine : d.frame.beforeMachine);
    });
    // felled stems after the last stem kept travel with it (it is still
    // held: a chunk is written only once a stem after it is read)
    if (!felledAsRead.empty() && !d.stem.empty() && !d.stem.back().asRead.empty()) {
      felledAsRead.resize(felledAsRead.size() - 5);
      d.stem.back().asRead += "\n    " + felledAsRead;
    }
    felledAsRead.clear();
    if (framing && d.frame.machines != 1) stopFraming();
  }

  void header() {
    p.children([&](std::string_view n) {
      if (n == "CreationDate") {
        fileCreation = std::string(trimmed(p.text()));
        d.creationDate = fileCreation;
        if (d.LastHarvDate.empty()) d.LastHarvDate = fileCreation;
        fileCreationParsed = parseIsoDateTime(fileCreation, fileCreationTime);
      } else if (n == "ApplicationVersionCreated") {
        d.machineApplicationVersion = p.text();
      } else {
        p.skip();
      }
    });
  }

  void machine() {
    machineNumber = 0;
    if (opt.keepStemText) {
      d.stemNamespaces = rootNamespaces;
      p.namespaces(d.stemNamespaces);
    }
    if (framing) {
      machineSeen = true;
      if (++d.frame.machines > 1 || p.empty())
        stopFraming();
      else
        frameElement(1, true, "Machine", d.frame.machineStart, d.frame.machineName);
    }
    p.children([&](std::string_view n) {
      int speciesGroup = -1;
      if (n == "MachineKey") {
        d.machineKey = std::string(trimmed(p.text()));
        machineNumber = machineKeyNumber(d.machineKey, opt.sink);
      } else if (n == "MachineUserID") {
        d.machineUserID = p.text();
      } else if (n == "MachineBaseManufacturer") {
        d.machineManufacturer = p.text();
      } else if (n == "MachineBaseModel") {
        d.machineModel = p.text();
      } else if (n == "MachineHeadModel") {
        d.machineHeadModel = p.text();
      } else if (n == "OperatorDefinition") {
        operatorDef();
      } else if (n == "ObjectDefinition") {
        objectDef();
      } else if (n == "ProductDefinition") {
        productDef();
      } else if (n == "SpeciesGroupDefinition") {
        speciesGroup = speciesGroupDef();
      } else if (n == "Stem") {
        stem();
        return;
      } else {
        p.skip();
      }
      if (framing) framePart(2, n, d.frame.machineParts, speciesGroup);
    });
  }

  void operatorDef() {
    TOpDef op;
    std::string first, last, email;
    p.children([&](std::string_view n) {
      if (n == "OperatorKey")
        op.opKey = toInt(p.text());
      else if (n == "OperatorUserID")
        op.opUserID = p.text();
      else if (n == "ContactInformation")
        p.children([&](std::string_view c) {
          if (c == "FirstName")
            first = p.text();
          else if (c == "LastName")
            last = p.text();
          else if (c == "Email")
            email = p.text();
          else
            p.skip();
        });
      else
        p.skip();
    });
    for (const std::string* part : {&first, &last, &email}) {
      if (part->empty()) continue;
      if (!op.opName.empty()) op.opName += ' ';
      op.opName += *part;
    }
    if (d.opIndexDict.count(op.opKey)) return;
    d.opIndexDict[op.opKey] = static_cast<int>(d.opDef.size());
    d.opDef.push_back(std::move(op));
  }

  void objectDef() {
    TObjDef obj;
    p.children([&](std::string_view n) {
      if (n == "ObjectKey")
        obj.objKey = toInt(p.text());
      else if (n == "ObjectName")
        obj.objName = p.text();
      else if (n == "ObjectUserID")
        obj.objUserID = p.text();
      else if (n == "ContractNumber")
        obj.objContractNo = p.text();
      else if (n == "StartDate")
        obj.startDate = std::string(trimmed(p.text()));
      else if (n == "EndDate")
        obj.endDate = std::string(trimmed(p.text()));
      else
        p.skip();
    });
    if (d.objIndexDict.count(obj.objKey)) return;
    d.objIndexDict[obj.objKey] = static_cast<int>(d.objDef.size());
    d.objDef.push_back(std::move(obj));
  }

  void productDef() {
    TProdDef prod;
    int key = 0;
    p.children([&](std::string_view n) {
      if (n == "ProductKey") {
        key = toInt(p.text());
      } else if (n == "ClassifiedProductDefinition") {
        p.children([&](std::string_view c) {
          if (c == "ProductName")
            prod.prodName = p.text();
          else if (c == "ProductUserID")
            prod.prodUserID = p.text();
          else if (c == "ProductInfo")
            prod.prodInfo = p.text();
          else if (c == "ModificationDate")
            prod.modDate = std::string(trimmed(p.text()));
          else if (c == "SpeciesGroupKey")
          {
            prod.spGrKey = plusKey(toInt(p.text()), machineNumber);
            prod.spGrKeyShift = machineNumber;
          }
          else if (c == "ManualFreeBuck")
            prod.manualFreeBuck = toBool(p.text());
          else if (c == "TopLogFreeBuck")
            prod.topLogFreeBuck = toBool(p.text());
          else if (c == "ProductCondition")
            prod.prodCondition = p.text();
          else if (c == "DiameterDefinition")
            p.children([&](std::string_view dd) {
              if (dd == "DiameterClasses") {
                prod.diamDef.diamClCat = p.attr("diameterClassCategory");
                p.skip();
              } else {
                p.skip();
              }
            });
          else
            p.skip();
        });
      } else if (n == "UnclassifiedProductDefinition") {
        prod.prodName = "Unclassified";
        prod.unclass = true;
        p.skip();
      } else {
        p.skip();
      }
    });
    if (d.prodIndexDict.count(key)) return;
    d.prodIndexDict[key] = static_cast<int>(d.prodDef.size());
    prod.prodKeyArr.push_back(key);
    d.prodDef.push_back(std::move(prod));
  }

  // Returns the index of the species group defined.
  int speciesGroupDef() {
    TSpGrDef sg;
    int key = 0;
    p.children([&](std::string_view n) {
      if (n == "SpeciesGroupUserID")
        sg.spGrUserID = p.text();
      else if (n == "SpeciesGroupName")
        sg.spGrName = p.text();
      else if (n == "SpeciesGroupInfo")
        sg.spGrInfo = p.text();
      else if (n == "SpeciesGroupVersion")
        sg.spGrVers = p.text();
      else if (n == "DBHHeight")
        sg.dbhHeight = toInt(p.text());
      else if (n == "SpeciesGroupKey")
        key = plusKey(toInt(p.text()), machineNumber);
      else if (n == "SpeciesGroupModificationDate")
        sg.spGrModDate = std::string(trimmed(p.text()));
      else if (n == "BarkFunction") {
        sg.barkFuncCat = p.attr("barkFunctionCategory");
        p.skip();
      } else if (n == "ButtEndProfileExtrapolation") {
        sg.BuppExtrapolationCat = p.attr("buttEndProfileExtrapolationMethod");
        p.skip();
      } else
        p.skip();
    });
    int index = -1;
    for (std::size_t i = 0; i < d.spGrDef.size(); ++i)
      if (d.spGrDef[i].spGrUserID == sg.spGrUserID) index = static_cast<int>(i);
    if (index < 0) {
      index = static_cast<int>(d.spGrDef.size());
      d.spGrDef.push_back(std::move(sg));
    }
    if (!d.spGrIndexDict.count(key)) {
      d.spGrIndexDict[key] = index;
      d.spGrDef[static_cast<std::size_t>(index)].spGrKeyArr.push_back(key);
      d.spGrDef[static_cast<std::size_t>(index)].spGrKeyShift.push_back(machineNumber);
    }
    return index;
  }

  // A Stem element: collects its values, stores the processed stem at its end.
  void stem() {
    // A fault thrown from inside the stem names it: the mark stays when the
    // stem is left by an exception.
    struct Mark {
      Reader& r;
      int exceptions = std::uncaught_exceptions();
      ~Mark() {
        if (std::uncaught_exceptions() > exceptions) r.failedStem = r.stemsSeen;
      }
    } mark{*this};
    ++stemsSeen;
    // the element as written, taken before its values are read
    std::string asRead;
    std::uint32_t keyAt = 0, keyLength = 0;
    if (opt.keepStemText) stemText(asRead, keyAt, keyLength);
    // The stem is read in its place at the end of the table (no copy of a
    // large record per stem) and taken off again when it is not kept or the
    // document breaks off inside it. Past the stem limit it is read aside.
    const std::size_t held = d.stem.size();
    const bool atLimit = held >= static_cast<std::size_t>(maxStems);
    std::optional<TStem> aside;
    if (atLimit) aside.emplace();
    else d.stem.emplace_back();
    TStem& s = atLimit ? *aside : d.stem.back();
    struct Unplace {
      std::vector<TStem>& stems;
      bool active;
      ~Unplace() {
        if (active) stems.pop_back();
      }
    } unplace{d.stem, !atLimit};
    bool store = false;
    bool duplicate = false;
    bool species = false;
    p.children([&](std::string_view n) {
      if (duplicate) {
        p.skip();
        return;
      }
      if (startsWith(n, "StemK")) {
        s.stemKey = toInt64(p.text());
        auto it = d.stemKeyIndexDict.find(s.stemKey);
        if (it != d.stemKeyIndexDict.end()) {
          duplicate = true;
          TStem& stored = d.stem[static_cast<std::size_t>(it->second)];
          double storedTime = 0;
          if (fileCreationParsed && parseIsoDateTime(stored.creationDate, storedTime) && storedTime > fileCreationTime)
            stored.creationDate = fileCreation;
        }
      } else if (startsWith(n, "Ob")) {
        s.objKey = toInt(p.text());
      } else if (startsWith(n, "Ope")) {
        s.opKey = toInt(p.text());
      } else if (startsWith(n, "Harv")) {
        s.harvDate = std::string(trimmed(p.text()));
      } else if (startsWith(n, "Sp")) {
        int raw = toInt(p.text());
        s.spGrKey = plusKey(raw, machineNumber);
        auto it = d.spGrIndexDict.find(s.spGrKey);
        if (it == d.spGrIndexDict.end())
          throw std::runtime_error("species group key " + std::to_string(raw) + " of stem " +
                                   std::to_string(s.stemKey) + " has no species group definition before it");
        s.trsl = static_cast<std::uint8_t>(it->second);
        species = true;
      } else if (startsWith(n, "StemN")) {
        s.stemNo = toInt64(p.text());
      } else if (startsWith(n, "P")) {
        s.ProcessCat = p.text();
      } else if (endsWith(n, "s")) {
        coordinates(s);
      } else if (startsWith(n, "E")) {
        extension(s);
      } else if (startsWith(n, "Boo")) {
        boomPositioning(s);
      } else if (endsWith(n, "ledStem")) {
        ++d.fallda;
        p.skip();
      } else if (endsWith(n, "m")) {
        s.mth = startsWith(n, "M");
        store = true;
        processedStem(s);
      } else {
        p.skip();
      }
    });
    // The text copied must be this very stem's: a file rewritten while it
    // is read would otherwise put one stem's values under another's text.
    if (rawUsable && !asRead.empty() && raw->stemKeyLength > 0) {
      bool same = false;
      try {
        same = toInt64(std::string_view(asRead).substr(raw->stemKeyAt, raw->stemKeyLength)) == s.stemKey;
      } catch (const std::runtime_error&) {
      }
      if (!same)
        throw std::runtime_error("the file changed while it was read (stem " + std::to_string(s.stemKey) +
                                 " is not where its text was)");
    }
    if (!store || duplicate) {
      // A felled, unprocessed stem is no stem of the data, but the machine
      // recorded it: its text travels with the next stem kept.
      if (!store && !duplicate && !asRead.empty()) {
        felledAsRead += asRead;
        felledAsRead += "\n    ";
      }
      return;
    }
    // A stem must name its species group, as it must name a defined one: a
    // stem without one would be counted in the first group here and written
    // to a chunk with a key that no definition has.
    if (!species)
      throw std::runtime_error("stem " + std::to_string(s.stemKey) + " has no species group key");
    if (atLimit) {
      if (!stemLimitShown) message("Max number of stems is 100000!");
      stemLimitShown = true;
      return;
    }
    s.creationDate = fileCreation;
    s.machKey = d.machineKey;
    s.spGrKeyShift = machineNumber;
    if (!felledAsRead.empty() && !asRead.empty()) {
      keyAt += static_cast<std::uint32_t>(felledAsRead.size());
      asRead.insert(0, felledAsRead);
      felledAsRead.clear();
    }
    s.asRead = std::move(asRead);
    s.asReadKeyAt = keyAt;
    s.asReadKeyLength = keyLength;
    s.m3sk = 0;
    s.m3price = 0;
    if (s.mth) {
      // the bunch: this stem and the directly preceding multi-tree stems of the same bunch key
      std::size_t first = held;
      while (first > 0 && d.stem[first - 1].mth && d.stem[first - 1].stemBunchKey == s.stemBunchKey) --first;
      int count = static_cast<int>(held - first) + 1;
      for (std::size_t i = first; i < held; ++i) d.stem[i].NoMTHStems = count;
      s.NoMTHStems = count;
    }
    d.stemKeyIndexDict[s.stemKey] = static_cast<int>(held);
    unplace.active = false;
    if (opt.onStemKept) opt.onStemKept(d);
  }

  void stemText(std::string& text, std::uint32_t& keyAt, std::uint32_t& keyLength) {
    if (rawUsable) {
      if (!raw->next(text, keyAt, keyLength))
        throw std::runtime_error(!raw->problem.empty() ? raw->problem
                                                       : "a stem could not be found in the document's text");
      return;
    }
    // not UTF-8 bytes: the parser's own text of the element, with the key found in it
    text = p.outerXml();
    std::string copy;
    RawStems again(
        [&text](std::uint64_t offset, char* buf, std::size_t n) {
          if (offset >= text.size()) return std::size_t{0};
          n = std::min<std::size_t>(n, text.size() - static_cast<std::size_t>(offset));
          std::memcpy(buf, text.data() + offset, n);
          return n;
        },
        0, false);
    if (!again.next(copy, keyAt, keyLength)) keyAt = keyLength = 0;
  }

  void coordinates(TStem& s) {
    if (!startsWith(p.attr("receiverPosition"), "B")) {
      p.skip();
      return;
    }
    int k = 0;
    p.children([&](std::string_view) {
      if (k == 0)
        s.Lat = toDouble(p.text());
      else if (k == 1)
        s.Long = toDouble(p.text());
      else if (k == 2)
        s.Alt = toDouble(p.text());
      else
        p.skip();
      ++k;
    });
  }

  void extension(TStem& s) {
    p.children([&](std::string_view n) {
      if (startsWith(n, "FellCutStart"))
        s.FellCutStartTime = std::string(trimmed(p.text()));
      else if (startsWith(n, "FellCutEnd"))
        s.FellCutEndTime = std::string(trimmed(p.text()));
      else if (startsWith(n, "TiltUpStart"))
        s.TiltUpStartTime = std::string(trimmed(p.text()));
      else if (n == "CraneAngle")
        s.BoomAngle = toInt(p.text());
      else if (n == "MeanCraneLength")
        s.BoomExt = toInt(p.text());
      else if (n == "MachineBearing")
        s.MachineBearing = toInt(p.text());
      else if (n == "NumberOfSatellites")
        s.NoOfSatellites = toInt(p.text());
      else if (n == "StandIn_UserDefinedDefect") {
        std::string start = p.attr("defectStartPosition");
        std::string end = p.attr("defectEndPosition");
        int typ = toInt(p.text());
        if (s.antalindik < maxIndikator) {
          INDIKREC& rec = s.indikator[static_cast<std::size_t>(s.antalindik)];
          rec.start = static_cast<std::int16_t>(start.empty() ? 0 : toInt(start));
          rec.slut = static_cast<std::int16_t>(end.empty() ? 0 : toInt(end));
          rec.typ = static_cast<std::int16_t>(typ);
          ++s.antalindik;
        }
      } else
        p.skip();
    });
  }

  void boomPositioning(TStem& s) {
    if (!startsWith(p.attr("boomPositioningCategory"), "F")) {
      p.skip();
      return;
    }
    p.children([&](std::string_view n) {
      if (startsWith(n, "BoomA"))
        s.BoomAngle = toInt(p.text());
      else if (startsWith(n, "BoomE"))
        s.BoomExt = toInt(p.text());
      else if (startsWith(n, "MachineBe"))
        s.MachineBearing = toInt(p.text());
      else if (startsWith(n, "NumberOfSat"))
        s.NoOfSatellites = toInt(p.text());
      else
        p.skip();
    });
  }

  void processedStem(TStem& s) {
    bool first = true;
    int logsSeen = 0;
    bool logLimitShown = false;
    p.children([&](std::string_view n) {
      bool wasFirst = first;
      first = false;
      if (wasFirst && endsWith(n, "BunchKey")) {
        s.stemBunchKey = toInt64(p.text());
      } else if (n == "DBH") {
        s.dbh = toInt(p.text());
      } else if (startsWith(n, "Refer")) {
        std::string h = p.attr("referenceDiameterHeight");
        s.refDiam = toInt(p.text());
        if (!h.empty()) s.refDiam_pos = toInt(h);
      } else if (n == "StemGrade") {
        int start = 0, value = 0;
        bool firstChild = true;
        p.children([&](std::string_view c) {
          if (firstChild) {
            std::string a = p.attr("gradeStartPosition");
            if (!a.empty()) start = toInt(a);
          }
          firstChild = false;
          if (c == "GradeValue")
            value = toInt(p.text());
          else
            p.skip();
        });
        if (s.stemGrade.size() < static_cast<std::size_t>(maxStemGrades)) s.stemGrade.emplace_back(start, value);
      } else if (n == "Log") {
        ++logsSeen;
        if (logsSeen > maxLogsPerStem) {
          if (!logLimitShown)
            message("Stam med fler än " + std::to_string(maxLogsPerStem) +
                    " stockar finns i filen. Inläsning av stam avbryts.");
          logLimitShown = true;
          p.skip();
          return;
        }
        log(s);
      } else {
        p.skip();
      }
    });
  }

  void log(TStem& s) {
    TLog l;
    s.LastLogStartTime.clear();
    const bool firstLog = s.log.empty();
    p.children([&](std::string_view n) { logChild(s, l, firstLog, n); });
    s.log.push_back(std::move(l));
  }

  // A child of a Log, or of its LogMeasurement.
  void logChild(TStem& s, TLog& l, bool firstLog, std::string_view n) {
    if (startsWith(n, "LogK")) {
      p.skip();
    } else if (startsWith(n, "P")) {
      l.prodKey = toInt(p.text());
    } else if (startsWith(n, "LogV")) {
      std::string cat = p.attr("logVolumeCategory");
      double v = toDouble(p.text());
      if (startsWith(cat, "m3so")) {
        l.m3sob = v;
        s.m3sob += v;
      } else if (startsWith(cat, "m3su")) {
        l.m3sub = v;
        s.m3sub += v;
      } else if (startsWith(cat, "m3 (")) {
        l.m3price = v;
      }
    } else if (startsWith(n, "C")) {
      bool got = false;
      p.children([&](std::string_view) {
        if (!got) l.manCutReason = p.text();
        else p.skip();
        got = true;
      });
    } else if (endsWith(n, "t")) {
      p.children([&](std::string_view c) { logChild(s, l, firstLog, c); });
    } else if (startsWith(n, "Ex")) {
      p.children([&](std::string_view c) {
        if (startsWith(c, "CuttingSt")) {
          l.LogCutStartTime = std::string(trimmed(p.text()));
          s.LastLogStartTime = l.LogCutStartTime;
          if (firstLog) s.FirstLogStartTime = l.LogCutStartTime;
        } else if (startsWith(c, "CuttingE")) {
          l.LogCutEndTime = std::string(trimmed(p.text()));
        } else if (startsWith(c, "LogPrice")) {
          l.price = toDouble(p.text());
        } else {
          p.skip();
        }
      });
    } else if (endsWith(n, "r")) {
      std::string cat = p.attr("logDiameterCategory");
      int v = toInt(p.text());
      if (endsWith(cat, "p ob")) {
        l.diamTopOb = v;
        s.diamLastCutOb = v;
      } else if (endsWith(cat, "p ub")) {
        l.diamTopUb = v;
        s.diamLastCutUb = v;
      } else if (endsWith(cat, "d ob")) {
        l.diamMidOb = v;
      } else if (endsWith(cat, "d ub")) {
        l.diamMidUb = v;
      } else if (endsWith(cat, "t ob")) {
        l.diamButtOb = v;
      } else if (endsWith(cat, "t ub")) {
        l.diamButtUb = v;
      }
    } else if (endsWith(n, "h")) {
      l.logLength = toInt(p.text());
    } else {
      p.skip();
    }
  }
};

// The reading's boundary: the faults of the document, thrown where they are
// found, become the result.
FileResult readWith(THprData& data, xmlTextReaderPtr r, const HprReadOptions& options, RawStems::Source bytes) {
  if (!r) return FileResult::failed(FileStatus::Unreadable, "cannot open the document");
  Pull pull(r);
  Reader reader{data, options, pull, 0, {}, 0, false, false, nullptr, {}, false, {}, false, false};
  std::optional<RawStems> raw;
  if (options.keepStemText) {
    raw.emplace(std::move(bytes), 2, true);
    reader.raw = &*raw;
  }
  try {
    reader.document();
  } catch (const std::runtime_error& e) {
    FileResult failed =
        FileResult::failed(pull.readFailed() ? FileStatus::Unreadable : FileStatus::Malformed, e.what());
    failed.stem = reader.failedStem;
    return failed;
  }
  return FileResult::ok();
}

// No network, no entity substitution, no DTD loading.
constexpr int parseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_COMPACT | XML_PARSE_NOBLANKS;

}  // namespace

int machineKeyNumber(std::string_view key, MessageSink* sink) {
  int sum = 0;
  std::size_t i = 0;
  while (i < key.size()) {
    if (key[i] < '0' || key[i] > '9') {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < key.size() && key[i] >= '0' && key[i] <= '9') ++i;
    std::size_t run = i - start;
    std::size_t take = i < key.size() ? std::min<std::size_t>(run, 3) : std::min<std::size_t>(run, 5);
    int v = 0;
    auto [ptr, ec] = std::from_chars(key.data() + start, key.data() + start + take, v);
    if (ec != std::errc() || ptr != key.data() + start + take) {
      if (sink) sink->showMessage("Error reading MachineKey.");
      continue;
    }
    sum += v;
  }
  return sum;
}

bool parseIsoDateTime(std::string_view t, double& seconds) {
  t = trimmed(t);
  auto num = [&](std::size_t pos, std::size_t len, int& out) {
    if (pos + len > t.size()) return false;
    auto [p, ec] = std::from_chars(t.data() + pos, t.data() + pos + len, out);
    return ec == std::errc() && p == t.data() + pos + len;
  };
  int y, mo, d, h = 0, mi = 0, s = 0;
  if (!num(0, 4, y) || t.size() < 10 || t[4] != '-' || !num(5, 2, mo) || t[7] != '-' || !num(8, 2, d)) return false;
  std::size_t pos = 10;
  double frac = 0;
  if (pos < t.size() && (t[pos] == 'T' || t[pos] == ' ')) {
    if (!num(pos + 1, 2, h) || t.size() < pos + 9 || t[pos + 3] != ':' || !num(pos + 4, 2, mi) || t[pos + 6] != ':' ||
        !num(pos + 7, 2, s))
      return false;
    pos += 9;
    if (pos < t.size() && t[pos] == '.') {
      std::size_t start = pos;
      ++pos;
      while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') ++pos;
      std::from_chars(t.data() + start, t.data() + pos, frac);
    }
  }
  int offset = 0;
  if (pos < t.size()) {
    if (t[pos] == 'Z') {
      ++pos;
    } else if (t[pos] == '+' || t[pos] == '-') {
      int oh, om;
      if (!num(pos + 1, 2, oh) || t.size() < pos + 6 || t[pos + 3] != ':' || !num(pos + 4, 2, om)) return false;
      offset = (oh * 60 + om) * 60 * (t[pos] == '-' ? -1 : 1);
      pos += 6;
    }
  }
  if (pos != t.size() || mo < 1 || mo > 12 || d < 1 || d > 31) return false;
  // days from civil (proleptic Gregorian)
  int yy = y - (mo <= 2 ? 1 : 0);
  int era = (yy >= 0 ? yy : yy - 399) / 400;
  int yoe = yy - era * 400;
  int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  double days = static_cast<double>(era) * 146097.0 + doe - 719468;
  seconds = days * 86400.0 + h * 3600 + mi * 60 + s + frac - offset;
  return true;
}

FileResult readHprFile(THprData& data, const std::filesystem::path& file, const HprReadOptions& options,
                       FileIdentity* identity) {
  // Read only as a plain file, opened without waiting: a FIFO or a device
  // named like a production file is refused, not waited on.
  RegularFile f;
  if (FileResult opened = f.open(file); !opened) return opened;
  if (identity) *identity = f.identity();
  // Room for the stems at once (a stem takes at least about 1.5 kB of text),
  // so that the table is not moved stem by stem as it grows.
  std::size_t expected = data.stem.size() + static_cast<std::size_t>(f.identity().size / 1500);
  data.stem.reserve(std::min<std::size_t>(expected, static_cast<std::size_t>(maxStems)));
  // The cutting's copy of each stem reads the same file beside the parser,
  // by position, without moving the parser's place in it.
  const int fd = f.fd();
  bool copyFailed = false;  // the copy's reading of the file failed, not the file's content
  FileResult read = readWith(data, xmlReaderForFd(fd, file.c_str(), nullptr, parseOptions), options,
                             [fd, &copyFailed](std::uint64_t offset, char* buf, std::size_t n) -> std::size_t {
                               for (;;) {
                                 const ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(offset));
                                 if (got >= 0) return static_cast<std::size_t>(got);
                                 if (errno != EINTR) {
                                   copyFailed = true;
                                   return 0;
                                 }
                               }
                             });
  if (!read && copyFailed) read.status = FileStatus::Unreadable;
  return read;
}

FileResult readHprText(THprData& data, std::string_view text, const HprReadOptions& options) {
  // An empty text is no document: libxml2 opens no reader for it.
  if (text.empty()) return FileResult::failed(FileStatus::Malformed, "cannot open the document");
  return readWith(data,
           xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, parseOptions),
           options, [text](std::uint64_t offset, char* buf, std::size_t n) -> std::size_t {
             if (offset >= text.size()) return 0;
             n = std::min<std::size_t>(n, text.size() - static_cast<std::size_t>(offset));
             std::memcpy(buf, text.data() + offset, n);
             return n;
           });
}

}  // namespace quorvik
