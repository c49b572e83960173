// ReadStems: accepts, corrects and projects the stems of one document.
//
// Each Stem element of the first Machine becomes one analysis stem unless it
// is excluded (fuel-adapted when excluded, felled only, a duplicate key) or is
// the continuation of a stem the stem-correction processor joined. The stem
// gets the base machine position projected into the installation's grid, the
// crane data of whichever layout the machine writes, a plausible diameter,
// its logs and volumes, its stem code and the processor's results. The
// per-stem work runs in nine guarded sections so that one bad value costs
// only the rest of its section.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "analysis/stems/readstems.h"
#include "analysis/stems/skrivlogg.h"
#include "harvest/stemprep.h"
#include "common/cleantext.h"
#include "common/language.h"
#include "common/numtext.h"
#include "common/xmlnames.h"
#include "geodesy/coordtransform.h"
#include "harvest/species.h"

namespace quorvik {

namespace {

using stemprep::nthElement;
using stemprep::number;
using stemprep::wholeNumber;

constexpr std::string_view kSingle = "SingleTreeProcessing";
constexpr std::string_view kMulti = "MultiTreeProcessing";

// What a machine writes in the crane tip's latitude when it has none.
constexpr std::string_view kMissingCoordinate = "11.11111";

int fuelAdaptation(std::string_view text) {
  text = trim(text);
  if (text == "Stumps") return 1;
  if (text == "Logging residues") return 2;
  if (text == "Logging residues and stumps") return 3;
  return 0;
}

// The stem's base machine position: the last StemCoordinates marked as such,
// else the first StemCoordinates.
pugi::xml_node basePosition(const ChildIndex& stem) {
  pugi::xml_node first, base;
  stem.forEach("StemCoordinates", [&](const pugi::xml_node& c) {
    if (!first) first = c;
    if (std::string_view(attribute(c, "receiverPosition").value()) == "Base machine position") base = c;
  });
  return base ? base : first;
}

// A crane length in metres: the machines write BoomExtension and
// MeanCraneLength in centimetres (1 standing for a full reach of 9 m); other
// elements carry metres already.
int craneLengthOf(const pugi::xml_node& n) {
  std::string_view name = localName(n);
  if (name == "BoomExtension" || name == "MeanCraneLength") return stemprep::craneLengthFromCentimetres(wholeNumber(n));
  return wholeNumber(n);
}

// The stem-code category by the first part its text contains; -1 for none.
int stemCodeCategory(std::string_view text) {
  static constexpr std::string_view parts[8] = {"gstubbe", "Kultur", "Evighet", "dgrupp",
                                                "Plock",   "Veteran", "Grov",   "verfart"};
  for (int c = 0; c < 8; ++c)
    if (text.find(parts[c]) != std::string_view::npos) return c;
  return -1;
}

// The letter drawn on the map for a stem-code category.
const char* stemCodeLetter(int category) {
  static const char* letters[8] = {"H", "K", "E", "T", "P", "V", "G", "\xC3\x96"};  // Ö
  return letters[category];
}

// Why a whole number the stem needs cannot be read.
std::string notWholeNumber(std::string_view name, const char* text) {
  return *text == 0 ? "the stem has no " + std::string(name)
                    : std::string(name) + " " + quotedValue(text) + " is not a whole number";
}

bool booleanValue(const pugi::xml_node& n) {
  std::string_view t = trim(n.child_value());
  if (t == "true" || t == "1") return true;
  if (t == "false" || t == "0") return false;
  throw std::runtime_error(std::string(localName(n)) + " " + quotedValue(n.child_value()) + " is neither true nor false");
}

// The children of a Log that ReadStems reads. A log has a dozen children,
// most of them named Log-something, and there are some twenty logs to a
// hundred stems: the names as written are told apart by their fourth letter,
// and only a name that is none of these is looked at for a prefix.
enum class LogPart { Other, Volume, Measurement, Diameter, Length };

LogPart logPartAsWritten(const char* q) {
  if (q[0] != 'L' || q[1] != 'o' || q[2] != 'g') return LogPart::Other;
  switch (q[3]) {
    case 'V': return equalsName(q + 4, "olume") ? LogPart::Volume : LogPart::Other;
    case 'M': return equalsName(q + 4, "easurement") ? LogPart::Measurement : LogPart::Other;
    case 'D': return equalsName(q + 4, "iameter") ? LogPart::Diameter : LogPart::Other;
    case 'L': return equalsName(q + 4, "ength") ? LogPart::Length : LogPart::Other;
    default: return LogPart::Other;
  }
}

LogPart logPart(const char* qname) {
  const LogPart part = logPartAsWritten(qname);
  if (part != LogPart::Other) return part;
  const char* colon = ::strchrnul(qname, ':');
  return *colon ? logPartAsWritten(localPart(colon + 1).data()) : LogPart::Other;
}

// The processed-stem element of a stem (by its category, the other kind when
// the machine wrote that one).
pugi::xml_node processedStem(const ChildIndex& stem, bool multi) {
  pugi::xml_node p = stem(multi ? "MultiTreeProcessedStem" : "SingleTreeProcessedStem");
  if (!p) p = stem(multi ? "SingleTreeProcessedStem" : "MultiTreeProcessedStem");
  return p;
}

// Step 7c: the crane data of a positioned stem, from the first layout the
// machine wrote.
void readCraneData(const ChildIndex& stem, const ChildIndex& extension, TypeDefs::TStemCoord& c,
                   const std::string& crs) {

  // Boom angle, extension (cm) and bearing at felling; a second BoomPositioning at the last cut.
  if (pugi::xml_node boomNode = stem("BoomPositioning")) {
    const ChildIndex boom(boomNode);
    c.craneAngle = wholeNumber(boom.nth(0));
    c.craneLength = stemprep::craneLengthFromCentimetres(wholeNumber(boom.nth(1)));
    if (boom.size() > 2) c.machineDirection = wholeNumber(boom.nth(2));
    pugi::xml_node next = stem.nextElement(boomNode);
    if (isElement(next, "BoomPositioning")) c.craneAngleLastLog = wholeNumber(nthElement(next, 0));
    return;
  }

  // Fell-cut information, possibly with the crane tip's own coordinates first.
  if (pugi::xml_node infoNode = extension("FellCutInfo")) {
    const ChildIndex info(infoNode);
    pugi::xml_node tip = info("FellCutCoordinates");
    const size_t offset = tip ? 1 : 0;
    if (tip) {
      pugi::xml_node tipLat = nthElement(tip, 0);
      if (trim(tipLat.child_value()) != kMissingCoordinate) {
        GridPoint p = CoordTransform::geoToGrid(number(tipLat), number(nthElement(tip, 1)), crs);
        c.RT90X = p.X;
        c.RT90Y = p.Y;
      }
    }
    c.machineDirection = wholeNumber(info.nth(offset + 0));
    c.craneAngle = wholeNumber(info.nth(offset + 1));
    c.craneLength = craneLengthOf(info.nth(offset + 2));
    c.HDOP = number(info.nth(offset + 3));
    c.numSatellites = wholeNumber(info.nth(offset + 4));
    return;
  }

  // Bearing, angle and length in one extension element.
  if (pugi::xml_node contentNode = extension("ExtensionContent")) {
    const ChildIndex content(contentNode);
    c.machineDirection = wholeNumber(content.nth(0));
    c.craneAngle = wholeNumber(content.nth(1));
    c.craneLength = craneLengthOf(content.nth(2));
    if (content.size() > 3) {
      c.HDOP = number(content.nth(3));
      c.numSatellites = wholeNumber(content.nth(4));
    }
    return;
  }

  // MachineBearing among the extension's children (after a SessionId when
  // there is one), followed by CraneAngle and MeanCraneLength, and optionally
  // GpsPrecision and the number of satellites.
  if (extension("MachineBearing")) {
    const size_t offset = isElement(extension.nth(0), "SessionId") ? 1 : 0;
    c.machineDirection = wholeNumber(extension.nth(offset + 0));
    c.craneAngle = wholeNumber(extension.nth(offset + 1));
    c.craneLength = craneLengthOf(extension.nth(offset + 2));
    pugi::xml_node precision = extension.nth(offset + 3);
    if (isElement(precision, "GpsPrecision")) {
      c.HDOP = number(precision);
      c.numSatellites = wholeNumber(extension.nth(offset + 4));
    }
  }
}

template <typename V>
void reserveMore(V& v, size_t more) {
  const size_t need = v.size() + more;
  if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
}

}  // namespace

FileResult readStems(TStemReadState& state, const TStemReadInputs& in, const HprDocument& doc) {
  const std::string& crs = in.crs;
  const bool excludeFuelAdapted = in.excludeFuelAdapted;
  const bool correctTreeHeight = in.correctTreeHeight;
  std::vector<TypeDefs::TStem>& stems = in.stems;
  std::vector<int>& newCoords = in.newCoords;
  int& firstCoordsIndex = in.firstCoordsIndex;
  int& minX = in.extent.minX;
  int& maxX = in.extent.maxX;
  int& minY = in.extent.minY;
  int& maxY = in.extent.maxY;
  const TChildControls& controls = in.controls;
  TSeriesSet& series = in.series;
  const auto showMessage = [&in](const std::string& text) {
    if (in.message) in.message(text);
  };
  const auto logLine = [&in](const std::string& line) {
    in.log += line;
    in.log += '\n';
  };

  TSeries& serAreal = series[Layer::serAreal];
  TSeries& serArealTransp = series[Layer::serArealTransp];
  TSeries& serMachinePos = series[Layer::serMachinePos];
  TSeries& serHansyn = series[Layer::SerHansyn];
  serAreal.kind = SeriesKind::Bubble;
  serArealTransp.kind = SeriesKind::Bubble;
  serMachinePos.kind = SeriesKind::Point;
  serHansyn.kind = SeriesKind::Text;
  serAreal.active = true;
  serMachinePos.active = true;

  // Before the loop.
  const int m = static_cast<int>(doc.stemCount());
  newCoords.assign(static_cast<size_t>(m), -1);
  firstCoordsIndex = -1;
  state.totStemCount += m;
  // Room for this document's stems. The room at least doubles when it runs
  // out: an object of many documents would otherwise move every stem read
  // so far once per document.
  reserveMore(stems, static_cast<size_t>(m));
  auto& keys = state.stemKeyDict;
  if (keys.size() + static_cast<size_t>(m) > keys.bucket_count())
    keys.reserve(std::max(keys.size() + static_cast<size_t>(m), 2 * keys.bucket_count()));
  if (controls.rbMaskinKoord)
    for (TSeries* ser : {&serAreal, &serArealTransp, &serMachinePos}) reserveMore(ser->items, static_cast<size_t>(m));
  state.lastStemRun = {};
  TStemReadState::TStemRun& run = state.lastStemRun;

  FileResult result;
  for (int i = 0; i < m; ++i) {
    const pugi::xml_node stem = doc.stem(static_cast<size_t>(i));
    // In a whole tree, the next stem's memory is asked for while this one is
    // read (a stem parsed on its own is at hand already).
    RecordPrefetch ahead(doc.stemInTree(static_cast<size_t>(i) + 1), doc.stemInTree(static_cast<size_t>(i) + 2));
    ahead.step(32);  // the rest a few lines at a time as the stem is read
    const ChildIndex kids(stem);
    try {
      // 1. Not positioned yet.
      newCoords[static_cast<size_t>(i)] = -1;

      // 2. Fuel adaptation.
      const int bio = fuelAdaptation(kids.text("BioEnergyAdaption"));
      if (excludeFuelAdapted && bio != 0) continue;

      // 3. Felled only.
      const std::string_view category = trim(kids.text("ProcessingCategory"));
      if (category != kSingle && category != kMulti) {
        ++run.felled;
        ++state.totFelled;
        continue;
      }
      const bool multi = category != kSingle;

      // 4. Duplicates.
      auto parsedKey = parseInt(kids.text("StemKey"));
      if (!parsedKey) throw std::runtime_error(notWholeNumber("StemKey", kids.text("StemKey")));
      const std::int64_t key = *parsedKey;
      // A value no stem can have (a volume of 1e308, a log length of 2^31)
      // leaves the whole stem out before any of it is counted: its sums would
      // overflow or be no number at all.
      if (const auto bad = doc.impossibleValue(static_cast<size_t>(i))) {
        showMessage("Stem " + std::to_string(key) + " (stem no: " + std::to_string(i + 1) + ") left out: " + bad->name +
                    " " + bad->text + " is beyond any measured value");
        continue;
      }
      if (state.stemKeyDict.count(key)) {
        ++run.duplicates;
        ++state.totDubletter;
        continue;
      }
      state.stemKeyDict[key] = true;

      const ChildIndex extension(kids("Extension"));
      const pugi::xml_node results = extension("KESTROMResults");
      // The processed-stem element: by the stem's category, else the other kind.
      const ChildIndex proc(processedStem(kids, multi));

      // 5. The continuation of a stem the processor joined to the previous one.
      const bool merged = !stems.empty() && stems.back().sammanslagen && !results;
      if (merged) {
        ++run.joined;
        ++state.totJoined;
      } else {
        stems.emplace_back();
      }
      const int index = static_cast<int>(stems.size()) - 1;

      auto section = [&](int no, auto&& work) {
        try {
          work(stems[static_cast<size_t>(index)]);
        } catch (const std::exception& e) {
          showMessage("Error inside ReadStems (Part " + std::to_string(no) + ") at stem no: " + std::to_string(i + 1) +
                      " (" + e.what() + ")");
        }
      };
      bool positioned = false;

      if (!merged) {
        // Section 1: the new stem, its position and crane data (steps 6 and 7).
        ahead.step(24);
        section(1, [&](TypeDefs::TStem& s) {
          s.stemKey = key;
          s.harvDate = std::string(trim(kids.text("HarvestDate")));
          s.bioAdapt = bio;
          ++run.missingCoords;
          ++state.totMissingCoords;
          auto spGrKey = parseInt(kids.text("SpeciesGroupKey"));
          if (!spGrKey) throw std::runtime_error(notWholeNumber("SpeciesGroupKey", kids.text("SpeciesGroupKey")));
          // A key beyond the range of keys names no group (and not the group its low bits would).
          const bool inRange = *spGrKey >= std::numeric_limits<int>::min() && *spGrKey <= std::numeric_limits<int>::max();
          const auto speciesClass = inRange ? in.speciesClasses.find(static_cast<int>(*spGrKey)) : in.speciesClasses.end();
          if (speciesClass == in.speciesClasses.end())
            throw std::runtime_error("no species group of the machine has the SpeciesGroupKey " +
                                     std::to_string(*spGrKey));
          s.trslFS = static_cast<std::uint8_t>(speciesClass->second);

          // 7. Position.
          const ChildIndex coords(basePosition(kids));
          const pugi::xml_node latNode = coords("Latitude"), lonNode = coords("Longitude");
          std::string_view latText = trim(latNode.child_value());
          std::string_view lonText = trim(lonNode.child_value());
          if (!latText.empty()) {
            // a. Positions near 0/0 are the machines' way of saying "none".
            double latitude = number(latNode);
            double longitude = number(lonNode);
            if (latitude < 1 && longitude < 1) latText = lonText = {};
            if (!latText.empty()) {
              // b. The base machine position. A position that is no place on
              // the earth throws before the stem counts as positioned.
              GridPoint p = CoordTransform::geoToGrid(latitude, longitude, crs);
              newCoords[static_cast<size_t>(i)] = index;
              if (firstCoordsIndex == -1) firstCoordsIndex = index;
              --run.missingCoords;
              --state.totMissingCoords;
              positioned = true;
              in.lat = latitude;
              s.stemCoord.RT90X = p.X;
              s.stemCoord.RT90Y = p.Y;
              pugi::xml_node altitude = coords("Altitude");
              s.stemCoord.hoh = trim(altitude.child_value()).empty() ? 0 : wholeNumber(altitude);
              s.stemCoord.craneLength = 0;
              s.stemCoord.craneAngle = 0;
              readCraneData(kids, extension, s.stemCoord, crs);
              // d. Whether boom angles are recorded at all.
              if (s.stemCoord.craneAngle != 0)
                in.kranvinkel = true;
              else
                ++state.totKranvMiss;
            }
          }
        });

        // Section 2: the diameter (step 8).
        ahead.step(24);
        section(2, [&](TypeDefs::TStem& s) {
          pugi::xml_node refDiam = proc("ReferenceDiameter");
          if (multi) {
            s.mth = true;
            if (in.dasa140) {
              // The control program writes wrong multi-tree diameters: a fixed one instead.
              s.dbh = 95;
              ++run.dbhMultiTree;
              ++state.totDasa140mth;
            } else {
              s.dbh = wholeNumber(proc("DBH"));
              if (refDiam) {
                int ref = wholeNumber(refDiam);
                if (ref < s.dbh) {
                  state.totDbhFelDiff += ref - s.dbh;
                  s.dbh = ref;
                  ++run.dbhMultiTree;
                  ++state.totDasa140mth;
                  ++state.totDbhFel;
                }
              }
            }
          } else {
            s.dbh = wholeNumber(proc("DBH"));
            pugi::xml_attribute height = attribute(refDiam, "referenceDiameterHeight");
            if (refDiam && height) {
              auto h = parseDouble(height.value());
              if (!h) throw std::runtime_error("referenceDiameterHeight " + quotedValue(height.value()) + " is not a number");
              int ref = wholeNumber(refDiam);
              // A diameter measured at most 1.2 m up that is smaller than the DBH is the better one.
              if (*h <= 120 && ref < s.dbh) {
                state.totDbhFelDiff += ref - s.dbh;
                s.dbh = ref;
                ++state.totDbhFel;
              }
            }
          }
        });

        const bool drawn = positioned && controls.rbMaskinKoord;
        // Section 3: extent and map points (step 9).
        section(3, [&](TypeDefs::TStem& s) {
          if (!drawn) return;
          const int X = s.stemCoord.RT90X, Y = s.stemCoord.RT90Y;
          if (X < minX) minX = X;
          if (X > maxX) maxX = X;
          if (Y < minY) minY = Y;
          if (Y > maxY) maxY = Y;
          const std::string label = std::to_string(index + 1);
          serAreal.items.push_back({double(Y), double(X), s.dbh / 100.0, 0, speciesColour(s.trslFS), label});
          serArealTransp.items.push_back({double(Y), double(X), double(controls.TrackBar1), 0,
                                          s.bioAdapt < 1 ? colours::red : colours::lime, ""});
          serMachinePos.items.push_back({double(Y), double(X), 1, 0, colours::yellow, label});
        });

        // Section 4: the stem code (step 10).
        section(4, [&](TypeDefs::TStem& s) {
          if (!drawn) return;
          pugi::xml_node code = kids("StemCode");
          if (!code) return;
          int c = stemCodeCategory(code.child_value());
          if (c < 0) return;
          if (s.trslFS >= 1 && s.trslFS <= 5) ++state.hansynStArr[s.trslFS][static_cast<size_t>(c)];
          ++state.hansynStArr[0][static_cast<size_t>(c)];
          serHansyn.items.push_back({double(s.stemCoord.RT90Y), double(s.stemCoord.RT90X), 0, 0, RGB{0, 0, 0},
                                     stemCodeLetter(c)});
        });
      }

      // Section 5: the logs (step 11); a continuation's logs replace the joined stem's.
      section(5, [&](TypeDefs::TStem& s) {
        s.log.clear();
        proc.forEach("Log", [&](const pugi::xml_node& lg) {
          ahead.step(16);
          TypeDefs::TLog& l = s.log.emplace_back();
          // Diameters and length stand directly under the log on some machines, in a
          // LogMeasurement (the machine's own, else the first) on others; one pass
          // over the log's children finds all of it, each child's name read once.
          auto readMeasure = [&](const pugi::xml_node& m, LogPart part) {
            if (part == LogPart::Diameter) {
              std::string_view cat = attribute(m, "logDiameterCategory").value();
              if (cat == "Top ob") {
                l.diamTopOb = wholeNumber(m);
                s.diamLastCut = l.diamTopOb;
              } else if (cat == "Top ub") {
                l.diamTopUb = wholeNumber(m);
              }
              return true;
            }
            if (part == LogPart::Length) {
              if (!l.logLength) {  // the first length of the measurement counts
                l.logLength = wholeNumber(m);
                s.heightLastCut += l.logLength;
              }
              return true;
            }
            return false;
          };
          bool direct = false;
          pugi::xml_node firstMeas, machineMeas;
          for (pugi::xml_node c = lg.first_child(); c; c = c.next_sibling()) {
            const char* qname = c.name();
            if (!*qname) continue;  // only elements have names
            const LogPart part = logPart(qname);
            if (part == LogPart::Volume) {
              std::string_view cat = attribute(c, "logVolumeCategory").value();
              if (cat == "m3sob" || cat == "m3sobEstimated") {
                l.m3sob = number(c);
                s.m3sk += l.m3sob;
              } else if (cat == "m3sub" || cat == "m3subEstimated") {
                l.m3sub = number(c);
                s.m3sub += l.m3sub;
              }
            } else if (part == LogPart::Measurement) {
              if (!firstMeas) firstMeas = c;
              if (!machineMeas && std::string_view(attribute(c, "logMeasurementCategory").value()) == "Machine")
                machineMeas = c;
            } else if (readMeasure(c, part)) {
              direct = true;
            }
          }
          if (!direct)
            for (pugi::xml_node c = (machineMeas ? machineMeas : firstMeas).first_child(); c; c = c.next_sibling())
              if (const char* qname = c.name(); *qname) readMeasure(c, logPart(qname));
        });
      });

      ahead.finish();
      // Sections 6 to 9: the stem-correction processor's results (step 12).
      if (const pugi::xml_node stemInfoNode = child(results, "StemInfo")) {
        const ChildIndex stemInfo(stemInfoNode);
        const int q = multi ? 1 : 0;
        auto valueAt = [&](int k) -> pugi::xml_node {
          int pos = in.stamInfoIndex[static_cast<size_t>(2 * k + q)];
          if (pos < 0) return {};
          pugi::xml_node v = stemInfo.nth(static_cast<size_t>(pos));
          if (!v) throw std::runtime_error("KESTROMResults' StemInfo has no value " + std::to_string(pos + 1));
          return v;
        };
        section(6, [&](TypeDefs::TStem& s) {
          pugi::xml_node v = valueAt(0);
          if (!v) return;
          s.tradhojd = wholeNumber(v);
          if (correctTreeHeight) s.tradhojd = stemprep::correctedTreeHeight(s.trslFS, s.tradhojd);
        });
        section(7, [&](TypeDefs::TStem& s) {
          if (pugi::xml_node v = valueAt(3)) s.sammanslagen = booleanValue(v);
          if (pugi::xml_node v = valueAt(4)) s.topplos = booleanValue(v);
        });
        const bool dbhCorrected = static_cast<bool>(stemInfo("DBHCorrected"));
        section(8, [&](TypeDefs::TStem& s) {
          if (!dbhCorrected) return;
          pugi::xml_node v = valueAt(5);
          if (!v) return;
          int corrected = wholeNumber(v);
          state.totDbhCorrectedDiff += corrected - s.dbh;
          s.dbh = corrected;
          ++run.dbhKestrom;
          ++state.totDbhCorrected;
        });
        section(9, [&](TypeDefs::TStem& s) {
          int pos = in.stamInfoIndex[static_cast<size_t>(12 + q)];
          if (pos < 0) return;
          // The position counts without DBHCorrected, which only corrected stems carry.
          if (dbhCorrected) ++pos;
          pugi::xml_node v = stemInfo.nth(static_cast<size_t>(pos));
          if (!v) throw std::runtime_error("KESTROMResults' StemInfo has no value " + std::to_string(pos + 1));
          s.m3sk += number(v);
        });
      }
    } catch (const std::exception& e) {
      result = FileResult::failed(FileStatus::Malformed,
                                  "Error in ReadStems at stem no: " + std::to_string(i + 1) + " (" + e.what() + ")");
      result.stem = i + 1;
      showMessage(result.reason);
      break;
    }
  }

  // After the loop.
  // 1. The stems vector holds exactly the stems appended (it was only reserved).
  // 2. Short gaps in the positions.
  if (run.missingCoords > 0) {
    run.assignedCoords = stemlog::AssignMissingStemCoord(stems, state.assignedStemIndices);
    state.totAssignedCoords += run.assignedCoords;
  }
  // 3. What this document gave.
  const auto n = [](int v) { return std::to_string(v); };
  if (run.dbhMultiTree > 0)
    logLine(sel("DBH har korrigerats för " + n(run.dbhMultiTree) +
                    " flerträdshanterade stammar p.g.a. felaktig diameterregistrering.",
                "DBH has been corrected for " + n(run.dbhMultiTree) +
                    " multi tree handled stems due to error in diameter registration",
                "DBH er korrigert for" + n(run.dbhMultiTree) +
                    " flerträdshanterade stammar p.g.a. felaktig diameterregistrering.",
                "", "F"));
  if (run.dbhKestrom > 0)
    logLine(sel(n(run.dbhKestrom) + " DBH-värde(n) har korrigerats. ",
                n(run.dbhKestrom) + " DBH-values have been corrected. ",
                n(run.dbhKestrom) + "DBH-verdier er korrigert.", "", "F"));
  if (run.joined > 0)
    logLine(sel(n(run.joined) + " sammanslagning(ar) av stammar har gjorts. ",
                n(run.joined) + " merger(s) of stems have been done.",
                n(run.joined) + " sammanslagning(ar) av stammar har gjorts. ", "", "F"));
  if (run.felled > 0)
    logLine(sel(n(run.felled) + " fällda stammar har avvisats.", n(run.felled) + " felled stem(s) rejected.",
                n(run.felled) + " fällda stammar har avvisats.", "", "F"));
  const int rejected = run.missingCoords - run.assignedCoords;
  if (rejected > 0)
    logLine(sel(n(rejected) + " upparbetade stammar utan koordinater har avvisats.",
                n(rejected) + " processed stem(s) without coordinates rejected.",
                n(rejected) + " upparbetade stammar utan koordinater har avvisats.", "", "F"));
  if (run.assignedCoords > 0)
    logLine(sel(n(run.assignedCoords) + " stammar utan koordinater har tilldelats en koordinat.",
                n(run.assignedCoords) + " processed stem(s) without coordinates has been given a coordinate.",
                n(run.assignedCoords) + " upparbetade stammar utan koordinater har tilldelats en koordinat.", "",
                "F"));
  if (run.duplicates > 0)
    logLine(sel(n(run.duplicates) + " stammar har avvisats p.g.a. dubletter.",
                n(run.duplicates) + " stem(s) rejected (duplicates).",
                n(run.duplicates) + " stammer er avvist p.g.a dubletter", "", "F"));
  return result;
}

}  // namespace quorvik
