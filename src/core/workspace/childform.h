#pragma once
// The object workspace: the model of one analysis window, for one
// harvesting object. It holds
//   - the object as read: the production files, the stems, the contracts'
//     facts and the object's extent (the opening: opening.cpp, stemhandlers.cpp);
//   - the stage records: each analysis stage's own state (analysis/), and
//     the window's controls and texts the stages read and write;
//   - the window's handlers, named after the buttons and edits they serve:
//     each hands a stage (analysis/) or an export (export/) its record and
//     inputs, runs it, and tells the user what came of it.
// What is computed is computed by the stages and the exports; the workspace
// runs them in order. All of it runs, and is tested, without a window.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/area/areagrid.h"
#include "analysis/calcareas/calcareas.h"
#include "analysis/controls.h"
#include "analysis/functions/classfunctions.h"
#include "analysis/inventory/inventorytables.h"
#include "analysis/maplayers.h"
#include "analysis/selection/selection.h"
#include "analysis/stems/gnssquality.h"
#include "analysis/stems/machinedirection.h"
#include "analysis/stems/readstems.h"
#include "analysis/stems/tracksmoothing.h"
#include "harvest/hprdocument.h"
#include "analysis/panel/presentcalcarea.h"
#include "analysis/prognosis/prognosistypes.h"
#include "layers/maplayerfiles.h"
#include "layers/series.h"
#include "analysis/striproads/stickvagar.h"
#include "analysis/striproads/tathet.h"
#include "layers/stringgrid.h"
#include "common/messagesink.h"
#include "export/exportresults.h"
#include "harvest/hprdata.h"
#include "harvest/outsidecomponents.h"
#include "harvest/typedefs.h"
#include "settings/installationstore.h"
#include "settings/settingsform.h"
#include "settings/tinst.h"
#include "settings/windowsettings.h"

namespace quorvik {

// What a workspace needs from the program around it.
struct TWorkspaceEnv {
  MessageSink* sink = nullptr;             // required
  InstallationStore* store = nullptr;      // required
  const TSettingsForm* settings = nullptr; // required: the installation's choices
  const TypeDefs::TInst* inst = nullptr;   // the settings document's rules; defaults when absent
  int referenceSystemCode = 1;             // 1 SWEREF 99 TM, 2 LKS92_Latvia, 3 ETRS89_Finland
  std::filesystem::path programFolder;     // where the processor's settings file lies
  StemCorrectionProcessor* processor = nullptr;  // absent: files are read without its results
  PriConverter* priConverter = nullptr;          // absent: pri files cannot be read
  AggregatedFileSplitter* splitter = nullptr;    // absent: aggregated files are read whole
  // The window's choices start from the store (the desktop program); the
  // command line starts from the controls it was given.
  bool storedWindowSettings = false;
  // The opening's waits (the retry of a load, the processor's output); tests
  // make them instant. The wait for the processor's output is also waited on
  // the opening's workers: it must be safe to call from several threads.
  std::function<void(int milliseconds)> sleep;
  // Threads the files are processed and loaded on; 0: as many as the
  // machine has cores (or QUORVIK_READING_THREADS); 1: one file after the other.
  int readingThreads = 0;
};

class TChildForm {
 public:
  // Throws std::invalid_argument when a required part of env is missing.
  explicit TChildForm(TWorkspaceEnv env, TChildControls controls = {});

  // The window closes: writes the installation settings of a closing
  // analysis window (the settings window's choices and this window's map
  // layer, figure choice and strip road width). A store that cannot be
  // written shows the error; nothing else is lost.
  void FormDestroy();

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
  std::unordered_map<int, int> FSspIndexDict;  // species group key -> species class 1..5
  std::vector<std::string> speciesGroupsWarned;  // the opening's messages of misnamed species groups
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
  int SWEREF99 = -1;
  bool kranvinkel = false;
  bool calcRemaining = false;
  bool DistanceError = false;
  // What the steadier track (cbUtjamnaPositioner) did; unset when it was not chosen.
  std::optional<TTrackSmoothing> trackSmoothing;
  int defaultStemDist = 12, defaultMinGroupDist = 7, defaultMaxGroupDist = 20, defaultDelstracka = 50,
      defaultTathetMeter = 500, defaultOvrePercentil = 100, defaultNedrePercentil = 0, defaultKranvSvTrsl = 30,
      defaultKranvMSvTrsl = 50;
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

