// Writes the defaults an installed program ships (PREFIX/share/quorvik) into
// the folder named on its command line: the built-in settings document and
// the stem-correction parameters, each exactly as a program writes it when
// its own copy is missing.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <pugixml.hpp>
#include <string>

#include "common/atomicfile.h"
#include "harvest/outsidecomponents.h"
#include "platform/kestromsettings.h"
#include "settings/defaultsettings.h"
#include "settings/settingsdocument.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvik-shipped-defaults FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  try {
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    pugi::xml_document doc;
    quorvik::buildDefaultSettings(doc);
    quorvik::writeFileAtomically(folder / fs::path(quorvik::settingsDocumentFileName),
                                 quorvik::settingsDocumentText(doc));
    quorvik::saveKestromSettings(folder / quorvik::stemCorrectionSettingsFile, quorvik::KestromSettings{});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvik-shipped-defaults: %s\n", e.what());
    return 1;
  }
  return 0;
}
