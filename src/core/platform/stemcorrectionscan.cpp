/*
 * Plans how a HarvestedProduction document gets its KESTROM markup, in one forward pass over its
 * bytes that builds no tree. Planner keeps a stack of open elements, each tagged with a Ctx. It
 * descends only into elements it cares about and gathers the species of each Machine and the
 * measurements of each Stem. At each processed stem's end tag it calls estimateStem and records an
 * insertion. At the first Machine's first ObjectDefinition it records the header, or stops early
 * when a KESTROM header is already there. planResults turns any scan fault into the plan's
 * failure, and splicedPieces or writeSpliced then interleave the untouched document bytes with the
 * inserted text.
 */
#include "platform/stemcorrectionscan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/numtext.h"
#include "harvest/stemprep.h"
#include "platform/stemcorrectionestimate.h"
#include "platform/stemcorrectionmarkup.h"

namespace quorvik::stemcorrection {

namespace {

// A fault found by the scan, with the byte it was found at.
struct ScanFailure : std::runtime_error {
  // The byte offset travels with the message so planResults can report it as failureOffset.
  ScanFailure(const std::string& what, size_t at) : std::runtime_error(what), offset(at) {}
  size_t offset;
};


constexpr size_t npos = std::string_view::npos;

// Character classes of the scan, one table look-up per byte.
enum : unsigned char { kSpace = 1, kNameEnd = 2, kAttributeNameEnd = 4 };
// A byte may be in several classes. The four XML spaces end both kinds of name, '>' and '/' also
// end both, '<' ends only an element name and '=' ends only an attribute name.
constexpr std::array<unsigned char, 256> kClass = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned char c : {' ', '\t', '\r', '\n'}) t[c] = kSpace | kNameEnd | kAttributeNameEnd;
  for (unsigned char c : {'>', '/'}) t[c] |= kNameEnd | kAttributeNameEnd;
  t[static_cast<unsigned char>('<')] |= kNameEnd;
  t[static_cast<unsigned char>('=')] |= kAttributeNameEnd;
  return t;
}();
inline bool is(char c, unsigned char cls) { return (kClass[static_cast<unsigned char>(c)] & cls) != 0; }

// The first '<' from p on (n when none). Between two tags of a production
// file stand a value or an indentation of a few bytes: the first sixteen
// bytes are looked at here before the library's search takes over.
size_t nextMarkup(const char* d, size_t p, size_t n) {
#if defined(__SSE2__)
  // With 16 bytes left, for example "  <Log>": the compare marks byte 2, the movemask gives 0b100,
  // and ctz gives 2, so p + 2 is returned.
  if (p + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
    if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('<'))))
      return p + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    p += 16;
  }
#endif
  // Reached either with fewer than 16 bytes left or after a block without '<'; memchr searches the
  // rest up to n.
  const void* hit = p < n ? std::memchr(d + p, '<', n - p) : nullptr;
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - d) : n;
}

// The first position from p on (at most n) whose byte ends a name: of class
// kNameEnd, or of class kAttributeNameEnd for an attribute's name. Names are
// a dozen bytes or more and every start tag has one: sixteen bytes are looked
// at per step where the processor can.
size_t nameEnd(const char* d, size_t p, size_t n, bool attribute) {
#if defined(__SSE2__)
  // These seven compares match exactly the bytes that kClass marks for the requested kind of name,
  // so the vector and scalar paths stop at the same byte.
  const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r'),
                lf = _mm_set1_epi8('\n'), gt = _mm_set1_epi8('>'), slash = _mm_set1_epi8('/'),
                last = _mm_set1_epi8(attribute ? '=' : '<');
  for (; p + 16 <= n; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, slash)), _mm_cmpeq_epi8(v, last)));
    if (const int mask = _mm_movemask_epi8(hit)) return p + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  // Scans the tail shorter than 16 bytes, or the whole name where SSE2 is absent.
  const unsigned char cls = attribute ? kAttributeNameEnd : kNameEnd;
  while (p < n && !is(d[p], cls)) ++p;
  return p;
}

// The attributes of the start tag being read (the first few are kept; an hpr
// element has at most a handful).
struct Attributes {
  // Attributes after the sixth are still parsed and checked but not kept, so attribute() does not
  // find them.
  static constexpr size_t kMax = 6;
  std::array<std::pair<std::string_view, std::string_view>, kMax> items;
  size_t count = 0;
};