  // ==== stem preparation (stemhandlers.cpp) ====
  // Fills short gaps in the positions of all stems; returns how many were given one.
  int AssignMissingStemCoord();
  // The stem keys seen, the stem codes counted, the counts of the last
  // document and of all documents, the stems given a position across a gap.
  TStemReadState stemRead;
  // The controls that need boom angles (crane-coordinate choice, boom-angle
  // selections, boom-angle edits for strip roads) are enabled only with them.
  bool kranvinkelControlsEnabled = false;

  // ==== machine direction and crane positions (machinedirectionhandlers.cpp) ====
  // Headings for the stems positioned by the last document.
  void EstimateMachineDirection();
  // Gives the last working spots a heading (last document of an opening).
  void FinishMachineDirection();
  // Where the tree of stem `index` stood: the crane tip from the machine
  // position, the heading and the boom; marks the stem as the last one ready.
  void CranePosition(int index);
  // The coordinate choice (rbMaskinKoord / rbKranKoord) changed to crane
  // coordinates (true) or machine coordinates: the extent and the stem layers
  // are redrawn from the chosen positions, the area grid is rebuilt and the
  // area shares rerun.
  void rbKranKoordClick(bool craneCoordinates);
  // The machine-direction map ("Karta med kranposition"): the selected
  // machine point, its selector and the heading choice redraw the map.
  void TrackBar3Change(int position);
  void UpDown1Click(int position);
  void rbShowMachineDirClick(bool recorded);
  // The crane view ("Kranposition"): its stem selector (stem index), the
  // heading choice, the two switches and Enter in its table, with the text
  // typed into the table's value cell of row 1 (a stem number).
  void UpDown2Click(int position);
  void rbShowMachineDir2Click(bool recorded);
  void cbEndastKranvinkelClick(bool checked);
  void cbAutoStamredov2Click(bool checked);
  void sgMaskinKoordKeyPress(const std::string& text);
  // The machine-point selectors' maxima := number of machine points - 1.
  void SetMachinePosMaxima();
  // The steadier track (cbUtjamnaPositioner), once every document is read:
  // the machine positions pooled by working spot and smoothed along the
  // drive, the crane tips placed from them, the stem layers and the extent
  // redrawn and the area grid emptied for binning anew.
  void SmoothMachineTrack();

  // The working spots, the views' tables and the crane chart's axes.
  TMachineDirectionState machineDir;
  int lastReady = -1;  // last stem whose crane position is computed

  // ==== position quality (stemhandlers.cpp) ====
  // The figures of every file read and of the object, unless they were taken
  // before the machine track was smoothed (they tell the receiver's own
  // positions); a doubtful or poor object verdict is said once per object.
  void UpdateGnssQuality();
  // Notes that a file's stems start here: before its stems are read.
  void noteGnssFile(const std::filesystem::path& file);
  TGnssState gnss;

  // ==== area grid (areahandlers.cpp) ====
  // Creates the grid, or grows it and bins the stems listed in newCoords.
  void BuildAreaGrid();
  // Resets every square and empties the grid (before a rebuild with a new
  // square size or position choice).
  void ResetAreaGrid();
  // The area settings' handlers, each with the control's new text: the
  // square size and the two seed-tree limits act on Enter, the neighbour
  // counts on every change; a click on cbFyllTomma or cbReduceraAreal reruns
  // the area shares with the check boxes as they are.
  void edKvadratstorlekKeyPress(const std::string& text);
  void cbFyllTommaClick();
  void lblEdMinNeighboursChange(const std::string& text);
  void lblEdRaknaHelaChange(const std::string& text);
  void lblEdBehandlaSomHelaChange(const std::string& text);
  void lblEdReduceraRutaChange(const std::string& text);
  void LblEdMStamKeyPress(const std::string& text);
  void LblEdTallAndelKeyPress(const std::string& text);
  // The totals of the grid: harvested area and removal in the chosen unit
  // (keyfigures.cpp). Runs after every area update.
  void UpdateKeyFigures();
  // Calculation areas and their prognosis; runs after the area update when
  // the stem-correction results are present.
  void ClusterPrognosis();

