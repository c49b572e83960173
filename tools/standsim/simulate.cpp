/*
 * Runs a whole simulation from options to result. It adjusts the machine profile by the options
 * and plans each object: stand, strip roads, spots and the trees to remove. When only a stem count
 * is given, it resizes each object until its thinning holds enough stems. Then it harvests,
 * recomputes each tree's volume from its bucking, splits the stems into files and adds the faults.
 * runNotes then compares the result with what was asked for.
 */
#include "simulate.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "faults.h"
#include "operation.h"
#include "roads.h"
#include "stand.h"
#include "stem.h"
#include "thinning.h"

namespace standsim {

namespace {

// Removed trees per hectare expected from the stands' densities before the
// first trial: the strip roads' share plus the thinning from below.
double guessRemovedPerHa(const SimOptions& o) {
  double dens = 0;
  for (const auto& s : o.stands) dens += s.stemsPerHa;
  dens /= static_cast<double>(o.stands.size());
  // Basal area goes with the square of the diameter, so taking a share grade of it at quotient q
  // removes about grade / q² of the stems. For example, grade 0.3 and quotient 0.8 give 0.47, and
  // 1600 stems/ha then gives 1600 × 0.47 × 0.85 ≈ 638 removed per hectare.
  double share = std::min(0.9, o.grade / (o.quotient * o.quotient));
  return std::max(50.0, dens * share * 0.85);
}

// An object thinned but not yet harvested: trees, roads, spots, removals.
ObjectModel planObject(const SimOptions& o, int index, Vec2 centre, double areaHa, int firstStandId) {
  ObjectModel obj = makeObject(o, index, centre, areaHa, firstStandId);
  // Roads and thinning draw from streams named per object.
  Rng roads(o.seed, "roads " + std::to_string(index));
  layStripRoads(obj, o, roads);
  // Order matters: road trees need the lines, spots need the road trees, reach needs the spots,
  // and the removals are chosen last.
  findRoadTrees(obj, o);
  placeWorkingSpots(obj, o, roads);
  findReachableTrees(obj, o);
  Rng choice(o.seed, "thinning " + std::to_string(index));
  decideRemovals(obj, solveSelection(obj, o), choice);
  return obj;
}

std::int64_t removedCount(const ObjectModel& obj) {
  std::int64_t n = 0;
  for (const auto& t : obj.trees) n += t.removed ? 1 : 0;
  return n;
}

}  // namespace

SimResult simulate(const SimOptions& o) {
  SimResult r;
  r.options = o;
  r.profile = *findProfile(o.machine);
  if (!o.hprVersion.empty()) r.profile.hprVersion = o.hprVersion;
  if (o.craneData == CraneData::Boom) r.profile.boomPositioning = true;
  if (o.craneData == CraneData::Extension) {
    r.profile.boomPositioning = false;
    r.profile.lastLogCut = false;
    r.profile.sessionId = true;  // the extension layout begins with SessionId
  }
  if (o.craneTip) r.profile.craneTip = *o.craneTip;
  // Only a profile whose application name starts with "Forester" takes its version from the
  // options.
  if (r.profile.application.rfind("Forester", 0) == 0) r.profile.application = "Forester Ver " + o.foresterVersion;

  std::vector<std::int64_t> limits(static_cast<std::size_t>(o.objects), 0);
  if (o.stems > 0)
    for (int i = 0; i < o.objects; ++i) limits[i] = o.stems / o.objects + (i < o.stems % o.objects ? 1 : 0);

  Vec2 centre{o.northing, o.easting};
  int standId = 1;
  for (int i = 0; i < o.objects; ++i) {
    double areaHa = o.areaHa;
    ObjectModel obj;
    if (o.stems > 0 && !o.areaGiven) {
      // find an area whose thinning holds a few per cent more stems than
      // asked for; the harvest then stops at the exact number
      const double want = static_cast<double>(limits[i]);
      areaHa = std::max(0.1, want / guessRemovedPerHa(o));
      ObjectModel enough;  // the last plan that held the stems asked for
      double enoughArea = 0;
      for (int trial = 0;; ++trial) {
        obj = planObject(o, i, centre, areaHa, standId);
        double got = static_cast<double>(removedCount(obj));
        // A plan at most 8 % over the wanted count is kept at once. One with more is remembered as
        // a fallback, and the area shrinks.
        if (got >= want) {
          if (got <= want * 1.08) break;
          enough = obj;
          enoughArea = areaHa;
        }
        // After eight trials the last plan stays, unless it holds too few stems and an earlier
        // plan held enough.
        if (trial == 7) {
          if (got < want && enoughArea > 0) {
            obj = std::move(enough);
            areaHa = enoughArea;
          }
          break;
        }
        // The area scales by want × 1.03 / got, aiming 3 % above the wanted count; a plan with no
        // removals doubles the area. For example, want 1000 and got 800 at 2 ha give 2 × 1030 /
        // 800 = 2.575 ha next.
        areaHa = std::max(0.1, areaHa * (got > 0 ? want * 1.03 / got : 2.0));
      }
    } else {
      obj = planObject(o, i, centre, areaHa, standId);
    }
    // Stand ids run on from one object to the next.
    standId += static_cast<int>(obj.stands.size());
    r.objects.push_back(std::move(obj));
    // the next object lies east of this one, with forest between them
    centre.e += 2.0 * std::sqrt(areaHa * 10000.0) + 400.0;
  }
  r.machineKey = "";
  {
    // The machine key is 32 lowercase hex characters, 16 from each of two hash values of the seed,
    // low nibble first.
    std::uint64_t h = mix64(o.seed ^ 0x5eedULL);
    const char* hex = "0123456789abcdef";
    for (int k = 0; k < 2; ++k, h = mix64(h))
      for (int j = 0; j < 16; ++j) r.machineKey += hex[(h >> (4 * j)) & 15];
  }
  r.operators = {"Anna", "Erik"};
  harvestObjects(r, limits);
  // Files are assigned before the faults are applied, since duplicates are counted per file.
  for (auto& obj : r.objects)
    for (auto& t : obj.trees) t.m3sub = sumM3sub(buck(t));
  assignFiles(r);
  applyFaults(r);
  return r;
}

std::vector<std::string> runNotes(const SimResult& r) {
  std::vector<std::string> notes;
  const SimOptions& o = r.options;
  // A note is added when fewer stems were harvested than asked for.
  if (o.stems > 0 && static_cast<std::int64_t>(r.stems.size()) < o.stems)
    notes.push_back("the objects hold only " + std::to_string(r.stems.size()) + " stems to harvest, not " +
                    std::to_string(o.stems));
  int missing = 0, felled = 0, dbh = 0, dup = 0;
  for (const auto& s : r.stems) {
    missing += s.fault == Fault::MissingPosition;
    felled += s.fault == Fault::Felled;
    dbh += s.fault == Fault::DbhError;
  }
  for (const auto& f : r.files) dup += f.duplicates;
  // A fault count below the one asked for gives a note; a count at or above it gives none.
  auto check = [&](const char* what, int got, int wanted) {
    if (got < wanted)
      notes.push_back(std::string("only ") + std::to_string(got) + " of " + std::to_string(wanted) + " " + what +
                      " fit the stems");
  };
  check("stems without position", missing, o.missingPositions);
  check("felled stems", felled, o.felled);
  check("DBH errors", dbh, o.dbhErrors);
  check("duplicates", dup, o.duplicates);
  return notes;
}

// A fixed list, built once on the first call.
const std::vector<std::string>& stemCodeTexts() {
  static const std::vector<std::string> texts = {"Högstubbe",     "Kulturstubbe",   "Evighetsträd", "Trädgrupp",
                                                 "Plockhuggning", "Veteranisering", "Grov topp",    "Överfart"};
  return texts;
}

// Codes 1 to 3 have a text; any other code gives an empty string.
const char* bioText(int bio) {
  switch (bio) {
    case 1: return "Stumps";
    case 2: return "Logging residues";
    case 3: return "Logging residues and stumps";
    default: return "";
  }
}

}  // namespace standsim
