/*
 * Builds the built-in settings document with pugixml from fixed tables in this file. Each table
 * has a small helper that appends one section under the root, and buildDefaultSettings calls them
 * in document order. Every number goes through numText, so integers and decimals are written the
 * same way as elsewhere. The logging-form limits use the sentinel x (-1) to mark a limit that is
 * left out. A few lists are computed when the document is built rather than stored as literals:
 * the pulpwood prefixes and the birch group's code-list address.
 */
#include "settings/defaultsettings.h"

#include <array>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "common/forestandnames.h"

namespace quorvik {

namespace {

// A limit the logging form does not give (the element is left out).
constexpr double x = -1;

// One SpeciesGroupClass element. forestandCode is a std::string because the birch row builds its
// code at run time from codeListBaseUri, while the other rows use literal codes.
struct SpeciesClassRow {
  const char* id;
  const char* info;
  std::string forestandCode;
};

// One ProductClass element. The prefixes are strings in a vector because the pulpwood list comes
// from pulpwoodPrefixes() instead of a literal list. Each prefix becomes its own
// ProductInfoStartingWith element, in list order.
struct ProductClassRow {
  const char* id;
  const char* category;
  std::vector<std::string> prefixes;
};

// Stand limits of a logging form, in element order; x = not given. The
// strip road width is never written by default.
constexpr std::array<const char*, 11> limitNames = {
    "MinTemperatureSum",      "MaxTemperatureSum",      "MinMeanStemVolumeSub", "MaxMeanStemVolumeSub",
    "MinVolumeSubPerHectare", "MaxVolumeSubPerHectare", "MinBasalArea",         "MaxBasalArea",
    "MinDominantHeight",      "MaxDominantHeight",      "ThinningQuotient"};

// One LoggingForm element. limits[i] belongs to limitNames[i]. An entry equal to x is not written,
// so a real limit of -1 cannot be expressed in this table.
struct LoggingFormRow {
  const char* id;
  const char* forestandCode;
  bool thinningPrognosis;
  std::array<double, 11> limits;
};

// The logging forms in the order they are tried: a stand takes the first
// whose limits it meets.
const LoggingFormRow loggingForms[] = {
    {"Senaregallring", "ABB", true, {1100, x, 0.2, 0.37, 20, x, x, 12, 18, 25, 0.76}},
    {"Senaregallring", "ABB", true, {1100, x, 0.2, 0.3, 20, x, x, 21, 18, 23, 0.76}},
    {"Dimensionsavverkning", "AC", false, {x, x, 0.3, x, x, x, 2, 14, 18, x, x}},
    {"Dimensionsavverkning", "AC", false, {x, 700, 0.1, 0.3, 15, 70, 2, 12, 14, 17, x}},
    {"Dimensionsavverkning", "AC", false, {x, 700, 0.14, 0.3, 15, 80, 2, 12, 15, 18, x}},
    {"Dimensionsavverkning", "AC", false, {x, 1000, 0.15, 0.3, 15, 80, 2, 12, 15, 17, x}},
    {"Dimensionsavverkning", "AC", false, {x, 1000, 0.16, 0.3, 15, 80, 2, 12, 15, 18, x}},
    {"Slutavverkning", "AAZ", false, {100, 750, 0.2, x, x, x, 13, x, 15, x, x}},
    {"Slutavverkning", "AAZ", false, {x, 1000, 0.2, x, 90, x, 15, x, 15, x, x}},
    {"Slutavverkning", "AAZ", false, {x, 1000, 0.2, x, 100, x, 13, x, 18, x, x}},
    {"Slutavverkning", "AAZ", false, {x, 1000, 0.22, x, 85, x, 12, x, 18, x, x}},
    {"Slutavverkning", "AAZ", false, {1000, x, 0.2, x, 110, x, 14, x, 17, x, x}},
    {"Klen slutavverkning", "AAZ", false, {100, 700, 0.07, x, 100, x, 13, x, 14, 18, x}},
    {"Klen slutavverkning", "AAZ", false, {100, 750, 0.08, x, 70, x, 14, x, 15, 16, x}},
    {"Klen slutavverkning", "AAZ", false, {100, 750, 0.15, x, 80, x, 12, x, 15, 20, x}},
    {"Klen slutavverkning", "AAZ", false, {100, 900, 0.07, x, 100, x, 17, x, 14, 17, x}},
    {"Klen slutavverkning", "AAZ", false, {100, 1000, 0.1, x, 60, x, 12, x, 15, 16, x}},
    {"Klen slutavverkning", "AAZ", false, {x, 100, 0.11, x, 80, x, 13, x, 15, 17, x}},
    {"Klen slutavverkning", "AAZ", false, {x, 1000, 0.15, x, 110, x, 15, x, 15, 20, x}},
    {"Klen slutavverkning", "AAZ", false, {x, 1000, 0.15, x, 130, x, 17, x, 15, 21, x}},
    {"Klen slutavverkning", "AAZ", false, {x, 1000, 0.14, x, 75, x, 12, x, 16, 18, x}},
    {"Klen slutavverkning", "AAZ", false, {x, 1000, 0.17, 0.3, 50, x, 12, x, 16, 17, x}},
    {"Klen slutavverkning", "AAZ", false, {x, 1000, 0.17, 0.3, 90, x, 14, x, 16, 20, x}},
    {"Senaregallring", "ABB", true, {x, x, 0.06, 0.11, 20, x, x, 7, 17, x, 0.76}},
    {"Förstagallring", "ABA", true, {x, x, x, 0.11, 10, x, x, 22, x, x, 0.82}},
    {"Sen förstagallring", "ABA", true, {x, x, x, 0.2, 20, x, 6, 22, x, 18, 0.77}},
    {"Sen förstagallring", "ABA", true, {x, x, x, 0.2, 20, x, 10, 22, x, 20, 0.77}},
    {"Senaregallring", "ABB", true, {x, x, 0.11, 0.3, 20, x, x, 22, 15, x, 0.76}},
    {"Övrig gallring", "ABZ", true, {x, x, x, 0.25, x, 30, x, x, x, x, x}},
};

// Colour components; addRgb writes them as the number elements R, G and B.
struct Rgb {
  int r, g, b;
};

// A template curve a * OH^n + c + k * ln(OH) and the colour of stands above it.
struct CurveRow {
  Rgb colour;
  // Coefficients of a * OH^n + c + k * ln(OH). For example, the lower "T" curve (a 0.7955, n 1, c
  // 2.10431, k 0) at OH 20 gives 15.91 + 2.10431 = 18.01431. Each upper curve is the lower one
  // raised by exactly 5 in c. The zero line has every coefficient 0, so it is 0 everywhere.
  double a, c, k, n;
};

// dominantClass must match a DominantSpeciesGroupClassID that addThinningSchedules declares (T, G
// or B). The three curves are written in array order.
struct SpeciesTemplateRow {
  const char* dominantClass;
  std::array<CurveRow, 3> curves;
};

// Per dominant species: a zero line, the lower limit of the template (the
// colour says "inside") and its upper limit (the colour says "above").
const SpeciesTemplateRow speciesTemplates[] = {
    {"T",
     {{{{255, 128, 128}, 0, 0, 0, 0},
       {{200, 255, 200}, 0.7955, 2.10431, 0, 1},
       {{255, 128, 128}, 0.7955, 7.10431, 0, 1}}}},
    {"G",
     {{{{255, 128, 128}, 0, 0, 0, 0},
       {{200, 255, 200}, 1.095, -1.56396, 0, 1},
       {{255, 128, 128}, 1.095, 3.43604, 0, 1}}}},
    {"B",
     {{{{255, 128, 128}, 0, 0, 0, 0},
       {{200, 255, 200}, 0.7955, 0.60431, 0, 1},
       {{255, 128, 128}, 0.7955, 5.60431, 0, 1}}}},
};

struct GradeColourRow {
  int minimumGrade;
  Rgb colour;
};

// Grade thresholds in ascending order. Each one is written as a ThinningGradeColour element under
// every species, with the same six colours for all three.
const GradeColourRow gradeColours[] = {
    {0, {255, 128, 0}},  {17, {192, 220, 192}}, {25, {0, 255, 0}},
    {35, {255, 255, 0}}, {40, {255, 0, 0}},     {50, {128, 0, 0}},
};

// Lower-case texts, for both element text and attributes.
const char* boolText(bool b) { return b ? "true" : "false"; }

// Appends a child element whose text content is the given string; pugixml copies the string into
// the document.
void addText(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).text().set(text.c_str());
}

// Integer arguments, such as the Rgb parts or GridSize 13, widen to double before numText formats
// them.
void addNumber(pugi::xml_node parent, const char* name, double v) { addText(parent, name, numText(v)); }

void addRgb(pugi::xml_node parent, const Rgb& c) {
  addNumber(parent, "R", c.r);
  addNumber(parent, "G", c.g);
  addNumber(parent, "B", c.b);
}

// Both ends are inclusive, so 102..107 gives six strings; from > to gives an empty vector.
std::vector<std::string> numberRange(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
  return v;
}

// Pulp wood: each series written out number by number, then its "M" code.
std::vector<std::string> pulpwoodPrefixes() {
  std::vector<std::string> v;
  // Each entry is {first, last, code}. For example, {102, 107, 10} gives "102" to "107" and then
  // "10M". The four series give 6 + 5 + 6 + 6 numbers plus 4 codes, which makes 27 prefixes.
  const std::array<std::array<int, 3>, 4> series = {{{102, 107, 10}, {122, 126, 12}, {132, 137, 13}, {152, 157, 15}}};
  for (const auto& s : series) {
    for (auto& p : numberRange(s[0], s[1])) v.push_back(p);
    v.push_back(std::to_string(s[2]) + "M");
  }
  return v;
}

// Sets the result switches. Forestand carries three attributes and also the text "true".
void addResult(pugi::xml_node root) {
  pugi::xml_node result = root.append_child("Result");
  addText(result, "BrenvoResults", "true");
  pugi::xml_node fs = result.append_child("Forestand");
  fs.append_attribute("IgnoreLoggingForm") = "false";
  fs.append_attribute("GridData") = "true";
  fs.append_attribute("StripRoads") = "true";
  fs.text().set("true");
}

void addSpeciesGroupClasses(pugi::xml_node root) {
  const std::string base = forestand::codeListBaseUri;
  // The rows are local and live only while this function runs. That is enough, because pugixml
  // copies every attribute and text value it is given.
  const SpeciesClassRow rows[] = {
      {"Tall", "1", "E1_1_1"},
      {"Gran", "2", "E1_2_1"},
      {"Bjork", "4", base + "/SpeciesGroups/InhemskBjork"},
      {"Contorta", "M", "E1_1_2"},
  };
  pugi::xml_node classes = root.append_child("SpeciesGroupClasses");
  for (const auto& r : rows) {
    pugi::xml_node c = classes.append_child("SpeciesGroupClass");
    c.append_attribute("SpeciesGroupClassID") = r.id;
    c.append_attribute("ForestandCode") = r.forestandCode.c_str();
    addText(c, "SpeciesGroupInfo", r.info);
  }
}

// The diameter limit is written as the literal text "150", not through numText.
void addProductClasses(pugi::xml_node root) {
  const ProductClassRow rows[] = {
      {"Normaltimmer", "Timber", {"01", "02", "03", "04", "05", "07", "08", "09", "30", "31", "35", "39"}},
      {"Vänerblock/-slipers", "Timber", {"06", "20"}},
      {"Kubb/klentimmer", "Timber", {"21", "22", "23", "24", "25", "26", "27", "28", "29", "32", "34"}},
      {"Massaved", "Stem defect", pulpwoodPrefixes()},
      {"Barrmassaved", "Stem defect", {"100", "101", "110", "120", "130", "140", "150", "180"}},
      {"Energi", "Stem defect", {"41", "50"}},
  };
  pugi::xml_node classes = root.append_child("ProductClasses");
  classes.append_attribute("TimberDimensionDiameterLimit") = "150";
  classes.append_attribute("TreatUndefinedProductsAsStemDefect") = "true";
  for (const auto& r : rows) {
    pugi::xml_node c = classes.append_child("ProductClass");
    c.append_attribute("ProductClassID") = r.id;
    c.append_attribute("Present") = "true";
    c.append_attribute("Category") = r.category;
    for (const auto& p : r.prefixes) addText(c, "ProductInfoStartingWith", p);
  }
}

// Area rules, each written as a single number or boolean element, for example MinClusterArea 0.5.
void addArea(pugi::xml_node root) {
  pugi::xml_node area = root.append_child("Area");
  addNumber(area, "GridSize", 13);
  addNumber(area, "MinDominantHeightStemCount", 50);
  addNumber(area, "MinPrognosisStemCount", 100);
  addNumber(area, "MaxMissingCoordinatesPercent", 5);
  addNumber(area, "MaxEqualCoordinatesInSequenceCount", 10);
  addNumber(area, "MinClusterArea", 0.5);
  addNumber(area, "MinCalculationArea", 0.7);
  addText(area, "JoinEqualDominantHeight", boolText(false));
  addText(area, "SplitOnSpeciesDifference", boolText(false));
}

// The two defaults are attributes of LoggingForms. Each form gets only its given limits, in
// limitNames order. For example, the third row writes MinMeanStemVolumeSub 0.3, MinBasalArea 2,
// MaxBasalArea 14 and MinDominantHeight 18, and nothing else. The forms keep table order, which is
// the order in which they are tried.
void addLoggingForms(pugi::xml_node root) {
  pugi::xml_node forms = root.append_child("LoggingForms");
  forms.append_attribute("DefaultThinningQuotient") = numText(0.81).c_str();
  forms.append_attribute("DefaultStripRoadWidth") = numText(4.3).c_str();
  for (const auto& r : loggingForms) {
    pugi::xml_node f = forms.append_child("LoggingForm");
    f.append_attribute("LoggingFormID") = r.id;
    f.append_attribute("ForestandCode") = r.forestandCode;
    f.append_attribute("ThinningPrognosis") = boolText(r.thinningPrognosis);
    for (std::size_t i = 0; i < limitNames.size(); ++i)
      if (r.limits[i] != x) addNumber(f, limitNames[i], r.limits[i]);
  }
}

void addThinningSchedules(pugi::xml_node root) {
  pugi::xml_node schedules = root.append_child("ThinningSchedules");
  schedules.append_attribute("ID") = "Quillanes statistik";
  schedules.append_attribute("DependentVariable") = "Basal area";
  schedules.append_attribute("ThinningGradeBasedOn") = "Basal area";

  // Maps each dominant class id to the species group class ids it contains. These ids are written
  // as SpeciesGroupClassID elements under it.
  const std::pair<const char*, std::vector<const char*>> dominantClasses[] = {
      {"T", {"Tall", "Contorta"}}, {"G", {"Gran"}}, {"B", {"Bjork", "Ovrigt"}}};
  for (const auto& [id, members] : dominantClasses) {
    pugi::xml_node d = schedules.append_child("DominantSpeciesGroupClass");
    d.append_attribute("DominantSpeciesGroupClassID") = id;
    for (const char* m : members) addText(d, "SpeciesGroupClassID", m);
  }

  // There is one ThinningSchedule, with one SchedulePerSpecies for each template row. Each holds a
  // single DominantHeightInterval starting at 0, with its three curves first and then the grade
  // colours.
  pugi::xml_node schedule = schedules.append_child("ThinningSchedule");
  for (const auto& s : speciesTemplates) {
    pugi::xml_node part = schedule.append_child("SchedulePerSpecies");
    part.append_attribute("DominantSpeciesGroupClassID") = s.dominantClass;
    pugi::xml_node interval = part.append_child("DominantHeightInterval");
    interval.append_attribute("MinimumDominantHeight") = "0";
    for (const auto& c : s.curves) {
      pugi::xml_node f = interval.append_child("ColourAboveFunction");
      addRgb(f, c.colour);
      addNumber(f, "a", c.a);
      addNumber(f, "c", c.c);
      addNumber(f, "k", c.k);
      addNumber(f, "n", c.n);
    }
    for (const auto& g : gradeColours) {
      pugi::xml_node gc = interval.append_child("ThinningGradeColour");
      // The grade is written as integer text. The temporary string lives until the end of the
      // statement and pugixml copies it.
      gc.append_attribute("MinimumThinningGrade") = std::to_string(g.minimumGrade).c_str();
      addRgb(gc, g.colour);
    }
  }
}

}  // namespace

// reset() empties the document first, so building twice still gives a single BrenvoSettings root.
// The sections appear in the order of the calls below.
void buildDefaultSettings(pugi::xml_document& doc) {
  doc.reset();
  pugi::xml_node root = doc.append_child("BrenvoSettings");
  addResult(root);
  addSpeciesGroupClasses(root);
  addProductClasses(root);
  addArea(root);
  addLoggingForms(root);
  addThinningSchedules(root);
  // StemCodes is present but has no content.
  root.append_child("StemCodes");
}

}  // namespace quorvik
