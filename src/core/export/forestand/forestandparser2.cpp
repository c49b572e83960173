// The Forestand model: number formats, prefixes, the feature base, geometry
// and the document root. The observation, activity and place classes are in
// forestandfeatures.cpp.
#include "export/forestand/forestandparser2.h"

#include <algorithm>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "common/atomicfile.h"
#include "common/numtext.h"
#include "common/xmlclean.h"
#include "export/forestand/forestanddetail.h"
#include "common/forestandnames.h"

namespace quorvik::forestand {

using detail::appendElement;
using detail::findChild;
using detail::firstElement;
using detail::setAttribute;

// ---- Shared values ----

std::string speciesText(TEnumspecies species) {
  // base holds the code-list URI prefix; only the last three species use it, and the first three
  // codes are written as plain text.
  const std::string base = codeListBaseUri;
  switch (species) {
    case TEnumspecies::TALL:
      return "E1_1_1";
    case TEnumspecies::GRAN:
      return "E1_2_1";
    case TEnumspecies::CONTORTA:
      return "E1_1_2";
    case TEnumspecies::BJORK:
      return base + "/SpeciesGroups/InhemskBjork";
    case TEnumspecies::BARKBORRE:
      return base + "/SpeciesGroups/BarkborreGran";
    case TEnumspecies::OVRLOV:
      return base + "/SpeciesGroups/InhemsktTrivialLovExklBjork";
  }
  return {};
}

// Rounds v to ten significant digits by printing it in scientific form with nine digits after the
// point and parsing that text back, then formats the result with three decimals. Example:
// 6543210.12345 prints as "6.543210123e+06", reads back as 6543210.123 and comes out as
// "6543210.123".
std::string coordinateText(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 9);
  double rounded = v;
  std::from_chars(buf, res.ptr, rounded);
  return fixedText(rounded, 3);
}

namespace {
// Guards processPrefixes, which namespacePrefixes, resetNamespacePrefixes and prepareLoaded all
// read or change.
std::mutex prefixMutex;
TFsPrefixes processPrefixes;

// Index k runs 0..4 in the order xsi, xlink, gml, sis, sf, the same order as both prefixOf
// overloads; declareNamespaces and prepareLoaded pair a prefix with its URI by this shared index.
const char* namespaceUri(int k) {
  static const char* const uris[] = {xsiNamespace, xlinkNamespace, gmlNamespace, sisNamespace, sfNamespace};
  return uris[k];
}
std::string& prefixOf(TFsPrefixes& p, int k) {
  std::string* entries[] = {&p.xsi, &p.xlink, &p.gml, &p.sis, &p.sf};
  return *entries[k];
}
const std::string& prefixOf(const TFsPrefixes& p, int k) {
  const std::string* entries[] = {&p.xsi, &p.xlink, &p.gml, &p.sis, &p.sf};
  return *entries[k];
}
}  // namespace

// Returns a copy made under the lock, so a document keeps its prefixes even if a later load
// changes the process table.
TFsPrefixes namespacePrefixes() {
  std::lock_guard lock(prefixMutex);
  return processPrefixes;
}

void resetNamespacePrefixes() {
  std::lock_guard lock(prefixMutex);
  processPrefixes = TFsPrefixes{};
}

// ---- Base ----

namespace {
// The counter is incremented before use, so a fresh document's first id is "G1"; the attribute
// name uses the document's gml prefix, e.g. "gml:id".
void giveId(TFsDocument& doc, pugi::xml_node node) {
  setAttribute(node, doc.prefixes.gml + "id", "G" + std::to_string(++doc.featureCounter));
}

// Matches the scheme anywhere in the value, not only at its start.
bool isWebUri(std::string_view value) {
  return value.find("http://") != std::string_view::npos || value.find("https://") != std::string_view::npos;
}

std::string idOf(const pugi::xml_node& node) { return attribute(node, "id").value(); }
}  // namespace

tFsFeature::tFsFeature(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node, IdRule::WhenEmpty) {}

