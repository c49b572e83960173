// Opening an object: reading the object-level facts of each document, the
// rules that skip documents, bad input, and the presentation's stage guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "workspace/childform.h"
#include "common/datetext.h"
#include "common/language.h"
#include "platform/stemcorrection.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WorkspaceFixture;

struct DocSpec {
  std::string creationDate = "2024-05-02T10:00:00+02:00";
  std::string appVersion = "MaxiXT 1.16.0.48682";
  std::string manufacturer = "Komatsu Forest";
  std::string contract = "4711";
  std::string startDate = "2024-05-02T07:00:46.884+01:00";
  std::string speciesGroups =  // key, name, info
      "<SpeciesGroupDefinition><SpeciesGroupKey>1</SpeciesGroupKey><SpeciesGroupName>Tall</SpeciesGroupName>"
      "<SpeciesGroupInfo>1</SpeciesGroupInfo><SpeciesGroupVersion>1</SpeciesGroupVersion></SpeciesGroupDefinition>";
  std::string objectExtension;
  int stems = 1;
};

std::string hprText(const DocSpec& d) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<HarvestedProduction xmlns=\"urn:quillane:stanford2010\" version=\"3.3\">\n"
      "<HarvestedProductionHeader><CreationDate>" + d.creationDate + "</CreationDate>"
      "<ApplicationVersionCreated>" + d.appVersion + "</ApplicationVersionCreated></HarvestedProductionHeader>\n"
      "<Machine><MachineKey>1</MachineKey><MachineBaseManufacturer>" + d.manufacturer + "</MachineBaseManufacturer>\n"
      "<ObjectDefinition><ObjectKey>1</ObjectKey><ObjectUserID>U1</ObjectUserID><ObjectName>Skiftet</ObjectName>"
      "<ContractNumber>" + d.contract + "</ContractNumber><StartDate>" + d.startDate + "</StartDate>" +
      (d.objectExtension.empty() ? "" : "<Extension>" + d.objectExtension + "</Extension>") +
      "</ObjectDefinition>\n" + d.speciesGroups + "\n";
  for (int i = 0; i < d.stems; ++i)
    s += "<Stem><StemKey>" + std::to_string(i + 1) + "</StemKey><SpeciesGroupKey>1</SpeciesGroupKey>"
         "<ProcessingCategory>SingleTreeProcessing</ProcessingCategory></Stem>\n";
  s += "</Machine>\n</HarvestedProduction>\n";
  return s;
}

std::string speciesGroup(int key, const std::string& name, const std::string& info, const std::string& version = "") {
  return "<SpeciesGroupDefinition><SpeciesGroupKey>" + std::to_string(key) + "</SpeciesGroupKey><SpeciesGroupName>" +
         name + "</SpeciesGroupName><SpeciesGroupInfo>" + info + "</SpeciesGroupInfo><SpeciesGroupVersion>" + version +
         "</SpeciesGroupVersion></SpeciesGroupDefinition>";
}

// A workspace is made only with its required surroundings; each missing one
// is refused at construction, naming it, before any stage could use it.
TEST(WorkspaceOpen, MissingRequiredSurroundingsAreRefusedAtConstruction) {
  struct Case {
    const char* missing;
    void (*clear)(TWorkspaceEnv&);
  };
  const Case cases[] = {
      {"message sink", [](TWorkspaceEnv& e) { e.sink = nullptr; }},
      {"settings store", [](TWorkspaceEnv& e) { e.store = nullptr; }},
      {"installation's settings", [](TWorkspaceEnv& e) { e.settings = nullptr; }},
  };
  for (const Case& c : cases) {
    WorkspaceFixture f;
    c.clear(f.env);
    try {
      TChildForm w(f.env);
      ADD_FAILURE() << "a workspace without its " << c.missing << " was made";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.missing), std::string::npos) << e.what();
    }
  }
  // The optional outside components may be missing.
  WorkspaceFixture f;
  f.env.processor = nullptr, f.env.priConverter = nullptr, f.env.splitter = nullptr, f.env.inst = nullptr;
  EXPECT_NO_THROW(TChildForm w(f.env));
}

