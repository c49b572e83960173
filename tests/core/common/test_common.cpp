// The language selector, rounding, the number and date texts, clean texts,
// spreadsheet cells and the SHA-256 digest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>

#include "common/cleantext.h"
#include "common/datetext.h"
#include "common/language.h"
#include "common/numtext.h"
#include "common/sha256.h"
#include "common/spreadsheetcell.h"
#include "common/xmlnames.h"
#include "settings/installationstore.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

TEST(LanguageSelector, PicksTheInstallationsLanguageWithFallbacks) {
  struct Case {
    int code;
    const char* fi;
    const char* expected;
  };
  const Case cases[] = {
      {1, "Fi", "sv"},  {2, "Fi", "en"}, {3, "Fi", "no"},
      {4, "Fi", "en"},  // Latvian texts are never shown, even a real one
      {5, "Fi", "Fi"}, {5, "F", "en"},  // "F" marks a missing Finnish text
  };
  for (const auto& c : cases) {
    testing::LanguageScope scope(c.code);
    EXPECT_EQ(sel("sv", "en", "no", "lv", c.fi), c.expected) << "code " << c.code << " fi " << c.fi;
  }
}

TEST(LanguageSelector, CodeZeroIsEnglishAndStoredAsTwo) {
  testing::LanguageScope scope(0);
  EXPECT_EQ(sel("sv", "en", "no", "lv", "fi"), "en");
  EXPECT_EQ(languageCode(), 2);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, long> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},  {3.5, 4},  {-0.5, 0},
                                           {-1.5, -2}, {-2.5, -2}, {2.49, 2}, {2.51, 3}, {7.0, 7}};
  for (auto [v, r] : cases) EXPECT_EQ(roundHalfEven(v), r) << v;
  EXPECT_EQ(roundHalfEven(static_cast<long double>(1500064.5L)), 1500064);
  EXPECT_DOUBLE_EQ(given01(22.05), 22.0);  // 220.5 rounds to 220
  EXPECT_DOUBLE_EQ(given01(22.15), 22.2);  // 221.5 rounds to 222
}

// Beyond an int64 the rounding gives the range's end, never an undefined cast.
TEST(Rounding, BeyondTheRangeGivesItsEnds) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, std::int64_t> cases[] = {
      {1e308, INT64_MAX}, {inf, INT64_MAX}, {9.3e18, INT64_MAX}, {-1e308, INT64_MIN}, {-inf, INT64_MIN},
      {std::nan(""), 0},  {9.2e18, 9200000000000000000}, {-9.2e18, -9200000000000000000}};
  for (auto [v, r] : cases) EXPECT_EQ(roundHalfEven(v), r) << v;
  EXPECT_EQ(roundHalfEven(static_cast<long double>(1e300)), INT64_MAX);
  EXPECT_EQ(given01(std::nan("")), 0.0);
}

TEST(NumberText, DotSeparatorShortestForm) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"}, {-0.0, "0"}, {1.0, "1"}, {0.1, "0.1"}, {18.92331, "18.92331"}, {1.0 / 3, "0.333333333333333"},
      {1500064.274, "1500064.274"}, {-667.711, "-667.711"}, {0.0169, "0.0169"}};
  for (auto [v, t] : cases) EXPECT_EQ(numText(v), t) << v;
  EXPECT_EQ(fixedText(12.5, 2), "12.50");
  EXPECT_EQ(fixedText(-0.001, 2), "0.00");
  EXPECT_EQ(coordText(59.2712345678), "59.2712346");
}

TEST(NumberText, ParsesDotAndCommaAndRejectsGarbage) {
  EXPECT_EQ(parseDouble("4.3"), 4.3);
  EXPECT_EQ(parseDouble(" 4,3 "), 4.3);
  EXPECT_EQ(parseDouble("+2"), 2.0);
  EXPECT_FALSE(parseDouble(""));
  EXPECT_FALSE(parseDouble("4.3m"));
  EXPECT_FALSE(parseDouble("abc"));
  // Whole numbers take a shorter way than decimals: both give what the
  // general conversion gives, sign and all.
  const std::pair<const char*, double> numbers[] = {
      {"283", 283.0}, {" -12\n", -12.0}, {"+0", 0.0}, {"007", 7.0}, {"123456789012345", 123456789012345.0},
      {"1234567890123456789", 1234567890123456789.0}, {"1e3", 1000.0}, {"1,5e2", 150.0}, {"-0.25", -0.25}};
  for (auto [text, value] : numbers) EXPECT_EQ(parseDouble(text), value) << text;
  EXPECT_TRUE(std::signbit(*parseDouble("-0")));
  EXPECT_TRUE(std::signbit(*parseDouble("-0,000")));
  // Plain decimals take a shorter way too; it must give the correctly
  // rounded value the general conversion gives, for every digit count.
  std::mt19937_64 random(7);
  for (int k = 0; k < 20000; ++k) {
    std::string digits = std::to_string(random() % 1000000000000000ULL);
    const size_t point = random() % (digits.size() + 1);
    std::string text = digits.substr(0, point) + "." + digits.substr(point);
    if (k % 3 == 0) text = "-" + text;
    if (text == "." || text == "-.") continue;
    EXPECT_EQ(parseDouble(text), std::strtod(text.c_str(), nullptr)) << text;
  }
  // Nothing that is not a finite number is read as one.
  const std::string bad[] = {"-",    "+",    "-+5",       "1 2",       "12a",   "0x10", std::string(80, '9') + "x",
                             "inf",  "-inf", "+inf",      "INF",       "nan",   "NaN",  "-nan",
                             "infinity", "1e309", "-1e400", std::string(400, '9')};
  for (const std::string& text : bad) EXPECT_FALSE(parseDouble(text)) << text;
  EXPECT_EQ(parseDouble(std::string(70, '1') + ",5"), std::stod(std::string(70, '1') + ".5"));
  EXPECT_EQ(parseInt(" 13 "), 13);
  EXPECT_FALSE(parseInt("13.5"));
  EXPECT_FALSE(parseInt("99999999999999999999"));
}

