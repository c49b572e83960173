// Shapefile exports: the calculation areas as square polygons with their
// removal and prognosis figures, and the strip roads as lines, each with a
// dBASE attribute table and a projection file.
#include "export/shape/shapeexport.h"

#include <fcntl.h>
#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "common/atomicfile.h"
#include "common/language.h"
#include "common/numtext.h"

namespace fs = std::filesystem;

namespace quorvik {

namespace shapeexport {

namespace {

// The projection texts, one line each, in the form GIS programs write beside
// shapefiles.
constexpr const char* rt90Text =
    "PROJCS[\"RT90_25_gon_V\",GEOGCS[\"GCS_RT_1990\",DATUM[\"D_RT_1990\",SPHEROID[\"Bessel_1841\",6377397.155,"
    "299.1528128]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",1500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\","
    "15.80827777777778],PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
constexpr const char* sweref99Text =
    "PROJCS[\"SWEREF99_TM\",GEOGCS[\"GCS_SWEREF99\",DATUM[\"D_SWEREF99\",SPHEROID[\"GRS_1980\",6378137.0,"
    "298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",15.0],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0],"
    "AUTHORITY[\"EPSG\",3006]]";
constexpr const char* lks92Text =
    "PROJCS[\"LKS_1992_Latvia_TM\",GEOGCS[\"GCS_LKS_1992\",DATUM[\"D_Latvia_1992\",SPHEROID[\"GRS_1980\",6378137.0,"
    "298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",-6000000.0],PARAMETER[\"Central_Meridian\",24.0],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0],"
    "AUTHORITY[\"EPSG\",3059]]";
constexpr const char* tm35finText =
    "PROJCS[\"EUREF_FIN_TM35FIN\",GEOGCS[\"GCS_ETRS_1989\",DATUM[\"D_ETRS_1989\",SPHEROID[\"GRS_1980\",6378137.0,"
    "298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",27.0],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0],"
    "AUTHORITY[\"EPSG\",3067]]";

}  // namespace

std::string projectionText(int sweref99, int referenceSystemCode) {
  if (referenceSystemCode == 2) return lks92Text;
  if (referenceSystemCode == 3) return tm35finText;
  if (sweref99 == 1) return sweref99Text;
  if (sweref99 == 0) return rt90Text;
  return {};
}

std::string cleanFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool unsafe = u < 0x20 || u == 0x7f || std::strchr("/\\:*?\"<>|", c) != nullptr;
    out += unsafe ? '_' : c;
  }
  for (std::size_t p = out.find(".."); p != std::string::npos; p = out.find("..")) out.replace(p, 2, "_");
  if (out.find_first_not_of('.') == std::string::npos) return "test";
  return out;
}

std::string attributeText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t extra = (b & 0xe0) == 0xc0 ? 1 : (b & 0xf0) == 0xe0 ? 2 : (b & 0xf8) == 0xf0 ? 3 : 0;
    bool valid = extra > 0 && i + extra < utf8.size();
    std::uint32_t cp = b & (0x3fu >> extra);
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      valid = (c & 0xc0) == 0x80;
      cp = (cp << 6) | (c & 0x3fu);
    }
    if (!valid) {  // ASCII, or a byte that does not start UTF-8: kept as it is
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    out += cp <= 0xff ? static_cast<char>(cp) : '?';
    i += extra + 1;
  }
  return out;
}

