// Names built from a delivered file's texts: bounded in length, and
// two names that differ only past the cut stay apart.
#include <gtest/gtest.h>

#include <string>

#include "common/cleantext.h"
#include "common/unicodenorm.h"
#include "harvest/chunks.h"
#include "harvest/sortfolder.h"

namespace quorvik {
namespace {

TEST(Names, ALongNameIsCutToWholeCharactersAndKeptApartFromOthers) {
  const std::string a = std::string(200, 'x') + "a", b = std::string(200, 'x') + "b";
  EXPECT_EQ(boundedName("VO4711_2024-04-30"), "VO4711_2024-04-30");
  EXPECT_EQ(boundedName(std::string(80, 'y')), std::string(80, 'y'));
  EXPECT_EQ(boundedName(a).size(), 80u);
  EXPECT_NE(boundedName(a), boundedName(b));
  EXPECT_EQ(boundedName(a), boundedName(a));
  // "ö" is two bytes: the cut never splits it
  std::string many;
  for (int i = 0; i < 60; ++i) many += "\xC3\xB6";  // öööö...
  const std::string m = boundedName(many);
  EXPECT_LE(m.size(), 80u);
  EXPECT_EQ(m.substr(0, m.find('~')).size() % 2, 0u) << m;
}

// Text in composed form, checked against the forms Unicode's own data gives.
TEST(Names, TextIsPutInCanonicalComposedForm) {
  struct Case {
    const char* in;
    const char* nfc;
  } cases[] = {
      {"Lo\u0308va\u030Asen", "L\u00F6v\u00E5sen"},              // decomposed Swedish letters
      {"L\u00F6v\u00E5sen", "L\u00F6v\u00E5sen"},                // already composed
      {"\u212B", "\u00C5"},                                       // the Angstrom sign is a singleton
      {"a\u0302\u0323", "\u1EAD"},                                // marks in canonical order first
      {"a\u0323\u0302", "\u1EAD"},
      {"\u1100\u1161\u11A8", "\uAC01"},                           // Hangul by rule
      {"\u0915\u093C", "\u0915\u093C"},                          // an excluded composition stays apart
      {"e\u0301\u0301", "\u00E9\u0301"},                          // a second mark of the class is blocked
      {"\u0301a", "\u0301a"},                                      // a mark with no starter before it
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toNfc(c.in), c.nfc) << c.in;
}

// One contract written composed and decomposed gives one object folder, and
// the invisible characters that make a name read other than it is are gone.
TEST(Names, OneContractWrittenTwoWaysGivesOneObjectFolder) {
  ObjectFacts composed, decomposed, hidden;
  composed.contractNumber = "S\u00E4ter\u00E5s";
  decomposed.contractNumber = "Sa\u0308tera\u030As";
  hidden.contractNumber = "S\u00E4ter\u200B\u00E5s\u202E\u2066";
  for (ObjectFacts* f : {&composed, &decomposed, &hidden}) f->startDate = "2024-04-30", f->objectKey = 12;
  EXPECT_EQ(objectFolderName(composed), "VOS\u00E4ter\u00E5s_2024-04-30_12");
  EXPECT_EQ(objectFolderName(decomposed), objectFolderName(composed));
  EXPECT_EQ(objectFolderName(hidden), objectFolderName(composed));
  EXPECT_EQ(cleanNamePart("\u202Egpj.exe"), "gpj.exe");
  EXPECT_EQ(cleanNamePart("\xFF" "4711"), "\uFFFD" "4711");
}

}  // namespace
}  // namespace quorvik
