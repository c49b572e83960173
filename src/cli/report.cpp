/*
 * Writes what the analysis window holds as the JSON report and as a short text summary. reportJson
 * starts one top-level object, and each write* helper writes one value after the key its caller
 * wrote, in a fixed order of sections. All helpers take the Writer subclass, so every number
 * passes its finiteness check and every text passes through cleanText. printSummary reads the same
 * window, for the terminal, and gives each calculation area's removal and remaining stand per
 * hectare.
 */
#include "report.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "common/cleantext.h"
#include "common/language.h"
#include "harvest/species.h"
#include "analysis/prognosis/prognosis.h"
#include "analysis/prognosis/templateverdict.h"
#include "analysis/stems/gnssquality.h"
#include "settings/settingsdocument.h"
#include "common/numtext.h"

namespace quorvik::cli {

namespace {

// The report's writer: a number that is not finite (which no input should
// give any more) is written as null, never left out: the report stays JSON.
class Writer : public rapidjson::PrettyWriter<rapidjson::StringBuffer> {
 public:
  using Base = rapidjson::PrettyWriter<rapidjson::StringBuffer>;
  using Base::Base;
  // Double is not virtual in rapidjson, so this override hides the base one only for calls made
  // through a Writer. Every helper here takes Writer&, so a NaN or an infinity becomes null
  // wherever the report writes it.
  bool Double(double d) { return std::isfinite(d) ? Base::Double(d) : Base::Null(); }
};

// Keys are fixed ASCII literals, so they skip the cleaning that str applies to texts.
void key(Writer& w, const char* k) { w.Key(k); }
// Every text of the report is UTF-8 without control characters but line breaks.
void str(Writer& w, const std::string& text) {
  const std::string s = cleanText(text, true);
  // Passes the length explicitly, so the writer does not have to find the end of the text itself.
  w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
}

// The object's identity and reading context: caption, contract numbers, files read and not read,
// manufacturer, the reference system's name and the language code in effect.
void writeObject(Writer& w, const TChildForm& f, const std::string& crs) {
  w.StartObject();
  key(w, "caption"), str(w, f.texts.Caption);
  key(w, "contractNumbers");
  w.StartArray();
  for (const auto& c : f.voStrList) str(w, c);
  w.EndArray();
  key(w, "datumStr"), str(w, f.datumStr);
  key(w, "files");
  w.StartArray();
  for (const auto& p : f.readFiles) str(w, p.string());
  w.EndArray();
  key(w, "Manufacturer"), str(w, f.Manufacturer);
  key(w, "dasa140"), w.Bool(f.dasa140);
  key(w, "Kestrom"), w.Bool(f.Kestrom);
  key(w, "crs"), str(w, crs);
  key(w, "languageCode"), w.Int(languageCode());
  key(w, "volEnhetStr"), str(w, f.volEnhetStr);
  key(w, "speciesClasses");
  w.StartObject();
  std::vector<std::pair<int, int>> sp(f.FSspIndexDict.begin(), f.FSspIndexDict.end());
  // Sorted by species key, so the report's order does not depend on the dictionary's iteration
  // order. JSON keys must be texts, so each number is written through to_string, for example "3":
  // 1.
  std::sort(sp.begin(), sp.end());
  for (auto [k, v] : sp) {
    std::string ks = std::to_string(k);
    w.Key(ks.c_str());
    w.Int(v);
  }
  w.EndObject();
  key(w, "unreadFiles");
  w.StartArray();
  for (const auto& u : f.unreadFiles) str(w, u);
  w.EndArray();
  // Files read without the stem-correction processor's results, and why.
  key(w, "unprocessedFiles");
  w.StartArray();
  for (const auto& u : f.unprocessedFiles) str(w, u);
  w.EndArray();
  w.EndObject();
}

// Counters from the reading, in a fixed order, followed by volume sums and the extent of the
// positions. "accepted" is the number of stems kept, not a counter of the reading.
void writeStems(Writer& w, const TChildForm& f) {
  w.StartObject();
  const std::pair<const char*, int> counters[] = {
      {"totStemCount", f.stemRead.totStemCount},       {"accepted", static_cast<int>(f.stems.size())},
      {"totFelled", f.stemRead.totFelled},             {"totDubletter", f.stemRead.totDubletter},
      {"totJoined", f.stemRead.totJoined},             {"totMissingCoords", f.stemRead.totMissingCoords},
      {"totAssignedCoords", f.stemRead.totAssignedCoords}, {"totDbhCorrected", f.stemRead.totDbhCorrected},
      {"totDbhFel", f.stemRead.totDbhFel},             {"totDasa140mth", f.stemRead.totDasa140mth},
      {"totKranvMiss", f.stemRead.totKranvMiss}};
  for (auto [name, value] : counters) key(w, name), w.Int(value);
  key(w, "kranvinkel"), w.Bool(f.kranvinkel);
  // Volume sums of the stems and of their logs (the log text file's columns).
  double m3sub = 0, m3sk = 0, logM3sob = 0, logM3sub = 0;
  size_t logs = 0;
  // The stem volumes and the log volumes are summed separately. `logs` counts the logs of every
  // stem together, so 10 stems of 4 logs give 40.
  for (const auto& s : f.stems) {
    m3sub += s.m3sub, m3sk += s.m3sk;
    for (const auto& l : s.log) logM3sob += l.m3sob, logM3sub += l.m3sub, ++logs;
  }
  key(w, "m3sub"), w.Double(m3sub);
  key(w, "m3sk"), w.Double(m3sk);
  key(w, "logs"), w.Uint64(logs);
  key(w, "logM3sob"), w.Double(logM3sob);
  key(w, "logM3sub"), w.Double(logM3sub);
  key(w, "extent");
  w.StartObject();
  key(w, "minX"), w.Int(f.minX);
  key(w, "maxX"), w.Int(f.maxX);
  key(w, "minY"), w.Int(f.minY);
  key(w, "maxY"), w.Int(f.maxY);
  w.EndObject();
  // Only when the steadier track was chosen (cbUtjamnaPositioner): how far
  // the recorded positions strayed, whether they were smoothed, and the
  // working spots moved onto their lines.
  if (f.trackSmoothing) {
    key(w, "smoothedTrack");
    w.StartObject();
    key(w, "scatter"), w.Double(f.trackSmoothing->scatter);
    key(w, "smoothed"), w.Bool(f.trackSmoothing->smoothed);
    key(w, "workingSpots"), w.Int(f.trackSmoothing->workingSpots);
    w.EndObject();
  }
  w.EndObject();
}

// A square with both stems and area counts in both totals, so the two figures need not add up to
// the number of squares.
void writeGrid(Writer& w, const TChildForm& f) {
  int withStems = 0, withArea = 0;
  for (const auto& sq : f.areaGrid.cells()) {
    if (sq.antal > 0) ++withStems;
    if (sq.area > 0) ++withArea;
  }
  w.StartObject();
  key(w, "gridSize"), w.Int(f.areaGrid.squareSize());
  key(w, "squareArea"), w.Double(f.areaGrid.squareArea());
  key(w, "rows"), w.Int(f.areaGrid.rows());
  key(w, "columns"), w.Int(f.areaGrid.cols());
  key(w, "areaMinX"), w.Int(f.areaGrid.originNorthing());
  key(w, "areaMinY"), w.Int(f.areaGrid.originEasting());
  key(w, "squaresWithStems"), w.Int(withStems);
  key(w, "squaresWithArea"), w.Int(withArea);
  key(w, "totAreal"), w.Double(f.totAreal);
  w.EndObject();
}

// The strip-road figures and the panel's texts, written as the window shows them.
void writeStripRoads(Writer& w, const TChildForm& f) {
  w.StartObject();
  key(w, "mode"), str(w, f.stripRoads.modeText);
  key(w, "stickvagslangd"), w.Double(f.stripRoads.stickvagslangd);
  key(w, "stickvagsbredd"), w.Double(f.stripRoads.stickvagsbredd);
  key(w, "sharePercent"), w.Int(f.stripRoads.sharePercent);
  key(w, "groups"), w.Int(f.stripRoads.stopGroupCount);
  key(w, "segments"), w.Int(f.stripRoadSegmentCount());
  key(w, "LblStickvagsareal"), str(w, f.stripRoads.LblStickvagsareal);
  key(w, "LblSvNyckeltal"), str(w, f.stripRoads.LblSvNyckeltal);
  w.EndObject();
}

// The all-species totals of a stand table: stems, basal area and volumes,
// and the basal-area-weighted mean height and diameter (values 3 and 4 hold
// means once the division or the prognosis has divided them).
void writeStandValues(Writer& w, const std::array<double, 6>& v) {
  w.StartObject();
  // The stem count is a double in the table, and the cast truncates it: 12.7 is written as 12.
  key(w, "stems"), w.Int(static_cast<int>(v[0]));
  key(w, "basalArea"), w.Double(v[1]);
  key(w, "m3sub"), w.Double(v[2]);
  key(w, "m3sk"), w.Double(v[5]);
  key(w, "hgv"), w.Double(v[3]);
  key(w, "dgv"), w.Double(v[4]);
  w.EndObject();
}

// The squares (easting index, northing index) with area of every calculation
// area, by cluster and area index.
using AreaSquares = std::map<std::pair<int, int>, std::vector<std::pair<int, int>>>;
// Scans the grid row by row, so each area's squares come in row-major order. Squares without area,
// or with a negative cluster or area index, belong to no calculation area and are left out.
AreaSquares areaSquares(const TChildForm& f) {
  AreaSquares out;
  for (int i = 0; i < f.areaGrid.rows(); ++i)
    for (int j = 0; j < f.areaGrid.cols(); ++j) {
      const auto& sq = f.areaGrid.at(i, j);
      if (sq.area > 0 && sq.clusterIndex >= 0 && sq.subClusterIndex >= 0)
        out[{sq.clusterIndex, sq.subClusterIndex}].push_back({i, j});
    }
  return out;
}

// One calculation area. `c` and `a` are its cluster and area index, and `squares` may be null when
// the area has no squares in the grid.
void writeCalcArea(Writer& w, const TChildForm& f, int c, int a, const TypeDefs::TSubCluster& s,
                   const std::vector<std::pair<int, int>>* squares) {
  // Without settings in the environment, the defaults supply the logging forms used for the name
  // and the verdict.
  const TypeDefs::TInst& inst = f.env().inst ? *f.env().inst : defaultInst();
  w.StartObject();
  key(w, "index"), w.Int(a);
  key(w, "name"), str(w, calcAreaName(c, a));
  key(w, "area"), w.Double(s.area);
  key(w, "stemCount"), w.Int(s.stemCount);
  key(w, "OH"), w.Double(s.OH);
  // The species is stored as a single character, and 0 means none, which is written as an empty
  // text.
  key(w, "domTrsl"), str(w, s.domTrsl ? std::string(1, s.domTrsl) : std::string());
  key(w, "TGLUtt"), str(w, s.TGLUtt);
  key(w, "SI"), w.Int(s.SI);
  key(w, "SIstr"), str(w, s.SIstr);
  key(w, "alder"), w.Int(s.alder);
  key(w, "tempSum"), w.Int(s.tempSum);
  key(w, "hoh"), w.Int(s.hoh);
  // An index outside the installation's logging forms gives an empty text rather than a read past
  // the end of the array.
  key(w, "loggingForm"),
      str(w, s.loggingFormIndex < inst.loggingFormArr.size() ? inst.loggingFormArr[s.loggingFormIndex][0] : "");
  key(w, "successful"), w.Bool(s.successful);
  key(w, "gStyrka"), w.Double(s.gStyrka);
  key(w, "gKvot"), w.Double(s.gKvot);
  key(w, "gModell"), str(w, s.gModell);
  key(w, "malGy"), w.Double(s.malGy);
  key(w, "resultMessage"), str(w, s.resultMessage);
  key(w, "TGLKvar"), str(w, s.TGLKvar);
  key(w, "kv30"), w.Double(s.kv30);
  key(w, "tathetGy"), w.Double(s.tathetGy);
  key(w, "laserGyHa"), w.Double(s.laserGyHa);
  key(w, "laserHgv"), w.Double(s.laserHgv);
  key(w, "justGyHa"), w.Double(s.justGyHa);
  key(w, "tathetSt"), w.Int(s.tathetSt);
  // The template verdict: the path of the template used, the colour of the
  // band the remaining stand falls in and of the grade class (-1 when none).
  key(w, "instIndexPath"), str(w, s.instIndexPath);
  key(w, "serGmallColour"), w.Int(s.serGmallColour);
  // Only a successful prognosis is graded. Otherwise the colour stays empty and is written as -1.
  const auto grade = s.successful ? verdict::gradeColour(s, inst) : std::nullopt;
  // Packs the colour into one number, red in the low byte. For example, r=255, g=128, b=0 gives
  // 255 + 32768 = 33023.
  key(w, "gradeColour"), w.Int(grade ? grade->r + 256 * grade->g + 65536 * grade->b : -1);
  // What the template says of the predicted remaining stand: "too hard",
  // "right" or "too light" ("" without a successful prognosis).
  const std::string form =
      s.loggingFormIndex < inst.loggingFormArr.size() ? inst.loggingFormArr[s.loggingFormIndex][0] : "";
  key(w, "templateJudgement"), str(w, verdict::judgementText(verdict::judgeArea(s, inst, form)));
  key(w, "removal");
  // The removal comes from the diameter table's allClasses column. Remaining and before come from
  // their own tables, and all three read slot 0.
  writeStandValues(w, s.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses]);
  key(w, "remaining");
  writeStandValues(w, s.trslKvarArr[0]);
  key(w, "before");
  writeStandValues(w, s.trslForeArr[0]);
  // The area's squares in the grid (easting index, northing index).
  key(w, "squares");
  w.StartArray();
  // An area with no squares gets an empty array, so the key is always present.
  if (squares)
    for (const auto& [i, j] : *squares) {
      w.StartArray();
      w.Int(i);
      w.Int(j);
      w.EndArray();
    }
  w.EndArray();
  w.EndObject();
}

// The last cluster is the summary over all others and is flagged "summary". Squares are found with
// the same (cluster, area index) key that areaSquares builds.
void writeClusters(Writer& w, const TChildForm& f) {
  const AreaSquares squares = areaSquares(f);
  w.StartArray();
  for (size_t c = 0; c < f.clusters.size(); ++c) {
    const auto& cl = f.clusters[c];
    w.StartObject();
    key(w, "index"), w.Int(static_cast<int>(c));
    key(w, "area"), w.Double(cl.area);
    key(w, "stemCount"), w.Int(cl.stemCount);
    key(w, "squareCount"), w.Int(cl.squareCount);
    key(w, "uttBeskr"), w.Bool(cl.uttBeskr);
    key(w, "kvarPrognos"), w.Bool(cl.kvarPrognos);
    key(w, "summary"), w.Bool(c + 1 == f.clusters.size());
    key(w, "calcAreas");
    w.StartArray();
    for (size_t a = 0; a < cl.subClusters.size(); ++a)
      if (cl.subClusters[a].area > 0) {
        const auto it = squares.find({static_cast<int>(c), static_cast<int>(a)});
        writeCalcArea(w, f, static_cast<int>(c), static_cast<int>(a), cl.subClusters[a],
                      it != squares.end() ? &it->second : nullptr);
      }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
}

// The key-figure panel for all calculation areas, in the removal and in the
// remaining-stand view, as the window shows it.
void writePanel(Writer& w, const TKeyFigurePanel& p, TChildControls controls) {
  w.StartObject();
  key(w, "GBValdPrognos"), str(w, p.GBValdPrognos);
  key(w, "LblPrognosBeskr"), str(w, p.LblPrognosBeskr);
  key(w, "LblPrognosBeskr2"), str(w, p.LblPrognosBeskr2);
  key(w, "LblPrognosBeskr3"), str(w, p.LblPrognosBeskr3);
  key(w, "LblPrognosText"), str(w, p.LblPrognosText);
  key(w, "grade"), w.Int64(p.grade);
  key(w, "quotient"), w.Double(p.quotient);
  key(w, "basalAreaHa"), w.Double(p.E[0]);
  key(w, "prognosArr");
  w.StartArray();
  // The panel's arrays are indexed by column and then by row. Looping over rows on the outside
  // writes the JSON as an array of rows.
  for (int row = 0; row < keyTableRows; ++row) {
    w.StartArray();
    for (int col = 0; col < keyTableColumns; ++col) str(w, p.prognosArr[static_cast<size_t>(col)][static_cast<size_t>(row)]);
    w.EndArray();
  }
  w.EndArray();
  // The table as the window's grid shows it with the table's check boxes
  // (species shares, retention objects, per hectare, stems by function).
  TKeyFigureState shown;
  shown.keyPanel = p;
  fillKeyFigureTable(shown, controls);
  key(w, "table");
  w.StartArray();
  for (int row = 0; row < keyTableRows; ++row) {
    w.StartArray();
    for (int col = 0; col < keyTableColumns; ++col)
      str(w, shown.SGNyckeltalTrsl[static_cast<size_t>(col)][static_cast<size_t>(row)]);
    w.EndArray();
  }
  w.EndArray();
  w.EndObject();
}

// Both panels are for the summary cluster. For example, with 3 clusters the summary is index 2.
void writeKeyFigures(Writer& w, const TChildForm& f) {
  w.StartObject();
  key(w, "lblAreal"), str(w, f.lblAreal);
  key(w, "lblUttag"), str(w, f.lblUttag);
  // An object without calculation areas: why, as the window's panel says it.
  if (!f.calcAreas.noneReason.empty()) key(w, "noCalcAreas"), str(w, f.calcAreas.noneReason);
  // Without clusters, no panel is written, and only the labels and, where set, the reason for no
  // calculation areas appear.
  if (!f.clusters.empty()) {
    const int summary = static_cast<int>(f.clusters.size()) - 1;
    for (bool removal : {true, false}) {
      // Each view gets a copy of the window's controls with RBUttag and RBKvar set against each
      // other, and the window's own controls are left as they are.
      TChildControls c = f.controls;
      c.RBUttag = removal;
      c.RBKvar = !removal;
      key(w, removal ? "removal" : "remaining");
      writePanel(w, f.keyFigurePanel(summary, 0, {}, c), c);
    }
  }
  w.EndObject();
}

// All 21 values are written, and through Writer a non-finite value becomes null rather than being
// dropped, so positions in the array stay fixed.
void numbers(Writer& w, const std::array<double, 21>& v) {
  w.StartArray();
  for (double x : v) w.Double(x);
  w.EndArray();
}

// A grid as an array of rows of cell texts.
void grid(Writer& w, const TTextGrid& g) {
  w.StartArray();
  const size_t cols = g.colCount();
  for (size_t r = 0; r < g.rowCount(); ++r) {
    w.StartArray();
    for (size_t c = 0; c < cols; ++c) str(w, g.at(r, c));
    w.EndArray();
  }
  w.EndArray();
}

// The class function's three rows are written under fixed names: status, computed and in use.
void classFunction(Writer& w, const TClassFunction& f) {
  w.StartObject();
  key(w, "built"), w.Bool(f.built);
  key(w, "status"), numbers(w, f.rows[0]);
  key(w, "computed"), numbers(w, f.rows[1]);
  key(w, "inUse"), numbers(w, f.rows[2]);
  w.EndObject();
}

void writeFunctions(Writer& w, const TChildForm& f) {
  w.StartObject();
  key(w, "volEnhetStr"), str(w, f.volEnhetStr);
  key(w, "medelvolArr"), classFunction(w, f.functions.medelvolArr);
  key(w, "medelhojdArr"), classFunction(w, f.functions.medelhojdArr);
  key(w, "sgVolymAvverkade"), grid(w, f.functions.sgVolymAvverkade);
  w.EndObject();
}

// A stem counts as selected when `passed` is non-zero. The block sums follow the counts and
// volumes.
void writeSelection(Writer& w, const TChildForm& f) {
  int selected = 0;
  for (const auto& s : f.stems) selected += s.passed != 0;
  w.StartObject();
  key(w, "selected"), w.Int(selected);
  key(w, "totalVolume"), w.Double(f.selection.totalVolume);
  key(w, "selectedVolume"), w.Double(f.selection.sums.volume[0]);
  key(w, "SgUrvalAvverkade"), grid(w, f.selection.SgUrvalAvverkade);
  key(w, "sgSammanstallning"), grid(w, f.selection.sgSammanstallning);
  // The sums behind the comparison table, unrounded: per block and species slot (0 all, 1..5).
  key(w, "area"), w.Double(f.selection.area);
  key(w, "blocks");
  w.StartObject();
  const char* names[] = {"harvested", "part", "after", "before"};
  for (size_t b = 0; b < 4; ++b) {
    key(w, names[b]);
    w.StartArray();
    for (size_t j = 0; j < 7; ++j) {
      const auto& q = f.selection.tableSums[b][j];
      w.StartObject();
      key(w, "stems"), w.Double(q[0]);
      key(w, "volume"), w.Double(q[1]);
      key(w, "basalArea"), w.Double(q[2]);
      // The sums hold basal-area-weighted totals, so dividing by the basal area gives the means.
      // For example, q[2]=2 and q[4]=50 give dgv 25. An empty slot gives 0 instead of a division
      // by zero.
      key(w, "dgv"), w.Double(q[2] > 0 ? q[4] / q[2] : 0.0);
      key(w, "hgv"), w.Double(q[2] > 0 ? q[5] / q[2] : 0.0);
      w.EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
  w.EndObject();
}

// The tree count and their summed volume, followed by the species the inventory found and its two
// tables as displayed.
void writeInventory(Writer& w, const TChildForm& f) {
  const auto& inv = f.inventory;
  double volume = 0;
  for (const auto& t : inv.invTradArr) volume += t.vol;
  w.StartObject();
  key(w, "trees"), w.Uint64(inv.invTradArr.size());
  key(w, "volume"), w.Double(volume);
  key(w, "species");
  w.StartArray();
  for (const auto& sp : inv.invTrslArr) {
    w.StartObject();
    key(w, "trslNamn"), str(w, sp.trslNamn);
    key(w, "fsSpIndex"), w.Int(sp.fsSpIndex);
    w.EndObject();
  }
  w.EndArray();
  key(w, "sgVolymInventerade"), grid(w, inv.sgVolymInventerade);
  key(w, "sgInventeringstrad"), grid(w, inv.sgInventeringstrad);
  w.EndObject();
}

// The map layers read from files: the map image, the boundaries, the manual
// strip roads and the laser data.
void writeMapLayers(Writer& w, const TChildForm& f) {
  w.StartObject();
  key(w, "mapImage");
  if (f.mapIm.loaded()) {
    w.StartObject();
    key(w, "path"), str(w, f.mapIm.path.string());
    key(w, "width"), w.Int(f.mapIm.width);
    key(w, "height"), w.Int(f.mapIm.height);
    key(w, "xScale"), w.Double(f.mapIm.xScale);
    key(w, "yScale"), w.Double(f.mapIm.yScale);
    key(w, "upperRT90Y"), w.Double(f.mapIm.upperRT90Y);
    key(w, "upperRT90X"), w.Double(f.mapIm.upperRT90X);
    w.EndObject();
  } else {
    w.Null();
  }
  int boundaryLines = 0;
  // Counts the boundary series that hold anything, one for each boundary line drawn.
  for (const TSeries* s : f.series.inOrder())
    if (s->key.layer == Layer::serObjektsgrans && !s->items.empty()) ++boundaryLines;
  key(w, "boundaryLines"), w.Int(boundaryLines);
  key(w, "manualRoads");
  w.StartObject();
  key(w, "length"), w.Double(f.manualRoadLength);
  // The label's text is written only while the window shows it, and otherwise as an empty text.
  key(w, "LblManSv"), str(w, f.LblManSvVisible ? f.LblManSv : std::string());
  key(w, "CbVisaGPSStickvagar"), w.Bool(f.CbVisaGPSStickvagar);
  w.EndObject();
  key(w, "laser");
  w.StartObject();
  key(w, "cells"), w.Int(static_cast<int>(f.laserGrid.size()));
  key(w, "CBAnvLaser"), w.Bool(f.controls.CBAnvLaser);
  key(w, "CBVisaLaser"), w.Bool(f.mapLayers.CBVisaLaser);
  w.EndObject();
  w.EndObject();
}

// The position quality figures of one file or of the object.
void writeGnssFigures(Writer& w, const TGnssQuality& q) {
  // The verdict key is written as it stands, without cleanText.
  key(w, "verdict"), w.String(gnssVerdictKey(q.verdict));
  key(w, "stems"), w.Int(q.stems);
  key(w, "withoutPosition"), w.Int(q.withoutPosition);
  key(w, "withoutPositionShare"), w.Double(q.withoutPositionShare());
  key(w, "spotSteps"), w.Int(q.spotSteps);
  key(w, "medianSpotStep"), w.Double(q.medianSpotStep);
  key(w, "p90SpotStep"), w.Double(q.p90SpotStep);
  key(w, "jumps"), w.Int(q.jumps);
  key(w, "meanStep"), w.Double(q.meanStep);
  key(w, "meanSteps"), w.Int(q.meanSteps);
  // The receiver's own figures only where the machine recorded them.
  key(w, "gpsPrecision");
  // Null when no stem carried the receiver's figure, so a missing figure is not shown as zero.
  if (q.precisionStems > 0) w.Double(q.meanPrecision); else w.Null();
  key(w, "satellites");
  if (q.satelliteStems > 0) w.Double(q.meanSatellites); else w.Null();
}

// The whole object's figures come first, at the top level, followed by the crane reach and the
// figures of each file read.
void writeGnss(Writer& w, const TChildForm& f) {
  w.StartObject();
  writeGnssFigures(w, f.gnss.object);
  key(w, "craneReach"), w.Int(stemprep::fullCraneReach);
  key(w, "files");
  w.StartArray();
  for (const TGnssFile& file : f.gnss.files) {
    w.StartObject();
    key(w, "file"), str(w, file.file.string());
    writeGnssFigures(w, file.quality);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

}  // namespace

// Sections are written in a fixed order under format version 1, indented by two spaces.
std::string reportJson(const TChildForm& f, const std::string& crs) {
  rapidjson::StringBuffer sb;
  Writer w(sb);
  w.SetIndent(' ', 2);
  w.StartObject();
  key(w, "version"), w.Int(1);
  key(w, "object");
  writeObject(w, f, crs);
  key(w, "stems");
  writeStems(w, f);
  key(w, "grid");
  writeGrid(w, f);
  key(w, "clusters");
  writeClusters(w, f);
  key(w, "stripRoads");
  writeStripRoads(w, f);
  key(w, "keyFigures");
  writeKeyFigures(w, f);
  key(w, "functions");
  writeFunctions(w, f);
  key(w, "selection");
  writeSelection(w, f);
  key(w, "inventory");
  writeInventory(w, f);
  key(w, "mapLayers");
  writeMapLayers(w, f);
  key(w, "gnss");
  writeGnss(w, f);
  key(w, "messages");
  w.StartArray();
  for (const auto& m : f.messages) str(w, m);
  w.EndArray();
  key(w, "log"), str(w, f.texts.Memo1);
  w.EndObject();
  // The trailing newline makes `--json -` end its output with a complete line.
  return std::string(sb.GetString(), sb.GetSize()) + "\n";
}

// Counts and names go out as they are. Areas and stand values are rounded for display through
// fixedText.
void printSummary(const TChildForm& f, std::ostream& out) {
  out << "object: " << f.texts.Caption << '\n';
  out << "files: " << f.readFiles.size() << '\n';
  out << "contract numbers: ";
  for (size_t i = 0; i < f.voStrList.size(); ++i) out << (i ? ", " : "") << f.voStrList[i];
  out << '\n';
  out << "start date: " << f.datumStr << '\n';
  out << "manufacturer: " << (f.Manufacturer.empty() ? "-" : f.Manufacturer) << '\n';
  out << "stem-correction results: " << (f.Kestrom ? "yes" : "no") << '\n';
  if (!f.unprocessedFiles.empty())
    out << "read without stem-correction results: " << f.unprocessedFiles.size() << " file(s)\n";
  out << "species classes:";
  std::vector<std::pair<int, int>> sp(f.FSspIndexDict.begin(), f.FSspIndexDict.end());
  std::sort(sp.begin(), sp.end());
  for (auto [k, v] : sp) out << ' ' << k << '=' << speciesName(v);
  out << '\n';
  out << "stems: " << f.stems.size() << " accepted of " << f.stemRead.totStemCount << '\n';
  out << "area: " << fixedText(f.totAreal, 2) << " ha (" << f.areaGrid.squareSize() << " m squares)\n";
  // Per calculation area: removal and remaining stand per hectare.
  const TypeDefs::TInst& inst = f.env().inst ? *f.env().inst : defaultInst();
  bool header = false;
  // The heading is printed before the first included area only, so an object without calculation
  // areas prints no heading at all.
  for (const auto& d : describedCalcAreas(f.clusters, SummaryEntry::Included)) {
    const auto& s = *d.area;
    if (!header) {
      out << "calculation areas (per hectare; removal / remaining):\n";
      header = true;
    }
    const auto& u = s.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses];
    const auto& k = s.trslKvarArr[0];
    // The tables hold sums for the whole area, and each is divided by the area's hectares. For
    // example, 300 stems removed on 1.5 ha print as 200.
    out << "  " << (d.summary ? std::string("all") : calcAreaName(d.cluster, d.index)) << ": "
        << fixedText(s.area, 2) << " ha, OH " << fixedText(s.OH, 1) << " m, "
        << (s.loggingFormIndex < inst.loggingFormArr.size()
                ? prognosis::loggingFormName(inst.loggingFormArr[s.loggingFormIndex][0])
                : "")
        << "; stems " << fixedText(u[0] / s.area, 0) << " / " << fixedText(k[0] / s.area, 0) << ", basal area "
        << fixedText(u[1] / s.area, 1) << " / " << fixedText(k[1] / s.area, 1) << " m2, volume "
        << fixedText(u[2] / s.area, 1) << " / " << fixedText(k[2] / s.area, 1) << " m3sub";
    // A successful prognosis prints its grade as a percentage: gStyrka 0.35 prints "35 %".
    // Otherwise the area's result message is printed, if there is one.
    if (s.successful)
      out << "; thinning grade " << fixedText(100 * s.gStyrka, 0) << " %, quotient " << fixedText(s.gKvot, 2);
    else if (!s.resultMessage.empty())
      out << "; " << s.resultMessage;
    out << '\n';
  }
  out << "strip roads: " << fixedText(f.stripRoads.stickvagslangd, 0) << " m, " << numText(f.stripRoads.stickvagsbredd) << " m wide, "
      << f.stripRoads.sharePercent << " % of the area\n";
  // The share is a fraction and is multiplied by 100: 0.042 prints "4.2 % without position".
  out << "position quality: " << gnssVerdictKey(f.gnss.object.verdict) << " (step at a working spot: median "
      << fixedText(f.gnss.object.medianSpotStep, 1) << " m, 90 % " << fixedText(f.gnss.object.p90SpotStep, 1)
      << " m; " << f.gnss.object.jumps << " jumps; " << fixedText(100 * f.gnss.object.withoutPositionShare(), 1)
      << " % without position)\n";
}

}  // namespace quorvik::cli