namespace {

// One field of the calculation-area table: its names, dBASE type, the width
// and decimals it is declared with (wider when a value needs it).
struct FieldDef {
  const char* swedish;
  const char* english;
  DBFFieldType type;
  int width;
  int decimals;         // with the Swedish names
  int englishDecimals;  // with the English names
};

enum Field : std::size_t {
  fVoNummer, fDelomrade, fBeraknyta, fOhRuta, fSiRuta, fOhBerYta, fAreal, fLyckad, fGStyrka,
  fStUttHa, fStEfteHa, fM3fuUtHa, fM3fuEfHa, fM3skUtHa, fM3skEfHa, fGyUttHa, fGyEfteHa,
  fDgvUtt, fDgvEfter, fHgvUtt, fHgvEfter, fTglUtt, fTglEfter, fAntalRuta, fArealAndelRuta, fArealRuta,
  fieldCount
};

constexpr std::array<FieldDef, fieldCount> calcAreaFields = {{
    {"VO-NUMMER", "ContractNo", FTString, 14, 0, 0},
    {"DELOMRADE", "SubArea", FTInteger, 2, 0, 0},
    {"BERAKNYTA", "CalculationArea", FTInteger, 4, 0, 0},
    {"OH_RUTA", "DomH_Quadrat", FTInteger, 2, 0, 0},
    {"SI_RUTA", "SI_Quadrat", FTString, 3, 0, 0},
    {"OH_BER-YTA", "DomH_Area", FTInteger, 2, 0, 0},
    {"AREAL", "Area", FTDouble, 4, 2, 2},
    {"LYCKAD", "Success", FTInteger, 1, 0, 0},
    {"G-STYRKA", "Thinning_Intensity", FTInteger, 2, 0, 0},
    {"ST_UTT_HA", "Stems_Extract_Ha", FTInteger, 4, 0, 0},
    {"ST_EFTE_HA", "Stems_Remain_Ha", FTInteger, 4, 0, 0},
    {"M3FU_UT_HA", "m3sub_Extract_Ha", FTDouble, 5, 1, 1},
    {"M3FU_EF_HA", "m3sub_Remain_Ha", FTDouble, 5, 1, 1},
    {"M3SK_UT_HA", "m3sk_Extract_Ha", FTDouble, 5, 1, 1},
    {"M3SK_EF_HA", "m3sk_Remain_Ha", FTDouble, 5, 1, 1},
    {"GY_UTT_HA", "BA_Extract_Ha", FTDouble, 4, 1, 1},
    {"GY_EFTE_HA", "BA_Remain_Ha", FTDouble, 4, 1, 1},
    {"DGV_UTT", "Dbw_Extract", FTInteger, 3, 0, 0},
    {"DGV_EFTER", "Dbw_Remain", FTInteger, 3, 0, 0},
    {"HGV_UTT", "Hbw_Extract", FTDouble, 4, 1, 1},
    {"HGV_EFTER", "Hbw_Remain", FTDouble, 4, 1, 1},
    {"TGL_UTT", "SpeciesDistr_Extract", FTString, 14, 0, 0},
    {"TGL_EFTER", "SpeciesDistr_Remain", FTString, 14, 0, 0},
    {"ANTAL_RUTA", "NUMBER_Quadrat", FTInteger, 4, 0, 0},
    {"AREAL_ANDEL_RUTA", "AREA_Proportion_Quadrat", FTDouble, 4, 3, 3},
    {"AREAL_RUTA", "AREA_Quadrat", FTDouble, 5, 3, 4},
}};

constexpr int maxTextWidth = 254;  // the widest character field dBASE holds

// The Swedish field names serve Swedish and Norwegian, the English ones every other language.
bool swedishFieldNames() {
  const int code = languageCode();
  return code == langSwedish || code == langNorwegian;
}

// What shapelib last reported while creating or writing a file.
thread_local std::string shapelibError;
void recordShapelibError(const char* message) { shapelibError = message ? message : ""; }

// The files of the export being written. shapelib opens them by their final
// names; the hooks below hand it each one's temporary file instead, so that
// a final name shows either its old content or the whole new one.
struct Outputs {
  std::vector<std::unique_ptr<AtomicFile>> files;
  int writeError = 0;  // errno of the first failed write or close
  int openError = 0;   // errno of a file that could not be created
  std::string openFailure;  // and what failed, naming the file
  std::string failedPath;
  AtomicFile* find(const char* finalName) {
    for (auto& f : files)
      if (f->target() == finalName) return f.get();
    return nullptr;
  }
};
thread_local Outputs* currentOutputs = nullptr;
SAHooks defaultHooks() {
  SAHooks h;
  SASetupDefaultHooks(&h);
  return h;
}

SAFile openHook(const char* filename, const char* access) {
  Outputs* out = currentOutputs;
  const bool writing = std::strpbrk(access, "wa+") != nullptr;
  if (!out || !writing) return defaultHooks().FOpen(filename, access);
  AtomicFile* file = out->find(filename);
  try {
    if (!file) {
      out->files.push_back(std::make_unique<AtomicFile>(fs::path(filename)));
      file = out->files.back().get();
    }
  } catch (const FileWriteError& e) {
    out->openFailure = e.what();
    out->openError = e.error();
    errno = e.error();
    return nullptr;
  }
  // The temporary file is reopened without following a link at its name.
  int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
  if (access[0] == 'w') flags |= O_TRUNC;
  const int fd = ::open(file->temporaryPath().c_str(), flags);
  if (fd < 0) {
    out->openError = errno;
    out->openFailure = file->temporaryPath().string() + ": " + std::strerror(errno);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, access[0] == 'w' ? "w+b" : "r+b");
  if (!f) ::close(fd);
  return reinterpret_cast<SAFile>(f);
}

SAOffset writeHook(void* p, SAOffset size, SAOffset n, SAFile file) {
  const SAOffset written = defaultHooks().FWrite(p, size, n, file);
  if (written != n && currentOutputs && !currentOutputs->writeError) currentOutputs->writeError = errno ? errno : EIO;
  return written;
}

int closeHook(SAFile file) {
  const int r = defaultHooks().FClose(file);
  if (r != 0 && currentOutputs && !currentOutputs->writeError) currentOutputs->writeError = errno ? errno : EIO;
  return r;
}

SAHooks* shapelibHooks() {
  static SAHooks hooks = [] {
    SAHooks h = defaultHooks();
    h.Error = recordShapelibError;
    h.FOpen = openHook;
    h.FWrite = writeHook;
    h.FClose = closeHook;
    return h;
  }();
  return &hooks;
}

fs::path withExtension(const fs::path& base, const char* extension) {
  fs::path p = base;
  p += extension;
  return p;
}

// The shape file and attribute table of one export. Nothing reaches the
// final names until commit; an export that ends early (also by an
// exception) removes its temporary files and leaves the old files as they were.
struct ShapeFiles {
  fs::path base;
  SHPHandle shp = nullptr;
  DBFHandle dbf = nullptr;
  Outputs outputs;
  ShapeFiles() = default;
  ShapeFiles(const ShapeFiles&) = delete;
  ShapeFiles& operator=(const ShapeFiles&) = delete;
  ~ShapeFiles() { close(); }
  void close() {
    Outputs* previous = currentOutputs;
    currentOutputs = &outputs;
    if (shp) SHPClose(shp);
    if (dbf) DBFClose(dbf);
    currentOutputs = previous;
    shp = nullptr;
    dbf = nullptr;
  }
  // Closes the files and moves each to its final name.
  void commit() {
    close();
    if (outputs.writeError) {
      shapelibError.clear();
      fail(".shp", std::strerror(outputs.writeError));
    }
    if (!shapelibError.empty()) fail(".shp", shapelibError.c_str());
    for (auto& f : outputs.files) f->commit();
  }
  [[noreturn]] void fail(const char* extension, const char* what) const {
    std::string reason = shapelibError.empty() ? std::string(what) : shapelibError;
    throw std::runtime_error(withExtension(base, extension).string() + ": " + reason);
  }
};

// Opens the shapelib calls of one export onto its temporary files.
struct HooksFor {
  Outputs* previous;
  explicit HooksFor(ShapeFiles& files) : previous(currentOutputs) { currentOutputs = &files.outputs; }
  ~HooksFor() { currentOutputs = previous; }
};

}  // namespace

