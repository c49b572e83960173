#pragma once
// Element lookup by local name over pugixml: real machines write several
// namespace URIs and prefixes, so "sf:Stem" and "Stem" are the same element.
#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvik {

// The local part of a qualified name. This runs for every child of every
// stem: an unprefixed name (the common case) costs one vectorised search for
// the colon that also finds the end.
inline std::string_view localPart(const char* qname) {
  const char* p = ::strchrnul(qname, ':');
  if (!*p) return {qname, static_cast<std::size_t>(p - qname)};
  const char* local = p + 1;
  for (++p; *p; ++p)
    if (*p == ':') local = p + 1;
  return {local, static_cast<std::size_t>(p - local)};
}

// The local part of a qualified name that is not NUL-terminated.
inline std::string_view localOf(std::string_view qname) {
  const std::size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The white space of XML markup.
inline bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The name without its prefix ("sf:Stem" -> "Stem").
inline std::string_view localName(const char* qname) { return localPart(qname); }
inline std::string_view localName(const pugi::xml_node& node) { return localName(node.name()); }

// Whether a qualified name's local part is `name`. Most names differ in their
// first character, so this compares before it measures anything: element
// lookups run for every child of every stem.
inline bool equalsName(const char* text, std::string_view name) {
  for (char c : name)
    if (*text++ != c) return false;
  return *text == '\0';
}

inline bool hasLocalName(const char* qname, std::string_view name) {
  if (qname[0] == name[0] && equalsName(qname, name)) return true;
  const char* colon = ::strchrnul(qname, ':');
  return *colon && localPart(colon + 1) == name;
}

// Only elements have names among the nodes the parser keeps (text and
// comment nodes have none; declarations do not stand below the root).
inline bool isElement(const pugi::xml_node& node, std::string_view name) {
  return !name.empty() && hasLocalName(node.name(), name) && node.type() == pugi::node_element;
}

// First child element with this local name (an empty node when none).
inline pugi::xml_node child(const pugi::xml_node& parent, std::string_view name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (isElement(c, name)) return c;
  return {};
}

// Next sibling element with this local name.
inline pugi::xml_node nextSibling(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_node c = node.next_sibling(); c; c = c.next_sibling())
    if (isElement(c, name)) return c;
  return {};
}

// Text of the first child element with this local name ("" when none).
inline const char* childText(const pugi::xml_node& parent, std::string_view name) {
  return child(parent, name).child_value();
}

// Attribute by local name (attributes are seldom prefixed: the name as
// written is tried first).
inline pugi::xml_attribute attribute(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* qname = a.name();
    if ((qname[0] == name[0] && equalsName(qname, name)) || localPart(qname) == name) return a;
  }
  return {};
}