// Only an element with no child nodes gets an id. A freshly appended element qualifies (attributes
// are not children); a loaded element with children keeps the id it has.
tFsFeature::tFsFeature(TFsDocument& doc, pugi::xml_node node, IdRule rule) : doc_(doc), node_(node) {
  if (rule == IdRule::WhenEmpty && !node_.first_child()) giveId(doc_, node_);
}

tFsFeature::~tFsFeature() = default;

std::string tFsFeature::getGmlId() const { return idOf(node_); }

pugi::xml_node tFsFeature::setSimpleProperty(std::string_view tag, std::string_view value) {
  const std::string refTag = std::string(tag) + "_ref";
  if (isWebUri(value)) {
    if (pugi::xml_node plain = findChild(node_, tag)) node_.remove_child(plain);
    return setRefProperty(refTag, value);
  }
  if (pugi::xml_node ref = findChild(node_, refTag)) node_.remove_child(ref);
  pugi::xml_node c = findChild(node_, tag);
  // A tag that already holds ":" is used as written; otherwise it gets the document's sis prefix.
  if (!c) c = appendElement(node_, tag.find(':') == std::string_view::npos ? sis(tag) : std::string(tag));
  c.text().set(std::string(value).c_str());
  return c;
}

pugi::xml_node tFsFeature::setSimpleProperty(std::string_view tag, std::string_view value, std::string_view uom) {
  pugi::xml_node c = setSimpleProperty(tag, value);
  setAttribute(c, "uom", uom);
  return c;
}

pugi::xml_node tFsFeature::setNoteProperty(std::string_view tag, std::string_view value, std::string_view noteKey) {
  pugi::xml_node c = setSimpleProperty(tag, value);
  setAttribute(c, "noteKey", noteKey);
  return c;
}

pugi::xml_node tFsFeature::setRefProperty(std::string_view name, std::string_view uri) {
  pugi::xml_node c = findChild(node_, name);
  if (!c) c = appendElement(node_, name.find(':') == std::string_view::npos ? sis(name) : std::string(name));
  // An existing href is updated in place so it keeps whatever prefix it was written with; only a
  // new one takes the document's xlink prefix.
  if (pugi::xml_attribute href = attribute(c, "href"))
    href.set_value(std::string(uri).c_str());
  else
    setAttribute(c, doc_.prefixes.xlink + "href", uri);
  return c;
}

// The plain child wins when both forms are present.
std::string tFsFeature::getSimpleProperty(std::string_view tag) const {
  if (pugi::xml_node c = findChild(node_, tag)) return c.text().get();
  if (pugi::xml_node r = findChild(node_, std::string(tag) + "_ref")) return attribute(r, "href").value();
  return {};
}

pugi::xml_node tFsFeature::appendWrapped(std::string_view wrapper, std::string_view element) {
  return appendElement(appendElement(node_, wrapper), element);
}

// ---- Geometry ----

namespace {
// Splits on runs of spaces, tabs, CR and LF, so leading, trailing or repeated blanks give no empty
// items: " 1  2\n" gives {"1", "2"}. The views point into text, which must outlive them.
std::vector<std::string_view> splitBlanks(std::string_view text) {
  std::vector<std::string_view> items;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    std::size_t b = i;
    while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i > b) items.push_back(text.substr(b, i - b));
  }
  return items;
}
}  // namespace

tFsPoint::tFsPoint(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node) {}

void tFsPoint::setCoord(TCoord coord) {
  pugi::xml_node pos = findChild(node_, "pos");
  if (!pos) pos = appendElement(node_, gml("pos"));
  // Each number is followed by a blank, e.g. "6543210.123 512345.678 ".
  pos.text().set((coordinateText(coord.x) + " " + coordinateText(coord.y) + " ").c_str());
}

TCoord tFsPoint::getCoord() const {
  // A missing pos gives empty text and thus no items, which returns {0, 0} like an unreadable
  // value.
  auto items = splitBlanks(findChild(node_, "pos").text().get());
  if (items.size() < 2) return {};
  auto x = parseDouble(items[0]), y = parseDouble(items[1]);
  if (!x || !y) return {};
  return {*x, *y};
}

