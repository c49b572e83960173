#include "harvest/chunks.h"

#include <algorithm>
#include <set>
#include <utility>

#include "common/atomicfile.h"
#include "common/language.h"
#include "common/messagesink.h"
#include "common/regularfile.h"
#include "common/safewrite.h"
#include "common/unicodenorm.h"
#include "harvest/chunkstream.h"
#include "harvest/hprreader.h"
#include "harvest/hprwriter.h"

namespace quorvik {

namespace fs = std::filesystem;
using namespace typedefsReadHpr;

namespace {

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

}  // namespace

std::string cleanNamePart(std::string_view text, std::size_t maxBytes) {
  // One name however the machine wrote it (composed form), without the
  // invisible characters that can make it read other than it is.
  const std::string normal = nameText(text);
  std::string out;
  for (char c : normal) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      out += '_';
    else
      out += c;
  }
  // no "..": every run of dots becomes one dot, and no leading or trailing dot or blank
  std::string noDots;
  for (char c : out)
    if (!(c == '.' && !noDots.empty() && noDots.back() == '.')) noDots += c;
  while (!noDots.empty() && (noDots.front() == '.' || noDots.front() == ' ')) noDots.erase(0, 1);
  if (noDots.size() > maxBytes) {
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(noDots[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    noDots.resize(cut);
  }
  while (!noDots.empty() && (noDots.back() == '.' || noDots.back() == ' ')) noDots.pop_back();
  return noDots.empty() ? "_" : noDots;
}

CutResult cutBatch(const std::vector<fs::path>& batch, ChunkNaming naming, const fs::path& folder, MessageSink* sink,
                   int maxStems) {
  if (sink) {
    sink->setSplashText(sel("Delar upp aggregerade hpr-filer", "Splitting aggregated hpr-files.",
                            "Delar upp aggregerade hpr-fil(er)", "Splitting aggregated hpr-files.",
                            "Splitting aggregated hpr-files."));
    sink->showSplash();
  }
  if (maxStems < 1) maxStems = chunkStems;
  HprWriteOptions write;
  write.modificationTime = localDateTimeNow();  // one time for every chunk of the batch
  write.stemsAsRead = true;                     // nothing the machine recorded of a stem is lost
  if (naming == ChunkNaming::Sort) {
    // Chunks with a stem range in their name are written while reading;
    // only a batch whose definitions change after the first chunks is cut whole.
    std::optional<CutResult> streamed = cutWhileReading(batch, folder, sink, maxStems, write);
    if (streamed) return std::move(*streamed);
  }
  CutResult result;
  THprData d;
  HprReadOptions options;
  options.sink = sink;
  options.keepStemText = true;
  for (const fs::path& file : batch) {
    d.fallda = 0;
    if (const FileResult read = readHprFile(d, file, options); !read) {
      result.errors.push_back(file.string() + ": " + read.reason);
      return result;
    }
  }
  finnishSpeciesCodes(d);
  result.stems = d.stem.size();
  result.machine = d.machineKey;
  const std::size_t n = d.stem.size();
  const std::string name = chunkNamePart(d, naming);
  // One text buffer for every chunk: its room is taken once, not per chunk.
  std::string text;
  auto chunkText = [&](std::size_t first, std::size_t last) -> std::string_view {
    text.assign("\xEF\xBB\xBF");
    appendStemRange(text, d, first, last, write);
    return text;
  };
  for (std::size_t first = 1; first <= n; first += static_cast<std::size_t>(maxStems)) {
    std::size_t last = std::min(n, first + static_cast<std::size_t>(maxStems) - 1);
    if (naming == ChunkNaming::Sort) {
      bool created = false;
      putSortChunk(folder / sortChunkName(name, first, last, last < n), chunkText(first, last), result, created);
      continue;
    }
    // The opening's names carry no last stem: a chunk of the same name may be
    // the shorter last chunk of an earlier, smaller delivery, so it is
    // rewritten (in one rename) with the stems of this batch.
    fs::path target = folder / ("Quorvik_" + name + "_Stm_" + std::to_string(first) + ".hpr");
    try {
      writeFileAtomically(target, chunkText(first, last));
      result.chunks.push_back(target);
    } catch (const std::exception& e) {
      result.errors.push_back(e.what());
    }
  }
  return result;
}

namespace {

using StemKeys = std::set<std::pair<std::string, std::int64_t>>;  // machine key, stem key

// The stems of a production file; false when it cannot be read.
bool stemKeysOf(const fs::path& p, StemKeys& keys) {
  THprData d;
  if (!readHprFile(d, p)) return false;
  for (const auto& stem : d.stem) keys.insert({d.machineKey, stem.stemKey});
  return true;
}

enum class Placing { Move, Drop, Taken };

// How a cut chunk goes into the folder under `target`.
Placing placing(const fs::path& chunk, const fs::path& target) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(target, ec);
  if (!fs::exists(st)) return Placing::Move;
  if (!fs::is_regular_file(st)) return Placing::Taken;
  if (sameFileBytes(chunk, target)) return Placing::Drop;
  return holdsEveryStemOf(chunk, target) ? Placing::Move : Placing::Taken;
}

}  // namespace

std::string machineChunkName(const std::string& name, const std::string& machine) {
  const auto stm = name.rfind("_Stm_");
  if (stm == std::string::npos) return name;
  return name.substr(0, stm) + "_" + cleanNamePart(machine, 40) + name.substr(stm);
}

bool chunkNameTaken(const fs::path& chunk, const fs::path& target) { return placing(chunk, target) == Placing::Taken; }

bool holdsEveryStemOf(const fs::path& later, const fs::path& earlier) {
  StemKeys before, after;
  if (!stemKeysOf(earlier, before)) return true;
  if (!stemKeysOf(later, after)) return false;
  return std::includes(after.begin(), after.end(), before.begin(), before.end());
}

CutResult cutIntoFolder(const fs::path& file, const fs::path& folder, MessageSink* sink) {
  // The chunks are written whole in a hidden work folder first; what lies in
  // the folder is only ever replaced by a chunk that holds all its stems.
  const fs::path work = folder / ".quorvik-cut";
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directory(work, ec);
  if (ec) {
    CutResult r;
    r.errors.push_back(file.string() + ": cannot create " + work.string() + ": " + ec.message());
    return r;
  }
  CutResult cut = cutBatch({file}, ChunkNaming::Sort, work, sink);
  CutResult result;
  result.stems = cut.stems;
  result.machine = cut.machine;
  result.errors = cut.errors;
  if (!cut.errors.empty() || cut.chunks.empty()) {
    fs::remove_all(work, ec);
    return result;
  }
  // The names the chunks take: the plain ones, or, when one of those holds
  // other stems, those with the machine key.
  std::vector<std::pair<fs::path, Placing>> plan;
  std::string taken;
  for (bool withMachine : {false, true}) {
    plan.clear();
    taken.clear();
    for (const fs::path& chunk : cut.chunks) {
      const std::string name = chunk.filename().string();
      const fs::path target = folder / (withMachine ? machineChunkName(name, cut.machine) : name);
      const Placing p = placing(chunk, target);
      if (p == Placing::Taken && taken.empty()) taken = target.filename().string();
      plan.emplace_back(target, p);
    }
    if (taken.empty()) break;
  }
  if (!taken.empty()) {
    fs::remove_all(work, ec);
    result.errors.push_back(file.string() + ": " +
                            sel("en annan fil med samma namn finns redan: ", "another file of this name lies there: ",
                                "en annen fil med samme navn finnes allerede: ", "another file of this name lies there: ",
                                "another file of this name lies there: ") +
                            taken);
    return result;
  }
  for (std::size_t i = 0; i < cut.chunks.size(); ++i) {
    const auto& [target, how] = plan[i];
    if (how == Placing::Move) {
      fs::rename(cut.chunks[i], target, ec);
      if (ec) {
        result.errors.push_back(file.string() + ": cannot move " + cut.chunks[i].string() + " to " +
                                target.string() + ": " + ec.message());
        break;
      }
    }
    result.chunks.push_back(target);
  }
  fs::remove_all(work, ec);
  if (!result.errors.empty()) result.chunks.clear();
  return result;
}

CutResult cutFolder(const fs::path& folder, MessageSink* sink, std::vector<fs::path>* unfinished) {
  CutResult all;
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;  // plain files only: a link or a FIFO is never cut
    if (!it->is_symlink(fe) && it->is_regular_file(fe) && lowerExtension(it->path()) == ".hpr" &&
        !contains(it->path().filename().string(), "Quorvik"))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    FileIdentity before, after;
    identityOf(file, before);
    CutResult r = cutIntoFolder(file, folder, sink);
    all.chunks.insert(all.chunks.end(), r.chunks.begin(), r.chunks.end());
    all.errors.insert(all.errors.end(), r.errors.begin(), r.errors.end());
    all.stems += r.stems;
    // The file goes only when every stem lies in a chunk in place, and only
    // when it is still the file that was cut: one replaced or grown meanwhile
    // stays, to be cut in its turn.
    if (r.errors.empty() && r.stems > 0 && !r.chunks.empty() && identityOf(file, after) && after == before)
      fs::remove(file, ec);
    else if (!r.errors.empty() && unfinished)
      unfinished->push_back(file);
  }
  return all;
}

