#pragma once
// Element helpers shared by the Forestand model's sources.
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "common/xmlnames.h"

namespace quorvik::forestand::detail {

// The first child element whose local or qualified name is tag.
inline pugi::xml_node findChild(const pugi::xml_node& parent, std::string_view tag) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && (std::string_view(c.name()) == tag || localName(c) == tag)) return c;
  return {};
}

inline pugi::xml_node firstElement(const pugi::xml_node& parent) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return c;
  return {};
}

// Appends an element as the last child; a name without prefix takes the
// parent's prefix (and so its namespace).
inline pugi::xml_node appendElement(pugi::xml_node parent, std::string_view qname) {
  if (qname.find(':') == std::string_view::npos) {
    std::string_view pn(parent.name());
    auto colon = pn.find(':');
    if (colon != std::string_view::npos) {
      std::string name(pn.substr(0, colon + 1));
      name += qname;
      return parent.append_child(name.c_str());
    }
  }
  return parent.append_child(std::string(qname).c_str());
}

inline void setAttribute(pugi::xml_node node, const std::string& name, std::string_view value) {
  pugi::xml_attribute a = node.attribute(name.c_str());
  if (!a) a = node.append_attribute(name.c_str());
  a.set_value(std::string(value).c_str());
}

}  // namespace quorvik::forestand::detail
