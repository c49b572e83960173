// Calculation areas: clusters of touching harvested squares, the dominant
// height of every square from the tree heights around it, and the division
// of each cluster into calculation areas of roughly uniform dominant height
// that are large enough and hold enough stems.
//
// Every square starts as its own calculation area; areas that are too small,
// have too few stems or (on request) differ little in dominant height are
// merged with their best neighbour, working inwards from the lowest and the
// highest dominant-height class, until every area is big enough.
#include "analysis/calcareas/calcareas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace {

constexpr double minClusterArea = 0.5;   // ha: smaller clusters are never described
constexpr double ohTolerance = 1.0;      // m: dominant heights this close count as alike
constexpr double heightPercentile = 0.9; // the dominant height is this percentile of the tree heights
constexpr int sampleLimit = 100;         // squares in the sample of one square's dominant height

using colours::silver;
constexpr RGB olive{128, 128, 0};

bool contains(const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

bool eraseAll(std::vector<int>& list, int v) {
  const auto before = list.size();
  list.erase(std::remove(list.begin(), list.end(), v), list.end());
  return list.size() != before;
}

// In `list`, area b becomes c; the entry is dropped when c is listed already.
void replaceIn(std::vector<int>& list, int b, int c) {
  auto it = std::find(list.begin(), list.end(), b);
  if (it == list.end()) return;
  if (contains(list, c))
    list.erase(it);
  else
    *it = c;
  eraseAll(list, b);
}

// Corner entries that are also side neighbours are dropped.
void dropCornerDuplicates(TypeDefs::TSubCluster& a) {
  auto& corners = a.reservNeighbourArr;
  corners.erase(std::remove_if(corners.begin(), corners.end(), [&](int v) { return contains(a.neighbourArr, v); }),
                corners.end());
}

void updateCounts(TypeDefs::TSubCluster& a) {
  a.neighbourCount = static_cast<int>(a.neighbourArr.size());
  a.reservNeighbourCount = static_cast<int>(a.reservNeighbourArr.size());
}

// The merging of one cluster's calculation areas.
class Merger {
 public:
  Merger(std::vector<TypeDefs::TSubCluster>& areas, double areaLimit, bool holdTogether)
      : a_(areas), limit_(areaLimit), holdTogether_(holdTogether), mergedInto_(areas.size(), -1) {}

  // Merges area c with its best neighbour(s). `alikeOnly`: the merge is asked
  // for only because the area is uniform and alike neighbours are to be held
  // together. True when anything was absorbed.
  bool mergeBest(int c, bool alikeOnly) {
    const TypeDefs::TSubCluster& C = a_[static_cast<std::size_t>(c)];
    auto range = [&](int n) {
      const TypeDefs::TSubCluster& N = a_[static_cast<std::size_t>(n)];
      return std::max(C.maxOH, N.maxOH) - std::min(C.minOH, N.minOH);
    };
    std::vector<int> absorb;
    if (holdTogether_ && C.area >= limit_) {
      // Every side neighbour the merged area would stay uniform with.
      for (int n : C.neighbourArr)
        if (range(n) <= ohTolerance) absorb.push_back(n);
    } else {
      // Small neighbours with the smallest range (all of them), else the best larger one.
      double smallBest = std::numeric_limits<double>::infinity();
      std::vector<int> smalls;
      int large = -1;
      double largeBest = 0;
      for (int n : C.neighbourArr) {
        const TypeDefs::TSubCluster& N = a_[static_cast<std::size_t>(n)];
        const double d = range(n);
        if (N.area < limit_) {
          if (d < smallBest) {
            smallBest = d;
            smalls.assign(1, n);
          } else if (d == smallBest) {
            smalls.push_back(n);
          }
        } else if (large < 0 || d < largeBest ||
                   (d == largeBest && N.area < a_[static_cast<std::size_t>(large)].area)) {
          large = n;
          largeBest = d;
        }
      }
      if (!smalls.empty())
        absorb = std::move(smalls);
      else if (large >= 0)
        absorb.assign(1, large);
    }
    if (absorb.empty() && C.neighbourArr.empty()) {
      // No side neighbour at all: the corner neighbour with the smallest
      // range, on a tie the smaller one. Holding alike areas together never
      // takes in an area that is not alike.
      int best = -1;
      double bestD = 0;
      for (int n : C.reservNeighbourArr) {
        const double d = range(n);
        if (alikeOnly && d > ohTolerance) continue;
        if (best < 0 || d < bestD ||
            (d == bestD && a_[static_cast<std::size_t>(n)].area < a_[static_cast<std::size_t>(best)].area)) {
          best = n;
          bestD = d;
        }
      }
      if (best >= 0) absorb.assign(1, best);
    }
    for (int b : absorb) absorbInto(c, b);
    return !absorb.empty();
  }

  // The area square's original area index now belongs to.
  int root(int v) {
    int r = v;
    while (mergedInto_[static_cast<std::size_t>(r)] >= 0) r = mergedInto_[static_cast<std::size_t>(r)];
    while (mergedInto_[static_cast<std::size_t>(v)] >= 0) {
      const int next = mergedInto_[static_cast<std::size_t>(v)];
      mergedInto_[static_cast<std::size_t>(v)] = r;
      v = next;
    }
    return r;
  }

 private:
  void absorbInto(int c, int b) {
    TypeDefs::TSubCluster& C = a_[static_cast<std::size_t>(c)];
    TypeDefs::TSubCluster& B = a_[static_cast<std::size_t>(b)];
    C.maxOH = std::max(C.maxOH, B.maxOH);
    C.minOH = std::min(C.minOH, B.minOH);
    C.area += B.area;
    C.stemCount += B.stemCount;
    eraseAll(C.neighbourArr, b);
    eraseAll(C.reservNeighbourArr, b);
    for (int n : B.neighbourArr)
      if (n != c && !contains(C.neighbourArr, n)) C.neighbourArr.push_back(n);
    for (int n : B.reservNeighbourArr)
      if (n != c && !contains(C.neighbourArr, n) && !contains(C.reservNeighbourArr, n))
        C.reservNeighbourArr.push_back(n);
    dropCornerDuplicates(C);
    updateCounts(C);
    // Every area that lists B lists C instead. The lists are symmetric (an
    // area lists B exactly when B lists it, in one of B's two lists), so
    // B's own lists name every area to update.
    auto update = [&](int x) {
      if (x == c || x == b) return;
      TypeDefs::TSubCluster& X = a_[static_cast<std::size_t>(x)];
      replaceIn(X.neighbourArr, b, c);
      replaceIn(X.reservNeighbourArr, b, c);
      dropCornerDuplicates(X);
      updateCounts(X);
    };
    for (int x : B.neighbourArr) update(x);
    for (int x : B.reservNeighbourArr) update(x);
    B = TypeDefs::TSubCluster{};
    mergedInto_[static_cast<std::size_t>(b)] = c;
  }

  std::vector<TypeDefs::TSubCluster>& a_;
  double limit_;
  bool holdTogether_;
  std::vector<int> mergedInto_;
};

// The neighbours of a square: first the four sides (previous and next in
// the first index, then in the second), then the four corners.
constexpr int sideDi[4] = {-1, 1, 0, 0}, sideDj[4] = {0, 0, -1, 1};
constexpr int cornerDi[4] = {-1, -1, 1, 1}, cornerDj[4] = {-1, 1, -1, 1};

// Clusters of touching squares with area (step 2): flood from every square
// not yet in a cluster, in row order.
void FindClusters(TAreaGrid& grid, std::vector<TypeDefs::TCluster>& clusters) {
  const double squareArea = grid.squareArea();
  std::vector<std::pair<int, int>> stack;
  for (int i = 0; i < grid.rows(); ++i)
    for (int j = 0; j < grid.cols(); ++j) {
      TypeDefs::TGridData& start = grid.at(i, j);
      if (!(start.area > 0) || start.clusterIndex != -1) continue;
      const int ci = static_cast<int>(clusters.size());
      TypeDefs::TCluster& c = clusters.emplace_back();
      c.minX = c.minY = INT_MAX;
      start.clusterIndex = ci;
      stack.assign(1, {i, j});
      while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        const TypeDefs::TGridData& sq = grid.at(a, b);
        c.area += sq.area * squareArea;
        c.stemCount += sq.antal;
        c.squareCount += 1;
        c.minX = std::min(c.minX, a);
        c.maxX = std::max(c.maxX, a);
        c.minY = std::min(c.minY, b);
        c.maxY = std::max(c.maxY, b);
        for (int di = -1; di <= 1; ++di)
          for (int dj = -1; dj <= 1; ++dj) {
            if (di == 0 && dj == 0) continue;
            if (!grid.inside(a + di, b + dj)) continue;
            TypeDefs::TGridData& n = grid.at(a + di, b + dj);
            if (!(n.area > 0) || n.clusterIndex != -1) continue;
            n.clusterIndex = ci;
            stack.push_back({a + di, b + dj});
          }
      }
    }
}

