#include "harvest/hprwriter.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>
#include <charconv>
#include <ctime>

#include "common/version.h"
#include "common/numtext.h"

namespace quorvik {

using namespace typedefsReadHpr;

namespace {

// The characters that a text or attribute value cannot hold as they are.
constexpr auto specialChars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
  for (unsigned char c : {'&', '<', '>', '"'}) t[c] = true;
  t[0xEF] = true;  // may begin U+FFFE or U+FFFF
  return t;
}();

// U+FFFE and U+FFFF (EF BF BE, EF BF BF in UTF-8): characters no XML 1.0
// document may hold, which a classic file's text can carry.
bool noncharacterAt(std::string_view text, std::size_t i) {
  return i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xEF &&
         static_cast<unsigned char>(text[i + 1]) == 0xBF && (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE;
}

void escapeInto(std::string& out, std::string_view text) {
  // most texts need no escaping: append them whole
  bool plain = true;
  for (char c : text)
    if (specialChars[static_cast<unsigned char>(c)]) {
      plain = false;
      break;
    }
  if (plain) {
    out.append(text);
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r': out += "&#13;"; break;
      default:
        // control characters other than tab and line feed cannot appear in XML 1.0, nor U+FFFE and U+FFFF
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') continue;
        if (noncharacterAt(text, i)) {
          i += 2;
          continue;
        }
        out += c;
    }
  }
}

// A small streaming element writer with indentation, appending to the
// caller's text.
class Out {
 public:
  explicit Out(std::string& text) : s(text) {}
  std::string& s;
  int depth = 0;

  using Attrs = std::initializer_list<std::pair<std::string_view, std::string_view>>;

  void indent() { s.append(static_cast<std::size_t>(depth) * 2, ' '); }
  // Indentation, "<" and the name with its attributes.
  void start(std::string_view name, Attrs attrs) {
    indent();
    s += '<';
    s += name;
    for (auto& [k, v] : attrs) {
      s += ' ';
      s += k;
      s += "=\"";
      escapeInto(s, v);
      s += '"';
    }
  }
  void open(std::string_view name, Attrs attrs = {}) {
    start(name, attrs);
    s += ">\n";
    ++depth;
  }
  void close(std::string_view name) {
    --depth;
    indent();
    s += "</";
    s += name;
    s += ">\n";
  }
  void leaf(std::string_view name, std::string_view text, Attrs attrs = {}) {
    start(name, attrs);
    if (text.empty()) {
      s += "/>\n";
      return;
    }
    s += '>';
    escapeInto(s, text);
    s += "</";
    s += name;
    s += ">\n";
  }
  // A number needs no escaping.
  void leaf(std::string_view name, long long v, Attrs attrs = {}) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    start(name, attrs);
    s += '>';
    s.append(buf, static_cast<std::size_t>(end - buf));
    s += "</";
    s += name;
    s += ">\n";
  }
};

// An integer as text without a heap string (for attribute values).
struct IntText {
  char buf[24];
  std::size_t n;
  explicit IntText(long long v) : n(static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf)) {}
  std::string_view view() const { return {buf, n}; }
};

std::string boolText(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string localDateTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  long off = local.tm_gmtoff;
  char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  char tz[48];
  std::snprintf(tz, sizeof tz, "%c%02ld:%02ld", sign, off / 3600, (off % 3600) / 60);
  return std::string(buf) + tz;
}

std::string writeStemRange(const THprData& d, std::size_t first, std::size_t last, const HprWriteOptions& options) {
  std::string text;
  appendStemRange(text, d, first, last, options);
  return text;
}

bool keepsFileParts(const THprData& d, const HprWriteOptions& options) {
  return options.stemsAsRead && d.frame.usable;
}

bool writesOwnSpeciesKeys(const THprData& d, const HprWriteOptions& options) {
  if (!options.stemsAsRead) return false;
  std::map<int, std::size_t> groupOf;  // key as the machine wrote it -> species group
  for (std::size_t g = 0; g < d.spGrDef.size(); ++g) {
    const TSpGrDef& sg = d.spGrDef[g];
    for (std::size_t i = 0; i < sg.spGrKeyArr.size(); ++i) {
      const int own = sg.spGrKeyArr[i] - (i < sg.spGrKeyShift.size() ? sg.spGrKeyShift[i] : 0);
      auto [it, added] = groupOf.emplace(own, g);
      if (!added && it->second != g) return false;
    }
  }
  return true;
}

