// Names built from a delivered file's texts: bounded in length, and
// two names that differ only past the cut stay apart.
#include <gtest/gtest.h>

#include <string>

#include "common/cleantext.h"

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

}  // namespace
}  // namespace quorvik
