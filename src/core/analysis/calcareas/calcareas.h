#pragma once
// Calculation areas: the harvested squares grouped into clusters of touching
// squares, and each cluster divided into parts of roughly uniform dominant
// height (the calculation areas) that are large enough, and hold enough
// harvested stems, to describe the removal and to predict the remaining stand.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <optional>

#include "analysis/area/areagrid.h"
#include "harvest/species.h"
#include "harvest/typedefs.h"
#include "layers/series.h"
#include "settings/tinst.h"

namespace TypeDefs {

// A stand table by species row (0 all species, 1 pine, 2 spruce, 3 birch,
// 4 contorta, 5 other broadleaf), 20-mm diameter class (0..30, 31 all
// classes) and value (0 stems, 1 basal area m2, 2 volume under bark m3,
// 3 basal area x height, 4 basal area x diameter, 5 volume m3sk).
//
// A fresh division holds one calculation area per square, most of which are
// merged away at once; the table is therefore allocated only when first
// written. Reading an empty table gives zeros.
class TSpeciesDbhTable {
 public:
  static constexpr int speciesRows = 6, classes = 32, values = 6, allClasses = 31;
  using Row = std::array<std::array<double, values>, classes>;

  Row& operator[](std::size_t species) {
    if (rows_.empty()) rows_.resize(speciesRows, Row{});
    return rows_[species];
  }
  const Row& operator[](std::size_t species) const { return rows_.empty() ? zeroRow() : rows_[species]; }
  // All values 0 again (the memory is given back).
  void clear() { std::vector<Row>().swap(rows_); }
  bool empty() const { return rows_.empty(); }
  bool operator==(const TSpeciesDbhTable& o) const {
    for (std::size_t s = 0; s < speciesRows; ++s)
      if ((*this)[s] != o[s]) return false;
    return true;
  }

 private:
  static const Row& zeroRow() {
    static const Row zero{};
    return zero;
  }
  std::vector<Row> rows_;
};

// A stand table by species row (0 all species, 1 pine, 2 spruce, 3 birch,
// 4 contorta, 5 other broadleaf) and value (0 stems, 1 basal area m2,
// 2 volume under bark m3, 3 basal-area-weighted height m, 4 basal-area-
// weighted diameter mm, 5 volume m3sk). Totals for a calculation area.
//
// Most calculation areas of a fresh division are merged away at once, so
// the table is allocated only when first written; reading an empty table
// gives zeros.
class TStandTable {
 public:
  static constexpr std::size_t rows = 6, values = 6;
  using Row = std::array<double, values>;

  Row& operator[](std::size_t species) {
    if (rows_.empty()) rows_.resize(rows, Row{});
    return rows_[species];
  }
  const Row& operator[](std::size_t species) const { return rows_.empty() ? zeroRow() : rows_[species]; }
  // All values 0 again.
  void clear() { std::vector<Row>().swap(rows_); }
  bool empty() const { return rows_.empty(); }

 private:
  static const Row& zeroRow() {
    static const Row zero{};
    return zero;
  }
  std::vector<Row> rows_;
};

// One calculation area. An entry emptied by merging has `area` 0.
struct TSubCluster {
  double area = 0;         // ha
  int stemCount = 0;       // harvested stems
  std::string resultMessage;  // shown for the area (too few stems for a prognosis, ...)
  // The prognosis: model tag, thinning grade, thinning quotient, success.
  std::string gModell;
  double gStyrka = 0;
  double gKvot = 0;
  bool successful = false;
  double OH = 0;     // dominant height, m: mean of its squares' OH
  int OHCl = 0;      // dominant-height class: rounded OH of the square that created it
  double maxOH = 0;  // highest and lowest square OH of its squares
  double minOH = 0;
  // Calculation areas sharing a side with it, and those touching it only at a corner.
  std::vector<int> neighbourArr;
  int neighbourCount = 0;
  std::vector<int> reservNeighbourArr;
  int reservNeighbourCount = 0;

  // ---- the removal ----
  TSpeciesDbhTable trslDbhUttArr;  // harvested stems by species and 20-mm class
  int hoh = 0;                     // mean height above sea level of its stems, m
  int tempSum = 0;                 // temperature sum, day degrees
  std::uint8_t loggingFormIndex = 0;  // recognised logging form (TInst::loggingFormArr)
  double dgvForeMs = 0;  // sum of basal area x dbh of the stems cut in the strip road (boom-angle band 0)
  double dgvUttMs = 0;   // the same of the stems cut between the strip roads (band 2)
  std::array<double, 4> gyKranArr{};  // basal area per boom-angle band 0, 1, 2 and beyond 60 degrees
  std::array<std::array<double, 6>, 4> gyKranTrslArr{};  // basal area per band 0..3 and species row
  double volKran = 0;  // volume under bark of the stems inside the strip-road window (band 1)
  char domTrsl = 0;    // dominant species letter of the removal: 'T', 'G' or 'B'
  std::string TGLUtt;  // species mix of the removal: five whole percentages of basal area
  std::uint8_t alder = 0;  // stand age, years
  std::uint8_t SI = 0;     // site index: dominant height at the reference age, m
  std::string SIstr;       // species letter and site index ("T24")

