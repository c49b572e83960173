/*
 * Turns a classic production file (pri) into the program's harvest data and writes it as an .hpr
 * document beside the source. Convert reads the bytes, and ConvertBytes parses them into numbered
 * variables with tStanfordFile. It then runs priToHprData and, on success, writes the document
 * from writeStemRange with a fingerprint comment of the source bytes. priToHprData fills the
 * machine, object, species, product and operator definitions from those variables. It then adds
 * stems from the single- and multi-tree stem tables and attaches logs to them by stem number. Each
 * inconsistency throws Fail, which priToHprData turns into a Malformed result.
 */
#include "platform/priconverter.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "common/numtext.h"
#include "common/regularfile.h"
#include "common/safewrite.h"
#include "harvest/classicfile.h"
#include "harvest/hprwriter.h"
#include "harvest/prifingerprint.h"

namespace quorvik {

using namespace typedefsReadHpr;
namespace fs = std::filesystem;

namespace {

struct Fail : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string varName(int nr, int typ) { return std::to_string(nr) + "/" + std::to_string(typ); }

// Integers of a variable; an absent variable gives an empty list.
std::vector<std::int64_t> ints(tStanfordFile& f, int nr, int typ, bool required = false) {
  tStanfordVar* v = f.getVar(nr, typ);
  if (!v) {
    // Only tables use required. Elsewhere an absent variable simply gives nothing.
    if (required) throw Fail("variable " + varName(nr, typ) + " is missing");
    return {};
  }
  if (auto err = v->makeIntList())
    throw Fail("variable " + varName(nr, typ) + ", entry " + std::to_string(err->entry + 1) + ": " + err->reason);
  return v->intList()->values;
}

std::vector<std::string> texts(tStanfordFile& f, int nr, int typ) {
  tStanfordVar* v = f.getVar(nr, typ);
  if (!v) return {};
  v->makeStrList();
  std::vector<std::string> out;
  for (const auto& s : v->strList()->values) {
    std::string t = classicTextToUtf8(s);
    // A trailing carriage return is dropped before trimming, so lines ending in CR LF give the
    // same text.
    if (!t.empty() && t.back() == '\r') t.pop_back();
    out.push_back(std::string(trim(t)));
  }
  return out;
}

std::string text(tStanfordFile& f, int nr, int typ) {
  auto t = texts(f, nr, typ);
  return t.empty() ? std::string() : t.front();
}

// "yyyymmddhhmmss" -> "yyyy-mm-ddThh:mm:ss"; anything else gives "".
std::string isoOf(const std::string& t) {
  // Only exactly fourteen digits are accepted. For example, "12345678901234" gives
  // "1234-56-78T90:12:34", with the values not checked.
  if (t.size() != 14 || t.find_first_not_of("0123456789") != std::string::npos) return {};
  return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + "T" + t.substr(8, 2) + ":" + t.substr(10, 2) +
         ":" + t.substr(12, 2);
}

// A table of rows: column codes and values row by row.
struct Table {
  std::vector<std::int64_t> codes;
  std::vector<std::int64_t> values;
  std::size_t rows = 0;
  int col(std::int64_t code) const {
    auto it = std::find(codes.begin(), codes.end(), code);
    return it == codes.end() ? -1 : static_cast<int>(it - codes.begin());
  }
  std::int64_t at(std::size_t row, int c, std::int64_t fallback = 0) const {
    // Values are stored row by row. With 3 columns, row 2, column 1 is values[7]. An absent column
    // (c < 0) gives the fallback.
    return c < 0 ? fallback : values[row * codes.size() + static_cast<std::size_t>(c)];
  }
};

bool readTable(tStanfordFile& f, int countNr, int codesNr, int valuesNr, int typ, Table& t) {
  // A table with neither its codes nor its values variable is absent. Once either one is present,
  // the codes become required.
  if (!f.getVar(codesNr, typ) && !f.getVar(valuesNr, typ)) return false;
  t.codes = ints(f, codesNr, typ, true);
  t.values = ints(f, valuesNr, typ);  // absent: no rows of this kind
  auto count = ints(f, countNr, typ);
  if (t.codes.empty()) throw Fail("variable " + varName(codesNr, typ) + " lists no columns");
  if (!count.empty() && count.front() != static_cast<std::int64_t>(t.codes.size()))
    throw Fail("variable " + varName(countNr, typ) + " gives " + std::to_string(count.front()) + " columns, " +
               varName(codesNr, typ) + " lists " + std::to_string(t.codes.size()));
  // For example, 10 values for 3 columns leaves a partial row and is refused.
  if (t.values.size() % t.codes.size() != 0)
    throw Fail("variable " + varName(valuesNr, typ) + " is truncated: " + std::to_string(t.values.size()) +
               " values for " + std::to_string(t.codes.size()) + " columns");
  t.rows = t.values.size() / t.codes.size();
  return true;
}

std::string lower(std::string s) {
  // Only ASCII letters change, so the multi-byte letters in the species words are matched exactly
  // as written.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// 0.00001 degrees, with the hemisphere code (2 = south or west).
double degrees(std::int64_t value, std::int64_t hemisphere) {
  // For example, 5912345 gives 59.12345, and with hemisphere code 2 it gives -59.12345.
  double d = static_cast<double>(value) / 100000.0;
  return hemisphere == 2 ? -d : d;
}

}  // namespace

std::string speciesCodeOfName(const std::string& name) {
  std::string n = lower(name);
  auto has = [&](const char* word) { return n.find(word) != std::string::npos; };
  // "contorta" is tested first, so a name that also holds a pine word still gets "M". Among the
  // later lists the first match wins, and a name matching none gets "3".
  if (has("contorta")) return "M";
  if (has("tall") || has("furu") || has("pine") || has("m\xc3\xa4nty") || has("manty") || has("fyr") ||
      has("kiefer") || has("priede") || has("pinus"))
    return "1";
  if (has("gran") || has("spruce") || has("kuusi") || has("fichte") || has("egle") || has("picea")) return "2";
  if (has("bj\xc3\xb6rk") || has("bj\xc3\xb8rk") || has("bjerk") || has("birch") || has("koivu") || has("birke") ||
      has("berzs") || has("betula"))
    return "4";
  return "3";
}

FileResult priToHprData(tStanfordFile& f, THprData& d) {
  try {
    // the file type, when the file names it
    if (f.getVar(1, 2)) {
      std::string type = upper(text(f, 1, 2));
      if (!type.empty() && type != "PRI") throw Fail("the file is of type " + type + ", not a production file (PRI)");
    }
    Table single, multi;
    bool hasSingle = readTable(f, 265, 266, 267, 1, single);
    bool hasMulti = readTable(f, 265, 266, 267, 2, multi);
    if (!hasSingle && !hasMulti) throw Fail("no stem table (variables 266/267): not a production file");
    Table logs;
    bool hasLogs = readTable(f, 255, 256, 257, 1, logs);
    auto stemCount = ints(f, 221, 1);
    // The stem count is checked only against the single-tree table.
    if (!stemCount.empty() && hasSingle && stemCount.front() != static_cast<std::int64_t>(single.rows))
      throw Fail("variable 221/1 gives " + std::to_string(stemCount.front()) + " stems, the stem table holds " +
                 std::to_string(single.rows));
    auto logCount = ints(f, 290, 1);
    // A missing log table counts as zero logs, so any nonzero count fails.
    if (!logCount.empty() && logCount.front() != static_cast<std::int64_t>(hasLogs ? logs.rows : 0))
      throw Fail("variable 290/1 gives " + std::to_string(logCount.front()) + " logs, the log table holds " +
                 std::to_string(hasLogs ? logs.rows : 0));

    // machine and header
    d.machineKey = text(f, 3, 1);
    if (d.machineKey.empty()) d.machineKey = text(f, 3, 2);
    d.machineUserID = text(f, 3, 2);
    d.machineManufacturer = text(f, 3, 5);
    d.machineModel = text(f, 3, 6);
    d.machineHeadModel = text(f, 3, 8);
    d.machineApplicationVersion = text(f, 5, 1);
    d.creationDate = isoOf(text(f, 12, 4));
    // A date already present in d is kept.
    if (d.LastHarvDate.empty()) d.LastHarvDate = d.creationDate;

    // object
    TObjDef obj;
    obj.objUserID = text(f, 21, 1);
    obj.objName = text(f, 21, 3);
    if (obj.objName.empty()) obj.objName = obj.objUserID;
    obj.objContractNo = text(f, 35, 1);
    if (obj.objContractNo.empty()) obj.objContractNo = text(f, 35, 2);
    std::string start = isoOf(text(f, 16, 4));
    // Keeps the date part of the ISO text. An unrecognised start time leaves it empty.
    obj.startDate = start.substr(0, std::min<std::size_t>(10, start.size()));
    // The classic file has no object key: a number from the object's identity
    // (the same object gives the same key), or 21/1 itself when it is a number.
    if (auto k = parseInt(obj.objUserID); k && *k > 0 && *k <= 2147483647) {
      obj.objKey = static_cast<int>(*k);
    } else {
      // Each part is hashed byte by byte with a "\x1f" separator after it, so "ab","c" and
      // "a","bc" give different keys.
      std::uint32_t h = 2166136261u;
      for (const std::string& part : {obj.objUserID, text(f, 21, 2), obj.objName, text(f, 21, 4), obj.startDate})
        for (unsigned char c : part + "\x1f") h = (h ^ c) * 16777619u;
      // The key always falls in 100000000 to 999999999 (nine digits), which fits in an int.
      obj.objKey = static_cast<int>(h % 900000000u) + 100000000;
    }
    // Only one object is ever defined, at index 0.
    d.objIndexDict[obj.objKey] = 0;
    d.objDef.push_back(obj);

    // species
    auto speciesNames = texts(f, 120, 1);
    for (std::size_t i = 0; i < speciesNames.size(); ++i) {
      TSpGrDef sg;
      sg.spGrUserID = speciesNames[i];
      sg.spGrName = speciesNames[i];
      sg.spGrInfo = speciesCodeOfName(speciesNames[i]);
      // Species keys are the one-based positions in 120/1. Stems refer to species by those same
      // numbers.
      int key = static_cast<int>(i + 1);
      sg.spGrKeyArr.push_back(key);
      d.spGrIndexDict[key] = static_cast<int>(d.spGrDef.size());
      d.spGrDef.push_back(sg);
    }
    auto speciesOf = [&](std::int64_t number) -> int {
      if (number < 1 || number > static_cast<std::int64_t>(d.spGrDef.size()))
        throw Fail("a stem's species number " + std::to_string(number) + " is not in 120/1");
      return static_cast<int>(number);
    };

    // products: names 121/1, keys 121/6 (or their position), species by 116/1
    auto prodNames = texts(f, 121, 1);
    auto prodKeys = ints(f, 121, 6);
    auto perSpecies = ints(f, 116, 1);
    std::vector<int> prodSpecies;
    // For example, 116/1 = {2, 3} gives product species {1, 1, 2, 2, 2}: the first two products
    // belong to species 1. The 100000 cap bounds an absurd count.
    for (std::size_t s = 0; s < perSpecies.size(); ++s)
      for (std::int64_t k = 0; k < perSpecies[s] && prodSpecies.size() < 100000; ++k)
        prodSpecies.push_back(static_cast<int>(s + 1));
    auto productKey = [&](std::int64_t number) -> int {
      if (number >= 1 && static_cast<std::size_t>(number) <= prodKeys.size())
        return static_cast<int>(prodKeys[static_cast<std::size_t>(number - 1)]);
      // Without a key at that position, the product number itself is the key.
      return static_cast<int>(number);
    };
    for (std::size_t i = 0; i < prodNames.size(); ++i) {
      TProdDef p;
      p.prodName = prodNames[i];
      int key = productKey(static_cast<std::int64_t>(i + 1));
      // When two names map to one key, the first name is kept.
      if (d.prodIndexDict.count(key)) continue;
      p.prodKeyArr.push_back(key);
      if (i < prodSpecies.size()) p.spGrKey = prodSpecies[i];
      d.prodIndexDict[key] = static_cast<int>(d.prodDef.size());
      d.prodDef.push_back(p);
    }

    // operators
    auto operators = texts(f, 212, 1);
    for (std::size_t i = 0; i < operators.size(); ++i) {
      TOpDef op;
      op.opKey = static_cast<int>(i + 1);
      op.opUserID = operators[i];
      op.opName = operators[i];
      d.opIndexDict[op.opKey] = static_cast<int>(d.opDef.size());
      d.opDef.push_back(op);
    }

    // positions: absolute, or relative to the start point
    bool relative = false;
    if (auto r = ints(f, 521, 1); !r.empty()) relative = r.front() == 1;
    double startLat = 0, startLon = 0;
    if (relative) {
      auto la = ints(f, 522, 1), ns = ints(f, 522, 2), lo = ints(f, 522, 3), ew = ints(f, 522, 4);
      if (la.empty() || lo.empty()) throw Fail("relative positions without a start point (522)");
      // A missing hemisphere code counts as 1, which is not negated.
      startLat = degrees(la.front(), ns.empty() ? 1 : ns.front());
      startLon = degrees(lo.front(), ew.empty() ? 1 : ew.front());
    }

    std::unordered_map<std::int64_t, std::size_t> byNumber;
    std::int64_t lastNumber = 0;
    auto addStems = [&](const Table& t, bool mth) {
      int cSpecies = t.col(2) >= 0 ? t.col(2) : t.col(3);
      int cNumber = t.col(500), cDbh = t.col(740), cEstDbh = t.col(721), cRef = t.col(723), cRefH = t.col(724);
      int cOp = t.col(750), cLat = t.col(760), cNs = t.col(761), cLon = t.col(762), cEw = t.col(763), cAlt = t.col(764);
      int cBunch = t.col(510);
      for (std::size_t r = 0; r < t.rows; ++r) {
        TStem s;
        // Without a number column, stems are numbered after the highest number seen so far, across
        // both tables. For example, single-tree stems 1 to 5 are followed by multi-tree stems 6, 7
        // and so on. Duplicates are checked only when the column exists.
        std::int64_t number = cNumber >= 0 ? t.at(r, cNumber) : lastNumber + 1;
        if (cNumber >= 0 && byNumber.count(number))
          throw Fail("stem number " + std::to_string(number) + " appears twice");
        lastNumber = std::max(lastNumber, number);
        s.stemNo = number;
        s.stemKey = number;
        // With no species column, species 1 is assumed, so 120/1 must then list at least one
        // species.
        s.spGrKey = speciesOf(t.at(r, cSpecies, 1));
        s.trsl = static_cast<std::uint8_t>(d.spGrIndexDict.at(s.spGrKey));
        s.objKey = obj.objKey;
        s.opKey = static_cast<int>(t.at(r, cOp));
        // The column read as DBH is used first, then the estimated one. With neither column
        // present the value is 0.
        s.dbh = static_cast<int>(cDbh >= 0 ? t.at(r, cDbh) : t.at(r, cEstDbh));
        s.refDiam = static_cast<int>(t.at(r, cRef));
        s.refDiam_pos = static_cast<int>(t.at(r, cRefH));
        s.mth = mth;
        s.ProcessCat = mth ? "MultiTreeProcessing" : "SingleTreeProcessing";
        s.creationDate = d.creationDate;
        s.machKey = d.machineKey;
        std::int64_t lat = t.at(r, cLat, -1), lon = t.at(r, cLon, -1);
        // A position is set only for raw latitude above zero and longitude at least zero. The -1
        // fallbacks make missing columns skip this. Relative positions get the start point added.
        if (lat > 0 && lon >= 0) {
          s.Lat = degrees(lat, t.at(r, cNs, 1)) + (relative ? startLat : 0);
          s.Long = degrees(lon, t.at(r, cEw, 1)) + (relative ? startLon : 0);
          std::int64_t alt = t.at(r, cAlt, -1);
          s.Alt = alt >= 0 ? static_cast<double>(alt) : 0;
        }
        if (mth) s.stemBunchKey = t.at(r, cBunch);
        byNumber[number] = d.stem.size();
        d.stem.push_back(std::move(s));
      }
    };
    if (hasSingle) addStems(single, false);
    if (hasMulti) {
      std::size_t first = d.stem.size();
      addStems(multi, true);
      // a row of the multi-tree table is a bunch; 512 gives its number of stems
      int cCount = multi.col(512);
      for (std::size_t i = first; i < d.stem.size(); ++i)
        d.stem[i].NoMTHStems = static_cast<int>(std::max<std::int64_t>(1, multi.at(i - first, cCount, 1)));
    }

    if (hasLogs) {
      int cProd = logs.col(1), cKey = logs.col(20), cStem = logs.col(500), cLen = logs.col(301);
      int cTopOb = logs.col(201), cTopUb = logs.col(202), cMidOb = logs.col(203), cMidUb = logs.col(204);
      int cButtOb = logs.col(205), cButtUb = logs.col(206), cCut = logs.col(300);
      int v400 = logs.col(400), v1400 = logs.col(1400), v401 = logs.col(401), v1401 = logs.col(1401);
      int v402 = logs.col(402), v1402 = logs.col(1402), v420 = logs.col(420), v421 = logs.col(421), v422 = logs.col(422);
      // Logs are attached by stem number, so the table is refused without that column.
      if (cStem < 0) throw Fail("the log table (256/1) has no stem number column (500)");
      bool unclassifiedAdded = false;
      auto volume = [&](std::size_t r, int whole, int part, int tenThousandths) {
        if (whole >= 0 || part >= 0)
          return static_cast<double>(logs.at(r, whole)) + static_cast<double>(logs.at(r, part)) / 1000.0;
        return static_cast<double>(logs.at(r, tenThousandths)) / 10000.0;
      };
      for (std::size_t r = 0; r < logs.rows; ++r) {
        std::int64_t number = logs.at(r, cStem);
        auto it = byNumber.find(number);
        if (it == byNumber.end()) throw Fail("a log belongs to stem number " + std::to_string(number) + ", which the stem table lacks");
        TStem& s = d.stem[it->second];
        // Logs past maxLogsPerStem are dropped without an error.
        if (s.log.size() >= static_cast<std::size_t>(maxLogsPerStem)) continue;
        TLog l;
        std::int64_t prod = logs.at(r, cProd);
        // Product 0 without a key column becomes product key 0. An "Unclassified" definition for
        // it is added once, unless a product already has key 0.
        if (prod == 0 && cKey < 0) {
          l.prodKey = 0;
          if (!unclassifiedAdded && !d.prodIndexDict.count(0)) {
            TProdDef p;
            p.prodName = "Unclassified";
            p.unclass = true;
            p.prodKeyArr.push_back(0);
            d.prodIndexDict[0] = static_cast<int>(d.prodDef.size());
            d.prodDef.push_back(p);
          }
          unclassifiedAdded = true;
        } else {
          l.prodKey = cKey >= 0 ? static_cast<int>(logs.at(r, cKey)) : productKey(prod);
        }
        l.diamTopOb = static_cast<int>(logs.at(r, cTopOb));
        l.diamTopUb = static_cast<int>(logs.at(r, cTopUb));
        l.diamMidOb = static_cast<int>(logs.at(r, cMidOb));
        l.diamMidUb = static_cast<int>(logs.at(r, cMidUb));
        l.diamButtOb = static_cast<int>(logs.at(r, cButtOb));
        l.diamButtUb = static_cast<int>(logs.at(r, cButtUb));
        l.logLength = static_cast<int>(logs.at(r, cLen));
        l.m3price = volume(r, v400, v1400, v420);
        l.m3sob = volume(r, v401, v1401, v421);
        l.m3sub = volume(r, v402, v1402, v422);
        if (cCut >= 0 && logs.at(r, cCut) != 0) l.manCutReason = std::to_string(logs.at(r, cCut));
        s.m3sob += l.m3sob;
        s.m3sub += l.m3sub;
        // Logs arrive in file order, so the stem ends with the top diameters of its last log.
        s.diamLastCutOb = l.diamTopOb;
        s.diamLastCutUb = l.diamTopUb;
        s.log.push_back(l);
      }
    }
    // Built after all stems exist, mapping each stem key to its position.
    for (std::size_t i = 0; i < d.stem.size(); ++i) d.stemKeyIndexDict[d.stem[i].stemKey] = static_cast<int>(i);
    return FileResult::ok();
  } catch (const std::exception& e) {
    std::string reason = e.what();
    // Production files end with variable 991; without it the file was cut short.
    if (!f.getVar(991, 0)) reason += "; the file ends without its closing variable 991 (truncated)";
    return FileResult::failed(FileStatus::Malformed, std::move(reason));
  }
}

ConvertResult ClassicPriConverter::Convert(const fs::path& priPath) {
  std::string bytes;
  ConvertResult r;
  try {
    // A plain file of reasonable size only (a FIFO or a device is refused).
    if (FileResult read = readRegularFile(priPath, bytes, kMaxClassicFileBytes); !read) {
      r.result = std::move(read);
      return r;
    }
  } catch (const std::exception& e) {
    r.result = FileResult::failed(FileStatus::Unreadable, e.what());
    return r;
  }
  return ConvertBytes(priPath, bytes);
}

ConvertResult ClassicPriConverter::ConvertBytes(const fs::path& priPath, std::string_view bytes) {
  ConvertResult r;
  // Any text gives variables; what the conversion needs of them it checks.
  tStanfordFile file;
  file.readFromText(bytes);
  THprData data;
  // Failures are prefixed with the pri file's name. No .hpr file is written.
  if (const FileResult converted = priToHprData(file, data); !converted) {
    r.result = FileResult::failed(converted.status, priPath.filename().string() + ": " + converted.reason,
                                  converted.byteOffset);
    return r;
  }
  fs::path target = priPath;
  // For example, "site.pri" becomes "site.hpr" in the same folder.
  target.replace_extension(".hpr");
  std::string text = writeStemRange(data, 1, data.stem.size());
  // The converted document names the bytes it was made from, so that a later
  // opening reuses it only while the pri file is unchanged.
  const std::string mark = "<!-- " + priSourceFingerprint(bytes) + " -->\n";
  // When the text starts with an XML declaration, the mark goes after its "?>" and the newline
  // that follows. Otherwise it goes first.
  const auto declarationEnd = text.rfind("<?xml", 0) == 0 ? text.find("?>") : std::string::npos;
  if (declarationEnd != std::string::npos) {
    std::size_t at = declarationEnd + 2;
    if (at < text.size() && text[at] == '\n') ++at;
    text.insert(at, mark);
  } else {
    text.insert(0, mark);
  }
  // These three bytes are inserted after the mark, so they come before the declaration at the very
  // start of the file.
  text.insert(0, "\xEF\xBB\xBF");
  // On failure the write's result is returned, and hprPath stays empty.
  if (FileResult written = writeNewFile(target, text); !written) {
    r.result = std::move(written);
    return r;
  }
  r.hprPath = target;
  return r;
}

}  // namespace quorvik
