// How far the machine's own positions can be trusted: the step between
// consecutive machine positions at one working spot, jumps, stems without a
// position, and the verdict drawn from them.
#include "analysis/stems/gnssquality.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/stems/machinedirection.h"
#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace {

// The older rule of thumb takes the mean of the steps under this, m.
constexpr double meanStepLimit = 20.0;

// Measures how steady the machine's own recorded positions were over a range of stems in felling
// order, and turns that into a verdict and localised texts. gnssQuality walks the stems once and
// gathers several figures: receiver precision and satellite means, steps under 20 m for the older
// mean, and steps inside each working spot as TWorkingSpot splits the track. A second pass over
// the kept positions counts jumps. The spot steps are sorted for their median and 90th percentile,
// and gnssVerdict compares the figures with the thresholds. gnssWarning reuses worstFigure to name
// the figure behind a verdict, and updateGnssQuality repeats all this per file and for the whole
// object.
struct Point {
  int x = 0, y = 0;  // northing, easting, whole metres
};

double distance(Point a, Point b) {
  // Each coordinate becomes a double before the subtraction, so the difference of two large ints
  // cannot overflow.
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The p-quantile of sorted values, linear between neighbouring ranks.
double quantile(const std::vector<double>& sorted, double p) {
  // With no steps the quantile is 0, so an object without spot steps shows 0 m and passes both
  // step limits.
  if (sorted.empty()) return 0.0;
  // Example with five sorted values at p = 0.9: at = 3.6, lo = 3, hi = 4, giving v3 + 0.6·(v4 −
  // v3). With one value, at = 0 and lo = hi = 0, so that value is returned.
  const double at = p * static_cast<double>(sorted.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(std::floor(at));
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (at - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

// A position the machine recorded itself: a position given across a gap
// in the positions is the analysis's guess, not the receiver's.
bool ownPosition(const TypeDefs::TStem& s) { return s.stemCoord.RT90X > 0 && !s.assignedCoord; }

std::string metres(double v) { return fixedText(v, 1) + " m"; }

// The figure a verdict rests on: which one and its text.
enum class Figure { P90, Median, Jumps, Missing };

// The figures are tested in a fixed order (P90, median, jumps, missing), and the first one over
// the level's limit is returned. When several are over, the P90 is named. The comparisons are
// strict, so a figure equal to its limit passes.
std::optional<Figure> worstFigure(const TGnssQuality& q, const TGnssThresholds& t, GnssVerdict level) {
  const bool poor = level == GnssVerdict::Poor;
  if (q.p90SpotStep > (poor ? t.poorP90 : t.doubtfulP90)) return Figure::P90;
  if (q.medianSpotStep > (poor ? t.poorMedian : t.doubtfulMedian)) return Figure::Median;
  if (q.jumpsPer100() > (poor ? t.poorJumps : t.doubtfulJumps)) return Figure::Jumps;
  if (q.withoutPositionShare() > (poor ? t.poorMissing : t.doubtfulMissing)) return Figure::Missing;
  return std::nullopt;
}

}  // namespace

GnssVerdict gnssVerdict(const TGnssQuality& q, const TGnssThresholds& limits) {
  // The count includes stems without a position, so a range of many unpositioned stems still gets
  // a verdict, normally through the missing share.
  if (q.stems < limits.minStems) return GnssVerdict::TooFew;
  // Poor is tested before doubtful, so a figure over both limits gives Poor.
  if (worstFigure(q, limits, GnssVerdict::Poor)) return GnssVerdict::Poor;
  if (worstFigure(q, limits, GnssVerdict::Doubtful)) return GnssVerdict::Doubtful;
  return GnssVerdict::Good;
}

TGnssQuality gnssQuality(const std::vector<TypeDefs::TStem>& stems, std::size_t begin, std::size_t end,
                         int craneReach, const TGnssThresholds& limits) {
  TGnssQuality q;
  // Only end is clamped. If begin is at or past end the loop does not run and the result is TooFew
  // with all figures 0.
  end = std::min(end, stems.size());
  std::vector<Point> track;  // the machine positions in felling order
  std::vector<double> spotSteps;
  double precisionSum = 0, satelliteSum = 0, stepSum = 0;
  TWorkingSpot spot;
  for (std::size_t i = begin; i < end; ++i) {
    const TypeDefs::TStem& s = stems[i];
    ++q.stems;
    // Such a stem stays out of the track, so the next step spans the gap from the last own
    // position.
    if (!ownPosition(s)) {
      ++q.withoutPosition;
      continue;
    }
    const TypeDefs::TStemCoord& c = s.stemCoord;
    // A zero HDOP or satellite count is taken as not recorded and kept out of the means.
    if (c.HDOP > 0) ++q.precisionStems, precisionSum += c.HDOP;
    if (c.numSatellites > 0) ++q.satelliteStems, satelliteSum += c.numSatellites;
    const Point p{c.RT90X, c.RT90Y};
    if (!track.empty()) {
      const double step = distance(track.back(), p);
      // This step is taken between consecutive positions regardless of spots; only steps under 20
      // m count towards the older mean.
      if (step < meanStepLimit) ++q.meanSteps, stepSum += step;
    }
    // The spot as the machine direction splits the track: a position beyond
    // the spot's radius from any of its positions starts the next spot.
    if (spot.leftBy(p.x, p.y)) {
      // A position that leaves the spot starts the next one, and its step from the previous
      // position is not a spot step.
      spot.clear();
    } else if (!spot.empty()) {
      // The first position of a spot adds no step. TWorkingSpot::add skips repeated positions, but
      // the track keeps every one, so standing exactly still adds a 0 m step.
      spotSteps.push_back(distance(track.back(), p));
    }
    spot.add(p.x, p.y);
    track.push_back(p);
  }
  // A jump: a step beyond the crane's reach and a step as long straight
  // back, to within the crane's reach of where it left.
  for (std::size_t k = 1; k + 1 < track.size(); ++k)
    if (distance(track[k - 1], track[k]) > craneReach && distance(track[k], track[k + 1]) > craneReach &&
        distance(track[k - 1], track[k + 1]) <= craneReach)
      ++q.jumps;

  // quantile needs its values sorted.
  std::sort(spotSteps.begin(), spotSteps.end());
  q.spotSteps = static_cast<int>(spotSteps.size());
  q.medianSpotStep = quantile(spotSteps, 0.5);
  q.p90SpotStep = quantile(spotSteps, 0.9);
  // Each mean is set only when something was counted; otherwise it stays 0.
  if (q.meanSteps > 0) q.meanStep = stepSum / q.meanSteps;
  if (q.precisionStems > 0) q.meanPrecision = precisionSum / q.precisionStems;
  if (q.satelliteStems > 0) q.meanSatellites = satelliteSum / q.satelliteStems;
  q.verdict = gnssVerdict(q, limits);
  return q;
}

const char* gnssVerdictKey(GnssVerdict v) {
  switch (v) {
    // TooFew, and any value outside the enumerators, falls through to "too few".
    case GnssVerdict::Good: return "good";
    case GnssVerdict::Doubtful: return "doubtful";
    case GnssVerdict::Poor: return "poor";
    case GnssVerdict::TooFew: break;
  }
  return "too few";
}

std::string gnssVerdictText(GnssVerdict v) {
  switch (v) {
    case GnssVerdict::Good: return sel("bra", "good", "god", "", "hyvä");
    case GnssVerdict::Doubtful: return sel("osäker", "doubtful", "usikker", "", "epävarma");
    case GnssVerdict::Poor: return sel("dålig", "poor", "dårlig", "", "huono");
    case GnssVerdict::TooFew: break;
  }
  return sel("för få stammar", "too few stems", "for få stammer", "", "liian vähän runkoja");
}

std::string gnssSummaryText(const TGnssQuality& q) {
  std::string t = gnssVerdictText(q.verdict);
  // With no positioned stems the figures would all be empty, so only the verdict is shown.
  if (q.positioned() == 0) return t;
  t += sel(" – steg vid uppställningsplats median ", " – step at a working spot median ",
           " – steg ved oppstillingsplass median ", "", " – askel työpisteessä mediaani ") +
       metres(q.medianSpotStep) + ", 90 % " + metres(q.p90SpotStep) + "; " + std::to_string(q.jumps) +
       sel(" hopp", " jumps", " hopp", "", " hyppyä") + "; " + fixedText(100 * q.withoutPositionShare(), 1) +
       sel(" % utan position", " % without position", " % uten posisjon", "", " % ilman sijaintia");
  if (q.precisionStems > 0) t += "; GpsPrecision " + fixedText(q.meanPrecision, 1);
  if (q.satelliteStems > 0)
    t += sel("; satelliter ", "; satellites ", "; satellitter ", "", "; satelliitteja ") + fixedText(q.meanSatellites, 1);
  return t;
}

std::string gnssWarning(const TGnssQuality& q, const std::string& where, const TGnssThresholds& limits) {
  // Only Poor and Doubtful produce a message; the caller gets an empty string otherwise.
  if (q.verdict != GnssVerdict::Poor && q.verdict != GnssVerdict::Doubtful) return {};
  const bool poor = q.verdict == GnssVerdict::Poor;
  // The limits passed here may differ from those the verdict was drawn with, so no figure may be
  // over them.
  const std::optional<Figure> f = worstFigure(q, limits, q.verdict);
  std::string head = poor ? sel("Dåliga GNSS-positioner i ", "Poor GNSS positions in ", "Dårlige GNSS-posisjoner i ", "",
                                "Huonot GNSS-sijainnit: ")
                          : sel("Osäkra GNSS-positioner i ", "Doubtful GNSS positions in ",
                                "Usikre GNSS-posisjoner i ", "", "Epävarmat GNSS-sijainnit: ");
  head += where + ": ";
  std::string figure;
  // When no figure is over the limits, the message falls back to the P90 figure.
  switch (f.value_or(Figure::P90)) {
    case Figure::P90:
      figure = sel("stegets 90:e percentil vid uppställningsplats är ", "the 90th percentile of the step at a working spot is ",
                   "stegets 90. persentil ved oppstillingsplass er ", "", "työpisteen askeleen 90. persentiili on ") +
               metres(q.p90SpotStep) + " (" + sel("gräns ", "limit ", "grense ", "", "raja ") +
               metres(poor ? limits.poorP90 : limits.doubtfulP90) + ")";
      break;
    case Figure::Median:
      figure = sel("stegets median vid uppställningsplats är ", "the median step at a working spot is ",
                   "stegets median ved oppstillingsplass er ", "", "työpisteen askeleen mediaani on ") +
               metres(q.medianSpotStep) + " (" + sel("gräns ", "limit ", "grense ", "", "raja ") +
               metres(poor ? limits.poorMedian : limits.doubtfulMedian) + ")";
      break;
    case Figure::Jumps:
      figure = std::to_string(q.jumps) +
               sel(" hopp längre än kranens räckvidd", " jumps longer than the crane's reach",
                   " hopp lengre enn kranens rekkevidde", "", " kuormaimen ulottuvuutta pidempää hyppyä") +
               " (" + fixedText(q.jumpsPer100(), 1) + sel(" per 100 stammar)", " per 100 stems)", " per 100 stammer)",
                                                           "", " 100 runkoa kohden)");
      break;
    case Figure::Missing:
      figure = fixedText(100 * q.withoutPositionShare(), 1) +
               sel(" % av stammarna saknar position", " % of the stems have no position",
                   " % av stammene mangler posisjon", "", " %:lla rungoista ei ole sijaintia");
      break;
  }
  return head + figure + ". " +
         sel("Objektets siffror bygger på dessa positioner.", "The object's figures rest on these positions.",
             "Objektets tall bygger på disse posisjonene.", "", "Kohteen luvut perustuvat näihin sijainteihin.");
}

void updateGnssQuality(TGnssState& state, const std::vector<TypeDefs::TStem>& stems) {
  // Each file's stems run to where the next file's start, the last one's to the end.
  for (std::size_t i = 0; i < state.files.size(); ++i) {
    TGnssFile& f = state.files[i];
    // The end is taken from the next file's begin, so the files must be in reading order. The last
    // file runs to the end of the stems.
    f.end = i + 1 < state.files.size() ? state.files[i + 1].begin : stems.size();
    // This uses the default crane reach and thresholds.
    f.quality = gnssQuality(stems, f.begin, f.end);
  }
  // The object's figures cover every stem, including any that lie before the first file's begin.
  state.object = gnssQuality(stems, 0, stems.size());
}

}  // namespace quorvik