  // The squares and their placement: the square size (read from
  // edKvadratstorlek), the origin (easting and northing of square [0][0]'s
  // lower-left corner) and the square area derived from the size.
  TAreaGrid areaGrid;
  TAreaGridState areaGridState;    // up to where stems fit without growing the grid
  int xKey = 0, yKey = 0;          // square of the stem binned last (the current stem)
  double totAreal = 0;             // harvested area, ha, to 0.01
  // Key-figure labels: total area ("1.69 ha") and total removal in the chosen unit.
  std::string lblAreal;
  std::string lblUttag;
  // The key figures' area choice: the calculated area, or the user's own
  // area when no area could be calculated.
  bool CBBeraknadAreal = true;
  bool CBBeraknadArealEnabled = true;
  bool LblEdEgenArealEnabled = false;  // the own-area edit and its "ha" label


  // ==== calculation areas (calcareahandlers.cpp) ====
  // The handlers of the calculation-area controls. TrackBar2Change takes the
  // track bar's new position (0..5: minimum area 0.5 + 0.1 x position, ha);
  // CBAnvLaserClick serves the clicks on CBHallIhop, CBBrytVidTrsl and
  // CBAnvLaser (the check boxes hold their new state); the key presses are
  // Enter in the edit with its text.
  void TrackBar2Change(int position);
  void CBAnvLaserClick();
  void CBAnvandEgenGyClick();
  void LblEdEgenGyKeyPress(const std::string& text);
  void LblEdAlderKeyPress(const std::string& text);
  // Merges the calculation areas of cluster `clusterIndex` with their best
  // neighbours until every area is large enough (step of ClusterPrognosis).
  void ReduceSubAreas(int clusterIndex);
  // Appends the summary cluster and gives every calculation area its mean
  // dominant height and centre (step of ClusterPrognosis).
  void SummariseSubAreas();
  // The calculation-area layer SerPrognos.
  void DrawCalcAreaLayer();

  // The clusters, the summary cluster last (when any cluster qualifies).
  std::vector<TypeDefs::TCluster> clusters;
  // The minimum area of a calculation area (0.5 + 0.1 x TrackBar2's
  // position, ha) and the number of calculation areas.
  TCalcAreaState calcAreas{minSubClusterAreaOf(controls.TrackBar2), 0, false, {}};
  bool uttBeskrivningar = false;  // some cluster qualifies for a removal description
  bool kvarPrognoser = false;     // some cluster qualifies for a prognosis
  // The calculation areas selected on the map: (cluster index, area index).
  std::vector<std::pair<int, int>> valdaYtorArr;
  // The calculation area of the current stem's square; -1 when none.
  int currentCluster = -1, currentSubCluster = -1;
  // Laser-scanned forest data (filled by the laser loader); empty: none loaded.
  std::vector<TypeDefs::TFsGridData> laserGrid;
  // Set while the window changes its own controls: the division handlers then do nothing.
  bool ignore = false;

 private:
  // The rules of the settings document, or the default document's rules when none is given.
  const TypeDefs::TInst& analysisRules() const;
  // ClusterPrognosis with its failure reported as the area update reports
  // it, then the panel.
  void runClusterPrognosis();
  // UpdateArea without the panel: the presentation shows the panel once,
  // after its last stage.
  void recomputeArea();
  // The prognosis of the remaining stand of every area of the clusters with
  // kvarPrognos (prognosisrun.cpp).
  void PrognoseRemainingStand();
  // Refreshes the template verdicts and the template and thinning-grade
  // layers (templateverdict.cpp).
  void RefreshTemplateVerdicts();
  // Attaches the laser cells to the calculation areas of clusters with a prognosis.
  void AttachLaserCells();

 public:

  // ==== removal description and site index (removal*.cpp, siteindex*.cpp) ====
  // The removal of every calculation area and of the summary area; sets
  // every positioned stem's cluster and calculation area.
  void DescribeRemoval();
  // Age and site index of every described calculation area, then the site-index layer.
  void EstimateSiteIndex();
  // The age of calculation area `a` from the site index S of curve `letter`
  // and its dominant height.
  void AgeFromSiteIndex(TypeDefs::TSubCluster& a, char letter, double S);
  // The site index of a calculation area from its age and dominant height.
  void SiteIndexFromAge(int clusterIndex, int areaIndex);
  // The site index of every square and the layers SerSI and SerRutaSIText.
  void DrawSiteIndexLayer();
  // The Norwegian site-class name for Norwegian users ("G14"); empty otherwise.
  std::string NorwegianSiteClass(int siteIndex, const std::string& letter) const;

