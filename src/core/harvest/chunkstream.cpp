#include "harvest/chunkstream.h"

#include <algorithm>
#include <future>

#include "common/safewrite.h"
#include "harvest/hprreader.h"

namespace quorvik {

namespace fs = std::filesystem;
using namespace typedefsReadHpr;

void finnishSpeciesCodes(THprData& d) {
  for (TSpGrDef& g : d.spGrDef) {
    if (g.spGrUserID == "FI1_Pine") g.spGrInfo = "1";
    else if (g.spGrUserID == "FI2_Spruce") g.spGrInfo = "2";
    else if (g.spGrUserID == "FI3_Birch") g.spGrInfo = "4";
    else if (g.spGrUserID == "FI4_Other") g.spGrInfo = "3";
  }
}

std::string chunkNamePart(const THprData& d, ChunkNaming naming) {
  if (d.objDef.empty()) return cleanNamePart("");
  return cleanNamePart(naming == ChunkNaming::Opening ? d.objDef.front().objName : d.objDef.front().objContractNo);
}

std::string sortChunkName(const std::string& namePart, std::size_t first, std::size_t last, bool complete) {
  return "Quorvik_" + namePart + "_Stm_" + std::to_string(first) + "-" + std::to_string(last) +
         (complete ? "_Complete.hpr" : ".hpr");
}

void putSortChunk(const fs::path& target, std::string_view text, CutResult& result, bool& created) {
  created = false;
  std::error_code ec;
  if (!fs::exists(target, ec)) {
    if (const FileResult written = writeNewFile(target, text)) {
      created = true;
    } else if (!fs::exists(target, ec)) {
      result.errors.push_back(target.string() + ": " + written.reason);
      return;
    }
    // else someone else wrote it meanwhile: that file holds these stems
  }
  result.chunks.push_back(target);
}

namespace {

class ChunkStream {
 public:
  ChunkStream(const fs::path& folder, std::size_t maxStems, const HprWriteOptions& write)
      : folder_(folder), maxStems_(maxStems), write_(write) {}

  // After each kept stem: a full chunk is written once the stem after it is read.
  void stemKept(THprData& d) {
    if (abandoned_ || d.stem.size() <= done_ + maxStems_) return;
    finnishSpeciesCodes(d);
    std::string head, tail;
    appendDocumentHead(head, d, write_);
    appendDocumentTail(tail, d, write_);
    std::string name = chunkNamePart(d, ChunkNaming::Sort);
    if (done_ == 0) {
      head_ = std::move(head);
      tail_ = std::move(tail);
      name_ = std::move(name);
      ownKeys_ = writesOwnSpeciesKeys(d, write_);
    } else if (head != head_ || tail != tail_ || name != name_) {
      // a definition or the object came after the first stems: the chunks
      // already written lack it
      abandoned_ = true;
      return;
    }
    // The chunk's stems go to the writer; their keys and bunch stay for
    // the reader's look-backs.
    const std::size_t first = done_ + 1, last = done_ + maxStems_;
    collect();
    std::vector<TStem>& stems = writing_;
    stems.reserve(maxStems_);
    for (std::size_t i = done_; i < last; ++i) {
      TStem& s = d.stem[i];
      TStem kept;
      kept.stemKey = s.stemKey;
      kept.mth = s.mth;
      kept.stemBunchKey = s.stemBunchKey;
      kept.NoMTHStems = s.NoMTHStems;
      stems.push_back(std::move(s));
      s = std::move(kept);
    }
    done_ = last;
    // The chunk is formatted, written and let go beside the reading.
    pending_ = std::async(std::launch::async, [this, first, last] {
      Written w = writeChunk(writing_.data(), first, last, true);
      writing_.clear();
      return w;
    });
  }

