/*
 * Builds the ground-truth JSON of a finished simulation run as a single string. `truthJson` reads
 * the `SimResult` once, top to bottom. It writes the run settings, one record per sub-stand, the
 * totals, the strip roads, fault counts, the machine profile, the objects, the files and every
 * harvested stem, plus the calliper inventory when that option is set. `StandFigures` only
 * accumulates raw sums. Per-hectare values and basal-area-weighted means are derived from those
 * sums at write time. Every value goes through one rapidjson `Writer`, so the key order in the
 * output is exactly the order of the calls here.
 */
#include "truth.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <numbers>
#include <string>

#include "common/numtext.h"
#include "inventory.h"
#include "operation.h"
#include "stem.h"
#include "thinning.h"
#include "roads.h"

namespace standsim {

// DBH is in millimetres, so dividing by 1000 gives metres and `g` is basal area in m2: a 200 mm
// tree gives pi/4 × 0.2 × 0.2 ≈ 0.0314 m2. The two weighted sums let `figures` later divide by
// `basalArea` to get basal-area-weighted means without keeping the trees.
void StandFigures::add(const Tree& t) {
  double g = std::numbers::pi / 4.0 * (t.dbh / 1000.0) * (t.dbh / 1000.0);
  stems += 1;
  basalArea += g;
  m3sub += t.m3sub;
  heightWeighted += g * t.height;
  diameterWeighted += g * t.dbh;
}

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Scales by 10^decimals, rounds the scaled value with `quorvik::roundHalfEven`, and divides back,
// so the result keeps that many decimals.
double rounded(double v, int decimals) {
  double k = std::pow(10.0, decimals);
  return static_cast<double>(quorvik::roundHalfEven(v * k)) / k;
}

// Per-hectare fields divide by `areaHa`, but a zero or negative area falls back to 1, so the
// fields then carry absolute figures instead of infinities. For example, 50 stems on 0.5 ha give
// `stems_ha` 100. The means are written as 0 when there is no basal area, which avoids dividing by
// zero for a stand with no trees.
void figures(Writer& w, const StandFigures& f, double areaHa) {
  w.StartObject();
  double ha = areaHa > 0 ? areaHa : 1;
  w.Key("stems_ha");
  w.Double(rounded(f.stems / ha, 4));
  w.Key("basal_area_ha");
  w.Double(rounded(f.basalArea / ha, 4));
  w.Key("m3sub_ha");
  w.Double(rounded(f.m3sub / ha, 4));
  // basal-area weighted mean height and diameter
  w.Key("mean_height_m");
  w.Double(f.basalArea > 0 ? rounded(f.heightWeighted / f.basalArea, 3) : 0.0);
  w.Key("dgv_mm");
  w.Double(f.basalArea > 0 ? rounded(f.diameterWeighted / f.basalArea, 2) : 0.0);
  w.Key("stems");
  w.Int64(static_cast<std::int64_t>(f.stems));
  w.Key("basal_area_m2");
  w.Double(rounded(f.basalArea, 6));
  w.Key("m3sub");
  w.Double(rounded(f.m3sub, 4));
  w.EndObject();
}

// Every tree goes into `before` and into exactly one of `removed` or `after`, so `before` is their
// sum. `reachable` and `taken` only count trees that are not on a road and have a spot, with
// `taken` being the removed subset.
struct Triple {
  StandFigures before, removed, after;
  StandFigures reachable, taken;  // trees outside the roads within the crane's reach
};

// Returns the diameter of the tree of mean basal area in metres, since `basalArea` is in m2: one
// tree of 0.0314 m2 gives sqrt(0.0314 / 0.785) ≈ 0.2 m. Zero stems return 0.
double quadraticMean(const StandFigures& f) { return f.stems > 0 ? std::sqrt(f.basalArea / f.stems / (std::numbers::pi / 4.0)) : 0.0; }

void triple(Writer& w, const Triple& t, double areaHa) {
  // what the thinning achieved: grade and quotients
  w.Key("grade");
  // Grade is the share of basal area removed: 10 m2 before and 3 m2 removed give 0.3.
  w.Double(t.before.basalArea > 0 ? rounded(t.removed.basalArea / t.before.basalArea, 4) : 0.0);
  w.Key("quotient");
  // The ratio of mean diameters, removed over before. It is below 1 when the removed trees are
  // thinner on average than the stand was. It is 0 when the stand had no trees.
  w.Double(quadraticMean(t.before) > 0 ? rounded(quadraticMean(t.removed) / quadraticMean(t.before), 4) : 0.0);
  w.Key("quotient_between_roads");
  // The same ratio, computed only over trees off the roads that have a spot. This leaves road
  // trees out of the comparison.
  w.Double(quadraticMean(t.reachable) > 0 ? rounded(quadraticMean(t.taken) / quadraticMean(t.reachable), 4) : 0.0);
  w.Key("before");
  figures(w, t.before, areaHa);
  w.Key("removed");
  figures(w, t.removed, areaHa);
  w.Key("after");
  figures(w, t.after, areaHa);
}

void point(Writer& w, Vec2 p) {
  w.StartArray();
  w.Double(rounded(p.n, 2));
  w.Double(rounded(p.e, 2));
  w.EndArray();
}

void polygon(Writer& w, const Polygon& p) {
  w.StartArray();
  for (auto v : p) point(w, v);
  w.EndArray();
}

// Any fault not listed, including the no-fault case, writes an empty string.
const char* faultName(Fault f) {
  switch (f) {
    case Fault::MissingPosition: return "missing_position";
    case Fault::Duplicate: return "duplicate";
    case Fault::Felled: return "felled";
    case Fault::DbhError: return "dbh_error";
    case Fault::ZeroBoomAngle: return "zero_boom_angle";
    default: return "";
  }
}

}  // namespace

