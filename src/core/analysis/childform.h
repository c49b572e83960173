#pragma once
// The object workspace: everything known and computed about one harvesting
// object, from the production files it was opened from to the results of
// every analysis stage. It is the model of one analysis window; the stages
// are its methods and run, and are tested, without a window.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/controls.h"
#include "analysis/hprdocument.h"
#include "analysis/series.h"
#include "common/messagesink.h"
#include "harvest/hprdata.h"
#include "harvest/typedefs.h"
#include "platform/outsidecomponents.h"
#include "settings/installationstore.h"
#include "settings/settingsform.h"

namespace TypeDefs {
// Identity of one contract of the object, for the exports.
struct TIDReferences {
  std::string vo;
  std::string objUserID;
  std::string objName;
};
}  // namespace TypeDefs

namespace quorvik {

// What a workspace needs from the program around it.
struct TWorkspaceEnv {
  MessageSink* sink = nullptr;             // required
  InstallationStore* store = nullptr;      // required
  const TSettingsForm* settings = nullptr; // required: the installation's choices
  int referenceSystemCode = 1;             // 1 SWEREF 99 TM, 2 LKS92_Latvia, 3 ETRS89_Finland
  std::filesystem::path programFolder;     // where the processor's settings file lies
  StemCorrectionProcessor* processor = nullptr;  // absent: files are read without its results
  PriConverter* priConverter = nullptr;          // absent: pri files cannot be read
  AggregatedFileSplitter* splitter = nullptr;    // absent: aggregated files are read whole
  // The opening's waits (the retry of a load, the processor's output); tests make them instant.
  std::function<void(int milliseconds)> sleep;
};

class TChildForm {
 public:
  explicit TChildForm(TWorkspaceEnv env, TChildControls controls = {});

  // The file-open command: prepares and reads the selected files and presents the object.
  void OpenFiles(const std::vector<std::filesystem::path>& files);
  // A monitored object: reads the hpr files of root/object (with the age rule).
  void OpenMonitored(const std::filesystem::path& root, const std::string& object);

  // Reads every path in hprList, presents, then empties hprList.
  void ReadFiles();
  // Object-level facts of one loaded document.
  void ReadHpr(const HprDocument& doc);
  // Accepts, corrects and projects the stems of one loaded document.
  void ReadStems(const HprDocument& doc);
  // Runs the analysis stages on the accepted stems, in order, under one guard.
  void PresentHpr();

  // Called before each presentation stage with its name; for progress and
  // for tests. A stage is skipped when it does not apply.
  std::function<void(const std::string& stage)> onStage;

  // ---- the workspace fields ----
  std::vector<std::filesystem::path> hprList;
  std::filesystem::path hprPath;  // folder of the first file; exports write there
  std::int64_t FileSize = 0;
  float FileSizeMb = 0;
  typedefsReadHpr::THprData hprData;
  std::vector<TypeDefs::TStem> stems;
  std::unordered_map<std::int64_t, bool> stemKeyDict;
  std::unordered_map<int, int> FSspIndexDict;  // species group key -> species class 1..5
  std::vector<int> newCoords;
  int firstCoordsIndex = -1;
  double lat = 0;
  std::vector<std::string> voStrList;  // contract numbers, no duplicates
  std::vector<TypeDefs::TIDReferences> machObjVo;
  std::string datumStr;
  std::chrono::year_month_day startDate{};
  std::string Manufacturer;
  bool dasa140 = false;
  bool Kestrom = false;
  std::array<int, 18> stamInfoIndex{};
  std::string volEnhetStr;
  int minX = 10000000, maxX = 0, minY = 10000000, maxY = 0;
  int gridSize = 13;
  double squareArea = 0.0169;
  int SWEREF99 = -1;
  bool kranvinkel = false;
  bool calcRemaining = false;
  bool DistanceError = false;
  int totStemCount = 0, totFelled = 0, totJoined = 0, totMissingCoords = 0, totAssignedCoords = 0,
      totDubletter = 0, totDbhCorrected = 0, totDasa140mth = 0, totKranvMiss = 0, totDbhFel = 0,
      totDbhFelDiff = 0, totDbhCorrectedDiff = 0;
  int defaultStemDist = 12, defaultMinGroupDist = 7, defaultMaxGroupDist = 20, defaultDelstracka = 50,
      defaultTathetMeter = 500, defaultOvrePercentil = 100, defaultNedrePercentil = 0, defaultKranvSvTrsl = 30,
      defaultKranvMSvTrsl = 50;
  double stickvagsbredd = 4.3;
  std::string defaultKvadratStorlek;

  // The controls the stages read and the texts they write.
  TChildControls controls;
  TChildTexts texts;
  // The controls that need the stem-correction results are enabled only with them.
  bool kestromControlsEnabled = false;
  std::vector<std::string> mapLayerChoices;  // ComboKartlager's items

  // The map and chart layers the stages fill.
  TSeriesSet series;

  // ---- fields of the later stages: each stage keeps its own section ----

  // ==== stem preparation (readstems.cpp, skrivlogg.cpp) ====
  // Fills short gaps in the positions of all stems; returns how many were given one.
  int AssignMissingStemCoord();

  // ==== machine direction and crane positions (machinedirection.cpp) ====
  // Headings for the stems positioned by the last document.
  void EstimateMachineDirection();
  // Gives the last working spots a heading (last document of an opening).
  void FinishMachineDirection();

  // ==== area grid (areagrid.cpp) ====
  // Creates the grid, or grows it and bins the stems listed in newCoords.
  void BuildAreaGrid();


  // Every message shown during the opening and the presentation, in order.
  std::vector<std::string> messages;
  // Every file whose stems were read, in reading order (hprList is emptied by ReadFiles).
  std::vector<std::filesystem::path> readFiles;
  // The files that were selected but could not be read, with the reason.
  std::vector<std::string> unreadFiles;

  // The reference system of the stems' grid coordinates.
  std::string referenceSystem() const;
  const TWorkspaceEnv& env() const { return env_; }
  // The localised text of the first volume unit ("m3fub", "m3sub", "m3").
  static std::string volumeUnitFub();

 private:
  void initialise();
  void showMessage(const std::string& text);
  void sleepFor(int milliseconds) const;
  void setVolEnhetStr();
  void findKestromHeader(const HprDocument& doc);
  bool loadWithRetry(const std::filesystem::path& path, HprDocument& doc);
  // Reads one loaded document of the opening; false when DistanceError ends the opening.
  bool readDocument(const HprDocument& doc, const std::filesystem::path& path);
  std::vector<std::filesystem::path> processWithKestrom(const std::vector<std::filesystem::path>& files);
  bool processOne(std::filesystem::path& file);
  void logLine(const std::string& line);

  // The presentation stages.
  void SkrivLogg();
  void StamRedov();
  void Kranposition();
  void UpdateArea();
  void RitaStickvagar();
  void ZeroAreaSwitch();
  void UrvalAvverkade();
  void SettingsUI1();
  void SettingsUI2();

  TWorkspaceEnv env_;
};

}  // namespace quorvik