  double kv30 = -1;  // strip-road density measure (basal area along the roads); -1 until computed

  // strip road density
  std::vector<double> tathetGyArr;  // basal-area density of each stretch that counts here, m2 per TathetMeter m
  std::vector<int> tathetStArr;     // stem density of the same stretches
  int antGrupper = 0;               // stretches that count here (entries used in the two arrays)
  // (tathetGy and tathetSt, the trimmed means of the two arrays, are below with the prognosis.)
  // Basal area of the counted groups' strip road trees [0] and trees between
  // the roads [1]: element 0 all species, element k species class k.
  std::array<std::array<double, 6>, 2> trslSvMSv{};
  std::array<std::string, 2> TGLSvMSv;  // their species mixes ("40-35-20-0-5"); empty without trees

  // prognosis
  TStandTable trslKvarArr;  // stand after the thinning (remaining)
  TStandTable trslForeArr;  // stand before the thinning
  TStandTable korrTrsl;     // species factors of the strip-road correction (value 1 used)
  std::string TGLKvar;      // species mix of the remaining stand: five whole percentages of basal area
  double justGyHa = 0;      // laser-adjusted target basal area after thinning, m2/ha
  // The template verdict: schedule, species part, height interval, (unused),
  // grade class; -1 = none. instIndexPath names the template path used.
  std::array<int, 5> instIndexArr{-1, -1, -1, -1, -1};
  std::string instIndexPath;
  double malGy = 0;          // target basal area after thinning, m2/ha
  double gyIntervall = 0;    // tolerance of the target, m2/ha
  int serGmallColour = 16777215;  // template band of the remaining stand (R + 256 G + 65536 B)
  std::vector<double> uttProcArr;  // removal share per 20-mm class 0..30
  double minUttProc = 0;           // lowest removal share a class may get
  // The density along the strip roads (written by the density stage).
  double tathetGy = 0;
  int tathetSt = 0;

  int xMid = 0, ymid = 0;  // mean first and second grid index of its squares
  // Laser data attached to the area: mean basal area per hectare and mean
  // height of its cells, and which cells are attached.
  double laserGyHa = 0, laserHgv = 0;
  std::vector<bool> laserActiveArr;
};

// A cluster: harvested squares touching each other at a side or a corner.
struct TCluster {
  bool uttBeskr = false;     // qualifies for a removal description
  bool kvarPrognos = false;  // qualifies for a prognosis of the remaining stand
  std::vector<TSubCluster> subClusters;
  // Bounding box in grid indices: X over the first index, Y over the second.
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  double area = 0;  // ha
  int stemCount = 0;
  int squareCount = 0;
  int maxOHCl = 0, minOHCl = 0;  // highest and lowest dominant-height class of its squares, m
};

// One cell of laser-scanned forest data (loaded from a Forestand document).
struct TFsGridData {
  double upperLeftX = 0;  // northing of the cell's upper-left corner
  double upperLeftY = 0;  // easting of that corner
  double sideLength = 0;  // m; the cell reaches this far east and south of the corner
  double gyHa = 0;        // basal area, m2/ha
  double hgv = 0;         // basal-area-weighted mean height, m
};

}  // namespace TypeDefs