std::string truthJson(const SimResult& r) {
  const SimOptions& o = r.options;
  rapidjson::StringBuffer buf;
  Writer w(buf);
  w.StartObject();
  w.Key("seed");
  w.Uint64(o.seed);
  w.Key("crs");
  w.String("SWEREF99");
  // The summed object areas serve as the divisor for the per-hectare figures in `total`.
  double area = 0;
  for (const auto& obj : r.objects) area += obj.areaHa;
  w.Key("area_ha");
  w.Double(rounded(area, 4));

  // sub-stands and totals
  Triple total;
  // `perStand` flattens the sub-stands of all objects into one list. `standOf` keeps, at the same
  // index, the object and stand each entry came from.
  std::vector<Triple> perStand;
  std::vector<std::pair<int, int>> standOf;  // object, stand
  for (std::size_t oi = 0; oi < r.objects.size(); ++oi) {
    const auto& obj = r.objects[oi];
    // `local` is indexed by `t.stand`, so every tree's stand must be below `obj.stands.size()`.
    std::vector<Triple> local(obj.stands.size());
    for (const auto& t : obj.trees) {
      // Each tree is added to its own sub-stand and to the run total in the same pass, so the
      // total equals the sum of the sub-stands.
      for (Triple* tr : {&local[t.stand], &total}) {
        tr->before.add(t);
        (t.removed ? tr->removed : tr->after).add(t);
        if (t.road < 0 && t.spot >= 0) {
          tr->reachable.add(t);
          if (t.removed) tr->taken.add(t);
        }
      }
    }
    // Sub-stands are appended even when they have no trees; those are written with zero figures.
    for (std::size_t si = 0; si < obj.stands.size(); ++si) {
      perStand.push_back(local[si]);
      standOf.push_back({static_cast<int>(oi), static_cast<int>(si)});
    }
  }
  w.Key("stands");
  w.StartArray();
  for (std::size_t k = 0; k < perStand.size(); ++k) {
    const auto& obj = r.objects[standOf[k].first];
    const SubStand& s = obj.stands[standOf[k].second];
    w.StartObject();
    w.Key("id");
    w.Int(s.id);
    w.Key("object");
    w.Int(obj.key);
    w.Key("area_ha");
    w.Double(rounded(s.areaHa, 4));
    w.Key("dominant_height_m");
    w.Double(s.spec.dominantHeight);
    w.Key("site_index");
    w.Double(s.spec.siteIndex);
    w.Key("species_mix");
    w.StartArray();
    for (double m : s.spec.mix) w.Double(m);
    w.EndArray();
    triple(w, perStand[k], s.areaHa);
    // The thinning template (the default settings) at the sub-stand: its
    // band after thinning, the thin-now line the stand had grown above, the
    // basal area the operator aimed to leave, and what the template says of
    // the true remaining stand.
    {
      const std::size_t si = static_cast<std::size_t>(standOf[k].second);
      // The template band, aimed basal area and judgement are looked up by object and local stand
      // index, not by the flattened index `k`.
      const TemplateBand band = templateBand(obj, si);
      // Uses the same area fallback as `figures`, so a zero-area stand divides by 1.
      const double ha = s.areaHa > 0 ? s.areaHa : 1;
      w.Key("template");
      w.StartObject();
      w.Key("species");
      w.String(std::string(1, band.species).c_str());
      w.Key("lower_ha");
      w.Double(rounded(band.lower, 3));
      w.Key("line_ha");
      w.Double(rounded(band.line(), 3));
      w.Key("upper_ha");
      w.Double(rounded(band.upper, 3));
      w.Key("thin_now_ha");
      w.Double(rounded(s.thinNow, 3));
      w.Key("basal_area_before_ha");
      w.Double(rounded(perStand[k].before.basalArea / ha, 4));
      w.Key("basal_area_after_ha");
      w.Double(rounded(perStand[k].after.basalArea / ha, 4));
      // A negative aim means there is no aimed value, and it is written as JSON null.
      const double aim = aimedBasalArea(obj, si, o);
      w.Key("aimed_after_ha");
      if (aim >= 0)
        w.Double(rounded(aim, 3));
      else
        w.Null();
      w.Key("judgement");
      // The judgement is given the true basal area per hectare left after thinning.
      w.String(templateJudgement(obj, si, perStand[k].after.basalArea / ha));
      w.EndObject();
    }
    w.Key("polygon");
    polygon(w, s.polygon);
    w.EndObject();
  }
  w.EndArray();
  w.Key("total");
  w.StartObject();
  triple(w, total, area);
  w.EndObject();

  // strip roads
  w.Key("strip_roads");
  w.StartObject();
  w.Key("spacing_m");
  w.Double(o.roadSpacing);
  w.Key("width_m");
  w.Double(o.roadWidth);
  // The total length sums every line of every object, turning lines included.
  double len = 0;
  for (const auto& obj : r.objects)
    for (const auto& l : obj.lines) len += lineLength(l);
  w.Key("length_m");
  w.Double(rounded(len, 2));
  w.Key("lines");
  w.StartArray();
  // `lines` and `kinds` iterate objects and lines in the same order, so entry i of `kinds`
  // describes entry i of `lines`.
  for (const auto& obj : r.objects)
    for (const auto& l : obj.lines) {
      w.StartArray();
      point(w, l.a);
      point(w, l.b);
      w.EndArray();
    }
  w.EndArray();
  w.Key("kinds");  // "road" or "turn", one per line
  w.StartArray();
  for (const auto& obj : r.objects)
    for (const auto& l : obj.lines) w.String(l.turn ? "turn" : "road");
  w.EndArray();
  w.EndObject();

  // faults
  int counts[6] = {};
  // Counts are indexed by the fault enum's integer value, so every value must lie in 0..5.
  // Duplicates are counted separately from the files' own tallies.
  for (const auto& s : r.stems) counts[static_cast<int>(s.fault)]++;
  int duplicates = 0;
  for (const auto& f : r.files) duplicates += f.duplicates;
  w.Key("faults");
  w.StartObject();
  w.Key("felled");
  w.Int(counts[static_cast<int>(Fault::Felled)]);
  w.Key("duplicates");
  w.Int(duplicates);
  w.Key("missing_positions");
  w.Int(counts[static_cast<int>(Fault::MissingPosition)]);
  w.Key("dbh_errors");
  w.Int(counts[static_cast<int>(Fault::DbhError)]);
  w.Key("zero_boom_angle");
  w.Int(counts[static_cast<int>(Fault::ZeroBoomAngle)]);
  w.Key("missing_position_runs");
  w.StartArray();
  // Lengths of the runs of missing positions, copied as they are stored in the result.
  for (int n : r.missingRuns) w.Int(n);
  w.EndArray();
  w.Key("washed_files");
  w.StartArray();
  for (const auto& f : r.files)
    if (f.washed) w.String(f.name.c_str());
  w.EndArray();
  w.EndObject();

  // the machine and its files
  w.Key("machine");
  w.StartObject();
  w.Key("profile");
  w.String(r.profile.name.c_str());
  w.Key("manufacturer");
  w.String(r.profile.manufacturer.c_str());
  w.Key("application_version");
  w.String(r.profile.application.c_str());
  w.Key("hpr_version");
  w.String(r.profile.hprVersion.c_str());
  w.Key("crane_data");
  w.String(r.profile.boomPositioning ? "BoomPositioning" : "Extension");
  w.Key("crane_tip");
  w.Bool(r.profile.craneTip);
  w.Key("gps_sigma_m");
  w.Double(o.gpsSigma);
  // The receiver's wander and jitter only when there are any, so a run with
  // gps_sigma_m alone writes the truth it always wrote.
  if (o.gpsWander > 0 || o.gpsJitter > 0) {
    w.Key("gps_wander_m");
    w.Double(o.gpsWander);
    w.Key("gps_wander_time_s");
    w.Double(o.gpsWanderTime);
    w.Key("gps_jitter_m");
    w.Double(o.gpsJitter);
  }
  w.EndObject();
  w.Key("objects");
  w.StartArray();
  for (const auto& obj : r.objects) {
    w.StartObject();
    w.Key("key");
    w.Int(obj.key);
    w.Key("name");
    w.String(obj.name.c_str());
    w.Key("contract");
    w.String(obj.contract.c_str());
    w.Key("area_ha");
    w.Double(rounded(obj.areaHa, 4));
    w.Key("road_bearing_deg");
    w.Double(rounded(obj.roadBearing, 2));
    w.Key("unfinished");
    w.Bool(obj.unfinished);
    w.Key("boundary");
    polygon(w, obj.boundary);
    w.EndObject();
  }
  w.EndArray();
  w.Key("files");
  w.StartArray();
  for (const auto& f : r.files) {
    w.StartObject();
    w.Key("name");
    w.String(f.name.c_str());
    w.Key("stems");
    w.Int(static_cast<int>(f.stems.size()));
    w.Key("duplicates");
    w.Int(f.duplicates);
    w.Key("washed");
    w.Bool(f.washed);
    w.Key("creation_date");
    // A washed file gets a fixed text in place of its creation date. Other files get their date
    // from the run's start date and the file's `created` offset.
    w.String(f.washed ? "vasket" : dateTimeText(o.startDate, f.created).c_str());
    w.EndObject();
  }
  w.EndArray();

  // every harvested tree, in harvest order
  std::vector<int> lineBase(r.objects.size(), 0);
  // `lineBase` holds prefix sums of each object's line count, turning a per-object road index into
  // an index into `strip_roads.lines`. With objects of 3 and 4 lines, road 2 of the second object
  // becomes 3 + 2 = 5.
  for (std::size_t i = 1; i < r.objects.size(); ++i)
    lineBase[i] = lineBase[i - 1] + static_cast<int>(r.objects[i - 1].lines.size());
  w.Key("stems");
  w.StartArray();
  // Stems are written in the order of `r.stems`. Each stem's object, tree, spot and file fields
  // must be valid indexes into their vectors.
  for (const auto& s : r.stems) {
    const ObjectModel& obj = r.objects[s.object];
    const Tree& t = obj.trees[s.tree];
    const Spot& sp = obj.spots[s.spot];
    w.StartObject();
    w.Key("key");
    w.Int64(s.key);
    w.Key("file");
    w.String(r.files[s.file].name.c_str());
    w.Key("stand");
    w.Int(obj.stands[t.stand].id);
    w.Key("object");
    w.Int(obj.key);
    w.Key("x");
    w.Double(rounded(t.pos.n, 2));
    w.Key("y");
    w.Double(rounded(t.pos.e, 2));
    w.Key("height_m");
    w.Double(rounded(t.height, 2));
    w.Key("in_road");
    w.Bool(t.road >= 0);
    w.Key("road");  // index into strip_roads.lines, -1 outside the roads
    // Uses the same offset as `lineBase` so that the index matches the flattened `lines` array.
    w.Int(t.road >= 0 ? lineBase[s.object] + t.road : -1);
    w.Key("species");  // 1 pine, 2 spruce, 3 birch, 4 contorta, 5 other broadleaf
    // The species is stored from 0, so 1 is added to give the codes listed above.
    w.Int(t.species + 1);
    w.Key("dbh_mm");
    w.Double(rounded(t.dbh, 1));
    w.Key("m3sub");
    w.Double(rounded(t.m3sub, 4));
    w.Key("processed");
    w.Bool(s.processed);
    w.Key("multi_tree");
    w.Bool(s.multiTree);
    w.Key("machine_x");
    w.Double(rounded(sp.pos.n, 2));
    w.Key("machine_y");
    w.Double(rounded(sp.pos.e, 2));
    w.Key("heading_deg");
    w.Double(rounded(sp.heading, 2));
    w.Key("fault");
    w.String(faultName(s.fault));
    // The optional keys `repeated_in`, `bio` and `stem_code` appear only when the stem has that
    // value. Readers must treat them as possibly absent.
    if (s.duplicateFile >= 0) {
      w.Key("repeated_in");
      w.String(r.files[s.duplicateFile].name.c_str());
    }
    if (s.bio) {
      w.Key("bio");
      w.String(bioText(s.bio));
    }
    if (s.stemCode >= 0) {
      w.Key("stem_code");
      // `stemCode` indexes the `stemCodeTexts` table directly.
      w.String(stemCodeTexts()[s.stemCode].c_str());
    }
    w.EndObject();
  }
  w.EndArray();
  if (o.inventory) {
    // The calliper inventory of the trees left standing: what its file says
    // (whole-millimetre diameters, basal area pi/4 d^2 summed in file order),
    // and the trees' true heights and bucked volumes.
    w.Key("inventory");
    w.StartArray();
    for (const auto& obj : r.objects) {
      struct Sums {
        int stems = 0;
        double basal = 0, dbhBasal = 0, heightBasal = 0, m3sub = 0;
      };
      // Slot 0 sums all trees, and slot s+1 sums species s, so the vector is one longer than the
      // species list.
      std::vector<Sums> bySpecies(inventorySpecies().size() + 1);  // 0 all
      for (const Tree* t : inventoriedTrees(obj)) {
        const int d = calliperDbh(*t);
        // The calliper diameter is a whole millimetre count, and dividing by 10^6 gives m2: d =
        // 200 gives pi/4 × 40000 / 10^6 ≈ 0.0314 m2. Volume comes from bucking the tree, not from
        // the stored `m3sub`.
        const double ba = std::numbers::pi / 4 * static_cast<double>(d) * d / 1000000.0;
        const double v = sumM3sub(buck(*t));
        // Each tree is added twice: to the all-trees slot and to its own species slot.
        for (std::size_t k : {std::size_t{0}, static_cast<std::size_t>(t->species) + 1}) {
          auto& x = bySpecies[k];
          x.stems += 1, x.basal += ba, x.dbhBasal += d * ba, x.heightBasal += t->height * ba, x.m3sub += v;
        }
      }
      w.StartObject();
      w.Key("object");
      w.Int(obj.key);
      w.Key("file");
      w.String(inventoryFileName(obj).c_str());
      w.Key("species");  // index 0 all trees, then 1 pine .. 5 other broadleaf
      w.StartArray();
      for (std::size_t k = 0; k < bySpecies.size(); ++k) {
        const auto& x = bySpecies[k];
        w.StartObject();
        if (k > 0) {
          w.Key("code");
          w.Int(inventorySpecies()[k - 1].code);
          w.Key("name");
          w.String(inventorySpecies()[k - 1].name.c_str());
        }
        w.Key("stems");
        w.Int(x.stems);
        w.Key("basal_area_m2");
        // The inventory figures are written unrounded, unlike the other sections.
        w.Double(x.basal);
        w.Key("dgv_mm");
        w.Double(x.basal > 0 ? x.dbhBasal / x.basal : 0.0);
        w.Key("hgv_m");
        w.Double(x.basal > 0 ? x.heightBasal / x.basal : 0.0);
        w.Key("m3sub");
        w.Double(x.m3sub);
        w.EndObject();
      }
      w.EndArray();
      w.EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
  // Copies the buffer using its explicit size rather than stopping at a terminator.
  return std::string(buf.GetString(), buf.GetSize());
}

}  // namespace standsim