// Dominant heights and the initial calculation areas of one qualifying
// cluster (step 5). `stamp` marks the squares of the current sample.
void SeedAreas(TAreaGrid& grid, TypeDefs::TCluster& c, int ci, int minOHStemCount, std::vector<int>& stamp,
               int& stampId) {
  const double squareArea = grid.squareArea();
  c.subClusters.assign(static_cast<std::size_t>(c.squareCount), TypeDefs::TSubCluster{});
  c.minOHCl = INT_MAX;
  c.maxOHCl = INT_MIN;
  const std::size_t heightsWanted = static_cast<std::size_t>(std::max(1, minOHStemCount));
  const std::size_t sampleMax = std::min<std::size_t>(sampleLimit, static_cast<std::size_t>(c.squareCount));
  int nextIndex = 0;
  std::vector<int> heights;
  std::vector<std::pair<int, int>> sample;
  std::vector<int> sides, corners;
  for (int i = c.minX; i <= c.maxX; ++i)
    for (int j = c.minY; j <= c.maxY; ++j) {
      TypeDefs::TGridData& seed = grid.at(i, j);
      if (seed.clusterIndex != ci || seed.OH != 0) continue;
      heights.clear();
      sample.clear();
      sides.clear();
      corners.clear();
      std::array<double, 6> volumes{};
      ++stampId;
      // Adds square (a, b) to the sample while the sample still wants it;
      // false when the square is not part of the cluster.
      auto tryAdd = [&](int a, int b) {
        if (!grid.inside(a, b)) return false;
        TypeDefs::TGridData& sq = grid.at(a, b);
        if (sq.clusterIndex != ci) return false;
        int& mark = stamp[static_cast<std::size_t>(a) * static_cast<std::size_t>(grid.cols()) +
                          static_cast<std::size_t>(b)];
        if (heights.size() < heightsWanted && sample.size() < sampleMax && mark != stampId) {
          mark = stampId;
          heights.insert(heights.end(), sq.heights.begin(), sq.heights.begin() + sq.numHeights);
          for (std::size_t k = 0; k < volumes.size(); ++k) volumes[k] += sq.trslVolArr[k];
          sample.push_back({a, b});
        }
        return true;
      };
      // The seed and its expansion: the squares it touches first get their
      // area indices, and become its neighbours.
      if (seed.subClusterIndex == -1) seed.subClusterIndex = nextIndex++;
      tryAdd(i, j);
      for (int n = 0; n < 4; ++n)
        if (tryAdd(i + sideDi[n], j + sideDj[n])) {
          TypeDefs::TGridData& sq = grid.at(i + sideDi[n], j + sideDj[n]);
          if (sq.subClusterIndex == -1) sq.subClusterIndex = nextIndex++;
          sides.push_back(sq.subClusterIndex);
        }
      for (int n = 0; n < 4; ++n)
        if (tryAdd(i + cornerDi[n], j + cornerDj[n])) {
          TypeDefs::TGridData& sq = grid.at(i + cornerDi[n], j + cornerDj[n]);
          if (sq.subClusterIndex == -1) sq.subClusterIndex = nextIndex++;
          corners.push_back(sq.subClusterIndex);
        }
      // Breadth first through the rest of the sample.
      for (std::size_t head = 1;
           head < sample.size() && heights.size() < heightsWanted && sample.size() < sampleMax; ++head) {
        const auto [a, b] = sample[head];
        for (int n = 0; n < 4; ++n) tryAdd(a + sideDi[n], b + sideDj[n]);
        for (int n = 0; n < 4; ++n) tryAdd(a + cornerDi[n], b + cornerDj[n]);
      }
      // The 90th-percentile tree height, in whole metres. A sample without
      // any tree height leaves the square's dominant height 0.
      if (!heights.empty()) {
        const auto n = static_cast<std::int64_t>(heights.size());
        const std::int64_t pos = std::clamp<std::int64_t>(roundHalfEven(heightPercentile * static_cast<double>(n)), 1, n);
        auto nth = heights.begin() + (pos - 1);
        std::nth_element(heights.begin(), nth, heights.end());
        seed.OH = static_cast<double>(roundHalfEven(*nth / 100.0));
      }
      // The dominant species of the sample: broadleaf, else spruce, else pine.
      if (volumes[3] + volumes[5] > volumes[0] / 2)
        seed.domTrsl = 3;
      else if (volumes[2] > volumes[1] + volumes[4])
        seed.domTrsl = 2;
      else
        seed.domTrsl = 1;

      TypeDefs::TSubCluster& a = c.subClusters[static_cast<std::size_t>(seed.subClusterIndex)];
      a.area = seed.area * squareArea;
      a.stemCount = seed.antal;
      a.maxOH = a.minOH = seed.OH;
      a.OHCl = static_cast<int>(roundHalfEven(seed.OH));
      if (sides.empty()) {
        a.neighbourArr = corners;
      } else {
        a.neighbourArr = sides;
        a.reservNeighbourArr = corners;
      }
      updateCounts(a);
      a.kv30 = -1;
      c.minOHCl = std::min(c.minOHCl, a.OHCl);
      c.maxOHCl = std::max(c.maxOHCl, a.OHCl);
    }
}

}  // namespace

