#pragma once
// How the harvesters of several makers shape their production files: which
// StanForD 2010 version, where the crane data go, what the header says.
#include <string>
#include <string_view>
#include <vector>

namespace standsim {

struct MachineProfile {
  std::string name;              // the --machine value
  std::string manufacturer;      // MachineBaseManufacturer
  std::string model;             // MachineBaseModel
  std::string headManufacturer;  // MachineHeadManufacturer
  std::string headModel;
  std::string application;       // ApplicationVersionCreated
  std::string hprVersion;        // "2.1", "3.0", "3.2", "3.3" or "3.6"
  bool boomPositioning = true;   // crane data in BoomPositioning; else in the stem Extension
  bool lastLogCut = false;       // a second BoomPositioning of category "Last log cut"
  bool craneTip = false;         // crane-tip StemCoordinates
  bool sessionId = true;         // the stem Extension starts with SessionId
  bool senderApplication = false;  // header SenderApplication
  bool stumpTreatment = false;   // StumpTreatment element in every stem
  bool byteOrderMark = false;
  std::string indent = "  ";
  int referenceHeight = 93;      // cm, height of ReferenceDiameter
  int speciesKeyBase = 1;        // SpeciesGroupKey of pine; the others follow
  int productKeyBase = 100;
  int stemKeyStep = 1;           // some machines number stems in steps of 100
};

// The profile of a --machine name; nullptr for an unknown name.
const MachineProfile* findProfile(std::string_view name);
std::vector<std::string> profileNames();

// versionDate of a document version, "" when the version is not supported.
std::string versionDate(std::string_view hprVersion);

}  // namespace standsim
