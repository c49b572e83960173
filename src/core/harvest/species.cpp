/*
 * Maps species class codes to localised names and map colours through fixed switches.
 */
#include "harvest/species.h"

#include "common/language.h"

namespace quorvik {

std::string speciesName(int trslFS) {
  switch (trslFS) {
    case 1: return sel("Tall", "Pine", "Furu", "Pine", "Mänty");
    case 2: return sel("Gran", "Spruce", "Gran", "Spruce", "Kuusi");
    case 3: return sel("Björk", "Birch", "Björk", "Birch", "Koivu");
    case 4: return sel("Contorta", "Conif.", "Contorta", "Conif.", "Contorta");
    case 5: return sel("Övrigt", "Broadl.", "Övrigt", "Broadl.", "Muu puulaji");
    // Any other code, including zero and negatives, gives the empty name.
    default: return "";
  }
}

RGB speciesColour(int trslFS) {
  switch (trslFS) {
    case 1: return {128, 0, 0};
    case 2: return {0, 128, 0};
    case 3: return {128, 128, 0};
    case 4: return {128, 0, 128};
    // Class 5 has a name but no colour case of its own, so it shares this grey with unknown codes.
    default: return {192, 192, 192};
  }
}

}  // namespace quorvik
