#include "operation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/datetext.h"
#include "common/numtext.h"
#include "random.h"
#include "stand.h"
#include "stem.h"

namespace standsim {

namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kDay = 24 * 3600 * kSecond;
constexpr std::int64_t kShiftEnd = 16 * 3600 * kSecond;  // the operator goes home

std::int64_t seconds(double s) { return static_cast<std::int64_t>(std::llround(s * 1000.0)); }

struct Clock {
  Rng rng;
  std::int64_t t = 0;
  int day = 0;
  explicit Clock(std::uint64_t seed) : rng(seed, "clock") { startDay(0); }
  void startDay(int d) {
    day = d;
    t = d * kDay + 6 * 3600 * kSecond + 30 * 60 * kSecond + seconds(rng.uniform(0, 1800));
  }
  void advance(double s) { t += seconds(s); }
  // A new stem starts; after the shift the work goes on the next morning.
  void checkShift() {
    if (t - day * kDay > kShiftEnd) startDay(day + 1);
  }
};

int wholeDegrees(double deg) {
  auto v = static_cast<int>(quorvik::roundHalfEven(wrap360(deg)));
  return v % 360;
}

}  // namespace

TimeText::TimeText(const std::string& startDate) {
  using namespace std::chrono;
  start_ = sys_days{quorvik::parseIsoDate(startDate).value_or(year_month_day{year{2024}, month{2}, day{12}})};
}

void TimeText::append(std::string& out, std::int64_t ms, int fractionDigits) {
  std::int64_t dayIndex = ms >= 0 ? ms / kDay : -((-ms + kDay - 1) / kDay);
  std::int64_t inDay = ms - dayIndex * kDay;
  if (dayIndex != cachedDay_) {
    cachedDay_ = dayIndex;
    cachedDate_ = quorvik::isoDateText(std::chrono::year_month_day{start_ + std::chrono::days{dayIndex}});
  }
  out += cachedDate_;
  char buf[16];
  auto two = [&](int at, std::int64_t v) {
    buf[at] = static_cast<char>('0' + v / 10);
    buf[at + 1] = static_cast<char>('0' + v % 10);
  };
  buf[0] = 'T';
  two(1, inDay / 3600000);
  buf[3] = ':';
  two(4, inDay / 60000 % 60);
  buf[6] = ':';
  two(7, inDay / 1000 % 60);
  buf[9] = '.';
  std::int64_t milli = inDay % 1000;
  buf[10] = static_cast<char>('0' + milli / 100);
  buf[11] = static_cast<char>('0' + milli / 10 % 10);
  buf[12] = static_cast<char>('0' + milli % 10);
  out.append(buf, 13);
  for (int i = 3; i < fractionDigits; ++i) out += '0';
  out += "+01:00";
}

std::string TimeText::text(std::int64_t ms, int fractionDigits) {
  std::string s;
  append(s, ms, fractionDigits);
  return s;
}

std::string dateTimeText(const std::string& startDate, std::int64_t ms, int fractionDigits) {
  return TimeText(startDate).text(ms, fractionDigits);
}

