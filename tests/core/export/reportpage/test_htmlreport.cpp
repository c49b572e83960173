// The report page: every stem drawn once (one mark each, or grouped dots on a
// large object), texts from the files escaped, the page's parts present.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>

#include "common/language.h"
#include "common/sha256.h"
#include "export/reportpage/htmlreport.h"
#include "platform/stemcorrection.h"
#include "workspace/childform.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

using testing::TempDir;
using testing::WorkspaceFixture;

// Counts matches that do not overlap, because each search resumes after the previous match. For
// example, "aa" in "aaa" counts once.
size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

// The stems drawn as grouped dots: the sum of the groups' counts.
size_t groupedStems(const std::string& page) {
  // The pattern is static, so it is compiled once for all tests. It captures the digits of each
  // group's data-count attribute.
  static const std::regex group("class=\"stems\" data-count=\"([0-9]+)\"");
  size_t n = 0;
  // Adds up the captured counts. For example, groups with data-count="3" and data-count="5" give 8
  // stems.
  for (std::sregex_iterator it(page.begin(), page.end(), group), end; it != end; ++it) n += std::stoul((*it)[1]);
  return n;
}

// The cases cover text used both in element content and in attribute values. Quotes, apostrophes,
// angle brackets and ampersands are escaped, a control byte is dropped, a newline is kept and
// non-ASCII letters pass through unchanged.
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
  for (const auto& c : cases) EXPECT_EQ(escapeHtml(c.in), c.out) << c.in;
  // Invalid UTF-8 does not pass through as raw bytes.
  const std::string bad = escapeHtml(std::string("x\xff\xfey"));
  // Only the absence of the raw 0xff byte is checked; what takes its place is left open.
  EXPECT_EQ(bad.find('\xff'), std::string::npos);
}

class HtmlReportOfObject : public ::testing::Test {
 protected:
  // English is set first, so expected texts such as "Position quality (GNSS)" and lang="en" match.
  void SetUp() override {
    setLanguageCode(langEnglish);
    fx.env.processor = &processor;
    fx.env.programFolder = dir.path;
    // The workspace is made only after the processor and program folder are set on the fixture's
    // environment.
    w = fx.workspace();
    w->OpenFiles({dir.copy(testing::realHpr("HPR_V0306_TimberMaticH_021015_20241119.hpr"))});
    // Without stems, the counting tests below would pass trivially with zero.
    ASSERT_FALSE(w->stems.empty());
  }
  // Swedish is set back, so the English chosen in SetUp does not carry into later tests.
  void TearDown() override { setLanguageCode(langSwedish); }
  TempDir dir;
  WorkspaceFixture fx;
  KestromProcessor processor;
  std::unique_ptr<TChildForm> w;
};

TEST_F(HtmlReportOfObject, EveryStemIsDrawnOnceWhetherMarkedOrGrouped) {
  const size_t stems = w->stems.size();
  const std::string marked = renderHtmlReport(w->exportResults());
  // With default options, each stem gets exactly one mark, there are no groups and there is no
  // note about compacting.
  EXPECT_EQ(countOf(marked, "class=\"stem\""), stems);
  EXPECT_EQ(groupedStems(marked), 0u);
  EXPECT_EQ(marked.find("id=\"compactNote\""), std::string::npos);

  HtmlReportOptions o;
  // The threshold is one below the stem count, the smallest excess that switches to grouped dots.
  // For example, 500 stems with a threshold of 499 are grouped.
  o.compactMarksAbove = stems - 1;
  const std::string grouped = renderHtmlReport(w->exportResults(), o);
  EXPECT_EQ(countOf(grouped, "class=\"stem\""), 0u);
  EXPECT_EQ(groupedStems(grouped), stems);
  EXPECT_NE(grouped.find("id=\"compactNote\""), std::string::npos);  // the page says so
  // Grouped dots must make the page shorter than one mark per stem.
  EXPECT_LT(grouped.size(), marked.size());
}

TEST_F(HtmlReportOfObject, PageHasItsPartsAndNothingFetched) {
  const std::string page = renderHtmlReport(w->exportResults());
  for (const char* part : {"id=\"map\"", "id=\"layer-squares\"", "id=\"layer-stems\"", "id=\"layer-machine\"",
                           "id=\"layer-roads\"", "id=\"figures\"", "id=\"areas\"", "id=\"template\"", "id=\"roads\"",
                           "id=\"gnss\"", "id=\"messages\"", "@media print", "size:A4", "lang=\"en\""})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // Self-contained: no address to fetch anything from.
  for (const char* fetch : {"src=\"http", "href=\"http", "url(http", "@import", "<link"})
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  // Exactly one script element means only the page's own script is present.
  EXPECT_EQ(countOf(page, "<script"), 1u);
}