// What an open element is to the processor; children of Other are not looked at.
enum class Ctx : unsigned char {
  Other,
  Root,
  Machine,
  Object,     // the first Machine's first ObjectDefinition
  ObjectExt,  // its first Extension
  SpeciesDef,
  SpeciesKey,
  SpeciesInfo,
  SpeciesVersion,
  Stem,
  Category,
  StemSpecies,
  StemCoordinates,
  StemExt,  // the Stem's first Extension
  Processed,
  Dbh,
  Profile,
  ProfileStart,
  DiameterValue,
  Log,
  LogMeasurement,
  LogLength,
  LogDiameter,
};

struct Open {
  std::string_view name;  // as written, with its prefix
  Ctx ctx;
  size_t lt;                  // '<' of the start tag
  size_t contentBegin;        // just after the start tag
  // Stays npos when the element had no markup inside, and then append adds no indentation.
  size_t lastChildLt = npos;  // '<' of the last markup inside (element, comment, PI, CDATA)
  bool hasMarkup = false;
};

// Where an element's content ends, for adding children at its end.
struct ElementEnd {
  std::string_view name;
  size_t contentBegin = 0;
  // closeLt and slash are exclusive: one is npos. An element written as <e/> has only slash, and
  // one with an end tag has only closeLt.
  size_t closeLt = npos;      // '<' of the end tag
  size_t slash = npos;        // '/' of "/>" when the element is written empty
  size_t lastChildLt = npos;
};

// What one Stem element holds, gathered while it is read.
struct StemState {
  std::string_view category, speciesKey;
  bool hasCoordinates = false, anchorPending = false;
  // Set by the first markup in the Stem after a StemCoordinates closes, or by the Stem's own end
  // tag. A new Extension goes here, so it follows the last StemCoordinates.
  size_t anchorLt = npos;      // the markup after the last StemCoordinates
  // The fallback anchor when the stem has no StemCoordinates: the new Extension is inserted before
  // the first of these children.
  size_t firstAfterLt = npos;  // the first child that follows Extension in the schema
  bool hasExtension = false, extensionHasResults = false;
  ElementEnd extension;
  bool hasProcessed = false, profileRead = false, firstLog = true, logMeasured = false;
  StemMeasurements m;
  // One step below the first height, so a first DiameterValue without a position lands at 0 after
  // the usual 10 cm step.
  double profilePosition = -10;
  std::string_view diameterPosition, logDiameterCategory;
  double logLength = 0, logButt = 0, logMid = 0, logTop = 0;
};

// Child names of a Stem that the schema puts after Extension; the first one seen fixes
// firstAfterLt.
bool comesAfterExtension(std::string_view name) {
  return name == "StumpTreatment" || name == "BoomPositioning" || name == "StemCode" ||
         name == "SingleTreeProcessedStem" || name == "MultiTreeProcessedStem" || name == "SingleTreeFelledStem" ||
         name == "MultiTreeFelledStem";
}

// Holds views into the document it is given, so the document must outlive the Planner and the
// SpliceEdit offsets it produces.
class Planner {
 public:
  Planner(std::string_view d, const KestromSettings& s) : d_(d), n_(d.size()), settings_(s) {
    stack_.reserve(32);
    plan_.text.reserve(n_ / 8);  // results are a small part of a stem's markup
  }