std::string calcAreaName(int clusterIndex, int areaIndex) {
  return numText(static_cast<double>(clusterIndex) + static_cast<double>(areaIndex) / 10000.0);
}

RGB calcAreaColour(int areaIndex) {
  static constexpr RGB palette[13] = {{239, 228, 176}, {200, 191, 231}, {0, 128, 255},   {255, 128, 255}, {255, 255, 128},
                                      {128, 255, 255}, {193, 177, 140}, {163, 145, 208}, {185, 122, 87},  {255, 127, 39},
                                      {255, 201, 14},  {112, 146, 190}, {163, 73, 164}};
  const int k = ((areaIndex % 13) + 13) % 13;
  return palette[k];
}

namespace {

template <class Area, class Clusters>
std::vector<TDescribedCalcArea<Area>> collectDescribed(Clusters& clusters, SummaryEntry summary) {
  std::vector<TDescribedCalcArea<Area>> out;
  const std::size_t last = clusters.empty() ? 0 : clusters.size() - 1;
  const std::size_t end = summary == SummaryEntry::Skipped ? last : clusters.size();
  for (std::size_t ci = 0; ci < end; ++ci) {
    auto& c = clusters[ci];
    if (!c.uttBeskr) continue;
    for (std::size_t ai = 0; ai < c.subClusters.size(); ++ai) {
      auto& a = c.subClusters[ai];
      if (!(a.area > 0)) continue;
      out.push_back({static_cast<int>(ci), static_cast<int>(ai), ci == last, &a});
    }
  }
  return out;
}

}  // namespace