// Names from files as the system writes them: valid UTF-8, no control characters.
TEST(CleanText, ValidUtf8WithoutControlCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out, outKeepingLines;
  };
  const Case cases[] = {
      {"VO 4711", "VO 4711", "VO 4711"},
      {"Gr\xC3\xA4n\xC3\xA5s", "Gr\xC3\xA4n\xC3\xA5s", "Gr\xC3\xA4n\xC3\xA5s"},     // å, ä kept
      {"a\x01" "b\x1B[31mc\x7F", "ab[31mc", "ab[31mc"},                                  // C0, ESC, DEL
      {"a\tb\r\nc", "abc", "a\tb\r\nc"},                                                // line breaks kept on request
      {"x\xC2\x85y\xC2\x9Bz", "xyz", "xyz"},                                             // C1 controls
      {"G\xE4rds", "G" + fffd + "rds", "G" + fffd + "rds"},                                // Latin-1 byte
      {"\xC3", fffd, fffd},                                                                  // cut short
      {"\xC0\xAF", fffd + fffd, fffd + fffd},                                                // overlong "/"
      {"\xED\xA0\x80", fffd + fffd + fffd, fffd + fffd + fffd},                             // surrogate
      {"a\xEF\xBF\xBE" "b", "ab", "ab"},                                                    // U+FFFE
      {"\xF0\x9F\x8C\xB2", "\xF0\x9F\x8C\xB2", "\xF0\x9F\x8C\xB2"},                // four bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cleanText(c.in), c.out) << c.in;
    EXPECT_EQ(cleanText(c.in, true), c.outKeepingLines) << c.in;
    EXPECT_EQ(isCleanText(c.in), c.in == c.out) << c.in;
    EXPECT_TRUE(isCleanText(cleanText(c.in))) << c.in;
  }
  // The first characters, never part of one.
  EXPECT_EQ(firstCharacters("2024-05-02T08:00", 10), "2024-05-02");
  EXPECT_EQ(firstCharacters("202\xC3\xA5-05-02x", 10), "202\xC3\xA5-05-02");
  EXPECT_EQ(firstCharacters("abc", 10), "abc");
}

