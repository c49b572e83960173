// Strip roads reconstructed from the harvest positions.
//
// A harvester fells the trees within crane reach from a number of stops along
// its strip roads. Stems felled one after another close together are one stop
// (a stem group); each new group is linked to the one before it when they lie
// within driving distance and nothing else lies on the straight line between
// them. Long links get intermediate points every few metres so that later
// searches and the density walk see the road where it runs. At the end every
// loose road end is joined to the nearest other road. The links make up the
// network; its length times the road width over the harvested area is the
// object's strip road share.
//
// Every search goes through a uniform grid over the stem extent whose cell is
// the smallest distance between roads, so closing a run of stems costs the
// same however many groups already exist.
#include "analysis/striproads/stickvagar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

int penPixels(double metres, double pixelsPerMetre) {
  const double px = metres * pixelsPerMetre;
  if (!(px >= 1)) return 1;  // also for NaN
  if (px >= 1e6) return 1000000;
  return static_cast<int>(roundHalfEven(px));
}

namespace {

using colours::black, colours::lime, colours::red, colours::white;
const RGB orange{255, 128, 0};
const RGB stemBlue{166, 202, 240};
const RGB roadGreen{192, 220, 192};
constexpr RGB darkGreen = colours::green;

const char* const chartStickvagar = "chartStickvagar";
constexpr Layer densityLayers[] = {Layer::SerTathetGy, Layer::SerTathetSt, Layer::SerTathetGyTGLBerYta,
                                   Layer::SerTathetStTGLBerYta};

TSeriesItem bubble(double e, double n, double radius, RGB colour, std::string label = {}) {
  TSeriesItem it;
  it.x = e, it.y = n, it.x2 = radius, it.colour = colour, it.label = std::move(label);
  return it;
}

TSeriesItem arrow(double e1, double n1, double e2, double n2, RGB colour, std::string label = {}) {
  TSeriesItem it;
  it.x = e1, it.y = n1, it.x2 = e2, it.y2 = n2, it.colour = colour, it.label = std::move(label);
  return it;
}

int rounded(double v) { return static_cast<int>(roundHalfEven(v)); }

double distance(double e1, double n1, double e2, double n2) {
  const double de = e1 - e2, dn = n1 - n2;
  return std::sqrt(de * de + dn * dn);
}

// The group index: groups by cell of a uniform grid of rows (along the
// easting) and columns (along the northing) over the stem extent. Only the
// cells that hold groups are stored; each keeps its groups in insertion order
// as a chain through `next_`.
class GroupIndex {
 public:
  GroupIndex(int minE, int maxE, int minN, int maxN, int cell) : minE_(minE), minN_(minN), cell_(cell) {
    rows_ = std::max<std::int64_t>(1, ceilDiv(std::int64_t{maxE} - minE, cell));
    cols_ = std::max<std::int64_t>(1, ceilDiv(std::int64_t{maxN} - minN, cell));
  }

  // Cell of a position (may lie outside the grid): the offset from the
  // extent's corner divided by the cell, truncated toward zero.
  std::int64_t rowOf(double e) const { return static_cast<std::int64_t>((e - minE_) / cell_); }
  std::int64_t colOf(double n) const { return static_cast<std::int64_t>((n - minN_) / cell_); }

  // Groups are inserted in index order, each once; a position beyond the
  // grid goes into the nearest edge cell.
  void insert(int group, int e, int n) {
    const std::int64_t r = std::clamp<std::int64_t>(rowOf(e), 0, rows_ - 1);
    const std::int64_t c = std::clamp<std::int64_t>(colOf(n), 0, cols_ - 1);
    next_.push_back(-1);
    auto [it, fresh] = cells_.try_emplace(r * cols_ + c, Chain{group, group});
    if (!fresh) {
      next_[static_cast<std::size_t>(it->second.tail)] = group;
      it->second.tail = group;
    }
  }

  // Calls f(group) for the groups of the cells within `reach` rows and
  // columns of (row, col), rows first, then columns, then insertion order;
  // cells outside the grid are skipped. Stops when f returns true.
  template <class F>
  bool visit(std::int64_t row, std::int64_t col, std::int64_t reach, F&& f) const {
    const std::int64_t r0 = std::max<std::int64_t>(row - reach, 0), r1 = std::min(row + reach, rows_ - 1);
    const std::int64_t c0 = std::max<std::int64_t>(col - reach, 0), c1 = std::min(col + reach, cols_ - 1);
    for (std::int64_t r = r0; r <= r1; ++r)
      for (std::int64_t c = c0; c <= c1; ++c) {
        auto it = cells_.find(r * cols_ + c);
        if (it == cells_.end()) continue;
        for (int g = it->second.head; g >= 0; g = next_[static_cast<std::size_t>(g)])
          if (f(g)) return true;
      }
    return false;
  }

