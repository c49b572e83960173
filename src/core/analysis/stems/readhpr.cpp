// ReadHpr: the object-level facts of one production document (contract,
// start date, machine maker, control program version, species classes and
// the stem-correction processor's header).
#include "analysis/stems/readhpr.h"

#include <algorithm>

#include "common/cleantext.h"
#include "common/unicodenorm.h"
#include "common/datetext.h"
#include "common/language.h"
#include "common/numtext.h"
#include "common/xmlnames.h"
#include "harvest/species.h"

namespace quorvik {

namespace {

// Machine control programs "Forester" before 1.4.3 write wrong DBH values for
// multi-tree stems. The version stands from the 14th character up to the
// first blank, as major.minor.patch.
bool foresterDasa140(std::string_view appVersion) {
  if (appVersion.substr(0, 8) != "Forester") return false;
  std::string_view v = appVersion.size() > 13 ? appVersion.substr(13) : std::string_view{};
  auto blank = v.find(' ');
  if (blank != std::string_view::npos) v = v.substr(0, blank);
  long version = 0;
  const long weights[3] = {100000, 100, 1};
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    auto dot = v.find('.');
    std::string_view part = v.substr(0, dot);
    auto n = parseInt(part);
    if (!n || part.find_first_not_of("0123456789") != std::string_view::npos) {
      ok = false;
      break;
    }
    version += static_cast<long>(*n) * weights[i];
    v = dot == std::string_view::npos ? std::string_view{} : v.substr(dot + 1);
  }
  if (!ok) version = 101000;
  return version < 100403;
}

std::string manufacturerOf(std::string_view baseManufacturer) {
  std::string u = upper(trim(baseManufacturer));
  if (u.rfind("ROTTNE", 0) == 0) return "Rottne";
  if (u.rfind("KOMATSU", 0) == 0) return "Komatsu";
  if (u.rfind("ECO", 0) == 0) return "EcoLog";
  return "";
}

// A group name in capitals, the Nordic letters included ("Bjørk" is "BJØRK").
std::string upperName(std::string_view text) {
  std::string s = upper(trim(text));
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) == 0xC3) {
      unsigned char& next = reinterpret_cast<unsigned char&>(s[i + 1]);
      // å ä æ ö ø (U+00E5, E4, E6, F6, F8) to Å Ä Æ Ö Ø: 0x20 lower in the second byte.
      if (next == 0xA5 || next == 0xA4 || next == 0xA6 || next == 0xB6 || next == 0xB8) next -= 0x20;
      ++i;
    }
  return s;
}

// Norwegian machines write a running number in SpeciesGroupInfo; their group
// names are the species. The code a name stands for, or empty.
std::string norwegianCode(const std::string& name) {
  if (name == "FURU") return "1";
  if (name == "GRAN" || name == "TØRRGRAN") return "2";
  if (name == "BJØRK" || name == "BJORK") return "4";
  if (name == "CONTORTA") return "M";
  if (name == "LAUV" || name == "ANDRE" || name == "BIOVIRKE") return "3";
  return {};
}

// The species class a group name plainly names in any of the program's
// languages (pine, spruce, birch, contorta), or 0.
int speciesClassNamed(const std::string& name) {
  static const std::pair<const char*, int> names[] = {
      {"TALL", 1},  {"FURU", 1},     {"PINE", 1},     {"MÄNTY", 1}, {"PRIEDE", 1}, {"GRAN", 2},
      {"SPRUCE", 2}, {"KUUSI", 2},   {"EGLE", 2},     {"TØRRGRAN", 2}, {"BJÖRK", 3}, {"BJØRK", 3},
      {"BJORK", 3}, {"BIRCH", 3},    {"KOIVU", 3},    {"BERZS", 3}, {"CONTORTA", 4}};
  for (const auto& [n, c] : names)
    if (name == n) return c;
  return 0;
}

// The species code of a group; with Latvian and Norwegian machines the
// group's name decides.
std::string speciesCode(const pugi::xml_node& spGr) {
  std::string code(trim(childText(spGr, "SpeciesGroupInfo")));
  if (languageCode() == langNorwegian) {
    if (std::string named = norwegianCode(upperName(childText(spGr, "SpeciesGroupName"))); !named.empty())
      code = named;
  }
  if (languageCode() == langLatvian) {
    std::string name = upper(trim(childText(spGr, "SpeciesGroupName")));
    static const char* broadleaves[] = {"LAPU KOKI",   "APSE",  "BALTALKSNIS", "MELNALKSNIS", "OSIS",
                                        "OZOLS",       "LIEPA", "CIETIE LK",   "MIKSTIE LK",  "JAUKTI KOKI"};
    if (name == "PRIEDE")
      code = "1";
    else if (name == "EGLE")
      code = "2";
    else if (name == "LAPEGLE" || name == "CITI SK")
      code = "C";
    else if (name == "BERZS")
      code = "4";
    else if (std::find(std::begin(broadleaves), std::end(broadleaves), name) != std::end(broadleaves))
      code = "3";
  }
  if (code.empty()) code = std::string(trim(childText(spGr, "SpeciesGroupVersion")));
  return code;
}