// A cell a spreadsheet would take for a formula gets a leading apostrophe;
// numbers, plain text and the empty cell stay as they are.
TEST(SpreadsheetCell, FormulaLookingCellsAreMadeTextNumbersKept) {
  const std::pair<const char*, const char*> cases[] = {
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"+1+1", "'+1+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
      {"\tx", "'\tx"},
      {"\r=1", "'\r=1"},
      {"=", "'="},
      {"-", "'-"},
      {"-12.5", "-12.5"},
      {"+3", "+3"},
      {"1e-5", "1e-5"},
      {"-1.5E+3", "-1.5E+3"},
      {"", ""},
      {"abc", "abc"},
      {"VO 4711 = norra", "VO 4711 = norra"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(spreadsheetSafe(in), out) << in;
}

// SHA-256 against the known digests of FIPS 180 and of the empty message;
// base64 of the digest as a page's content policy names a script by it.
TEST(Sha256, KnownDigestsAndTheirBase64) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
  };
  for (const auto& [message, hex] : cases) {
    const auto digest = sha256(message);
    std::string text;
    for (unsigned char b : digest) text += "0123456789abcdef"[b >> 4], text += "0123456789abcdef"[b & 15];
    EXPECT_EQ(text, hex) << message.size() << " bytes";
  }
  EXPECT_EQ(base64(sha256("abc")), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  const std::pair<const char*, const char*> b64[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                                                     {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (auto [in, out] : b64) EXPECT_EQ(base64(std::string_view(in)), out) << in;
}

// Children by local name, whatever their prefix, also past the first 32
// that a record's index keeps at hand.
TEST(ElementNames, ChildIndexFindsEveryChildByLocalNameAndPosition) {
  std::string xml = "<Stem xmlns:a='urn:a'><a:StemKey>7</a:StemKey>text<!-- c --><Log>1</Log>";
  for (int k = 2; k <= 40; ++k) xml += "<Log>" + std::to_string(k) + "</Log>";
  xml += "<a:b:Odd>x</a:b:Odd><Last/></Stem>";
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  const pugi::xml_node stem = doc.first_child();
  const ChildIndex kids(stem);
  EXPECT_STREQ(kids.text("StemKey"), "7");
  EXPECT_EQ(kids.size(), 43u);
  EXPECT_STREQ(kids.nth(0).name(), "a:StemKey");
  EXPECT_STREQ(kids.nth(35).child_value(), "35");
  EXPECT_STREQ(kids.nth(42).name(), "Last");
  EXPECT_FALSE(kids.nth(43));
  EXPECT_TRUE(kids("Last"));
  EXPECT_TRUE(kids("Odd"));
  EXPECT_FALSE(kids("Missing"));
  int logs = 0, sum = 0;
  kids.forEach("Log", [&](const pugi::xml_node& n) {
    ++logs;
    sum += std::stoi(n.child_value());
  });
  EXPECT_EQ(logs, 40);
  EXPECT_EQ(sum, 40 * 41 / 2);
  EXPECT_STREQ(kids.nextElement(kids.nth(0)).child_value(), "1");
  EXPECT_STREQ(kids.nextElement(kids.nth(31)).child_value(), "32");
  EXPECT_STREQ(kids.nextElement(kids.nth(41)).name(), "Last");
  EXPECT_FALSE(kids.nextElement(kids.nth(42)));
  for (const char* name : {"Stem", "a:Stem", "x:y:Stem"}) EXPECT_EQ(localName(name), "Stem") << name;
  EXPECT_TRUE(hasLocalName("a:StemKey", "StemKey"));
  EXPECT_FALSE(hasLocalName("StemKeys", "StemKey"));
  EXPECT_FALSE(hasLocalName("a:Stem", "a"));
}

TEST(DateText, IsoDatesInAndOut) {
  auto d = parseIsoDate("2024-05-02T07:00:46.884+01:00");
  ASSERT_TRUE(d);
  EXPECT_EQ(isoDateText(*d), "2024-05-02");
  EXPECT_FALSE(parseIsoDate("2024-13-02"));
  EXPECT_FALSE(parseIsoDate("02.05.2024"));
  EXPECT_FALSE(parseIsoDate(""));
}

TEST(InstallationStore, TypedReadsFallBackToDefaults) {
  MemoryStore s;
  s.write("Int", "42");
  s.write("Bad", "4x");
  s.write("Flag", "2");
  EXPECT_EQ(s.readInt("Int", 1), 42);
  EXPECT_EQ(s.readInt("Bad", 1), 1);
  EXPECT_EQ(s.readInt("Absent", 7), 7);
  EXPECT_TRUE(s.readBool("Flag", false));  // any nonzero integer is true
  EXPECT_FALSE(s.readBool("Bad", false));
  s.writeBool("Flag", false);
  EXPECT_EQ(s.read("Flag"), "0");
}

TEST(InstallationStore, IniFileKeepsTheOtherSettingsSection) {
  testing::TempDir dir;
  auto path = dir.write("q.ini", "[Other]\nLanguageCode=9\n[OtherSettings]\r\nLanguageCode = 3\r\nbroken line\n");
  IniStore ini(path);
  EXPECT_EQ(ini.readInt("LanguageCode", 1), 3);
  ini.writeInt("ReferenceSystemCode", 2);
  ini.save();
  IniStore again(path);
  EXPECT_EQ(again.readInt("LanguageCode", 1), 3);
  EXPECT_EQ(again.readInt("ReferenceSystemCode", 1), 2);
}

TEST(SettingsForm, ReferenceSystemCodeDecidesTheChoices) {
  MemoryStore store;
  store.writeBool("RBRT90", true);
  TSettingsForm sweden;
  sweden.FormCreate(store, 1);
  EXPECT_TRUE(sweden.RBRT90);
  EXPECT_FALSE(sweden.RBSWEREF99);
  TSettingsForm finland;
  finland.FormCreate(store, 3);
  EXPECT_FALSE(finland.RBRT90);
  EXPECT_TRUE(finland.RBSWEREF99);
  EXPECT_EQ(finland.RBSWEREF99Caption, "ETRS89_Finland");
  EXPECT_TRUE(finland.chbxAggregatedFile);
  EXPECT_EQ(store.read("AggregatedFile"), "1");  // Finnish installations always cut aggregated files
}

}  // namespace
}  // namespace quorvik