 private:
  static std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }
  struct Chain {
    int head, tail;
  };
  std::unordered_map<std::int64_t, Chain> cells_;
  std::vector<int> next_;
  int minE_, minN_, cell_;
  std::int64_t rows_ = 1, cols_ = 1;
};

// Which stems make up the runs.
enum class StemChoice { All, CraneAngle, Fuel };

// One detection run over the stems.
class Detection {
 public:
  Detection(TStripRoadState& state, const TStripRoadInputs& in, const TStripRoadSettings& p)
      : s_(state),
        in_(in),
        p_(p),
        index_(in.minY, in.maxY, in.minX, in.maxX, p.minGroupDist),
        groups_(state.stemGroupArr),
        positions_(in.series[Layer::serAvverknPosSv]),
        markers_(in.series[Layer::serGrupper]),
        extras_(in.series[Layer::SerExtraGrupper]),
        snapMarkers_(in.series[Layer::SerSnapGrupper]),
        snapArrows_(in.series[Layer::SerSnap]),
        roads_(in.series[Layer::serStickvagar]),
        small_(state.stickvagsbredd / 4),
        large_(state.stickvagsbredd / 2) {}

  void run(StemChoice choice) {
    reset();
    scanStems(choice);
    // The replay selector ends at the last group marker.
    s_.TrackBarStickvagarMax = std::max(0, static_cast<int>(markers_.items.size()) - 1);
    s_.TrackBarStickvagarVisible = s_.TrackBarStickvagarMax > 0;
    in_.controls.TrackBarStickvagar = s_.TrackBarStickvagarMax;
    for (auto& g : groups_)
      if (g.delstracka >= 0) g.delstracka = find(g.delstracka);
    joinRoadEnds();
  }

 private:
  void reset() {
    for (TSeries* s : {&positions_, &markers_, &extras_, &snapMarkers_, &snapArrows_, &roads_}) {
      s->clear();
      s->view = chartStickvagar;
      s->active = true;
      s->kind = SeriesKind::Bubble;
    }
    snapArrows_.kind = roads_.kind = SeriesKind::Arrow;
    // The replay arrows and the density along the roads refer to the old groups.
    in_.series[Layer::SerRutt].clear();
    for (const Layer name : densityLayers) in_.series[name].clear();
    positions_.items.reserve(in_.stems.size());
    groups_.clear();
    s_.stopGroupCount = 0;
    s_.stickvagslangd = 0;
    for (auto& s : in_.stems) s.stemGr = -1;
  }

  // ---- runs of stems ----

  bool selected(const TypeDefs::TStem& s, StemChoice choice) const {
    switch (choice) {
      case StemChoice::All:
        return true;
      case StemChoice::Fuel:
        return s.bioAdapt > 0;
      case StemChoice::CraneAngle: {
        const int a = s.stemCoord.craneAngle;
        return in_.kranvinkel && (a <= p_.craneWindow || 360 - a <= p_.craneWindow);
      }
    }
    return false;
  }

  void scanStems(StemChoice choice) {
    const int count = static_cast<int>(in_.stems.size());
    const int last = in_.controls.rbMaskinKoord ? count - 1 : std::min(in_.lastReady, count - 1);
    const std::int64_t limit = std::int64_t{p_.stemDist} * p_.stemDist;
    int minN = 0, maxN = 0, minE = 0, maxE = 0;
    for (int i = 0; i <= last; ++i) {
      const TypeDefs::TStem& s = in_.stems[static_cast<std::size_t>(i)];
      const int n = s.stemCoord.RT90X, e = s.stemCoord.RT90Y;
      if (n <= 0 || !selected(s, choice)) continue;
      positions_.items.push_back(bubble(e, n, 1, stemBlue));
      if (run_.empty()) {
        minN = maxN = n, minE = maxE = e;
      } else {
        minN = std::min(minN, n), maxN = std::max(maxN, n);
        minE = std::min(minE, e), maxE = std::max(maxE, e);
        const std::int64_t dn = std::int64_t{maxN} - minN, de = std::int64_t{maxE} - minE;
        if (dn * dn + de * de > limit) {
          closeRun();
          minN = maxN = n, minE = maxE = e;
        }
      }
      run_.push_back(i);
    }
    if (!run_.empty()) closeRun();
  }