// The position quality: a row per file read and one for the object, each
// with its verdict, in the page's language.
TEST_F(HtmlReportOfObject, PositionQualityHasARowPerFileAndForTheObject) {
  // With exactly one file read, exactly one per-file row is expected below.
  ASSERT_EQ(w->gnss.files.size(), 1u);
  const std::string page = renderHtmlReport(w->exportResults());
  const std::string section = page.substr(page.find("<section id=\"gnss\">"));
  const std::string table = section.substr(0, section.find("</section>"));
  EXPECT_NE(table.find("Position quality (GNSS)"), std::string::npos);
  // This pattern matches only per-file rows, because the summary row puts its class attribute
  // before data-verdict.
  EXPECT_EQ(countOf(table, "<tr data-verdict="), 1u);
  EXPECT_EQ(countOf(table, "<tr class=\"summary\" data-verdict="), 1u);
  const std::string verdict = gnssVerdictKey(w->gnss.object.verdict);
  // The summary row names the object and counts all of its stems.
  EXPECT_NE(table.find("<tr class=\"summary\" data-verdict=\"" + verdict + "\"><th>The object</th><td>" +
                       std::to_string(w->stems.size()) + "</td>"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("<th>" + w->gnss.files[0].file.filename().string() + "</th>"), std::string::npos) << table;
  EXPECT_NE(table.find("<td>" + gnssVerdictText(w->gnss.object.verdict) + "</td></tr>"), std::string::npos) << table;
}

TEST_F(HtmlReportOfObject, TextsFromTheFilesCannotBreakOutOfThePage) {
  w->texts.Caption = "<script>alert('x')</script>";
  // Markup in a file name reaches the page through the position-quality table.
  w->gnss.files.front().file = "folder/<img src=x onerror=alert(2)>.hpr";
  // A leading quote tries to close an attribute value early.
  w->Manufacturer = "\"><img src=x onerror=alert(1)>";
  w->messages.push_back("</li><script>bad()</script>");
  const std::string page = renderHtmlReport(w->exportResults());
  EXPECT_EQ(countOf(page, "<script"), 1u);  // only the page's own
  EXPECT_EQ(page.find("<img"), std::string::npos);
  // The apostrophes are escaped too, as &#39;.
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
}

// The page's content policy lets the browser run its own script and
// stylesheet, named by their digest, and nothing else: no inline script or
// style attribute that found its way into the page, no base address, no form.
TEST_F(HtmlReportOfObject, ContentPolicyAllowsOnlyThePagesOwnScriptAndStyle) {
  // A caption holding a script would show up as a second inline script if it were not escaped.
  w->texts.Caption = "<script>alert('x')</script>";
  const std::string page = renderHtmlReport(w->exportResults());
  const std::string metaStart = "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  const size_t at = page.find(metaStart);
  ASSERT_NE(at, std::string::npos);
  // The policy is the text up to the next double quote. This works because escaped texts never
  // contain a raw double quote.
  const std::string policy = page.substr(at + metaStart.size(), page.find('"', at + metaStart.size()) - at - metaStart.size());
  // This rules out both 'unsafe-inline' and 'unsafe-eval'.
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
  const auto inner = [&](const std::string& open, const std::string& close) {
    const size_t from = page.find(open);
    const size_t to = page.find(close, from);
    return from == std::string::npos || to == std::string::npos ? std::string()
                                                                  : page.substr(from + open.size(), to - from - open.size());
  };
  for (const auto& [directive, body] :
       {std::pair{std::string("script-src"), inner("<script>", "</script>")},
        std::pair{std::string("style-src"), inner("<style>", "</style>")}}) {
    EXPECT_FALSE(body.empty()) << directive;
    // The digest covers the exact bytes of the body, so any change to the script or stylesheet
    // must be matched by the policy.
    EXPECT_NE(policy.find(directive + " 'sha256-" + base64(sha256(body)) + "'"), std::string::npos)
        << directive << " does not name the page's own: " << policy;
  }
  for (const char* directive : {"default-src 'none'", "base-uri 'none'", "form-action 'none'"})
    EXPECT_NE(policy.find(directive), std::string::npos) << directive << ": " << policy;
  // What the policy would block: style and event-handler attributes.
  std::string markup = page;  // the page without its script and stylesheet
  for (const auto& [open, close] : {std::pair{"<script>", "</script>"}, std::pair{"<style>", "</style>"}}) {
    const size_t from = markup.find(open);
    // Erases from the opening tag up to the closing tag, so the script and style bodies are not
    // scanned as attributes.
    if (from != std::string::npos) markup.erase(from, markup.find(close, from) - from);
  }
  for (size_t open = markup.find('<'); open != std::string::npos; open = markup.find('<', open + 1)) {
    // Each tag is taken from "<" up to the next ">".
    const std::string tag = markup.substr(open, markup.find('>', open) - open);
    EXPECT_EQ(tag.find(" style="), std::string::npos) << tag.substr(0, 120);
    for (size_t on = tag.find(" on"); on != std::string::npos; on = tag.find(" on", on + 1)) {
      size_t end = on + 3;
      while (end < tag.size() && std::isalpha(static_cast<unsigned char>(tag[end]))) ++end;
      // An attribute counts as an event handler only when " on" is followed by letters and then
      // "=". For example, " onclick=" fails the test, while " on=" and " only" pass.
      EXPECT_FALSE(end > on + 3 && end < tag.size() && tag[end] == '=') << tag.substr(0, 120);
    }
  }
}

}  // namespace
}  // namespace quorvik
