#pragma once
// The settings window's model: the installation choices other parts read
// (reference system, fuel-adapted stems, aggregated files, age calculation,
// height correction, the monitored folder's age and size limits, the
// thinning template), filled from the installation store at the window's
// start, with the handlers of the controls that store their value at once.
#include <filesystem>
#include <string>
#include <vector>

#include "common/messagesink.h"
#include "settings/installationstore.h"
#include "settings/settingsdocument.h"
#include "settings/tinst.h"

namespace quorvik {

// The folder of the alternative thinning templates: "ThinningTemplates"
// beside the program; where the program folder cannot be written (and has
// no such folder), the one in the user's configuration folder.
std::filesystem::path thinningTemplateFolder(const std::filesystem::path& programFolder);

// One template file: its name (the file name without ".xml") and path.
struct TThinningTemplateFile {
  std::string name;
  std::filesystem::path path;
};

// The template files of a folder: every plain file whose extension in lower
// case is ".xml", sorted by name. A missing folder has none.
std::vector<TThinningTemplateFile> listThinningTemplates(const std::filesystem::path& folder);

class TSettingsForm {
 public:
  // What the window's start needs besides the store.
  struct TStart {
    MessageSink* sink = nullptr;              // required for the messages
    std::filesystem::path settingsDocument;   // where the program's settings document lies
    std::filesystem::path templateFolder;     // the alternative thinning templates
    TSettingsDocument* document = nullptr;    // when given, loaded into `inst` (with the template)
  };

  // The choices alone, from the store (the command line): the reference
  // system code (1 SWEREF 99 TM incl. Norway, 2 LKS92_Latvia, 3 ETRS89_Finland)
  // decides the coordinate choice and, for Finland, the aggregated files.
  void FormCreate(InstallationStore& store, int referenceSystemCode);
  // The window's start: the choices, the checks of the settings document,
  // the template list, the document's rules with the selected template.
  // A store that fails while reading shows the settings error; the window
  // still opens with what was read.
  void FormCreate(InstallationStore& store, int referenceSystemCode, const TStart& start);

  // Shows in Label2 the date of the settings document, or that there is none:
  // the window's start makes the document when it is missing, and the label
  // follows when the file has come to exist.
  void ShowDocumentDate();

  // Where the handlers' messages go (set by the full start).
  void SetMessageSink(MessageSink* sink) { sink_ = sink; }

  // The handlers of the controls that store their value when clicked, each
  // with the control's new state. Both changes act at the next start, except
  // the aggregated-file flag, which the next file preparation uses.
  void chbxAggregatedFileClick(bool checked);
  void chkbxCorrectionTreeHeightClick(bool checked);
  // The hidden groups of the monitored folder. A double-click on either
  // cataloguing choice enables "Utför nu" exactly when it was "var ... :e
  // minut"; a click on an analysis choice enables "Uppdatera nu" exactly
  // when it was the interval.
  void btnKatalogiseraStatus(bool senderIsInterval);
  enum class TAnalysChoice { After, Interval, None };
  void btnUppdAnalysStatus(TAnalysChoice sender);
  // A template chosen (item index): stored for the next start.
  void RadioGrpSelectThinningTemplateClick(int index);
  // Replaces the schedules of `inst` with those of the selected template
  // file; false (and `inst` unchanged) when none is selected or the file is
  // missing or unusable.
  bool LoadThinningTemplate();
  // The template file of an item as listed; empty for item 0 or an unknown item.
  std::filesystem::path templateFile(int index) const;
  // The radio group's height in pixels: two columns of 40-pixel rows.
  int RadioGrpSelectThinningTemplateHeight() const;

  int referenceSystemCode = 1;
  bool RBRT90 = false;
  bool RBSWEREF99 = true;
  bool RBRT90Enabled = true;
  std::string RBSWEREF99Caption = "SWEREF 99 TM";  // the one system of Latvia or Finland
  bool CBUteslutBransleanpassade = false;
  bool chbxAggregatedFile = false;
  bool chbxAggregatedFileEnabled = true;
  bool aggregatedFiles = false;  // the flag the file preparation reads
  bool chbxAgeAlwaysThinning = true;
  bool chkbxCorrectionTreeHeight = false;
  bool ChkBxOnlyDomHeightModel = false;  // never stored
  bool CBIgnoreraEfter = true;
  std::string LblEdIgnoreraEfter = "30";
  bool CBKatalogStrl = true;
  std::string LblEdKatalogStrl = "300";
  int rdgrpKatalogiseraTyp = 0;
  // The hidden cataloguing group (gbKatalog): automatic, or every
  // edKatalogIntervall minutes; "Utför nu" catalogues at once.
  bool rbKatalogAuto = true;
  std::string edKatalogIntervall = "5";
  bool btnKatalogiseraEnabled = true;
  // The hidden analysis group (gbAnalys): after each cataloguing, every
  // edAnalysIntervall minutes, or never; "Uppdatera nu" refreshes at once.
  TAnalysChoice rbAnalys = TAnalysChoice::After;
  std::string edAnalysIntervall = "10";
  bool btnUppdAnalysEnabled = true;
  // The hidden mail group (gbSkicka) is disabled as a whole: its choices
  // stay at "ingen insändning av filer" and nothing is ever sent.
  bool gbSkickaEnabled = false;
  bool rbSkickaInte = true;
  int SelectedThinningTemplateIndex = 0;
  std::string katalogval;  // the monitored folder
  std::string lastObjDir;
  std::string SettingsDoc;  // the store's document path (only warned about)

  // The settings document group: the document shown, and its date.
  std::string edSettingsDocName;
  std::string Label2;
  // The information lines.
  std::vector<std::string> Memo1;
  // The template radio group: item 0 is the general document's template.
  std::vector<std::string> RadioGrpSelectThinningTemplateItems;
  int RadioGrpSelectThinningTemplateColumns = 1;  // 2 once filled: arms the click handler
  std::filesystem::path templateFolder;
  // The settings document's rules with the selected template's schedules.
  TypeDefs::TInst inst;
  bool instLoaded = false;
  // Set while the window is filled: the aggregated-file handler does nothing.
  bool filling = false;

 private:
  void readChoices(InstallationStore& store, int code);
  void fillTemplates();
  void message(const std::string& text) const;

  InstallationStore* store_ = nullptr;
  MessageSink* sink_ = nullptr;
  TSettingsDocument* document_ = nullptr;
  std::filesystem::path shownDocument_;  // the program's own document, as shown
  // The files of the template items (item 0: none), as the folder spells them.
  std::vector<std::filesystem::path> templateFiles_;
};

}  // namespace quorvik