  // ---- groups and links ----

  int makeGroup(int e, int n, bool extraPoint, int distanceLabel) {
    const int g = static_cast<int>(groups_.size());
    TypeDefs::TStemGroup group;
    group.X = e, group.Y = n, group.extraPoint = extraPoint;
    groups_.push_back(std::move(group));
    if (extraPoint) {
      extras_.items.push_back(bubble(e, n, small_, roadGreen, " "));
    } else {
      markers_.items.push_back(bubble(e, n, small_, orange, std::to_string(distanceLabel)));
      ++s_.stopGroupCount;
    }
    index_.insert(g, e, n);
    return g;
  }

  bool linked(int a, int b) const {
    for (const auto& l : groups_[static_cast<std::size_t>(a)].connGroups)
      if (static_cast<int>(l.first) == b) return true;
    return false;
  }

  // Links a and b. A positive length is recorded on both sides; a negative
  // one counts with its absolute value but is not recorded. A counted link
  // adds to the total length and becomes a segment of the road map.
  void link(int a, int b, double length, bool counted) {
    if (linked(a, b)) return;
    const double recorded = length > 0 ? length : 0;
    auto& ga = groups_[static_cast<std::size_t>(a)];
    ga.connGroups.emplace_back(b, recorded);
    auto& gb = groups_[static_cast<std::size_t>(b)];
    gb.connGroups.emplace_back(a, recorded);
    if (!counted) return;
    s_.stickvagslangd += std::abs(length);
    roads_.items.push_back(arrow(ga.X, ga.Y, gb.X, gb.Y, roadGreen,
                                 std::to_string(static_cast<int>(markers_.items.size()) - 1)));
  }

  // ---- road labels: a label per connected road, merged when roads meet ----

  int find(int label) {
    while (parent_[static_cast<std::size_t>(label)] != label) {
      auto& p = parent_[static_cast<std::size_t>(label)];
      p = parent_[static_cast<std::size_t>(p)];
      label = p;
    }
    return label;
  }

  int labelOf(int g) {
    const int l = groups_[static_cast<std::size_t>(g)].delstracka;
    return l < 0 ? -1 : find(l);
  }

  int newLabel() {
    const int l = static_cast<int>(parent_.size());
    parent_.push_back(l);
    links_.push_back(0);
    return l;
  }

  void mergeLabels(int q, int c) {
    const int lq = labelOf(q), lc = labelOf(c);
    auto& gq = groups_[static_cast<std::size_t>(q)];
    auto& gc = groups_[static_cast<std::size_t>(c)];
    if (lq >= 0 && lc >= 0 && lq != lc) {
      // The road with fewer links joins the one with more; on a tie the
      // previous group's road joins the current group's.
      const bool qJoins = links_[static_cast<std::size_t>(lq)] <= links_[static_cast<std::size_t>(lc)];
      const int keep = qJoins ? lc : lq, replaced = qJoins ? lq : lc;
      parent_[static_cast<std::size_t>(replaced)] = keep;
      links_[static_cast<std::size_t>(keep)] += links_[static_cast<std::size_t>(replaced)];
      links_[static_cast<std::size_t>(replaced)] = 0;
      return;
    }
    int label = lq;
    if (lq < 0 && lc < 0)
      label = newLabel();
    else if (lq < 0)
      label = lc;
    gq.delstracka = gc.delstracka = label;
    ++links_[static_cast<std::size_t>(label)];
  }

  // ---- closing a run ----

  // No group other than `q` and `current` lies closer than d to (e, n).
  bool clear(int e, int n, int q, int current) const {
    const double d = p_.minGroupDist;
    return !index_.visit(index_.rowOf(e), index_.colOf(n), 1, [&](int g) {
      if (g == q || g == current) return false;
      const auto& gr = groups_[static_cast<std::size_t>(g)];
      return distance(gr.X, gr.Y, e, n) < d;
    });
  }

  void closeRun() {
    const double count = static_cast<double>(run_.size());
    double me = 0, mn = 0;
    for (int i : run_) {
      const auto& c = in_.stems[static_cast<std::size_t>(i)].stemCoord;
      me += c.RT90Y / count;
      mn += c.RT90X / count;
    }
    int current = -1;
    if (groups_.empty()) {
      current = makeGroup(rounded(me), rounded(mn), false, 0);
    } else {
      current = linkRun(me, mn);
    }
    previous_ = current;
    for (int i : run_) in_.stems[static_cast<std::size_t>(i)].stemGr = current;
    run_.clear();
  }