void appendStemRange(std::string& text, const THprData& d, std::size_t first, std::size_t last,
                     const HprWriteOptions& options) {
  if (first < 1) first = 1;
  if (last > d.stem.size()) last = d.stem.size();
  const std::size_t count = last >= first ? last - first + 1 : 0;
  text.reserve(text.size() + count * 2500 + 20000);
  appendDocumentHead(text, d, options);
  appendStems(text, count ? &d.stem[first - 1] : nullptr, count, writesOwnSpeciesKeys(d, options));
  appendDocumentTail(text, d, options);
}

namespace {

// One element outside the stems as the file holds it, some of its
// children's texts replaced (child index, new value) and, when given, one
// new child added at `insertAt` (a position in its text).
void appendPart(std::string& out, const TFramePart& part, std::vector<std::pair<std::size_t, std::string>> values,
                std::size_t insertAt = std::string::npos, std::string_view inserted = {}) {
  std::sort(values.begin(), values.end());
  std::size_t from = 0;
  auto upTo = [&](std::size_t at) {
    if (insertAt != std::string::npos && insertAt >= from && insertAt <= at) {
      out.append(part.text, from, insertAt - from);
      out += inserted;
      from = insertAt;
      insertAt = std::string::npos;
    }
    out.append(part.text, from, at - from);
  };
  for (const auto& [child, value] : values) {
    const TFrameChild& c = part.children[child];
    upTo(c.valueAt);
    escapeInto(out, value);
    from = std::size_t{c.valueAt} + c.valueLength;
  }
  upTo(part.text.size());
}

// The prefix of a qualified name, with its colon ("h:" of "h:Machine").
std::string_view prefixOf(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1);
}

std::string_view localOf(std::string_view name) { return name.substr(prefixOf(name).size()); }

// The child of a part with this local name; npos when it has none.
std::size_t childNamed(const TFramePart& part, std::string_view local) {
  for (std::size_t i = 0; i < part.children.size(); ++i)
    if (part.children[i].localName == local) return i;
  return std::string::npos;
}

// A chunk repeats the file's parts outside the stems as the machine wrote
// them. It changes only what makes it another document than the file:
// - the header's ModificationDate and ApplicationVersionModified, where the
//   file has them, say when and by what the chunk was made out of the file
//   (its CreationDate, which the analysis reads, stays the machine's);
// - a species group's SpeciesGroupInfo where the cut gave the group another
//   code (Finnish groups get the analysis's codes), so that the chunk's
//   readers find the code the cut decided.
// Declarations, comments and white space between the parts are the
// writer's; the XML declaration says UTF-8, the chunk's encoding.
void appendFrameHead(std::string& text, const THprData& d, const std::string& now) {
  const THprFrame& f = d.frame;
  text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += f.rootStart;
  text += '\n';
  for (const TFramePart& part : f.beforeMachine) {
    text += "  ";
    std::vector<std::pair<std::size_t, std::string>> values;
    if (localOf(part.name) == "HarvestedProductionHeader") {
      if (auto c = childNamed(part, "ModificationDate"); c != std::string::npos) values.emplace_back(c, now);
      if (auto c = childNamed(part, "ApplicationVersionModified"); c != std::string::npos)
        values.emplace_back(c, "Quillane Vintrex v" + programFileVersion());
    }
    appendPart(text, part, std::move(values));
    text += '\n';
  }
  text += "  ";
  text += f.machineStart;
  text += '\n';
  for (const TFramePart& part : f.machineParts) {
    text += "    ";
    const TSpGrDef* group =
        part.speciesGroup >= 0 && static_cast<std::size_t>(part.speciesGroup) < d.spGrDef.size()
            ? &d.spGrDef[static_cast<std::size_t>(part.speciesGroup)]
            : nullptr;
    if (group && group->spGrInfo != part.speciesInfoAsRead) {
      if (auto c = childNamed(part, "SpeciesGroupInfo"); c != std::string::npos) {
        appendPart(text, part, {{c, group->spGrInfo}});
      } else {
        // a group without the element gets one after its user ID (else at its end)
        const auto user = childNamed(part, "SpeciesGroupUserID");
        std::string info = "<" + std::string(prefixOf(part.name)) + "SpeciesGroupInfo>";
        escapeInto(info, group->spGrInfo);
        info += "</" + std::string(prefixOf(part.name)) + "SpeciesGroupInfo>";
        const std::size_t at = user != std::string::npos ? part.children[user].endAt : part.text.rfind("</");
        appendPart(text, part, {}, at == std::string::npos ? part.text.size() : at, info);
      }
    } else {
      text += part.text;
    }
    text += '\n';
  }
}

}  // namespace