  // Each loop step finds the next '<', checks any text outside the root, and hands the markup to
  // the matching reader. Each reader returns the byte after the markup, and that is where the next
  // search starts.
  SplicePlan run() {
    plan_.mayHoldImpossibleValue = false;
    size_t i = 0;
    // A UTF-8 byte order mark is skipped so it does not count as text outside the root.
    if (n_ >= 3 && static_cast<unsigned char>(d_[0]) == 0xEF && static_cast<unsigned char>(d_[1]) == 0xBB &&
        static_cast<unsigned char>(d_[2]) == 0xBF)
      i = 3;
    while (!done_) {
      const size_t lt = nextMarkup(d_.data(), i, n_);
      // Outside the root, anything between markup must be whitespace. With no '<' left, lt is n_,
      // so trailing text is checked too.
      if (stack_.empty()) requireSpace(i, lt);
      if (lt >= n_) break;
      if (lt + 1 >= n_) fail(lt, "unexpected end of document");
      char c = d_[lt + 1];
      if (c == '/')
        i = endTag(lt);
      else if (c == '?')
        i = skipTo(lt, lt + 2, "?>");
      else if (c == '!')
        i = bang(lt);
      else
        i = startTag(lt);
    }
    // Only finishObject sets done_, and only after an existing header was found: the edits were
    // cleared and the scan stopped at the object's end.
    if (done_) {
      plan_.mayHoldImpossibleValue = true;  // the stems after the object were not gone through
      return std::move(plan_);
    }
    // The Markup is replaced when the root opens, so its flag covers only the values written for
    // this document.
    plan_.mayHoldImpossibleValue = plan_.mayHoldImpossibleValue || markup_.mayHoldImpossibleValue;
    if (!stack_.empty()) fail(n_, "unexpected end of document: <" + std::string(stack_.back().name) + "> is not closed");
    if (!rootSeen_) fail(0, "no root element");
    if (machines_ == 0) throw std::runtime_error("the document has no Machine");
    if (!objectSeen_) throw std::runtime_error("the first Machine has no ObjectDefinition");
    // splicedPieces needs the edits in ascending document order. stable_sort keeps two edits at
    // the same byte in the order they were recorded.
    std::stable_sort(plan_.edits.begin(), plan_.edits.end(),
                     [](const SpliceEdit& a, const SpliceEdit& b) { return a.at < b.at; });
    // Each edit must start at or after the end of the previous one, including the bytes it
    // replaces (skip).
    size_t pos = 0;
    for (const SpliceEdit& e : plan_.edits) {
      if (e.at < pos) throw std::logic_error("overlapping insertions");  // cannot happen in a well-formed document
      pos = e.at + e.skip;
    }
    return std::move(plan_);
  }

 private:
  [[noreturn]] void fail(size_t at, const std::string& what) const {
    throw ScanFailure("not well-formed XML at byte " + std::to_string(at) + ": " + what, at);
  }

  // Fails at the first non-space byte in [from, to), so that offset is what the failure reports.
  void requireSpace(size_t from, size_t to) const {
    for (size_t k = from; k < to; ++k)
      if (!isXmlSpace(d_[k])) fail(k, "text outside the root element");
  }

  // The failure is reported at the '<' that opened the construct, not at the end of the document.
  size_t skipTo(size_t lt, size_t from, std::string_view end) {
    size_t e = d_.find(end, from);
    if (e == npos) fail(lt, "unterminated markup");
    // A comment, instruction or CDATA section in a stem: the tree the stems
    // are read from leaves comments and instructions out, and may then hold
    // text this scan saw in pieces.
    if (inStem_ > 0) plan_.mayHoldImpossibleValue = true;
    markChild(lt);
    return e + end.size();
  }

  // Comments, CDATA sections and the document type declaration.
  size_t bang(size_t lt) {
    // Each known kind is told apart by its full opening text; any other "<!" fails as unknown
    // markup.
    std::string_view rest = d_.substr(lt);
    if (rest.starts_with("<!--")) return skipTo(lt, lt + 4, "-->");
    if (rest.starts_with("<![CDATA[")) {
      if (stack_.empty()) fail(lt, "CDATA outside the root element");
      return skipTo(lt, lt + 9, "]]>");
    }
    if (rest.starts_with("<!DOCTYPE")) {
      if (rootSeen_) fail(lt, "DOCTYPE after the root element");
      // A '>' inside quotes or inside the internal subset's brackets does not end the declaration.
      // In <!DOCTYPE a [<!ENTITY x ">">]>, only the '>' after ']' does.
      char quote = 0;
      int brackets = 0;
      for (size_t k = lt + 9; k < n_; ++k) {
        char c = d_[k];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[') {
          ++brackets;
        } else if (c == ']') {
          --brackets;
        } else if (c == '>' && brackets <= 0) {
          return k + 1;
        }
      }
      fail(lt, "unterminated DOCTYPE");
    }
    fail(lt, "unknown markup");
  }

