#pragma once
// Element lookup by local name over pugixml: real machines write several
// namespace URIs and prefixes, so "sf:Stem" and "Stem" are the same element.
#include <pugixml.hpp>

#include <array>
#include <cstring>
#include <string_view>

namespace quorvik {

// The name without its prefix ("sf:Stem" -> "Stem").
inline std::string_view localName(const char* qname) {
  std::string_view n(qname);
  auto colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}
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
  const char* colon = std::strchr(qname, ':');
  if (!colon) return false;
  const char* local = colon + 1;
  while (const char* next = std::strchr(local, ':')) local = next + 1;
  return equalsName(local, name);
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

// Attribute by local name.
inline pugi::xml_attribute attribute(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (localName(a.name()) == name) return a;
  return {};
}

// The child elements of one node by local name, collected in one pass: for
// a record read field by field (a Stem has some twenty children, and most of
// its lookups ask for elements it may not have).
class ChildIndex {
 public:
  explicit ChildIndex(const pugi::xml_node& parent) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      if (count_ == entries_.size()) {  // an unusual record: look the rest up the slow way
        overflow_ = c;
        break;
      }
      entries_[count_++] = {localName(c), c};
    }
  }
  // The first child with this local name (an empty node when none).
  pugi::xml_node operator()(std::string_view name) const {
    for (std::size_t k = 0; k < count_; ++k)
      if (entries_[k].name.size() == name.size() && entries_[k].name == name) return entries_[k].node;
    for (pugi::xml_node c = overflow_; c; c = c.next_sibling())
      if (isElement(c, name)) return c;
    return {};
  }
  const char* text(std::string_view name) const { return (*this)(name).child_value(); }

 private:
  struct Entry {
    std::string_view name;
    pugi::xml_node node;
  };
  std::array<Entry, 32> entries_{};
  std::size_t count_ = 0;
  pugi::xml_node overflow_;
};

// Calls f(child) for every child element with this local name.
template <typename F>
void forEachChild(const pugi::xml_node& parent, std::string_view name, F&& f) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (isElement(c, name)) f(c);
}

}  // namespace quorvik
