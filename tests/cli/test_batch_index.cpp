// The index page of many objects: hostile folder names and contract numbers
// stay text, links are percent-encoded per segment, each calculation area's
// verdict is a mark with its name and colour in words, the page carries no
// inline style or handler and its content policy names its own script and
// stylesheet; and the object's position is read from its report.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "batchindex.h"
#include "batchsummary.h"
#include "common/sha256.h"

namespace {

using quorvik::cli::batchIndexPage;
using quorvik::cli::IndexEntry;
using quorvik::cli::percentEncodedPath;
using quorvik::cli::SummaryRow;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The text between the first `open` and the `close` after it.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t a = text.find(open);
  if (a == std::string::npos) return {};
  const std::size_t b = text.find(close, a + open.size());
  return b == std::string::npos ? std::string() : text.substr(a + open.size(), b - a - open.size());
}

IndexEntry entry(const std::string& object, const std::string& href, const std::string& verdicts = "") {
  IndexEntry e;
  e.row.object = object;
  e.row.status = "analysed";
  e.row.hasReport = true;
  e.row.stems = 812;
  e.row.area = 2.345;
  e.row.verdicts = verdicts;
  e.reportHref = href;
  return e;
}

// The page of a few objects whose names, contracts and failures came from
// folders and files a stranger wrote.
struct BatchIndexHostilePage : ::testing::Test {
  std::string page;
  void SetUp() override {
    std::vector<IndexEntry> entries;
    entries.push_back(entry("</script><script>alert(1)</script>", "</script>/report.html"));
    entries.push_back(entry("<img src=x onerror=alert(2)>", "img/report.html", "1 red"));
    IndexEntry quoted = entry("Skog \"norra\" 'x'", "");
    quoted.row.contract = "\"><svg onload=alert(3)>";
    quoted.row.status = "failed";
    quoted.row.failure = "cut.hpr: </script><b style=\"x\">not read</b>";
    quoted.row.hasReport = false;
    entries.push_back(quoted);
    entries.back().row.hasPosition = true;
    entries.back().row.east = 500000, entries.back().row.north = 6500000;
    page = batchIndexPage(entries, "<title>&batch");
  }
};

TEST_F(BatchIndexHostilePage, FileTextsStayText) {
  // the page's own two scripts are the only ones, and nothing from a file opens an element
  EXPECT_EQ(count(page, "<script"), 2u);
  EXPECT_EQ(count(page, "</script"), 2u);
  for (const char* planted : {"<img", "<svg onload", "<b style", "alert(1)</"}) EXPECT_EQ(page.find(planted), std::string::npos) << planted;
  for (const char* shown : {"&lt;img src=x onerror=alert(2)&gt;", "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;",
                            "Skog &quot;norra&quot; &#39;x&#39;", "&quot;&gt;&lt;svg onload=alert(3)&gt;",
                            "<title>&lt;title&gt;&amp;batch</title>"})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  // the map dot's title is escaped too
  EXPECT_NE(page.find("<title>Skog &quot;norra&quot; &#39;x&#39;</title></circle>"), std::string::npos);
}

TEST_F(BatchIndexHostilePage, NoInlineStyleOrHandlerAndThePolicyNamesTheOwnScriptAndSheet) {
  const std::string sheet = between(page, "<style>", "</style>");
  const std::string head = between(page, "<script>", "</script>");
  const std::string code = between(page.substr(page.find("</head>")), "<script>", "</script>");
  ASSERT_FALSE(sheet.empty());
  ASSERT_FALSE(head.empty());
  ASSERT_FALSE(code.empty());
  std::string markup = page;
  markup.replace(markup.find(code), code.size(), "");
  markup.replace(markup.find(head), head.size(), "");
  markup.replace(markup.find(sheet), sheet.size(), "");
  // an attribute inside a tag; an escaped text ("&lt;b style=") holds no "<"
  std::smatch m;
  EXPECT_FALSE(std::regex_search(markup, m, std::regex(R"(<[^>]*\s(on[a-z]+|style)\s*=)", std::regex::icase))) << m.str();
  const std::string policy = between(page, "Content-Security-Policy\" content=\"", "\"");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src 'sha256-" + quorvik::base64(quorvik::sha256(sheet)) + "'"), std::string::npos);
  EXPECT_NE(policy.find("script-src 'sha256-" + quorvik::base64(quorvik::sha256(head)) + "' 'sha256-" +
                        quorvik::base64(quorvik::sha256(code)) + "';"),
            std::string::npos)
      << policy;
}

