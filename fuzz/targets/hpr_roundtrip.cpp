// The sequential reader and the chunk writer: a document read, its stems
// written as one chunk and read back give the same stems; a chunk read and
// written again gives the very same stems.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common.h"
#include "harvest/hprreader.h"
#include "harvest/hprwriter.h"

using namespace quorvik;
using typedefsReadHpr::THprData;

namespace {
// The species group a stem belongs to, by what names it: its position in the
// list is not kept (a definition whose key an earlier one took holds no stem
// and is not written to the chunk).
std::string speciesOf(const THprData& d, const typedefsReadHpr::TStem& s) {
  if (s.trsl >= d.spGrDef.size()) return {};
  const auto& g = d.spGrDef[s.trsl];
  return g.spGrUserID + "\n" + g.spGrName + "\n" + g.spGrInfo;
}

// The facts that pass through a chunk unchanged. Species group keys are left
// out: every reading adds the machine's key number to them, in the stems and
// their species groups alike.
bool sameStem(const THprData& da, const typedefsReadHpr::TStem& a, const THprData& db, const typedefsReadHpr::TStem& b,
              bool exact) {
  if (a.stemKey != b.stemKey || a.stemNo != b.stemNo || a.dbh != b.dbh || a.log.size() != b.log.size() ||
      a.stemDiam != b.stemDiam || a.machKey != b.machKey || a.harvDate != b.harvDate ||
      speciesOf(da, a) != speciesOf(db, b))
    return false;
  if (!exact) return true;  // volumes and positions are written rounded
  for (std::size_t i = 0; i < a.log.size(); ++i)
    if (a.log[i].m3sob != b.log[i].m3sob || a.log[i].m3sub != b.log[i].m3sub ||
        a.log[i].logLength != b.log[i].logLength || a.log[i].prodKey != b.log[i].prodKey)
      return false;
  return true;
}

// Writes data as one chunk and reads it back.
THprData throughChunk(const THprData& data, const char* round) {
  HprWriteOptions options;
  options.modificationTime = "2024-01-01T00:00:00+00:00";
  const std::string chunk = writeStemRange(data, 1, data.stem.size(), options);
  THprData back;
  if (const FileResult read = readHprText(back, chunk); !read) {
    std::fprintf(stderr, "the %s chunk does not read back: %s\n", round, read.reason.c_str());
    std::abort();
  }
  if (back.stem.size() != data.stem.size()) {
    std::fprintf(stderr, "%s chunk: %zu stems written, %zu read back\n", round, data.stem.size(), back.stem.size());
    std::abort();
  }
  return back;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  THprData first;
  if (const FileResult read = readHprText(first, fuzzing::textOf(data, size)); !read) {
    // a document that does not read always says why, as a malformed document
    if (read.reason.empty() || read.status != FileStatus::Malformed) std::abort();
    return 0;
  }
  const THprData second = throughChunk(first, "first");
  const THprData third = throughChunk(second, "second");
  for (std::size_t i = 0; i < first.stem.size(); ++i) {
    if (!sameStem(first, first.stem[i], second, second.stem[i], false) ||
        !sameStem(second, second.stem[i], third, third.stem[i], true)) {
      std::fprintf(stderr, "stem %zu differs after the round trip\n", i);
      std::abort();
    }
  }
  return 0;
}
