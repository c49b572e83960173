/*
 * Reads and writes the stem-correction parameters as a small XML document through pugixml.
 * saveKestromSettings builds the whole document: five values with their units, then one Species
 * element for each class 1 to 5 with that curve's a and b. It passes the document to
 * writeFileReplacing. loadKestromSettings writes that document with the defaults when the file is
 * missing. Otherwise it parses the file and overwrites a default only for each element or
 * attribute present. Every value read goes through numberOf, so a bad value throws a runtime_error
 * from fail naming the file and the setting.
 */
#include "platform/kestromsettings.h"

#include <pugixml.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/numtext.h"
#include "common/xmlnames.h"
#include "platform/stemcorrectionio.h"

namespace fs = std::filesystem;

namespace quorvik {

namespace {

constexpr const char* kRoot = "KestromSettings";
// Entry 0 is empty, matching the unused curves entry 0.
const char* const kSpeciesNames[6] = {"", "Pine", "Spruce", "Birch", "Contorta", "Other"};

[[noreturn]] void fail(const fs::path& path, const std::string& what) {
  throw std::runtime_error("Stem-correction settings file " + path.string() + ": " + what);
}

// A number from text; a text that is not a number, or a value not above
// `above` (or below it when orEqual), is an error naming the setting.
double numberOf(const fs::path& path, const std::string& name, const char* text, double above, bool orEqual) {
  auto v = parseDouble(text);
  if (!v || !std::isfinite(*v)) fail(path, name + " \"" + text + "\" is not a number");
  // For example, with above 0: "0" fails as "must be above 0" when orEqual is false, but passes
  // when orEqual is true, where "-1" fails as "must be at least 0".
  if (orEqual ? *v < above : *v <= above)
    fail(path, name + " " + text + " must be " + (orEqual ? "at least " : "above ") + numText(above));
  return *v;
}

// The value of element `name` under root, when present.
void readValue(const fs::path& path, const pugi::xml_node& root, const char* name, double& value, double above,
               bool orEqual = false) {
  pugi::xml_node n = child(root, name);
  if (n) value = numberOf(path, name, n.child_value(), above, orEqual);
}

void addValue(pugi::xml_node root, const char* name, const char* unit, double value) {
  pugi::xml_node n = root.append_child(name);
  n.append_attribute("unit") = unit;
  n.text() = numText(value).c_str();
}

}  // namespace

void saveKestromSettings(const fs::path& path, const KestromSettings& s) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  pugi::xml_node root = doc.append_child(kRoot);
  // The version attribute is written but not checked when loading.
  root.append_attribute("version") = "1";
  root.append_child(pugi::node_comment)
      .set_value(" Stem correction: tree heights from the taper of each stem, missing tops, DBH checked against "
                 "the diameter profile. ");
  addValue(root, "NoTopDiameterLimit", "mm", s.noTopDiameterLimit);
  addValue(root, "MinTopTaper", "mm/m", s.minTopTaper);
  addValue(root, "MaxTopTaper", "mm/m", s.maxTopTaper);
  addValue(root, "DBHCorrectionThreshold", "%", s.dbhCorrectionPercent);
  addValue(root, "BreastHeight", "cm", s.breastHeight);
  pugi::xml_node curves = root.append_child("HeightDiameterCurves");
  curves.append_child(pugi::node_comment)
      .set_value(" height (m) = 1.3 + (d / (a + b d))^2, d = diameter at breast height (cm) ");
  // Only classes 1 to 5 are written. The unused curve entry 0 never reaches the file.
  for (int c = 1; c <= 5; ++c) {
    pugi::xml_node sp = curves.append_child("Species");
    sp.append_attribute("class") = c;
    sp.append_attribute("name") = kSpeciesNames[c];
    sp.append_attribute("a") = numText(s.curves[c].a).c_str();
    sp.append_attribute("b") = numText(s.curves[c].b).c_str();
  }
  writeFileReplacing(path, [&](std::ostream& out) { doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8); });
}

KestromSettings loadKestromSettings(const fs::path& path) {
  KestromSettings s;
  if (path.empty()) return s;  // no parameters file: the defaults, nothing written
  std::error_code ec;
  // If existence cannot even be checked, the load throws instead of writing defaults over a file
  // it could not see.
  if (!fs::exists(path, ec)) {
    if (ec) fail(path, "cannot be checked: " + ec.message());
    try {
      // The defaults are returned whether or not writing them succeeded.
      saveKestromSettings(path, s);
    } catch (const std::exception&) {
      // A program folder that cannot be written (an installation under a
      // protected folder) still processes with the defaults.
    }
    return s;
  }

  pugi::xml_document doc;
  // Default parsing knows only the predefined entities and never loads anything else.
  pugi::xml_parse_result res = doc.load_file(path.c_str());
  if (!res) fail(path, std::string("cannot be read: ") + res.description() + " at byte " + std::to_string(res.offset));
  pugi::xml_node root = doc.document_element();
  if (localName(root) != kRoot) fail(path, std::string("is not a stem-correction settings document (root element \"") +
                                               root.name() + "\")");

  // Each of these must be above zero when present. A zero or negative value throws.
  readValue(path, root, "NoTopDiameterLimit", s.noTopDiameterLimit, 0);
  readValue(path, root, "MinTopTaper", s.minTopTaper, 0);
  readValue(path, root, "MaxTopTaper", s.maxTopTaper, 0);
  readValue(path, root, "DBHCorrectionThreshold", s.dbhCorrectionPercent, 0);
  readValue(path, root, "BreastHeight", s.breastHeight, 0);
  // This check runs after all values are read, so it also compares against defaults. For example,
  // a file giving only MinTopTaper 40 fails against the default maximum of 30.
  if (s.minTopTaper > s.maxTopTaper)
    fail(path, "MinTopTaper " + numText(s.minTopTaper) + " is above MaxTopTaper " + numText(s.maxTopTaper));

  forEachChild(child(root, "HeightDiameterCurves"), "Species", [&](const pugi::xml_node& sp) {
    const char* cls = attribute(sp, "class").value();
    auto c = parseInt(cls);
    // A missing class attribute gives empty text, which fails here. A class repeated later
    // overrides the earlier values for that class.
    if (!c || *c < 1 || *c > 5) fail(path, std::string("Species class \"") + cls + "\" is not 1 to 5");
    HeightCurve& curve = s.curves[static_cast<size_t>(*c)];
    std::string which = std::string("Species class ") + cls + " ";
    // a may be zero, but b must be above zero. An absent attribute keeps that curve's default.
    if (pugi::xml_attribute a = attribute(sp, "a")) curve.a = numberOf(path, which + "a", a.value(), 0, true);
    if (pugi::xml_attribute b = attribute(sp, "b")) curve.b = numberOf(path, which + "b", b.value(), 0, false);
  });
  return s;
}

}  // namespace quorvik
