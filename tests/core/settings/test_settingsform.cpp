// The installation settings: the settings window's model with its stored
// choices and handlers, the thinning-template files, the main window's
// codes and children, and the choices an analysis window leaves for the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/mainform.h"
#include "settings/settingsdocument.h"
#include "settings/settingsform.h"
#include "settings/windowsettings.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::LanguageScope;
using testing::ConfigHome;
using testing::TempDir;
using testing::WorkspaceFixture;

const fs::path docName(settingsDocumentFileName);

// A store that fails every write after the first `okWrites`, or every read.
struct FailingStore : MemoryStore {
  // okWrites is decremented on every write attempt, including those that throw. Starting from 3,
  // the checks see 3, 2 and 1 and let those writes through. At 0 the write throws and the counter
  // goes negative, so every later write fails too. The default of 0 makes the very first write
  // fail.
  int okWrites = 0;
  // When set, every read throws before the memory store is consulted, so a form sees a failing
  // load rather than a missing value.
  bool failReads = false;
  std::optional<std::string> read(const std::string& name) const override {
    if (failReads) throw std::runtime_error("store unreadable");
    return MemoryStore::read(name);
  }
  // The base write runs only after the check passes, so a rejected value never reaches the map.
  void write(const std::string& name, const std::string& value) override {
    if (okWrites-- <= 0) throw std::runtime_error("store read-only");
    MemoryStore::write(name, value);
  }
};

// Builds a minimal settings document with one schedules element whose ID attribute is the given
// id. The tests compare gMallID with that id to tell which file supplied the schedules.
std::string schedules(const std::string& id) {
  return "<BrenvoSettings><ThinningSchedules ID=\"" + id +
         "\" DependentVariable=\"Number of stems\" ThinningGradeBasedOn=\"Basal area\"><ThinningSchedule>"
         "<ValidForLoggingFormID>Gallring</ValidForLoggingFormID></ThinningSchedule></ThinningSchedules>"
         "</BrenvoSettings>";
}

// A program folder with its settings document (template "Allmän") and a
// template folder with Tall.XML, Gran.xml (broken), notes.txt.
struct Installation {
  ConfigHome config;
  TempDir program;
  RecordingSink sink;
  MemoryStore store;
  fs::path templates;
  // Passing false leaves the program folder without its settings document, the case the start must
  // report and repair. The template folder mixes one valid template with an upper-case extension,
  // one truncated file, a non-XML file and a directory named like an XML file. Listing must
  // therefore filter on both extension and file type.
  Installation(bool withDocument = true) {
    if (withDocument) program.write(docName.string(), schedules("Allmän"));
    templates = program.path / "ThinningTemplates";
    fs::create_directories(templates);
    std::ofstream(templates / "Tall.XML", std::ios::binary) << schedules("Tallmall");
    std::ofstream(templates / "Gran.xml", std::ios::binary) << "<BrenvoSettings><ThinningSchedules";
    std::ofstream(templates / "notes.txt", std::ios::binary) << "not a template";
    // With this directory the template folder holds four entries, the count the broken-template
    // test checks afterwards.
    fs::create_directories(templates / "folder.xml");
  }
  // Hands FormCreate the store, the reference-system code (1 unless given), the sink, the
  // document's default path, the template folder chosen for the program folder and the document
  // itself. The form is returned by value.
  TSettingsForm start(TSettingsDocument& doc, int code = 1) {
    TSettingsForm form;
    form.FormCreate(store, code, {&sink, doc.defaultPath(), thinningTemplateFolder(program.path), &doc});
    return form;
  }
};