// A shapefile that could not be made for another reason than its name's length.
std::string cannotCreateMessage(const std::string& reason) {
  return sel("Kunde inte skapa shapefil: " + reason, "Could not create shape file: " + reason,
             "Kunde inte skapa shapefil: " + reason, "", "F");
}

namespace {

// Creates folder/name/name.shp and .dbf (an existing folder is kept, existing
// files are replaced when the export is committed). The reason, naming the
// file, when they cannot be created.
std::optional<std::string> createShapeFiles(const fs::path& folder, const std::string& name, int shapeType,
                                            ShapeFiles& files) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    files.outputs.openError = ec.value();
    return folder.string() + ": " + ec.message();
  }
  files.base = folder / name;
  shapelibError.clear();
  HooksFor hooks(files);
  // The extension is given so that shapelib, which replaces whatever follows
  // the last dot, keeps a name that contains dots whole.
  const fs::path shpPath = withExtension(files.base, ".shp");
  files.shp = SHPCreateLL(shpPath.string().c_str(), shapeType, shapelibHooks());
  // Our own account of a file that could not be made goes before shapelib's.
  auto failure = [&](const fs::path& p) {
    if (!files.outputs.openFailure.empty()) return files.outputs.openFailure;
    return shapelibError.empty() ? p.string() + ": cannot be created" : shapelibError;
  };
  if (!files.shp) return failure(shpPath);
  const fs::path dbfPath = withExtension(files.base, ".dbf");
  files.dbf = DBFCreateLL(dbfPath.string().c_str(), "LDID/87", shapelibHooks());
  if (!files.dbf) {
    files.close();
    return failure(dbfPath);
  }
  return std::nullopt;
}