tFsLinearRing::tFsLinearRing(TFsDocument& doc, pugi::xml_node node) : doc_(doc), node_(node) {
  // Only a LineString without an id gets one; a LinearRing never does, since tFsLinearRing does
  // not go through tFsFeature.
  if (localName(node_) == "LineString" && !attribute(node_, "id")) giveId(doc_, node_);
}

std::string tFsLinearRing::getGmlId() const { return idOf(node_); }

void tFsLinearRing::setPosList(const TCoordArray& coords) {
  std::string text;
  // Twenty-four characters per point is only a reserve estimate; longer numbers just grow the
  // string.
  text.reserve(coords.size() * 24);
  for (const TCoord& c : coords) {
    text += coordinateText(c.x);
    text += ' ';
    text += coordinateText(c.y);
    text += ' ';
  }
  pugi::xml_node list = findChild(node_, "posList");
  if (!list) list = appendElement(node_, doc_.prefixes.gml + "posList");
  list.text().set(text.c_str());
}

TCoordArray tFsLinearRing::getPosList() const {
  // Reads the first child element whatever its name, so a gml:coordinates or other list is read
  // the same way as posList.
  const auto items = splitBlanks(firstElement(node_).text().get());
  TCoordArray out;
  out.reserve(items.size() / 2);
  // The k + 1 bound drops an odd last number: five numbers give two points.
  for (std::size_t k = 0; k + 1 < items.size(); k += 2) {
    auto x = parseDouble(items[k]), y = parseDouble(items[k + 1]);
    if (!x || !y)
      throw std::runtime_error("Forestand posList: not a number: \"" + std::string(!x ? items[k] : items[k + 1]) +
                               "\"");
    out.push_back({*x, *y});
  }
  return out;
}

tFsPolygon::tFsPolygon(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node) {
  // Each element child's first element is taken as a ring. A child named exterior fills exterior_,
  // and a later one replaces it; every other wrapper, such as interior, adds an interior. A
  // wrapper without an element child is skipped.
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    pugi::xml_node ring = firstElement(c);
    if (!ring) continue;
    if (localName(c) == "exterior")
      exterior_ = std::make_unique<tFsLinearRing>(doc_, ring);
    else
      interiors_.push_back(std::make_unique<tFsLinearRing>(doc_, ring));
  }
}

tFsPolygon::~tFsPolygon() = default;

tFsLinearRing* tFsPolygon::setExterior() {
  // Made once: a second call returns the same ring and appends nothing.
  if (!exterior_) exterior_ = std::make_unique<tFsLinearRing>(doc_, appendWrapped(gml("exterior"), gml("LinearRing")));
  return exterior_.get();
}

tFsLinearRing* tFsPolygon::addInterior() {
  // Each call appends a new interior wrapper and ring.
  interiors_.push_back(std::make_unique<tFsLinearRing>(doc_, appendWrapped(gml("interior"), gml("LinearRing"))));
  return interiors_.back().get();
}

tFsMultiPolygon::tFsMultiPolygon(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node) {
  // Each element child's first element becomes a polygon, whatever the wrapper's name.
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element)
      if (pugi::xml_node p = firstElement(c)) polygons_.push_back(std::make_unique<tFsPolygon>(doc_, p));
}

tFsMultiPolygon::~tFsMultiPolygon() = default;

tFsPolygon* tFsMultiPolygon::addPolygon() {
  polygons_.push_back(std::make_unique<tFsPolygon>(doc_, appendWrapped(gml("surfaceMember"), gml("Polygon"))));
  return polygons_.back().get();
}

// ---- The document ----