  // Snaps the run's mean (me, mn) to a nearby group or makes a new one, and
  // links it to the previous group when the road between them is free.
  // Returns the run's group.
  int linkRun(double me, double mn) {
    // Snap: the nearest group within d (within 4 m for the previous group).
    int snapped = -1;
    double best = std::numeric_limits<double>::infinity();
    index_.visit(index_.rowOf(me), index_.colOf(mn), 1, [&](int g) {
      const auto& gr = groups_[static_cast<std::size_t>(g)];
      const double dist = distance(gr.X, gr.Y, me, mn);
      const double radius = g == previous_ ? stripRoadPointSpacing : p_.minGroupDist;
      if (dist < radius && dist < best) best = dist, snapped = g;
      return false;
    });
    double pe = me, pn = mn;
    if (snapped >= 0) {
      const auto& gs = groups_[static_cast<std::size_t>(snapped)];
      snapArrows_.items.push_back(arrow(me, mn, gs.X, gs.Y, black, " "));
      pe = gs.X, pn = gs.Y;
    }

    const int q = previous_;
    const int qe = groups_[static_cast<std::size_t>(q)].X, qn = groups_[static_cast<std::size_t>(q)].Y;
    const int dx = rounded(pe) - qe, dy = rounded(pn) - qn;
    const double E = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const int n = static_cast<int>(E / stripRoadPointSpacing);
    auto between = [&](int k, int& e, int& no) {
      e = qe + rounded(static_cast<double>(k) * dx / n);
      no = qn + rounded(static_cast<double>(k) * dy / n);
    };

    bool allowed = E > 0 && E <= p_.maxGroupDist && !(snapped >= 0 && linked(q, snapped));
    for (int k = 1; allowed && k < n; ++k) {
      int e = 0, no = 0;
      between(k, e, no);
      allowed = clear(e, no, q, snapped);
    }

    const int distanceLabel = rounded(allowed ? E : -E);
    if (!allowed) {
      if (snapped < 0) return makeGroup(rounded(pe), rounded(pn), false, distanceLabel);
      addSnapMarkers(me, mn, snapped, distanceLabel, orange);
      return snapped;
    }

    // Intermediate points every 4 m or so, chained from the previous group.
    std::vector<int>& chain = chain_;
    chain.clear();
    int before = q;
    for (int k = 1; k < n; ++k) {
      int e = 0, no = 0;
      between(k, e, no);
      const int x = makeGroup(e, no, true, 0);
      link(before, x, E / n, false);
      chain.push_back(x);
      before = x;
    }
    int current = snapped;
    if (snapped < 0)
      current = makeGroup(rounded(pe), rounded(pn), false, distanceLabel);
    else
      addSnapMarkers(me, mn, snapped, distanceLabel, lime);
    if (chain.empty()) {
      link(q, current, E, true);
    } else {
      // The chain carries the recorded lengths; the direct link only counts.
      link(chain.back(), current, E / n, false);
      link(q, current, -E, true);
    }
    mergeLabels(q, current);
    const int roadLabel = labelOf(q);
    for (int x : chain) groups_[static_cast<std::size_t>(x)].delstracka = roadLabel;
    // The two newest markers show the link.
    const std::size_t m = markers_.items.size();
    for (std::size_t k = m >= 2 ? m - 2 : 0; k < m; ++k) {
      markers_.items[k].colour = lime;
      markers_.items[k].x2 = large_;
    }
    return current;
  }

  void addSnapMarkers(double me, double mn, int snapped, int distanceLabel, RGB colour) {
    snapMarkers_.items.push_back(bubble(rounded(me), rounded(mn), small_, colour, " "));
    const auto& gs = groups_[static_cast<std::size_t>(snapped)];
    markers_.items.push_back(bubble(gs.X, gs.Y, small_, colour, std::to_string(distanceLabel)));
  }

  // ---- joining road ends ----

  // A road end: a stop with one link, or with two of which exactly one goes
  // to an intermediate point (a subdivided link is one link to its first
  // intermediate point plus the direct link).
  bool roadEnd(const TypeDefs::TStemGroup& g) const {
    if (g.extraPoint) return false;
    if (g.connGroups.size() == 1) return true;
    if (g.connGroups.size() != 2) return false;
    int toExtra = 0;
    for (const auto& l : g.connGroups)
      if (groups_[static_cast<std::size_t>(l.first)].extraPoint) ++toExtra;
    return toExtra == 1;
  }