std::vector<TDescribedCalcArea<const TypeDefs::TSubCluster>> describedCalcAreas(
    const std::vector<TypeDefs::TCluster>& clusters, SummaryEntry summary) {
  return collectDescribed<const TypeDefs::TSubCluster>(clusters, summary);
}

std::vector<TDescribedCalcArea<TypeDefs::TSubCluster>> describedCalcAreas(std::vector<TypeDefs::TCluster>& clusters,
                                                                         SummaryEntry summary) {
  return collectDescribed<TypeDefs::TSubCluster>(clusters, summary);
}

bool isDescribedCalcArea(const std::vector<TypeDefs::TCluster>& clusters, int clusterIndex, int areaIndex,
                         SummaryEntry summary) {
  if (clusterIndex < 0 || areaIndex < 0 || static_cast<std::size_t>(clusterIndex) >= clusters.size()) return false;
  const auto ci = static_cast<std::size_t>(clusterIndex), ai = static_cast<std::size_t>(areaIndex);
  if (summary == SummaryEntry::Skipped && ci + 1 == clusters.size()) return false;
  const TypeDefs::TCluster& c = clusters[ci];
  return c.uttBeskr && ai < c.subClusters.size() && c.subClusters[ai].area > 0;
}

double minSubClusterAreaOf(int trackBarPosition) { return (5 + std::clamp(trackBarPosition, 0, 5)) / 10.0; }

