// The settings document: its built-in defaults, creation on first start
// (in the program folder or, where that cannot be written, the user's
// configuration folder), reading into TInst and the handling of documents
// that cannot be used.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "common/forestandnames.h"
#include "settings/defaultsettings.h"
#include "settings/settingsdocument.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::ConfigHome;
using testing::TempDir;
using TypeDefs::TInst;

// Reads the file in binary mode, so the tests compare the exact bytes written, with no newline
// translation.
std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Reference text for every comparison with a written document: the default document is built in
// memory and serialised the same way the settings code saves it.
std::string defaultText() {
  pugi::xml_document doc;
  buildDefaultSettings(doc);
  return settingsDocumentText(doc);
}

// Only the file name; each test joins it to the folder it expects the document in, such as the
// program folder or the configuration folder.
const fs::path fileName(settingsDocumentFileName);

// The settings document in the user's configuration folder.
fs::path configDocument(const ConfigHome& home) { return home.dir.path / "Quillane" / "Quorvik" / fileName; }

// Packs a colour the way the settings store it: red plus 256 times green plus 65536 times blue.
// For example, colour(0, 0, 1) gives 65536 and colour(255, 128, 0) gives 255 + 32768 = 33023.
constexpr double colour(int r, int g, int b) { return r + 256.0 * g + 65536.0 * b; }

