/*
 * Turns each object's report, a JSON text, into a SummaryRow and writes the rows as a JSON
 * document and as a CSV table whose columns follow the same order. The small lookups member,
 * number and text give nullptr, 0 or an empty string for absent or wrongly typed fields, so a
 * report with gaps still gives a row. readReportText sets hasReport, hasPrognosis, hasGnss and
 * hasPosition beside the figures, and both writers use those flags to print null or an empty cell
 * instead of a zero that was never read. summaryOfReports chains the two for named report texts.
 */
#include "batchsummary.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>

#include "common/cleantext.h"
#include "common/numtext.h"
#include "common/spreadsheetcell.h"

namespace quorvik::cli {

namespace {

// Lets callers chain lookups: anything that is not an object, or lacks the name, gives nullptr
// instead of failing.
const rapidjson::Value* member(const rapidjson::Value& v, const char* name) {
  if (!v.IsObject()) return nullptr;
  auto it = v.FindMember(name);
  return it == v.MemberEnd() ? nullptr : &it->value;
}
// A null source, an absent member and a non-number all read as 0.0, so callers that must tell
// absent from zero keep their own flag.
double number(const rapidjson::Value* v, const char* name) {
  const rapidjson::Value* m = v ? member(*v, name) : nullptr;
  return m && m->IsNumber() ? m->GetDouble() : 0.0;
}
// The length is passed along, so a string holding NUL bytes is kept whole.
std::string text(const rapidjson::Value* v, const char* name) {
  const rapidjson::Value* m = v ? member(*v, name) : nullptr;
  return m && m->IsString() ? std::string(m->GetString(), m->GetStringLength()) : std::string();
}

// The grade-class colour of a verdict in words, as the harvester's styles name them.
std::string verdictWord(int colour) {
  // A negative colour is the caller's mark for an unsuccessful area; of the other values, only the
  // two exact ones below get their own word, and every other value, 0 included, is red.
  if (colour < 0) return "-";
  if (colour == 65280) return "green";
  if (colour == 65535) return "yellow";
  return "red";
}

// The middle of the harvested area: the mean of the centres of the squares
// the calculation areas hold, or the middle of the grid when no area names
// its squares but the grid has squares with area.
void readPosition(const rapidjson::Value& report, SummaryRow& r) {
  // The easting comes from areaMinY and the northing from areaMinX, and rows run along the easting
  // below.
  const rapidjson::Value* grid = member(report, "grid");
  const double size = number(grid, "gridSize");
  const double originEast = number(grid, "areaMinY"), originNorth = number(grid, "areaMinX");
  // Written as !(size > 0) so that a NaN size is refused as well as zero or negative.
  if (!(size > 0) || !std::isfinite(originEast) || !std::isfinite(originNorth)) return;
  double sumI = 0, sumJ = 0, count = 0;
  if (const rapidjson::Value* clusters = member(report, "clusters"); clusters && clusters->IsArray())
    for (const auto& c : clusters->GetArray()) {
      const rapidjson::Value* areas = member(c, "calcAreas");
      if (!areas || !areas->IsArray()) continue;
      for (const auto& a : areas->GetArray()) {
        const rapidjson::Value* squares = member(a, "squares");
        if (!squares || !squares->IsArray()) continue;
        for (const auto& sq : squares->GetArray()) {
          if (!sq.IsArray() || sq.Size() != 2 || !sq[0].IsNumber() || !sq[1].IsNumber()) continue;
          // Each square is an index pair; pairs that are not exactly two numbers are skipped and
          // not counted.
          sumI += sq[0].GetDouble(), sumJ += sq[1].GetDouble(), ++count;
        }
      }
    }
  double east = 0, north = 0;
  if (count > 0) {
    // The +0.5 moves from a square's corner to its centre. With size 10, originEast 1000 and
    // squares (2,4) and (4,6): mean i is 3, so east = 1000 + 3.5 * 10 = 1035.
    east = originEast + (sumI / count + 0.5) * size;
    north = originNorth + (sumJ / count + 0.5) * size;
  } else {
    const double rows = number(grid, "rows"), cols = number(grid, "columns");
    // Without named squares, a grid with no squares holding area gives no position, even if its
    // dimensions are known.
    if (!(number(grid, "squaresWithArea") > 0) || !(rows > 0) || !(cols > 0)) return;
    east = originEast + rows * size / 2;  // rows run along the easting
    north = originNorth + cols * size / 2;
  }
  // Huge indices or sizes can overflow to infinity; such a row then has no position.
  if (!std::isfinite(east) || !std::isfinite(north)) return;
  r.hasPosition = true;
  r.east = east;
  r.north = north;
}

}  // namespace

void readReportText(const std::string& json, SummaryRow& r) {
  rapidjson::Document d;
  d.Parse(json.c_str(), json.size());
  // Unparsable text leaves hasReport false, so the writers print nulls and empty cells for this
  // row.
  if (d.HasParseError() || !d.IsObject()) return;
  r.hasReport = true;
  readPosition(d, r);
  const rapidjson::Value* obj = member(d, "object");
  if (obj)
    if (const auto* c = member(*obj, "contractNumbers"); c && c->IsArray())
      for (const auto& v : c->GetArray())
        if (v.IsString()) r.contract += (r.contract.empty() ? "" : " ") + std::string(v.GetString());
  r.startDate = text(obj, "datumStr");
  if (obj)
    if (const auto* f = member(*obj, "files"); f && f->IsArray()) r.files = f->Size();
  r.stems = number(member(d, "stems"), "accepted");
  r.area = number(member(d, "grid"), "totAreal");
  if (const auto* msgs = member(d, "messages"); msgs && msgs->IsArray()) r.messages = msgs->Size();
  const rapidjson::Value* roads = member(d, "stripRoads");
  r.roadLength = number(roads, "stickvagslangd");
  r.roadShare = number(roads, "sharePercent");
  if (const rapidjson::Value* g = member(d, "gnss"); g && g->IsObject()) {
    r.hasGnss = true;
    r.gnssVerdict = text(g, "verdict");
    r.gnssMedian = number(g, "medianSpotStep");
    r.gnssP90 = number(g, "p90SpotStep");
    r.gnssJumps = number(g, "jumps");
    // The share is scaled to a percent: 0.25 becomes 25.
    r.gnssWithout = 100 * number(g, "withoutPositionShare");
  }
  const rapidjson::Value* clusters = member(d, "clusters");
  if (!clusters || !clusters->IsArray()) return;
  for (const auto& c : clusters->GetArray()) {
    const rapidjson::Value* areas = member(c, "calcAreas");
    if (!areas || !areas->IsArray()) continue;
    const rapidjson::Value* summary = member(c, "summary");
    const bool isSummary = summary && summary->IsBool() && summary->GetBool();
    for (const auto& a : areas->GetArray()) {
      const rapidjson::Value* ok = member(a, "successful");
      const bool successful = ok && ok->IsBool() && ok->GetBool();
      // Only the first area of a summary cluster is read, and the break ends that cluster. Summary
      // areas never count toward calcAreas or verdicts.
      if (isSummary) {
        const double area = number(&a, "area");
        if (area > 0) {
          // Totals become figures per unit of area: removal basal area 30 over area 2 gives 15.
          // The area > 0 test keeps a zero or absent area from dividing.
          r.removalBa = number(member(a, "removal"), "basalArea") / area;
          r.remainingBa = number(member(a, "remaining"), "basalArea") / area;
          r.removalVol = number(member(a, "removal"), "m3sub") / area;
          r.remainingVol = number(member(a, "remaining"), "m3sub") / area;
        }
        if (successful) {
          r.hasPrognosis = true;
          r.grade = 100 * number(&a, "gStyrka");
          r.quotient = number(&a, "gKvot");
        }
        break;
      }
      // Every area of a non-summary cluster counts, successful or not. An unsuccessful one shows
      // "-", for example "A green; B -".
      ++r.calcAreas;
      r.verdicts += (r.verdicts.empty() ? "" : "; ") + text(&a, "name") + " " +
                    verdictWord(successful ? static_cast<int>(number(&a, "gradeColour")) : -1);
    }
  }
}

namespace {

// The keys follow the CSV's column order, with thisRun added, so the two forms list the same
// figures.
void summaryJsonRow(rapidjson::PrettyWriter<rapidjson::StringBuffer>& w, const SummaryRow& r) {
  auto s = [&](const char* k, const std::string& v) {
    w.Key(k);
    const std::string clean = cleanText(v, false);
    w.String(clean.c_str(), static_cast<rapidjson::SizeType>(clean.size()));
  };
  auto n = [&](const char* k, double v, bool present = true) {
    w.Key(k);
    // a figure that is no finite number (a report's sum over a tiny area) is none
    if (present && std::isfinite(v)) w.Double(v); else w.Null();
  };
  w.StartObject();
  s("object", r.object);
  s("status", r.status);
  w.Key("thisRun"), w.Bool(r.thisRun);
  s("contract", r.contract);
  s("startDate", r.startDate);
  // Figures read from the report depend on hasReport, so a row without a report shows null instead
  // of 0.
  n("files", r.files, r.hasReport);
  n("stems", r.stems, r.hasReport);
  n("areaHa", r.area, r.hasReport);
  n("calcAreas", r.calcAreas, r.hasReport);
  n("removalBasalAreaHa", r.removalBa, r.hasReport);
  n("remainingBasalAreaHa", r.remainingBa, r.hasReport);
  n("removalVolumeHa", r.removalVol, r.hasReport);
  n("remainingVolumeHa", r.remainingVol, r.hasReport);
  n("thinningGrade", r.grade, r.hasPrognosis);
  n("thinningQuotient", r.quotient, r.hasPrognosis);
  n("stripRoadLength", r.roadLength, r.hasReport);
  n("stripRoadShare", r.roadShare, r.hasReport);
  s("templateVerdicts", r.verdicts);
  n("messages", r.messages, r.hasReport);
  // The time is written for every row, even one without a report.
  n("seconds", r.seconds);
  s("failure", r.failure);
  s("gnssVerdict", r.gnssVerdict);
  n("gnssMedianSpotStep", r.gnssMedian, r.hasGnss);
  n("gnssP90SpotStep", r.gnssP90, r.hasGnss);
  n("gnssJumps", r.gnssJumps, r.hasGnss);
  n("gnssWithoutPositionPercent", r.gnssWithout, r.hasGnss);
  w.EndObject();
}

// A text cell of the summary table: the text the JSON summary holds (valid
// UTF-8, no control characters), with a leading apostrophe where a
// spreadsheet would take it for a formula, quoted where it must be.
std::string csvText(const std::string& text) { return csvField(spreadsheetSafe(cleanText(text, false))); }

}  // namespace

std::string summaryJson(const std::vector<SummaryRow>& rows) {
  int failed = 0;
  rapidjson::StringBuffer sb;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(sb);
  w.SetIndent(' ', 2);
  w.StartObject();
  w.Key("version"), w.Int(1);
  w.Key("objects");
  w.StartArray();
  for (const auto& r : rows) {
    summaryJsonRow(w, r);
    // The comparison adds 1 for each failed row and 0 otherwise.
    failed += r.status == "failed";
  }
  w.EndArray();
  w.Key("failed"), w.Int(failed);
  w.EndObject();
  return std::string(sb.GetString(), sb.GetSize()) + "\n";
}

std::string summaryCsv(const std::vector<SummaryRow>& rows) {
  std::string csv =
      "object,status,contract,startDate,files,stems,areaHa,calcAreas,removalBasalAreaHa,remainingBasalAreaHa,"
      "removalVolumeHa,remainingVolumeHa,thinningGrade,thinningQuotient,stripRoadLength,stripRoadShare,"
      "templateVerdicts,messages,seconds,failure,gnssVerdict,gnssMedianSpotStep,gnssP90SpotStep,gnssJumps,"
      "gnssWithoutPositionPercent\n";
  for (const auto& r : rows) {
    // A cell is empty when its figure is absent or not finite; otherwise it gets the given fixed
    // number of decimals.
    auto num = [&](double v, int decimals, bool present) {
      return present && std::isfinite(v) ? fixedText(v, decimals) : std::string();
    };
    const bool rep = r.hasReport;
    // The order must match the header line above: a new column goes into both, or every later cell
    // shifts under the wrong name.
    std::vector<std::string> f{csvText(r.object), csvText(r.status), csvText(r.contract), csvText(r.startDate),
                               num(r.files, 0, rep), num(r.stems, 0, rep), num(r.area, 2, rep),
                               num(r.calcAreas, 0, rep), num(r.removalBa, 2, rep), num(r.remainingBa, 2, rep),
                               num(r.removalVol, 2, rep), num(r.remainingVol, 2, rep),
                               num(r.grade, 1, r.hasPrognosis), num(r.quotient, 2, r.hasPrognosis),
                               num(r.roadLength, 0, rep), num(r.roadShare, 0, rep), csvText(r.verdicts),
                               num(r.messages, 0, rep), fixedText(r.seconds, 3), csvText(r.failure),
                               csvText(r.gnssVerdict), num(r.gnssMedian, 2, r.hasGnss), num(r.gnssP90, 2, r.hasGnss),
                               num(r.gnssJumps, 0, r.hasGnss), num(r.gnssWithout, 1, r.hasGnss)};
    // Fields are joined by commas, with none after the last.
    for (size_t i = 0; i < f.size(); ++i) csv += (i ? "," : "") + f[i];
    csv += "\n";
  }
  return csv;
}

std::string csvField(const std::string& text) {
  // Text without comma, quote or line break is returned as it is. `say "hi"` becomes `"say
  // ""hi"""`.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

SummaryTexts summaryOfReports(const std::vector<std::pair<std::string, std::string>>& reports) {
  std::vector<SummaryRow> rows;
  for (const auto& [object, report] : reports) {
    SummaryRow& r = rows.emplace_back();
    r.object = object;
    // Every row counts as analysed. thisRun stays false and seconds stays 0, since no state file
    // is read here.
    r.status = "analysed";
    readReportText(report, r);
  }
  return {summaryCsv(rows), summaryJson(rows)};
}

}  // namespace quorvik::cli