bool formClusters(TAreaGrid& grid, std::vector<TypeDefs::TStem>& stems, std::vector<TypeDefs::TCluster>& clusters,
                  const TypeDefs::TInst& rules, bool& uttBeskrivningar, bool& kvarPrognoser) {
  // No cluster on any square or stem.
  for (TypeDefs::TGridData& sq : grid.cells()) {
    sq.clusterIndex = -1;
    sq.subClusterIndex = -1;
    sq.OH = 0;
    sq.domTrsl = 0;
  }
  for (TypeDefs::TStem& s : stems) {
    s.cluster = -1;
    s.subCluster = -1;
  }
  clusters.clear();
  uttBeskrivningar = kvarPrognoser = false;

  // Clusters of touching squares.
  FindClusters(grid, clusters);

  // Which clusters are described, and which get a prognosis.
  for (TypeDefs::TCluster& c : clusters) {
    if (c.area >= minClusterArea && c.stemCount >= rules.minOHStemCount) {
      c.uttBeskr = true;
      c.kvarPrognos = c.stemCount >= rules.minPrognosisStemCount;
    }
    uttBeskrivningar = uttBeskrivningar || c.uttBeskr;
    kvarPrognoser = kvarPrognoser || c.kvarPrognos;
  }
  // Nothing to describe: one empty entry stands for the whole object.
  if (!uttBeskrivningar) clusters.emplace_back().subClusters.resize(1);
  return uttBeskrivningar;
}

void seedCalcAreas(TAreaGrid& grid, std::vector<TypeDefs::TCluster>& clusters, const TypeDefs::TInst& rules) {
  std::vector<int> stamp(grid.size(), 0);
  int stampId = 0;
  for (std::size_t ci = 0; ci < clusters.size(); ++ci)
    if (clusters[ci].uttBeskr)
      SeedAreas(grid, clusters[ci], static_cast<int>(ci), rules.minOHStemCount, stamp, stampId);
}

int finishCalcAreas(std::vector<TypeDefs::TCluster>& clusters, const TypeDefs::TInst& rules) {
  // The summary entry is finished like the areas and counts among them.
  const auto described = describedCalcAreas(clusters, SummaryEntry::Included);
  for (const auto& d : described) {
    TypeDefs::TSubCluster& a = *d.area;
    if (!a.trslDbhUttArr.empty())
      for (std::size_t s = 0; s < TypeDefs::TSpeciesDbhTable::speciesRows; ++s)
        for (auto& v : a.trslDbhUttArr[s])
          if (v[1] > 0) {
            v[3] /= v[1];
            v[4] /= v[1];
          }
    if (a.stemCount < rules.minPrognosisStemCount)
      a.resultMessage = sel("För litet underlag för prognos.", "Basis for prognosis too small.",
                            "För litet underlag för prognos.", "", "F");
  }
  return static_cast<int>(described.size());
}