// Every real file opens with the facts the machine wrote.
TEST(WorkspaceOpen, RealFilesGiveTheirObjectFacts) {
  struct Case {
    const char* file;
    const char* caption;
    const char* manufacturer;
    std::vector<std::pair<int, int>> species;  // SpeciesGroupKey -> class
  };
  const Case cases[] = {
      {"HPR_V0201_MaxiXplorer_0310_20170309.hpr", "VO86_2017-03-09", "Komatsu", {{340, 1}, {341, 2}, {342, 5}, {343, 3}}},
      {"HPR_V0300_TimberMaticH_020125_20210211.hpr", "VO_2021-01-21", "", {{89, 1}, {90, 2}, {91, 5}, {92, 3}}},
      {"HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr", "VON-xxxx_2020-02-10", "Komatsu",
       {{252, 1}, {253, 2}, {254, 3}, {255, 5}, {256, 1}, {257, 2}}},
      {"HPR_V0303_MaxiXplorer_0324_20220424.hpr", "VO2020001784_2020-10-08", "Komatsu",
       {{235, 1}, {236, 2}, {237, 5}, {238, 3}}},
      {"HPR_V0306_TimberMaticH_021015_20241119.hpr", "VO_2024-11-17", "", {{108, 1}, {109, 2}, {110, 3}, {111, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    WorkspaceFixture fx;
    auto w = fx.workspace();
    w->OpenFiles({dir.copy(testing::realHpr(c.file))});
    EXPECT_EQ(w->texts.Caption, c.caption);
    EXPECT_EQ(w->Manufacturer, c.manufacturer);
    EXPECT_FALSE(w->dasa140);
    EXPECT_EQ(w->readFiles.size(), 1u);
    EXPECT_EQ(isoDateText(w->startDate), w->datumStr);
    for (auto [key, cls] : c.species) EXPECT_EQ(w->FSspIndexDict.at(key), cls) << key;
    EXPECT_TRUE(w->unreadFiles.empty());
  }
}

// Every stage of the presentation runs on every real file without a message,
// with the stem-correction processor's results (the small files simply give
// no calculation area).
// The real files are small objects (0.01 to 0.11 ha): each says only that it
// is too small for calculation areas, and why.
TEST(WorkspaceOpen, RealFilesRunEveryStageWithOnlyTheMessageThatTheyAreTooSmallForCalculationAreas) {
  const char* files[] = {"HPR_V0201_MaxiXplorer_0310_20170309.hpr", "HPR_V0300_TimberMaticH_020125_20210211.hpr",
                         "HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr", "HPR_V0303_MaxiXplorer_0324_20220424.hpr",
                         "HPR_V0306_TimberMaticH_021015_20241119.hpr"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    TempDir dir;
    WorkspaceFixture fx;
    KestromProcessor processor;
    fx.env.processor = &processor;
    fx.env.programFolder = dir.path;
    auto w = fx.workspace();
    std::vector<std::string> stages;
    w->onStage = [&](const std::string& s) { stages.push_back(s); };
    w->OpenFiles({dir.copy(testing::realHpr(name))});
    EXPECT_TRUE(w->Kestrom);
    // (Norwegian machines' species groups named for another species than
    // their code give a message of their own, read under Swedish.)
    w->messages = testing::withoutSpeciesGroupMessages(w->messages);
    ASSERT_EQ(w->messages.size(), 1u);
    EXPECT_EQ(w->messages[0].rfind("Inga beräkningsytor: den avverkade arealen (", 0), 0u) << w->messages[0];
    EXPECT_NE(w->messages[0].find(" ha) är mindre än en beräkningsytas minsta areal (0.7 ha)."), std::string::npos);
    // a recomputation that leaves it without them again does not say it again
    w->TrackBar2Change(3);
    EXPECT_EQ(w->messages.size(), 1u);
    EXPECT_EQ(stages.size(), 9u);  // SkrivLogg to settings UI_2: none was cut short
  }
}

// The processor's parameters file belongs in the program folder: without
// one the processor uses its defaults and writes none, not even into
// whatever folder the program was started from.
TEST(WorkspaceOpen, WithoutAProgramFolderNoParametersFileIsWritten) {
  TempDir dir, startedFrom;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(startedFrom.path);
  WorkspaceFixture fx;
  KestromProcessor processor;
  fx.env.processor = &processor;
  auto w = fx.workspace();
  w->OpenFiles({dir.copy(testing::realHpr("HPR_V0300_TimberMaticH_first_stems.hpr"))});
  std::filesystem::current_path(before);
  EXPECT_TRUE(w->Kestrom);  // processed, with the defaults
  EXPECT_TRUE(std::filesystem::is_empty(startedFrom.path));
}

// Norwegian machines write a running number where the species code belongs:
// with the Norwegian language the group's name decides the species. In any
// language a group named for one species while its code gives another is
// said once per object, naming the group, its code and the species.
TEST(WorkspaceOpen, NorwegianGroupNamesDecideTheSpeciesAndMisnamedGroupsAreSaid) {
  struct Case {
    const char* file;
    int language;
    std::vector<std::pair<int, int>> species;  // SpeciesGroupKey -> class
    std::vector<std::string> said;              // pieces of the one message, none when empty
  };
  const Case cases[] = {
      {"HPR_V0201_MaxiXplorer_0310_20170309.hpr", langNorwegian, {{340, 1}, {341, 2}, {342, 3}, {343, 5}}, {}},
      {"HPR_V0201_MaxiXplorer_0310_20170309.hpr", langSwedish, {{342, 5}, {343, 3}},
       {"Trädslagsgruppen \"Bjork\" har koden \"3\", som ger trädslaget Övrigt, fast namnet säger Björk."}},
      {"HPR_V0300_TimberMaticH_020125_20210211.hpr", langNorwegian, {{89, 1}, {90, 2}, {91, 5}, {92, 2}}, {}},
      {"HPR_V0300_TimberMaticH_020125_20210211.hpr", langEnglish, {{92, 3}},
       {"\"TØRRGRAN\"", "code \"4\"", "species Birch", "says Spruce"}},
      {"HPR_V0303_MaxiXplorer_0324_20220424.hpr", langNorwegian, {{235, 1}, {236, 2}, {237, 3}, {238, 5}}, {}},
      {"HPR_V0303_MaxiXplorer_0324_20220424.hpr", langSwedish, {{237, 5}, {238, 3}}, {"\"Bjørk\"", "\"3\""}},
      {"HPR_V0306_TimberMaticH_021015_20241119.hpr", langSwedish, {{110, 3}, {111, 5}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " language " + std::to_string(c.language));
    setLanguageCode(c.language);
    TempDir dir;
    WorkspaceFixture fx;
    auto w = fx.workspace();
    // Two files of one object: the message comes once.
    const fs::path copy = dir.copy(testing::realHpr(c.file));
    const fs::path second = dir.path / ("b_" + copy.filename().string());
    fs::copy_file(copy, second);
    w->OpenFiles({copy, second});
    for (auto [key, cls] : c.species) EXPECT_EQ(w->FSspIndexDict.at(key), cls) << key;
    std::vector<std::string> groups;
    for (const std::string& m : w->messages)
      if (m.find("\" har ") != std::string::npos || m.find("\" has ") != std::string::npos) groups.push_back(m);
    ASSERT_EQ(groups.size(), c.said.empty() ? 0u : 1u);
    for (const std::string& piece : c.said) EXPECT_NE(groups[0].find(piece), std::string::npos) << groups[0];
  }
  setLanguageCode(langSwedish);
}

TEST(WorkspaceOpen, TwoFilesOfOneContractGiveOneCaptionEntry) {
  TempDir dir;
  WorkspaceFixture fx;
  DocSpec a, b, c;
  c.contract = "4712";
  auto w = fx.workspace();
  w->OpenFiles({dir.write("a.hpr", hprText(a)), dir.write("b.hpr", hprText(b)), dir.write("c.hpr", hprText(c))});
  EXPECT_EQ(w->texts.Caption, "VO4711-4712_2024-05-02");
  ASSERT_EQ(w->machObjVo.size(), 2u);
  EXPECT_EQ(w->machObjVo[0].vo, "4711");
  EXPECT_EQ(w->machObjVo[0].objUserID, "U1");
  EXPECT_EQ(w->machObjVo[0].objName, "Skiftet");
}

TEST(WorkspaceOpen, ForesterVersionsBefore143HaveWrongMultiTreeDiameters) {
  const std::pair<const char*, bool> cases[] = {
      {"Forester 2.0 1.4.2 build", true},  {"Forester 2.0 1.4.3 build", false}, {"Forester 2.0 1.3.99", true},
      {"Forester 2.0 x.4.2", false},       // not a number: taken as 1.10.0
      {"Forester", false},                  {"MaxiXT 1.4.2", false}};
  for (auto [version, expected] : cases) {
    TempDir dir;
    WorkspaceFixture fx;
    DocSpec d;
    d.appVersion = version;
    auto w = fx.workspace();
    w->OpenFiles({dir.write("a.hpr", hprText(d))});
    EXPECT_EQ(w->dasa140, expected) << version;
  }
}

TEST(WorkspaceOpen, ManufacturerFromTheBaseMachine) {
  const std::pair<const char*, const char*> cases[] = {
      {"Rottne Industri", "Rottne"}, {"komatsu forest", "Komatsu"}, {"Eco Log", "EcoLog"}, {"John Deere", ""}};
  for (auto [maker, expected] : cases) {
    TempDir dir;
    WorkspaceFixture fx;
    DocSpec d;
    d.manufacturer = maker;
    auto w = fx.workspace();
    w->OpenFiles({dir.write("a.hpr", hprText(d))});
    EXPECT_EQ(w->Manufacturer, expected) << maker;
  }
}

TEST(WorkspaceOpen, SpeciesGroupsBecomeSpeciesClasses) {
  DocSpec d;
  d.speciesGroups = speciesGroup(1, "Furu", "1") + speciesGroup(2, "Gran", "2") + speciesGroup(3, "Bjørk", "4") +
                    speciesGroup(4, "Contorta", "M") + speciesGroup(5, "Osp", "3") +
                    speciesGroup(6, "Utan info", "", "2") + speciesGroup(7, "priede", "3") +
                    speciesGroup(1, "Same key again", "2");
  struct Case {
    int language;
    std::vector<int> expected;  // classes of keys 1..7
  };
  const Case cases[] = {{1, {1, 2, 3, 4, 5, 2, 5}},
                        {4, {1, 2, 3, 4, 5, 2, 1}}};  // Latvian: the name PRIEDE decides, whatever the case
  for (const auto& c : cases) {
    testing::LanguageScope lang(c.language);
    TempDir dir;
    WorkspaceFixture fx;
    auto w = fx.workspace();
    w->OpenFiles({dir.write("a.hpr", hprText(d))});
    for (int key = 1; key <= 7; ++key) EXPECT_EQ(w->FSspIndexDict.at(key), c.expected[key - 1]) << key;
  }
}

TEST(WorkspaceOpen, StemCorrectionHeaderGivesTheResultPositions) {
  DocSpec d;
  d.objectExtension =
      "<KESTROM><KESTROMSettings><ResultRequest><StemInfo><TreeHeight/><StemJoined/><NoTop/><DBHCorrected/>"
      "<Value Quantity=\"Solid volume on bark\"/></StemInfo></ResultRequest></KESTROMSettings></KESTROM>";
  TempDir dir;
  WorkspaceFixture fx;
  auto w = fx.workspace();
  w->OpenFiles({dir.write("a.hpr", hprText(d))});
  EXPECT_TRUE(w->Kestrom);
  // single / multi-tree position per quantity; multi-tree stems lack StemJoined and
  // NoTop, and the volume moves one back because DBHCorrected stands only for corrected stems
  const std::array<int, 18> expected = {0, 0, -1, -1, -1, -1, 1, -1, 2, -1, 3, 1, 3, 1, -1, -1, -1, -1};
  EXPECT_EQ(w->stamInfoIndex, expected);
  EXPECT_EQ(w->texts.volumeAxisTitle, "Volym (m3sk)");
}

TEST(WorkspaceOpen, WithoutStemCorrectionHeaderTheUnitIsUnderBark) {
  TempDir dir;
  WorkspaceFixture fx;
  auto w = fx.workspace();
  w->OpenFiles({dir.write("a.hpr", hprText(DocSpec{}))});
  EXPECT_FALSE(w->Kestrom);
  EXPECT_EQ(w->volEnhetStr, "(m3fub)");
  std::array<int, 18> none;
  none.fill(-1);
  EXPECT_EQ(w->stamInfoIndex, none);
}

// Namespace prefixes and URIs, byte-order marks and CRLF line ends do not matter.
TEST(WorkspaceOpen, EncodingAndNamespaceVariantsOpenAlike) {
  std::string plain = hprText(DocSpec{});
  std::string crlf;
  for (char ch : plain) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  std::string prefixed = plain;
  // every element prefixed "sf:" under another URI
  std::string out;
  for (size_t i = 0; i < prefixed.size(); ++i) {
    out += prefixed[i];
    if (prefixed[i] == '<' && i + 1 < prefixed.size() && prefixed[i + 1] != '?') {
      if (prefixed[i + 1] == '/') out += prefixed[++i];
      out += "sf:";
    }
  }
  auto pos = out.find("xmlns=");
  out.replace(pos, 6, "xmlns:sf=");
  auto uri = out.find("urn:quillane:stanford2010");
  out.replace(uri, 25, "urn:example:stanford2010");
  const std::pair<const char*, std::string> variants[] = {
      {"plain", plain}, {"bom+crlf", "\xEF\xBB\xBF" + crlf}, {"prefixed", out}};
  for (const auto& [name, text] : variants) {
    TempDir dir;
    WorkspaceFixture fx;
    auto w = fx.workspace();
    w->OpenFiles({dir.write("a.hpr", text)});
    EXPECT_EQ(w->texts.Caption, "VO4711_2024-05-02") << name;
    EXPECT_EQ(w->Manufacturer, "Komatsu") << name;
    EXPECT_EQ(w->FSspIndexDict.size(), 1u) << name;
  }
}

TEST(WorkspaceOpen, DocumentsWithoutStemsOrWashedAreNotRead) {
  TempDir dir;
  WorkspaceFixture fx;
  DocSpec empty, washed, good;
  empty.stems = 0;
  empty.contract = "1";
  washed.creationDate = "vasket";
  washed.contract = "2";
  auto w = fx.workspace();
  auto pEmpty = dir.write("empty.hpr", hprText(empty));
  auto pWashed = dir.write("washed.hpr", hprText(washed));
  auto pGood = dir.write("good.hpr", hprText(good));
  w->OpenFiles({pEmpty, pWashed, pGood});
  EXPECT_EQ(w->readFiles, std::vector<std::filesystem::path>{pGood});
  EXPECT_EQ(w->texts.Caption, "VO4711_2024-05-02");
  EXPECT_NE(std::find(w->messages.begin(), w->messages.end(),
                      "Error file has been washed (vasked): \r" + pWashed.string()),
            w->messages.end());
}

// A bad file is reported by name, retried once after a second, and the other files are still read.
TEST(WorkspaceOpen, BadFilesAreReportedAndTheRestIsRead) {
  TempDir dir;
  std::string good = hprText(DocSpec{});
  const std::pair<const char*, std::string> bad[] = {
      {"notxml.hpr", "this is not XML at all"},
      {"truncated.hpr", good.substr(0, good.size() / 2)},
      {"empty.hpr", ""},
      {"nomachine.hpr", "<HarvestedProduction><HarvestedProductionHeader/></HarvestedProduction>"},
  };
  for (const auto& [name, text] : bad) {
    WorkspaceFixture fx;
    auto pBad = dir.write(name, text);
    auto pGood = dir.write("good.hpr", good);
    auto w = fx.workspace();
    w->OpenFiles({pBad, pGood});
    EXPECT_EQ(w->readFiles, std::vector<std::filesystem::path>{pGood}) << name;
    EXPECT_EQ(w->texts.Caption, "VO4711_2024-05-02") << name;
    bool parseError = std::string(name) != "nomachine.hpr";
    auto msg = std::find(w->messages.begin(), w->messages.end(),
                         "Parsing of hpr went completely to hell! \r" + pBad.string());
    EXPECT_EQ(msg != w->messages.end(), parseError) << name;
    EXPECT_EQ(fx.slept >= 1000, parseError) << name;  // the retry waited
    EXPECT_EQ(w->unreadFiles.size(), 1u) << name;
  }
  WorkspaceFixture fx;
  auto w = fx.workspace();
  w->OpenFiles({dir.path / "missing.hpr", dir.write("good.hpr", good)});
  EXPECT_EQ(w->readFiles.size(), 1u);
  EXPECT_EQ(w->messages.front(), "Parsing of hpr went completely to hell! \r" + (dir.path / "missing.hpr").string());
}

// Nothing in a file makes the reader fetch another file or the network.
TEST(WorkspaceOpen, ExternalEntitiesAreNeverResolved) {
  TempDir dir;
  auto secret = dir.write("secret.txt", "TOPSECRET");
  DocSpec d;
  d.contract = "&xxe;";
  std::string text = hprText(d);
  text.insert(text.find("<HarvestedProduction"),
              "<!DOCTYPE HarvestedProduction [<!ENTITY xxe SYSTEM \"file://" + secret.string() + "\">]>\n");
  WorkspaceFixture fx;
  auto w = fx.workspace();
  w->OpenFiles({dir.write("a.hpr", text)});
  EXPECT_EQ(w->texts.Caption.find("TOPSECRET"), std::string::npos);
  for (const auto& c : w->voStrList) EXPECT_EQ(c.find("TOPSECRET"), std::string::npos);
}

TEST(WorkspaceOpen, VeryLargeFileAsksWhetherToAbort) {
  TempDir dir;
  auto big = dir.write("big.hpr", hprText(DocSpec{}));
  std::filesystem::resize_file(big, 70'000'000);  // sparse: costs no disk
  struct Case {
    int code;
    Button answer;
    bool asked, abandoned;
  };
  const Case cases[] = {{1, Button::OK, true, true}, {1, Button::Cancel, true, false}, {3, Button::OK, false, false}};
  for (const auto& c : cases) {
    WorkspaceFixture fx(c.code);
    fx.sink.answers = {c.answer};
    auto w = fx.workspace();
    w->OpenFiles({big});
    EXPECT_EQ(fx.sink.questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(fx.sink.questions[0], "Mycket stor fil (>60 Mb). Avbryt?");
    }
    // abandoned: nothing is read, not even an attempt that could fail
    EXPECT_EQ(w->messages.empty(), c.abandoned);
    EXPECT_FALSE(fx.sink.splashVisible);
  }
}

TEST(WorkspaceOpen, MonitoredObjectSkipsFilesOlderThanTheAgeLimit) {
  TempDir root;
  std::filesystem::create_directories(root.path / "obj");
  DocSpec fresh, old;
  old.contract = "9999";
  auto pFresh = root.write("obj/fresh.hpr", hprText(fresh));
  auto pOld = root.write("obj/old.hpr", hprText(old));
  root.write("obj/notes.txt", "x");
  std::filesystem::last_write_time(pOld, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 40));
  for (bool ignoreOld : {true, false}) {
    WorkspaceFixture fx;
    fx.settings.CBIgnoreraEfter = ignoreOld;
    auto w = fx.workspace();
    w->OpenMonitored(root.path, "obj");
    EXPECT_EQ(w->texts.Caption, "obj");
    EXPECT_EQ(w->readFiles.size(), ignoreOld ? 1u : 2u);
    EXPECT_TRUE(w->hprList.empty());
  }
  WorkspaceFixture fx;
  auto w = fx.workspace();
  w->OpenMonitored(root.path, "..");  // a folder name from outside never leaves the root
  EXPECT_TRUE(w->readFiles.empty());
}

// Processor stand-in that records calls and may fail.
struct FakeProcessor : StemCorrectionProcessor {
  bool fail = false;
  std::vector<std::filesystem::path> seen;
  ProcessResult ProcessFile(const std::filesystem::path&, const std::filesystem::path& hpr) override {
    seen.push_back(hpr);
    ProcessResult r;
    r.hprPath = hpr;
    if (fail) {
      r.result = quorvik::FileResult::failed(quorvik::FileStatus::Malformed, "broken");
      r.message = "broken";
    }
    return r;
  }
};

TEST(WorkspaceOpen, ProcessedFilesAreRenamedAndFailuresReported) {
  TempDir dir;
  std::string text = hprText(DocSpec{});
  {
    WorkspaceFixture fx;
    FakeProcessor p;
    fx.env.processor = &p;
    auto w = fx.workspace();
    auto a = dir.write("a.hpr", text);
    auto done = dir.write("b_Kestrom.hpr", text);
    w->OpenFiles({a, done});
    EXPECT_EQ(p.seen, std::vector<std::filesystem::path>{a});  // an already processed file is left alone
    EXPECT_EQ(w->readFiles, (std::vector<std::filesystem::path>{dir.path / "a_Kestrom.hpr", done}));
    EXPECT_FALSE(std::filesystem::exists(a));
  }
  {
    WorkspaceFixture fx;
    FakeProcessor p;
    p.fail = true;
    fx.env.processor = &p;
    auto w = fx.workspace();
    auto c = dir.write("c.hpr", text);
    w->OpenFiles({c});
    EXPECT_EQ(w->messages.front(), "Error HPRProcessor.ProcessFile!\rbroken");
    EXPECT_EQ(w->unprocessedFiles, std::vector<std::string>{c.string() + ": broken"});
    EXPECT_EQ(w->readFiles, std::vector<std::filesystem::path>{c});  // read without results
  }
  {
    // The new name is taken: never overwrite another document.
    WorkspaceFixture fx;
    FakeProcessor p;
    fx.env.processor = &p;
    auto w = fx.workspace();
    auto d = dir.write("d.hpr", text);
    auto taken = dir.write("d_Kestrom.hpr", "keep me");
    w->OpenFiles({d});
    EXPECT_EQ(w->messages.front(), "Could not rename file to *Kestrom.hpr!");
    std::ifstream in(taken);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "keep me");
    EXPECT_TRUE(std::filesystem::exists(d));
  }
}

// A processor that may run for several documents at once, the first ones
// slowest, failing for the names it is given.
struct SideBySideProcessor : StemCorrectionProcessor {
  std::set<std::string> failFor;
  std::atomic<int> running{0}, mostAtOnce{0};
  ProcessResult ProcessFile(const std::filesystem::path&, const std::filesystem::path& hpr) override {
    const int now = ++running;
    for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
    }
    const char first = hpr.filename().string().front();
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * ('f' - first)));
    ProcessResult r;
    r.hprPath = hpr;
    if (failFor.count(hpr.filename().string())) {
      r.message = "broken " + hpr.filename().string();
      r.result = quorvik::FileResult::failed(quorvik::FileStatus::Malformed, r.message);
    }
    --running;
    return r;
  }
  bool concurrent() const override { return true; }
};