// The child elements of one node by local name, collected in one pass: for
// a record read field by field (a Stem has some twenty children, and most of
// its lookups ask for elements it may not have).
class ChildIndex {
 public:
  ChildIndex() = default;
  explicit ChildIndex(const pugi::xml_node& parent) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
      // Text and comment nodes have no name; the documents are parsed
      // without processing instructions, so every named node is an element.
      const char* qname = c.name();
      if (!*qname) continue;
      if (count_ == entries_.size()) {  // an unusual record: look the rest up the slow way
        overflow_ = c;
        break;
      }
      const std::string_view local = localPart(qname);
      entries_[count_++] = {local.data(), local.size(), c.internal_object()};
    }
  }
  // The first child with this local name (an empty node when none).
  pugi::xml_node operator()(std::string_view name) const {
    for (std::size_t k = 0; k < count_; ++k)
      if (entries_[k].name() == name) return entries_[k].element();
    for (pugi::xml_node c = overflow_; c; c = c.next_sibling())
      if (isElement(c, name)) return c;
    return {};
  }
  const char* text(std::string_view name) const { return (*this)(name).child_value(); }
  // Calls f(node) for every child with this local name, in document order.
  template <typename F>
  void forEach(std::string_view name, F&& f) const {
    for (std::size_t k = 0; k < count_; ++k)
      if (entries_[k].name() == name) f(entries_[k].element());
    for (pugi::xml_node c = overflow_; c; c = c.next_sibling())
      if (isElement(c, name)) f(c);
  }
  // The number of child elements.
  std::size_t size() const {
    std::size_t n = count_;
    for (pugi::xml_node c = overflow_; c; c = c.next_sibling())
      if (c.type() == pugi::node_element) ++n;
    return n;
  }
  // The child element at position k (0-based); an empty node when there are fewer.
  pugi::xml_node nth(std::size_t k) const {
    if (k < count_) return entries_[k].element();
    k -= count_;
    for (pugi::xml_node c = overflow_; c; c = c.next_sibling())
      if (c.type() == pugi::node_element && k-- == 0) return c;
    return {};
  }
  // The first child element after `node` (an empty node when it is the last).
  pugi::xml_node nextElement(const pugi::xml_node& node) const {
    for (std::size_t k = 0; k + 1 < count_; ++k)
      if (entries_[k].node == node.internal_object()) return entries_[k + 1].element();
    for (pugi::xml_node c = node.next_sibling(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) return c;
    return {};
  }

 private:
  // Plain pointers: an index is made for every record read, and its entries
  // need no setting up before they are filled.
  struct Entry {
    const char* local;
    std::size_t length;
    pugi::xml_node_struct* node;
    std::string_view name() const { return {local, length}; }
    pugi::xml_node element() const { return pugi::xml_node(node); }
  };
  std::array<Entry, 32> entries_;
  std::size_t count_ = 0;
  pugi::xml_node overflow_;
};

// Asks the processor to load a record that will be read soon, a few cache
// lines at a time while the current one is read. The parser lays out a
// record's nodes one after the other in document order and parses its text
// in place, so a record's memory runs from its element node, and from its
// name, up to those of the record after it. Reading stem after stem otherwise
// waits on memory at nearly every node; asking for all of it at once waits
// too, for the few loads the processor keeps in flight. Only hints: nothing
// is read, and a layout other than the expected one costs a few useless ones.
class RecordPrefetch {
 public:
  RecordPrefetch() = default;
  RecordPrefetch(const RecordPrefetch&) = delete;  // one record, one series of hints
  RecordPrefetch& operator=(const RecordPrefetch&) = delete;
  ~RecordPrefetch() { finish(); }  // whatever was not asked for yet
  RecordPrefetch(const pugi::xml_node& record, const pugi::xml_node& after) {
    if (!record) return;
    // Addresses as numbers: the ranges may reach past one allocation.
    constexpr std::uintptr_t kMax = 8192;  // bytes of each kind, at most
    auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    auto end = [](std::uintptr_t from, std::uintptr_t to) {
      const std::uintptr_t n = to > from ? to - from : kMax;
      return from + (n > kMax ? kMax : n);
    };
    nodes_ = address(record.internal_object());
    text_ = address(record.name());
    nodesEnd_ = end(nodes_, after ? address(after.internal_object()) : 0);
    textEnd_ = end(text_, after ? address(after.name()) : 0);
  }
  // Asks for the next few lines of each kind.
  void step(int lines) {
    for (int k = 0; k < lines; ++k) {
      if (nodes_ < nodesEnd_) hint(nodes_), nodes_ += 64;
      if (text_ < textEnd_) hint(text_), text_ += 64;
    }
  }
  // Asks for the rest.
  void finish() {
    for (; nodes_ < nodesEnd_; nodes_ += 64) hint(nodes_);
    for (; text_ < textEnd_; text_ += 64) hint(text_);
  }

 private:
  static void hint(std::uintptr_t a) { __builtin_prefetch(reinterpret_cast<const void*>(a)); }
  std::uintptr_t nodes_ = 0, nodesEnd_ = 0;
  std::uintptr_t text_ = 0, textEnd_ = 0;
};

// Calls f(child) for every child element with this local name.
template <typename F>
void forEachChild(const pugi::xml_node& parent, std::string_view name, F&& f) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (isElement(c, name)) f(c);
}

}  // namespace quorvik
