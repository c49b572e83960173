/*
 * Serializes one FileSpec of a SimResult into a StanForD 2010 HarvestedProduction XML document.
 * writeHpr drives it: header writes the XML declaration, the root element and the header block,
 * then the Machine element receives definitions (machine, operators, species, products and the
 * objects the file's stems come from) followed by one Stem element per stem, in the file's order.
 * Every element goes through one Xml writer that appends to a single string; writeHpr hands that
 * string to the sink and clears it between stems, while the writer's depth and line state carry
 * over. The profile decides attribute order, optional elements and where crane data go.
 */
#include "hprwriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

#include "common/numtext.h"
#include "geodesy/coordtransform.h"
#include "operation.h"
#include "stem.h"

namespace standsim {

namespace {

using Attr = std::pair<std::string_view, std::string_view>;

// A plain, fast writer of indented XML into one string.
class Xml {
 public:
  // Keeps a reference to out, so the caller's string must outlive the writer and may be cleared
  // between calls; each nesting level adds one copy of indent.
  Xml(std::string& out, std::string indent) : out_(out), indent_(std::move(indent)) {}

  void open(std::string_view name, std::initializer_list<Attr> attrs = {}) {
    newline();
    out_ += '<';
    out_ += name;
    attributes(attrs);
    out_ += '>';
    ++depth_;
  }
  void close(std::string_view name) {
    // Depth drops before the newline so the closing tag lines up with its opening tag.
    --depth_;
    newline();
    out_ += "</";
    out_ += name;
    out_ += '>';
  }
  void leaf(std::string_view name, std::string_view text, std::initializer_list<Attr> attrs = {}) {
    newline();
    out_ += '<';
    out_ += name;
    attributes(attrs);
    // Empty text gives a self-closing tag, e.g. MachineOwnerID with an empty string becomes
    // <MachineOwnerID />.
    if (text.empty()) {
      out_ += " />";
      return;
    }
    out_ += '>';
    escape(text, false);
    out_ += "</";
    out_ += name;
    out_ += '>';
  }
  void leaf(std::string_view name, std::int64_t value, std::initializer_list<Attr> attrs = {}) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    leaf(name, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), attrs);
  }
  void raw(std::string_view text) {
    out_ += text;
    // Text ending in a newline leaves no open line, so the next element starts without an empty
    // line; the XML declaration relies on this.
    lineOpen_ = !text.empty() && text.back() != '\n';
  }
  // A date-time element straight into the buffer.
  void time(std::string_view name, TimeText& clock, std::int64_t ms, int digits) {
    newline();
    out_ += '<';
    out_ += name;
    out_ += '>';
    clock.append(out_, ms, digits);
    out_ += "</";
    out_ += name;
    out_ += '>';
  }

 private:
  void newline() {
    // A line break is written only after a line that holds text, so the first element of an empty
    // buffer starts at its very beginning; indent is then repeated depth_ times.
    if (lineOpen_) out_ += '\n';
    lineOpen_ = true;
    for (int i = 0; i < depth_; ++i) out_ += indent_;
  }
  void attributes(std::initializer_list<Attr> attrs) {
    for (const auto& [k, v] : attrs) {
      out_ += ' ';
      out_ += k;
      out_ += "=\"";
      escape(v, true);
      out_ += '"';
    }
  }
  void escape(std::string_view text, bool attribute) {
    if (text.find_first_of("&<>\"") == std::string_view::npos) {
      out_ += text;
      return;
    }
    for (char c : text) {
      switch (c) {
        case '&': out_ += "&amp;"; break;
        case '<': out_ += "&lt;"; break;
        case '>': out_ += "&gt;"; break;
        // Double quotes need escaping only inside attribute values, which this writer always
        // delimits with double quotes.
        case '"':
          if (attribute) out_ += "&quot;";
          else out_ += c;
          break;
        default: out_ += c;
      }
    }
  }

  std::string& out_;
  std::string indent_;
  int depth_ = 0;
  bool lineOpen_ = false;  // the current line holds text
};

std::string num(double v) { return quorvik::numText(v); }

const char* kMachine = "Machine";

