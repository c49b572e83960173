#pragma once
// A document about to be written holds only texts an XML 1.0 reader takes:
// every text and attribute value below node is made valid UTF-8 without
// control characters (line breaks and tabs stay).
#include <pugixml.hpp>

namespace quorvik {

void cleanXmlTexts(pugi::xml_node node);

}  // namespace quorvik