void reduceSubAreas(TAreaGrid& areaGrid, std::vector<TypeDefs::TCluster>& clusters, int clusterIndex,
                    const TypeDefs::TInst& rules, double minSubClusterArea, bool holdTogether) {
  TypeDefs::TCluster& c = clusters[static_cast<std::size_t>(clusterIndex)];
  // The limits: a cluster smaller than the minimum area is divided by the
  // smallest cluster area; a cluster with too few stems for a prognosis by
  // the stems needed for a dominant height.
  const double areaLimit = c.area >= minSubClusterArea ? minSubClusterArea : minClusterArea;
  const int stemLimit =
      c.stemCount < rules.minPrognosisStemCount ? rules.minOHStemCount : rules.minPrognosisStemCount;
  Merger merger(c.subClusters, areaLimit, holdTogether);
  // Inwards from the lowest and the highest dominant-height class.
  for (int low = c.minOHCl, high = c.maxOHCl; high >= low;) {
    bool merged = false;
    for (std::size_t k = 0; k < c.subClusters.size(); ++k) {
      const TypeDefs::TSubCluster& a = c.subClusters[k];
      if (!(a.area > 0) || (a.OHCl != low && a.OHCl != high)) continue;
      if (a.area < areaLimit || a.stemCount < stemLimit)
        merged = merger.mergeBest(static_cast<int>(k), false) || merged;
      else if (holdTogether && a.maxOH - a.minOH <= ohTolerance)
        merged = merger.mergeBest(static_cast<int>(k), true) || merged;
    }
    if (!merged) {
      ++low;
      --high;
    }
  }
  // Every square takes the index of the area its own area was merged into.
  for (int i = c.minX; i <= c.maxX; ++i)
    for (int j = c.minY; j <= c.maxY; ++j) {
      TypeDefs::TGridData& sq = areaGrid.at(i, j);
      if (sq.clusterIndex == clusterIndex && sq.subClusterIndex >= 0) sq.subClusterIndex = merger.root(sq.subClusterIndex);
    }
}

void summariseSubAreas(const TAreaGrid& areaGrid, std::vector<TypeDefs::TCluster>& clusters, bool uttBeskrivningar,
                       bool kvarPrognoser) {
  // Sums over the squares of every calculation area.
  struct Sums {
    double oh = 0;
    std::int64_t i = 0, j = 0, n = 0;
  };
  std::vector<std::vector<Sums>> sums(clusters.size());
  for (std::size_t ci = 0; ci < clusters.size(); ++ci)
    if (clusters[ci].uttBeskr) sums[ci].resize(clusters[ci].subClusters.size());
  for (int i = 0; i < areaGrid.rows(); ++i)
    for (int j = 0; j < areaGrid.cols(); ++j) {
      const TypeDefs::TGridData& sq = areaGrid.at(i, j);
      if (sq.clusterIndex < 0 || sq.subClusterIndex < 0) continue;
      auto& perArea = sums[static_cast<std::size_t>(sq.clusterIndex)];
      if (static_cast<std::size_t>(sq.subClusterIndex) >= perArea.size()) continue;
      Sums& s = perArea[static_cast<std::size_t>(sq.subClusterIndex)];
      s.oh += sq.OH;
      s.i += i;
      s.j += j;
      s.n += 1;
    }

  TypeDefs::TCluster summary;
  summary.uttBeskr = uttBeskrivningar;
  summary.kvarPrognos = kvarPrognoser;
  summary.subClusters.resize(1);
  TypeDefs::TSubCluster& all = summary.subClusters.front();
  double ohSum = 0;
  std::int64_t squares = 0;
  // The summary is not appended yet: every cluster is a real one.
  for (const auto& d : describedCalcAreas(clusters, SummaryEntry::Included)) {
    TypeDefs::TSubCluster& a = *d.area;
    const Sums& s = sums[static_cast<std::size_t>(d.cluster)][static_cast<std::size_t>(d.index)];
    if (s.n == 0) continue;
    a.OH = s.oh / static_cast<double>(s.n);
    a.xMid = static_cast<int>(s.i / s.n);
    a.ymid = static_cast<int>(s.j / s.n);
    all.area += a.area;
    all.stemCount += a.stemCount;
    ohSum += s.oh;
    squares += s.n;
  }
  if (squares > 0) all.OH = ohSum / static_cast<double>(squares);
  all.kv30 = -1;
  // The summary cluster holds the totals of the described areas.
  summary.area = all.area;
  summary.stemCount = all.stemCount;
  summary.squareCount = static_cast<int>(squares);
  clusters.push_back(std::move(summary));
}