// Checks the built-in defaults directly, without any document on disk.
TEST(DefaultSettings, LoggingFormsAndTheirLimits) {
  const TInst& inst = defaultInst();
  EXPECT_EQ(inst.minOHStemCount, 50);
  EXPECT_EQ(inst.minPrognosisStemCount, 100);
  EXPECT_FALSE(inst.ignoreLoggingForm);
  // The default thinning quotient also fills slot 10 of every form that has no quotient of its
  // own, as row 2 below shows.
  EXPECT_DOUBLE_EQ(inst.defaultGKvot, 0.81);
  // 29 logging forms and the closing "other cutting".
  ASSERT_EQ(inst.loggingFormArr.size(), 30u);
  // Each logging form has a matching row of twelve limits at the same index, so both arrays must
  // have the same length.
  ASSERT_EQ(inst.loggingFormCondArr.size(), 30u);

  // index is zero-based; failure messages print index + 1 so they name the form's position as a
  // person counts it. A limit of -1 marks a limit that is not set.
  struct Row {
    int index;
    std::array<std::string, 4> form;
    std::array<double, 12> limits;
  };
  const Row rows[] = {
      {0, {"Senaregallring", "", "ABB", "True"}, {1100, -1, 0.2, 0.37, 20, -1, -1, 12, 18, 25, 0.76, -1}},
      // no thinning quotient of its own: the default one
      {2, {"Dimensionsavverkning", "", "AC", "False"}, {-1, -1, 0.3, -1, -1, -1, 2, 14, 18, -1, 0.81, -1}},
      {17, {"Klen slutavverkning", "", "AAZ", "False"}, {-1, 100, 0.11, -1, 80, -1, 13, -1, 15, 17, 0.81, -1}},
      {24, {"Förstagallring", "", "ABA", "True"}, {-1, -1, -1, 0.11, 10, -1, -1, 22, -1, -1, 0.82, -1}},
      {28, {"Övrig gallring", "", "ABZ", "True"}, {-1, -1, -1, 0.25, -1, 30, -1, -1, -1, -1, 0.81, -1}},
      {29,
       {"Övrig avverkning", "Activity_OtherCutting_AC",
        std::string(forestand::codeListBaseUri) + "/Brenvo_atgtyp/ovrig_avverkning", "False"},
       {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0.81, -1}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(inst.loggingFormArr[r.index], r.form) << "logging form " << r.index + 1;
    EXPECT_EQ(inst.loggingFormCondArr[r.index], r.limits) << "logging form " << r.index + 1;
  }
}

// The default schedule: one template that applies to every logging form, because its form list is
// empty, with one part for each of three species groups.
TEST(DefaultSettings, ThreeSpeciesTemplate) {
  const TInst& inst = defaultInst();
  EXPECT_EQ(inst.gMallID, "Quillanes statistik");
  EXPECT_TRUE(inst.gMallGy);
  EXPECT_TRUE(inst.gStyrkaGy);
  ASSERT_EQ(inst.gMallArr.size(), 1u);
  const auto& g = inst.gMallArr[0];
  EXPECT_TRUE(g.loggingFormIDArr.empty());
  ASSERT_EQ(g.trslGMallArr.size(), 3u);

  // The species parts must appear in this order, because the loop below matches them by position.
  const std::array<std::string, 3> species = {"T", "G", "B"};
  // basal area of the template's lower and upper line at 18 m dominant height
  const std::array<std::pair<double, double>, 3> at18 = {{{16.42331, 21.42331}, {18.14604, 23.14604}, {14.92331, 19.92331}}};
  // Pairs of minimum thinning grade and colour, compared as whole numbers. For example, {25,
  // colour(0, 255, 0)} gives {25, 65280}.
  const std::vector<std::array<int, 2>> grades = {{0, int(colour(255, 128, 0))},   {17, int(colour(192, 220, 192))},
                                                  {25, int(colour(0, 255, 0))},    {35, int(colour(255, 255, 0))},
                                                  {40, int(colour(255, 0, 0))},    {50, int(colour(128, 0, 0))}};
  for (std::size_t s = 0; s < 3; ++s) {
    const auto& part = g.trslGMallArr[s];
    EXPECT_EQ(part.domTrsl, species[s]);
    // The defaults set no site index limit and no maximum-height rows for any species part.
    EXPECT_EQ(part.H100, 0);
    EXPECT_TRUE(part.maxOHArr.empty());
    ASSERT_EQ(part.OHIntervallArr.size(), 1u);
    const auto& iv = part.OHIntervallArr[0];
    EXPECT_EQ(iv.minOH, 0);
    ASSERT_EQ(iv.funkFargArr.size(), 3u);
    // The first colour entry has a colour and all-zero coefficients, unlike the two curves that
    // follow.
    EXPECT_EQ(iv.funkFargArr[0], (std::array<double, 5>{colour(255, 128, 128), 0, 0, 0, 0}));
    EXPECT_EQ(iv.funkFargArr[1][0], colour(200, 255, 200));
    EXPECT_EQ(iv.funkFargArr[2][0], colour(255, 128, 128));
    // Evaluates a curve entry laid out as colour, a, c, k, n, giving a·oh^n + c + k·ln(oh). This
    // is the same layout the hand-made document fills at its ColourAboveFunction.
    auto line = [](const std::array<double, 5>& f, double oh) {
      return f[1] * std::pow(oh, f[4]) + f[2] + f[3] * std::log(oh);
    };
    // Rather than comparing coefficients, each curve is checked by its value at a dominant height
    // of 18 m, with a tolerance of 1e-9.
    EXPECT_NEAR(line(iv.funkFargArr[1], 18), at18[s].first, 1e-9) << species[s];
    EXPECT_NEAR(line(iv.funkFargArr[2], 18), at18[s].second, 1e-9) << species[s];
    EXPECT_EQ(iv.gStyrkaFargArr, grades);
  }
}

// Checks the serialised default text and samples of its tree, using pugixml XPath queries.
TEST(DefaultSettings, DocumentContent) {
  const std::string text = defaultText();
  // UTF-8 without byte-order mark, no declaration: the root's markup only.
  EXPECT_EQ(text.rfind("<BrenvoSettings>", 0), 0u);
  // No XML declaration may appear anywhere, not only at the start of the text.
  EXPECT_EQ(text.find("<?xml"), std::string::npos);

  pugi::xml_document doc;
  buildDefaultSettings(doc);
  pugi::xml_node root = doc.document_element();
  // Species groups are found by their ID attribute, and the base of the code list is shared with
  // the forestand names.
  auto bjork = root.select_node("SpeciesGroupClasses/SpeciesGroupClass[@SpeciesGroupClassID='Bjork']").node();
  EXPECT_EQ(std::string(bjork.attribute("ForestandCode").value()),
            std::string(forestand::codeListBaseUri) + "/SpeciesGroups/InhemskBjork");
  EXPECT_STREQ(bjork.child_value("SpeciesGroupInfo"), "4");

  auto pulp = root.select_node("ProductClasses/ProductClass[@ProductClassID='Massaved']").node();
  std::vector<std::string> prefixes;
  // The prefixes must come back in document order, so both the order and the count matter.
  for (auto p : pulp.children("ProductInfoStartingWith")) prefixes.emplace_back(p.child_value());
  const std::vector<std::string> expected = {"102", "103", "104", "105", "106", "107", "10M", "122", "123",
                                             "124", "125", "126", "12M", "132", "133", "134", "135", "136",
                                             "137", "13M", "152", "153", "154", "155", "156", "157", "15M"};
  EXPECT_EQ(prefixes, expected);
  EXPECT_STREQ(pulp.attribute("Category").value(), "Stem defect");
  // ProductClass[2] is XPath's one-based position, so this is the second product class.
  EXPECT_STREQ(root.select_node("ProductClasses/ProductClass[2]").node().attribute("ProductClassID").value(),
               "Vänerblock/-slipers");

  EXPECT_STREQ(root.select_node("Area/MinCalculationArea").node().child_value(), "0.7");
  EXPECT_STREQ(root.select_node("LoggingForms").node().attribute("DefaultStripRoadWidth").value(), "4.3");
  // The per-form strip road width and the ForestandClass attribute must be absent from the
  // defaults. Only the shared DefaultStripRoadWidth is written.
  EXPECT_FALSE(root.select_node("LoggingForms/LoggingForm/StripRoadWidth"));
  EXPECT_FALSE(root.select_node("LoggingForms/LoggingForm/@ForestandClass"));
  EXPECT_STREQ(root.select_node("ThinningSchedules/DominantSpeciesGroupClass[3]/SpeciesGroupClassID[2]").node().child_value(),
               "Ovrigt");
  // StemCodes must be present but have no children.
  EXPECT_TRUE(root.child("StemCodes") && !root.child("StemCodes").first_child());
}

// On a first start the defaults are written into a writable program folder, and nothing goes to
// the configuration folder.
TEST(SettingsDocument, FirstStartCreatesTheDefaultDocumentAndReadsItBack) {
  TempDir program;
  ConfigHome config;
  RecordingSink sink;
  TSettingsDocument settings(sink, program.path);
  const TInst first = settings.ReadSettings();

  const fs::path file = program.path / fileName;
  EXPECT_EQ(settings.documentPath(), file);
  const std::string written = readAll(file);
  EXPECT_EQ(written, defaultText());
  EXPECT_EQ(first, defaultInst());
  EXPECT_TRUE(sink.messages.empty());  // a missing document is no error
  EXPECT_FALSE(fs::exists(configDocument(config)));
  // No temporary sibling file may be left behind once the write is done.
  EXPECT_FALSE(fs::exists(program.path / (fileName.string() + ".tmp")));

  // The second start reads the file: the same settings, the file untouched;
  // writing it again gives the same bytes.
  RecordingSink sink2;
  // A fresh object stands for a second program start that reads the file just created.
  TSettingsDocument again(sink2, program.path);
  EXPECT_EQ(again.ReadSettings(), first);
  EXPECT_EQ(readAll(file), written);
  // Saving an unchanged document must give back the same bytes, so read-then-save round trips
  // exactly.
  ASSERT_TRUE(again.SaveSettingsDocument());
  EXPECT_EQ(readAll(file), written);
  EXPECT_TRUE(sink2.messages.empty());
}

// The fallback: the document goes to the configuration folder, and exactly one message names both
// the new location and the program folder that failed.
TEST(SettingsDocument, UnwritableProgramFolderUsesTheConfigurationFolder) {
  TempDir scratch;
  ConfigHome config;
  // A folder below a regular file can never be written, even by root.
  const fs::path program = scratch.write("plain-file", "x") / "bin";
  RecordingSink sink;
  TSettingsDocument settings(sink, program);
  EXPECT_EQ(settings.ReadSettings(), defaultInst());

  EXPECT_EQ(settings.documentPath(), configDocument(config));
  EXPECT_EQ(readAll(configDocument(config)), defaultText());
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].find(configDocument(config).string()), std::string::npos) << sink.messages[0];
  EXPECT_NE(sink.messages[0].find(program.string()), std::string::npos) << sink.messages[0];

  // The next start finds it there, silently.
  RecordingSink sink2;
  TSettingsDocument again(sink2, program);
  // defaultPath already points to the configuration copy before anything is read, so the next
  // start finds it there without a message.
  EXPECT_EQ(again.defaultPath(), configDocument(config));
  EXPECT_EQ(again.ReadSettings(), defaultInst());
  EXPECT_TRUE(sink2.messages.empty());
}