  // Markup starting at lt inside the open element on top.
  void markChild(size_t lt) {
    // Markup outside the root has no parent to record.
    if (stack_.empty()) return;
    Open& top = stack_.back();
    top.hasMarkup = true;
    top.lastChildLt = lt;
    // The markup right after a StemCoordinates becomes the anchor. Only the first one counts until
    // another StemCoordinates closes.
    if (top.ctx == Ctx::Stem && stem_.anchorPending) stem_.anchorLt = lt, stem_.anchorPending = false;
  }

  // Returns the byte after the tag's '>'. An element written empty is finished here at once,
  // without ever being pushed on the stack.
  size_t startTag(size_t lt) {
    size_t p = lt + 1;
    p = nameEnd(d_.data(), p, n_, false);
    if (p == lt + 1) fail(lt, "element without a name");
    std::string_view name = d_.substr(lt + 1, p - lt - 1);
    attributes_.count = 0;
    size_t slash = npos, gt;
    for (;;) {
      while (p < n_ && is(d_[p], kSpace)) ++p;
      if (p >= n_) fail(lt, "unterminated start tag");
      if (d_[p] == '>') {
        gt = p;
        break;
      }
      if (d_[p] == '/') {
        // In a start tag, '/' is allowed only as part of "/>".
        if (p + 1 >= n_ || d_[p + 1] != '>') fail(p, "'/' inside a start tag");
        slash = p;
        gt = p + 1;
        break;
      }
      size_t a = p;
      p = nameEnd(d_.data(), p, n_, true);
      if (p == a) fail(p, "attribute without a name");
      std::string_view attributeName = d_.substr(a, p - a);
      while (p < n_ && is(d_[p], kSpace)) ++p;
      if (p >= n_ || d_[p] != '=') fail(p, "attribute without a value");
      ++p;
      while (p < n_ && is(d_[p], kSpace)) ++p;
      if (p >= n_ || (d_[p] != '"' && d_[p] != '\'')) fail(p, "attribute value without quotes");
      // The value runs to the next byte equal to its opening quote, so a value may hold the other
      // kind of quote.
      const void* close = std::memchr(d_.data() + p + 1, d_[p], n_ - p - 1);
      if (!close) fail(p, "unterminated attribute value");
      size_t end = static_cast<size_t>(static_cast<const char*>(close) - d_.data());
      if (attributes_.count < Attributes::kMax)
        attributes_.items[attributes_.count++] = {attributeName, d_.substr(p + 1, end - p - 1)};
      p = end + 1;
    }

    // A child of an Other element stays Other, so a whole uninteresting subtree is read without
    // any name compares.
    Ctx ctx = Ctx::Other;
    if (stack_.empty()) {
      if (rootSeen_) fail(lt, "a second root element");
      rootSeen_ = true;
      // Only the local name is checked, so a prefixed root such as sf:HarvestedProduction is
      // accepted.
      if (localOf(name) != "HarvestedProduction") throw std::runtime_error("not a HarvestedProduction document");
      // The inserted markup takes the root's prefix from here on.
      markup_ = Markup(name);
      ctx = Ctx::Root;
    } else {
      Ctx parent = stack_.back().ctx;
      markChild(lt);
      if (parent != Ctx::Other) ctx = classify(parent, name, lt);
    }
    // An empty element is finished with empty text and no end tag. It never enters the stack, so a
    // Stem written as <Stem/> does not change inStem_.
    if (slash != npos) {
      Open e{name, ctx, lt, gt + 1};
      endElement(e, ElementEnd{name, gt + 1, npos, slash, npos}, {});
    } else {
      stack_.push_back(Open{name, ctx, lt, gt + 1});
      // inStem_ counts open Stem elements, so comments and text checks under a stem can tell they
      // are in one.
      if (ctx == Ctx::Stem) ++inStem_;
    }
    return gt + 1;
  }