  struct Candidates {
    double endDist, otherDist;
    int end, other;
  };

  void joinRoadEnds() {
    const std::size_t count = groups_.size();
    std::vector<char> isEnd(count, 0);
    for (std::size_t g = 0; g < count; ++g) isEnd[g] = roadEnd(groups_[g]) ? 1 : 0;
    const double D = p_.maxGroupDist, d = p_.minGroupDist;
    const std::int64_t reach = (p_.maxGroupDist + p_.minGroupDist - 1) / p_.minGroupDist;
    const double none = std::numeric_limits<double>::infinity();
    std::vector<Candidates> byRoad(parent_.size(), Candidates{none, none, -1, -1});
    std::vector<int> touched;
    for (std::size_t i = 0; i < count; ++i) {
      if (!isEnd[i]) continue;
      const int gi = static_cast<int>(i);
      const auto& end = groups_[i];
      index_.visit(index_.rowOf(end.X), index_.colOf(end.Y), reach, [&](int u) {
        const auto& gu = groups_[static_cast<std::size_t>(u)];
        if (gu.delstracka == end.delstracka || gu.connGroups.empty() || gu.delstracka < 0) return false;
        const double dist = distance(gu.X, gu.Y, end.X, end.Y);
        if (dist > D) return false;
        Candidates& c = byRoad[static_cast<std::size_t>(gu.delstracka)];
        if (c.end < 0 && c.other < 0) touched.push_back(gu.delstracka);
        if (isEnd[static_cast<std::size_t>(u)]) {
          if (dist < c.endDist) c.endDist = dist, c.end = u;
        } else if (dist < c.otherDist) {
          c.otherDist = dist, c.other = u;
        }
        return false;
      });
      int chosen = -1, chosenRoad = 0;
      double chosenDist = none;
      for (int road : touched) {
        Candidates& c = byRoad[static_cast<std::size_t>(road)];
        // A road's end is preferred unless another of its groups is nearer by more than d.
        const bool other = c.end < 0 || (c.other >= 0 && d < c.endDist - c.otherDist);
        const int u = other ? c.other : c.end;
        const double dist = other ? c.otherDist : c.endDist;
        if (dist < chosenDist || (dist == chosenDist && road < chosenRoad))
          chosen = u, chosenDist = dist, chosenRoad = road;
        c = Candidates{none, none, -1, -1};
      }
      touched.clear();
      if (chosen >= 0) link(gi, chosen, chosenDist, true);
    }
  }

  TStripRoadState& s_;
  const TStripRoadInputs& in_;
  TStripRoadSettings p_;
  GroupIndex index_;
  std::vector<TypeDefs::TStemGroup>& groups_;
  TSeries& positions_;
  TSeries& markers_;
  TSeries& extras_;
  TSeries& snapMarkers_;
  TSeries& snapArrows_;
  TSeries& roads_;
  double small_, large_;  // marker radii, m
  std::vector<int> run_;  // stems of the current run
  int previous_ = -1;     // the previous group
  // Road labels from 1; parent_ chains a replaced label to the one that took
  // its place, links_ counts the links of each road under its current label.
  std::vector<int> parent_{0};
  std::vector<int> links_{0};
  std::vector<int> chain_;  // intermediate points of the link being made
};