TEST(SettingsForm, FreshAccountShowsTheDefaults) {
  MemoryStore store;
  TSettingsForm form;
  form.FormCreate(store, 1);
  EXPECT_TRUE(form.CBIgnoreraEfter);
  EXPECT_EQ(form.LblEdIgnoreraEfter, "30");
  EXPECT_TRUE(form.CBKatalogStrl);
  EXPECT_EQ(form.LblEdKatalogStrl, "300");
  EXPECT_TRUE(form.RBSWEREF99);
  EXPECT_FALSE(form.RBRT90);
  EXPECT_EQ(form.rdgrpKatalogiseraTyp, 0);
  EXPECT_TRUE(form.chbxAgeAlwaysThinning);
  EXPECT_FALSE(form.chbxAggregatedFile);
  EXPECT_FALSE(form.chkbxCorrectionTreeHeight);
  EXPECT_TRUE(store.values.empty());  // reading writes nothing
}

// Texts are shown as stored, so "abc" appears in the size label. Numbers must parse completely or
// the default is used: "abc" gives 0, "2.5" gives index 0, and the box stored as "x1" keeps its
// default of checked.
TEST(SettingsForm, TextsAreShownAsStoredAndBadIntegersGiveTheDefault) {
  MemoryStore store;
  store.write("LblEdKatalogStrl", "abc");
  store.write("rdgrpKatalogiseraTyp", "abc");
  store.write("CBIgnoreraEfter", "x1");
  store.write("SelectedThinningTemplateIndex", "2.5");
  TSettingsForm form;
  form.FormCreate(store, 1);
  EXPECT_EQ(form.LblEdKatalogStrl, "abc");
  EXPECT_EQ(form.rdgrpKatalogiseraTyp, 0);
  EXPECT_TRUE(form.CBIgnoreraEfter);
  EXPECT_EQ(form.SelectedThinningTemplateIndex, 0);
}

