/*
 * Rewrites every text, CDATA and attribute value below a node that isCleanText rejects. The node's
 * own attributes are handled first, because pugixml's traverse calls for_each only for
 * descendants.
 */
#include "common/xmlclean.h"

#include <string>

#include "common/cleantext.h"

namespace quorvik {

void cleanXmlTexts(pugi::xml_node node) {
  struct Walker : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& n) override {
      if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) && !isCleanText(n.value(), true))
        n.set_value(cleanText(n.value(), true).c_str());
      for (pugi::xml_attribute a : n.attributes())
        if (!isCleanText(a.value(), true)) a.set_value(cleanText(a.value(), true).c_str());
      return true;
    }
  } walker;
  for (pugi::xml_attribute a : node.attributes())
    if (!isCleanText(a.value(), true)) a.set_value(cleanText(a.value(), true).c_str());
  node.traverse(walker);
}

}  // namespace quorvik
