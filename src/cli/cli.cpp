#include "cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "workspace/childform.h"
#include "common/language.h"
#include "export/ogiexport.h"
#include "layers/svgmap.h"
#include "options.h"
#include "platform/stemcorrection.h"
#include "report.h"
#include "settings/installationstore.h"
#include "settings/settingsdocument.h"
#include "settings/settingsform.h"
#include "terminalsink.h"

namespace quorvik::cli {

namespace fs = std::filesystem;

namespace {

fs::path programFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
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

bool writeText(const std::string& path, const std::string& text, std::ostream& err) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!(f << text) || !f.flush()) {
    err << "quorvik analyse: cannot write " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

bool writeMap(const TChildForm& w, const AnalyseOptions& o, std::ostream& err) {
  SvgMapOptions mo;
  mo.title = w.texts.Caption;
  mo.layers = o.layers;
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
  w.LblEdInvTextName = ogi::cleanFileName(w.texts.lblEdHprName, "test") + "_inv";
  w.LblEdStockDataTextName = ogi::cleanFileName(w.texts.lblEdHprName, "test") + "_logs";
  if (auto p = w.btnExporteraHprClick(dir); !p.empty()) written.push_back(p);
  if (!w.inventory.invTradArr.empty())
    if (auto p = w.BtnExporteraInvClick(dir); !p.empty()) written.push_back(p);
  if (auto p = w.BtnExporteraStockDataClick(dir); !p.empty()) written.push_back(p);
  if (w.messages.size() > before) ok = false;  // the sink has printed why
  if (!quiet)
    for (const auto& p : written) out << "exported: " << p.string() << "\n";
  return ok;
}

int analyse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  std::string error;
  auto opts = parseAnalyseOptions(args, error);
  if (!opts) {
    err << "quorvik analyse: " << error << "\n" << usageText;
    return 2;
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

  if (!opts->mapPath.empty() && !writeMap(w, *opts, err)) return 1;
  if (!opts->exportDir.empty() && analysed(w) && !writeExports(w, opts->exportDir, out, err, opts->quiet)) return 1;

  if (!opts->jsonPath.empty()) {
    std::string json = reportJson(w, crsReportName(opts->referenceSystemCode, opts->rt90));
    if (opts->jsonPath == "-") {
      out << json;
    } else {
      if (!writeText(opts->jsonPath, json, err)) return 1;
    }
  }
  if (!opts->quiet && opts->jsonPath != "-") printSummary(w, out);
  for (const auto& u : w.unreadFiles) err << "quorvik analyse: not read: " << oneLine(u) << "\n";
  return analysed(w) && inventoryOk ? 0 : 1;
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
  if (cmd == "split" || cmd == "sort" || cmd == "watch") {
    err << "quorvik " << cmd << ": not available in this version\n";
    return 2;
  }
  err << "quorvik: unknown command: " << cmd << "\n" << usageText;
  return 2;
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return run(args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}

}  // namespace quorvik::cli