namespace {
// Declares the document's own prefixes and the standard ones on the root
// element, each unless the root already binds that prefix.
void declareNamespaces(pugi::xml_node root, const TFsPrefixes& prefixes) {
  // The document's own prefixes are declared first, then the standard ones. A document that binds
  // sis as "s:" thus declares both xmlns:s and xmlns:sis to the same URI.
  const TFsPrefixes standard;
  for (const TFsPrefixes* table : {&prefixes, &standard})
    for (int k = 0; k < 5; ++k) {
      std::string p = prefixOf(*table, k);
      // The prefix table stores "sis:"; the declaration needs "sis".
      if (!p.empty() && p.back() == ':') p.pop_back();
      const std::string name = "xmlns:" + p;
      if (!root.attribute(name.c_str())) root.append_attribute(name.c_str()).set_value(namespaceUri(k));
    }
}

void setSchemaAttributes(pugi::xml_node root, const TFsPrefixes& prefixes) {
  setAttribute(root, prefixes.xsi + "schemaLocation", std::string(sfNamespace) + " " + rootSchemaLocation);
  setAttribute(root, "rootSchemaVersion", schemaPackageVersion);
  setAttribute(root, "sisSchemaPackageVersion", schemaPackageVersion);
}

// No gml:id is set here; tRoot's constructor gives the root element G1 because it has no children
// yet.
std::shared_ptr<TFsDocument> newDocument() {
  auto d = std::make_shared<TFsDocument>();
  d->prefixes = namespacePrefixes();
  d->featureCounter = 0;
  pugi::xml_node decl = d->dom.append_child(pugi::node_declaration);
  decl.append_attribute("version").set_value("1.0");
  decl.append_attribute("encoding").set_value("UTF-8");
  pugi::xml_node root = d->dom.append_child((d->prefixes.sf + "ForestandData").c_str());
  declareNamespaces(root, d->prefixes);
  setSchemaAttributes(root, d->prefixes);
  return d;
}

// A prefix we can write in element and attribute names: a letter or "_",
// then letters, digits, "-", "." and "_" (the parser takes any name
// characters after "xmlns:", also "-x", "1x" and "a:b", which no reader of
// our documents would accept).
bool writablePrefix(std::string_view p) {
  // The "_" counts as a letter, so it may also start the prefix.
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (p.empty() || !letter(p.front())) return false;
  return std::all_of(p.begin(), p.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

// Takes over the prefixes the root binds to the five namespaces (for this
// document and, process-wide, for documents created later), declares the
// prefixes again and sets the schema attributes. A prefix that could not be
// written back as a name is not taken over. The text is always serialised
// as UTF-8, so the declaration says so.
void prepareLoaded(TFsDocument& d) {
  pugi::xml_node root = d.dom.document_element();
  {
    std::lock_guard lock(prefixMutex);
    // Only "xmlns:" attributes are considered, so a default-namespace declaration is never taken
    // over. When two prefixes bind the same URI, the later attribute wins. Example: xmlns:s bound
    // to the sis URI sets the sis prefix to "s:".
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
      std::string_view name(a.name());
      if (name.substr(0, 6) != "xmlns:" || !writablePrefix(name.substr(6))) continue;
      for (int k = 0; k < 5; ++k)
        if (std::string_view(a.value()) == namespaceUri(k))
          prefixOf(processPrefixes, k) = std::string(name.substr(6)) + ":";
    }
    // The copy is taken inside the lock so this document gets exactly the table it just updated.
    d.prefixes = processPrefixes;
  }
  declareNamespaces(root, d.prefixes);
  setSchemaAttributes(root, d.prefixes);

  pugi::xml_node decl = d.dom.first_child();
  // A document parsed without a declaration gets one at the front; an existing one keeps its
  // version but has its encoding set to UTF-8.
  if (decl.type() != pugi::node_declaration) {
    decl = d.dom.prepend_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
  }
  setAttribute(decl, "encoding", "UTF-8");

  // New features continue after the highest id the document holds.
  int highest = 0;
  // Visits every node below the document. "G12" counts as 12; "G" alone and "G12a" are skipped,
  // and a number too large for int fails from_chars and is skipped. Ids that are negative or not
  // above the current highest leave it unchanged.
  struct Walker : pugi::xml_tree_walker {
    int* highest;
    bool for_each(pugi::xml_node& n) override {
      std::string_view id = attribute(n, "id").value();
      if (id.size() > 1 && id[0] == 'G') {
        int v = 0;
        auto res = std::from_chars(id.data() + 1, id.data() + id.size(), v);
        if (res.ec == std::errc() && res.ptr == id.data() + id.size() && v > *highest) *highest = v;
      }
      return true;
    }
  } walker;
  walker.highest = &highest;
  d.dom.traverse(walker);
  d.featureCounter = highest;
}

// The parser's verdict on a document named `what`, in its words.
FileResult parseFailure(const pugi::xml_parse_result& r, const std::string& what) {
  // The message reads "<what>: <parser description> at offset <n>" whatever the status.
  const std::string reason = what + ": " + r.description() + " at offset " + std::to_string(r.offset);
  // Only a missing file or an I/O error counts as Unreadable. Every other parser status is
  // Malformed and carries the byte offset.
  if (r.status == pugi::status_file_not_found || r.status == pugi::status_io_error)
    return FileResult::failed(FileStatus::Unreadable, reason);
  return FileResult::failed(FileStatus::Malformed, reason, static_cast<std::int64_t>(r.offset));
}

// parse_declaration keeps an existing declaration node in the DOM, so prepareLoaded updates it
// instead of prepending a second one.
constexpr unsigned parseOptions = pugi::parse_default | pugi::parse_declaration;
}  // namespace

// The holder base is listed first, so the document exists before tFsFeature binds to its element.
// The new root element has only attributes, so it gets G1.
tRoot::tRoot() : detail::TFsDocumentHolder(newDocument()), tFsFeature(*document, document->dom.document_element()) {}

tRoot::tRoot(Loaded, std::shared_ptr<TFsDocument> d)
    : detail::TFsDocumentHolder(std::move(d)), tFsFeature(*document, document->dom.document_element()) {
  // The loaded root element has children, so it keeps its id; parseDocument then rebuilds the
  // object tree from the DOM.
  parseDocument();
}

tRoot::~tRoot() = default;

std::unique_ptr<tRoot> tRoot::load(const std::filesystem::path& fileName, FileResult& result) {
  // A FIFO, a socket or a device named like a Forestand document is
  // refused: the parser would wait on it for good, or read it without end.
  std::error_code ec;
  // A failed status call leaves ec set and goes straight on to the parser, whose result then
  // decides. A directory also passes this check.
  const std::filesystem::file_status st = std::filesystem::status(fileName, ec);
  if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
      !std::filesystem::is_directory(st)) {
    result = FileResult::failed(FileStatus::Unreadable,
                                fileName.string() + " is not a regular file (a FIFO, a device or a socket)");
    return nullptr;
  }
  auto d = std::make_shared<TFsDocument>();
  pugi::xml_parse_result r = d->dom.load_file(fileName.c_str(), parseOptions);
  if (!r) {
    result = parseFailure(r, fileName.string());
    return nullptr;
  }
  // Every tRoot binds to the document element, so a parse that yields none is refused here.
  if (!d->dom.document_element()) {
    result = FileResult::failed(FileStatus::Malformed, fileName.string() + ": no document element");
    return nullptr;
  }
  // Must run before tRoot is built, so that objects created from the loaded tree see the
  // taken-over prefixes and the continued counter.
  prepareLoaded(*d);
  result = FileResult::ok();
  return std::unique_ptr<tRoot>(new tRoot(Loaded{}, std::move(d)));
}