  size_t endTag(size_t lt) {
    if (stack_.empty()) fail(lt, "end tag without a start tag");
    const std::string_view expected = stack_.back().name;
    // The end tag must repeat the open name exactly, followed by a space or '>'. For <Log> closed
    // by </LogLength>, the byte after "Log" is 'L', so it is a mismatch.
    size_t p = lt + 2;
    // The usual case: exactly the open element's name, then '>'.
    if (d_.compare(p, expected.size(), expected) == 0 && p + expected.size() < n_ &&
        is(d_[p + expected.size()], kNameEnd) && d_[p + expected.size()] != '/' && d_[p + expected.size()] != '<') {
      p += expected.size();
    } else {
      while (p < n_ && !is(d_[p], kNameEnd)) ++p;
      // The actual name is read up to its end only to put it in the message.
      fail(lt, "end tag </" + std::string(d_.substr(lt + 2, p - lt - 2)) + "> does not match <" +
                   std::string(expected) + ">");
    }
    while (p < n_ && is(d_[p], kSpace)) ++p;
    if (p >= n_ || d_[p] != '>') fail(lt, "unterminated end tag");
    // Copied before pop_back, because endElement may still need it.
    Open top = stack_.back();
    // A Stem ending before any markup follows its last StemCoordinates takes its own end tag as
    // the anchor, so the Extension lands last in the Stem.
    if (top.ctx == Ctx::Stem && stem_.anchorPending) stem_.anchorLt = lt, stem_.anchorPending = false;
    stack_.pop_back();
    // Elements whose only content is text are checked for an impossible value, but only until the
    // first one has been found.
    if (top.ctx == Ctx::Stem) {
      --inStem_;
    } else if (inStem_ > 0 && !top.hasMarkup && !plan_.mayHoldImpossibleValue) {
      // An element below a stem whose only content is text.
      plan_.mayHoldImpossibleValue = stemprep::mayBeImpossibleValue(
          localOf(top.name), d_.substr(top.contentBegin, lt - top.contentBegin));
    }
    // A text-only element passes its raw content as text; an element with markup inside passes an
    // empty view.
    if (top.ctx != Ctx::Other) {
      // Text with only whitespace inside it is still counted as markup-free text.
      std::string_view text = top.hasMarkup ? std::string_view() : d_.substr(top.contentBegin, lt - top.contentBegin);
      endElement(top, ElementEnd{top.name, top.contentBegin, lt, npos, top.lastChildLt}, text);
    }
    return p + 1;
  }

  // The value of the start tag's attribute `want` (by local name).
  std::string_view attribute(std::string_view want) const {
    for (size_t k = 0; k < attributes_.count; ++k)
      if (localOf(attributes_.items[k].first) == want) return attributes_.items[k].second;
    return {};
  }

