// The pieces the exported documents share: the species tables of a
// calculation area, the rounding rules, the order in which the calculation
// areas are visited, the grid squares of an area, the moment of the export
// and the writing of a document's file.
#include "export/exportdoc.h"

#include <cmath>
#include <ctime>
#include <string>

#include "common/atomicfile.h"
#include "common/datetext.h"
#include "common/forestandnames.h"
#include "common/numtext.h"

namespace quorvik::exportdoc {

// Builds into a new string and resumes each search after the match, so replacements never overlap
// or get rescanned: "aaa" with "aa" -> "b" gives "ba".
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position without advancing.
  if (from.empty()) return;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out.append(to);
  }
  out.append(text, pos, std::string::npos);
  text.swap(out);
}

StandTable speciesTable(const TypeDefs::TSubCluster& area, int state) {
  StandTable m{};
  for (std::size_t s = 0; s < 6; ++s)
    for (std::size_t v = 0; v < 6; ++v) {
      // Any state other than removal or remaining, stateBefore included, reads the stand before
      // the thinning.
      switch (state) {
        case stateRemoval:
          m[s][v] = area.trslDbhUttArr[s][TypeDefs::TSpeciesDbhTable::allClasses][v];
          break;
        case stateRemaining:
          m[s][v] = area.trslKvarArr[s][v];
          break;
        default:
          m[s][v] = area.trslForeArr[s][v];
          break;
      }
    }
  return m;
}

double roundTo(double x, int decimals) {
  const double p = std::pow(10.0, decimals);
  // Scaling by 10^decimals rounds at the wanted digit; a negative decimals count gives p < 1 and
  // rounds to tens, hundreds and so on.
  return static_cast<double>(roundHalfEven(x * p)) / p;
}

long long roundInt(double x) { return static_cast<long long>(roundHalfEven(x)); }

double roundSignificant(double x, int digits) {
  // Zero, infinities and NaN come back unchanged, since they have no finite log10.
  if (x == 0 || !std::isfinite(x)) return x;
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(x))));
  // For 12345 with 3 digits, the exponent is 4 and decimals is -2: 123.45 rounds to 123, giving
  // 12300. For 0.0123456 with 2 digits, decimals is 3, giving 0.012.
  const int decimals = digits - 1 - exponent;
  if (decimals >= 0) return roundTo(x, decimals);
  const double p = std::pow(10.0, -decimals);
  return static_cast<double>(roundHalfEven(x / p)) * p;
}

std::string speciesCode(int row) {
  const std::string base = forestand::codeListBaseUri;
  switch (row) {
    case 1:
      return "E1_1_1";
    case 2:
      return "E1_2_1";
    case 3:
      return base + "/SpeciesGroups/InhemskBjork";
    case 4:
      return "E1_1_2";
    case 5:
      return base + "/SpeciesGroups/InhemsktTrivialLovExklBjork";
    default:
      return {};
  }
}

int dominantRow(const StandTable& m) {
  int d = 1;
  // Column 2 is volume under bark; the strict comparison keeps the earlier row on ties.
  for (int s = 2; s <= 5; ++s)
    if (m[static_cast<std::size_t>(s)][2] > m[static_cast<std::size_t>(d)][2]) d = s;
  return d;
}

const std::array<std::string, 4>* loggingForm(const TypeDefs::TInst& inst, const TypeDefs::TSubCluster& area) {
  if (area.loggingFormIndex >= inst.loggingFormArr.size()) return nullptr;
  return &inst.loggingFormArr[area.loggingFormIndex];
}

std::string loggingFormClass(const std::array<std::string, 4>* form) {
  if (!form) return {};
  const std::string& c = (*form)[1];
  // A class string shorter than two characters is returned whole.
  return c.size() >= 2 ? c.substr(c.size() - 2) : c;
}

std::vector<VisitedArea> visitingOrder(const std::vector<TypeDefs::TCluster>& clusters, bool prognosisState) {
  std::vector<VisitedArea> out;
  for (const auto& d : describedCalcAreas(clusters, SummaryEntry::Included)) {
    // Written as a negation so that an area that is NaN is skipped as well.
    if (!(d.area->area >= minExportedArea)) continue;
    if (prognosisState && !d.area->successful) continue;
    out.push_back({d.cluster, d.index, d.summary});
  }
  return out;
}

