/*
 * Turns the simulator's command-line arguments into a CommandLine holding SimOptions, and supplies
 * the help text and the default sub-stands. parseCommandLine walks the arguments once, sending
 * each option name through one of two tables: flags that only set a bool, and options whose
 * handler parses the value straight into the options. It stops at the first unknown option,
 * missing value or rejected value, leaving a message in cl.error. After the loop it settles the
 * sub-stand list and GPS defaults, requires --out, and ends with validate. validate checks ranges
 * and returns the first message that fails, or an empty string.
 */
#include "options.h"

#include <cmath>
#include <functional>
#include <map>

#include "common/datetext.h"
#include "common/numtext.h"
#include "makers.h"

namespace standsim {

// Each entry is dominant height (m), stems per hectare, site index (m) and five species shares in
// pine/spruce/birch/contorta/other order; each row's shares sum to 1. parseCommandLine pads
// --stands up to 3 from this list by index, so it needs all three rows.
std::vector<StandSpec> defaultStands() {
  return {
      {14, 2200, 22, {0.65, 0.15, 0.15, 0.0, 0.05}},
      {18, 1600, 26, {0.2, 0.6, 0.15, 0.0, 0.05}},
      {22, 1100, 28, {0.45, 0.3, 0.1, 0.1, 0.05}},
  };
}

std::string usageText() {
  std::string names;
  // A separator is added only once names is non-empty, so the list reads "a, b, c" with no leading
  // comma.
  for (const auto& n : profileNames()) names += (names.empty() ? "" : ", ") + n;
  // The raw string is cut around names, so the --machine line lists whatever profileNames returns.
  return R"(standsim: simulates the thinning of a forest object and writes the harvester's
StanForD 2010 production files (.hpr) with the stand's ground truth (truth.json).

usage: standsim --seed N --out DIR [options]

  --seed N               random seed (default 1); the same seed and options give
                         byte-identical files
  --out DIR              folder to write into (created when missing)
  --overwrite            replace the .hpr files and truth.json already in DIR
  --quiet                print nothing but errors
  --help                 this text

the objects
  --stems N              harvested stems in all; the object area follows from it
                         unless --area is given too (0: harvest whole objects)
  --area HA              area of each object, hectares (default 4)
  --objects N            number of objects, 1-20 (default 1)
  --stands N             sub-stands per object, 1-3 (default 3)
  --stand H:N:SI:P/S/B/C/O  one sub-stand: dominant height (m), stems per hectare
                         before thinning, site index (m), and the species shares
                         pine/spruce/birch/contorta/other broadleaf; repeat for
                         up to three sub-stands (replaces the defaults
                         14:2200:22:65/15/15/0/5 18:1600:26:20/60/15/0/5
                         22:1100:28:45/30/10/10/5). Every sub-stand is due for
                         thinning: its basal area lies 0-25 % (uniformly) above
                         the thinning template's thin-now line, the line after
                         thinning over 0.7, since the strip roads alone take
                         15-19 % and a usual first thinning takes some 30 %
  --northing M --easting M  SWEREF 99 TM centre of the first object
                         (default 6400000, 500000)

the harvester
  --road-spacing M       between strip road centre lines (default 20)
  --road-width M         band of trees felled for the machine (default 3; the road
                         measured between the standing stems is wider)
  --road-bearing DEG     direction of the strip roads (default: across the
                         object's long axis)
  --spot-min M --spot-max M  distance between working spots (default 8 and 15)
  --reach M              crane reach (default 10)
  --grade F              share of basal area removed, roads included (default 0.30)
  --grade template       each sub-stand thinned down to the thinning template's
                         line after thinning at its dominant height, within
                         1.5 m2/ha of it as operators hit it
  --grade heavy          each sub-stand thinned 1.5-4 m2/ha below the band the
                         template accepts (the template's verdict: too hard)
  --grade light          each sub-stand left 1.5-4 m2/ha above that band (too
                         light; the strip roads are taken whatever is left)
  --quotient F           thinning quotient between the strip roads: quadratic
                         mean diameter of the trees taken there over that of
                         the trees within reach before (default 0.8)
  --gps-sigma M          GPS error per axis, correlated from one processed stem
                         or bunch to the next (each keeps 0.9 of the last error;
                         the stems of a bunch share it), in height twice as much
                         (default 1.5, or 0 when --gps-wander or --gps-jitter is
                         given without it)
  --gps-wander M         a receiver's slowly wandering error (multipath, satellite
                         geometry), m per axis: it drifts in time and the stems
                         felled within its correlation time are off by nearly the
                         same (default 0)
  --gps-wander-time S    correlation time of the wander, seconds (default 120)
  --gps-jitter M         a receiver's jitter, m per axis: drawn anew for every
                         stem's position (default 0). The parts add up: the
                         total spread per axis is the root of the sum of squares
  --bearing-sigma DEG    error of the recorded machine bearing (default 3)
  --multi-tree F         share of small stems handled in multi-tree bunches (0.3)
  --multi-tree-dbh MM    largest DBH handled in a bunch (default 100)
  --fuel F               share of fuel-adapted stems (default 0.05)
  --stem-codes F         share of stems with a stem code (default 0.01)

faults, each counted in truth.json
  --missing-positions N  stems without position, in runs of 1, 2 and 3-6
  --duplicates N         stems written again in the following file
  --felled N             stems felled but never processed
  --dbh-errors N         DBH registered too large (smaller ReferenceDiameter)
  --zero-boom F          share of stems with boom angle 0
  --washed               add a file whose CreationDate is "vasket"
  --inventory            also write a calliper inventory of the trees left
                         standing per object (inventory_KEY.inv, classic
                         variable file; its truth in truth.json)

the machine and its files
  --machine NAME         )" + names + R"( (default komatsu)
  --hpr-version V        2.1, 3.0, 3.2, 3.3 or 3.6 (default: the machine's)
  --crane-data boom|extension  BoomPositioning elements or the stem Extension
  --crane-tip yes|no     write crane-tip StemCoordinates
  --forester-version X.Y.Z  version in a Forester machine's files (1.5.4)
  --files N              files per object, or in all with --aggregate, split by
                         number of stems (default 1)
  --split count|day      split by number of stems (--files) or one file per
                         working day (default count)
  --aggregate            all objects in one stream of files
  --format hpr|pri|mixed production files as hpr documents, as classic pri
                         files (positions in 0.00001 degrees), or mixed: the
                         objects of even key as pri (default hpr)
  --start-date YYYY-MM-DD  first working day (default 2024-02-12)
  --contract TEXT        contract number (default derived from the seed)
)";
}

namespace {

// Reads "H:N:SI:P/S/B/C/O", for example "14:2200:22:65/15/15/0/5". *s is written only after every
// field has parsed, so on false it is left as it was. Height, density and site index are not
// range-checked here; validate does that.
bool parseStand(const std::string& text, StandSpec* s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c == ':') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last field has no ':' after it, so it is pushed here; "a:b:c" gives three parts and is
  // refused below.
  parts.push_back(cur);
  if (parts.size() != 4) return false;
  auto h = quorvik::parseDouble(parts[0]), n = quorvik::parseDouble(parts[1]), si = quorvik::parseDouble(parts[2]);
  if (!h || !n || !si) return false;
  std::vector<double> mix;
  cur.clear();
  // A '/' is appended so the last share is flushed by the same branch as the others.
  for (char c : parts[3] + "/") {
    if (c == '/') {
      auto v = quorvik::parseDouble(cur);
      if (!v) return false;
      mix.push_back(*v);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // Exactly one share per species is needed; four or six values are refused.
  if (mix.size() != kSpecies) return false;
  double sum = 0;
  for (double m : mix) {
    if (m < 0 || !std::isfinite(m)) return false;
    sum += m;
  }
  // An all-zero mix is refused here, so the division below never divides by zero.
  if (sum <= 0) return false;
  s->dominantHeight = *h;
  s->stemsPerHa = *n;
  s->siteIndex = *si;
  // Shares are scaled to sum to 1, so percentages and fractions both work: 65/15/15/0/5 sums to
  // 100 and is stored as 0.65, 0.15, 0.15, 0, 0.05.
  for (int i = 0; i < kSpecies; ++i) s->mix[i] = mix[i] / sum;
  return true;
}

bool isVersion(const std::string& v) {
  int parts = 0;
  bool digit = false;
  for (char c : v) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && digit) {
      ++parts;
      digit = false;
    } else {
      return false;
    }
  }
  return digit && parts == 2;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  SimOptions& o = cl.options;
  std::vector<StandSpec> given;
  // -1 means --stands was not given, so the stand list is left as it is.
  int standCount = -1;
  // These record which GPS options appeared, so gpsSigma can be defaulted after the loop whatever
  // the argument order.
  bool sigmaGiven = false, receiverGiven = false;

  // Builds a handler bound to one double field. A value that does not parse, or that parses to a
  // non-finite number, returns false and leaves the field untouched.
  auto real = [&](double* target) {
    return [target](const std::string& v) {
      auto d = quorvik::parseDouble(v);
      if (!d || !std::isfinite(*d)) return false;
      *target = *d;
      return true;
    };
  };
  // Generic over the target's integer type. The value is cast and stored, then read back: if the
  // cast changed it, because it is too large for a narrower field, the handler returns false and
  // parsing stops with an error.
  auto integer = [&](auto* target) {
    return [target](const std::string& v) {
      auto i = quorvik::parseInt(v);
      if (!i) return false;
      *target = static_cast<std::remove_reference_t<decltype(*target)>>(*i);
      return static_cast<std::int64_t>(*target) == *i;
    };
  };
  // Handlers run in argument order, so a repeated option keeps its last value. The exception is
  // --stand, which appends one sub-stand each time.
  std::map<std::string, std::function<bool(const std::string&)>> valued = {
      {"--seed",
       [&](const std::string& v) {
         auto i = quorvik::parseInt(v);
         // Negative seeds are refused before the cast to unsigned.
         if (!i || *i < 0) return false;
         o.seed = static_cast<std::uint64_t>(*i);
         return true;
       }},
      {"--out", [&](const std::string& v) { cl.outDir = v; return !v.empty(); }},
      {"--stems", integer(&o.stems)},
      {"--area", [&](const std::string& v) { o.areaGiven = true; return real(&o.areaHa)(v); }},
      {"--objects", integer(&o.objects)},
      {"--stands", integer(&standCount)},
      {"--stand",
       [&](const std::string& v) {
         StandSpec s;
         if (!parseStand(v, &s)) return false;
         given.push_back(s);
         return true;
       }},
      {"--northing", real(&o.northing)},
      {"--easting", real(&o.easting)},
      {"--road-spacing", real(&o.roadSpacing)},
      {"--road-width", real(&o.roadWidth)},
      {"--road-bearing", real(&o.roadBearing)},
      {"--spot-min", real(&o.spotMin)},
      {"--spot-max", real(&o.spotMax)},
      {"--reach", real(&o.craneReach)},
      {"--grade",
       [&](const std::string& v) {
         // The three keywords choose a named aim. Any other text is taken as a numeric share:
         // "0.35" gives Share with grade 0.35, while "foo" gives Share, fails to parse and is
         // reported as invalid.
         o.gradeAim = v == "template" ? GradeAim::Template
                      : v == "heavy"  ? GradeAim::Heavy
                      : v == "light"  ? GradeAim::Light
                                      : GradeAim::Share;
         return o.gradeAim != GradeAim::Share || real(&o.grade)(v);
       }},
      {"--quotient", real(&o.quotient)},
      {"--gps-sigma", [&](const std::string& v) { sigmaGiven = true; return real(&o.gpsSigma)(v); }},
      {"--gps-wander", [&](const std::string& v) { receiverGiven = true; return real(&o.gpsWander)(v); }},
      {"--gps-wander-time", real(&o.gpsWanderTime)},
      {"--gps-jitter", [&](const std::string& v) { receiverGiven = true; return real(&o.gpsJitter)(v); }},
      {"--bearing-sigma", real(&o.bearingSigma)},
      {"--multi-tree", real(&o.multiTreeShare)},
      {"--multi-tree-dbh", integer(&o.multiTreeMaxDbh)},
      {"--fuel", real(&o.fuelShare)},
      {"--stem-codes", real(&o.stemCodeShare)},
      {"--missing-positions", integer(&o.missingPositions)},
      {"--duplicates", integer(&o.duplicates)},
      {"--felled", integer(&o.felled)},
      {"--dbh-errors", integer(&o.dbhErrors)},
      {"--zero-boom", real(&o.zeroBoomShare)},
      {"--machine", [&](const std::string& v) { o.machine = v; return true; }},
      {"--hpr-version", [&](const std::string& v) { o.hprVersion = v; return true; }},
      {"--crane-data",
       [&](const std::string& v) {
         if (v == "boom") o.craneData = CraneData::Boom;
         else if (v == "extension") o.craneData = CraneData::Extension;
         else return false;
         return true;
       }},
      {"--crane-tip",
       [&](const std::string& v) {
         // Only the exact words "yes" and "no" are accepted.
         if (v != "yes" && v != "no") return false;
         o.craneTip = v == "yes";
         return true;
       }},
      {"--forester-version", [&](const std::string& v) { o.foresterVersion = v; return isVersion(v); }},
      {"--files", integer(&o.files)},
      {"--split",
       [&](const std::string& v) {
         if (v == "count") o.split = SplitMode::Count;
         else if (v == "day") o.split = SplitMode::Day;
         else return false;
         return true;
       }},
      {"--start-date", [&](const std::string& v) { o.startDate = v; return v.size() == 10 && quorvik::parseIsoDate(v).has_value(); }},
      {"--contract", [&](const std::string& v) { o.contract = v; return !v.empty(); }},
      {"--format", [&](const std::string& v) { o.format = v; return v == "hpr" || v == "pri" || v == "mixed"; }},
  };
  // Flags take no value. "--quiet=1" skips the flag lookup because of its inline value, is not
  // found among the valued options, and is reported as unknown.
  std::map<std::string, bool*> flags = {
      {"--overwrite", &cl.overwrite}, {"--quiet", &cl.quiet}, {"--help", &cl.help},
      {"--aggregate", &o.aggregate},  {"--washed", &o.washed},
      {"--inventory", &o.inventory},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inlineValue = false;
    // Only arguments starting with "--" are split, at the first '=': "--seed=7" gives name
    // "--seed" and value "7".
    if (auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (name == "-h") name = "--help";
    // The flag table is checked first.
    if (auto f = flags.find(name); f != flags.end() && !inlineValue) {
      *f->second = true;
      continue;
    }
    auto v = valued.find(name);
    if (v == valued.end()) {
      cl.error = "unknown option " + args[i];
      return cl;
    }
    // Without '=' the next argument is consumed as the value whatever it looks like: "--out
    // --quiet" sets the folder to "--quiet".
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        cl.error = name + " needs a value";
        return cl;
      }
      value = args[++i];
    }
    if (!v->second(value)) {
      cl.error = "invalid value for " + name + ": " + value;
      return cl;
    }
  }
  // --help returns before the stand, GPS, --out and range checks, so "--help" alone gives no
  // error.
  if (cl.help) return cl;
  // Any --stand replaces all three defaults rather than merging with them.
  if (!given.empty()) o.stands = given;
  // A receiver described by its wander and jitter has no other error unless asked for.
  if (receiverGiven && !sigmaGiven) o.gpsSigma = 0;
  // --stands pads or trims the list. One --stand with "--stands 3" adds the default rows at index
  // 1 and 2. "--stands 1" with no --stand keeps only the first default.
  if (standCount >= 0) {
    // The range is checked before defaults is indexed, since the list has only three rows.
    if (standCount < 1 || standCount > 3) {
      cl.error = "--stands must be 1, 2 or 3";
      return cl;
    }
    auto defaults = defaultStands();
    while (static_cast<int>(o.stands.size()) < standCount) o.stands.push_back(defaults[o.stands.size()]);
    o.stands.resize(static_cast<std::size_t>(standCount));
  }
  // --out is required only for a run, not for --help.
  if (cl.outDir.empty()) {
    cl.error = "--out DIR is required";
    return cl;
  }
  // An empty string from validate means the options are usable.
  cl.error = validate(o);
  return cl;
}

// Tests one rule after another and returns the first failing message. It uses only the options, so
// it gives the same answer for options not built by parseCommandLine.
std::string validate(const SimOptions& o) {
  // std::isfinite makes every check refuse NaN and infinities as well as out-of-range values.
  auto in = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  if (o.objects < 1 || o.objects > 20) return "--objects must be 1 to 20";
  if (o.stems < 0 || o.stems > 5000000) return "--stems must be 0 to 5000000";
  // An explicit area is always checked. Without one it is checked only when --stems is 0, where
  // whole objects of that area are harvested; with stems given the usage text says the area
  // follows from them.
  if (o.areaGiven && !in(o.areaHa, 0.2, 5000)) return "--area must be 0.2 to 5000 hectares";
  if (!o.areaGiven && o.stems == 0 && !in(o.areaHa, 0.2, 5000)) return "the area must be 0.2 to 5000 hectares";
  if (o.stands.empty() || o.stands.size() > 3) return "an object has 1 to 3 sub-stands";
  for (const auto& s : o.stands) {
    if (!in(s.dominantHeight, 6, 35)) return "a dominant height must be 6 to 35 m";
    if (!in(s.stemsPerHa, 200, 5000)) return "stems per hectare must be 200 to 5000";
    if (!in(s.siteIndex, 8, 40)) return "a site index must be 8 to 40 m";
    double sum = 0;
    for (double m : s.mix) {
      // The upper bound is large, so shares that do not sum to 1, such as percentages, still pass;
      // only negatives and a zero sum are refused.
      if (!in(m, 0, 1e9)) return "species shares must not be negative";
      sum += m;
    }
    if (sum <= 0) return "a sub-stand needs at least one species";
  }
  if (!in(o.northing, 6100000, 7700000) || !in(o.easting, 250000, 950000))
    return "the object must lie in Sweden (SWEREF 99 TM northing 6100000-7700000, easting 250000-950000)";
  if (!in(o.roadWidth, 2, 8)) return "--road-width must be 2 to 8 m";
  // The spacing must leave at least 4 m between roads: with width 6 it must be at least 10; with
  // width 3 the 8 m floor applies.
  if (!in(o.roadSpacing, 8, 60) || o.roadSpacing < o.roadWidth + 4) return "--road-spacing must be 8 to 60 m and 4 m wider than the roads";
  if (std::isfinite(o.roadBearing) == false || o.roadBearing >= 360) return "--road-bearing must be 0 to 360 degrees";
  if (!in(o.craneReach, 4, 15)) return "--reach must be 4 to 15 m";
  // spotMax is checked against spotMin, so equal values are allowed.
  if (!in(o.spotMin, 1, 50) || !in(o.spotMax, o.spotMin, 50)) return "working spots must be 1 to 50 m apart, --spot-min not above --spot-max";
  if (!in(o.grade, 0, 0.9)) return "--grade must be 0 to 0.9";
  if (!in(o.quotient, 0.3, 1.3)) return "--quotient must be 0.3 to 1.3";
  if (!in(o.gpsSigma, 0, 20)) return "--gps-sigma must be 0 to 20 m";
  if (!in(o.gpsWander, 0, 20)) return "--gps-wander must be 0 to 20 m";
  if (!in(o.gpsWanderTime, 1, 3600)) return "--gps-wander-time must be 1 to 3600 seconds";
  if (!in(o.gpsJitter, 0, 20)) return "--gps-jitter must be 0 to 20 m";
  if (!in(o.bearingSigma, 0, 45)) return "--bearing-sigma must be 0 to 45 degrees";
  if (!in(o.multiTreeShare, 0, 1) || !in(o.fuelShare, 0, 1) || !in(o.stemCodeShare, 0, 1) || !in(o.zeroBoomShare, 0, 1))
    return "shares must be 0 to 1";
  if (o.multiTreeMaxDbh < 0 || o.multiTreeMaxDbh > 300) return "--multi-tree-dbh must be 0 to 300 mm";
  if (o.missingPositions < 0 || o.duplicates < 0 || o.felled < 0 || o.dbhErrors < 0) return "fault counts must not be negative";
  if (!findProfile(o.machine)) return "unknown machine " + o.machine;
  // An empty version means the machine's own. Any other value must be one that versionDate knows.
  if (!o.hprVersion.empty() && versionDate(o.hprVersion).empty()) return "--hpr-version must be 2.1, 3.0, 3.2, 3.3 or 3.6";
  if (o.files < 1 || o.files > 10000) return "--files must be 1 to 10000";
  // This is the same length-and-parse test as in the --start-date handler.
  if (o.startDate.size() != 10 || !quorvik::parseIsoDate(o.startDate)) return "--start-date must be YYYY-MM-DD";
  // This check runs even when --forester-version is not given, so the value stored by default must
  // itself have the X.Y.Z form.
  if (!isVersion(o.foresterVersion)) return "--forester-version must be X.Y.Z";
  return "";
}

}  // namespace standsim