  // Decides what an element is from its parent's Ctx. Some elements count only the first time they
  // appear, and several of those cases also reset the per-element state.
  Ctx classify(Ctx parent, std::string_view qname, size_t lt) {
    std::string_view name = localOf(qname);
    switch (parent) {
      case Ctx::Root:
        // Species belong to one Machine: a new Machine starts an empty species list.
        if (name == "Machine") {
          ++machines_;
          species_.clear();
          return Ctx::Machine;
        }
        return Ctx::Other;
      case Ctx::Machine:
        if (name == "Stem") {
          stem_ = StemState();
          profile_.clear();
          return Ctx::Stem;
        }
        if (name == "SpeciesGroupDefinition") {
          spKey_ = spInfo_ = spVersion_ = {};
          return Ctx::SpeciesDef;
        }
        // Only the first Machine's first ObjectDefinition gets the header. Later ones are read as
        // Other.
        if (name == "ObjectDefinition" && machines_ == 1 && !objectSeen_) {
          objectSeen_ = true;
          return Ctx::Object;
        }
        return Ctx::Other;
      case Ctx::Object:
        if (name == "Extension" && !objectExtSeen_) {
          objectExtSeen_ = true;
          return Ctx::ObjectExt;
        }
        return Ctx::Other;
      case Ctx::ObjectExt:
        if (name == "KESTROM") headerFound_ = true;
        return Ctx::Other;
      case Ctx::SpeciesDef:
        if (name == "SpeciesGroupKey") return Ctx::SpeciesKey;
        if (name == "SpeciesGroupInfo") return Ctx::SpeciesInfo;
        if (name == "SpeciesGroupVersion") return Ctx::SpeciesVersion;
        return Ctx::Other;
      case Ctx::Stem:
        // Checked before the name dispatch, so a processed stem element can both be the anchor and
        // be read as Processed.
        if (stem_.firstAfterLt == npos && comesAfterExtension(name)) stem_.firstAfterLt = lt;
        if (name == "ProcessingCategory") return Ctx::Category;
        if (name == "SpeciesGroupKey") return Ctx::StemSpecies;
        if (name == "StemCoordinates") return Ctx::StemCoordinates;
        if (name == "Extension" && !stem_.hasExtension) {
          stem_.hasExtension = true;
          return Ctx::StemExt;
        }
        if ((name == "SingleTreeProcessedStem" || name == "MultiTreeProcessedStem") && !stem_.hasProcessed) {
          stem_.hasProcessed = true;
          return Ctx::Processed;
        }
        return Ctx::Other;
      case Ctx::StemExt:
        if (name == "KESTROMResults") stem_.extensionHasResults = true;
        return Ctx::Other;
      case Ctx::Processed:
        if (name == "Log") {
          stem_.logLength = stem_.logButt = stem_.logMid = stem_.logTop = 0;
          stem_.logMeasured = false;
          return Ctx::Log;
        }
        if (name == "DBH") return Ctx::Dbh;
        // Only the first profile over bark is read. A StemDiameters without a diameterCategory
        // counts as over bark.
        if (name == "StemDiameters" && !stem_.profileRead) {
          std::string_view category = attribute("diameterCategory");
          if (category.empty() || category == "Over bark") return Ctx::Profile;
        }
        return Ctx::Other;
      case Ctx::Profile:
        if (name == "DiameterValue") {
          stem_.diameterPosition = attribute("diameterPosition");
          return Ctx::DiameterValue;
        }
        if (name == "DiameterMeasuredStartHeight") return Ctx::ProfileStart;
        return Ctx::Other;
      case Ctx::Log:
        // Only the first LogMeasurement of each Log is read. logMeasured is set when it closes.
        if (name == "LogMeasurement" && !stem_.logMeasured) return Ctx::LogMeasurement;
        return Ctx::Other;
      case Ctx::LogMeasurement:
        if (name == "LogLength") return Ctx::LogLength;
        if (name == "LogDiameter") {
          stem_.logDiameterCategory = attribute("logDiameterCategory");
          return Ctx::LogDiameter;
        }
        return Ctx::Other;
      default:
        return Ctx::Other;
    }
  }

  // Called at each element's end with its text. It stores readings in stem_ or the species state
  // and, for a Stem or the Object, records insertions.
  void endElement(const Open& e, const ElementEnd& end, std::string_view text) {
    switch (e.ctx) {
      case Ctx::SpeciesKey: spKey_ = text; break;
      case Ctx::SpeciesInfo: spInfo_ = text; break;
      case Ctx::SpeciesVersion: spVersion_ = text; break;
      case Ctx::SpeciesDef:
        // Definitions without an integer key are ignored, and for a repeated key the first
        // definition wins.
        if (auto key = parseInt(spKey_)) {
          bool known = false;
          for (const auto& s : species_) known |= s.first == *key;
          // The class comes from SpeciesGroupInfo, or from SpeciesGroupVersion when Info is blank.
          std::string_view code = trim(spInfo_).empty() ? spVersion_ : spInfo_;
          if (!known) species_.emplace_back(*key, speciesClassOfCode(code));
        }
        break;
      case Ctx::Category: stem_.category = trim(text); break;
      case Ctx::StemSpecies: stem_.speciesKey = text; break;
      case Ctx::StemCoordinates:
        stem_.hasCoordinates = true;
        stem_.anchorPending = true;
        stem_.anchorLt = npos;
        break;
      case Ctx::StemExt: stem_.extension = end; break;
      case Ctx::Dbh: stem_.m.dbh = number(text); break;
      case Ctx::ProfileStart: stem_.profilePosition = number(text) - 10; break;
      // An explicit position resets the running position, so later values without one continue 10
      // cm on from it.
      case Ctx::DiameterValue: {
        // 10 cm apart when positions are not given.
        double position = stem_.diameterPosition.empty() ? stem_.profilePosition + 10 : number(stem_.diameterPosition);
        stem_.profilePosition = position;
        double diameter = number(text);
        // A diameter of 0 or less is dropped, but its position still advances the running
        // position.
        if (diameter > 0) profile_.push_back({position, diameter});
        break;
      }
      case Ctx::Profile:
        stem_.profileRead = true;
        // Sorted by height for profileDiameterAt. stable_sort keeps equal heights in file order.
        if (!std::is_sorted(profile_.begin(), profile_.end(),
                            [](const ProfilePoint& a, const ProfilePoint& b) { return a.height < b.height; }))
          std::stable_sort(profile_.begin(), profile_.end(),
                           [](const ProfilePoint& a, const ProfilePoint& b) { return a.height < b.height; });
        break;
      case Ctx::LogLength: stem_.logLength = number(text); break;
      case Ctx::LogDiameter: {
        std::string_view category = stem_.logDiameterCategory;
        if (category == "Butt ob")
          stem_.logButt = number(text);
        else if (category == "Mid ob")
          stem_.logMid = number(text);
        else if (category == "Top ob")
          stem_.logTop = number(text);
        break;
      }
      case Ctx::LogMeasurement: stem_.logMeasured = true; break;
      case Ctx::Log: {
        StemMeasurements& m = stem_.m;
        // The first log gives the lower diameter: the butt at height 0, otherwise the mid at half
        // the length. A 300 mm mid on a 420 cm log gives 300 mm at 210 cm.
        if (stem_.firstLog) {
          if (stem_.logButt > 0)
            m.lowerDiameter = stem_.logButt, m.lowerHeight = 0;
          else if (stem_.logMid > 0)
            m.lowerDiameter = stem_.logMid, m.lowerHeight = stem_.logLength / 2;
          stem_.firstLog = false;
        }
        // Lengths of 0 or less, meaning not recorded, add nothing to the height of the last cut.
        if (stem_.logLength > 0) m.heightLastCut += stem_.logLength;
        // Each log overwrites lastTop, so the last log's top diameter counts even when it is 0.
        m.lastTop = stem_.logTop;
        break;
      }
      case Ctx::Stem: finishStem(end); break;
      case Ctx::Object: finishObject(end); break;
      case Ctx::ObjectExt: objectExt_ = end; break;
      default: break;
    }
  }