// Only code 1 keeps RT 90 enabled and selected. Code 3 forces the aggregated files on, disables
// their box and writes "1" back over the stored "0". Codes 1 and 2 leave the user's cleared box as
// it was. The SWEREF caption names the code's own reference system.
TEST(SettingsForm, FinlandChecksDisablesAndStoresTheAggregatedFiles) {
  struct Case {
    int code;
    bool rt90Enabled, aggregated, aggregatedEnabled;
    const char* stored;
    const char* caption;
  };
  const Case cases[] = {
      {1, true, false, true, "0", "SWEREF 99 TM"},
      {2, false, false, true, "0", "LKS92_Latvia"},
      {3, false, true, false, "1", "ETRS89_Finland"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    MemoryStore store;
    // Storing false first proves that code 3's true comes from the forcing, not from the store.
    store.writeBool("AggregatedFile", false);  // the user had cleared it
    store.writeBool("RBRT90", true);
    TSettingsForm form;
    form.FormCreate(store, c.code);
    EXPECT_EQ(form.RBRT90Enabled, c.rt90Enabled);
    EXPECT_EQ(form.RBRT90, c.code == 1);
    EXPECT_EQ(form.RBSWEREF99Caption, c.caption);
    EXPECT_EQ(form.chbxAggregatedFile, c.aggregated);
    EXPECT_EQ(form.aggregatedFiles, c.aggregated);
    EXPECT_EQ(form.chbxAggregatedFileEnabled, c.aggregatedEnabled);
    EXPECT_EQ(store.read("AggregatedFile"), c.stored);
  }
}

// Each click writes its box as "1" or "0" and sends one restart message. The first handler's
// message is spelled differently from the other two, and the exact texts are asserted.
TEST(SettingsForm, ClickedBoxesAreStoredAndAskForARestart) {
  LanguageScope english(langEnglish);
  Installation inst;
  TSettingsDocument doc(inst.sink, inst.program.path);
  TSettingsForm form = inst.start(doc);
  // The streamed front() is evaluated only when the assertion fails, that is, only when the vector
  // is not empty.
  ASSERT_TRUE(inst.sink.messages.empty()) << inst.sink.messages.front();

  form.chbxAggregatedFileClick(true);
  EXPECT_TRUE(form.aggregatedFiles);
  EXPECT_EQ(inst.store.read("AggregatedFile"), "1");
  form.chkbxCorrectionTreeHeightClick(true);
  EXPECT_EQ(inst.store.read("CorrectionTreeHeightFile"), "1");
  form.chkbxCorrectionTreeHeightClick(false);
  EXPECT_EQ(inst.store.read("CorrectionTreeHeightFile"), "0");
  EXPECT_EQ(inst.sink.messages,
            (std::vector<std::string>{"Re-start Quorvik!", "Restart Quorvik!", "Restart Quorvik!"}));

  // While the window is filled the aggregated-file box does nothing.
  form.filling = true;
  // With filling set, the handler returns before storing, changing aggregatedFiles or sending a
  // message, so the earlier "1" stays.
  form.chbxAggregatedFileClick(false);
  EXPECT_EQ(inst.store.read("AggregatedFile"), "1");
  EXPECT_TRUE(form.aggregatedFiles);
}

// A missing document gives two messages: one naming the file, then the general missing text. A
// stored path to a differently named old document gives one message asking for the current name. A
// stored path elsewhere that carries the current name gives none.
TEST(SettingsForm, StartChecksTheSettingsDocument) {
  struct Case {
    const char* name;
    bool withDocument;
    std::string storedDoc;
    std::vector<std::string> messages;
  };
  const std::string missing = "\"" + docName.string() + "\" saknas";
  const std::string old = "Gammal inställnings-fil! Välj istället \"" + docName.string() + "\"";
  const Case cases[] = {
      {"present", true, "", {}},
      {"missing", false, "", {missing, "Inställningsfil saknas."}},
      {"old document left by an earlier installation", true, "C:\\Program\\Inställningsdokument för Brenvo.xml", {old}},
      {"other document", true, "/opt/x/Inställningsdokument för Quorvik.xml", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst(c.withDocument);
    // An empty storedDoc means no SettingsDoc value is written at all.
    if (!c.storedDoc.empty()) inst.store.write("SettingsDoc", c.storedDoc);
    TSettingsDocument doc(inst.sink, inst.program.path);
    TSettingsForm form = inst.start(doc);
    EXPECT_EQ(inst.sink.messages, c.messages);
    // The program's own document is shown whatever the store names.
    EXPECT_EQ(form.edSettingsDocName, (inst.program.path / docName).string());
    if (c.withDocument) {
      // rfind with position 0 is a starts-with test. Only the prefix is checked because the date
      // depends on when the file was written.
      EXPECT_EQ(form.Label2.rfind("Fil-datum: ", 0), 0u) << form.Label2;
    }
    EXPECT_EQ(form.Memo1, std::vector<std::string>{"Inställningar sparas automatiskt när en hpr-fil analyserats."});
    // instLoaded is set in every case, the missing-document case included, since the start creates
    // the document.
    EXPECT_TRUE(form.instLoaded);
  }
}

// A program folder without the settings document: the start says it is
// missing, makes it, and then shows the new file's date, not that it is
// missing. The label follows the file as it goes and comes again.
TEST(SettingsForm, TheDocumentDateFollowsTheFile) {
  // Each language gives the prefix of the date label and the text shown when the file is absent.
  const struct {
    int language;
    const char* dated;
    const char* missing;
  } cases[] = {{langSwedish, "Fil-datum: ", "Inställningsfil saknas."},
               {langEnglish, "File date: ", "Settings file not found."},
               {langNorwegian, "Fil dato: ", "Innstillingsfil ikke funnet"}};
  for (const auto& c : cases) {
    testing::LanguageScope scope(c.language);
    Installation inst(false);
    TSettingsDocument doc(inst.sink, inst.program.path);
    TSettingsForm form = inst.start(doc);
    const fs::path file = inst.program.path / docName;
    // The file exists although Installation(false) never wrote it, so the start made it.
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(form.Label2.rfind(c.dated, 0), 0u) << form.Label2;
    // Only membership is checked, because the missing text arrives alongside the file-specific
    // message.
    EXPECT_NE(std::find(inst.sink.messages.begin(), inst.sink.messages.end(), c.missing), inst.sink.messages.end());

    fs::remove(file);
    // ShowDocumentDate looks at the file again on every call, so the label changes with the file's
    // removal and reappearance.
    form.ShowDocumentDate();
    EXPECT_EQ(form.Label2, c.missing);
    std::ofstream(file, std::ios::binary) << schedules("Allmän");
    form.ShowDocumentDate();
    EXPECT_EQ(form.Label2.rfind(c.dated, 0), 0u) << form.Label2;
  }
}

// A store that cannot be read: the first message is the read error. filling is still false
// afterwards, so the form leaves its filling state even after a failed load and later clicks are
// handled.
TEST(SettingsForm, ReadFailureShowsTheErrorAndTheWindowStillOpens) {
  ConfigHome config;
  TempDir program;
  RecordingSink sink;
  FailingStore store;
  store.failReads = true;
  TSettingsForm form;
  form.FormCreate(store, 1, {&sink, program.path / docName, program.path / "ThinningTemplates", nullptr});
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.front(), "Fel inställningar_5");
  EXPECT_FALSE(form.filling);
}

// An absent folder and an empty folder both list nothing. Names are file stems, sorted ("Gran"
// before "Tall"). The extension matches in either case, and the path keeps the file's own
// spelling.
TEST(ThinningTemplates, TheFolderListsItsXmlFiles) {
  TempDir dir;
  EXPECT_TRUE(listThinningTemplates(dir.path / "absent").empty());
  EXPECT_TRUE(listThinningTemplates(dir.path).empty());
  dir.write("Tall.XML", "");
  dir.write("Gran.xml", "");
  dir.write("notes.txt", "");
  // Under std::filesystem ".xml" is a stem with an empty extension, so this file is not listed.
  dir.write(".xml", "");
  fs::create_directories(dir.path / "sub.xml");
  const auto files = listThinningTemplates(dir.path);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "Gran");
  EXPECT_EQ(files[1].name, "Tall");
  EXPECT_EQ(files[1].path, dir.path / "Tall.XML");
}