TEST(BatchIndex, LinksArePercentEncodedPerSegment) {
  struct Case {
    std::string href, encoded;
  } cases[] = {
      {"VO1/report.html", "VO1/report.html"},
      {"nested/VO 2/report.html", "nested/VO%202/report.html"},
      {"a#b?c/report.html", "a%23b%3Fc/report.html"},
      {"x:y/report.html", "x%3Ay/report.html"},  // never a scheme
      {"Skog, \"norra\"/report.html", "Skog%2C%20%22norra%22/report.html"},
      {"\xc3\xa5sen%/report.html", "%C3%A5sen%25/report.html"},
      {"</script>/report.html", "%3C/script%3E/report.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.href);
    EXPECT_EQ(percentEncodedPath(c.href), c.encoded);
    const std::string page = batchIndexPage({entry("o", c.href)}, "t");
    EXPECT_NE(page.find("<a href=\"" + c.encoded + "\">o</a>"), std::string::npos);
  }
  // an object without a report page has its name, no link
  const std::string page = batchIndexPage({entry("lonely", "")}, "t");
  EXPECT_NE(page.find("<td>lonely</td>"), std::string::npos);
  EXPECT_EQ(page.find("<a "), std::string::npos);
}

TEST(BatchIndex, EachAreasVerdictIsAMarkWithItsNameAndColourInWords) {
  const std::string page = batchIndexPage({entry("o", "o/report.html", "1 green; 2 yellow; 3.1 red; 4 -")}, "t");
  for (const char* mark : {"<span class=\"mark green\" title=\"calculation area 1: green\">1<span class=\"sr\"> green</span></span>",
                           "<span class=\"mark yellow\" title=\"calculation area 2: yellow\">2<",
                           "<span class=\"mark red\" title=\"calculation area 3.1: red\">3.1<",
                           "<span class=\"mark none\" title=\"calculation area 4: no prognosis\">4<"})
    EXPECT_NE(page.find(mark), std::string::npos) << mark;
  // the cell sorts by the worst verdict
  EXPECT_NE(page.find("<td data-v=\"3\"><span class=\"mark green\""), std::string::npos);
}

TEST(BatchIndex, AnObjectWithoutReportShowsEmptyCellsNotZeros) {
  IndexEntry failed = entry("broken", "");
  failed.row.hasReport = false;
  failed.row.status = "failed";
  failed.row.failure = "not read";
  const std::string page = batchIndexPage({entry("good", "good/report.html"), failed}, "t");
  const std::string good = between(page, "<tr data-i=\"0\"", "</tr>");
  const std::string broken = between(page, "<tr data-i=\"1\"", "</tr>");
  EXPECT_NE(good.find("<td>812</td>"), std::string::npos) << good;
  EXPECT_NE(good.find("<td>2.35</td>"), std::string::npos) << good;  // the area to two decimals
  EXPECT_EQ(broken.find("<td>0</td>"), std::string::npos) << broken;
  EXPECT_NE(broken.find("<td class=\"fail\">not read</td>"), std::string::npos) << broken;
  EXPECT_NE(page.find("2 objects: 1 analysed, 1 failed"), std::string::npos);
}

TEST(BatchIndex, TheMapHasADotPerPlacedObjectAndNamesTheUnplaced) {
  std::vector<IndexEntry> entries;
  for (int i = 0; i < 3; ++i) {
    entries.push_back(entry("p" + std::to_string(i), ""));
    entries.back().row.hasPosition = true;
    entries.back().row.east = 600000 + 3000 * i;
    entries.back().row.north = 6700000 - 2000 * i;
  }
  entries.push_back(entry("nowhere", ""));
  const std::string page = batchIndexPage(entries, "t");
  EXPECT_EQ(count(page, "<circle class=\"dot"), 3u);
  EXPECT_NE(page.find("1 object has no position"), std::string::npos);
  // north up: the northernmost object is drawn highest, the easternmost furthest right
  std::vector<std::pair<double, double>> xy;
  const std::regex dot(R"re(data-i="(\d)" cx="([0-9.]+)" cy="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), dot); it != std::sregex_iterator(); ++it)
    xy.emplace_back(std::stod((*it)[2]), std::stod((*it)[3]));
  ASSERT_EQ(xy.size(), 3u);
  EXPECT_LT(xy[0].first, xy[2].first);
  EXPECT_LT(xy[0].second, xy[2].second);
  for (const auto& [x, y] : xy) {
    EXPECT_TRUE(x >= 0 && x <= 640 && y >= 0 && y <= 400) << x << " " << y;
  }
}

// The position read from a report: the middle of the squares of its
// calculation areas (grid origin areaMinY east, areaMinX north; a square
// [easting index, northing index]).
TEST(BatchIndex, PositionIsTheMiddleOfTheHarvestedSquares) {
  struct Case {
    const char* name;
    std::string report;
    bool placed;
    double east, north;
  } cases[] = {
      {"squares of two areas",
       R"({"grid":{"gridSize":20,"areaMinX":6500000,"areaMinY":400000,"rows":10,"columns":10,"squaresWithArea":3},
           "clusters":[{"calcAreas":[{"name":"1","squares":[[0,0],[2,0]]},{"name":"2","squares":[[1,3]]}]},
                       {"summary":true,"calcAreas":[{"area":1}]}]})",
       true, 400000 + (1 + 0.5) * 20, 6500000 + (1 + 0.5) * 20},
      {"no area's squares: the grid's middle",
       R"({"grid":{"gridSize":10,"areaMinX":6500000,"areaMinY":400000,"rows":4,"columns":6,"squaresWithArea":5}})", true,
       400020, 6500030},
      {"a grid without any square with area", R"({"grid":{"gridSize":10,"areaMinX":0,"areaMinY":0,"rows":0,"columns":0}})",
       false, 0, 0},
      {"no grid", R"({"clusters":[{"calcAreas":[{"squares":[[1,1]]}]}]})", false, 0, 0},
      {"no report", "not json", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SummaryRow r;
    quorvik::cli::readReportText(c.report, r);
    EXPECT_EQ(r.hasPosition, c.placed);
    if (!c.placed) continue;
    EXPECT_DOUBLE_EQ(r.east, c.east);
    EXPECT_DOUBLE_EQ(r.north, c.north);
  }
}

}  // namespace
