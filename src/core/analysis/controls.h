#pragma once
// The analysis window's controls that the stages read, as plain values under
// their control names, and the texts the stages write. The desktop window
// binds its widgets to these; the command line sets them by name.
#include <optional>
#include <string>
#include <string_view>

namespace quorvik {

// The follow-up tab's controls.
struct TSelectionControls {
  // The selection rule: one radio group.
  bool rbAllaTrad = true;       // all trees
  bool rbKranvinkel = false;    // crane angle within ± edKranvinkel
  bool rbBioflagga = false;     // fuel adaptation
  bool rbKranOchBio = false;    // crane angle and fuel adaptation
  bool rbKranEllerBio = false;  // crane angle or fuel adaptation
  std::string edKranvinkel = "30";  // crane-angle limit, degrees, two characters
  int radiogrpKranVinkelTyp = 0;    // 0 the angle at felling, 1 at the last cut
  // The comparison table ("Sammanställning").
  bool RbEnligtUrval = true;    // the second block: the selection ...
  bool RbAterstoden = false;    // ... or the rest of the harvest
  bool RbForeAvverkn = true;    // the first block: the stand before the harvest ...
  bool RbAllaAvverkade = false; // ... or the whole harvest
  bool CbPerHektar = false;
  bool CbAnvBerAreal = true;        // use the calculated area ...
  std::string lblEdErsBerAreal;     // ... or this one, ha
};

// The check boxes of the stem file's tab.
struct TStemTextColumns {
  bool cbInklTrsl = true;
  bool cbInklDbh = true;
  bool CBInklTid = true;
  bool CbInklKoord = true;
  bool cbInklBio = false;
  bool cbInklKranv = true;
  bool CbInklKranvKap = true;
  bool CBInklMaskinRiktn = true;
};

// The check boxes of the inventory file's tab.
struct TInventoryTextColumns {
  bool CbInklTrslInv = true;
  bool CbInklDbhInv = true;
  bool CbInklVolInv = true;
  bool CbInklHojdInv = true;
};

struct TChildControls {
  std::string edKvadratstorlek = "13";  // grid square side, m
  std::string ComboVolEnhet;            // volume unit; the language's m3fub text when empty
  std::string lblEdStickvagsbredd = "4.3";
  int TrackBar2 = 2;
  int ComboKartlager = 0;  // the map layer item