  // Clearing the edits also drops the results already planned for stems that closed before the
  // object.
  void finishObject(const ElementEnd& object) {
    if (headerFound_) {  // processed before: the document stays as it is
      plan_.alreadyProcessed = true;
      plan_.edits.clear();
      plan_.text.clear();
      done_ = true;
      return;
    }
    markup_.text.clear();
    if (objectExtSeen_) {
      markup_.header();
      append(objectExt_, markup_.text);
    } else {
      markup_.open("Extension");
      markup_.header();
      markup_.close("Extension");
      append(object, markup_.text);
    }
  }

  // Returns without an edit for felled-only stems, for stems without a processed element, and for
  // stems whose Extension already holds KESTROMResults.
  void finishStem(const ElementEnd& stemEnd) {
    StemState& s = stem_;
    bool single = s.category == "SingleTreeProcessing";
    if (!single && s.category != "MultiTreeProcessing") return;  // felled only: nothing measured
    if (!s.hasProcessed) return;
    if (s.hasExtension && s.extensionHasResults) return;  // never twice

    // Species class 5 unless the stem's key matches a species of this Machine.
    s.m.speciesClass = 5;
    if (auto key = parseInt(s.speciesKey))
      for (const auto& sp : species_)
        if (sp.first == *key) s.m.speciesClass = sp.second;
    // The span points at the Planner's profile_ vector. It is used at once, before the next Stem
    // clears that vector.
    s.m.profile = profile_;
    StemEstimate e = estimateStem(s.m, settings_);

    markup_.text.clear();
    if (s.hasExtension) {
      markup_.results(e, !single);
      append(s.extension, markup_.text);
    } else {
      markup_.open("Extension");
      markup_.results(e, !single);
      markup_.close("Extension");
      // A new Extension goes after the last StemCoordinates, otherwise before the first child that
      // follows Extension in the schema, otherwise last in the Stem.
      size_t anchor = s.hasCoordinates ? s.anchorLt : s.firstAfterLt;
      if (anchor != npos)
        insertBefore(anchor, markup_.text);
      else
        append(stemEnd, markup_.text);
    }
    ++plan_.stemsWithResults;
  }

