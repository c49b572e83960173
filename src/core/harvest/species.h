#pragma once
// Names and map colours of the species classes 1..5.
#include <string>

#include "common/colour.h"

namespace quorvik {

// Localised name of species class 1..5 (pine, spruce, birch, contorta, other);
// "" outside 1..5.
std::string speciesName(int trslFS);

// Map colour of species class 1..5; grey for anything else.
RGB speciesColour(int trslFS);

}  // namespace quorvik
