#pragma once
// What the exports write: the results of one analysed object and the few
// settings that shape the documents, gathered into one record by the
// workspace (or by a test). An export reads this record and nothing else, so
// each can be tested and fuzzed without a workspace; the steps that still
// change the results before a document is written (the smoothed square
// figures, the whole object's prognosis) are the workspace's, run first.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/area/areagrid.h"
#include "analysis/calcareas/calcareas.h"
#include "analysis/controls.h"
#include "analysis/stems/gnssquality.h"
#include "analysis/stems/readstems.h"
#include "analysis/striproads/stickvagar.h"
#include "harvest/typedefs.h"
#include "layers/series.h"
#include "settings/tinst.h"

namespace TypeDefs {
// Identity of one contract of the object, for the exports.
struct TIDReferences {
  std::string vo;
  std::string objUserID;
  std::string objName;
};
}  // namespace TypeDefs

namespace quorvik {

struct TExportResults {
  // The object as read.
  const std::vector<TypeDefs::TStem>& stems;  // the accepted stems
  const TStemReadState& stemRead;             // counts of the reading
  const std::vector<std::filesystem::path>& readFiles;
  const std::vector<std::string>& voStrList;  // contract numbers, no duplicates
  TypeDefs::TIDReferences ids;                // the first contract's identity; empty without one
  std::string datumStr;                       // the start date as the window shows it
  std::chrono::year_month_day startDate{};
  std::string Manufacturer;
  int SWEREF99 = -1;            // 1 SWEREF 99 TM, 0 RT 90
  int referenceSystemCode = 1;  // the installation's: 1 Swedish, 2 LKS-92, 3 ETRS-TM35FIN
  // The system the grid coordinates are in, by name (CoordTransform): the
  // installation's when its code names one, else the Swedish choice.
  std::string referenceSystem;

  // The analysis.
  const TChildControls& controls;  // the choices it was run with
  const TChildTexts& texts;        // the window's texts (the object's caption)
  const TypeDefs::TInst& rules;    // the settings document's rules
  const TAreaGrid& areaGrid;
  const TAreaGridState& areaGridState;  // the far corner of the grid
  const std::vector<TypeDefs::TCluster>& clusters;
  double totAreal = 0;             // harvested area, ha
  std::string lblAreal;            // the key figures as the window shows them
  std::string lblUttag;
  bool kvarPrognoser = false;      // some cluster qualifies for a prognosis
  double arealPrognosValda = 0;    // area of all areas with a successful prognosis, ha
  const TStripRoadState& stripRoads;
  const TGnssState& gnss;
  const TSeriesSet& series;        // the map layers
  const std::vector<std::string>& messages;

  // The moment of the export.
  std::chrono::system_clock::time_point exportTime{};
};

}  // namespace quorvik