std::unique_ptr<tRoot> tRoot::fromText(std::string_view xml, FileResult& result) {
  auto d = std::make_shared<TFsDocument>();
  // load_buffer copies the text, so xml need not outlive the call.
  pugi::xml_parse_result r = d->dom.load_buffer(xml.data(), xml.size(), parseOptions);
  if (!r) {
    result = parseFailure(r, "Forestand document");
    return nullptr;
  }
  if (!d->dom.document_element()) {
    result = FileResult::failed(FileStatus::Malformed, "Forestand document: no document element");
    return nullptr;
  }
  prepareLoaded(*d);
  result = FileResult::ok();
  return std::unique_ptr<tRoot>(new tRoot(Loaded{}, std::move(d)));
}

// Throws the same reason text the two-argument overload puts in result.
std::unique_ptr<tRoot> tRoot::load(const std::filesystem::path& fileName) {
  FileResult result;
  std::unique_ptr<tRoot> root = load(fileName, result);
  if (!root) throw std::runtime_error(result.reason);
  return root;
}

std::unique_ptr<tRoot> tRoot::fromText(std::string_view xml) {
  FileResult result;
  std::unique_ptr<tRoot> root = fromText(xml, result);
  if (!root) throw std::runtime_error(result.reason);
  return root;
}