int speciesClassOfCode(const std::string& code) {
  if (code == "1") return 1;
  if (code == "2") return 2;
  if (code == "4") return 3;
  if (code == "M") return 4;
  return 5;
}

}  // namespace

readhpr::TDocumentFacts readhpr::ReadHpr(const HprDocument& doc, bool headerKnown) {
  TDocumentFacts f;
  // 1. Control program version.
  f.dasa140 = foresterDasa140(childText(doc.header, "ApplicationVersionCreated"));

  // 2. Maker of the base machine.
  f.manufacturer = manufacturerOf(childText(doc.machine, "MachineBaseManufacturer"));

  // 3. Contract and start date of the first object.
  pugi::xml_node obj = child(doc.machine, "ObjectDefinition");
  // Names and dates go into captions, folder names, documents and the
  // terminal: only as valid UTF-8 without control characters.
  // In composed form, so that one contract written two ways is one contract.
  auto text = [&](const char* name) { return nameText(cleanText(trim(childText(obj, name)))); };
  f.contract = {text("ContractNumber"), text("ObjectUserID"), text("ObjectName")};
  f.startDate = firstCharacters(text("StartDate"), 10);

  // 4. Species groups to species classes, the first of each key.
  for (const pugi::xml_node& spGr : doc.machineChildren().speciesGroups) {
    auto key = parseInt(childText(spGr, "SpeciesGroupKey"));
    if (!key) continue;
    const std::string code = speciesCode(spGr);
    const int speciesClass = speciesClassOfCode(code);
    f.speciesClasses.emplace(static_cast<int>(*key), speciesClass);
    // A group whose name names one species while its code gives another.
    const std::string name = nameText(cleanText(trim(childText(spGr, "SpeciesGroupName"))));
    if (const int named = speciesClassNamed(upperName(name)); named != 0 && named != speciesClass)
      f.speciesWarnings.push_back(sel(
          "Trädslagsgruppen \"" + name + "\" har koden \"" + code + "\", som ger trädslaget " +
              speciesName(speciesClass) + ", fast namnet säger " + speciesName(named) + ".",
          "The species group \"" + name + "\" has the code \"" + code + "\", which gives the species " +
              speciesName(speciesClass) + ", though the name says " + speciesName(named) + ".",
          "Treslagsgruppen \"" + name + "\" har koden \"" + code + "\", som gir treslaget " +
              speciesName(speciesClass) + ", selv om navnet sier " + speciesName(named) + ".",
          "", "F"));
  }

  // 5. The stem-correction processor's header.
  if (!headerKnown) f.kestrom = findKestromHeader(doc);
  return f;
}

readhpr::TKestromHeader readhpr::findKestromHeader(const HprDocument& doc) {
  TKestromHeader h;
  auto& stamInfoIndex = h.stamInfoIndex;
  stamInfoIndex.fill(-1);
  pugi::xml_node ext = child(child(doc.machine, "ObjectDefinition"), "Extension");
  pugi::xml_node kestrom = child(ext, "KESTROM");
  if (!kestrom) return h;
  h.present = true;
  pugi::xml_node stemInfo = child(child(child(kestrom, "KESTROMSettings"), "ResultRequest"), "StemInfo");
  int n = 0, j = 0;
  bool dbhCorrected = false;
  for (pugi::xml_node c = stemInfo.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    std::string_view name = localName(c);
    if (name == "TreeHeight") {
      if (stamInfoIndex[0] < 0) stamInfoIndex[0] = j;
    } else if (name == "StemJoined") {
      if (stamInfoIndex[6] < 0) stamInfoIndex[6] = j, ++n;
    } else if (name == "NoTop") {
      if (stamInfoIndex[8] < 0) stamInfoIndex[8] = j, ++n;
    } else if (name == "DBHCorrected") {
      if (stamInfoIndex[10] < 0) stamInfoIndex[10] = j, dbhCorrected = true;
    } else if (name == "EstimatedTop") {
      // not used
    } else if (std::string_view(attribute(c, "Quantity").value()) == "Solid volume on bark") {
      if (stamInfoIndex[12] < 0) {
        stamInfoIndex[12] = j;
        h.solidVolumeOnBark = true;
      }
    }
    ++j;
  }
  // Multi-tree stems carry neither StemJoined nor NoTop.
  for (int i = 0; i <= 8; ++i) {
    int single = stamInfoIndex[2 * i];
    if (i <= 2)
      stamInfoIndex[2 * i + 1] = single;
    else if (i >= 5 && single >= 0)
      stamInfoIndex[2 * i + 1] = single - n;
  }
  // DBHCorrected is present only for a corrected stem; the readers add 1 back for those.
  if (dbhCorrected)
    for (int e = 12; e <= 17; ++e)
      if (stamInfoIndex[e] >= 0) stamInfoIndex[e] -= 1;
  return h;
}

}  // namespace quorvik