  // The labels of the strip-road window, written with the boom angles.
  std::string Label46;
  std::string Label47;
  int Label47Width = 0;


  // ==== strip roads (analysis/striproads/stickvagar.cpp; handlers in striproadhandlers.cpp) ====
  // Strip road detection (RitaStickvagar) rebuilds the stem groups, their
  // links, the segment list (layer serStickvagar), the total length and the
  // two result texts from the current stems and settings.
  // PresentHpr's stage: detects the roads when LblStickvagsareal is still
  // empty and all stems are chosen; with another choice, all stems are chosen
  // instead and nothing is detected.
  void PresentStripRoads();
  // For a prognosis that needs the density along the roads: detects the roads
  // and then the density when all stems are chosen (true); otherwise chooses
  // all stems and does nothing else (false).
  bool detectStripRoadsOnDemand();
  void stripRoadSettingChanged();
  // The strip road tab's Enter handlers, each with the edit's text: an empty
  // edit gets its default back, the value is brought within its limits, and
  // the detection is rerun.
  void LblEdStamAvstKeyPress(const std::string& text);
  void LblEdMinGruppAvstKeyPress(const std::string& text);
  void LblEdMaxGruppAvstKeyPress(const std::string& text);
  void edKranvinkelStickvagarKeyPress(const std::string& text);
  void lblEdStickvagsbreddKeyPress(const std::string& text);
  // Reads the width into stickvagsbredd and sets the strip road map's pens.
  void applyStickvagsbredd();
  // The three stem choices take effect from the next detection.
  void rbAllaKranvinklarSvClick() {}
  // Replays the detection up to group marker `position`.
  void TrackBarStickvagarChange(int position);
  // The settings of a run as the edits hold them, each brought within its
  // limits and written back in that form.
  TStripRoadSettings readStripRoadSettings();
  // The number of counted links (entries of the segment list).
  int stripRoadSegmentCount() const;

  // The groups, links, results and tab state of the strip road stage.
  TStripRoadState stripRoads;
  // Call points of the density along strip roads: its stage after an
  // on-demand detection, and switching its display off before a replay.
  void stripRoadDensityAfterDetection();
  void stripRoadDensityDisplayOff();

  // ==== strip road density (analysis/striproads/tathet.cpp; handlers in striproadhandlers.cpp) ====
  // The stand density along the strip roads: classes every positioned stem of
  // a described cluster as a strip road tree or a tree between the roads,
  // walks a stretch of road from every stop, and gives every calculation area
  // the trimmed mean of its stretches (tathetGy, tathetSt, kv30, the species
  // mixes) and the four density layers. Shows a message and computes nothing
  // when the object has no calculation area.
  void BeraknaTathet();
  // Its triggers: the button, a click on CBBransleSv (the check box holds its
  // new state) and Enter in the six edits with the edit's text. An empty edit
  // gets its default back; a lower percentile above the upper one, and an
  // upper one below the lower, get theirs.
  void BtnBerTathetClick();
  void CBBransleSvClick();
  void LblEdDelstrackaKeyPress(const std::string& text);
  void LblEdTathetMeterKeyPress(const std::string& text);
  void LblEdOvrePercentilKeyPress(const std::string& text);
  void LblEdNedrePercentilKeyPress(const std::string& text);
  void LblEdKranvSvTrslKeyPress(const std::string& text);
  void LblEdKranvMSvTrslKeyPress(const std::string& text);
  // Which density the map shows: basal area or stems (only while the density panel is shown).
  void RBTathetGyClick();
  void RBTathetStClick();
  // Every key release in the access edit: the advanced strip road settings
  // (PnlSvInst) and the density settings (PnlTathet) show while it holds the
  // access code, and hide for any other text.
  void LblEdLasUppTathetKeyUp(const std::string& text);
  // Whether any density layer holds items.
  bool densityResultsExist() const;
  // The density panel's visibility and the boom-angle hints.
  TDensityState density;