void tRoot::parseDocument() {
  // Objects are read only under activityInventory and plan wrappers; other children such as
  // boundedBy stay in the DOM only. Inventories accumulate in order, and a later plan replaces an
  // earlier one.
  pugi::xml_node data = child(document->dom, "ForestandData");
  for (pugi::xml_node c = data.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    pugi::xml_node inner = firstElement(c);
    if (!inner) continue;
    if (localName(c) == "activityInventory")
      activityInventories_.push_back(std::make_unique<tFsActivityInventory>(doc_, inner));
    else if (localName(c) == "plan")
      placePlan_ = std::make_unique<tFsPlacePlan>(doc_, inner);
  }
}

void tRoot::setBoundedBy(TCoord lowerLeft, TCoord upperRight, std::string_view srsName) {
  // Appends a new boundedBy on every call; getBoundedBy reads only the root's first child element.
  pugi::xml_node envelope = appendWrapped(gml("boundedBy"), gml("Envelope"));
  setAttribute(envelope, "srsName", srsName);
  appendElement(envelope, gml("lowerCorner"))
      .text()
      .set((generalText(lowerLeft.x) + " " + generalText(lowerLeft.y)).c_str());
  appendElement(envelope, gml("upperCorner"))
      .text()
      .set((generalText(upperRight.x) + " " + generalText(upperRight.y)).c_str());
}

// Reads root → first child → its first child → its first child as the lower corner, and the next
// element after it as the upper corner, without checking names. Each corner splits at its first
// space: "6400000 500000" gives x = 6400000, y = 500000. On any failure both corners are set to
// {0, 0}.
bool tRoot::getBoundedBy(TCoord& lowerLeft, TCoord& upperRight) const {
  auto corner = [](pugi::xml_node n, TCoord& c) {
    std::string_view text = n.text().get();
    auto blank = text.find(' ');
    if (blank == std::string_view::npos) return false;
    auto x = parseDouble(text.substr(0, blank));
    auto y = parseDouble(text.substr(blank + 1, 30));
    if (!x || !y) return false;
    c = {*x, *y};
    return true;
  };
  pugi::xml_node lower = firstElement(firstElement(firstElement(node_)));
  pugi::xml_node upper = lower.next_sibling();
  while (upper && upper.type() != pugi::node_element) upper = upper.next_sibling();
  const bool ok = corner(lower, lowerLeft) && corner(upper, upperRight);
  if (!ok) lowerLeft = upperRight = {};
  return ok;
}

tFsActivityInventory* tRoot::addActivityInventory() {
  activityInventories_.push_back(std::make_unique<tFsActivityInventory>(
      doc_, appendWrapped(doc_.prefixes.sf + "activityInventory", sis("Activity_Inventory"))));
  return activityInventories_.back().get();
}

std::string tRoot::getXML() const {
  struct Writer : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  } w;
  // Cleans the texts in the DOM itself, not in a copy, before writing, even though getXML is
  // const.
  cleanXmlTexts(document->dom);
  // format_raw writes no indentation or line breaks. The declaration comes first because every
  // document made or loaded here has a declaration node.
  document->dom.save(w, "", pugi::format_raw, pugi::encoding_utf8);
  return w.text;
}

void tRoot::save(const std::filesystem::path& fileName) const {
  // Through a temporary file and a rename; a failure names the file and why.
  writeFileAtomically(fileName, getXML());
}

std::shared_ptr<pugi::xml_document> tRoot::getDoc() const {
  // Uses the aliasing constructor: the pointer shares ownership of the whole TFsDocument but
  // points at its dom, so the DOM outlives the tRoot for as long as the pointer is held.
  return std::shared_ptr<pugi::xml_document>(document, &document->dom);
}

}  // namespace quorvik::forestand
