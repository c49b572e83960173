#include "cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "batch.h"
#include "common/atomicfile.h"
#include "workspace/childform.h"
#include "common/language.h"
#include "export/reportpage/htmlreport.h"
#include "export/exportdoc.h"
#include "settings/programfolders.h"
#include "harvest/chunks.h"
#include "harvest/sortfolder.h"
#include "layers/svgmap.h"
#include "platform/priconverter.h"
#include "options.h"
#include "platform/stemcorrection.h"
#include "report.h"
#include "settings/installationstore.h"
#include "settings/settingsdocument.h"
#include "settings/settingsform.h"
#include "terminalsink.h"
#include "watch.h"

namespace quorvik::cli {

namespace fs = std::filesystem;

namespace {

// Where the command keeps its settings documents: the folder of the program
// file in a build tree, the user's configuration folder when installed (the
// shipped defaults copied there when the user has none yet).
fs::path programFolder() {
  static const fs::path own = [] {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const TProgramFolders folders = programFolders(ec ? fs::current_path() : exe.parent_path());
    // A copy that cannot be made leaves the built-in defaults, as a folder
    // that cannot be written always has.
    (void)provideOwnCopies(folders);
    return folders.own;
  }();
  return own;
}

std::string crsReportName(int code, bool rt90) {
  if (code == 2) return "LKS92_Latvia";
  if (code == 3) return "ETRS89_Finland";
  return rt90 ? "RT90" : "SWEREF99";
}

// Exit status 1: the object could not be analysed.
bool analysed(const TChildForm& w) {
  return !w.readFiles.empty() && !w.stems.empty() && w.maxY > 0 && !w.DistanceError;
}

// Writes a file whole through a temporary file and a rename; a failure names
// the file and the system's reason.
bool writeText(const std::string& path, const std::string& text, std::ostream& err) {
  if (const FileResult written = tryWriteFileAtomically(path, text); !written) {
    err << "quorvik analyse: " << oneLine(written.reason) << "\n";
    return false;
  }
  return true;
}

bool writeMap(const TChildForm& w, const AnalyseOptions& o, std::ostream& err) {
  SvgMapOptions mo;
  mo.title = w.texts.Caption;
  mo.layers = o.layers;
  // The key-figure panel's selection belongs to the desktop program's map:
  // without layers named, the command draws every active layer but that one.
  if (mo.layers.empty())
    for (const TSeries* s : w.series.inOrder())
      if (s->active && s->view.empty() && !s->items.empty() && s->key != Layer::SerValdaYtor) mo.layers.push_back(s->name);
  // The loaded map image lies under the layers.
  if (w.mapIm.loaded()) {
    std::ifstream in(w.mapIm.path, std::ios::binary);
    SvgBackgroundImage im;
    im.jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    im.width = w.mapIm.width, im.height = w.mapIm.height;
    const TWorldFile& p = w.mapIm.placement;
    im.a = p.A, im.d = p.D, im.b = p.B, im.e = p.E, im.c = p.C, im.f = p.F;
    if (in.good() || in.eof()) mo.background = std::move(im);
  }
  std::vector<std::string> missing;
  std::string svg = renderSvgMap(w.series, mo, &missing);
  for (const auto& name : missing) err << "quorvik analyse: --map: layer " << name << " is empty or unknown\n";
  return writeText(o.mapPath, svg, err);
}

// The object's exports into DIR: the Forestand and OGI documents with the WKT
// file, the calculation-area shapefile and the strip road shapefile. A
// failure names the file and why; what was written stays.
bool writeExports(TChildForm& w, const fs::path& dir, std::ostream& out, std::ostream& err, bool quiet) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    err << "quorvik analyse: cannot create " << dir.string() << ": " << ec.message() << "\n";
    return false;
  }
  bool ok = true;
  std::vector<fs::path> written;
  const size_t messagesBefore = w.messages.size();
  auto docs = w.BitBtnExporteraForestandClick(dir);
  written.insert(written.end(), docs.begin(), docs.end());
  if (w.messages.size() > messagesBefore && docs.size() < 3) ok = false;
  for (auto exportShape : {&TChildForm::BtnExporteraPrognosdataClick, &TChildForm::BtnExporteraSvClick}) {
    try {
      auto r = (w.*exportShape)(dir);
      if (r.written)
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) written.push_back(fs::path(r.basePath.string() + ext));
      else if (!r.failure.empty()) {
        err << "quorvik analyse: " << r.failure << "\n";
        ok = false;
      }
    } catch (const std::exception& e) {
      err << "quorvik analyse: " << e.what() << "\n";
      ok = false;
    }
  }
  // The three text files: stems, inventory trees (with an inventory) and
  // logs. The window's name edits default to "test" for the last two, which
  // in one folder would overwrite each other: here they are named after the object.
  const size_t before = w.messages.size();
  w.LblEdInvTextName = exportdoc::cleanFileName(w.texts.lblEdHprName, "test") + "_inv";
  w.LblEdStockDataTextName = exportdoc::cleanFileName(w.texts.lblEdHprName, "test") + "_logs";
  if (auto p = w.btnExporteraHprClick(dir); !p.empty()) written.push_back(p);
  if (!w.inventory.invTradArr.empty())
    if (auto p = w.BtnExporteraInvClick(dir); !p.empty()) written.push_back(p);
  if (auto p = w.BtnExporteraStockDataClick(dir); !p.empty()) written.push_back(p);
  if (w.messages.size() > before) ok = false;  // the sink has printed why
  if (!quiet)
    for (const auto& p : written) out << "exported: " << shownPath(p) << "\n";
  return ok;
}

