// The report page: every stem drawn once (one mark each, or grouped dots on a
// large object), texts from the files escaped, the page's parts present.
#include <gtest/gtest.h>

#include <regex>

#include "common/language.h"
#include "export/htmlreport.h"
#include "platform/stemcorrection.h"
#include "workspace/childform.h"
#include "workspace_fixture.h"

namespace quorvik {
namespace {

using testing::TempDir;
using testing::WorkspaceFixture;

// Counts the matches of `what` that do not overlap, since each search resumes past the end of the
// previous match: "aaaa" holds "aa" twice, not three times.
size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

// The stems drawn as grouped dots: the sum of the groups' counts.
size_t groupedStems(const std::string& page) {
  // Static, so the pattern is compiled once for all calls. Group 1 captures the digits of each
  // group's data-count attribute.
  static const std::regex group("class=\"stems\" data-count=\"([0-9]+)\"");
  size_t n = 0;
  // Each match adds its captured count, so groups of 5, 2 and 1 stems give 8.
  for (std::sregex_iterator it(page.begin(), page.end(), group), end; it != end; ++it) n += std::stoul((*it)[1]);
  return n;
}

TEST(HtmlReport, EscapesTextsForContentAndAttributes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain åäö", "plain åäö"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a & b \"c\" 'd'", "a &amp; b &quot;c&quot; &#39;d&#39;"},
      {"bell\x07 and nul", "bell and nul"},
      {"two\nlines", "two\nlines"},
  };
  // Streaming c.in names the failing input in the assertion message.
  for (const auto& c : cases) EXPECT_EQ(escapeHtml(c.in), c.out) << c.in;
  // Invalid UTF-8 does not pass through as raw bytes.
  const std::string bad = escapeHtml(std::string("x\xff\xfey"));
  // This checks only that the 0xFF byte is gone, not what replaced it.
  EXPECT_EQ(bad.find('\xff'), std::string::npos);
}

class HtmlReportOfObject : public ::testing::Test {
 protected:
  // The processor and program folder go into the environment before the workspace is made and the
  // file is opened.
  void SetUp() override {
    setLanguageCode(langEnglish);
    fx.env.processor = &processor;
    fx.env.programFolder = dir.path;
    w = fx.workspace();
    // The file is copied into the temporary folder and opened there. The assertion stops any test
    // that would otherwise run on an object without stems.
    w->OpenFiles({dir.copy(testing::realHpr("HPR_V0306_TimberMaticH_021015_20241119.hpr"))});
    ASSERT_FALSE(w->stems.empty());
  }
  // Sets the language back to Swedish, so later tests start from it.
  void TearDown() override { setLanguageCode(langSwedish); }
  TempDir dir;
  WorkspaceFixture fx;
  KestromProcessor processor;
  std::unique_ptr<TChildForm> w;
};

TEST_F(HtmlReportOfObject, EveryStemIsDrawnOnceWhetherMarkedOrGrouped) {
  const size_t stems = w->stems.size();
  const std::string marked = renderHtmlReport(*w);
  EXPECT_EQ(countOf(marked, "class=\"stem\""), stems);
  EXPECT_EQ(groupedStems(marked), 0u);
  EXPECT_EQ(marked.find("id=\"compactNote\""), std::string::npos);

  HtmlReportOptions o;
  // A threshold one below the stem count switches the whole object to grouped dots. With 120 stems
  // and compactMarksAbove = 119, every stem is grouped, and the groups' counts must still add up
  // to 120.
  o.compactMarksAbove = stems - 1;
  const std::string grouped = renderHtmlReport(*w, o);
  EXPECT_EQ(countOf(grouped, "class=\"stem\""), 0u);
  EXPECT_EQ(groupedStems(grouped), stems);
  EXPECT_NE(grouped.find("id=\"compactNote\""), std::string::npos);  // the page says so
  EXPECT_LT(grouped.size(), marked.size());
}

TEST_F(HtmlReportOfObject, PageHasItsPartsAndNothingFetched) {
  const std::string page = renderHtmlReport(*w);
  for (const char* part : {"id=\"map\"", "id=\"layer-squares\"", "id=\"layer-stems\"", "id=\"layer-machine\"",
                           "id=\"layer-roads\"", "id=\"figures\"", "id=\"areas\"", "id=\"template\"", "id=\"roads\"",
                           "id=\"messages\"", "@media print", "size:A4", "lang=\"en\""})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // Self-contained: no address to fetch anything from.
  for (const char* fetch : {"src=\"http", "href=\"http", "url(http", "@import", "<link"})
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  // The page's only script element is its own.
  EXPECT_EQ(countOf(page, "<script"), 1u);
}

TEST_F(HtmlReportOfObject, TextsFromTheFilesCannotBreakOutOfThePage) {
  // All three fields pass through escaping. If any were written raw, a second "<script" or an
  // "<img" would appear.
  w->texts.Caption = "<script>alert('x')</script>";
  w->Manufacturer = "\"><img src=x onerror=alert(1)>";
  w->messages.push_back("</li><script>bad()</script>");
  const std::string page = renderHtmlReport(*w);
  EXPECT_EQ(countOf(page, "<script"), 1u);  // only the page's own
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
}

}  // namespace
}  // namespace quorvik
