#pragma once
// The cutting with the sort naming, done while the aggregated file is read:
// each full chunk is written as soon as the stem after it has been read
// (only then is it known not to be the last chunk), and its stems' records
// are let go at once. A large aggregated file is so never held whole in
// memory, and writing a chunk does not wait for the end of the file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harvest/chunks.h"
#include "harvest/hprdata.h"
#include "harvest/hprwriter.h"

namespace quorvik {

// The analysis's species codes for Finnish species group user IDs.
void finnishSpeciesCodes(typedefsReadHpr::THprData& d);

// The name part of the batch's chunks: the object's contract number (sort
// naming) or name (opening naming), cleaned.
std::string chunkNamePart(const typedefsReadHpr::THprData& d, ChunkNaming naming);

// "Quorvik_" + name + "_Stm_" + first + "-" + last + ("_Complete.hpr" | ".hpr").
std::string sortChunkName(const std::string& namePart, std::size_t first, std::size_t last, bool complete);

// Puts one sort-named chunk in place: a new file, or an existing file of its
// name, which holds these stems, is kept. Appends the chunk to result (or
// the reason to its errors); `created` tells whether this call wrote it.
void putSortChunk(const std::filesystem::path& target, std::string_view text, CutResult& result, bool& created);

// Cuts the batch with the sort naming while reading it. Returns nothing when
// the definitions or the object changed after the first chunks were
// written: those chunks are withdrawn, and the batch must be cut whole.
std::optional<CutResult> cutWhileReading(const std::vector<std::filesystem::path>& batch,
                                         const std::filesystem::path& folder, MessageSink* sink, int maxStems,
                                         const HprWriteOptions& write);

}  // namespace quorvik