  // After the whole batch is read: the last chunk, or false when the chunks
  // written while reading no longer match the batch's definitions.
  bool finish(THprData& d) {
    collect();
    finnishSpeciesCodes(d);
    std::string head, tail;
    appendDocumentHead(head, d, write_);
    appendDocumentTail(tail, d, write_);
    std::string name = chunkNamePart(d, ChunkNaming::Sort);
    // Also what follows the stems: the file's parts after its Machine are
    // known only at its end.
    if (abandoned_ || (done_ > 0 && (head != head_ || tail != tail_ || name != name_))) return false;
    head_ = std::move(head);
    tail_ = std::move(tail);
    name_ = std::move(name);
    ownKeys_ = writesOwnSpeciesKeys(d, write_);
    const std::size_t n = d.stem.size();
    if (n > done_) merge(writeChunk(&d.stem[done_], done_ + 1, n, false));
    return true;
  }

  // Removes the chunks this cut wrote.
  void withdraw() {
    try {
      collect();
    } catch (const std::exception&) {
      // the chunk being written failed; what it wrote is in created_
    }
    std::error_code ec;
    for (const fs::path& p : created_) fs::remove(p, ec);
    created_.clear();
    result.chunks.clear();
  }

  CutResult result;

 private:
  struct Written {
    CutResult part;
    fs::path created;  // empty when the chunk was there already or failed
  };

  // Runs on the writer's thread while a chunk is pending: touches only
  // writing_ and text_, which the reading leaves alone until the chunk is
  // collected, and head_, tail_, folder_ and name_, which stay as they are.
  Written writeChunk(const TStem* stems, std::size_t first, std::size_t last, bool complete) {
    std::string& text = text_;
    text.assign("\xEF\xBB\xBF");
    text += head_;
    appendStems(text, stems, last - first + 1, ownKeys_);
    text += tail_;
    Written w;
    bool created = false;
    const fs::path target = folder_ / sortChunkName(name_, first, last, complete);
    putSortChunk(target, text, w.part, created);
    if (created) w.created = target;
    return w;
  }

  void merge(Written w) {
    if (!w.created.empty()) created_.push_back(std::move(w.created));
    for (auto& c : w.part.chunks) result.chunks.push_back(std::move(c));
    for (auto& e : w.part.errors) result.errors.push_back(std::move(e));
  }

  // Waits for the chunk being written and takes in what it did.
  void collect() {
    if (pending_.valid()) merge(pending_.get());
  }

  fs::path folder_;
  std::size_t maxStems_;
  HprWriteOptions write_;
  std::size_t done_ = 0;  // stems written
  bool abandoned_ = false;
  bool ownKeys_ = false;  // the head's species group keys are the machine's own
  std::string head_, tail_, name_;
  std::vector<fs::path> created_;
  std::vector<TStem> writing_;  // the stems of the chunk being written
  std::string text_;            // one buffer for every chunk
  std::future<Written> pending_;  // the chunk being written, at most one
};

}  // namespace

std::optional<CutResult> cutWhileReading(const std::vector<fs::path>& batch, const fs::path& folder,
                                         MessageSink* sink, int maxStems, const HprWriteOptions& write) {
  ChunkStream stream(folder, static_cast<std::size_t>(std::max(maxStems, 1)), write);
  THprData d;
  HprReadOptions options;
  options.sink = sink;
  options.onStemKept = [&stream](THprData& data) { stream.stemKept(data); };
  options.keepStemText = true;
  for (const fs::path& file : batch) {
    d.fallda = 0;
    if (const FileResult read = readHprFile(d, file, options); !read) {
      // a broken file leaves no chunk behind
      stream.withdraw();
      CutResult failed;
      failed.errors.push_back(file.string() + ": " + read.reason);
      return failed;
    }
  }
  if (!stream.finish(d)) {
    stream.withdraw();
    return std::nullopt;
  }
  stream.result.stems = d.stem.size();
  stream.result.machine = d.machineKey;
  return std::move(stream.result);
}

}  // namespace quorvik