void attachLaserCells(const TAreaGrid& areaGrid, const std::vector<TypeDefs::TFsGridData>& laserGrid,
                      std::vector<TypeDefs::TCluster>& clusters) {
  if (clusters.empty() || areaGrid.empty() || areaGrid.squareSize() <= 0) return;
  const int areaMinY = areaGrid.originEasting(), areaMinX = areaGrid.originNorthing();
  const std::size_t cells = laserGrid.size();
  TypeDefs::TSubCluster& all = clusters.back().subClusters.front();
  const std::size_t realClusters = clusters.size() - 1;
  for (TypeDefs::TCluster& c : clusters)
    if (c.kvarPrognos)
      for (TypeDefs::TSubCluster& a : c.subClusters) a.laserActiveArr.assign(cells, false);

  const double g = areaGrid.squareSize();
  const double squareM2 = g * g;
  for (std::size_t k = 0; k < cells; ++k) {
    const TypeDefs::TFsGridData& cell = laserGrid[k];
    // The cell reaches east and south of its upper-left corner.
    const double e0 = cell.upperLeftY, e1 = cell.upperLeftY + cell.sideLength;
    const double n0 = cell.upperLeftX - cell.sideLength, n1 = cell.upperLeftX;
    const auto index = [&](double v, double origin, int extent) {
      return static_cast<int>(std::clamp(std::floor((v - origin) / g), -1.0, static_cast<double>(extent)));
    };
    const int i0 = std::max(0, index(e0, areaMinY, areaGrid.rows()));
    const int i1 = std::min(areaGrid.rows() - 1, index(e1, areaMinY, areaGrid.rows()));
    const int j0 = std::max(0, index(n0, areaMinX, areaGrid.cols()));
    const int j1 = std::min(areaGrid.cols() - 1, index(n1, areaMinX, areaGrid.cols()));
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) {
        const TypeDefs::TGridData& sq = areaGrid.at(i, j);
        if (!(sq.area >= 0.5) || sq.clusterIndex < 0 || sq.subClusterIndex < 0) continue;
        if (static_cast<std::size_t>(sq.clusterIndex) >= realClusters) continue;
        TypeDefs::TCluster& c = clusters[static_cast<std::size_t>(sq.clusterIndex)];
        if (!c.kvarPrognos) continue;
        const TGridPoint corner = areaGrid.corner(i, j);
        const double se0 = corner.easting, sn0 = corner.northing;
        const double overlap = std::max(0.0, std::min(e1, se0 + g) - std::max(e0, se0)) *
                               std::max(0.0, std::min(n1, sn0 + g) - std::max(n0, sn0));
        // A whole square needs a quarter of its area covered, a half square three quarters.
        if (1.25 - sq.area < overlap / squareM2) {
          c.subClusters[static_cast<std::size_t>(sq.subClusterIndex)].laserActiveArr[k] = true;
          all.laserActiveArr[k] = true;
        }
      }
  }
  for (TypeDefs::TCluster& c : clusters) {
    if (!c.kvarPrognos) continue;
    for (TypeDefs::TSubCluster& a : c.subClusters) {
      double gy = 0, h = 0;
      int n = 0;
      for (std::size_t k = 0; k < a.laserActiveArr.size(); ++k)
        if (a.laserActiveArr[k]) {
          gy += laserGrid[k].gyHa;
          h += laserGrid[k].hgv;
          ++n;
        }
      a.laserGyHa = n > 0 ? gy / n : 0;
      a.laserHgv = n > 0 ? h / n : 0;
    }
  }
}