// Files processed side by side are told about and renamed in the order of
// the files, however their processing finished, and read in that order.
TEST(WorkspaceOpen, FilesProcessedSideBySideAreToldInTheirOrder) {
  TempDir dir;
  const std::string text = hprText(DocSpec{});
  for (int threads : {1, 2, 5}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    WorkspaceFixture fx;
    SideBySideProcessor p;
    p.failFor = {"b" + std::to_string(threads) + ".hpr", "d" + std::to_string(threads) + ".hpr"};
    fx.env.processor = &p;
    fx.env.readingThreads = threads;
    // The waits, wherever they are waited: one after each processed file, one before a second load.
    std::mutex waitsMutex;
    std::multiset<int> waits;
    fx.env.sleep = [&](int ms) {
      std::lock_guard lock(waitsMutex);
      waits.insert(ms);
    };
    auto w = fx.workspace();
    std::vector<std::filesystem::path> files;
    for (const char* name : {"a", "b", "c", "d", "e"}) files.push_back(dir.write(name + std::to_string(threads) + ".hpr", text));
    // c is no document: its reading says so, after every file's processing was told.
    dir.write("c" + std::to_string(threads) + ".hpr", "<HarvestedProduction><Machine>");
    const std::string taken = (dir.path / ("e" + std::to_string(threads) + "_Kestrom.hpr")).string();
    dir.write("e" + std::to_string(threads) + "_Kestrom.hpr", "keep me");
    w->OpenFiles(files);
    const std::string t = std::to_string(threads);
    EXPECT_EQ(w->unprocessedFiles, (std::vector<std::string>{files[1].string() + ": broken b" + t + ".hpr",
                                                             files[3].string() + ": broken d" + t + ".hpr"}));
    const std::filesystem::path c = dir.path / ("c" + t + "_Kestrom.hpr");
    ASSERT_GE(w->messages.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(w->messages.begin(), w->messages.begin() + 3),
              (std::vector<std::string>{"Error HPRProcessor.ProcessFile!\rbroken b" + t + ".hpr",
                                        "Error HPRProcessor.ProcessFile!\rbroken d" + t + ".hpr",
                                        "Could not rename file to *Kestrom.hpr!"}));
    const std::vector<std::string> reading(w->messages.begin() + 3, w->messages.end());
    EXPECT_NE(std::find(reading.begin(), reading.end(), "Parsing of hpr went completely to hell! \r" + c.string()),
              reading.end());
    for (const std::string& m : reading) EXPECT_EQ(m.find("HPRProcessor"), std::string::npos) << m;
    EXPECT_EQ(w->readFiles, (std::vector<std::filesystem::path>{dir.path / ("a" + t + "_Kestrom.hpr"), files[1],
                                                                files[3], files[4]}));
    ASSERT_EQ(w->unreadFiles.size(), 1u);
    EXPECT_EQ(w->unreadFiles[0].rfind(c.string() + ": ", 0), 0u) << w->unreadFiles[0];
    EXPECT_EQ(p.mostAtOnce.load() > 1, threads > 1);
    EXPECT_EQ(waits, (std::multiset<int>{20, 20, 20, 1000}));
  }
}