  // ==== prognosis and template verdict (prognosis*.cpp, templateverdict*.cpp) ====
  // The verdict of the thinning template for one calculation area whose
  // prognosis succeeded: schedule, species part, height interval, colour band
  // of the remaining stand and grade class.
  void TemplateVerdict(int clusterIndex, int areaIndex);
  // The verdicts of every successful area, then the template layer SerGmall.
  void DrawTemplateLayer();
  // The thinning-grade layer SerGallringsstyrka from the verdicts.
  void DrawGradeLayer();
  // The template chart ChartGmall for one shown calculation area whose
  // prognosis succeeded; `state` belongs to the key-figure panel's refresh.
  void DrawTemplateChart(int clusterIndex, int areaIndex, TTemplateChartState& state);
  // The tag of CBAnvLaser: set by the prognosis when the laser data looks outdated.
  bool CBAnvLaserTag = false;
  TTemplateChart ChartGmall;
  RGB LblPrognosBeskr2Colour{255, 255, 255};  // the prognosis label's colour

  // ==== exports (exportcommand.cpp, shapehandlers.cpp, textexportcommand.cpp) ====
  // What the exports write, gathered from the workspace; the export time
  // from exportClock.
  TExportResults exportResults() const;
  // The export tab's button: writes the Forestand document (N.xml), the OGI
  // document (N.ogi) and the calculation-area outlines (N_WKT.csv) into the
  // folder outputRoot/N, N being LblEdFsName cleaned of path separators and
  // "..". Returns the paths written. A file that cannot be written is
  // reported through the sink, naming it and the reason; the files written
  // before it stay.
  std::vector<std::filesystem::path> BitBtnExporteraForestandClick(const std::filesystem::path& outputRoot);
  // The Forestand document of the object: the squares' smoothed figures and
  // the whole object's prognosis first, then the removal and, when the
  // prognosis sum succeeds, the remaining stand and the stand before.
  std::string buildForestandDocument();
  // The smoothed per-hectare figures (utj*) of every harvested grid square.
  void smoothSquareFigures();
  // Sums the successful prognoses into the summary area; whether the
  // prognosis states are exported.
  bool sumWholeObjectPrognosis();
  // The OGI document of the object (the whole object's prognosis summed
  // first); writes D/N_WKT.csv on the way.
  std::string buildOgiDocument(const std::filesystem::path& D, const std::string& N);
  double arealPrognosValda = 0;  // area of all areas with a successful prognosis, ha
  std::string Memo2;  // the export tab's memo: empty until the first export writes its log
  // The clock of the export's dates; the system clock when not set.
  std::function<std::chrono::system_clock::time_point()> exportClock;

  // ==== shapefile exports (shapehandlers.cpp) ====
  // What one shapefile export did: whether its files were written and where
  // (basePath: the folder and name the extensions .shp, .shx, .dbf and .prj
  // are added to), or which file could not be created and why.
  struct TShapeExportResult {
    bool written = false;
    std::filesystem::path basePath;
    std::string failure;  // empty when written, or when there was nothing to export
  };
  // The export tab's "Exportera": the calculation areas as one square polygon
  // per harvested square, into outputRoot/N/N.* with N = LblEdShpName (made
  // "test" when empty) cleaned of path separators and "..". The window passes
  // hprPath, the command line its export folder. Without prognoses, or when
  // the files cannot be created or written, it shows the message and leaves
  // no file under a final name; the failure names the file and the reason.
  TShapeExportResult BtnExporteraPrognosdataClick(const std::filesystem::path& outputRoot);
  // The strip road tab's "Exportera stickvägar": one line per strip road
  // segment into outputRoot/stickvagar_alla (all stems chosen) or
  // outputRoot/stickvagar_nya; shows "Klar!" when done. Failures as above.
  TShapeExportResult BtnExporteraSvClick(const std::filesystem::path& outputRoot);
  bool Label35Visible = false;  // the export tab's "Klar!" label

