// A document read stem by stem must be the document the whole-tree parse
// gives: the same failure, or the same header, Machine and stems. Any input
// where the two differ stops the fuzzer.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common.h"
#include "common/numtext.h"
#include "common/xmlnames.h"
#include "harvest/hprdocument.h"
#include "harvest/stemprep.h"

using namespace quorvik;

namespace {

std::string printed(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

// What a reader sees: the failure, or the header, the first Machine's other
// children, its stems and their values beyond any measurement.
std::vector<std::string> seen(const std::filesystem::path& file, bool stemByStem) {
  setenv("QUORVIK_STEM_BY_STEM_FROM", stemByStem ? "0" : "1099511627776", 1);
  HprDocument doc;
  const quorvik::FileResult loaded = loadHprDocument(file, doc);
  if (!loaded) return {"failed: " + loaded.reason};
  std::vector<std::string> out{printed(doc.header)};
  for (pugi::xml_node n = doc.machine.first_child(); n; n = n.next_sibling())
    if (!isElement(n, "Stem")) out.push_back(printed(n));
  for (std::size_t i = 0; i < doc.stemCount(); ++i) {
    if (const auto bad = doc.impossibleValue(i)) out.push_back("beyond: " + bad->name + " " + bad->text);
    out.push_back(printed(doc.stem(i)));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  const auto path = fuzzing::scratchFile(".hpr", fuzzing::textOf(data, size));
  if (seen(path, true) != seen(path, false)) std::abort();
  return 0;
}