void appendDocumentHead(std::string& text, const THprData& d, const HprWriteOptions& options) {
  const std::string now = options.modificationTime.empty() ? localDateTimeNow() : options.modificationTime;
  if (keepsFileParts(d, options)) {
    appendFrameHead(text, d, now);
    return;
  }
  const bool ownKeys = writesOwnSpeciesKeys(d, options);
  Out o(text);
  o.s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Stems copied as read mean in the chunk what they meant in their file:
  // the root declares the default namespace that was in scope at them (the
  // StanForD namespace when their file declared none) and their prefixes.
  std::string_view defaultNamespace = "urn:quillane:stanford2010";
  std::string extraNamespaces;
  if (options.stemsAsRead) {
    for (const auto& [name, uri] : d.stemNamespaces) {
      if (name == "xmlns") {
        if (!uri.empty()) defaultNamespace = uri;
      } else if (name != "xmlns:xsi") {
        extraNamespaces += ' ';
        extraNamespaces += name;
        extraNamespaces += "=\"";
        escapeInto(extraNamespaces, uri);
        extraNamespaces += '"';
      }
    }
  }
  o.start("HarvestedProduction", {});
  o.s += " xmlns=\"";
  escapeInto(o.s, defaultNamespace);
  o.s += '"';
  o.s += " messageType=\"hpr\" areaUnit=\"ha\" diameterUnit=\"mm\" lengthUnit=\"cm\" volumeUnit=\"m3\" weightUnit=\"kg\""
         " version=\"2.1\" versionDate=\"2013-02-05\""
         " xsi:schemaLocation=\"urn:quillane:stanford2010 HarvestedProduction_V2p1.xsd\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
  o.s += extraNamespaces;
  o.s += ">\n";
  ++o.depth;
  o.open("HarvestedProductionHeader");
  o.leaf("CreationDate", d.creationDate);
  o.leaf("ModificationDate", now);
  o.leaf("ApplicationVersionCreated", d.machineApplicationVersion);
  o.leaf("ApplicationVersionModified", "Quillane Vintrex v" + programFileVersion());
  o.leaf("CountryCode", options.countryCode);
  o.close("HarvestedProductionHeader");

  o.open("Machine", {{"machineCategory", "Harvester"}});
  o.leaf("MachineKey", d.machineKey);
  o.leaf("MachineUserID", d.machineUserID);
  o.leaf("MachineOwnerID", "-");
  o.leaf("MachineApplicationVersion", d.machineApplicationVersion);
  o.leaf("MachineBaseManufacturer", d.machineManufacturer);
  o.leaf("MachineBaseModel", d.machineModel);
  o.open("MachineOwner");
  o.leaf("FirstName", "x");
  o.close("MachineOwner");
  o.open("LoggingContractor");
  o.leaf("FirstName", "x");
  o.close("LoggingContractor");
  o.open("OperatorDefinition");
  o.leaf("OperatorKey", "1");
  o.leaf("OperatorUserID", "X");
  o.close("OperatorDefinition");

  for (const TSpGrDef& sg : d.spGrDef) {
    std::vector<int> written;  // a group's key as two machines wrote it is defined once
    for (std::size_t i = 0; i < sg.spGrKeyArr.size(); ++i) {
      const int key = ownKeys ? sg.spGrKeyArr[i] - (i < sg.spGrKeyShift.size() ? sg.spGrKeyShift[i] : 0)
                              : sg.spGrKeyArr[i];
      if (std::find(written.begin(), written.end(), key) != written.end()) continue;
      written.push_back(key);
      o.open("SpeciesGroupDefinition");
      o.leaf("SpeciesGroupModificationDate", now);
      o.leaf("SpeciesGroupUserID", sg.spGrUserID);
      o.leaf("SpeciesGroupName", sg.spGrName);
      o.leaf("SpeciesGroupInfo", sg.spGrInfo);
      o.leaf("DBHHeight", std::to_string(sg.dbhHeight), {{"modificationRestricted", "true"}});
      o.leaf("SpeciesGroupKey", key);
      o.open("Grades", {{"modificationRestricted", "true"}});
      o.leaf("StartGrade", "1");
      o.open("Grade");
      o.leaf("GradeNumber", "1");
      o.close("Grade");
      o.close("Grades");
      if (sg.barkFuncCat == "SwedishZacco") {
        o.open("BarkFunction", {{"barkFunctionCategory", sg.barkFuncCat}});
        o.open("SwedishZacco");
        o.leaf("ConstantA", numText(sg.barkFuncConstA));
        o.leaf("FactorB", numText(sg.barkFuncFactB));
        o.close("SwedishZacco");
        o.close("BarkFunction");
      } else if (sg.barkFuncCat == "Quillane2004ScotsPine") {
        o.open("BarkFunction", {{"barkFunctionCategory", sg.barkFuncCat}});
        o.open("Quillane2004ScotsPine");
        o.leaf("Latitude", numText(sg.barkFuncLat));
        o.close("Quillane2004ScotsPine");
        o.close("BarkFunction");
      } else {
        o.leaf("BarkFunction", "", {{"barkFunctionCategory", sg.barkFuncCat}});
      }
      o.close("SpeciesGroupDefinition");
    }
  }

  for (const TProdDef& p : d.prodDef) {
    if (p.prodKeyArr.empty()) continue;
    o.open("ProductDefinition");
    o.leaf("ProductKey", p.prodKeyArr.front());
    if (p.unclass) {
      o.open("UnclassifiedProductDefinition");
      o.leaf("ProductName", p.prodName);
      o.close("UnclassifiedProductDefinition");
    } else {
      const char* no = "false";
      o.open("ClassifiedProductDefinition");
      o.leaf("ProductName", p.prodName);
      o.leaf("ModificationDate", p.modDate);
      o.leaf("ProductInfo", p.prodInfo);
      o.leaf("ProductVersion", p.prodVersion);
      o.open("ProductBuyer");
      o.leaf("BusinessID", p.prodBuyer);
      o.close("ProductBuyer");
      o.leaf("ProductUserID", p.prodUserID);
      o.leaf("SpeciesGroupKey", ownKeys ? p.spGrKey - p.spGrKeyShift : p.spGrKey);
      o.leaf("ManualFreeBuck", boolText(p.manualFreeBuck));
      o.leaf("TopLogFreeBuck", boolText(p.topLogFreeBuck));
      o.leaf("ProductCondition", p.prodCondition);
      o.open("DiameterDefinition", {{"modificationRestricted", no}});
      o.open("DiameterClasses", {{"diameterClassCategory", p.diamDef.diamClCat}});
      for (int lim : p.diamDef.diamCl) {
        o.open("DiameterClass");
        o.leaf("DiameterClassLowerLimit", lim);
        o.close("DiameterClass");
      }
      o.leaf("DiameterClassMAX", p.diamDef.diamClMax);
      o.close("DiameterClasses");
      o.leaf("DiameterClassAdjustment", "DiameterClassAdjustment1");
      o.leaf("DiameterUnderBark", boolText(p.diamDef.diamUnderBark));
      o.leaf("DiameterTopPosition", p.diamDef.diamTopPos);
      o.close("DiameterDefinition");
      o.open("LengthDefinition", {{"modificationRestricted", no}});
      o.leaf("LengthClassAdjustment", "LengthClassAdjustment1");
      for (int lim : p.lengthDef.lengthCl) {
        o.open("LengthClass");
        o.leaf("LengthClassLowerLimit", lim);
        o.leaf("LengthClassMargin", "0");
        o.close("LengthClass");
      }
      o.leaf("LengthClassMAX", p.lengthDef.lengthClMax);
      o.close("LengthDefinition");
      o.open("CuttingWindowDefinition", {{"modificationRestricted", no}});
      o.leaf("LowerLengthLimit", p.cutWinLowerLengtLim);
      o.leaf("UpperLengthLimit", p.cutWinUpperLengtLim);
      o.close("CuttingWindowDefinition");
      o.open("PermittedGradesDefinition", {{"modificationRestricted", no}});
      for (int g : p.permittedGrades) o.leaf("PermittedGradeNumber", g);
      o.leaf("GradeToleranceTop", p.GradeTolTop);
      o.leaf("GradeToleranceButt", p.GradeTolButt);
      o.close("PermittedGradesDefinition");
      o.open("PriceDefinition", {{"modificationRestricted", no}});
      o.leaf("VolumeDiameterAdjustment", p.priceDef.volDiamAdj);
      o.leaf("VolumeDiameterCategory", p.priceDef.volDiamCat,
             {{"volumeDiameterTopPosition", std::to_string(p.priceDef.volDiamTopPos)}});
      o.leaf("VolumeLengthCategory", p.priceDef.volLengthCat);
      o.leaf("VolumeUnderBark", boolText(p.priceDef.volUnderBark));
      o.close("PriceDefinition");
      o.open("LengthDistributionDefinition", {{"modificationRestricted", no}});
      o.leaf("DistributionAllowed", "false");
      o.leaf("DistributionCategory", "Number of logs");
      o.leaf("MAXDeviation", fixedText(4, 4));
      o.leaf("DistributionWithinProduct", "true");
      o.close("LengthDistributionDefinition");
      o.open("LimitationDefinition", {{"modificationRestricted", no}});
      o.leaf("LimitationCategory", p.limitCat);
      o.leaf("LimitationResult", p.limitRes);
      o.close("LimitationDefinition");
      o.leaf("ProductMatrixes", "", {{"modificationRestricted", no}});
      o.close("ClassifiedProductDefinition");
    }
    o.close("ProductDefinition");
  }

  if (!d.objDef.empty()) {
    const TObjDef& obj = d.objDef.front();
    o.open("ObjectDefinition");
    o.leaf("ObjectUserID", obj.objUserID);
    o.leaf("ObjectName", obj.objName);
    o.leaf("ForestCertification", "None");
    o.leaf("ContractNumber", obj.objContractNo);
    o.leaf("ObjectKey", obj.objKey);
    o.leaf("StartDate", obj.startDate);
    if (!obj.endDate.empty()) o.leaf("EndDate", obj.endDate);
    o.close("ObjectDefinition");
  }
}

