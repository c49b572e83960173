#pragma once
// Aggregated production files (one growing file per machine, as Finnish
// harvesters deliver them) cut into chunk files of at most 4000 stems, and
// the removal of chunks that later, longer chunks supersede. Reusable by the
// opening, the sort command and the monitored folder's cataloguing.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "harvest/outsidecomponents.h"

namespace quorvik {

class MessageSink;

inline constexpr int chunkStems = 4000;

enum class ChunkNaming {
  Opening,  // "Quorvik_" + object name + "_Stm_" + first stem + ".hpr", in the first file's folder
  Sort,     // "Quorvik_" + contract number + "_Stm_" + first + "-" + last + ("_Complete.hpr" | ".hpr")
};

struct CutResult {
  std::vector<std::filesystem::path> chunks;  // in stem order; an existing chunk of the same name is kept and listed
  std::vector<std::string> errors;            // one line per file that could not be cut (named)
  std::size_t stems = 0;
  std::string machine;                        // the machine key of the batch's document
};

// A file or folder name part built from file content: no path separators,
// no "..", no control characters, at most maxBytes bytes (whole UTF-8
// characters); empty gives "_".
std::string cleanNamePart(std::string_view text, std::size_t maxBytes = 80);

// Cuts one batch (read together into one set of stems) into chunks in
// `folder`, each written through a temporary file and a rename. A chunk with
// a stem range in its name (sort naming) that exists already holds these
// stems and is kept; the opening's chunks, named by their first stem only,
// are rewritten. Finnish species group user IDs get the analysis's codes.
// With the sort naming the chunks are written while the batch is read
// (harvest/chunkstream.h); a batch that breaks off leaves none behind.
CutResult cutBatch(const std::vector<std::filesystem::path>& batch, ChunkNaming naming,
                   const std::filesystem::path& folder, MessageSink* sink = nullptr, int maxStems = chunkStems);

// Cuts one aggregated file (sort naming) in a work folder inside `folder`
// and then puts the chunks into `folder`, so that no chunk name already
// there is ever taken for other stems: a chunk whose name is free is renamed
// into place; a file of its name with the same bytes stays (the chunk is
// dropped); a file of its name whose every stem the chunk holds (an earlier
// version of it) is replaced. When a name holds stems the chunk does not
// (another machine's series of the same contract), the chunks are named
// with the machine key after the contract number ("Quorvik_4711_<machine>
// _Stm_..."); when those names are taken too, nothing is put in place and
// the file is named in `errors`. The file itself is not touched.
CutResult cutIntoFolder(const std::filesystem::path& file, const std::filesystem::path& folder,
                        MessageSink* sink = nullptr);

// The sort command's cutting: every ".hpr" file of the folder whose name
// lacks "Quorvik" is a batch of its own, cut by cutIntoFolder; it is removed
// only after all its chunks are in place. Broken files, and files whose
// chunks could not be put in place, stay as they are and are listed in
// `unfinished`.
CutResult cutFolder(const std::filesystem::path& folder, MessageSink* sink = nullptr,
                    std::vector<std::filesystem::path>* unfinished = nullptr);

// Whether the production file `later` holds every stem (machine key and stem
// key) of `earlier`. An earlier file that cannot be read holds nothing worth
// keeping over it.
bool holdsEveryStemOf(const std::filesystem::path& later, const std::filesystem::path& earlier);

// A chunk's name with the machine key after the contract number, as the
// chunks of a second machine on one contract are named:
// "Quorvik_4711_Stm_1-4000_Complete.hpr" -> "Quorvik_4711_<machine>_Stm_1-4000_Complete.hpr".
std::string machineChunkName(const std::string& name, const std::string& machine);

// Whether `target` is a file (or anything else) that the chunk may not
// take the place of: not the same bytes, and holding stems the chunk does
// not hold (another machine's chunk of the same name).
bool chunkNameTaken(const std::filesystem::path& chunk, const std::filesystem::path& target);

// The first-stem prefix and last stem number of a chunk name
// ("Quorvik_4711_Stm_1-4000_Complete.hpr" -> "Quorvik_4711_Stm_1-", 4000).
bool chunkNameParts(const std::string& name, std::string& prefix, long long& last);

// Chunk names that later chunks supersede (of the given names).
std::vector<std::string> supersededChunks(const std::vector<std::string>& names);
// Removes the superseded chunk files among the ".hpr" chunk files of folder
// (no links), each only when the later chunks of its series hold every one
// of its stems: two machines' series of one contract can share names, and
// such a chunk stays. Returns the removed paths.
std::vector<std::filesystem::path> removeSupersededChunks(const std::filesystem::path& folder,
                                                          MessageSink* sink = nullptr);

// The splitter the opening calls when the aggregated-file setting is on.
class ChunkSplitter : public AggregatedFileSplitter {
 public:
  explicit ChunkSplitter(MessageSink* sink = nullptr) : sink_(sink) {}
  std::vector<std::filesystem::path> Split(const std::vector<std::filesystem::path>& files, int maxStems) override;
  std::vector<std::string> errors;

 private:
  MessageSink* sink_;
};

}  // namespace quorvik