TEST(SettingsDocument, NowhereToWriteKeepsTheDefaultsInMemory) {
  TempDir scratch;
  ConfigHome config;
  const fs::path file = scratch.write("plain-file", "x");
  // Points the configuration folder below the same regular file, so neither location can be
  // written.
  setenv("XDG_CONFIG_HOME", (file / "config").c_str(), 1);
  RecordingSink sink;
  TSettingsDocument settings(sink, file / "bin");
  EXPECT_EQ(settings.ReadSettings(), defaultInst());
  // With nowhere to write, the document path stays empty, while the defaults are still returned.
  // The one message and lastError carry the failure.
  EXPECT_TRUE(settings.documentPath().empty());
  EXPECT_EQ(sink.messages.size(), 1u);
  EXPECT_FALSE(settings.lastError().empty());
}

// Documents that cannot be used: reported with the file and the fault,
// left byte for byte as they are, and the defaults are used.
TEST(SettingsDocument, UnusableDocumentIsReportedAndLeftAlone) {
  // Sets the language so the English fault texts below can be found in the messages.
  testing::LanguageScope english(langEnglish);
  const std::string formsHead = "<BrenvoSettings><LoggingForms DefaultThinningQuotient=\"0.8\">";
  struct Case {
    const char* name;
    std::string content;
    const char* fault;  // part of the reason
  };
  // Each fault must appear in the reason. The reason gives the element path with a one-based index
  // such as LoggingForm[2], and, where the parser supplies it, a line and column.
  const Case cases[] = {
      {"not XML", "this is not xml", "not a well-formed XML document"},
      {"cut short", "<BrenvoSettings>\n  <Area>\n", "not a well-formed XML document"},
      {"mismatched tags", "<BrenvoSettings>\n<Area>\n</Areas>\n</BrenvoSettings>", "(line 3, column"},
      {"empty", "", "not a well-formed XML document"},
      {"other root", "<Settings/>", "the root element is \"Settings\""},
      {"decimal", formsHead + "<LoggingForm/><LoggingForm><MinBasalArea>1.2x</MinBasalArea></LoggingForm></LoggingForms></BrenvoSettings>",
       "\"1.2x\" in BrenvoSettings/LoggingForms/LoggingForm[2]/MinBasalArea is not a number"},
      {"integer", formsHead + "<LoggingForm>\n<MinDominantHeight>18.5</MinDominantHeight></LoggingForm></LoggingForms></BrenvoSettings>",
       "LoggingForm/MinDominantHeight is not a whole number (line 2)"},
      {"attribute", "<BrenvoSettings><LoggingForms DefaultThinningQuotient=\"abc\"/></BrenvoSettings>",
       "BrenvoSettings/LoggingForms/@DefaultThinningQuotient is not a number"},
      {"boolean", formsHead + "<LoggingForm ThinningPrognosis=\"maybe\"/></LoggingForms></BrenvoSettings>",
       "@ThinningPrognosis is neither true nor false"},
      {"count", "<BrenvoSettings><Area><MinPrognosisStemCount></MinPrognosisStemCount></Area></BrenvoSettings>",
       "MinPrognosisStemCount is not a whole number"},
      {"colour", "<BrenvoSettings><ThinningSchedules><ThinningSchedule><SchedulePerSpecies><DominantHeightInterval>"
                 "<ThinningGradeColour><R>300</R><G>0</G><B>0</B></ThinningGradeColour>"
                 "</DominantHeightInterval></SchedulePerSpecies></ThinningSchedule></ThinningSchedules></BrenvoSettings>",
       "is not between 0 and 255"},
      {"curve", "<BrenvoSettings><ThinningSchedules><ThinningSchedule><SchedulePerSpecies><DominantHeightInterval>"
                "<ColourAboveFunction><R>1</R><G>0</G><B>0</B><c>1</c><k>0</k><n>1</n></ColourAboveFunction>"
                "</DominantHeightInterval></SchedulePerSpecies></ThinningSchedule></ThinningSchedules></BrenvoSettings>",
       "ColourAboveFunction/a is missing"},
  };
  // Each case gets a fresh program folder and configuration folder, so no document from an earlier
  // case is found.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir program;
    ConfigHome config;
    const fs::path file = program.write(fileName.string(), c.content);
    RecordingSink sink;
    TSettingsDocument settings(sink, program.path);
    // An unusable document gives the defaults and exactly one message, which names both the file
    // and the fault.
    EXPECT_EQ(settings.ReadSettings(), defaultInst());
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find(file.string()), std::string::npos) << sink.messages[0];
    EXPECT_NE(sink.messages[0].find(c.fault), std::string::npos) << sink.messages[0];
    // The faulty file must keep its exact content; it is not replaced by the defaults.
    EXPECT_EQ(readAll(file), c.content);
    EXPECT_FALSE(fs::exists(configDocument(config)));
    EXPECT_TRUE(settings.documentPath().empty());
    // The in-memory document is the default one even though it was saved nowhere, so documentPath
    // stays empty.
    EXPECT_EQ(settingsDocumentText(settings.document()), defaultText());
  }
}