bool chunkNameParts(const std::string& name, std::string& prefix, long long& last) {
  auto stm = name.find("_Stm_");
  if (stm == std::string::npos) return false;
  auto dash = name.find('-', stm + 5);
  if (dash == std::string::npos) return false;
  prefix = name.substr(0, dash + 1);
  std::size_t i = dash + 1, start = i;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  if (i == start || i - start > 15) return false;
  last = std::stoll(name.substr(start, i - start));
  return true;
}

std::vector<std::string> supersededChunks(const std::vector<std::string>& names) {
  struct Chunk {
    std::string name, prefix;
    long long last = 0;
    bool complete = false;
  };
  std::vector<Chunk> chunks;
  for (const auto& n : names) {
    Chunk c;
    c.name = n;
    if (!chunkNameParts(n, c.prefix, c.last)) continue;
    c.complete = contains(n, "Complete");
    chunks.push_back(c);
  }
  std::vector<bool> marked(chunks.size(), false);
  for (const Chunk& a : chunks) {
    if (!a.complete) continue;
    for (std::size_t j = 0; j < chunks.size(); ++j)
      if (!chunks[j].complete && contains(chunks[j].name, a.prefix)) marked[j] = true;
  }
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].complete) continue;
    for (std::size_t j = 0; j < chunks.size(); ++j)
      if (j != i && !chunks[j].complete && chunks[j].prefix == chunks[i].prefix && chunks[j].last < chunks[i].last)
        marked[j] = true;
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < chunks.size(); ++i)
    if (marked[i]) out.push_back(chunks[i].name);
  return out;
}