// An integer edit: unreadable text gives the fallback, the value is kept
// within lo..hi and written back in that form.
int readClamped(std::string& text, int fallback, int lo, int hi) {
  auto parsed = parseInt(text);
  const std::int64_t v = std::clamp<std::int64_t>(parsed ? *parsed : fallback, lo, hi);
  text = std::to_string(v);
  return static_cast<int>(v);
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

TStripRoadSettings readStripRoadSettings(TChildControls& controls, const TStripRoadDefaults& defaults) {
  TStripRoadSettings p;
  p.stemDist = readClamped(controls.LblEdStamAvst, defaults.stemDist, 0, 99);
  // The cell of the group index: at least a metre.
  p.minGroupDist = readClamped(controls.LblEdMinGruppAvst, defaults.minGroupDist, 1, stripRoadMaxMinGroupDist);
  p.maxGroupDist = readClamped(controls.LblEdMaxGruppAvst, defaults.maxGroupDist, 0, 99);
  p.craneWindow = readClamped(controls.edKranvinkelStickvagar, 30, 0, 99);
  return p;
}

void detectStripRoads(TStripRoadState& state, const TStripRoadInputs& in) {
  const TStripRoadSettings p = readStripRoadSettings(in.controls, in.defaults);
  const TChildControls& controls = in.controls;
  StemChoice choice = StemChoice::All;
  if (!controls.rbAllaKranvinklarSv) {
    if (controls.rbKranvinkelSv)
      choice = StemChoice::CraneAngle;
    else if (controls.RBBransleSv)
      choice = StemChoice::Fuel;
  }
  Detection(state, in, p).run(choice);

  // The result texts.
  state.modeText = controls.rbAllaKranvinklarSv
                             ? sel("Alla stickvägar", "All strip roads", "Alla stikkveier", "", "Kaikki ajourat")
                             : sel("Nya stickvägar", "New strip roads", "Ny stikkvei", "", "F");
  state.LblStickvagsareal = state.modeText + ": " + std::to_string(roundHalfEven(state.stickvagslangd)) + " m";
  state.sharePercent = 0;
  state.LblSvNyckeltal.clear();
  if (in.totAreal > 0) {
    state.sharePercent = static_cast<int>(
        roundHalfEven(state.stickvagslangd * 100 * state.stickvagsbredd / (in.totAreal * 10000)));
    state.LblSvNyckeltal = sel("Stickvägsandel: ", "Prop. of strip road: ", "Andel stikkveier: ", "",
                               "Ajourien osuus: ") +
                           std::to_string(state.sharePercent) + " %";
    state.LblStickvagsareal += "\r\n" + state.LblSvNyckeltal;
    state.LblSvNyckeltal += "\r\n(" + lowerAscii(state.modeText) + ")";
  }
}

int stripRoadSegmentCount(const TSeriesSet& series) {
  const TSeries* roads = series.find(Layer::serStickvagar);
  return roads ? static_cast<int>(roads->items.size()) : 0;
}

// ---- the strip road tab's edits ----

std::string stripRoadEditText(const std::string& text, int fallback) {
  std::string t(trim(text));
  return t.empty() ? std::to_string(fallback) : t;
}

std::string stripRoadWidthText(const std::string& text) {
  std::string t = text;
  std::replace(t.begin(), t.end(), ',', '.');
  // A width must be a number and cannot be negative.
  const auto width = parseDouble(t);
  if (!width || !std::isfinite(*width) || *width < 0) t = "4.3";
  return t;
}

void applyStripRoadWidth(TStripRoadState& state, const std::string& widthText) {
  const auto width = parseDouble(widthText);
  if (width && std::isfinite(*width) && *width >= 0) state.stickvagsbredd = *width;
  state.stripRoadPens.serStickvagar = state.stickvagsbredd;
  state.stripRoadPens.SerRutt = 1;
  state.stripRoadPens.SerRuttHeadLength = 5;
  state.stripRoadPens.SerRuttHeadWidth = 3;
}

// ---- the replay ----

void replayStripRoads(const TStripRoadState& state, TSeriesSet& series, TChildControls& controls, int position) {
  const int p = std::clamp(position, 0, state.TrackBarStickvagarMax);
  controls.TrackBarStickvagar = p;
  TSeries& route = series[Layer::SerRutt];
  route.kind = SeriesKind::Arrow;
  route.view = chartStickvagar;
  route.active = true;
  route.clear();
  TSeries& markers = series[Layer::serGrupper];
  const std::size_t count = markers.items.size();
  if (p > 0 && static_cast<std::size_t>(p) < count) {
    const TSeriesItem& from = markers.items[static_cast<std::size_t>(p) - 1];
    const TSeriesItem& to = markers.items[static_cast<std::size_t>(p)];
    const std::int64_t label = parseInt(to.label).value_or(0);
    route.items.push_back(arrow(from.x, from.y, to.x, to.y, label < 1 ? red : darkGreen));
    route.items.push_back(arrow(to.x, to.y, to.x, to.y, red, std::to_string(label < 0 ? -label : label) + " m"));
  }
  const double width = state.stickvagsbredd;
  for (std::size_t k = 0; k < count; ++k) {
    TSeriesItem& m = markers.items[k];
    m.x2 = (k <= static_cast<std::size_t>(p) && m.colour == lime) ? width / 2 : width / 4;
  }
  for (TSeriesItem& s : series[Layer::serStickvagar].items)
    s.colour = parseInt(s.label).value_or(0) > p ? white : roadGreen;
}

}  // namespace quorvik
