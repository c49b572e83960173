/*
 * Turns one file of the run into classic pri text. It first builds the file's hpr document, reads
 * it back with the harvest reader, and re-emits the parsed machine, object, species, product,
 * operator, stem and log data as numbered records. Each record is a "nr typ" pair followed by text
 * lines or integers and closed by "~", and the whole document sits between double quotes. Stems
 * and logs go out as flat integer tables, each preceded by its count and its column layout.
 */
#include "priwriter.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "harvest/hprreader.h"
#include "hprwriter.h"

namespace standsim {

namespace {

// Anything that does not yield exactly 14 digits, such as a date without a time, becomes fourteen
// zeros.
std::string compactTime(const std::string& iso) {
  // "2024-02-12T07:30:00+01:00" -> "20240212073000"
  std::string out;
  for (char c : iso.substr(0, 19))
    if (c >= '0' && c <= '9') out += c;
  return out.size() == 14 ? out : std::string(14, '0');
}

// A text record is "nr typ " followed by each line on a new line and closed by "~"; with no lines
// it is just "nr typ ~".
void text(std::string& out, int nr, int typ, const std::vector<std::string>& lines) {
  out += std::to_string(nr) + " " + std::to_string(typ) + " ";
  for (const auto& l : lines) out += "\n" + l;
  out += "~";
}

// An integer record is "nr typ", then the values separated by spaces, closed by "~".
void ints(std::string& out, int nr, int typ, const std::vector<long long>& values) {
  out += std::to_string(nr) + " " + std::to_string(typ);
  for (long long v : values) out += " " + std::to_string(v);
  out += "~";
}

// The 0.0005 nudge lets a value a hair under a whole number round up: 0.9998 gives whole 1 and
// thousandths llround(-0.2) = 0, rather than 0 and 1000.
long long whole(double v) { return static_cast<long long>(std::floor(v + 0.0005)); }
long long thousandths(double v) { return std::llround((v - static_cast<double>(whole(v))) * 1000.0); }

}  // namespace

std::string priDocument(const SimResult& r, const FileSpec& file) {
  typedefsReadHpr::THprData d;
  // The simulation's own document: one that does not read is a fault of the writer.
  if (const quorvik::FileResult read = quorvik::readHprText(d, hprDocument(r, file)); !read)
    throw std::logic_error("the simulated production document does not read: " + read.reason);

  std::string out = "\"";
  text(out, 1, 2, {"PRI"});
  text(out, 1, 3, {"ISO 8859-1"});
  text(out, 3, 1, {d.machineKey});
  text(out, 3, 2, {d.machineUserID});
  text(out, 3, 5, {d.machineManufacturer});
  text(out, 3, 6, {d.machineModel});
  text(out, 5, 1, {d.machineApplicationVersion});
  text(out, 12, 4, {compactTime(d.creationDate)});
  // A document without an object definition still gets its object records, filled from a
  // default-built object.
  const typedefsReadHpr::TObjDef obj = d.objDef.empty() ? typedefsReadHpr::TObjDef{} : d.objDef.front();
  // "2024-02-12…" becomes "20240212000000": year, month and day, with the time set to zero.
  std::string start = obj.startDate.size() >= 10 ? obj.startDate.substr(0, 4) + obj.startDate.substr(5, 2) +
                                                       obj.startDate.substr(8, 2) + "000000"
                                                 : std::string(14, '0');
  text(out, 16, 4, {start});
  text(out, 21, 1, {obj.objUserID});
  text(out, 21, 3, {obj.objName});
  text(out, 35, 1, {obj.objContractNo});

  // species and their products, product by product in species order
  std::vector<std::string> speciesNames, speciesCodes;
  // Species are numbered from 1 in the reader's order; a species without a name is listed by its
  // user id.
  for (std::size_t i = 0; i < d.spGrDef.size(); ++i) {
    speciesNames.push_back(d.spGrDef[i].spGrName.empty() ? d.spGrDef[i].spGrUserID : d.spGrDef[i].spGrName);
    speciesCodes.push_back(std::to_string(i + 1));
  }
  // There is one bucket per species, plus a last one for products whose species key is not in
  // spGrIndexDict.
  std::vector<std::vector<int>> productsOf(d.spGrDef.size() + 1);
  for (std::size_t p = 0; p < d.prodDef.size(); ++p) {
    auto it = d.spGrIndexDict.find(d.prodDef[p].spGrKey);
    std::size_t s = it == d.spGrIndexDict.end() ? d.spGrDef.size() : static_cast<std::size_t>(it->second);
    productsOf[s].push_back(static_cast<int>(p));
  }
  std::vector<long long> perSpecies, productKeys;
  std::vector<std::string> productNames;
  std::map<int, long long> positionOfKey;  // product key -> position in 121, from 1
  for (std::size_t s = 0; s < productsOf.size(); ++s) {
    if (s < d.spGrDef.size()) perSpecies.push_back(static_cast<long long>(productsOf[s].size()));
    for (int p : productsOf[s]) {
      const auto& prod = d.prodDef[static_cast<std::size_t>(p)];
      // A product with no key is still counted for its species in 116, but gets no name, key or
      // position in 121.
      if (prod.prodKeyArr.empty()) continue;
      productNames.push_back(prod.prodName);
      productKeys.push_back(prod.prodKeyArr.front());
      positionOfKey[prod.prodKeyArr.front()] = static_cast<long long>(productNames.size());
    }
  }
  // Products of unknown species are added to the last species' count, so the 116 counts cover
  // every product; with no species at all they are left out.
  if (!productsOf.back().empty() && !perSpecies.empty()) perSpecies.back() += static_cast<long long>(productsOf.back().size());
  ints(out, 111, 1, {static_cast<long long>(d.spGrDef.size())});
  ints(out, 116, 1, perSpecies);
  text(out, 120, 1, speciesNames);
  text(out, 120, 3, speciesCodes);
  text(out, 121, 1, productNames);
  ints(out, 121, 6, productKeys);
  std::vector<std::string> operators;
  std::map<int, long long> operatorPosition;
  // Operators get positions from 1 in the reader's order; a stem whose operator key is unknown is
  // written with operator 1.
  for (const auto& op : d.opDef) {
    operators.push_back(op.opName.empty() ? op.opUserID : op.opName);
    operatorPosition[op.opKey] = static_cast<long long>(operators.size());
  }
  ints(out, 211, 2, {static_cast<long long>(operators.size())});
  text(out, 212, 1, operators);

  std::vector<long long> stemValues, logValues;
  std::size_t logCount = 0;
  // Each stem adds 12 values to table 267, in the order of the 12 variables listed in 266. Stems
  // are numbered from 1 in document order.
  for (std::size_t i = 0; i < d.stem.size(); ++i) {
    const auto& s = d.stem[i];
    const long long number = static_cast<long long>(i + 1);
    // A stem with both coordinates exactly zero counts as unpositioned and gets -1 for latitude,
    // longitude and altitude. Otherwise degrees become 0.00001-degree units, e.g. 57.70887 gives
    // 5770887.
    const bool positioned = s.Lat != 0 || s.Long != 0;
    stemValues.insert(stemValues.end(),
                      {static_cast<long long>(s.trsl) + 1, number, 0, s.dbh, 21,
                       operatorPosition.count(s.opKey) ? operatorPosition[s.opKey] : 1,
                       positioned ? std::llround(s.Lat * 100000.0) : -1, 1,
                       positioned ? std::llround(s.Long * 100000.0) : -1, 1,
                       positioned ? std::llround(s.Alt) : -1, 1});
    // Each log adds 24 values to table 257, matching the 24 variables of 256. In order they are:
    // the product position (0 when its key is unknown), four diameters, the length, m3price, m3sob
    // and m3sub each split into whole and thousandths, eight zeros, the stem number, the log
    // number from 1, and two zeros.
    for (std::size_t k = 0; k < s.log.size(); ++k) {
      const auto& l = s.log[k];
      long long product = positionOfKey.count(l.prodKey) ? positionOfKey[l.prodKey] : 0;
      logValues.insert(logValues.end(),
                       {product, l.diamTopOb, l.diamTopUb, l.diamMidOb, l.diamMidUb, l.logLength, whole(l.m3price),
                        thousandths(l.m3price), whole(l.m3sob), thousandths(l.m3sob), whole(l.m3sub),
                        thousandths(l.m3sub), 0, 0, 0, 0, 0, 0, 0, 0, number, static_cast<long long>(k + 1), 0, 0});
      ++logCount;
    }
  }
  // The counts come before the tables they describe: 221 holds the stems and 290 the logs. 255 and
  // 256 give the log layout, and 265 and 266 the stem layout.
  ints(out, 221, 1, {static_cast<long long>(d.stem.size())});
  ints(out, 290, 1, {static_cast<long long>(logCount)});
  ints(out, 255, 1, {24});
  ints(out, 256, 1, {1, 201, 202, 203, 204, 301, 400, 1400, 401, 1401, 402, 1402, 403, 1403, 404, 1404, 405, 1405, 406,
                     1406, 500, 501, 300, 2000});
  ints(out, 257, 1, logValues);
  ints(out, 265, 1, {12});
  ints(out, 266, 1, {2, 500, 505, 740, 741, 750, 760, 761, 762, 763, 764, 2001});
  ints(out, 267, 1, stemValues);
  ints(out, 520, 1, {1});
  ints(out, 521, 1, {2});
  ints(out, 521, 2, {1});
  ints(out, 991, 18, {});
  out += "\"\n";
  return out;
}

}  // namespace standsim