int analyse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  std::string error;
  auto opts = parseAnalyseOptions(args, error);
  if (!opts) {
    err << "quorvik analyse: " << error << "\n" << usageText;
    return 2;
  }
  if (opts->help) {
    out << usageText;
    return 0;
  }
  setLanguageCode(opts->languageCode);

  MemoryStore store;
  store.writeInt("LanguageCode", opts->languageCode);
  store.writeInt("ReferenceSystemCode", opts->referenceSystemCode);
  store.writeBool("RBRT90", opts->rt90);
  for (const auto& [name, value] : opts->installation) store.write(name, value);
  TSettingsForm settings;
  settings.FormCreate(store, opts->referenceSystemCode);

  TerminalSink sink(err, errIsTerminal && !opts->quiet, opts->answer);
  // The settings document: the one given, else the program's own (created
  // with the defaults when missing).
  TSettingsDocument settingsDocument(sink, programFolder());
  TypeDefs::TInst inst;
  if (!opts->settingsPath.empty()) {
    if (!fs::exists(opts->settingsPath)) {
      err << "quorvik analyse: no settings document " << opts->settingsPath << "\n";
      return 1;
    }
    settingsDocument.LoadSettingsFile(opts->settingsPath);
    inst = settingsDocument.InstFromDocument();
  } else {
    inst = settingsDocument.ReadSettings();
  }

  TWorkspaceEnv env;
  env.inst = &inst;
  env.sink = &sink;
  env.store = &store;
  env.settings = &settings;
  env.referenceSystemCode = opts->referenceSystemCode;
  env.programFolder = programFolder();
  KestromProcessor processor;
  if (!opts->noStemCorrection) env.processor = &processor;
  ClassicPriConverter converter;
  env.priConverter = &converter;
  ChunkSplitter splitter(&sink);
  env.splitter = &splitter;

  // The coordinate choice is a click in the open window: the object is read
  // with machine positions and switched to crane positions afterwards (the
  // switch needs the boom angles the reading found).
  TChildControls controls;
  bool craneCoordinates = false;
  for (const auto& [name, value] : opts->controls) {
    TChildControls probe;
    probe.set(name, value, error);
    if (name == "rbKranKoord" || name == "rbMaskinKoord")
      craneCoordinates = probe.rbKranKoord;
    else
      controls.set(name, value, error);
  }

  std::vector<fs::path> files(opts->files.begin(), opts->files.end());
  TChildForm w(env, controls);
  w.OpenFiles(files);
  if (craneCoordinates && !w.stems.empty() && !w.DistanceError) w.rbKranKoordClick(true);
  // The inventory files, as the import button with the files chosen in its dialog.
  bool inventoryOk = true;
  if (!opts->inventoryFiles.empty() && analysed(w)) {
    const size_t before = w.messages.size();
    w.btnImportInvClick(std::vector<fs::path>(opts->inventoryFiles.begin(), opts->inventoryFiles.end()));
    inventoryOk = w.messages.size() == before;
  }

  // The map layers from files; a layer that does not load is reported and the rest goes on.
  bool layersOk = true;
  if (!opts->mapImagePath.empty() && !w.stems.empty()) layersOk = w.LoadMapImage(opts->mapImagePath) && layersOk;
  if (!opts->boundariesPath.empty() && !w.stems.empty()) layersOk = w.LoadBoundaries(opts->boundariesPath) && layersOk;
  if (!opts->manualRoadFiles.empty() && !w.stems.empty()) {
    const size_t before = w.messages.size();
    w.BtnStickvagarClick(std::vector<fs::path>(opts->manualRoadFiles.begin(), opts->manualRoadFiles.end()));
    layersOk = w.messages.size() == before && layersOk;
  }
  if (!opts->laserPath.empty() && !w.stems.empty()) {
    const size_t before = w.messages.size();
    if (w.laserDataAllowed()) w.LoadLaserData(opts->laserPath);
    layersOk = w.messages.size() == before && layersOk;
  }

  // Every output is attempted, and the report is written whatever else failed.
  bool failed = !layersOk;
  if (!opts->mapPath.empty() && !writeMap(w, *opts, err)) failed = true;
  if (!opts->htmlPath.empty() && !writeText(opts->htmlPath, renderHtmlReport(w.exportResults()), err)) failed = true;
  if (!opts->exportDir.empty() && analysed(w) && !writeExports(w, opts->exportDir, out, err, opts->quiet))
    failed = true;

  if (!opts->jsonPath.empty()) {
    std::string json = reportJson(w, crsReportName(opts->referenceSystemCode, opts->rt90));
    if (opts->jsonPath == "-") {
      out << json;
    } else {
      if (!writeText(opts->jsonPath, json, err)) failed = true;
    }
  }
  if (!opts->quiet && opts->jsonPath != "-") printSummary(w, out);
  for (const auto& u : w.unreadFiles) err << "quorvik analyse: not read: " << oneLine(u) << "\n";
  return analysed(w) && inventoryOk && !failed ? 0 : 1;
}