// Appends one shape; its record number.
int appendShape(ShapeFiles& files, int type, int vertices, const double* x, const double* y) {
  SHPObject* shape = SHPCreateSimpleObject(type, vertices, x, y, nullptr);
  if (!shape) files.fail(".shp", "cannot hold the shape");
  const int record = SHPWriteObject(files.shp, -1, shape);
  SHPDestroyObject(shape);
  if (record < 0) files.fail(".shp", "cannot be written");
  return record;
}

// One table of attributes: every record's values as the text the table holds,
// absent for a value left empty. Each field is as wide as declared, or wider
// when a value would otherwise be cut.
class AttributeTable {
 public:
  struct Column {
    std::string name;
    DBFFieldType type;
    int width;
    int decimals;
  };
  using Record = std::vector<std::optional<std::string>>;

  explicit AttributeTable(std::vector<Column> columns) : columns_(std::move(columns)) {}

  Record& addRecord() { return records_.emplace_back(columns_.size()); }
  const std::vector<Column>& columns() const { return columns_; }

  // Whole number value.
  static std::string integer(std::int64_t v) { return std::to_string(v); }
  // Number with the field's decimals; a value that is not a number stays empty.
  std::optional<std::string> real(std::size_t field, double v) const {
    if (!std::isfinite(v)) return std::nullopt;
    return fixedText(v, columns_[field].decimals);
  }

  // Declares the fields and writes the records (record k belongs to shape k).
  void write(ShapeFiles& files) {
    for (Record& r : records_)
      for (std::size_t f = 0; f < columns_.size(); ++f)
        if (r[f]) {
          if (columns_[f].type == FTString) *r[f] = attributeText(*r[f]).substr(0, maxTextWidth);
          columns_[f].width = std::max(columns_[f].width, static_cast<int>(r[f]->size()));
        }
    for (const Column& c : columns_)
      if (DBFAddField(files.dbf, c.name.c_str(), c.type, c.width, c.decimals) < 0)
        files.fail(".dbf", ("cannot hold the field " + c.name).c_str());
    for (std::size_t k = 0; k < records_.size(); ++k) {
      const int record = static_cast<int>(k);
      const Record& r = records_[k];
      bool any = false;
      for (std::size_t f = 0; f < columns_.size(); ++f) {
        if (!r[f]) continue;
        any = true;
        const int field = static_cast<int>(f);
        const Column& c = columns_[f];
        int ok = 0;
        if (c.type == FTString) {
          ok = DBFWriteStringAttribute(files.dbf, record, field, r[f]->c_str());
        } else {
          // Numbers are written as text, right-aligned, with "." whatever the locale.
          std::string cell(static_cast<std::size_t>(c.width) - r[f]->size(), ' ');
          cell += *r[f];
          ok = DBFWriteAttributeDirectly(files.dbf, record, field, cell.data());
        }
        if (!ok) files.fail(".dbf", "cannot be written");
      }
      // A record without values is still written, empty, so that record k stays shape k's.
      if (!any && !DBFWriteNULLAttribute(files.dbf, record, 0)) files.fail(".dbf", "cannot be written");
    }
  }

