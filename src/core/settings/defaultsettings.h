#pragma once
// The built-in settings document: what is written when the program starts
// without one, and what is used when the one on disk cannot be read.
#include <pugixml.hpp>

namespace quorvik {

// Replaces the content of doc by the default settings document: result
// switches, species group and product classes, area rules, the 29 logging
// forms with their stand limits and the three-species thinning template.
void buildDefaultSettings(pugi::xml_document& doc);

}  // namespace quorvik
