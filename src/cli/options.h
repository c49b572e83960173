#pragma once
// The options of `quorvik analyse`.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvik::cli {

enum class Answer { Default, Yes, No };

struct AnalyseOptions {
  bool help = false;  // --help: the usage, nothing else
  std::vector<std::string> files;
  std::string jsonPath;  // "-" = standard output
  std::string mapPath;
  std::string htmlPath;  // --html: the report page
  std::vector<std::string> layers;
  std::string mapImagePath;    // --map-image: a JPEG with its world file under the map
  std::string boundariesPath;  // --boundaries: the object boundaries (polygon shapefile)
  std::vector<std::string> manualRoadFiles;  // --manual-roads: strip roads walked with a GPS, in order
  std::string laserPath;                     // --laser: laser data (Forestand document)
  std::string exportDir;
  std::vector<std::string> inventoryFiles;  // --inventory, in order
  int languageCode = 1;
  int referenceSystemCode = 1;
  bool rt90 = false;
  std::string crsName = "sweref99";
  std::string settingsPath;
  std::vector<std::pair<std::string, std::string>> controls;      // --set
  std::vector<std::pair<std::string, std::string>> installation;  // --installation
  bool noStemCorrection = false;
  Answer answer = Answer::Default;
  bool quiet = false;
};

// Parses the arguments after "analyse"; nullopt with a message on bad usage.
std::optional<AnalyseOptions> parseAnalyseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* usageText;

}  // namespace quorvik::cli
