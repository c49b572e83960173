#pragma once
// A simulated object written to disk and opened in a workspace, as a user
// opens it: with the stem-correction processor (tree heights, calculation
// areas, prognosis) or without it.
#include <filesystem>
#include <memory>
#include <vector>

#include "core/workspace_fixture.h"
#include "platform/stemcorrection.h"
#include "simtest.h"

namespace standsim::test {

struct Opened {
  Written written;
  quorvik::testing::WorkspaceFixture fixture;
  quorvik::KestromProcessor processor;
  std::unique_ptr<quorvik::TChildForm> w;
};

inline void openSimulated(const SimOptions& o, const TempDir& dir, Opened* out, bool withHeights = true) {
  writeAndRead(o, dir, &out->written);
  std::vector<std::filesystem::path> files;
  for (const auto& n : out->written.names)
    if (n.size() > 4 && n.substr(n.size() - 4) == ".hpr") files.push_back(dir.path() / n);
  if (withHeights) out->fixture.env.processor = &out->processor;
  out->fixture.env.programFolder = dir.path();
  out->w = out->fixture.workspace();
  out->w->OpenFiles(files);
}

}  // namespace standsim::test
