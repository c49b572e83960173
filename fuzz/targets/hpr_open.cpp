// The opening of an hpr document: loaded from a file, then read by the
// workspace's ReadHpr and ReadStems as the file-open command does. Inputs of
// odd length are read stem by stem where the scan allows it, as large files
// are, the others as whole trees.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common.h"
#include "common/messagesink.h"
#include "harvest/hprdocument.h"
#include "settings/installationstore.h"
#include "settings/settingsform.h"
#include "workspace/childform.h"

using namespace quorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  static MemoryStore store;
  static TSettingsForm settings = [] {
    TSettingsForm s;
    s.FormCreate(store, 1);
    return s;
  }();
  const auto path = fuzzing::scratchFile(".hpr", fuzzing::textOf(data, size));
  setenv("QUORVIK_STEM_BY_STEM_FROM", size % 2 ? "0" : "1099511627776", 1);
  HprDocument doc;
  const quorvik::FileResult loaded = loadHprDocument(path, doc);
  if (!loaded) return 0;
  RecordingSink sink;
  TWorkspaceEnv env;
  env.sink = &sink;
  env.store = &store;
  env.settings = &settings;
  env.sleep = [](int) {};
  auto w = std::make_unique<TChildForm>(env);
  w->ReadHpr(doc);
  w->ReadStems(doc);
  return 0;
}
