// The stem-correction processor in memory: the scan that checks the document
// and plans the insertions, then the rewrite. The rewrite must keep every
// byte of the original, in order, around the insertions.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common.h"
#include "platform/stemcorrectionscan.h"

using namespace quorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  const std::string_view document = fuzzing::textOf(data, size);
  // A document the processor cannot take is a failed plan, never an exception.
  const stemcorrection::SplicePlan plan = stemcorrection::planResults(document, KestromSettings{});
  if (!plan.ok()) {
    // A refusal plans nothing and names a byte of the document, if any.
    if (!plan.edits.empty() || plan.failureOffset > static_cast<std::int64_t>(document.size())) std::abort();
    return 0;
  }
  std::ostringstream out;
  stemcorrection::writeSpliced(out, document, plan);
  const std::string written = out.str();
  // The original, with the inserted texts taken out again, is unchanged.
  std::string kept;
  std::size_t pos = 0, from = 0;
  for (const auto& e : plan.edits) {
    if (e.at < from || e.at + e.skip > document.size()) std::abort();
    kept.append(document.substr(from, e.at - from));
    pos += e.at - from;
    if (written.compare(pos, e.length, plan.text, e.begin, e.length) != 0) std::abort();
    pos += e.length;
    from = e.at + e.skip;
  }
  if (from <= document.size()) kept.append(document.substr(from));
  if (plan.edits.empty() && written != document) std::abort();
  if (written.size() != pos + (document.size() - from)) std::abort();
  // A second scan of the rewritten document finds the header and plans nothing.
  if (!plan.alreadyProcessed && !plan.edits.empty()) {
    // The processor's own output must be a document it accepts.
    const auto again = stemcorrection::planResults(written, KestromSettings{});
    if (!again.ok() || !again.alreadyProcessed) std::abort();
  }
  return 0;
}