// The folder is chosen in this order: an existing folder beside the program, then an existing one
// in the configuration folder. Failing both, it is the program folder's own when that folder is
// writable, otherwise the configuration folder's.
TEST(ThinningTemplates, TheFolderLiesBesideTheProgramOrInTheConfigurationFolder) {
  ConfigHome config;
  TempDir program;
  EXPECT_EQ(thinningTemplateFolder(program.path), program.path / "ThinningTemplates");
  // A program folder that cannot be written: the configuration folder's.
  const fs::path fallback = config.dir.path / "Quillane" / "Quorvik" / "ThinningTemplates";
  // Root ignores permission bits, so the unwritable case can only be shown for other users.
  if (::geteuid() != 0) {
    fs::permissions(program.path, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(thinningTemplateFolder(program.path), fallback);
    fs::permissions(program.path, fs::perms::owner_write, fs::perm_options::add);
  }
  fs::create_directories(fallback);
  EXPECT_EQ(thinningTemplateFolder(program.path), fallback);
  // A folder beside the program always wins.
  fs::create_directories(program.path / "ThinningTemplates");
  EXPECT_EQ(thinningTemplateFolder(program.path), program.path / "ThinningTemplates");
}

// The default item comes first, then the templates sorted by name. The broken Gran.xml is still
// listed; only its loading fails.
TEST(ThinningTemplates, TheRadioGroupListsTheTemplatesAndKeepsTheChoice) {
  Installation inst;
  TSettingsDocument doc(inst.sink, inst.program.path);
  TSettingsForm form = inst.start(doc);
  EXPECT_EQ(form.RadioGrpSelectThinningTemplateItems,
            (std::vector<std::string>{"Ingen mall vald (default)", "Gran", "Tall"}));
  // Two columns hold the three items, which gives the two rows behind the height below.
  EXPECT_EQ(form.RadioGrpSelectThinningTemplateColumns, 2);
  EXPECT_EQ(form.RadioGrpSelectThinningTemplateHeight(), 80);  // Round(3 / 2 + 0.1) rows of 40
  EXPECT_EQ(form.inst.gMallID, "Allmän");

  // A click stores the index and asks for a restart but loads nothing, so gMallID keeps the value
  // from the start.
  form.RadioGrpSelectThinningTemplateClick(2);
  EXPECT_EQ(inst.store.read("SelectedThinningTemplateIndex"), "2");
  EXPECT_EQ(inst.sink.messages, std::vector<std::string>{"Starta om Quorvik!"});
  EXPECT_EQ(form.inst.gMallID, "Allmän");  // at the next start

  // Item 0 stores 0 and asks for a restart; no file is checked.
  inst.sink.messages.clear();
  form.RadioGrpSelectThinningTemplateClick(0);
  EXPECT_EQ(inst.store.read("SelectedThinningTemplateIndex"), "0");
  EXPECT_EQ(inst.sink.messages, std::vector<std::string>{"Starta om Quorvik!"});

  // A file deleted since the list was made.
  inst.sink.messages.clear();
  fs::remove(inst.templates / "Tall.XML");
  form.RadioGrpSelectThinningTemplateClick(2);
  EXPECT_EQ(inst.sink.messages, (std::vector<std::string>{"Följande mall saknas: Tall.xml", "Starta om Quorvik!"}));

  // Before the list has its two columns, clicks are not handled.
  inst.sink.messages.clear();
  form.RadioGrpSelectThinningTemplateColumns = 1;
  form.RadioGrpSelectThinningTemplateClick(1);
  EXPECT_EQ(inst.store.read("SelectedThinningTemplateIndex"), "2");
  EXPECT_TRUE(inst.sink.messages.empty());
}

// Index 0 keeps the document's own schedules. Index 2 is the second listed template, Tall. A
// deleted file or an index past the list falls back to the general schedules. Unlike the click
// handler, the message then names the index rather than a file.
TEST(ThinningTemplates, TheNextStartUsesTheChosenTemplate) {
  struct Case {
    const char* name;
    std::string stored;  // SelectedThinningTemplateIndex
    bool deleteTall;
    std::string gMallID;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"general document", "0", false, "Allmän", {}},
      {"Tall", "2", false, "Tallmall", {}},
      {"deleted since", "2", true, "Allmän", {"Följande mall saknas: 2"}},
      {"index past the list", "7", false, "Allmän", {"Följande mall saknas: 7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    if (c.deleteTall) fs::remove(inst.templates / "Tall.XML");
    inst.store.write("SelectedThinningTemplateIndex", c.stored);
    TSettingsDocument doc(inst.sink, inst.program.path);
    TSettingsForm form = inst.start(doc);
    EXPECT_EQ(form.inst.gMallID, c.gMallID);
    EXPECT_EQ(inst.sink.messages, c.messages);
  }
}

// Index 1 is the truncated Gran.xml. The general schedules stay, and the one message comes from
// the document loader and names the file.
TEST(ThinningTemplates, ABrokenTemplateKeepsTheGeneralSchedules) {
  Installation inst;
  inst.store.writeInt("SelectedThinningTemplateIndex", 1);  // Gran.xml, cut short
  TSettingsDocument doc(inst.sink, inst.program.path);
  TSettingsForm form = inst.start(doc);
  EXPECT_EQ(form.inst.gMallID, "Allmän");
  ASSERT_EQ(inst.sink.messages.size(), 1u);  // the document's own report of the unusable file
  EXPECT_NE(inst.sink.messages[0].find("Gran.xml"), std::string::npos) << inst.sink.messages[0];
  // Nothing was written beside the templates.
  EXPECT_EQ(std::distance(fs::directory_iterator(inst.templates), fs::directory_iterator()), 4);
}

// With an empty store both codes are 1 and nothing is written. A dialog index becomes a code by
// adding one: language index 4 gives code 5 and reference index 2 gives code 3. Codes reach the
// store only at FormClose.
TEST(MainForm, CodesAreReadAtCreationAndWrittenAtClose) {
  LanguageScope restore(langSwedish);
  RecordingSink sink;
  MemoryStore fresh;
  TMainForm main;
  main.FormCreate(fresh, sink);
  EXPECT_EQ(main.languageCode, 1);  // Swedish with SWEREF 99 TM when nothing is stored
  EXPECT_EQ(main.referenceSystemCode, 1);
  EXPECT_TRUE(fresh.values.empty());
  EXPECT_EQ(main.LanguageSelected(4), "You selected language \"Finnish\"! Restart application!");
  EXPECT_EQ(languageCode(), langFinnish);
  EXPECT_EQ(main.ReferenceSystemSelected(2),
            "You selected coordinate reference system \"ETRS89_Finland\"! Restart application!");
  main.FormClose(fresh);
  EXPECT_EQ(fresh.read("LanguageCode"), "5");
  EXPECT_EQ(fresh.read("ReferenceSystemCode"), "3");

  TMainForm again;
  again.FormCreate(fresh, sink);
  EXPECT_EQ(again.languageCode, 5);
  EXPECT_EQ(again.referenceSystemCode, 3);
  // Nothing chosen in the language dialog gives English.
  EXPECT_EQ(again.LanguageSelected(-1), "You selected language \"English\"! Restart application!");
  EXPECT_EQ(again.languageCode, 2);

  setLanguageCode(langSwedish);
  // A stored 0 (not set) speaks English and is stored as 2.
  MemoryStore unset;
  // A stored 0 counts as unset: the form switches to English and then stores 2 at close.
  unset.writeInt("LanguageCode", 0);
  TMainForm english;
  english.FormCreate(unset, sink);
  EXPECT_EQ(sel("sv", "en", "no", "lv", "fi"), "en");
  // The caption names the language the command switches to, not the current one. Code 2 shows
  // "Svenska", matching the table in the next test.
  EXPECT_EQ(english.LanguageCaption(), "Svenska");
  english.FormClose(unset);
  EXPECT_EQ(unset.read("LanguageCode"), "2");

  setLanguageCode(langSwedish);
  FailingStore broken;
  broken.failReads = true;
  TMainForm kept;
  // When reads fail, the preset code is kept. The single message is the plain read error, the only
  // one this whole test produced.
  kept.languageCode = 3;
  kept.FormCreate(broken, sink);
  EXPECT_EQ(kept.languageCode, 3);
  EXPECT_EQ(sink.messages, std::vector<std::string>{"Fel inställningar"});
}

TEST(MainForm, LanguageCommandNamesALanguageAndCaptionCarriesTheVersion) {
  const std::pair<int, const char*> cases[] = {{1, "English"}, {2, "Svenska"}, {3, "Norsk"}, {4, "Svenska"}, {5, "Finnish"}};
  for (auto [code, caption] : cases) {
    TMainForm m;
    m.languageCode = code;
    EXPECT_EQ(m.LanguageCaption(), caption) << code;
  }
  // Caption prefixes the given version with the program's name and " v".
  EXPECT_EQ(TMainForm::Caption("1.2.3.4"), "Quillane Quorvik v1.2.3.4");
}

// Child 1 is the protected settings window. Children created while monitoredObjectKey is not -1
// are recorded under that key; child 4 is not recorded.
TEST(MainForm, CloseCommandsSpareTheSettingsWindow) {
  TMainForm m;
  m.SetProtectedChild(1);
  m.ChildCreated(1);
  EXPECT_FALSE(m.CloseAllVisible);  // the settings window alone
  m.ChildCreated(2);
  EXPECT_TRUE(m.CloseAllVisible);
  m.monitoredObjectKey = 4711;
  m.ChildCreated(3);
  m.monitoredObjectKey = -1;
  m.ChildCreated(4);
  EXPECT_EQ(m.monitoredObjects, (std::vector<std::pair<int, TMainForm::Handle>>{{4711, 3}}));
  // Closing the protected child returns 0, a handle that names nothing to close; any other child
  // returns its own handle.
  EXPECT_EQ(m.CloseOne(1), 0u);
  EXPECT_EQ(m.CloseOne(3), 3u);
  // CloseAll returns every child but the protected one and hides its own command.
  EXPECT_EQ(m.CloseAll(), (std::vector<TMainForm::Handle>{2, 3, 4}));
  EXPECT_FALSE(m.CloseAllVisible);
  // Children leave both lists only when destruction is reported.
  for (auto h : {2, 3, 4}) m.ChildDestroyed(static_cast<TMainForm::Handle>(h));
  EXPECT_EQ(m.children, std::vector<TMainForm::Handle>{1});
  EXPECT_TRUE(m.monitoredObjects.empty());
}

// Every stored value survives creation, a workspace window's life and the closing of both
// unchanged, except TrackBar2. That bar shows the stored 4 but is written back as 2.
TEST(WindowSettings, EveryValueRoundTripsThroughAClosingWindow) {
  // Values other than the defaults, as the store keeps them.
  const std::vector<std::pair<std::string, std::string>> stored = {
      {"CBIgnoreraEfter", "0"},   {"LblEdIgnoreraEfter", "12"}, {"CBKatalogStrl", "0"},
      {"LblEdKatalogStrl", "45"}, {"RBRT90", "1"},              {"CBUteslutBransleanpassade", "1"},
      {"rdgrpKatalogiseraTyp", "1"}, {"AgeAlwaysThinning", "0"}, {"ComboKartlager", "3"},
      {"RBKva", "0"},             {"LblEdStickvagsBredd", "5.1"}, {"TrackBar2", "4"},
      {"AggregatedFile", "1"},    {"CorrectionTreeHeightFile", "1"}, {"SelectedThinningTemplateIndex", "2"},
      {"katalogval", "/data/bevakad"}, {"lastObjDir", "VO86_2017-03-09_86"}, {"SettingsDoc", "/opt/q/doc.xml"},
      {"LanguageCode", "3"},      {"ReferenceSystemCode", "1"}};
  LanguageScope restore(langSwedish);
  WorkspaceFixture f;
  for (const auto& [k, v] : stored) f.store.write(k, v);
  RecordingSink sink;
  TMainForm main;
  main.FormCreate(f.store, sink);
  // A new settings form is read from the same store with the main form's reference-system code, so
  // the window sees the stored choices.
  f.settings = TSettingsForm{};
  f.settings.FormCreate(f.store, main.referenceSystemCode);
  f.env.storedWindowSettings = true;
  auto w = f.workspace();
  EXPECT_EQ(w->controls.TrackBar2, 4);
  EXPECT_EQ(w->controls.ComboKartlager, 3);
  EXPECT_FALSE(w->controls.RBKvar);
  EXPECT_TRUE(w->controls.RBUttag);
  EXPECT_EQ(w->controls.lblEdStickvagsbredd, "5.1");
  EXPECT_DOUBLE_EQ(w->stripRoads.stickvagsbredd, 5.1);
  // A stored RBRT90 of "1" with code 1 gives SWEREF99 0.
  EXPECT_EQ(w->SWEREF99, 0);  // RT 90 was chosen
  w->FormDestroy();
  main.FormClose(f.store);
  EXPECT_TRUE(f.sink.messages.empty());
  for (const auto& [k, v] : stored) EXPECT_EQ(f.store.read(k), k == "TrackBar2" ? "2" : v) << k;
  // Closing writes no name beyond those stored, so the value count is unchanged.
  EXPECT_EQ(f.store.values.size(), stored.size());  // no value of another name
}

// The settings form's fields are changed directly, without handlers. Destroy stores them as they
// are at that moment, together with its own controls and the settings defaults that were never
// touched.
TEST(WindowSettings, AClosingWindowWritesItsOwnAndTheSettingsWindowsChoices) {
  WorkspaceFixture f;
  f.env.storedWindowSettings = true;
  auto w = f.workspace();
  // A fresh store: the defaults.
  EXPECT_EQ(w->controls.TrackBar2, 2);
  EXPECT_EQ(w->controls.ComboKartlager, 0);
  EXPECT_TRUE(w->controls.RBKvar);
  EXPECT_EQ(w->controls.lblEdStickvagsbredd, "4.3");
  // Moving the bar to 5 is not kept: closing stores 2.
  w->TrackBar2Change(5);
  w->controls.ComboKartlager = 2;
  w->controls.RBKvar = false;
  w->controls.RBUttag = true;
  // Key presses pass the edit's whole text, and that text is stored as-is.
  w->lblEdStickvagsbreddKeyPress("3.8");
  f.settings.RBRT90 = true;
  f.settings.RBSWEREF99 = false;
  f.settings.LblEdKatalogStrl = "250";
  f.settings.rdgrpKatalogiseraTyp = 1;
  w->FormDestroy();
  const std::pair<const char*, const char*> expected[] = {
      {"TrackBar2", "2"}, {"ComboKartlager", "2"}, {"RBKva", "0"}, {"LblEdStickvagsBredd", "3.8"},
      {"RBRT90", "1"},    {"LblEdKatalogStrl", "250"}, {"rdgrpKatalogiseraTyp", "1"}, {"CBIgnoreraEfter", "1"},
      {"LblEdIgnoreraEfter", "30"}, {"CBKatalogStrl", "1"}, {"CBUteslutBransleanpassade", "0"},
      {"AgeAlwaysThinning", "1"}};
  for (auto [k, v] : expected) EXPECT_EQ(f.store.read(k), v) << k;

  // The next window starts from them, except the track bar.
  auto next = f.workspace();
  EXPECT_EQ(next->controls.TrackBar2, 2);
  EXPECT_EQ(next->controls.ComboKartlager, 2);
  EXPECT_TRUE(next->controls.RBUttag);
  EXPECT_EQ(next->controls.lblEdStickvagsbredd, "3.8");
  // The settings form still holds RT 90, so the next window opens with SWEREF99 0.
  EXPECT_EQ(next->SWEREF99, 0);
}

TEST(WindowSettings, AFailedWriteShowsTheErrorAndKeepsWhatWasWritten) {
  WorkspaceFixture f;
  FailingStore store;
  // Three writes succeed and the fourth throws.
  store.okWrites = 3;
  f.env.store = &store;
  auto w = f.workspace();
  w->FormDestroy();
  // The failure gives one write-error message. The three values already written stay in the store
  // rather than being rolled back.
  EXPECT_EQ(f.sink.messages, std::vector<std::string>{"Fel utskrift inställningar"});
  EXPECT_EQ(store.values.size(), 3u);
}

// Code 1 is used in both runs. Only the RT 90 choice changes, and it sets SWEREF99 and the grid in
// which the stems' eastings are given.
TEST(WindowSettings, RT90IsTheGridOfTheStemsWhenChosen) {
  // The same file read with SWEREF 99 TM and with RT 90 (code 1 both).
  int eastings[2] = {0, 0};
  for (int rt90 = 0; rt90 < 2; ++rt90) {
    WorkspaceFixture f;
    f.settings.RBRT90 = rt90 == 1;
    f.settings.RBSWEREF99 = rt90 == 0;
    TempDir dir;
    auto w = f.workspace();
    w->OpenFiles({dir.copy(testing::realHpr("HPR_V0201_MaxiXplorer_0310_20170309.hpr"))});
    ASSERT_FALSE(w->stems.empty());
    EXPECT_EQ(w->SWEREF99, rt90 ? 0 : 1);
    // RT90Y holds the easting whichever grid was chosen, so the two runs can be compared directly.
    eastings[rt90] = w->stems.front().stemCoord.RT90Y;
  }
  // SWEREF 99 TM eastings lie around 500 000, RT 90's around 1 500 000.
  EXPECT_LT(eastings[0], 1000000);
  // One million lies between the two grids' eastings, so it tells which grid each run used.
  EXPECT_GT(eastings[1], 1000000);
}

}  // namespace
}  // namespace quorvik
