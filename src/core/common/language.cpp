#include "common/language.h"

#include <atomic>

namespace quorvik {

namespace {
// One language per program run; read at start, changed only by the main window.
std::atomic<int> gLanguageCode{langSwedish};
}  // namespace

int languageCode() { return gLanguageCode.load(); }

void setLanguageCode(int code) { gLanguageCode.store(code); }

std::string sel(std::string_view sv, std::string_view en, std::string_view no,
                std::string_view /*lv*/, std::string_view fi) {
  int code = gLanguageCode.load();
  if (code == 0) {
    code = langEnglish;
    gLanguageCode.store(code);
  }
  switch (code) {
    case langSwedish: return std::string(sv);
    case langNorwegian: return std::string(no);
    case langFinnish: return std::string(fi == "F" ? en : fi);
    default: return std::string(en);  // English, Latvian and anything unknown
  }
}

int languageCodeFromName(std::string_view name) {
  if (name == "sv") return langSwedish;
  if (name == "en") return langEnglish;
  if (name == "no") return langNorwegian;
  if (name == "lv") return langLatvian;
  if (name == "fi") return langFinnish;
  return 0;
}

}  // namespace quorvik