  // ==== text exports (textexportcommand.cpp) ====
  // The three "Exportera" buttons of the text-file tabs: the stem file
  // (hprPath + lblEdHprName + ".txt"), the inventory file (invPath +
  // LblEdInvTextName + ".txt") and the log file (hprPath +
  // LblEdStockDataTextName + ".txt"). `folder` replaces the default folder
  // (the command line's export folder). An empty name edit becomes "test".
  // Returns the path written, or an empty path after showing the failure.
  std::filesystem::path btnExporteraHprClick(const std::filesystem::path& folder = {});
  std::filesystem::path BtnExporteraInvClick(const std::filesystem::path& folder = {});
  std::filesystem::path BtnExporteraStockDataClick(const std::filesystem::path& folder = {});
  TStemTextColumns stemTextColumns;
  TInventoryTextColumns inventoryTextColumns;
  std::string LblEdInvTextName = "test";
  std::string LblEdStockDataTextName = "test";
  // The tabs' "Klar!" labels.
  bool Label17Visible = false, Label22Visible = false, Label49Visible = false;

  // ==== key figures (keyfigurehandlers.cpp) ====
  // Shows calculation area q of cluster r in the key-figure panel; the
  // summary cluster (the last entry of clusters) with q = 0 shows all
  // calculation areas. With several areas in valdaYtorArr they are shown together.
  void PresentCalcArea(int r, int q);
  // The panel PresentCalcArea would show for (r, q), the areas `picked` and
  // the controls `c`, computed without showing it (the workspace is unchanged).
  TKeyFigurePanel keyFigurePanel(int r, int q, const std::vector<std::pair<int, int>>& picked,
                                 const TChildControls& c) const;
  // A click on a calculation-area marker of the map, with the marker's label
  // ("3.0002"): the left button picks that area, the right one adds it to the
  // pick; picking every area shows them all together.
  void SerPrognosClick(const std::string& label, bool rightButton);
  // A click on item `index` of the layer (a map layer or the template
  // chart's arrows): when the layer takes calculation-area clicks and the
  // item's label names an area, SerPrognosClick with that label. Returns
  // whether the click picked an area.
  bool CalcAreaMarkerClick(TLayerKey series, std::size_t index, bool rightButton);
  // "Summa alla beräkningsytor": all calculation areas.
  void BtnTotPrognosClick();
  // The panel after an opening or a recomputation of the calculation areas:
  // the stored selection (valdaYtorArr, without the areas a new division took
  // away), or all calculation areas when nothing is selected. Without any
  // calculation area the panel is emptied.
  void PresentSelection();
  // Fills SGNyckeltalTrsl from the panel's strings and the three table check
  // boxes (CBHansynTabell, CBTrslAndel, CBHansynTabellHa hold their new state).
  void CBHansynTabellClick();
  // Shows the stored selection again: after a recomputation of the
  // calculation areas or their prognosis, and after a change of the view,
  // unit, volume unit, weighing or own basal area. Nothing while no area was shown.
  void RefreshKeyFigures();
  // RBUttag / RBKvar clicked (the controls hold the new state).
  void RBUttagClick();
  // The area shown last (RBUttagTag, RBKvarTag), what the panel shows
  // (keyPanel), its grid (SGNyckeltalTrsl) and its check boxes' state.
  TKeyFigureState keyFigures;

  // ==== the map tab: figure layers, running removal, area labels, layer choice (maptabhandlers.cpp) ====
  // The actual and smoothed figure of every harvested square (SerFaktiskaSiffror, SerUtjamnadeSiffror).
  void DrawFigureLayers();
  // The (2f + 1) x (2f + 1) window of squares around square (i, j) as the
  // layer serBerUnderlag; its area in ha, and its text in `text` when given.
  double RunningRemoval(int i, int j, int f, std::string* text = nullptr);
  // The text layers of the calculation areas and LblPrognosAktuell; then the
  // shown area becomes the selection when none is selected, and the
  // key-figure panel is shown again (unless `refreshPanel` is false).
  void LabelCalculationAreas(bool refreshPanel = true);
  // The stem layer (serAreal) and the help circles (serArealTransp) at the chosen positions.
  void DrawStemLayers();
  // A unit radio button checked ("rbSt", "rbStHa", "rbVol", "rbVolHa",
  // "rbM2Ha", "rbOH", "RbSistaKap"): the key figures, the figure layers, the
  // area labels and the panel follow.
  void FigureUnitClick(std::string_view name);
  // The map-layer selector and the boxes that move it.
  void ComboKartlagerChange(int item);
  void CBVisaBerakningsytorClick(bool checked);
  void CBVisaGallringsstyrkaClick(bool checked);
  void CBVisaSIClick(bool checked);
  void CBVisaLaserClick(bool checked);
  // The help circles' radius, m.
  void TrackBar1Change(int position);
  // Every key release in LblEdLasUpp: the hidden settings groups are shown
  // while it holds the access code.
  void LblEdLasUppKeyUp(const std::string& text);
  // Switches the map's layers on and off from the boxes and the selector.
  void ApplyMapLayers();
  TMapLayerControls mapLayers;
  std::string lblLopandeUttag;            // the running removal around the current stem
  std::string LblPrognosAktuell = "---";  // the figure of the current stem's calculation area
  std::string LblPrognosTotal = "---";
  bool advancedSettingsVisible = false;   // GroupBox3, 4, 6, 7 and Panel12
  std::string LblEdLasUpp;
  // The map layers from files: the map image under the maps and the object
  // boundaries (series serObjektsgrans0, 1, ...). Each returns whether it
  // loaded; a failure shows its message and leaves what was loaded before.
  // `newFile`: chosen by the user now (a remembered image skips the checks
  // of the system and the coverage).
  bool LoadMapImage(const std::filesystem::path& path, bool newFile = true);
  bool LoadBoundaries(const std::filesystem::path& path);
  TMapImage mapIm;

