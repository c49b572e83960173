// The OGI export: the ObjectGeographicalInstruction document with one
// feature per calculation area (outline as GeoJSON in WGS 84, key figures,
// thinning-template bands) and the WKT file of the outlines. An unwritten
// Forestand document (the shadow) receives the same place shapes and
// polygons as the Forestand export, so that its feature counter numbers the
// features as the Forestand document would.
#include "export/ogi/ogiexport.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <system_error>

#include "common/version.h"
#include "common/datetext.h"
#include "common/xmlclean.h"
#include "common/language.h"
#include "common/numtext.h"
#include "export/forestand/forestanddetail.h"
#include "export/forestand/forestandexport.h"
#include "common/forestandnames.h"
#include "export/forestand/forestandparser2.h"

namespace quorvik {

namespace ogi {

namespace {

// Pads a number to at least two characters with a leading zero, so 7 gives "07" and 12 stays "12";
// longer numbers are kept whole.
std::string two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

// Builds date, "T", hh:mm:ss and milliseconds padded to three digits, then "Z" for a zero offset
// or a signed hh:mm offset. For example, 7200 seconds gives 120 minutes and "+02:00", and -19800
// gives 330 minutes and "-05:30". Leftover seconds of the offset are dropped by the integer
// division.
std::string isoLocalDateTime(const exportdoc::LocalTime& t) {
  std::string ms = std::to_string(t.millisecond);
  while (ms.size() < 3) ms.insert(ms.begin(), '0');
  std::string s = isoDateText(t.date) + "T" + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second) + "." + ms;
  if (t.offsetSeconds == 0) return s + "Z";
  // The sign is written separately, so the hours and minutes are taken from the absolute offset.
  const long minutes = std::labs(t.offsetSeconds) / 60;
  return s + (t.offsetSeconds < 0 ? "-" : "+") + two(static_cast<int>(minutes / 60)) + ":" +
         two(static_cast<int>(minutes % 60));
}

// The stamp for the leading XML comment: date, a space and hh:mm:ss, with no fraction and no
// offset.
std::string applicationDateTime(const exportdoc::LocalTime& t) {
  return isoDateText(t.date) + " " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

// Writes each position as "[lon, lat]", longitude first. Entries are joined by ", ", and the last
// one ends with "] " and a trailing space. Two points give "[18.1, 59.3], [18.2, 59.4] ". The
// caller inserts this as raw content inside a ring's own brackets.
std::string ringPositionsText(const std::vector<GeoPoint>& positions) {
  std::string text;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    text += '[';
    text += forestand::generalText(positions[k].lon);
    text += ", ";
    text += forestand::generalText(positions[k].lat);
    text += k + 1 < positions.size() ? "], " : "] ";
  }
  return text;
}

namespace {
// The height interval of a verdict's species part for height h: the last
// whose minimum is at most h, scanning from the first and stopping at the
// first that is higher.
const TypeDefs::TOHIntervall* intervalFor(const TypeDefs::TTrslGMall& part, float h) {
  const TypeDefs::TOHIntervall* found = nullptr;
  for (const TypeDefs::TOHIntervall& iv : part.OHIntervallArr) {
    // The early break relies on minima in ascending order: an interval listed after a higher one
    // is never reached. A height below the first minimum leaves the result null.
    if (static_cast<float>(iv.minOH) > h) break;
    found = &iv;
  }
  return found;
}

// verdict[0] selects the schedule in gMallArr and verdict[1] the species part within it. Any
// negative or out-of-range index yields null, and the callers then write no bands or the red
// style.
const TypeDefs::TTrslGMall* speciesPartOf(const TypeDefs::TInst& inst, const std::array<int, 5>& verdict) {
  if (verdict[0] < 0 || verdict[1] < 0) return nullptr;
  const auto schedule = static_cast<std::size_t>(verdict[0]);
  const auto part = static_cast<std::size_t>(verdict[1]);
  if (schedule >= inst.gMallArr.size() || part >= inst.gMallArr[schedule].trslGMallArr.size()) return nullptr;
  return &inst.gMallArr[schedule].trslGMallArr[part];
}
}  // namespace

// Evaluates every colour function of the matching interval at h as G = f1*h^f4 + f2 + f3*ln(h).
// Band b spans G[b-1] to G[b] and takes the colour f[0] of function b-1; it is skipped where G[b]
// is not positive. One last band from the final G up to 40 always follows. For example, G = {-2,
// 5, 9} gives (1: -2..5), (2: 5..9) and (3: 9..40).
std::vector<TemplateSection> templateSections(const TypeDefs::TInst& inst, const std::array<int, 5>& verdict,
                                              double OH) {
  std::vector<TemplateSection> out;
  const TypeDefs::TTrslGMall* part = speciesPartOf(inst, verdict);
  if (!part) return out;
  const float h = static_cast<float>(OH);
  // The curves are functions of ln(h): no band exists without a height.
  if (!(h > 0)) return out;
  const TypeDefs::TOHIntervall* iv = intervalFor(*part, h);
  if (!iv || iv->funkFargArr.empty()) return out;
  std::vector<float> G;
  for (const auto& f : iv->funkFargArr)
    G.push_back(static_cast<float>(f[1] * std::pow(static_cast<double>(h), f[4]) + f[2] +
                                   f[3] * std::log(static_cast<double>(h))));
  // Starting at 1 gives each band the previous curve as its lower bound, so n functions yield at
  // most n-1 bands here.
  for (std::size_t b = 1; b < G.size(); ++b)
    if (G[b] > 0)
      out.push_back({static_cast<int>(b), static_cast<double>(G[b - 1]), static_cast<double>(G[b]),
                     exportdoc::roundInt(iv->funkFargArr[b - 1][0])});
  // This top band is appended even when every earlier band was skipped, so a non-empty interval
  // always yields at least one section.
  out.push_back({static_cast<int>(G.size()), static_cast<double>(G.back()), 40.0,
                 exportdoc::roundInt(iv->funkFargArr.back()[0])});
  return out;
}

// verdict[2] picks the height interval and verdict[4] the grade row; element 1 of that row is the
// colour value. A value of 65280 selects the green style and 65535 the yellow one. Any other
// value, a missing part or any negative or out-of-range index falls back to red.
std::string prognosisStyle(const TypeDefs::TInst& inst, const std::array<int, 5>& verdict) {
  const TypeDefs::TTrslGMall* part = speciesPartOf(inst, verdict);
  if (part && verdict[2] >= 0 && verdict[4] >= 0) {
    const auto ivIndex = static_cast<std::size_t>(verdict[2]);
    const auto grade = static_cast<std::size_t>(verdict[4]);
    if (ivIndex < part->OHIntervallArr.size() && grade < part->OHIntervallArr[ivIndex].gStyrkaFargArr.size()) {
      const int colour = part->OHIntervallArr[ivIndex].gStyrkaFargArr[grade][1];
      if (colour == 65280) return "StyleGreen_StanForD";
      if (colour == 65535) return "StyleYellow_StanForD";
    }
  }
  return "StyleRed_StanForD";
}

// Runs over the whole serialised document, element texts and embedded GeoJSON included. Each entry
// maps a multi-byte sequence to one ASCII letter, so the text can only get shorter.
std::string documentReplacements(std::string text) {
  static const std::pair<std::string_view, std::string_view> table[] = {
      {"\xEF\xBF\xBD", "O"}, {"\xC3\x96", "O"}, {"\xC3\xB6", "o"}, {"\xC3\x84", "A"},
      {"\xC3\xA4", "a"},     {"\xC3\x85", "A"}, {"\xC3\xA5", "a"},
      // The same letters encoded twice (UTF-8 read as Windows-1252 and encoded again).
      {"\xC3\x83\xE2\x80\x93", "O"}, {"\xC3\x83\xE2\x80\x9E", "A"}, {"\xC3\x83\xC2\xB6", "o"},
      {"\xC3\x83\xC2\xA4", "a"}};
  // Pairs are applied in table order, and each one rewrites every occurrence before the next pair
  // is tried.
  for (const auto& [from, to] : table) exportdoc::replaceAll(text, from, to);
  return text;
}

// Replaces the three-byte sequence first. Each second sequence is then tried after both lead
// pairs, which makes eight combined replacements.
std::string commandReplacements(std::string text) {
  // "Ã" in either case (U+00C3, U+00E3) followed by the second letter; the
  // second letters (–, „, ¶, ¤) have no case.
  exportdoc::replaceAll(text, "\xEF\xBF\xBD", "O");
  static const std::pair<std::string_view, std::string_view> seconds[] = {
      {"\xE2\x80\x93", "O"}, {"\xE2\x80\x9E", "A"}, {"\xC2\xB6", "o"}, {"\xC2\xA4", "a"}};
  for (const auto& [second, to] : seconds)
    for (std::string_view first : {std::string_view("\xC3\x83"), std::string_view("\xC3\xA3")})
      exportdoc::replaceAll(text, std::string(first) + std::string(second), to);
  return text;
}

}  // namespace ogi

using namespace exportdoc;

namespace {

// Written as srsName on the shadow multipolygons, whose position lists keep the untransformed grid
// coordinates.
constexpr const char* srsSweref = "EPSG:3006";

// The shadow document: a Forestand document whose feature counter the OGI
// texts quote.
class TShadowRoot : public forestand::tRoot {
 public:
  // The OGI texts read this after adding shadow shapes, so each number follows whatever the shadow
  // holds at that moment.
  int featureCounter() const { return doc_.featureCounter; }
};

// Copies the view into a std::string to get a null-terminated text. The new element is returned so
// callers can add attributes, as CountryCode does.
pugi::xml_node addText(pugi::xml_node parent, const char* name, std::string_view text) {
  pugi::xml_node n = parent.append_child(name);
  n.text().set(std::string(text).c_str());
  return n;
}

// The argument's type picks the overload: doubles go through the Forestand number format, integers
// through std::to_string.
std::string num(double v) { return forestand::generalText(v); }
std::string num(long long v) { return std::to_string(v); }

// Every "Ö" becomes "O" and every "ö" becomes "o".
std::string plainO(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    // A lead byte at the very end, or one followed by any other byte, is copied unchanged. A
    // matched pair is consumed whole by the extra ++k.
    if (text[k] == '\xC3' && k + 1 < text.size() && (text[k + 1] == '\x96' || text[k + 1] == '\xB6')) {
      out += text[k + 1] == '\x96' ? 'O' : 'o';
      ++k;
    } else {
      out += text[k];
    }
  }
  return out;
}

// The PropertyInfo of one property definition: what Forestand calls the
// observation, its unit and, except for the area, the inventory objective.
std::string propertyInfo(const std::string& code, const std::string& uom, const char* objective) {
  // Compact JSON such as {"forestand_code":"…","forestand_uom":"…"}. A population_filter object is
  // added only when an objective is given.
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
  json.StartObject();
  json.Key("forestand_code");
  json.String(code.c_str());
  json.Key("forestand_uom");
  json.String(uom.c_str());
  if (objective) {
    json.Key("population_filter");
    json.StartObject();
    json.Key("forestand_objective");
    json.String((std::string(ogi::ss637009RegisterUri) + "/code_inventory_objective/" + objective).c_str());
    json.EndObject();
  }
  json.EndObject();
  return buffer.GetString();
}

// n 0 labels the values "uttag" with objective E18; n 1 labels them "prognos efter" with E20. The
// OH row keeps E18 in both, and the area row has no objective. The features write values for every
// id here except "area" and "OH".
void addPropertyDefinitions(pugi::xml_node collection, int n) {
  const std::string S = n == 0 ? "uttag" : "prognos efter";
  const char* objective = n == 0 ? "E18" : "E20";
  const std::string codes = forestand::codeListBaseUri;
  const std::string units = std::string(ogi::ss637009RegisterUri) + "/unit/";
  struct Definition {
    const char* id;
    std::string name, code, uom;
    const char* objective;
  };
  const Definition definitions[] = {
      {"area", "Avverkad areal", codes + "/activity", units + "ha", nullptr},
      {"OH", "Ovre hojd uttag", codes + "/obs/dominant_height", codes + "/uom/cm", "E18"},
      {"gyta", "Grundyta, " + S, codes + "/obs/stand_basal_area", units + "m2_per_ha", objective},
      {"VolymHa", "Volym per ha (m3sk), " + S, codes + "/obs/stand_volume", codes + "/uom/m3_sk_per_ha", objective},
      {"StamantalHa", "Stamantal per ha, " + S, codes + "/obs/stand_stem_count", codes + "/uom/per_ha", objective},
      {"Mstam", "Medelstamvolym, " + S, codes + "/obs/mean_stem_volume", codes + "/uom/m3_fub", objective},
      {"D", "Dgv, " + S, codes + "/obs/weighted_diameter", codes + "/uom/mm", objective},
      {"H", "Hgv, " + S, codes + "/obs/weighted_height", codes + "/uom/cm", objective},
  };
  for (const Definition& d : definitions) {
    pugi::xml_node def = collection.append_child("PropertyDefinition");
    addText(def, "PropertyUserID", d.id);
    addText(def, "PropertyName", d.name);
    addText(def, "PropertyInfo", propertyInfo(d.code, d.uom, d.objective));
  }
}

}  // namespace

