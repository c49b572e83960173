#include "platform/stemcorrectionestimate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "common/numtext.h"

namespace quorvik {

namespace {

// Shortest stretch of stem (cm) that a taper is measured over.
constexpr double kMinTaperSpan = 100;

// Volume (m3) of a cone with this base diameter (mm) and length (cm).
double coneVolume(double diameterMm, double lengthCm) {
  double d = diameterMm / 1000.0;
  return std::numbers::pi / 12.0 * d * d * (lengthCm / 100.0);
}

// Least-squares taper (mm per m, positive when the stem narrows upwards) of the
// profile points at or above `from`; nullopt with too few points or too short a stretch.
std::optional<double> fittedTaper(std::span<const ProfilePoint> profile, double from) {
  auto first = std::lower_bound(profile.begin(), profile.end(), from,
                                [](const ProfilePoint& p, double h) { return p.height < h; });
  size_t n = static_cast<size_t>(profile.end() - first);
  if (n < 3 || profile.back().height - first->height < kMinTaperSpan) return std::nullopt;
  double mh = 0, md = 0;
  for (auto p = first; p != profile.end(); ++p) mh += p->height, md += p->diameter;
  mh /= static_cast<double>(n);
  md /= static_cast<double>(n);
  double shd = 0, shh = 0;
  for (auto p = first; p != profile.end(); ++p) {
    shd += (p->height - mh) * (p->diameter - md);
    shh += (p->height - mh) * (p->height - mh);
  }
  if (shh <= 0) return std::nullopt;
  return -shd / shh * 100.0;
}

// The taper of the upper half of the measured profile (above breast height),
// where the stem narrows as its top does; the whole profile above breast
// height when the upper half is too short.
std::optional<double> profileTaper(std::span<const ProfilePoint> profile, double breastHeight) {
  if (profile.size() < 3) return std::nullopt;
  double upperHalf = std::max(breastHeight, profile.back().height / 2);
  if (auto t = fittedTaper(profile, upperHalf)) return t;
  return fittedTaper(profile, breastHeight);
}

}  // namespace

double heightFromDbh(int speciesClass, double dbhMm, const KestromSettings& settings) {
  if (!(dbhMm > 0)) return 0;
  const HeightCurve& c = settings.curves[static_cast<size_t>(speciesClass >= 1 && speciesClass <= 5 ? speciesClass : 5)];
  double d = dbhMm / 10.0;
  double x = d / (c.a + c.b * d);
  return (1.3 + x * x) * 100.0;
}

double profileDiameterAt(std::span<const ProfilePoint> profile, double height) {
  if (profile.empty() || height < profile.front().height || height > profile.back().height) return 0;
  auto hi = std::lower_bound(profile.begin(), profile.end(), height,
                             [](const ProfilePoint& p, double h) { return p.height < h; });
  if (hi->height == height || hi == profile.begin()) return hi->diameter;
  auto lo = hi - 1;
  double f = (height - lo->height) / (hi->height - lo->height);
  return lo->diameter + f * (hi->diameter - lo->diameter);
}

StemEstimate estimateStem(const StemMeasurements& m, const KestromSettings& s) {
  StemEstimate e;

  // DBH against the profile's diameter at breast height.
  double dbh = m.dbh;
  double profileDbh = profileDiameterAt(m.profile, s.breastHeight);
  if (profileDbh > 0 && (!(dbh > 0) || std::abs(profileDbh - dbh) > s.dbhCorrectionPercent / 100.0 * dbh)) {
    e.dbhCorrected = true;
    e.correctedDbh = static_cast<double>(roundHalfEven(profileDbh));
    dbh = e.correctedDbh;
  }

  // The top diameter at the last cut: the last log's, else the profile's there.
  const double L = m.heightLastCut > 0 ? m.heightLastCut : 0;
  double top = m.lastTop > 0 ? m.lastTop : (L > 0 ? profileDiameterAt(m.profile, L) : 0);
  e.noTop = top > 0 && top >= s.noTopDiameterLimit;

  std::optional<double> taper;
  if (L > 0 && top > 0) {
    if ((taper = profileTaper(m.profile, s.breastHeight))) {
      e.source = TaperSource::Profile;
    } else if (m.lowerDiameter > top && L - m.lowerHeight >= kMinTaperSpan) {
      taper = (m.lowerDiameter - top) / (L - m.lowerHeight) * 100.0;
      e.source = TaperSource::Logs;
    }
  }

  if (taper) {
    // Plausible bounds: the configured range, and a top that narrows at least
    // as fast as the stem does on average between breast height and the last cut.
    double lower = s.minTopTaper;
    if (dbh > top && L - s.breastHeight >= kMinTaperSpan)
      lower = std::max(lower, (dbh - top) / (L - s.breastHeight) * 100.0);
    lower = std::min(lower, s.maxTopTaper);
    e.topTaper = std::clamp(*taper, lower, s.maxTopTaper);
    double topLength = top / e.topTaper * 100.0;
    e.treeHeight = L + topLength;
    e.topVolume = coneVolume(top, topLength);
    return e;
  }

  // The logs cannot say: the species' height-diameter curve, never below the last cut.
  e.source = TaperSource::SpeciesCurve;
  e.treeHeight = std::max(heightFromDbh(m.speciesClass, dbh, s), L);
  e.topVolume = top > 0 ? coneVolume(top, e.treeHeight - L) : 0;
  return e;
}

}  // namespace quorvik