  // Adds markup as the last children of an element, lined up with its last child.
  void append(const ElementEnd& e, std::string_view markup) {
    // skip 2 replaces the "/>": <Extension/> becomes <Extension>markup</Extension>.
    if (e.slash != npos) {  // <e/> becomes <e>markup</e>
      add(e.slash, 2, {">", markup, "</", e.name, ">"});
      return;
    }
    // Backs up over the whitespace before the end tag, so the markup follows the last content
    // directly and the end tag keeps its own indentation.
    size_t at = e.closeLt;
    while (at > e.contentBegin && isXmlSpace(d_[at - 1])) --at;
    // The whitespace before the last child is repeated before the markup, so the markup starts on
    // the same kind of line as that child.
    std::string_view indent = e.lastChildLt != npos ? spaceBefore(e.lastChildLt, e.contentBegin) : std::string_view();
    add(at, 0, {indent, markup});
  }

  // Adds markup just before the markup at lt, on a line of its own when lt has one.
  void insertBefore(size_t lt, std::string_view markup) { add(lt, 0, {markup, spaceBefore(lt, 0)}); }

  // The run of XML spaces ending at `at`, stopping at floor. It is empty when `at` follows other
  // text directly.
  std::string_view spaceBefore(size_t at, size_t floor) const {
    size_t b = at;
    while (b > floor && isXmlSpace(d_[b - 1])) --b;
    return d_.substr(b, at - b);
  }

  // The parts are copied into plan_.text one after the other, and the edit keeps their offset and
  // total length there.
  void add(size_t at, size_t skip, std::initializer_list<std::string_view> parts) {
    size_t begin = plan_.text.size();
    for (std::string_view p : parts) plan_.text.append(p);
    plan_.edits.push_back({at, skip, begin, plan_.text.size() - begin});
  }

  // The whole document. Every Open, StemState view and SpliceEdit offset refers to these bytes.
  std::string_view d_;
  size_t n_;
  const KestromSettings& settings_;
  SplicePlan plan_;
  std::vector<Open> stack_;
  Attributes attributes_;
  Markup markup_{""};
  bool done_ = false, rootSeen_ = false, objectSeen_ = false, objectExtSeen_ = false, headerFound_ = false;
  int machines_ = 0;
  // Compared with 0 only, to tell whether the scan is inside a stem.
  int inStem_ = 0;  // open Stem elements of a Machine
  ElementEnd objectExt_;
  // A short list searched linearly; entries are unique by key.
  std::vector<std::pair<std::int64_t, int>> species_;  // key -> species class, of the current Machine
  std::string_view spKey_, spInfo_, spVersion_;
  StemState stem_;
  std::vector<ProfilePoint> profile_;  // reused from stem to stem
};

}  // namespace

// ScanFailure is caught before runtime_error, from which it derives, so well-formedness faults
// keep their byte offset. Other refusals, such as a missing Machine, report -1.
SplicePlan planResults(std::string_view document, const KestromSettings& settings) {
  // The scan leaves its recursion by an exception at the first fault; the
  // fault becomes the plan's failure here.
  auto failed = [](const std::string& reason, std::int64_t offset) {
    SplicePlan plan;
    plan.failure = reason;
    plan.failureOffset = offset;
    return plan;
  };
  try {
    return Planner(document, settings).run();
  } catch (const ScanFailure& e) {
    return failed(e.what(), static_cast<std::int64_t>(e.offset));
  } catch (const std::runtime_error& e) {
    return failed(e.what(), -1);
  }
}

// Expects the edits sorted and non-overlapping, as run leaves them. For "abcdef" with one edit at
// 2 that skips 0 and inserts "X", the pieces are "ab", "X", "cdef".
std::vector<std::string_view> splicedPieces(std::string_view document, const SplicePlan& plan) {
  std::vector<std::string_view> pieces;
  pieces.reserve(2 * plan.edits.size() + 1);
  size_t pos = 0;
  for (const SpliceEdit& e : plan.edits) {
    // The document bytes between the previous edit's end and this edit's position. The bytes an
    // edit skips are left out.
    pieces.push_back(document.substr(pos, e.at - pos));
    pieces.push_back(std::string_view(plan.text).substr(e.begin, e.length));
    pos = e.at + e.skip;
  }
  pieces.push_back(document.substr(pos));
  return pieces;
}

void writeSpliced(std::ostream& out, std::string_view document, const SplicePlan& plan) {
  for (std::string_view piece : splicedPieces(document, plan))
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

}  // namespace quorvik::stemcorrection
