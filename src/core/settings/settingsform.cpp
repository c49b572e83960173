/*
 * Keeps the state of the settings window: the user's choices read from and written back to the
 * InstallationStore, and the list of thinning templates found in the template folder. The full
 * FormCreate reads the choices, lists the templates, loads the settings document through the
 * TSettingsDocument and, when a template is chosen, replaces the schedules of inst with the
 * template's. The filling flag and the one-or-two column count keep click handlers from acting
 * while the window is being filled. Messages go to an optional sink and are dropped when there is
 * none.
 */
#include "settings/settingsform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>

#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

constexpr const char8_t* oldSettingsDocumentName = u8"Inställningsdokument för Brenvo.xml";

// The char8_t bytes are reinterpreted, not converted, so the UTF-8 name is kept byte for byte.
std::string u8text(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

// The last element of a stored path, whichever separator it was written with.
std::string lastPathElement(const std::string& path) {
  // Both separators are searched, so "C:\\a\\b.xml" and "a/b.xml" both give "b.xml". A path with
  // no separator is returned whole.
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writable(const fs::path& folder) {
  std::error_code ec;
  const auto st = fs::status(folder, ec);
  if (ec || !fs::is_directory(st)) return false;
  // The folder counts as writable only when a file can actually be created in it. The probe file
  // is removed afterwards.
  const fs::path probe = folder / ".quorvik-write-probe";
  std::FILE* f = std::fopen(probe.string().c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  fs::remove(probe, ec);
  return true;
}

// "2026-12-13 04:42:31" in local time; empty when the file has no date.
std::string fileDateText(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  const auto t = fs::last_write_time(file, ec);
  if (ec) return {};
  // file_clock time is first converted to system_clock, because only system_clock can be turned
  // into a time_t for localtime.
  const auto sys = std::chrono::file_clock::to_sys(t);
  const std::time_t tt = std::chrono::system_clock::to_time_t(sys);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &tt);
#else
  localtime_r(&tt, &tm);
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string restartText() { return sel("Starta om Quorvik!", "Restart Quorvik!", "Starta om Quorvik!", "", "F"); }

std::string missingTemplateText() {
  return sel("Följande mall saknas:", "Template is missing:", "Följande mall saknas:", "", "Template is missing:");
}

}  // namespace

// The order is: an existing folder beside the program, then an existing one in the configuration
// folder. When neither exists, the folder beside the program is used when the program folder is
// writable or no configuration folder is known; otherwise the configuration folder's is used.
fs::path thinningTemplateFolder(const fs::path& programFolder) {
  const fs::path beside = programFolder / "ThinningTemplates";
  const fs::path cfg = userConfigFolder();
  const fs::path fallback = cfg.empty() ? fs::path() : cfg / "ThinningTemplates";
  std::error_code ec;
  if (fs::is_directory(beside, ec)) return beside;
  if (!fallback.empty() && fs::is_directory(fallback, ec)) return fallback;
  if (fallback.empty() || writable(programFolder)) return beside;
  return fallback;
}

std::vector<TThinningTemplateFile> listThinningTemplates(const fs::path& folder) {
  std::vector<TThinningTemplateFile> files;
  std::error_code ec;
  // A missing folder or a failed step ends the listing quietly and returns what was found so far.
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    const std::string name = reinterpret_cast<const char*>(it->path().filename().u8string().c_str());
    // The ".xml" suffix matches in any letter case. A file named just ".xml" is skipped, because
    // it would leave an empty name.
    if (name.size() <= 4 || upper(name.substr(name.size() - 4)) != ".XML") continue;
    files.push_back({name.substr(0, name.size() - 4), it->path()});
  }
  // Sorting is by the name bytes, so the list order does not depend on the directory's order.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

void TSettingsForm::message(const std::string& text) const {
  // Without a sink, the message is dropped.
  if (sink_) sink_->showMessage(text);
}

void TSettingsForm::readChoices(InstallationStore& store, int code) {
  referenceSystemCode = code;
  if (code == 2 || code == 3) {
    // Latvia and Finland have one system each: no choice of RT 90.
    RBRT90Enabled = false;
    RBSWEREF99 = true;
    RBSWEREF99Caption = code == 2 ? "LKS92_Latvia" : "ETRS89_Finland";
  }
  if (code == 3) {
    // Finnish machines deliver aggregated files.
    chbxAggregatedFile = true;
    chbxAggregatedFileEnabled = false;
    // The forced value is also written to the store, so it holds wherever else the store is read.
    store.writeBool("AggregatedFile", true);
  }
  CBIgnoreraEfter = store.readBool("CBIgnoreraEfter", true);
  LblEdIgnoreraEfter = store.readString("LblEdIgnoreraEfter", "30");
  CBKatalogStrl = store.readBool("CBKatalogStrl", true);
  LblEdKatalogStrl = store.readString("LblEdKatalogStrl", "300");
  RBRT90 = store.readBool("RBRT90", false);
  // The stored RT 90 choice is overridden for codes 2 and 3. RBSWEREF99 then always follows as its
  // opposite.
  if (code == 2 || code == 3) RBRT90 = false;
  RBSWEREF99 = !RBRT90;
  CBUteslutBransleanpassade = store.readBool("CBUteslutBransleanpassade", false);
  // Stored values outside 0..1 are pulled to the nearest end, so 5 gives 1.
  rdgrpKatalogiseraTyp = std::clamp(store.readInt("rdgrpKatalogiseraTyp", 0), 0, 1);
  chbxAgeAlwaysThinning = store.readBool("AgeAlwaysThinning", true);
  // For code 3, the forced value set above stays.
  if (code != 3) chbxAggregatedFile = store.readBool("AggregatedFile", false);
  aggregatedFiles = chbxAggregatedFile;
  chkbxCorrectionTreeHeight = store.readBool("CorrectionTreeHeightFile", false);
  SelectedThinningTemplateIndex = store.readInt("SelectedThinningTemplateIndex", 0);
  katalogval = store.readString("katalogval", "");
  lastObjDir = store.readString("lastObjDir", "");
}

void TSettingsForm::FormCreate(InstallationStore& store, int code) {
  // This version sets no sink and no document, so messages and loading depend on what an earlier
  // call left.
  store_ = &store;
  readChoices(store, code);
  fillTemplates();
}

void TSettingsForm::FormCreate(InstallationStore& store, int code, const TStart& start) {
  store_ = &store;
  sink_ = start.sink;
  document_ = start.document;
  templateFolder = start.templateFolder;
  // filling stays true until the end, so chbxAggregatedFileClick ignores the check box changes
  // made while the window is filled.
  filling = true;
  const std::string docName = u8text(settingsDocumentFileName);
  try {
    readChoices(store, code);
    std::error_code ec;
    if (!fs::exists(start.settingsDocument, ec))
      message(sel("\"" + docName + "\" saknas", "Settings file \"" + docName + "\" is missing",
                  "\"" + docName + "\" saknas", "", "F"));
    const fs::path folder = start.settingsDocument.parent_path();
    // When the store has no path, the document's name in the start document's folder is used as
    // the default.
    SettingsDoc = store.readString("SettingsDoc", reinterpret_cast<const char*>((folder / settingsDocumentFileName).u8string().c_str()));
    fillTemplates();
    // A path left by an earlier installation names the old program's document.
    if (lastPathElement(SettingsDoc) == u8text(oldSettingsDocumentName))
      message(sel("Gammal inställnings-fil! Välj istället \"" + docName + "\"",
                  "Old settings file! Instead select \"" + docName + "\"",
                  "Gammal instillingsfil! Velg istället \"" + docName + "\"", "", "F"));
  } catch (const std::exception&) {
    message(sel("Fel inställningar_5", "Error settings", "Fel inställningar", "", "F"));
  }
  // The window always shows the program's own document, whatever the store holds.
  edSettingsDocName = reinterpret_cast<const char*>(start.settingsDocument.u8string().c_str());
  shownDocument_ = start.settingsDocument;
  ShowDocumentDate();
  // When the document has no date, Label2 holds the "not found" text just set by ShowDocumentDate,
  // and that text is shown.
  if (fileDateText(start.settingsDocument).empty()) message(Label2);
  Memo1 = {sel("Inställningar sparas automatiskt när en hpr-fil analyserats.",
               "Settings saved automatically when hpr-fil has been analyzed.",
               "Instillinger spares automatiskt när en hpr-fil analyserats.", "",
               "Asetukset tallennetaan automaattisesti, kun hpr-tiedosto analysoidaan")};
  if (document_) {
    // This loads or creates the document at the start path; a missing document is written there
    // from the defaults.
    document_->LoadSettingsDocument(start.settingsDocument);
    inst = document_->InstFromDocument();
    instLoaded = true;
    // Index 0 is "no template", so the general document's schedules stay.
    if (SelectedThinningTemplateIndex > 0) {
      const fs::path file = templateFile(SelectedThinningTemplateIndex);
      std::error_code ec;
      if (!file.empty() && fs::is_regular_file(file, ec))
        LoadThinningTemplate();
      else
        message(missingTemplateText() + " " +
                (SelectedThinningTemplateIndex < static_cast<int>(RadioGrpSelectThinningTemplateItems.size())
                     ? RadioGrpSelectThinningTemplateItems[static_cast<size_t>(SelectedThinningTemplateIndex)]
                     : std::to_string(SelectedThinningTemplateIndex)));
    }
  }
  // Loading makes the document when it was missing: the label shows its date.
  ShowDocumentDate();
  filling = false;
}

void TSettingsForm::ShowDocumentDate() {
  std::string date = fileDateText(shownDocument_);
  // Where the program folder cannot be written the document lies in the
  // user's configuration folder.
  if (date.empty() && document_ && !document_->documentPath().empty()) date = fileDateText(document_->documentPath());
  if (date.empty())
    Label2 = sel("Inställningsfil saknas.", "Settings file not found.", "Innstillingsfil ikke funnet", "", "F");
  else
    Label2 = sel("Fil-datum: ", "File date: ", "Fil dato: ", "", "Tiedoston päivämäärä") + date;
}

void TSettingsForm::fillTemplates() {
  RadioGrpSelectThinningTemplateColumns = 1;
  // Item 0 is always the "no template" entry, and templateFiles_[0] is an empty path. The two
  // lists stay parallel.
  RadioGrpSelectThinningTemplateItems = {sel("Ingen mall vald (default)", "No template selected (default)",
                                             "Ingen mall vald (default)", "", "No template selected (default)")};
  templateFiles_ = {fs::path()};
  for (auto& file : listThinningTemplates(templateFolder)) {
    RadioGrpSelectThinningTemplateItems.push_back(file.name);
    templateFiles_.push_back(file.path);
  }
  // The stored choice is read again after the list is rebuilt. It is not checked against the list
  // length here.
  SelectedThinningTemplateIndex = store_ ? store_->readInt("SelectedThinningTemplateIndex", 0) : 0;
  // The two columns arm the click handler: only now that the list is complete.
  RadioGrpSelectThinningTemplateColumns = 2;
}

int TSettingsForm::RadioGrpSelectThinningTemplateHeight() const {
  // Two items fit in each row, rounded up by adding 0.1 before lround. For example, 3 items give
  // 1.6, which is 2 rows or 80; 4 items give 2.1, which is 2 rows; 5 items give 3 rows or 120.
  const double rows = static_cast<double>(RadioGrpSelectThinningTemplateItems.size()) / 2 + 0.1;
  return static_cast<int>(std::lround(rows)) * 40;
}

fs::path TSettingsForm::templateFile(int index) const {
  // The listed file, not the item text + ".xml": a name may end in ".XML"
  // where file names tell case apart.
  if (index <= 0 || index >= static_cast<int>(templateFiles_.size())) return {};
  return templateFiles_[static_cast<size_t>(index)];
}

bool TSettingsForm::LoadThinningTemplate() {
  const fs::path file = templateFile(SelectedThinningTemplateIndex);
  if (!document_ || file.empty()) return false;
  // A template that cannot be used keeps the general document's schedules:
  // the rules of the built-in defaults must not judge the prognosis instead.
  if (!document_->LoadSettingsFile(file)) return false;
  document_->ReadThinningSchedules(inst);
  return true;
}

void TSettingsForm::chbxAggregatedFileClick(bool checked) {
  // Changes made while the window is filled are not stored and bring no message.
  if (filling) return;
  chbxAggregatedFile = checked;
  aggregatedFiles = checked;
  if (store_) store_->writeBool("AggregatedFile", checked);
  message(sel("Starta om Quorvik!", "Re-start Quorvik!", "Starta om Quorvik!", "", "F"));
}

void TSettingsForm::chkbxCorrectionTreeHeightClick(bool checked) {
  chkbxCorrectionTreeHeight = checked;
  if (store_) store_->writeBool("CorrectionTreeHeightFile", checked);
  message(restartText());
}

void TSettingsForm::btnKatalogiseraStatus(bool senderIsInterval) { btnKatalogiseraEnabled = senderIsInterval; }

void TSettingsForm::btnUppdAnalysStatus(TAnalysChoice sender) {
  // Only the Interval choice enables the update button; any other choice disables it.
  btnUppdAnalysEnabled = sender == TAnalysChoice::Interval;
}

void TSettingsForm::RadioGrpSelectThinningTemplateClick(int index) {
  // While fillTemplates is rebuilding the list, clicks are ignored.
  if (RadioGrpSelectThinningTemplateColumns < 2) return;
  if (index < 0 || index >= static_cast<int>(RadioGrpSelectThinningTemplateItems.size())) return;
  SelectedThinningTemplateIndex = index;
  // The choice is stored even when its file is missing; the warning below is the only hint.
  if (store_) store_->writeInt("SelectedThinningTemplateIndex", index);
  if (index > 0) {
    std::error_code ec;
    if (!fs::is_regular_file(templateFile(index), ec))
      message(missingTemplateText() + " " + RadioGrpSelectThinningTemplateItems[static_cast<size_t>(index)] + ".xml");
  }
  // The restart message is shown for every accepted click, including a click on "no template".
  message(restartText());
}

}  // namespace quorvik