namespace quorvik {

// The name of a calculation area on maps and in selections: cluster index +
// area index / 10000 in its shortest form (cluster 3, area 2: "3.0002";
// area 0: "3").
std::string calcAreaName(int clusterIndex, int areaIndex);

// Whether the described calculation areas include the last cluster's. After
// the division the last cluster is the summary entry (the totals of all
// described areas), or, without any described cluster, the empty entry that
// stands for the object, which is never described. Before the summary is
// appended (while the division runs) every cluster is a real one and the
// last one counts like any other: Included.
enum class SummaryEntry { Included, Skipped };

// One described calculation area: its cluster's and its own index, and
// whether it is the summary entry (it lies in the last cluster).
template <class Area>
struct TDescribedCalcArea {
  int cluster = 0;
  int index = 0;
  bool summary = false;
  Area* area = nullptr;
};

// The described calculation areas in cluster order, each cluster's in area
// order: the areas with area (area > 0) of the clusters that qualify for a
// removal description (uttBeskr). Areas merged into a neighbour keep their
// place in the list of their cluster with area 0, and are left out.
std::vector<TDescribedCalcArea<const TypeDefs::TSubCluster>> describedCalcAreas(
    const std::vector<TypeDefs::TCluster>& clusters, SummaryEntry summary);
std::vector<TDescribedCalcArea<TypeDefs::TSubCluster>> describedCalcAreas(std::vector<TypeDefs::TCluster>& clusters,
                                                                         SummaryEntry summary);
// Whether area `areaIndex` of cluster `clusterIndex` is among the described
// calculation areas; indices outside the clusters are not.
bool isDescribedCalcArea(const std::vector<TypeDefs::TCluster>& clusters, int clusterIndex, int areaIndex,
                         SummaryEntry summary);

// The minimum area of a calculation area (ha) at track-bar position
// 0..5 (outside positions count as the nearest end): 0.5 + 0.1 x position.
double minSubClusterAreaOf(int trackBarPosition);

// The colour of calculation area `areaIndex` on the calculation-area map and
// in the template chart: a palette of 13 colours, repeated.
RGB calcAreaColour(int areaIndex);

// What the division into calculation areas keeps of its own.
struct TCalcAreaState {
  // Minimum area of a calculation area, ha: 0.5 + 0.1 x TrackBar2's position.
  double minSubClusterArea = minSubClusterAreaOf(0);
  int subClCount = 0;  // calculation areas of the object, the summary area included
  bool noneReported = false;  // the object was told once that it has no calculation areas
  std::string noneReason;     // why the object has no calculation areas; empty when it has
};

// Why an object has no calculation areas, for the messages: its harvested
// area is below the least area of one, or none could be formed; empty when
// it has calculation areas.
std::string noCalcAreasReason(const std::vector<TypeDefs::TCluster>& clusters, double harvestedArea,
                              double minSubClusterArea);
// Why a file read without the stem-correction results has no calculation
// areas: the division and the prognosis need them.
std::string noStemCorrectionReason();

// The division's steps. The grid's squares and the stems lose their
// clusters, the clusters of touching harvested squares are formed and those
// large enough are marked for a removal description (uttBeskrivningar) and a
// prognosis (kvarPrognoser). Without any, one empty cluster stands for the
// object. A cluster's area counts each square's share of the grid's square
// area. Returns uttBeskrivningar.
bool formClusters(TAreaGrid& grid, std::vector<TypeDefs::TStem>& stems, std::vector<TypeDefs::TCluster>& clusters,
                  const TypeDefs::TInst& rules, bool& uttBeskrivningar, bool& kvarPrognoser);
// The dominant height of every square of the described clusters, and one
// calculation area per square.
void seedCalcAreas(TAreaGrid& grid, std::vector<TypeDefs::TCluster>& clusters, const TypeDefs::TInst& rules);
// Merges the calculation areas of cluster `clusterIndex` with their best
// neighbours until every area is large enough; `holdTogether` (CBHallIhop)
// also merges neighbours of alike dominant height.
void reduceSubAreas(TAreaGrid& grid, std::vector<TypeDefs::TCluster>& clusters, int clusterIndex,
                    const TypeDefs::TInst& rules, double minSubClusterArea, bool holdTogether);
// Gives every calculation area its mean dominant height and centre and
// appends the summary cluster.
void summariseSubAreas(const TAreaGrid& grid, std::vector<TypeDefs::TCluster>& clusters, bool uttBeskrivningar,
                       bool kvarPrognoser);
// Attaches the laser cells to the calculation areas of clusters with a
// prognosis, by their overlap with the grid's squares where it lies.
void attachLaserCells(const TAreaGrid& grid, const std::vector<TypeDefs::TFsGridData>& laserGrid,
                      std::vector<TypeDefs::TCluster>& clusters);
// After the removal and the prognosis: the removal's mean height and
// diameter, and the message of areas too small for a prognosis. Returns the
// number of calculation areas.
int finishCalcAreas(std::vector<TypeDefs::TCluster>& clusters, const TypeDefs::TInst& rules);
// The calculation-area layer SerPrognos; the current stem's square (xKey, yKey) olive.
void drawCalcAreaLayer(TSeries& layer, const TAreaGrid& grid, const std::vector<TypeDefs::TCluster>& clusters,
                       bool uttBeskrivningar, int xKey, int yKey);

// The own basal area after Enter in its edit: within 20..40 ("," read as
// "."), "30" when unreadable; nothing when the edit is empty.
std::optional<std::string> ownBasalAreaText(const std::string& text);
// The age typed into the age edit: two digits or more, 1..255; nothing otherwise.
std::optional<int> ageFromEdit(const std::string& text);

}  // namespace quorvik