void drawCalcAreaLayer(TSeries& layer, const TAreaGrid& areaGrid, const std::vector<TypeDefs::TCluster>& clusters,
                       bool uttBeskrivningar, int xKey, int yKey) {
  layer.clear();
  layer.kind = SeriesKind::Square;
  layer.active = true;
  const double g = areaGrid.squareSize();
  const std::size_t realClusters = uttBeskrivningar ? clusters.size() - 1 : clusters.size();
  for (int i = 0; i < areaGrid.rows(); ++i)
    for (int j = 0; j < areaGrid.cols(); ++j) {
      const TypeDefs::TGridData& sq = areaGrid.at(i, j);
      if (!(sq.area > 0)) continue;
      TSeriesItem item;
      const TGridPoint centre = areaGrid.centre(i, j);
      item.x = centre.easting;
      item.y = centre.northing;
      item.x2 = g;
      item.colour = silver;
      if (sq.clusterIndex >= 0 && static_cast<std::size_t>(sq.clusterIndex) < realClusters &&
          clusters[static_cast<std::size_t>(sq.clusterIndex)].uttBeskr && sq.subClusterIndex >= 0) {
        item.label = calcAreaName(sq.clusterIndex, sq.subClusterIndex);
        item.colour = calcAreaColour(sq.subClusterIndex);
      }
      if (i == xKey && j == yKey) item.colour = olive;
      layer.items.push_back(std::move(item));
    }
}

// ---- the edits ----

std::optional<std::string> ownBasalAreaText(const std::string& text) {
  std::string t(trim(text));
  std::replace(t.begin(), t.end(), ',', '.');
  if (t.empty()) return std::nullopt;
  // The own basal area is kept within 20..40 m2/ha; unreadable text gets the default.
  const auto v = parseDouble(t);
  if (!v)
    t = "30";
  else if (*v > 40)
    t = "40";
  else if (*v < 20)
    t = "20";
  return t;
}

std::optional<int> ageFromEdit(const std::string& text) {
  const std::string t(trim(text));
  if (t.size() < 2) return std::nullopt;
  const auto age = parseInt(t);
  if (!age || *age < 1 || *age > 255) return std::nullopt;  // not an age the areas can hold
  return static_cast<int>(*age);
}

std::string noStemCorrectionReason() {
  return sel("Inga beräkningsytor: de bildas av stamkorrigeringens resultat, som saknas när filen lästs utan "
             "stamkorrigering.",
             "No calculation areas: they are formed from the stem-correction results, which are missing when the "
             "file was read without stem correction.",
             "Ingen beregningsflater: de dannes av stammekorreksjonens resultater, som mangler når filen er lest uten "
             "stammekorreksjon.",
             "", "F");
}

std::string noCalcAreasReason(const std::vector<TypeDefs::TCluster>& clusters, double harvestedArea,
                              double minSubClusterArea) {
  if (!describedCalcAreas(clusters, SummaryEntry::Skipped).empty()) return {};
  if (harvestedArea < minSubClusterArea) {
    const std::string area = fixedText(harvestedArea, 2), least = fixedText(minSubClusterArea, 1);
    return sel("Inga beräkningsytor: den avverkade arealen (" + area + " ha) är mindre än en beräkningsytas minsta areal (" +
                   least + " ha).",
               "No calculation areas: the harvested area (" + area + " ha) is smaller than the least area of a calculation area (" +
                   least + " ha).",
               "Ingen beregningsflater: det avvirkede arealet (" + area + " ha) er mindre enn en beregningsflates minste areal (" +
                   least + " ha).",
               "No calculation areas: the harvested area (" + area + " ha) is smaller than the least area of a calculation area (" +
                   least + " ha).",
               "No calculation areas: the harvested area (" + area + " ha) is smaller than the least area of a calculation area (" +
                   least + " ha).");
  }
  return sel("Inga beräkningsytor kunde bildas för objektet.", "No calculation areas could be formed for the object.",
             "Ingen beregningsflater kunne dannes for objektet.", "No calculation areas could be formed for the object.",
             "No calculation areas could be formed for the object.");
}

}  // namespace quorvik