// A hand-made document: what is read from where.
const char* const customDocument = R"(<BrenvoSettings>
  <Result><Forestand IgnoreLoggingForm="true">true</Forestand></Result>
  <Area><MinDominantHeightStemCount>30</MinDominantHeightStemCount><MinPrognosisStemCount>70</MinPrognosisStemCount></Area>
  <LoggingForms DefaultThinningQuotient="0.7">
    <LoggingForm LoggingFormID="Gallring" ForestandClass="Thinning" ForestandCode="AB" ThinningPrognosis="true">
      <MaxBasalArea>22,5</MaxBasalArea>
      <Comment>9</Comment>
      <MaxDominantHeight>20</MaxDominantHeight>
      <StripRoadWidth>4.5</StripRoadWidth>
    </LoggingForm>
    <LoggingForm LoggingFormID="Slut"><ThinningQuotient>0.9</ThinningQuotient></LoggingForm>
  </LoggingForms>
  <ThinningSchedules ID="Egen" DependentVariable="Number of stems" ThinningGradeBasedOn="Basal area">
    <ThinningSchedule>
      <ValidForLoggingFormID>Gallring</ValidForLoggingFormID>
      <ValidForLoggingFormID>Slut</ValidForLoggingFormID>
      <SchedulePerSpecies DominantSpeciesGroupClassID="G" MinimumSiteIndex="24">
        <MaximumDominantHeightForThinning><StemCountGreaterThan>800</StemCountGreaterThan><MaximumDominantHeight>22</MaximumDominantHeight></MaximumDominantHeightForThinning>
        <DominantHeightInterval MinimumDominantHeight="12">
          <ColourAboveFunction><R>1</R><G>2</G><B>3</B><a>0.5</a><c>-1.25</c><k>2</k><n>1</n></ColourAboveFunction>
          <ThinningGradeColour MinimumThinningGrade="30"><R>0</R><G>0</G><B>1</B></ThinningGradeColour>
        </DominantHeightInterval>
        <DominantHeightInterval MinimumDominantHeight="16"/>
      </SchedulePerSpecies>
      <SchedulePerSpecies/>
    </ThinningSchedule>
  </ThinningSchedules>