void header(Xml& x, const SimResult& r, const FileSpec& f) {
  const MachineProfile& p = r.profile;
  const std::string& v = p.hprVersion;
  const std::string vd = versionDate(v);
  // Example: version "3.3" gives HarvestedProduction_V3p3.xsd, built from the first character and
  // everything after the second.
  const std::string schema = "urn:quillane:stanford2010 HarvestedProduction_V" + v.substr(0, 1) + "p" + v.substr(2) + ".xsd";
  x.raw("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
  // Three root layouts: profiles with SenderApplication put the units first and add the schema
  // location; version 2.1 has no versionDate; every other version ends with versionDate before the
  // default namespace.
  if (p.senderApplication) {
    x.open("HarvestedProduction", {{"areaUnit", "ha"},
                                   {"diameterUnit", "mm"},
                                   {"lengthUnit", "cm"},
                                   {"volumeUnit", "m3"},
                                   {"weightUnit", "kg"},
                                   {"version", v},
                                   {"messageType", "hpr"},
                                   {"versionDate", vd},
                                   {"xsi:schemaLocation", schema},
                                   {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                                   {"xmlns", "urn:quillane:stanford2010"}});
  } else if (v == "2.1") {
    x.open("HarvestedProduction", {{"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                                   {"xmlns:xsd", "http://www.w3.org/2001/XMLSchema"},
                                   {"messageType", "hpr"},
                                   {"areaUnit", "ha"},
                                   {"diameterUnit", "mm"},
                                   {"lengthUnit", "cm"},
                                   {"volumeUnit", "m3"},
                                   {"weightUnit", "kg"},
                                   {"version", v},
                                   {"xmlns", "urn:quillane:stanford2010"}});
  } else {
    x.open("HarvestedProduction", {{"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                                   {"xmlns:xsd", "http://www.w3.org/2001/XMLSchema"},
                                   {"messageType", "hpr"},
                                   {"areaUnit", "ha"},
                                   {"diameterUnit", "mm"},
                                   {"lengthUnit", "cm"},
                                   {"volumeUnit", "m3"},
                                   {"weightUnit", "kg"},
                                   {"version", v},
                                   {"versionDate", vd},
                                   {"xmlns", "urn:quillane:stanford2010"}});
  }
  // A washed file carries the fixed text in CreationDate instead of a date, while ModificationDate
  // always shows the file's creation time.
  const std::string created = f.washed ? std::string("vasket") : dateTimeText(r.options.startDate, f.created);
  x.open("HarvestedProductionHeader");
  if (p.senderApplication) x.leaf("SenderApplication", p.application);
  x.leaf("CreationDate", created);
  x.leaf("ModificationDate", dateTimeText(r.options.startDate, f.created));
  x.leaf("ApplicationVersionCreated", p.application);
  x.leaf("ApplicationVersionModified", p.application);
  x.leaf("CountryCode", 752);
  x.close("HarvestedProductionHeader");
}

void definitions(Xml& x, const SimResult& r, const FileSpec& f) {
  const MachineProfile& p = r.profile;
  const bool v3 = p.hprVersion != "2.1";
  // The definitions' date lies at an offset of minus 20 days plus 9 hours from the start date, in
  // milliseconds.
  const std::string defDate = dateTimeText(r.options.startDate, -20LL * 24 * 3600 * 1000 + 9LL * 3600 * 1000);
  x.leaf("MachineKey", r.machineKey);
  x.leaf("MachineUserID", p.manufacturer + " " + p.model, {{"agency", "Other"}});
  x.leaf("MachineOwnerID", "");
  x.leaf("MachineApplicationVersion", p.application);
  x.leaf("MachineBaseManufacturer", p.manufacturer);
  x.leaf("MachineBaseModel", p.model);
  x.leaf("MachineHeadManufacturer", p.headManufacturer);
  x.leaf("MachineHeadModel", p.headModel);
  for (std::size_t i = 0; i < r.operators.size(); ++i) {
    x.open("OperatorDefinition");
    // Operator keys run 1, 2, ... in the order of r.operators.
    x.leaf("OperatorKey", static_cast<std::int64_t>(i + 1));
    x.leaf("OperatorUserID", "OP-" + std::to_string(i + 1), {{"agency", "Other"}});
    x.open("ContactInformation");
    x.leaf("FirstName", r.operators[i]);
    x.close("ContactInformation");
    x.close("OperatorDefinition");
  }
  // One entry per species index, in the order the species loop below runs.
  static const char* barkA[kSpecies] = {"4.0", "3.0", "4.0", "3.5", "4.0"};
  static const char* barkB[kSpecies] = {"0.060", "0.040", "0.055", "0.050", "0.050"};
  for (int sp = 0; sp < kSpecies; ++sp) {
    x.open("SpeciesGroupDefinition");
    x.leaf("SpeciesGroupModificationDate", defDate);
    x.leaf("SpeciesGroupUserID", speciesName(sp) + "#" + speciesInfo(sp), {{"agency", "Other"}});
    x.leaf("SpeciesGroupName", speciesName(sp));
    x.leaf("SpeciesGroupInfo", speciesInfo(sp));
    x.leaf("SpeciesGroupVersion", "1");
    x.leaf("DBHHeight", 130, {{"modificationRestricted", "false"}});
    x.open("Grades", {{"modificationRestricted", "false"}});
    x.leaf("StartGrade", 1);
    for (int g = 1; g <= 2; ++g) {
      x.open("Grade");
      x.leaf("GradeNumber", g);
      x.leaf("GradeName", "Kv" + std::to_string(g));
      x.close("Grade");
    }
    x.close("Grades");
    x.open("BarkFunction", {{"barkFunctionCategory", "Swedish Zacco"}});
    x.open("SwedishZacco");
    x.leaf("ConstantA", barkA[sp]);
    x.leaf("FactorB", barkB[sp]);
    x.close("SwedishZacco");
    x.close("BarkFunction");
    // Stem code definitions are written only for versions other than 2.1.
    if (v3)
      for (const auto& code : stemCodeTexts()) x.leaf("StemCode", code, {{"modificationRestricted", "false"}});
    x.leaf("SpeciesGroupKey", speciesKey(p, sp));
    x.close("SpeciesGroupDefinition");
  }
  static const char* info[kLogKinds] = {"Timmer", "Massaved", "Energived"};
  for (int sp = 0; sp < kSpecies; ++sp) {
    for (int kind = 0; kind < kLogKinds; ++kind) {
      // Species without timber get no timber product definition.
      if (kind == kTimber && !hasTimber(sp)) continue;
      x.open("ProductDefinition");
      x.leaf("ProductKey", productKey(p, sp, kind));
      x.open("ClassifiedProductDefinition");
      x.leaf("ProductName", productName(sp, kind));
      x.leaf("ModificationDate", defDate);
      x.leaf("ProductInfo", info[kind], {{"modificationRestricted", "false"}});
      x.leaf("ProductGroupName", info[kind]);
      x.open("DiameterDefinition", {{"modificationRestricted", "false"}});
      x.open("DiameterClasses", {{"diameterClassCategory", "Top"}});
      // Timber gets top-diameter classes from 130 mm in steps of 20 up to 390 (14 classes); pulp
      // gets one class at 50 and energy one at 0.
      int lo = kind == kTimber ? 130 : (kind == kPulp ? 50 : 0);
      int hi = kind == kTimber ? 400 : lo;
      for (int d = lo; d <= hi; d += 20) {
        x.open("DiameterClass");
        x.leaf("DiameterClassLowerLimit", d);
        x.close("DiameterClass");
      }
      x.close("DiameterClasses");
      x.leaf("DiameterClassMAX", kind == kTimber ? 600 : 700);
      x.leaf("DiameterUnderBark", kind == kTimber ? "true" : "false");
      x.close("DiameterDefinition");
      x.open("LengthDefinition", {{"modificationRestricted", "false"}});
      // Length classes stop at 540 cm: timber 340, 370, ... 520 (7 classes), pulp 300 to 540 by 60
      // (5), energy 100 to 500 by 100 (5).
      int l0 = kind == kTimber ? 340 : (kind == kPulp ? 300 : 100);
      int step = kind == kTimber ? 30 : (kind == kPulp ? 60 : 100);
      for (int l = l0; l <= 540; l += step) {
        x.open("LengthClass");
        x.leaf("LengthClassLowerLimit", l);
        x.close("LengthClass");
      }
      x.leaf("LengthClassMAX", 560);
      x.close("LengthDefinition");
      x.leaf("ProductUserID", productName(sp, kind), {{"agency", "Other"}});
      x.leaf("SpeciesGroupKey", speciesKey(p, sp));
      x.close("ClassifiedProductDefinition");
      x.close("ProductDefinition");
    }
  }
  // Only the objects this file's stems come from are defined, in ascending object index, once each
  // however many stems share one.
  std::set<int> objects;
  for (int s : f.stems) objects.insert(r.stems[s].object);
  for (int oi : objects) {
    const ObjectModel& obj = r.objects[oi];
    std::int64_t start = 0;
    // StartDate is the harvest time of the object's first stem in the whole run (r.stems is in
    // harvest order), not of this file; the set was built from stems, so one is always found.
    for (const auto& s : r.stems)
      if (s.object == oi) {
        start = s.harvest;
        break;
      }
    x.open("ObjectDefinition");
    x.leaf("ObjectUserID", obj.userId, {{"agency", "Other"}});
    x.leaf("ObjectName", obj.name);
    x.leaf("ForestCertification", "PEFC");
    x.leaf("ContractNumber", obj.contract);
    x.leaf("ObjectKey", obj.key);
    x.leaf("StartDate", dateTimeText(r.options.startDate, start));
    x.open("SubObject");
    x.leaf("SubObjectUserID", obj.userId + "-1", {{"agency", "Other"}});
    x.leaf("SubObjectName", "01");
    x.leaf("SubObjectKey", obj.key);
    x.close("SubObject");
    x.close("ObjectDefinition");
  }
}

// zero writes the literal text 0 for all three values; otherwise latitude and longitude get 7
// decimals and altitude 1.
void coordinates(Xml& x, const char* receiver, double lat, double lon, double alt, bool zero) {
  x.open("StemCoordinates", {{"receiverPosition", receiver}, {"coordinateReferenceSystem", "WGS84"}});
  x.leaf("Latitude", zero ? std::string("0") : quorvik::fixedText(lat, 7), {{"latitudeCategory", "North"}});
  x.leaf("Longitude", zero ? std::string("0") : quorvik::fixedText(lon, 7), {{"longitudeCategory", "East"}});
  x.leaf("Altitude", zero ? std::string("0") : quorvik::fixedText(alt, 1));
  x.close("StemCoordinates");
}

void stem(Xml& x, TimeText& clock, const SimResult& r, const Stem& s) {
  const MachineProfile& p = r.profile;
  const ObjectModel& obj = r.objects[s.object];
  const Tree& t = obj.trees[s.tree];
  x.open("Stem");
  x.leaf("StemKey", s.key);
  x.leaf("ObjectKey", obj.key);
  x.leaf("SubObjectKey", obj.key);
  x.leaf("SpeciesGroupKey", speciesKey(p, t.species));
  x.leaf("OperatorKey", s.operatorKey);
  x.time("HarvestDate", clock, s.harvest, 3);
  x.leaf("StemNumber", s.number);
  // Unprocessed stems were only felled; processed ones are multi-tree or single-tree by
  // s.multiTree.
  x.leaf("ProcessingCategory", !s.processed ? "SingleTreeFelling"
                                            : (s.multiTree ? "MultiTreeProcessing" : "SingleTreeProcessing"));
  // Three cases: a recorded position gives the machine coordinates (plus crane-tip ones when the
  // profile wants them), zeroPosition writes zeros, and otherwise no StemCoordinates element
  // appears at all.
  if (s.hasPosition) {
    auto g = quorvik::CoordTransform::gridToGeoExact(s.gps.n, s.gps.e, "SWEREF99");
    coordinates(x, "Base machine position", g.lat, g.lon, s.gpsAltitude, false);
    if (p.craneTip) {
      // The tip lies at the GPS position plus the extension in metres along bearing plus boom
      // angle; e.g. bearing 90, angle 0 and 850 cm put it 8.5 m east. Its altitude is the tree's
      // ground, not the GPS altitude.
      Vec2 tip = s.gps + (s.boomExtension / 100.0) * unitAt(s.bearing + s.boomAngle);
      auto c = quorvik::CoordTransform::gridToGeoExact(tip.n, tip.e, "SWEREF99");
      coordinates(x, "Crane tip position when felling the tree", c.lat, c.lon, t.ground, false);
    }
  } else if (s.zeroPosition) {
    coordinates(x, "Base machine position", 0, 0, 0, true);
  }
  if (s.stemCode >= 0) x.leaf("StemCode", stemCodeTexts()[s.stemCode]);
  if (s.bio) x.leaf("BioEnergyAdaption", bioText(s.bio));
  // Profiles with SessionId pass 7 digits to the extension times, others 3; HarvestDate always
  // uses 3.
  const int timeDigits = p.sessionId ? 7 : 3;
  x.open("Extension");
  // 2000 plus the whole days since the start day's midnight; e.g. a harvest at 129600000 ms (36 h)
  // is day 1, giving 2001.
  if (p.sessionId) x.leaf("SessionId", 2000 + static_cast<std::int64_t>(s.harvest / (24LL * 3600 * 1000)));
  // Crane data go in the Extension only for profiles without BoomPositioning; the others write
  // them after StumpTreatment below.
  if (!p.boomPositioning) {
    x.leaf("MachineBearing", s.bearing);
    x.leaf("CraneAngle", s.boomAngle);
    x.leaf("MeanCraneLength", s.boomExtension);
  }
  // Without a position the precision and satellite count are written as 0 rather than the stored
  // values.
  x.leaf("GpsPrecision", s.hasPosition ? num(s.gpsPrecision) : std::string("0"));
  x.leaf("NumberOfSatellites", s.hasPosition ? s.satellites : 0);
  x.time("FellCutStartTime", clock, s.fellStart, timeDigits);
  x.time("FellCutEndTime", clock, s.fellEnd, timeDigits);
  if (s.processed) x.time("TiltUpStartTime", clock, s.tiltUp, timeDigits);
  x.close("Extension");
  if (p.stumpTreatment) x.leaf("StumpTreatment", "false");
  if (p.boomPositioning) {
    x.open("BoomPositioning", {{"boomPositioningCategory", "Felling"}});
    x.leaf("BoomAngle", s.boomAngle);
    x.leaf("BoomExtension", s.boomExtension);
    x.leaf("MachineBearing", s.bearing);
    x.close("BoomPositioning");
    // The last-log-cut record exists only for processed stems, since a felled-only stem has no
    // logs; its bearing is always 0.
    if (p.lastLogCut && s.processed) {
      x.open("BoomPositioning", {{"boomPositioningCategory", "Last log cut"}});
      x.leaf("BoomAngle", s.lastCutAngle);
      x.leaf("BoomExtension", s.lastCutExtension);
      x.leaf("MachineBearing", 0);
      x.close("BoomPositioning");
    }
  }
  // Bucking is recomputed from the tree here; the felled stem's volume and every log below come
  // from this one list.
  const auto logs = buck(t);
  const std::string refHeight = std::to_string(p.referenceHeight);
  // Felled-only stems end here with their estimated volumes, and no grade or logs.
  if (!s.processed) {
    x.open("SingleTreeFelledStem");
    x.leaf("DBH", s.dbh);
    x.leaf("ReferenceDiameter", s.refDiameter, {{"referenceDiameterHeight", refHeight}});
    x.leaf("StemVolume", num(sumM3sob(logs)), {{"stemVolumeCategory", "m3sobEstimated"}});
    x.leaf("StemVolume", num(t.m3sub), {{"stemVolumeCategory", "m3subEstimated"}});
    x.close("SingleTreeFelledStem");
    x.close("Stem");
    return;
  }
  const char* element = s.multiTree ? "MultiTreeProcessedStem" : "SingleTreeProcessedStem";
  x.open(element);
  if (s.multiTree) x.leaf("StemBunchKey", s.bunchKey);
  x.leaf("DBH", s.dbh);
  x.leaf("ReferenceDiameter", s.refDiameter, {{"referenceDiameterHeight", refHeight}});
  x.open("StemGrade");
  // Grade 1 when the last two decimal digits of shape are below 70, else 2; e.g. shape 1234 gives
  // 34, grade 1, and 1285 gives 85, grade 2.
  x.leaf("GradeValue", t.shape % 100 < 70 ? 1 : 2, {{"gradeStartPosition", "0"}});
  x.close("StemGrade");
  // Log times run on one clock: each log first feeds for its length, then is cut for kCutMillis,
  // and the next log's feeding starts where that cut ended.
  std::int64_t cut = s.cutStart;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const LogPiece& l = logs[i];
    cut += feedMillis(l.lengthCm);
    x.open("Log");
    x.leaf("LogKey", static_cast<std::int64_t>(i + 1));
    x.leaf("ProductKey", productKey(p, t.species, l.kind));
    x.leaf("LogVolume", num(l.m3price), {{"logVolumeCategory", "m3 (price)"}, {"logMeasurementCategory", "Machine"}});
    x.leaf("LogVolume", num(l.m3sob), {{"logVolumeCategory", "m3sob"}, {"logMeasurementCategory", "Machine"}});
    x.leaf("LogVolume", num(l.m3sub), {{"logVolumeCategory", "m3sub"}, {"logMeasurementCategory", "Machine"}});
    x.open("CuttingCategory");
    // Energy logs are recorded as manual cuts, all others as automatic.
    x.leaf("CuttingReason", l.kind == kEnergy ? "Other manual" : "Automatic");
    x.close("CuttingCategory");
    x.open("Extension");
    x.time("CuttingStartTime", clock, cut, timeDigits);
    x.time("CuttingEndTime", clock, cut + kCutMillis, timeDigits);
    x.leaf("StartPos", l.startCm);
    x.close("Extension");
    cut += kCutMillis;
    x.open("LogMeasurement", {{"logMeasurementCategory", "Machine"}});
    x.leaf("LogDiameter", l.buttOb, {{"logDiameterCategory", "Butt ob"}});
    x.leaf("LogDiameter", l.buttUb, {{"logDiameterCategory", "Butt ub"}});
    x.leaf("LogDiameter", l.midOb, {{"logDiameterCategory", "Mid ob"}});
    x.leaf("LogDiameter", l.midUb, {{"logDiameterCategory", "Mid ub"}});
    x.leaf("LogDiameter", l.topOb, {{"logDiameterCategory", "Top ob"}});
    x.leaf("LogDiameter", l.topUb, {{"logDiameterCategory", "Top ub"}});
    x.leaf("LogLength", l.lengthCm);
    x.close("LogMeasurement");
    x.close("Log");
  }
  x.close(element);
  x.close("Stem");
}

}  // namespace

void writeHpr(const SimResult& r, const FileSpec& f, const std::function<void(std::string_view)>& sink) {
  // A piece is flushed once the buffer reaches 1 MiB; the check runs only after a whole stem, so a
  // piece may exceed that by one stem, hence the 64 KiB of extra reserve.
  constexpr std::size_t kPiece = 1 << 20;
  std::string out;
  out.reserve(kPiece + (1 << 16));
  // The byte-order mark goes before the XML declaration, only when the profile asks for one.
  if (r.profile.byteOrderMark) out += "\xEF\xBB\xBF";
  Xml x(out, r.profile.indent);
  TimeText clock(r.options.startDate);
  header(x, r, f);
  x.open(kMachine, {{"machineCategory", "Harvester"}});
  definitions(x, r, f);
  for (int s : f.stems) {
    stem(x, clock, r, r.stems[s]);
    // Clearing keeps the Xml writer usable because it holds a reference to out; its depth and line
    // state continue into the next piece.
    if (out.size() >= kPiece) {
      sink(out);
      out.clear();
    }
  }
  x.close(kMachine);
  x.close("HarvestedProduction");
  // The last close leaves its line open, so a final newline ends the document before the rest is
  // sent.
  out += '\n';
  sink(out);
}

std::string hprDocument(const SimResult& r, const FileSpec& f) {
  std::string doc;
  // Joins the pieces into one string, so the whole document sits in memory at once.
  writeHpr(r, f, [&](std::string_view piece) { doc += piece; });
  return doc;
}

}  // namespace standsim