 private:
  std::vector<Column> columns_;
  std::vector<Record> records_;
};

}  // namespace

std::vector<std::string> calcAreaFieldNames(bool swedish) {
  std::vector<std::string> names;
  for (const FieldDef& f : calcAreaFields) {
    std::string n = std::string(swedish ? f.swedish : f.english).substr(0, XBASE_FLDNAME_LEN_WRITE);
    const std::string stem = n.substr(0, 8);
    for (int k = 1; std::find(names.begin(), names.end(), n) != names.end(); ++k)
      n = stem + "_" + std::to_string(k);
    names.push_back(n);
  }
  return names;
}

namespace {

// Writes basePath + ".prj" with the object's reference system. Throws
// std::runtime_error naming the file and the reason when it cannot.
void writePrjFile(const TExportResults& w, const fs::path& basePath) {
  const fs::path path = withExtension(basePath, ".prj");
  writeFileAtomically(path, projectionText(w.SWEREF99, w.referenceSystemCode));
}

// Creates the files, has `fill` add the shapes and records, and commits them
// with the projection file; the failure, naming the file, when any of it
// cannot be done. The .shp, .shx and .dbf get their final names only once
// all three are complete.
template <class Fill>
TShapeFilesResult writeShapeFiles(const TExportResults& w, const fs::path& folder, const std::string& name,
                                  int shapeType, Fill fill) {
  TShapeFilesResult result;
  ShapeFiles files;
  HooksFor hooks(files);
  if (auto failure = createShapeFiles(folder, name, shapeType, files)) {
    result.nameTooLong = files.outputs.openError == ENAMETOOLONG;
    result.failure = *failure;
    return result;
  }
  try {
    AttributeTable table = fill(files);
    table.write(files);
    files.commit();
    writePrjFile(w, files.base);
  } catch (const std::runtime_error& e) {
    result.failure = e.what();
    return result;
  }
  result.written = true;
  result.basePath = files.base;
  return result;
}

}  // namespace

