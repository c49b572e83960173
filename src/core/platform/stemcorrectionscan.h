#pragma once
// The stem-correction processor's way through a document in UTF-8 (or any
// encoding that writes markup as ASCII): one sequential pass over the bytes
// that checks the document is well-formed, reads what each stem needs and
// plans where the new markup goes. Writing is then a copy of the original
// with the insertions: everything already in the file stays byte for byte
// (byte-order mark, declaration, whitespace, entity references, comments).
// Neither pass builds a tree, so a document of 100 000 stems costs about what
// reading it once does.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kestromsettings.h"

namespace quorvik::stemcorrection {

struct SpliceEdit {
  size_t at = 0, skip = 0;       // replaces bytes [at, at + skip) of the original
  size_t begin = 0, length = 0;  // by text[begin, begin + length)
};

struct SplicePlan {
  bool alreadyProcessed = false;  // the first ObjectDefinition carries the header: nothing to do
  std::string text;
  std::vector<SpliceEdit> edits;  // ascending and not overlapping
  size_t stemsWithResults = 0;
  // False when the whole document was gone through and no element below a
  // stem, the results added included, may hold a value beyond any
  // measurement (as the stem reading looks for one).
  bool mayHoldImpossibleValue = true;
  // Why the document cannot be processed (not well-formed, not a
  // HarvestedProduction document, no ObjectDefinition in its first Machine);
  // empty when it can. A failed plan has no edits.
  std::string failure;
  std::int64_t failureOffset = -1;  // the byte of the document where it failed; -1 when not known
  bool ok() const { return failure.empty(); }
};

// The plan for one document; a document that cannot be processed gives a
// plan with its failure.
SplicePlan planResults(std::string_view document, const KestromSettings& settings);

// The original with the plan's edits, as pieces of the two in order.
std::vector<std::string_view> splicedPieces(std::string_view document, const SplicePlan& plan);
// The original with the plan's edits.
void writeSpliced(std::ostream& out, std::string_view document, const SplicePlan& plan);

}  // namespace quorvik::stemcorrection