  // ==== more map layers from files (filelayerhandlers.cpp, laserhandlers.cpp) ====
  // The folder of an object opened from the monitored folder: the paths of
  // its map image, boundaries and laser data are remembered there, and an
  // empty path given to their loaders reloads the remembered one. Empty:
  // nothing is remembered.
  std::filesystem::path layerFolder;
  // Laser data from a Forestand document (laserGrid): the laser check boxes
  // (CBVisaLaser, CBAnvLaser) are checked and enabled exactly when cells
  // were kept, and the calculation areas are divided again with them.
  // Returns whether cells were kept.
  bool LoadLaserData(const std::filesystem::path& path);
  // The laser button reads laser data only for SWEREF 99 TM objects; for
  // RT 90 it shows why and returns false.
  bool laserDataAllowed();
  // "Lägg till manuellt uppgångna stickvägar" with the files chosen in its
  // dialog: the strip road map's manual roads (series serManuellaStickvagar)
  // and their length label LblManSv replace those read before.
  void BtnStickvagarClick(const std::vector<std::filesystem::path>& files);
  // "Visa manuellt uppgångna stickvägar": shows or hides the manual roads and LblManSv.
  void CbVisaGPSStickvagarClick(bool checked);
  bool CbVisaGPSStickvagar = false, CbVisaGPSStickvagarEnabled = false;
  std::string LblManSv;
  bool LblManSvVisible = false;
  double manualRoadLength = 0;  // m
  // After an opening that presented stems: reloads the remembered boundaries, then the laser data.
  void reloadRememberedLayers();

  // ==== class functions, harvested-tree selection, inventory (followup.cpp) ====
  // The selection pass (the five selection buttons, radiogrpKranVinkelTyp,
  // the presentation's stage); ends with the comparison table.
  void UrvalAvverkade();
  // The comparison table (the four summary buttons, CbPerHektar).
  void UpdateSammanstallning();
  void RbEnligtUrvalClick() { UpdateSammanstallning(); }
  // Enter in edKranvinkel with its text: an empty edit gets "30"; the pass
  // runs unless all trees or fuel adaptation is chosen.
  void edKranvinkelKeyPress(const std::string& text);
  // The calculated-area check box (controls.selection.CbAnvBerAreal holds its new state).
  void CbAnvBerArealClick();
  // Enter in the replacement area with its text.
  void lblEdErsBerArealKeyPress(const std::string& text);
  // The volume unit chosen in ComboVolEnhet: rebuilds the functions, reruns
  // the selection, the inventory tables and the comparison table.
  void ComboVolEnhetChange(const std::string& text);
  // The class functions' display; the volume function also reapplies the
  // functions to the inventory trees.
  void ShowVolumeFunction();
  void ShowHeightFunction();
  // The drag on a function chart (chart "chartVolymFunk" or "ChartHojdFunk"):
  // mouse down on point `pointIndex` of the chart's point series (-1
  // elsewhere), mouse up at value y in axis units.
  void chartVolymFunkMouseDown(const std::string& chart, int pointIndex);
  void chartVolymFunkMouseUp(const std::string& chart, double y);
  // The two "Återställ" buttons.
  void btnAterstallVolymerClick();
  void BtnAterstallHojderClick();
  // Volumes and heights of the inventory trees and the two inventory tables.
  void UpdateInventoryTables();
  // The inventory import with the files chosen in the dialog (an empty list:
  // the dialog was cancelled). A file that cannot be imported is reported
  // naming it and the variable; nothing of it is imported.
  void btnImportInvClick(const std::vector<std::filesystem::path>& files);
  // Another class picked for row `row` of the species matching list.
  void vleTrslMatchnSetEditText(std::size_t row, const std::string& className);
  // The first click into the matching list turns its group box white.
  void vleTrslMatchnClick() { inventory.gbTrslMatchnInstColour = {255, 255, 255}; }
  // The grids' pop-up menu: "Kopiera tabell" and "Kopiera markering" on the
  // grid the menu was opened on (nullptr: another control, nothing happens);
  // the text the clipboard gets.
  static std::string miKopieraTabellClick(const TTextGrid* grid);
  static std::string MiKopieraMarkeringClick(const TTextGrid* grid, std::size_t left, std::size_t top,
                                             std::size_t right, std::size_t bottom);