TShapeFilesResult writeCalcAreaShapes(const TExportResults& w, const fs::path& folder, const std::string& name) {
  return writeShapeFiles(w, folder, name, SHPT_POLYGON, [&w](ShapeFiles& files) {
    const bool swedish = swedishFieldNames();
    const std::vector<std::string> names = calcAreaFieldNames(swedish);
    std::vector<AttributeTable::Column> columns;
    for (std::size_t f = 0; f < fieldCount; ++f) {
      const FieldDef& d = calcAreaFields[f];
      columns.push_back({names[f], d.type, d.width, swedish ? d.decimals : d.englishDecimals});
    }
    AttributeTable table(std::move(columns));

    std::string contracts;
    for (const std::string& vo : w.voStrList) contracts += (contracts.empty() ? "" : "-") + vo;
    // Own basal area before the thinning (m2/ha), when the user gives it or the laser data stands in.
    // Without a positive whole number in the edit, the figures that need it stay empty.
    const bool ownBasalArea = w.controls.CBAnvandEgenGy || w.controls.CBAnvLaser;
    // The user's own basal area is a decimal number ("30.5" or "30,5").
    const double B0 = ownBasalArea ? parseDouble(w.controls.LblEdEgenGy).value_or(0) : 0;
    // Rounded to a whole number (halves to even); a value that is not a number stays empty.
    const auto finiteRound = [](double v) -> std::optional<std::string> {
      if (!std::isfinite(v)) return std::nullopt;
      return AttributeTable::integer(roundHalfEven(v));
    };

    const double g = w.areaGrid.squareSize();
    for (int i = 0; i < w.areaGrid.rows(); ++i)
      for (int j = 0; j < w.areaGrid.cols(); ++j) {
        const TypeDefs::TGridData& sq = w.areaGrid.at(i, j);
        if (!(sq.area > 0) || sq.subClusterIndex == -1) continue;
        const TGridPoint corner = w.areaGrid.corner(i, j);
        const double x0 = corner.easting, x1 = x0 + g;
        const double y0 = corner.northing, y1 = y0 + g;
        const std::array<double, 5> xs{x0, x0, x1, x1, x0};
        const std::array<double, 5> ys{y0, y1, y1, y0, y0};
        appendShape(files, SHPT_POLYGON, 5, xs.data(), ys.data());
        AttributeTable::Record& r = table.addRecord();

        const bool known = sq.clusterIndex >= 0 && static_cast<std::size_t>(sq.clusterIndex) < w.clusters.size() &&
                           sq.subClusterIndex >= 0 &&
                           static_cast<std::size_t>(sq.subClusterIndex) <
                               w.clusters[static_cast<std::size_t>(sq.clusterIndex)].subClusters.size();
        if (!known) continue;
        const TypeDefs::TSubCluster& a = w.clusters[static_cast<std::size_t>(sq.clusterIndex)]
                                             .subClusters[static_cast<std::size_t>(sq.subClusterIndex)];
        if (!(a.area > 0)) continue;
        const double A = a.area;
        const auto& U = a.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses];
        const auto& K = a.trslKvarArr[0];

        r[fVoNummer] = contracts;
        r[fDelomrade] = AttributeTable::integer(sq.clusterIndex + 1);
        r[fBeraknyta] = AttributeTable::integer(sq.subClusterIndex + 1);
        r[fOhRuta] = finiteRound(sq.OH);
        r[fSiRuta] = sq.SIstr;
        r[fOhBerYta] = finiteRound(a.OH);
        r[fAreal] = table.real(fAreal, static_cast<double>(roundHalfEven(100 * A)) / 100);
        r[fLyckad] = AttributeTable::integer(a.successful ? 1 : 0);
        r[fStUttHa] = finiteRound(U[0] / A);
        r[fM3fuUtHa] = table.real(fM3fuUtHa, given01(U[2] / A));
        r[fM3skUtHa] = table.real(fM3skUtHa, given01(U[5] / A));
        r[fGyUttHa] = table.real(fGyUttHa, given01(U[1] / A));
        r[fDgvUtt] = finiteRound(U[4]);
        r[fHgvUtt] = table.real(fHgvUtt, given01(U[3]));
        r[fTglUtt] = a.TGLUtt;
        r[fTglEfter] = a.TGLKvar;
        r[fAntalRuta] = AttributeTable::integer(sq.antal);
        r[fArealAndelRuta] = table.real(fArealAndelRuta, static_cast<double>(roundHalfEven(1000 * sq.area)) / 1000);
        r[fArealRuta] =
            table.real(fArealRuta, static_cast<double>(roundHalfEven(10000 * sq.area * w.areaGrid.squareArea())) / 10000);

        if (ownBasalArea) {
          if (B0 > 0) {
            r[fGStyrka] = finiteRound(U[1] / A * 100 / B0);
            r[fGyEfteHa] = table.real(fGyEfteHa, given01(B0 - U[1] / A));
          }
        } else if (a.successful) {
          r[fGStyrka] = finiteRound(100 * a.gStyrka);
          r[fStEfteHa] = finiteRound(K[0] / A);
          r[fM3fuEfHa] = table.real(fM3fuEfHa, given01(K[2] / A));
          r[fM3skEfHa] = table.real(fM3skEfHa, given01(K[5] / A));
          r[fGyEfteHa] = table.real(fGyEfteHa, given01(K[1] / A));
          r[fDgvEfter] = finiteRound(K[4]);
          r[fHgvEfter] = table.real(fHgvEfter, given01(K[3]));
        }
      }
    return table;
  });
}

TShapeFilesResult writeStripRoadShapes(const TExportResults& w, const fs::path& folder, const std::string& name) {
  return writeShapeFiles(w, folder, name, SHPT_ARC, [&w](ShapeFiles& files) {
    AttributeTable table({{"ID", FTInteger, 4, 0}});
    if (const TSeries* roads = w.series.find(Layer::serStickvagar)) {
      int k = 0;
      for (const TSeriesItem& s : roads->items) {
        const std::array<double, 2> xs{s.x, s.x2};
        const std::array<double, 2> ys{s.y, s.y2};
        appendShape(files, SHPT_ARC, 2, xs.data(), ys.data());
        table.addRecord()[0] = AttributeTable::integer(k++);
      }
    }
    return table;
  });
}

}  // namespace shapeexport

}  // namespace quorvik