</BrenvoSettings>
)";

TEST(SettingsDocument, ReadsEveryFieldOfTInst) {
  TempDir program;
  ConfigHome config;
  const fs::path file = program.write(fileName.string(), customDocument);
  RecordingSink sink;
  TSettingsDocument settings(sink, program.path);
  const TInst inst = settings.ReadSettings();
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(settings.documentPath(), file);
  EXPECT_EQ(readAll(file), customDocument);

  EXPECT_TRUE(inst.ignoreLoggingForm);
  EXPECT_EQ(inst.minOHStemCount, 30);
  EXPECT_EQ(inst.minPrognosisStemCount, 70);
  EXPECT_DOUBLE_EQ(inst.defaultGKvot, 0.7);
  // The two forms of the document are followed by the closing "Övrig avverkning" form, which gives
  // three entries.
  ASSERT_EQ(inst.loggingFormArr.size(), 3u);
  EXPECT_EQ(inst.loggingFormArr[0], (std::array<std::string, 4>{"Gallring", "Thinning", "AB", "True"}));
  // A form without class, code or ThinningPrognosis gets empty strings and "False".
  EXPECT_EQ(inst.loggingFormArr[1], (std::array<std::string, 4>{"Slut", "", "", "False"}));
  EXPECT_EQ(inst.loggingFormArr[2][0], "Övrig avverkning");
  // an unknown child element changes nothing; no quotient of its own gives the default
  EXPECT_EQ(inst.loggingFormCondArr[0], (std::array<double, 12>{-1, -1, -1, -1, -1, -1, -1, 22.5, -1, 20, 0.7, 4.5}));
  EXPECT_EQ(inst.loggingFormCondArr[1], (std::array<double, 12>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0.9, -1}));
  EXPECT_EQ(inst.loggingFormCondArr[2], (std::array<double, 12>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0.7, -1}));

  EXPECT_EQ(inst.gMallID, "Egen");
  // "Number of stems" turns gMallGy off, while "Basal area" keeps gStyrkaGy on.
  EXPECT_FALSE(inst.gMallGy);
  EXPECT_TRUE(inst.gStyrkaGy);
  ASSERT_EQ(inst.gMallArr.size(), 1u);
  const auto& g = inst.gMallArr[0];
  EXPECT_EQ(g.loggingFormIDArr, (std::vector<std::string>{"Gallring", "Slut"}));
  ASSERT_EQ(g.trslGMallArr.size(), 2u);
  const auto& spruce = g.trslGMallArr[0];
  EXPECT_EQ(spruce.domTrsl, "G");
  // H100 is read from MinimumSiteIndex, and each maximum-height row becomes a pair of stem count
  // and height.
  EXPECT_EQ(spruce.H100, 24);
  EXPECT_EQ(spruce.maxOHArr, (std::vector<std::pair<int, int>>{{800, 22}}));
  ASSERT_EQ(spruce.OHIntervallArr.size(), 2u);
  EXPECT_EQ(spruce.OHIntervallArr[0].minOH, 12);
  EXPECT_EQ(spruce.OHIntervallArr[0].funkFargArr,
            (std::vector<std::array<double, 5>>{{colour(1, 2, 3), 0.5, -1.25, 2, 1}}));
  // MinimumThinningGrade 30 together with colour(0, 0, 1) = 65536.
  EXPECT_EQ(spruce.OHIntervallArr[0].gStyrkaFargArr, (std::vector<std::array<int, 2>>{{30, 65536}}));
  EXPECT_EQ(spruce.OHIntervallArr[1].minOH, 16);
  EXPECT_TRUE(spruce.OHIntervallArr[1].funkFargArr.empty());
  EXPECT_EQ(g.trslGMallArr[1], TypeDefs::TTrslGMall{});  // empty = any species, any site index
}