  TFunctionsState functions;  // medelvolArr, medelhojdArr, sgVolymAvverkade
  TSelectionState selection;  // SgUrvalAvverkade, sgSammanstallning
  TInventoryState inventory;  // invTrslArr, invTradArr, the inventory tables

  // Every message shown during the opening and the presentation, in order.
  std::vector<std::string> messages;
  // Every file whose stems were read, in reading order (hprList is emptied by ReadFiles).
  std::vector<std::filesystem::path> readFiles;
  // The files that were selected but could not be read, with the reason.
  std::vector<std::string> unreadFiles;
  // The files read without the stem-correction processor's results because
  // it failed on them, with the reason.
  std::vector<std::string> unprocessedFiles;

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
  bool loadWithRetry(const std::filesystem::path& path, HprDocument& doc);
  // After a first load failed: a second try a second later, else the file is unread.
  bool loadAgain(const std::filesystem::path& path, HprDocument& doc);
  // Reads a loaded document and notes it among the read files; false when the opening must stop.
  bool readLoaded(const HprDocument& doc, const std::filesystem::path& file);
  // Reads one loaded document of the opening; false when DistanceError ends the opening.
  bool readDocument(const HprDocument& doc, const std::filesystem::path& path);
  std::vector<std::filesystem::path> processWithKestrom(const std::vector<std::filesystem::path>& files);
  // The processor's parameters file in the program folder; empty without one.
  std::filesystem::path processorSettingsPath() const;
  bool processOne(std::filesystem::path& file);
  // Tells the processor's result and renames the processed file; false when it was not.
  // `waited`: the wait after the processing was waited already (on a worker).
  bool finishProcessing(std::filesystem::path& file, const ProcessResult& processed, bool waited = false);
  // Whether the object's files are processed and loaded side by side while
  // the ones before them are read (a processor that allows it, two threads
  // or more, no pri file, no file listed twice).
  bool sideBySide(const std::vector<std::filesystem::path>& files, unsigned threads) const;
  // The opening's processing and reading, side by side or one file after
  // the other; false when the opening stops (a file far from the others).
  bool processAndReadSideBySide(std::vector<std::filesystem::path>& files, unsigned threads);
  bool readInOrder(const std::vector<std::filesystem::path>& files, unsigned threads);
  // Messages said while held wait here, in order, until they are let out.
  std::optional<std::vector<std::string>> heldMessages_;
  void logLine(const std::string& line);

  // The presentation stages.
  void SkrivLogg();
  void StamRedov();
  void Kranposition();
  // The area shares, key figures and calculation areas, then the panel.
  void UpdateArea();
  void RitaStickvagar();
  TStripRoadInputs stripRoadInputs();
  TCranePositionInputs cranePositionInputs();
  TKeyFigureInputs keyFigureInputs() const;
  void ZeroAreaSwitch();
  void SettingsUI1();
  void SettingsUI2();

  TWorkspaceEnv env_;
};

}  // namespace quorvik