int languageOf(const std::string& code) {
  const char* codes[] = {"sv", "en", "no", "lv", "fi"};
  for (int i = 0; i < 5; ++i)
    if (code == codes[i]) return i + 1;
  return 0;
}

// quorvik split [--out DIR] FILE...: every file is cut on its own.
int split(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  fs::path outDir;
  bool quiet = false;
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--out") {
      if (i + 1 >= args.size()) {
        err << "quorvik split: --out needs a value\n" << usageText;
        return 2;
      }
      outDir = args[++i];
    } else if (args[i] == "--quiet") {
      quiet = true;
    } else if (args[i].rfind("--", 0) == 0) {
      err << "quorvik split: unknown option " << args[i] << "\n" << usageText;
      return 2;
    } else {
      files.emplace_back(args[i]);
    }
  }
  if (files.empty()) {
    err << "quorvik split: no file given\n" << usageText;
    return 2;
  }
  std::error_code ec;
  if (!outDir.empty()) {
    // a missing folder is made, as batch --out does
    fs::create_directories(outDir, ec);
    if (ec || !fs::is_directory(outDir, ec)) {
      err << "quorvik split: cannot create " << outDir.string() << (ec ? ": " + ec.message() : std::string()) << "\n";
      return 1;
    }
  }
  TerminalSink sink(err, errIsTerminal && !quiet, Answer::Default);
  int status = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    sink.setProgress(static_cast<int>(100 * i / files.size()));
    fs::path folder = outDir.empty() ? files[i].parent_path() : outDir;
    if (folder.empty()) folder = ".";
    CutResult r = cutIntoFolder(files[i], folder, &sink);
    for (const auto& e : r.errors) err << "quorvik split: " << oneLine(e) << "\n";
    if (!r.errors.empty()) status = 1;
    for (const auto& c : r.chunks) out << shownPath(c) << "\n";
    for (const auto& removed : removeSupersededChunks(folder, &sink))
      out << "removed superseded " << shownPath(removed) << "\n";
  }
  sink.hideProgress();
  return status;
}