void harvestObjects(SimResult& r, const std::vector<std::int64_t>& limits) {
  const SimOptions& o = r.options;
  Clock clock(o.seed);
  Rng rec(o.seed, "records");
  Rng gps(o.seed, "gps");
  Rng order(o.seed, "bunches");
  const std::int64_t keyBase = 100000 + static_cast<std::int64_t>(mix64(o.seed) % 900000) * 100;
  std::int64_t bunchCounter = 0;
  // The receiver's error, up to three parts added together. The first
  // (gpsSigma) changes once per processed stem or bunch: each new one keeps
  // 0.9 of the last error and draws the rest, so its spread stays gpsSigma
  // per axis (twice that in height) and every stem of a bunch shares it.
  Vec2 gpsError{gps.normal(0, o.gpsSigma), gps.normal(0, o.gpsSigma)};
  double altError = gps.normal(0, o.gpsSigma);
  constexpr double kRho = 0.9;  // GPS errors of successive stems are strongly correlated
  const double innovation = std::sqrt(1 - kRho * kRho) * o.gpsSigma;
  // The wander (multipath, satellite geometry) drifts in time: after dt
  // seconds it keeps exp(-dt / gpsWanderTime) of itself, so a stem felled a
  // few seconds after the last one is off by nearly the same, one felled
  // after a long pause by something new. The jitter is drawn anew for every
  // recorded position. Each draws from its own stream, so runs with neither
  // are the same as before they existed.
  Rng wanderRng(o.seed, "gps wander");
  Rng jitterRng(o.seed, "gps jitter");
  const bool receiverParts = o.gpsWander > 0 || o.gpsJitter > 0;
  Vec2 wander{0, 0};
  double altWander = 0;
  std::int64_t wanderAt = -1;  // time of the last wander value, ms; -1: none yet
  auto wanderAtTime = [&](std::int64_t t) {
    if (wanderAt < 0) {
      wander = {wanderRng.normal(0, o.gpsWander), wanderRng.normal(0, o.gpsWander)};
      altWander = wanderRng.normal(0, o.gpsWander);
    } else {
      const double keep = std::exp(-static_cast<double>(t - wanderAt) / 1000.0 / o.gpsWanderTime);
      const double fresh = std::sqrt(std::max(0.0, 1 - keep * keep)) * o.gpsWander;
      wander = keep * wander + Vec2{wanderRng.normal(0, fresh), wanderRng.normal(0, fresh)};
      altWander = keep * altWander + wanderRng.normal(0, fresh);
    }
    wanderAt = t;
  };
  // bunch starts so that about multiTreeShare of the small stems end in bunches of ~3
  const double share = std::clamp(o.multiTreeShare, 0.0, 0.95);
  const double bunchStart = share / (3.0 - 2.0 * share);

  for (std::size_t oi = 0; oi < r.objects.size(); ++oi) {
    ObjectModel& obj = r.objects[oi];
    if (oi > 0) clock.startDay(clock.day + 1);  // moving the machine takes the rest of the day
    const std::int64_t limit = oi < limits.size() ? limits[oi] : 0;
    std::int64_t count = 0, number = 0;
    // trees by spot
    std::vector<std::vector<int>> bySpot(obj.spots.size());
    for (std::size_t i = 0; i < obj.trees.size(); ++i)
      if (obj.trees[i].removed) bySpot[obj.trees[i].spot].push_back(static_cast<int>(i));
    int lastSpot = -1;
    bool stopped = false;
    for (std::size_t si = 0; si < obj.spots.size() && !stopped; ++si) {
      const Spot& spot = obj.spots[si];
      auto& list = bySpot[si];
      if (list.empty()) continue;
      if (limit > 0 && count >= limit) {
        stopped = true;
        break;
      }
      if (lastSpot >= 0) clock.advance(distance(obj.spots[lastSpot].pos, spot.pos) / 0.7 + rec.uniform(3, 8));
      lastSpot = static_cast<int>(si);
      // Road trees ahead first, nearest first; then the thinning trees in one
      // sweep of the crane.
      auto relAngle = [&](int ti) { return wrap360(bearingOf(obj.trees[ti].pos - spot.pos) - spot.heading); };
      std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
        const Tree& ta = obj.trees[a];
        const Tree& tb = obj.trees[b];
        bool ra = ta.road >= 0, rb = tb.road >= 0;
        if (ra != rb) return ra;
        if (ra) return distance(ta.pos, spot.pos) < distance(tb.pos, spot.pos);
        return relAngle(a) < relAngle(b);
      });
      std::size_t i = 0;
      while (i < list.size()) {
        if (limit > 0 && count >= limit) {
          stopped = true;
          break;
        }
        // a bunch of small stems, or one stem
        std::size_t m = 1;
        if (obj.trees[list[i]].dbh <= o.multiTreeMaxDbh && order.chance(bunchStart)) {
          std::size_t want = static_cast<std::size_t>(order.range(2, 4));
          while (m < want && i + m < list.size() && obj.trees[list[i + m]].dbh <= o.multiTreeMaxDbh) ++m;
        }
        if (limit > 0) m = std::min<std::size_t>(m, static_cast<std::size_t>(limit - count));
        const bool multi = m > 1;
        clock.checkShift();
        const std::int64_t bunchKey = multi ? ++bunchCounter : 0;
        const std::int64_t harvestTime = clock.t;
        // the crane fells the trees one by one, then processes them together
        std::vector<int> stemIdx;
        for (std::size_t k = 0; k < m; ++k) {
          int ti = list[i + k];
          Tree& t = obj.trees[ti];
          Stem s;
          s.object = static_cast<int>(oi);
          s.tree = ti;
          s.spot = static_cast<int>(si);
          s.key = keyBase + static_cast<std::int64_t>(r.stems.size()) * r.profile.stemKeyStep;
          s.number = ++number;
          s.operatorKey = 1 + clock.day % 2;
          s.harvest = harvestTime;
          s.fellStart = clock.t;
          s.fellEnd = s.fellStart + seconds(rec.uniform(0.8, 2.2));
          clock.t = s.fellEnd + (multi && k + 1 < m ? seconds(rec.uniform(3, 6)) : 0);
          s.multiTree = multi;
          s.bunchKey = bunchKey;
          // sensors
          if (k == 0) {
            gpsError = kRho * gpsError + Vec2{gps.normal(0, innovation), gps.normal(0, innovation)};
            altError = kRho * altError + gps.normal(0, innovation);
          }
          s.gps = spot.pos + gpsError;
          s.gpsAltitude = groundAltitude(obj, spot.pos) + 2.0 * altError;
          if (receiverParts) {
            wanderAtTime(s.fellStart);
            const Vec2 jitter{jitterRng.normal(0, o.gpsJitter), jitterRng.normal(0, o.gpsJitter)};
            s.gps = s.gps + wander + jitter;
            s.gpsAltitude += 2.0 * (altWander + jitterRng.normal(0, o.gpsJitter));
          }
          Vec2 rel = t.pos - spot.pos;
          double ang = wrap360(bearingOf(rel) - spot.heading);
          s.boomAngle = wholeDegrees(ang);
          // a tree straight ahead is recorded one degree aside: in these
          // files 0 means the angle was not recorded
          if (s.boomAngle == 0) s.boomAngle = ang < 180 ? 1 : 359;
          s.boomExtension = static_cast<int>(quorvik::roundHalfEven(length(rel) * 100.0));
          s.bearing = wholeDegrees(spot.heading + rec.normal(0, o.bearingSigma));
          double side = ang < 180 ? 90 : 270;  // the logs go on the pile beside the road
          s.lastCutAngle = wholeDegrees(side + rec.normal(0, 15));
          if (s.lastCutAngle == 0) s.lastCutAngle = 1;
          s.lastCutExtension = static_cast<int>(rec.range(300, 650));
          s.gpsPrecision = static_cast<double>(rec.range(6, 16)) / 10.0;
          s.satellites = static_cast<int>(rec.range(7, 16));
          s.dbh = static_cast<int>(quorvik::roundHalfEven(t.dbh));
          s.refDiameter = static_cast<int>(quorvik::roundHalfEven(diameterOb(t, r.profile.referenceHeight / 100.0)));
          s.refDiameter = std::max(s.refDiameter, s.dbh);
          if (rec.chance(o.fuelShare)) {
            double u = rec.uniform();
            s.bio = u < 0.7 ? 2 : (u < 0.8 ? 1 : 3);
          }
          if (rec.chance(o.stemCodeShare))
            s.stemCode = static_cast<int>(rec.range(0, static_cast<std::int64_t>(stemCodeTexts().size()) - 1));
          t.stem = static_cast<int>(r.stems.size());
          stemIdx.push_back(t.stem);
          r.stems.push_back(s);
          ++count;
        }
        // processing: tilt up, feed and cut the logs, swing back
        const std::int64_t tiltUp = clock.t + seconds(rec.uniform(3, 8));
        const std::int64_t cutStart = tiltUp + seconds(rec.uniform(1.5, 3.0));
        std::int64_t lastEnd = cutStart;
        for (int idx : stemIdx) {
          Stem& s = r.stems[idx];
          s.tiltUp = tiltUp;
          s.cutStart = cutStart;
          std::int64_t end = cutStart;
          for (const auto& l : buck(obj.trees[s.tree])) end += feedMillis(l.lengthCm) + kCutMillis;
          lastEnd = std::max(lastEnd, end);
        }
        // the operator swings the crane to the next tree and judges it
        clock.t = lastEnd + seconds(rec.uniform(12, 30));
        for (int idx : stemIdx) r.stems[idx].done = clock.t;
        i += m;
      }
    }
    if (stopped && lastSpot >= 0) {
      // what the machine did not reach stays standing
      obj.unfinished = true;
      for (auto& t : obj.trees)
        if (t.removed && t.stem < 0) t.removed = false;
      // the last line ends where the road was cleared: at the machine or at
      // the furthest road tree it felled ahead of itself
      const Spot& last = obj.spots[lastSpot];
      Line& line = obj.lines[static_cast<std::size_t>(last.line)];
      double end = 0;
      segmentDistance(line.a, line.b, last.pos, &end);
      for (const auto& t : obj.trees) {
        if (t.road != last.line || t.stem < 0) continue;
        double along = 0;
        segmentDistance(line.a, line.b, t.pos, &along);
        end = std::max(end, along);
      }
      const double full = distance(line.a, line.b);
      if (full > 0) line.b = line.a + (std::min(end, full) / full) * (line.b - line.a);
      obj.lines.resize(static_cast<std::size_t>(last.line) + 1);
      obj.spots.resize(static_cast<std::size_t>(lastSpot) + 1);
    }
  }
}

}  // namespace standsim