  // ==== stem preparation ====
  // Which position the maps and the area use: the machine's (default) or the crane tip's.
  bool rbMaskinKoord = true;
  bool rbKranKoord = false;
  int TrackBar1 = 5;  // radius of the help circles around the machine positions, m
  // A steadier machine track: once the object is read, machine positions that
  // jump by metres are replaced by the running median of the positions around
  // them and each working spot is moved onto its line of strip road, turns
  // kept (analysis/stems/tracksmoothing.h). Off: the positions as the machine
  // recorded them.
  bool cbUtjamnaPositioner = false;
  // ==== machine direction and crane positions ====
  // The machine-direction map: the selected machine point and its selector.
  int TrackBar3 = 0;
  int TrackBar3Max = 0;
  int UpDown1 = 0;  // follows TrackBar3
  int UpDown1Max = 0;
  // Which heading the map draws: recorded ("Riktning från hpr-data") or
  // calculated ("Beräknad riktning"); neither draws north.
  bool rbShowMachineDir = false;
  bool rbShowCalcMachineDir = true;
  // The crane view: the selected stem (index), the jump to the last stem,
  // the boom-angle-only switch and its heading choice.
  int UpDown2 = 0;
  bool cbAutoStamredov2 = false;
  bool cbEndastKranvinkel = false;
  bool rbShowMachineDir2 = false;      // "Maskiniktning från hpr-data"
  bool rbShowCalcMachineDir2 = true;   // "Beräknad maskinriktning"
  // ==== area grid ====
  // Group "Areal": filling of empty squares and reduction of edge squares.
  bool cbFyllTomma = true;                 // fill empty squares
  std::string lblEdMinNeighbours = "4";    // neighbours with stems needed for filling, 4..8
  std::string lblEdRaknaHela = "6";        // neighbours from which a filled square counts whole
  std::string lblEdBehandlaSomHela = "8";  // eighths from which a filled square counts as a neighbour
  bool cbReduceraAreal = true;             // reduce squares with stems at the stand edge
  std::string lblEdReduceraRuta = "6";     // a square keeps its full share above this many cells, 1..8
  std::string LblEdMStam;                  // mean-stem limit of seed-tree squares, m3; empty: by latitude
  std::string LblEdTallAndel = "0.5";      // least pine share of seed-tree squares
  // The unit of the key figures and figure layers: one radio group.
  bool rbSt = false;        // stems
  bool rbStHa = false;      // stems per hectare
  bool rbVol = false;       // volume in ComboVolEnhet's unit
  bool rbVolHa = false;     // volume per hectare
  bool rbM2Ha = true;       // basal area per hectare
  bool rbOH = false;        // dominant height
  bool RbSistaKap = false;  // mean top diameter at the last cut
  // Checks (or unchecks) the unit radio button `name` from "true"/"1" or
  // "false"/"0"; checking one clears the others. False for other names or values.
  bool setFigureUnit(std::string_view name, std::string_view value);
  // ==== calculation areas ====
  // TrackBar2 (above) sets the minimum area of a calculation area.
  bool CBHallIhop = false;     // "Håll ihop liknande ÖH": also merge neighbours within 1 m of dominant height
  bool CBBrytVidTrsl = false;  // hidden; no effect on the division
  bool CBAnvLaser = false;     // use the laser data in the prognosis
  bool CBAnvandEgenGy = false;       // use an own basal area before thinning ...
  std::string LblEdEgenGy = "30";    // ... of this many m2/ha (20..40)
  std::string LblEdAlder;            // stand age entered by the user, years
  // ==== removal description and site index ====
  // The strip-road window's half-width (degrees) of the density group; the
  // removal description writes the manufacturer's window into it.
  std::string LblEdKranvSvTrsl = "30";
  // ==== strip roads ====
  // Distances of the detection, m, whole numbers of at most two digits.
  std::string LblEdStamAvst = "12";      // largest distance between stems of one group
  std::string LblEdMinGruppAvst = "7";   // smallest distance between roads, at most 30
  std::string LblEdMaxGruppAvst = "20";  // largest distance between linked groups
  std::string edKranvinkelStickvagar = "30";  // crane-angle window of the new roads, ± degrees
  // Which stems make up the groups: one radio group.
  bool rbAllaKranvinklarSv = true;  // all stems
  bool rbKranvinkelSv = false;      // stems felled within the crane-angle window (new strip roads)
  bool RBBransleSv = false;         // fuel-adapted stems
  int TrackBarStickvagar = 0;       // the replay's group marker
  // ==== strip road density ====
  // Edits of one to three digits (LblEdKranvSvTrsl above is the strip road
  // trees' boom-angle limit G).
  std::string LblEdDelstracka = "50";      // length of a density stretch, m
  std::string LblEdTathetMeter = "500";    // density per this many metres of strip road
  std::string LblEdOvrePercentil = "100";  // upper percentile of the trimmed mean, %
  std::string LblEdNedrePercentil = "0";   // lower percentile, %
  std::string LblEdKranvMSvTrsl = "50";    // boom angle beyond which a tree stood between the roads, degrees
  bool CBBransleSv = false;  // strip road trees are the fuel-adapted stems instead
  // Which density the map shows: one radio group.
  bool RBTathetGy = true;   // basal area
  bool RBTathetSt = false;  // stems
  std::string LblEdLasUppTathet;  // the access edit of the advanced settings
  // ==== key figures ====
  // The panel shows the removal ("uttag") or the remaining stand ("kvar"): one radio group.
  bool RBUttag = true;
  bool RBKvar = false;
  // All calculation areas: weighed together, or the separate prognosis of the whole object.
  bool RBVagSamman = true;
  bool RBSepPrognos = false;
  bool CBTrslAndel = false;          // species columns as shares
  bool CBStamantalFunktion = false;  // stem count and mean stem by function (remaining stand)
  bool CBHansynTabell = false;       // the table shows the retention objects instead
  bool CBHansynTabellHa = true;      // ... per hectare of the harvested area
  // ==== harvested-tree selection and summaries ====
  // Set by their own names (rbAllaTrad, edKranvinkel, RbEnligtUrval, ...).
  TSelectionControls selection;

  // Sets one control from its text; false when the name is unknown or the
  // value does not fit the control (the message says which).
  bool set(std::string_view name, std::string_view value, std::string& message);
};

// Texts the stages write into the window (labels, edits, caption, log).
struct TChildTexts {
  std::string Caption;
  std::string Memo1;  // the object log
  std::string LblEdShpName = "test";
  std::string lblEdHprName;
  std::string LblEdFsName;
  std::string volumeAxisTitle;
  int stemNumberMax = 0;  // the stem-number selector's maximum
};

}  // namespace quorvik

namespace quorvik::tathet {

// The edits of the strip road density (LblEdDelstracka, LblEdTathetMeter,
// the percentiles, LblEdKranvMSvTrsl): setting one by name checks its
// text, and the density stage reads its value.
//
// The value of a density edit: one to three digits. Anything else (empty,
// a sign, a decimal point, more digits) is no value.
std::optional<int> editValue(std::string_view text);
// Sets a density edit's text when it is empty or a value; false otherwise.
bool setEdit(std::string& edit, std::string_view text);

}  // namespace quorvik::tathet