// Only a value that ends in the exact lower-case "stems" turns the flags off. A different case,
// other trailing words or an absent attribute leave them on.
TEST(SettingsDocument, StemTemplatesOnlyForTheExactEndingStems) {
  struct Case {
    const char* value;  // absent when null
    bool basalArea;
  };
  const Case cases[] = {{"Number of stems", false}, {"stems", false}, {"Number of Stems", true},
                        {"stems per hectare", true}, {"Basal area", true}, {nullptr, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(absent)");
    // Both attributes get the same value, so each case checks both flags. A null value omits both
    // attributes.
    std::string attrs = c.value ? std::string(" DependentVariable=\"") + c.value + "\" ThinningGradeBasedOn=\"" +
                                      c.value + "\""
                                : "";
    TempDir dir;
    ConfigHome config;
    const fs::path file = dir.write("template.xml", "<BrenvoSettings><ThinningSchedules" + attrs + "/></BrenvoSettings>");
    RecordingSink sink;
    TSettingsDocument settings(sink, dir.path);
    // Loads a separate file without reading the whole settings, so only the schedule reader runs
    // on it.
    ASSERT_TRUE(settings.LoadSettingsFile(file));
    // A default-constructed TInst shows what the schedule reader sets from an empty
    // ThinningSchedules element: the two flags, an empty ID and no templates.
    TInst inst;
    settings.ReadThinningSchedules(inst);
    EXPECT_EQ(inst.gMallGy, c.basalArea);
    EXPECT_EQ(inst.gStyrkaGy, c.basalArea);
    EXPECT_EQ(inst.gMallID, "");
    EXPECT_TRUE(inst.gMallArr.empty());
  }
}

// Loading a template file moves documentPath to that file, while ReadThinningSchedules changes
// only the schedule fields of an existing TInst.
TEST(SettingsDocument, TemplateFileReplacesOnlyTheSchedulePart) {
  TempDir program;
  ConfigHome config;
  RecordingSink sink;
  TSettingsDocument settings(sink, program.path);
  TInst inst = settings.ReadSettings();

  // A missing file leaves the current document.
  EXPECT_FALSE(settings.LoadSettingsFile(program.path / "missing.xml"));
  EXPECT_EQ(settings.documentPath(), program.path / fileName);

  const fs::path tpl = program.write("template.xml", customDocument);
  ASSERT_TRUE(settings.LoadSettingsFile(tpl));
  EXPECT_EQ(settings.documentPath(), tpl);
  settings.ReadThinningSchedules(inst);
  EXPECT_EQ(inst.gMallID, "Egen");
  EXPECT_FALSE(inst.gMallGy);
  EXPECT_EQ(inst.gMallArr.size(), 1u);
  // The logging forms and stem counts keep the values read before, even though the template file
  // defines its own.
  EXPECT_EQ(inst.loggingFormArr, defaultInst().loggingFormArr);
  EXPECT_EQ(inst.minOHStemCount, 50);
  EXPECT_TRUE(sink.messages.empty());
}

// Loading another document that is missing gives the defaults in memory, but the user's file on
// disk stays as it was. Only the explicit second argument writes the defaults over it.
TEST(SettingsDocument, DefaultsReplaceAnExistingDocumentOnlyWhenAskedFor) {
  TempDir program;
  ConfigHome config;
  const fs::path file = program.write(fileName.string(), customDocument);
  RecordingSink sink;
  TSettingsDocument settings(sink, program.path);

  // A missing other document gives the defaults but keeps the user's document.
  settings.LoadSettingsDocument(program.path / "elsewhere.xml");
  EXPECT_EQ(settings.InstFromDocument(), defaultInst());
  EXPECT_EQ(readAll(file), customDocument);

  // An empty path with true rewrites the default location with the default text, and the document
  // path stays at that file.
  settings.LoadSettingsDocument({}, true);
  EXPECT_EQ(readAll(file), defaultText());
  EXPECT_EQ(settings.documentPath(), file);
  EXPECT_TRUE(sink.messages.empty());
}

// A save to a folder that cannot exist fails with one message naming the target. The failed target
// does not become the document path.
TEST(SettingsDocument, SaveFailureIsReported) {
  TempDir dir;
  ConfigHome config;
  RecordingSink sink;
  TSettingsDocument settings(sink, dir.path);
  const fs::path target = dir.write("plain-file", "x") / "settings.xml";
  EXPECT_FALSE(settings.SaveSettingsDocument(target));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].find(target.string()), std::string::npos);
  EXPECT_TRUE(settings.documentPath().empty());
}

}  // namespace
}  // namespace quorvik