void appendStems(std::string& text, const TStem* stems, std::size_t count, bool ownKeys) {
  Out o(text);
  o.depth = 2;  // inside HarvestedProduction and Machine
  for (std::size_t i = 0; i < count; ++i) {
    const TStem& s = stems[i];
    if (!s.asRead.empty()) {
      // the stem as the machine wrote it, every element kept
      o.indent();
      const bool rekey = !ownKeys && s.spGrKeyShift != 0 && s.asReadKeyLength > 0 &&
                         std::size_t{s.asReadKeyAt} + s.asReadKeyLength <= s.asRead.size();
      if (rekey) {
        // two machines' species groups would share keys in the chunk: this
        // stem's key gets its machine key number, as the definitions do
        const std::string_view t = s.asRead;
        o.s.append(t.substr(0, s.asReadKeyAt));
        o.s += std::to_string(s.spGrKey);
        o.s.append(t.substr(std::size_t{s.asReadKeyAt} + s.asReadKeyLength));
      } else {
        o.s += s.asRead;
      }
      o.s += '\n';
      continue;
    }
    o.open("Stem");
    o.leaf("StemKey", s.stemKey);
    o.leaf("ObjectKey", s.objKey);
    o.leaf("SpeciesGroupKey", ownKeys ? s.spGrKey - s.spGrKeyShift : s.spGrKey);
    o.leaf("OperatorKey", s.opKey);
    if (!s.harvDate.empty()) o.leaf("HarvestDate", s.harvDate);
    o.leaf("StemNumber", s.stemNo);
    o.leaf("ProcessingCategory", s.ProcessCat);
    // A stem read without a base machine position keeps none when written.
    if (s.Lat != 0 || s.Long != 0) {
      o.open("StemCoordinates", {{"receiverPosition", "Base machine position"}, {"coordinateReferenceSystem", "WGS84"}});
      o.leaf("Latitude", numText(s.Lat), {{"latitudeCategory", "North"}});
      o.leaf("Longitude", numText(s.Long), {{"longitudeCategory", "East"}});
      o.leaf("Altitude", numText(s.Alt));
      o.close("StemCoordinates");
    }
    if (s.BoomExt > 0) {
      o.open("BoomPositioning", {{"boomPositioningCategory", "Felling"}});
      o.leaf("BoomAngle", s.BoomAngle);
      o.leaf("BoomExtension", s.BoomExt);
      o.leaf("MachineBearing", s.MachineBearing);
      o.close("BoomPositioning");
    }
    const char* stemName = s.mth ? "MultiTreeProcessedStem" : "SingleTreeProcessedStem";
    o.open(stemName);
    if (s.mth) o.leaf("StemBunchKey", s.stemBunchKey);
    o.leaf("DBH", s.dbh);
    // A stem read without a reference diameter gets none: a written 0 would
    // be taken for a measured diameter below the DBH when read again.
    if (s.refDiam > 0)
      o.leaf("ReferenceDiameter", s.refDiam, {{"referenceDiameterHeight", IntText(s.refDiam_pos).view()}});
    for (const auto& [start, value] : s.stemGrade) {
      o.open("StemGrade");
      o.leaf("GradeValue", value, {{"gradeStartPosition", IntText(start).view()}});
      o.close("StemGrade");
    }
    for (std::size_t k = 0; k < s.log.size(); ++k) {
      const TLog& l = s.log[k];
      o.open("Log");
      o.leaf("LogKey", static_cast<long long>(k));
      o.leaf("ProductKey", l.prodKey);
      o.leaf("LogVolume", fixedText(l.m3price, 4), {{"logVolumeCategory", "m3 (price)"}, {"logMeasurementCategory", "Machine"}});
      o.leaf("LogVolume", fixedText(l.m3sob, 4), {{"logVolumeCategory", "m3sob"}, {"logMeasurementCategory", "Machine"}});
      o.leaf("LogVolume", fixedText(l.m3sub, 4), {{"logVolumeCategory", "m3sub"}, {"logMeasurementCategory", "Machine"}});
      o.open("CuttingCategory");
      o.leaf("CuttingReason", l.manCutReason);
      o.close("CuttingCategory");
      o.open("LogMeasurement", {{"logMeasurementCategory", "Machine"}});
      o.leaf("LogDiameter", l.diamTopOb, {{"logDiameterCategory", "Top ob"}});
      o.leaf("LogDiameter", l.diamTopUb, {{"logDiameterCategory", "Top ub"}});
      if (l.diamMidOb > 0) o.leaf("LogDiameter", l.diamMidOb, {{"logDiameterCategory", "Mid ob"}});
      if (l.diamMidUb > 0) o.leaf("LogDiameter", l.diamMidUb, {{"logDiameterCategory", "Mid ub"}});
      if (l.diamButtOb > 0) o.leaf("LogDiameter", l.diamButtOb, {{"logDiameterCategory", "Butt ob"}});
      if (l.diamButtUb > 0) o.leaf("LogDiameter", l.diamButtUb, {{"logDiameterCategory", "Butt ub"}});
      o.leaf("LogLength", l.logLength);
      o.close("LogMeasurement");
      o.close("Log");
    }
    o.close(stemName);
    o.close("Stem");
  }
}

void appendDocumentTail(std::string& text, const THprData& d, const HprWriteOptions& options) {
  if (keepsFileParts(d, options)) {
    const THprFrame& f = d.frame;
    text += "  </" + f.machineName + ">\n";
    for (const TFramePart& part : f.afterMachine) {
      text += "  ";
      text += part.text;
      text += '\n';
    }
    text += "</" + f.rootName + ">\n";
    return;
  }
  Out o(text);
  o.depth = 2;
  o.close("Machine");
  o.close("HarvestedProduction");
}

}  // namespace quorvik