// Returns the raw document text and the WKT text. P adds the second, prognosis collection.
TOgiTexts buildOgiDocument(const TExportResults& w, bool P) {
  // 1. The system the grid coordinates are turned into WGS 84 from.
  const std::string& system = w.referenceSystem;

  // 2. The WKT file starts afresh from its header line; it is gathered here
  // and replaces the old one whole once the document is built.
  std::string wktText = "WKT;ID;GML_ID\n";

  // 4. The shadow document.
  auto shadow = std::make_shared<TShadowRoot>();
  shadow->setBoundedBy({static_cast<double>(w.areaGrid.originEasting()), static_cast<double>(w.areaGrid.originNorthing())},
                       {static_cast<double>(w.areaGridState.areaMaxY), static_cast<double>(w.areaGridState.areaMaxX)});

  // One timestamp serves the creation date, every modification date and the leading comment, so
  // they all agree.
  const LocalTime now = exportdoc::localTime(w.exportTime);
  const std::string nowText = ogi::isoLocalDateTime(now);
  const TypeDefs::TInst& rules = w.rules;
  // Indexed [cluster][area], matching the visit indices used in the loop below.
  const auto squares = squaresByArea(w.areaGrid, w.clusters);
  const TypeDefs::TIDReferences& ids = w.ids;
  // The area of the last cluster's first sub-cluster, or 0 when there are no clusters or that
  // cluster has none. It sizes the other-parts shape.
  const double summaryArea =
      w.clusters.empty() || w.clusters.back().subClusters.empty() ? 0.0 : w.clusters.back().subClusters.front().area;

  // 5. The document.
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("ObjectGeographicalInstruction");
  // The declared WGS84 system matches the GeoJSON coordinates, which are converted from the grid
  // with the reference system above.
  for (auto [name, value] : {std::pair{"weightUnit", "kg"}, {"diameterUnit", "mm"}, {"volumeUnit", "m3"},
                             {"lengthUnit", "cm"}, {"areaUnit", "ha"}, {"messageType", "ogi"}, {"version", "4.1"},
                             {"versionDate", "2024-05-08"}, {"coordinateReferenceSystem", "WGS84"}})
    root.append_attribute(name).set_value(value);

  // 6. The header.
  pugi::xml_node header = root.append_child("ObjectGeographicalInstructionHeader");
  addText(header, "SenderApplication", "Quorvik");
  addText(header, "CreationDate", nowText);
  addText(header, "ModificationDate", nowText);
  addText(header, "ApplicationVersionCreated", "Quorvik");
  addText(header, "ApplicationVersionModified", "Quorvik");
  addText(header, "CountryCode", "752").append_attribute("countryCodeCategory").set_value("ISO 3166");

  // 7. The object.
  pugi::xml_node object = root.append_child("ObjectDefinition");
  addText(object, "ObjectUserID", ids.objUserID);
  addText(object, "ObjectName", ids.objName);
  addText(object, "ObjectModificationDate", nowText);
  addText(object, "ForestCertification", "Not known");
  addText(object, "ContractNumber", ids.vo);

  const std::string areaLabel = sel("Areal :", "Area :", "Areal :", "", "Alue :");
  const std::string gradeLabel =
      sel("Gallringsstyrka: ", "Thinning grade: ", "Tynningsstyrka: ", "", "Harvennusvoimakkuus: ");

  // 8. The harvested collection and, with a prognosis, the remaining stand.
  for (int n = 0; n <= (P ? 1 : 0); ++n) {
    // n 0 writes the harvested collection; n 1 exists only when P is set.
    pugi::xml_node collection = object.append_child("FeatureCollection");
    collection.append_attribute("modificationRestricted").set_value("false");
    addText(collection, "FeatureCollectionUserID", n == 0 ? "Harvested" : "PrognosisThinningAfter");
    addText(collection, "FeatureCollectionName", n == 0 ? "Uttag" : "PrognosGallringEfter");
    addText(collection, "FeatureCollectionInfo", "199");
    addText(collection, "FeatureCollectionOrder", n == 0 ? "11" : "10");
    addText(collection, "ModificationDate", nowText);

    // Each collection opens its own activity inventory in the shadow, and one place shape O
    // collects every visited area's shape.
    forestand::tFsPlaceShape* O = shadow->addActivityInventory()->setPlaceShape();
    bool summaryVisited = false;
    for (const VisitedArea& v : visitingOrder(w.clusters, n == 1)) {
      const TypeDefs::TSubCluster& C =
          w.clusters[static_cast<std::size_t>(v.cluster)].subClusters[static_cast<std::size_t>(v.area)];
      // For the summary area in the prognosis, the selected prognosis area replaces the
      // sub-cluster area. Every per-hectare figure below divides by A.
      const double A = v.summary && n == 1 ? w.arealPrognosValda : C.area;
      // Only row 0 is read. Column 0 feeds the stem count, 1 the basal area, 2 the volume divided
      // by stems, 3 the height, 4 the diameter and 5 the per-hectare volume.
      const StandTable M = speciesTable(C, n);
      const std::vector<GridSquare>& own =
          squares[static_cast<std::size_t>(v.cluster)][static_cast<std::size_t>(v.area)];

      // 1. The shadow's shapes, as the Forestand document has them (no populations).
      forestand::tFsPlaceShape* E = addAreaShape(*O, w, v, C.area, n == 0 ? &own : nullptr, false);
      if (v.summary) {
        summaryVisited = true;
        // The other-parts shape follows the summary area directly. If the summary is never
        // visited, the check after the loop adds it at the end instead.
        if (n == 0) addOtherPartsShape(*O, w, summaryArea, false);
      }
      if (own.empty()) continue;  // no outline, no feature

      // 2. The logging form's class.
      const auto* form = loggingForm(rules, C);
      // "AA" becomes FinalFelling and "AB" Thinning in the GeoJSON; any other class, an empty one
      // included, becomes Other.
      const std::string cls = loggingFormClass(form);
      // Stems per hectare rounded to a whole number; 1200 stems over 1.5 ha gives 800.
      const std::string stems = num(roundInt(M[0][0] / A));
      // The mean stem volume needs stems; an area without them writes 0.
      const double meanStem = M[0][0] > 0 ? roundTo(M[0][2] / M[0][0], 3) : 0.0;

      // 3. The GeoJSON feature, the shadow polygons and the WKT lines.
      rapidjson::StringBuffer buffer;
      // The pretty writer indents the GeoJSON stored as the MultiPolygonGeoJSON text.
      rapidjson::PrettyWriter<rapidjson::StringBuffer> json(buffer);
      auto pair = [&json](const char* key, const std::string& value) {
        json.Key(key);
        json.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
      };
      json.StartObject();
      pair("type", "Feature");
      json.Key("properties");
      json.StartObject();
      // Read before this area's shadow multipolygon is added. The WKT lines and the feature name
      // read the counter only after it.
      pair("gmlID", "G" + std::to_string(shadow->featureCounter()));
      pair("ResultMessage", P ? "Thinning prognosis" : "No thinning prognosis");
      pair("LoggingForm", cls == "AA" ? "FinalFelling" : cls == "AB" ? "Thinning" : "Other");
      pair("DataCategory", n == 0 ? "Harvested" : "PrognosisForestAfter");
      pair("BasalArea", num(roundTo(M[0][1] / A, 2)));
      pair("VolumePerHa", num(roundTo(M[0][5] / A, 1)));
      pair("NoOfStemPerHa", stems);
      pair("MeanStemVol_sub", num(meanStem));
      // The diameter is rounded to a whole number. The height keeps one decimal here, while the H
      // property further down writes 100 times it rounded: 18.46 gives "18.5" here and "1846"
      // there.
      pair("DBH_bw", num(roundInt(M[0][4])));
      pair("H_bw", num(roundTo(M[0][3], 1)));
      json.EndObject();
      json.Key("geometry");
      json.StartObject();
      pair("type", "MultiPolygon");
      json.Key("coordinates");
      json.StartArray();

      TSquareList list;
      addSquares(list, w.areaGrid, own);
      // Must be built before getPolygons is read.
      list.build();
      forestand::tFsMultiPolygon* mp = E->setMultiPolygon();
      forestand::detail::setAttribute(mp->getNode(), "srsName", srsSweref);
      // Cluster 2, area 3 gives 20004. Every polygon line of one area shares this id.
      const long long wktId = static_cast<long long>(v.cluster) * 10000 + v.area + 1;
      // Coordinates are rounded to integers and passed y before x for the conversion.
      auto ringText = [&](const TCoordArray& ring) {
        std::vector<GeoPoint> positions;
        positions.reserve(ring.size());
        for (const TCoord& c : ring)
          positions.push_back(CoordTransform::gridToGeo(static_cast<int>(roundInt(c.y)),
                                                        static_cast<int>(roundInt(c.x)), system));
        return ogi::ringPositionsText(positions);
      };
      // Each GeoJSON polygon is an array holding the exterior ring, then one array per hole, in
      // the same order as the shadow polygon's interiors.
      for (const auto& polygon : list.getPolygons()) {
        const TCoordArray exterior = polygon->getExterior()->getCoordArray();
        json.StartArray();
        json.StartArray();
        const std::string outer = ringText(exterior);
        json.RawValue(outer.c_str(), outer.size(), rapidjson::kArrayType);
        json.EndArray();
        forestand::tFsPolygon* sp = mp->addPolygon();
        // The shadow keeps the grid coordinates unconverted, unlike the GeoJSON.
        sp->setExterior()->setPosList(exterior);
        for (const TRing* hole : polygon->getInteriors()) {
          const TCoordArray inner = hole->getCoordArray();
          json.StartArray();
          const std::string text = ringText(inner);
          json.RawValue(text.c_str(), text.size(), rapidjson::kArrayType);
          json.EndArray();
          sp->addInterior()->setPosList(inner);
        }
        json.EndArray();

        // One line per polygon, with the exterior only and in rounded grid x then y, for example
        // "Polygon((x1 y1, x2 y2));20004;G17". Holes are not written to the WKT.
        std::string wkt = "Polygon((";
        for (std::size_t k = 0; k < exterior.size(); ++k) {
          if (k > 0) wkt += ", ";
          wkt += std::to_string(roundInt(exterior[k].x)) + " " + std::to_string(roundInt(exterior[k].y));
        }
        wkt += "));" + std::to_string(wktId) + ";G" + std::to_string(shadow->featureCounter());
        wktText += wkt;
        wktText += '\n';
      }
      json.EndArray();
      json.EndObject();
      json.EndObject();

      // 4. The texts.
      const std::string featureName = "Berakningsyta nr " + std::to_string(shadow->featureCounter());
      // Lines are separated by carriage returns. The area has two fixed decimals, and the basal
      // area is rounded to one decimal here but to two in the gyta property.
      std::string description = areaLabel + fixedText(A, 2) + "\rGrundyta: " + num(roundTo(M[0][1] / A, 1)) +
                                "\rTrslg (T-G-B-C-O): " + (n == 0 ? C.TGLUtt : C.TGLKvar) +
                                "\rKlassad avverkningsform: \"" + (form ? (*form)[0] : std::string()) + "\"";
      // Only the description passes through plainO; the treatment text is covered by the
      // replacements on the finished document.
      description = plainO(std::move(description));
      std::string treatment;
      if (n == 1) {
        // The strip road share of the whole object; none without a harvested area.
        const long long share =
            w.totAreal > 0 ? roundInt(w.stripRoads.stickvagslangd * 100 * w.stripRoads.stickvagsbredd / (w.totAreal * 10000)) : 0;
        // A grade of 0.35 is written "35%".
        treatment = gradeLabel + num(100 * roundTo(C.gStyrka, 2)) + "%\rGallringskvot: " +
                    num(roundTo(C.gKvot, 2)) + "\rStickvagsandel: " + std::to_string(share) +
                    " %\rGallringsmodell: " + C.gModell;
      }

      // 5. The feature.
      pugi::xml_node feature = collection.append_child("Feature");
      addText(feature, "FeatureName", featureName);
      addText(feature, "FeatureInfo", "");
      addText(feature, "FeatureDescription", description);
      addText(feature, "FeatureTreatment", treatment);
      addText(feature, "PhysicallyMarked", "false");
      pugi::xml_node extended = feature.append_child("MultiPolygonExtended");
      addText(extended, "GISCoordinateReferenceSystem", "EPSG:4326");
      addText(extended, "MultiPolygonGeoJSON", buffer.GetString());
      // The harvested collection uses one fixed style; prognosis features take the colour of their
      // verdict's grade.
      addText(extended, "StyleUserID",
              n == 0 ? std::string("StyleHarvested_StanForD") : ogi::prognosisStyle(rules, C.instIndexArr));
      // These ids match the property definitions written after the loop, which link each value to
      // its code and unit.
      const std::pair<const char*, std::string> properties[] = {
          {"gyta", num(roundTo(M[0][1] / A, 2))},  {"VolymHa", num(roundTo(M[0][5] / A, 1))},
          {"StamantalHa", stems},                  {"Mstam", num(meanStem)},
          {"D", num(roundInt(M[0][4]))},           {"H", num(roundInt(100 * M[0][3]))}};
      for (const auto& [id, value] : properties) {
        pugi::xml_node property = feature.append_child("Property");
        addText(property, "PropertyUserID", id);
        addText(property, "PropertyValue", value);
      }

      // 6. The thinning template around the remaining stand.
      if (n == 1) {
        pugi::xml_node tpl = feature.append_child("Extension").append_child("Quillane_ThinningTemplate");
        tpl.append_attribute("Category").set_value("BasalArea");
        // The basal area after thinning scaled back by the grade: 15 after with grade 0.25 gives
        // 20 before.
        addText(tpl, "BeforeThinning", num(M[0][1] / A / (1 - C.gStyrka)));
        addText(tpl, "AfterThinning", num(M[0][1] / A));
        // No Section elements are written when the verdict or height gives no bands.
        for (const ogi::TemplateSection& s : ogi::templateSections(rules, C.instIndexArr, C.OH)) {
          pugi::xml_node section = tpl.append_child("Section");
          section.append_attribute("OrderFromBottom").set_value(s.orderFromBottom);
          addText(section, "Minimum", num(s.minimum));
          addText(section, "Maximum", num(s.maximum));
          addText(section, "Color_RGB", std::to_string(s.colour));
        }
      }
    }
    // 7.
    if (!summaryVisited && n == 0) addOtherPartsShape(*O, w, summaryArea, false);
    // 8.
    addPropertyDefinitions(collection, n);
  }

  // 9. The comment, the declaration and the namespaces.
  doc.insert_child_before(pugi::node_comment, root)
      .set_value((ogi::applicationDateTime(now) + " Version " + programFileVersion()).c_str());
  // The declaration is prepended after the comment is inserted, so the output order is
  // declaration, comment, root.
  pugi::xml_node decl = doc.prepend_child(pugi::node_declaration);
  decl.append_attribute("version").set_value("1.0");
  decl.append_attribute("encoding").set_value("UTF-8");
  // The namespace attributes are appended after the fixed ones, so they come last on the root
  // element.
  root.append_attribute("xmlns:sfd").set_value(ogi::stanfordNamespace);
  root.append_attribute("xmlns").set_value(ogi::stanfordNamespace);
  root.append_attribute("xmlns:xsi").set_value(forestand::xsiNamespace);
  root.append_attribute("xsi:schemaLocation")
      .set_value((std::string(ogi::stanfordNamespace) + " " + ogi::schemaFile).c_str());

  // 10.
  struct Writer : pugi::xml_writer {
    std::string text;
    // Collects every chunk pugixml emits into one string.
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  } writer;
  cleanXmlTexts(doc);
  // The raw format writes no indentation or line breaks between elements. The existing declaration
  // node is written as the first line.
  doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  // The byte replacements act on the finished text, attribute values and comment included. The WKT
  // text is returned exactly as gathered.
  return {ogi::documentReplacements(std::move(writer.text)), std::move(wktText)};
}

}  // namespace quorvik
