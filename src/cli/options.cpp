/*
 * Turns the arguments that follow `analyse` into an AnalyseOptions record and holds the usage text
 * that every command prints on bad usage or --help. parseAnalyseOptions walks the arguments once,
 * left to right. Each option that takes a value consumes the argument after it. Names of
 * analysis-window controls are checked against a scratch control set, so a bad --set fails here
 * rather than during the analysis. Checks that depend on the whole line, such as --layer without
 * --map or no file at all, run after the walk. The first failure stops the parse, with its message
 * in `error`.
 */
#include "options.h"

#include "analysis/controls.h"
#include "common/language.h"

namespace quorvik::cli {

// Shared by analyse, split and sort: each prints it after its own error message, and prints it
// alone on --help.
const char* usageText =
    "usage: quorvik analyse [options] FILE...   open one object from hpr/pri files and analyse it\n"
    "       quorvik split   [--out DIR] FILE... cut aggregated files into chunks, print the chunk names\n"
    "       quorvik sort    [options] FOLDER    file every pri/hpr file of FOLDER into its object folder\n"
    "       quorvik watch   [options] FOLDER    the monitored folder as a service: file new files, analyse their objects\n"
    "       quorvik batch   [options] ROOT      analyse every object folder below ROOT on all cores\n"
    "                                           (--out DIR, --jobs N, --force, --html, --export; batch --help)\n"
    "       quorvik --help | --version\n"
    "\n"
    "analyse options:\n"
    "  --json FILE            write the report as JSON (- = standard output)\n"
    "  --map FILE.svg         draw the main map's active layers\n"
    "  --layer NAME           with --map: a layer to draw, by series name (repeatable)\n"
    "  --map-image FILE.jpg   load a map image (with its .jgw world file) for the object\n"
    "  --boundaries FILE.shp  load the object boundaries (polygon shapefile, series serObjektsgrans0 ...)\n"
    "  --manual-roads FILE.shp   load strip roads walked with a GPS (point or line shapefile, repeatable;\n"
    "                         series serManuellaStickvagar)\n"
    "  --laser FILE.xml       load laser data (Forestand document; series SerLaser, used by the prognosis)\n"
    "  --html FILE            write a self-contained report page (map with switchable layers, tables, charts)\n"
    "  --export DIR           write the object's exports and its three text files into DIR\n"
    "  --inventory FILE.inv   import a post-harvest calliper inventory (repeatable)\n"
    "  --lang sv|en|no|lv|fi  language of every text (default sv)\n"
    "  --crs sweref99|rt90|lks92|etrs89fin   the installation's reference system (default sweref99)\n"
    "  --settings FILE        the settings document to use instead of the default one\n"
    "  --set NAME=VALUE       set one analysis-window control by its name (repeatable)\n"
    "  --installation NAME=VALUE   set one installation setting by its value name (repeatable)\n"
    "  --no-stem-correction   read the files without the stem-correction processor\n"
    "  --yes | --no           the answer to questions the opening asks (default: go on)\n"
    "  --quiet                no progress bar and no summary\n"
    "\n"
    "split options:\n"
    "  --out DIR              write the chunks into DIR, made when missing (default: beside each file)\n"
    "  --quiet                no progress bar\n"
    "\n"
    "sort options:\n"
    "  --installation NAME=VALUE   an installation setting (AggregatedFile=1: cut aggregated files first)\n"
    "  --contract-only        one folder per contract number (\"Enbart virkesorder\")\n"
    "  --no-stem-correction   file the files without the stem-correction processor\n"
    "  --lang sv|en|no|lv|fi  language of every text (default sv)\n"
    "  --quiet                no progress bar\n"
    "\n"
    "watch options:\n"
    "  --once                 one tick, then exit (for cron and scripts)\n"
    "  --interval S           seconds between ticks (default 10)\n"
    "  --limit-mb N           keep the folder within N MB by deleting the oldest objects (default: no limit)\n"
    "  --ignore-after DAYS    analyse only files modified within DAYS days (default: all)\n"
    "  --json-log FILE        append one JSON line per event (filed, deleted, analysed, failed)\n"
    "  --export               also write each analysed object's exports into its folder\n"
    "  --html                 also write each analysed object's report.html, and FOLDER/index.html:\n"
    "                         every object's figures and verdicts, linking to its report page\n"
    "  --installation AggregatedFile=1   cut aggregated files into chunks before filing\n"
    "  --contract-only        one folder per contract number (\"Enbart virkesorder\")\n"
    "  --lang, --crs, --settings   as for analyse, for the reports\n"
    "  --quiet                print nothing but messages\n";

namespace {

// Splits at the first '=': "a=b=c" gives name "a" and value "b=c", and "a=" gives an empty value.
// Text without '=' or with an empty name ("=x") is refused.
bool splitPair(const std::string& text, std::pair<std::string, std::string>& out) {
  auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  out = {text.substr(0, eq), text.substr(eq + 1)};
  return true;
}

}  // namespace

// Options and files may come in any order, and repeatable options keep the order given. Anything
// that is not an option is taken as a file.
std::optional<AnalyseOptions> parseAnalyseOptions(const std::vector<std::string>& args, std::string& error) {
  AnalyseOptions o;
  // Each accepted --set is also applied to the probe, but only the raw pairs are kept. The
  // analysis applies them again, in the same order, to its own controls.
  TChildControls probe;  // only to check control names and values
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances the loop's index past the value it takes. For example, ["--json", "-"] sets
    // jsonPath to "-" and moves the index to 1, so "-" is never read as a file. An option in last
    // place has no value and fails.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // Takes the next argument as it stands, even when it starts with "--", so "--json --quiet"
      // writes the report to a file named "--quiet".
      out = args[++i];
      return true;
    };
    // A file or folder option given an empty name would be dropped silently.
    auto path = [&](std::string& out) {
      if (!value(out)) return false;
      if (out.empty()) {
        error = a + " needs a name, not an empty text";
        return false;
      }
      return true;
    };
    std::string v;
    // Returns at once, so later arguments are not checked and the missing-file rule does not
    // apply. An error in an argument before --help still wins.
    if (a == "--help" || a == "-h") {
      o.help = true;
      return o;
    } else if (a == "--json") {
      if (!path(o.jsonPath)) return std::nullopt;
    } else if (a == "--map") {
      if (!path(o.mapPath)) return std::nullopt;
    } else if (a == "--html") {
      if (!path(o.htmlPath)) return std::nullopt;
    } else if (a == "--layer") {
      // Uses value, not path, so any text is kept as a layer name. It is matched against the
      // series names only when the map is drawn.
      if (!value(v)) return std::nullopt;
      o.layers.push_back(v);
    } else if (a == "--map-image") {
      if (!path(o.mapImagePath)) return std::nullopt;
    } else if (a == "--boundaries") {
      if (!path(o.boundariesPath)) return std::nullopt;
    } else if (a == "--manual-roads") {
      if (!path(v)) return std::nullopt;
      o.manualRoadFiles.push_back(v);
    } else if (a == "--laser") {
      if (!path(o.laserPath)) return std::nullopt;
    } else if (a == "--export") {
      if (!path(o.exportDir)) return std::nullopt;
    } else if (a == "--inventory") {
      if (!path(v)) return std::nullopt;
      o.inventoryFiles.push_back(v);
    } else if (a == "--lang") {
      if (!value(v)) return std::nullopt;
      // A zero code means the name is unknown, which the next line turns into an error.
      o.languageCode = languageCodeFromName(v);
      if (!o.languageCode) {
        error = "unknown language: " + v;
        return std::nullopt;
      }
    } else if (a == "--crs") {
      if (!value(v)) return std::nullopt;
      o.crsName = v;
      if (v == "sweref99") {
        o.referenceSystemCode = 1, o.rt90 = false;
      } else if (v == "rt90") {
        o.referenceSystemCode = 1, o.rt90 = true;
      } else if (v == "lks92") {
        o.referenceSystemCode = 2, o.rt90 = false;
      } else if (v == "etrs89fin") {
        o.referenceSystemCode = 3, o.rt90 = false;
      } else {
        error = "unknown reference system: " + v;
        return std::nullopt;
      }
    } else if (a == "--settings") {
      if (!path(o.settingsPath)) return std::nullopt;
    } else if (a == "--set" || a == "--installation") {
      if (!value(v)) return std::nullopt;
      std::pair<std::string, std::string> p;
      if (!splitPair(v, p)) {
        error = a + " takes NAME=VALUE: " + v;
        return std::nullopt;
      }
      if (a == "--set") {
        if (!probe.set(p.first, p.second, error)) return std::nullopt;
        o.controls.push_back(p);
      } else {
        o.installation.push_back(p);
      }
    } else if (a == "--no-stem-correction") {
      o.noStemCorrection = true;
    } else if (a == "--yes") {
      o.answer = Answer::Yes;
    } else if (a == "--no") {
      o.answer = Answer::No;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      error = "unknown option: " + a;
      return std::nullopt;
    } else {
      o.files.push_back(a);
    }
  }
  // Checked after the walk, so "--layer X --map m.svg" is accepted in either order.
  if (!o.layers.empty() && o.mapPath.empty()) {
    error = "--layer goes with --map";
    return std::nullopt;
  }
  if (o.files.empty()) {
    error = "no file given";
    return std::nullopt;
  }
  return o;
}

}  // namespace quorvik::cli
