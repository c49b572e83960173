/*
 * Holds the fixed table of machine profiles and looks them up by their --machine name. The table
 * is built once, on the first call to profiles(), and lives for the whole program, so pointers
 * from findProfile stay valid; any field a block does not set keeps the default of MachineProfile.
 * versionDate maps each supported document version to its date.
 */
#include "makers.h"

namespace standsim {

namespace {

// The order here is the order profileNames reports.
std::vector<MachineProfile> makeProfiles() {
  std::vector<MachineProfile> v;
  {
    MachineProfile p;
    p.name = "komatsu";
    p.manufacturer = "Komatsu Forest";
    p.model = "931XC";
    p.headManufacturer = "Komatsu Forest";
    p.headModel = "C124";
    p.application = "MaxiXplorer 3.26.1.40512";
    p.hprVersion = "3.3";
    p.craneTip = true;
    p.referenceHeight = 91;
    p.speciesKeyBase = 341;
    p.productKeyBase = 4270;
    v.push_back(p);
  }
  {
    MachineProfile p;
    p.name = "komatsu-ext";
    p.manufacturer = "Komatsu Forest";
    p.model = "911";
    p.headManufacturer = "Komatsu Forest";
    p.headModel = "C93";
    p.application = "MaxiXplorer 3.10.4.30521 D";
    p.hprVersion = "2.1";
    // Keeps crane data in the stem Extension and, with version 2.1, gets the root layout without
    // versionDate.
    p.boomPositioning = false;
    p.craneTip = true;
    p.referenceHeight = 91;
    p.speciesKeyBase = 121;
    p.productKeyBase = 1720;
    v.push_back(p);
  }
  {
    MachineProfile p;
    p.name = "johndeere";
    p.manufacturer = "John Deere";
    p.model = "1170G";
    p.headManufacturer = "John Deere";
    p.headModel = "H413";
    p.application = "TimbermaticH 2.10.15";
    p.hprVersion = "3.6";
    p.lastLogCut = true;
    p.sessionId = false;
    // The only profile here with SenderApplication, a byte-order mark, stump treatment and stem
    // keys stepping by 100.
    p.senderApplication = true;
    p.stumpTreatment = true;
    p.byteOrderMark = true;
    p.indent = "\t";
    p.referenceHeight = 93;
    p.speciesKeyBase = 25;
    p.productKeyBase = 210;
    p.stemKeyStep = 100;
    v.push_back(p);
  }
  {
    MachineProfile p;
    p.name = "rottne";
    p.manufacturer = "Rottne Industri AB";
    p.model = "H11D";
    p.headManufacturer = "Rottne";
    p.headModel = "EGS406";
    p.application = "Forester Ver 1.5.4";  // the version begins at the 14th character
    p.hprVersion = "3.3";
    p.lastLogCut = true;
    p.referenceHeight = 100;
    p.speciesKeyBase = 1;
    p.productKeyBase = 11;
    v.push_back(p);
  }
  {
    MachineProfile p;
    p.name = "ecolog";
    p.manufacturer = "EcoLog";
    p.model = "580H";
    p.headManufacturer = "Log Max";
    p.headModel = "5000V";
    p.application = "EcoLog Control 4.8.2";
    p.hprVersion = "3.2";
    p.sessionId = false;
    p.indent = "\t";
    p.referenceHeight = 110;
    p.speciesKeyBase = 61;
    p.productKeyBase = 601;
    v.push_back(p);
  }
  return v;
}

const std::vector<MachineProfile>& profiles() {
  // Initialized once, thread-safely, as a function-local static.
  static const std::vector<MachineProfile> all = makeProfiles();
  return all;
}

}  // namespace

const MachineProfile* findProfile(std::string_view name) {
  for (const auto& p : profiles())
    if (p.name == name) return &p;
  return nullptr;
}

std::vector<std::string> profileNames() {
  std::vector<std::string> names;
  for (const auto& p : profiles()) names.push_back(p.name);
  return names;
}

std::string versionDate(std::string_view v) {
  // Only exact matches count: "3.30" or "3.1" returns an empty string.
  if (v == "2.1") return "2013-02-05";
  if (v == "3.0") return "2014-02-06";
  if (v == "3.2") return "2016-02-04";
  if (v == "3.3") return "2017-02-06";
  if (v == "3.6") return "2020-02-07";
  return "";
}

}  // namespace standsim
