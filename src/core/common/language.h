#pragma once
// The language selector: every user-visible text is written at its call site
// in all its versions and passed through sel(), which returns the version of
// the installation's language.
#include <string>
#include <string_view>

namespace quorvik {

// Language codes: 1 Swedish, 2 English, 3 Norwegian, 4 Latvian, 5 Finnish.
// 0 (not set) is treated as English and stored as 2 at the first use of sel().
enum LanguageCodes : int { langSwedish = 1, langEnglish = 2, langNorwegian = 3, langLatvian = 4, langFinnish = 5 };

int languageCode();
void setLanguageCode(int code);

// sel(Swedish, English, Norwegian, Latvian, Finnish). Latvian texts are never
// shown (the English one stands in); a Finnish text that is exactly "F" means
// "no translation" and shows the English one.
std::string sel(std::string_view sv, std::string_view en, std::string_view no,
                std::string_view lv, std::string_view fi);

// Language code from the command line's short names (sv, en, no, lv, fi); 0 when unknown.
int languageCodeFromName(std::string_view name);

}  // namespace quorvik