// quorvik sort [options] FOLDER
int sort(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  SortOptions options;
  bool quiet = false, noStemCorrection = false;
  int languageCode = 1;
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--installation" || a == "--lang") {
      if (i + 1 >= args.size()) {
        err << "quorvik sort: " << a << " needs a value\n" << usageText;
        return 2;
      }
      std::string v = args[++i];
      if (a == "--lang") {
        languageCode = languageOf(v);
        if (!languageCode) {
          err << "quorvik sort: unknown language " << v << "\n" << usageText;
          return 2;
        }
        continue;
      }
      auto eq = v.find('=');
      if (eq == std::string::npos) {
        err << "quorvik sort: --installation needs NAME=VALUE\n" << usageText;
        return 2;
      }
      if (v.substr(0, eq) == "AggregatedFile") options.aggregatedFiles = v.substr(eq + 1) == "1" || v.substr(eq + 1) == "true";
    } else if (a == "--contract-only") {
      options.contractOnly = true;
    } else if (a == "--no-stem-correction") {
      noStemCorrection = true;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a.rfind("--", 0) == 0) {
      err << "quorvik sort: unknown option " << a << "\n" << usageText;
      return 2;
    } else {
      folders.push_back(a);
    }
  }
  if (folders.size() != 1) {
    err << "quorvik sort: give one folder\n" << usageText;
    return 2;
  }
  setLanguageCode(languageCode);
  fs::path folder = folders.front();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    err << "quorvik sort: no folder " << folder.string() << "\n";
    return 1;
  }
  ClassicPriConverter converter;
  KestromProcessor processor;
  options.converter = &converter;
  if (!noStemCorrection) {
    options.processor = &processor;
    options.processorSettings = programFolder() / stemCorrectionSettingsFile;
  }
  TerminalSink sink(err, errIsTerminal && !quiet, Answer::Default);
  SortReport r = SortFolder(folder, options, sink);
  for (const auto& [from, to] : r.moved) out << shownPath(from) << " -> " << shownPath(to) << "\n";
  for (const auto& removed : r.removed) out << "removed " << shownPath(removed) << "\n";
  for (const auto& p : r.problems) err << "quorvik sort: left: " << oneLine(p) << "\n";
  return r.problems.empty() ? 0 : 1;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  if (args.empty()) {
    err << usageText;
    return 2;
  }
  const std::string& cmd = args.front();
  if (cmd == "--help" || cmd == "-h") {
    out << usageText;
    return 0;
  }
  if (cmd == "--version") {
    out << "quorvik " << QUORVIK_VERSION << "\n";
    return 0;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (cmd == "analyse") return analyse(rest, out, err, errIsTerminal);
  if (cmd == "split") return split(rest, out, err, errIsTerminal);
  if (cmd == "sort") return sort(rest, out, err, errIsTerminal);
  if (cmd == "batch") return batch(rest, out, err);
  if (cmd == "watch") return watch(rest, out, err, errIsTerminal, &analyse);
  err << "quorvik: unknown command: " << cmd << "\n" << usageText;
  return 2;
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return run(args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}

}  // namespace quorvik::cli
