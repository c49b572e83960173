#pragma once
// The language of the system's texts for one test.
#include "common/language.h"

namespace quorvik::testing {

// Sets the language for one test and restores Swedish after it.
struct LanguageScope {
  explicit LanguageScope(int code) { setLanguageCode(code); }
  ~LanguageScope() { setLanguageCode(langSwedish); }
};

}  // namespace quorvik::testing