std::vector<std::vector<std::vector<GridSquare>>> squaresByArea(const TAreaGrid& grid,
                                                                const std::vector<TypeDefs::TCluster>& clusters) {
  // Sized to every cluster and each of its calculation areas first, so an area without squares
  // still has an empty list at its index.
  std::vector<std::vector<std::vector<GridSquare>>> out(clusters.size());
  for (std::size_t i = 0; i < clusters.size(); ++i) out[i].resize(clusters[i].subClusters.size());
  for (int r = 0; r < grid.rows(); ++r)
    for (int q = 0; q < grid.cols(); ++q) {
      const TypeDefs::TGridData& sq = grid.at(r, q);
      // The negated test also skips squares whose area is NaN; negative indices mean a square of
      // no calculation area.
      if (!(sq.area > 0) || sq.clusterIndex < 0 || sq.subClusterIndex < 0) continue;
      const auto ci = static_cast<std::size_t>(sq.clusterIndex);
      const auto ai = static_cast<std::size_t>(sq.subClusterIndex);
      // Indices beyond the given clusters are dropped rather than growing the lists.
      if (ci >= out.size() || ai >= out[ci].size()) continue;
      out[ci][ai].push_back({r, q});
    }
  return out;
}

std::vector<GridSquare> otherPartSquares(const TAreaGrid& grid, const std::vector<TypeDefs::TCluster>& clusters) {
  std::vector<GridSquare> out;
  for (int r = 0; r < grid.rows(); ++r)
    for (int q = 0; q < grid.cols(); ++q) {
      const TypeDefs::TGridData& sq = grid.at(r, q);
      if (!(sq.area > 0)) continue;
      const int ci = sq.clusterIndex;
      // A square outside every cluster, or in one that was not described. A
      // cluster index the division does not know (no division has run)
      // counts as no cluster.
      const bool described =
          ci >= 0 && static_cast<std::size_t>(ci) < clusters.size() && clusters[static_cast<std::size_t>(ci)].uttBeskr;
      if (!described) out.push_back({r, q});
    }
  return out;
}

TCoord squareCorner(const TAreaGrid& grid, GridSquare s) {
  const TGridPoint corner = grid.corner(s.row, s.col);
  return {corner.easting, corner.northing};
}

void addSquares(TSquareList& list, const TAreaGrid& grid, const std::vector<GridSquare>& squares) {
  // Each square's own harvested area is passed along with the grid's square size.
  for (GridSquare s : squares) list.add(squareCorner(grid, s), grid.at(s.row, s.col).area, grid.squareSize());
}

LocalTime localTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const std::time_t tt = system_clock::to_time_t(t);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &tt);
  std::tm utc{};
  gmtime_s(&utc, &tt);
  // Both broken-down times are converted back with the same daylight-saving flag, so their
  // difference is only the zone offset.
  utc.tm_isdst = local.tm_isdst;
  const long offset = static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)));
#else
  localtime_r(&tt, &local);
  // tm_gmtoff already holds local time minus UTC, in seconds.
  const long offset = local.tm_gmtoff;
#endif
  LocalTime out;
  out.date = year_month_day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                            day{static_cast<unsigned>(local.tm_mday)}};
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec;
  // The remainder is negative for instants before the epoch, so it is shifted into 0..999.
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  out.millisecond = static_cast<int>(ms);
  out.offsetSeconds = offset;
  return out;
}

void writeTextFile(const std::filesystem::path& fileName, std::string_view text) {
  try {
    writeFileAtomically(fileName, text);
  } catch (const FileWriteError& e) {
    // Only FileWriteError is translated, with the path attached; other exceptions pass through
    // unchanged.
    throw ExportFileError(fileName, e.what());
  }
}

std::string cleanFileName(std::string_view name, std::string_view fallback) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // The test is byte-wise: bytes of 128 and above, which carry UTF-8 characters, are kept, while
    // control bytes and separators become '_'.
    out += (c == '/' || c == '\\' || c == ':' || u < 32 || u == 127) ? '_' : c;
  }
  // Runs after the separators are replaced, so "a..b" becomes "a_b" and "...." becomes "__".
  replaceAll(out, "..", "_");
  // An empty name, or one left as only dots such as ".", falls back, since find_first_not_of gives
  // npos for both.
  if (out.find_first_not_of('.') == std::string::npos) return std::string(fallback);
  return out;
}

}  // namespace quorvik::exportdoc