// The real processor on an object whose folder holds what folders hold: a
// read-only file, a link, a file that breaks off. Side by side, the
// messages, the files read, unread and unprocessed, and every byte left in
// the folder equal those of one file after the other.
TEST(WorkspaceOpen, SideBySideFailuresEqualOneAfterTheOther) {
  namespace fs = std::filesystem;
  std::ifstream in(fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0300_TimberMaticH_first_stems.hpr", std::ios::binary);
  const std::string real((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(real.size(), 1000u);
  struct Outcome {
    std::vector<std::string> messages, read, unread, unprocessed, folder;
  };
  auto open = [&](int threads) {
    TempDir dir, elsewhere, program;
    std::vector<fs::path> files{dir.write("a.hpr", real), dir.write("b.hpr", real), dir.path / "c.hpr",
                                dir.write("d.hpr", real.substr(0, real.size() / 2)), dir.write("e.hpr", real)};
    fs::permissions(files[1], fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink(elsewhere.write("c.hpr", real), files[2]);
    WorkspaceFixture fx;
    KestromProcessor processor;
    fx.env.processor = &processor;
    fx.env.programFolder = program.path;
    fx.env.readingThreads = threads;
    auto w = fx.workspace();
    w->OpenFiles(files);
    const std::string root = dir.path.string();
    auto local = [&](std::string text) {
      for (size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "DIR");
      return text;
    };
    Outcome o;
    for (const auto& m : w->messages) o.messages.push_back(local(m));
    for (const auto& f : w->readFiles) o.read.push_back(local(f.string()));
    for (const auto& f : w->unreadFiles) o.unread.push_back(local(f));
    for (const auto& f : w->unprocessedFiles) o.unprocessed.push_back(local(f));
    for (const auto& e : fs::directory_iterator(dir.path)) {
      std::ifstream file(e.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(file)), {});
      o.folder.push_back(e.path().filename().string() + (e.is_symlink() ? " link " : " ") + std::to_string(std::hash<std::string>{}(bytes)));
    }
    std::sort(o.folder.begin(), o.folder.end());
    fs::permissions(files[1], fs::perms::owner_write, fs::perm_options::add);
    return o;
  };
  const Outcome one = open(1), four = open(4);
  EXPECT_EQ(one.unprocessed.size(), 3u);  // the read-only file, the link and the broken file
  EXPECT_EQ(one.unread.size(), 1u);       // the broken file
  EXPECT_EQ(four.messages, one.messages);
  EXPECT_EQ(four.read, one.read);
  EXPECT_EQ(four.unread, one.unread);
  EXPECT_EQ(four.unprocessed, one.unprocessed);
  EXPECT_EQ(four.folder, one.folder);
}

// One guard around all stages: a failure names the stage and stops the rest.
TEST(PresentHpr, AFailingStageStopsTheStagesAfterIt) {
  WorkspaceFixture fx;
  auto w = fx.workspace();
  w->stems.resize(1);
  w->maxY = 6400000;
  std::vector<std::string> ran;
  w->onStage = [&](const std::string& stage) {
    ran.push_back(stage);
    if (stage == "UpdateArea") throw std::runtime_error("boom");
  };
  w->PresentHpr();
  EXPECT_EQ(ran, (std::vector<std::string>{"SkrivLogg", "StamRedov", "Kranposition", "UpdateArea"}));
  ASSERT_EQ(w->messages.size(), 1u);
  EXPECT_EQ(w->messages[0], "Error at: Error at Procedure PresentHpr UpdateArea");
}

TEST(PresentHpr, NothingToPresentWithoutStemsOrPositions) {
  struct Case {
    int language;
    size_t stems;
    const char* message;
  };
  const Case cases[] = {
      {1, 0, "Inga stammar har påträffats och analys kan därför inte göras!"},
      {2, 0, "No stems found!"},
      {1, 3, "Samtliga stammar saknar koordinater och presentation kan därför inte göras!"},
      {5, 3, "All stems lack coordinates."},
  };
  for (const auto& c : cases) {
    testing::LanguageScope lang(c.language);
    WorkspaceFixture fx;
    auto w = fx.workspace();
    w->stems.resize(c.stems);
    bool anyStage = false;
    w->onStage = [&](const std::string&) { anyStage = true; };
    w->PresentHpr();
    EXPECT_EQ(w->messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(anyStage);
  }
}

}  // namespace
}  // namespace quorvik