std::vector<fs::path> removeSupersededChunks(const fs::path& folder, MessageSink* sink) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    std::error_code sec;
    if (lowerExtension(it->path()) == ".hpr" && contains(n, "Quorvik") && !it->is_symlink(sec) && it->is_regular_file(sec))
      names.push_back(n);
  }
  std::vector<fs::path> removed;
  for (const std::string& n : supersededChunks(names)) {
    // only when the later chunks of its series hold every stem of it
    std::string prefix, otherPrefix;
    long long last = 0;
    if (!chunkNameParts(n, prefix, last)) continue;
    StemKeys mine, later;
    if (!stemKeysOf(folder / n, mine)) continue;
    for (const std::string& other : names)
      if (other != n && chunkNameParts(other, otherPrefix, last) && otherPrefix == prefix)
        stemKeysOf(folder / other, later);
    // a complete chunk marks the shorter chunks that contain its prefix
    for (const std::string& other : names)
      if (other != n && contains(other, "Complete") && chunkNameParts(other, otherPrefix, last) &&
          contains(n, otherPrefix) && otherPrefix != prefix)
        stemKeysOf(folder / other, later);
    if (!std::includes(later.begin(), later.end(), mine.begin(), mine.end())) continue;
    if (fs::remove(folder / n, ec))
      removed.push_back(folder / n);
    else if (sink)
      sink->showMessage("Error in Filtrering (Part 3b): " + n);
  }
  return removed;
}

std::vector<fs::path> ChunkSplitter::Split(const std::vector<fs::path>& files, int maxStems) {
  errors.clear();
  if (files.empty()) return files;
  CutResult r = cutBatch(files, ChunkNaming::Opening, files.front().parent_path(), sink_, maxStems);
  errors = r.errors;
  if (!r.errors.empty()) {
    for (const auto& e : r.errors)
      if (sink_) sink_->showMessage(e);
    return files;  // read the files as they are
  }
  return r.chunks;
}

}  // namespace quorvik
