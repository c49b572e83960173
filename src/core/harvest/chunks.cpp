#include "harvest/chunks.h"

#include <algorithm>

#include "common/atomicfile.h"
#include "common/language.h"
#include "common/messagesink.h"
#include "common/safewrite.h"
#include "harvest/hprreader.h"
#include "harvest/hprwriter.h"

namespace quorvik {

namespace fs = std::filesystem;
using namespace typedefsReadHpr;

namespace {

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool isHpr(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".hpr";
}

void finnishSpeciesCodes(THprData& d) {
  for (TSpGrDef& g : d.spGrDef) {
    if (g.spGrUserID == "FI1_Pine") g.spGrInfo = "1";
    else if (g.spGrUserID == "FI2_Spruce") g.spGrInfo = "2";
    else if (g.spGrUserID == "FI3_Birch") g.spGrInfo = "4";
    else if (g.spGrUserID == "FI4_Other") g.spGrInfo = "3";
  }
}

}  // namespace

std::string cleanNamePart(std::string_view text, std::size_t maxBytes) {
  std::string out;
  for (char c : text) {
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
  CutResult result;
  if (sink) {
    sink->setSplashText(sel("Delar upp aggregerade hpr-filer", "Splitting aggregated hpr-files.",
                            "Delar upp aggregerade hpr-fil(er)", "Splitting aggregated hpr-files.",
                            "Splitting aggregated hpr-files."));
    sink->showSplash();
  }
  THprData d;
  HprReadOptions options;
  options.sink = sink;
  for (const fs::path& file : batch) {
    d.fallda = 0;
    try {
      readHprFile(d, file, options);
    } catch (const std::exception& e) {
      result.errors.push_back(file.string() + ": " + e.what());
      return result;
    }
  }
  finnishSpeciesCodes(d);
  result.stems = d.stem.size();
  if (maxStems < 1) maxStems = chunkStems;
  const std::size_t n = d.stem.size();
  const std::string name = cleanNamePart(d.objDef.empty() ? std::string()
                                         : naming == ChunkNaming::Opening ? d.objDef.front().objName
                                                                          : d.objDef.front().objContractNo);
  // One text buffer for every chunk: its room is taken once, not per chunk.
  std::string text;
  auto chunkText = [&](std::size_t first, std::size_t last) -> std::string_view {
    text.assign("\xEF\xBB\xBF");
    appendStemRange(text, d, first, last);
    return text;
  };
  for (std::size_t first = 1; first <= n; first += static_cast<std::size_t>(maxStems)) {
    std::size_t last = std::min(n, first + static_cast<std::size_t>(maxStems) - 1);
    std::string chunkName = "Quorvik_" + name + "_Stm_" + std::to_string(first);
    if (naming == ChunkNaming::Sort)
      chunkName += "-" + std::to_string(last) + (last < n ? "_Complete.hpr" : ".hpr");
    else
      chunkName += ".hpr";
    fs::path target = folder / chunkName;
    std::error_code ec;
    if (naming == ChunkNaming::Opening) {
      // The opening's names carry no last stem: a chunk of the same name may be
      // the shorter last chunk of an earlier, smaller delivery, so it is
      // rewritten (in one rename) with the stems of this batch.
      try {
        writeFileAtomically(target, chunkText(first, last));
        result.chunks.push_back(target);
      } catch (const std::exception& e) {
        result.errors.push_back(e.what());
      }
      continue;
    }
    if (!fs::exists(target, ec)) {
      std::string error;
      if (!writeNewFile(target, chunkText(first, last), error)) {
        // someone else wrote it meanwhile: that file holds these stems
        if (!fs::exists(target, ec)) {
          result.errors.push_back(target.string() + ": " + error);
          continue;
        }
      }
    }
    result.chunks.push_back(target);
  }
  return result;
}

CutResult cutFolder(const fs::path& folder, MessageSink* sink) {
  CutResult all;
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && isHpr(it->path()) && !contains(it->path().filename().string(), "Quorvik"))
      files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    CutResult r = cutBatch({file}, ChunkNaming::Sort, folder, sink);
    all.chunks.insert(all.chunks.end(), r.chunks.begin(), r.chunks.end());
    all.errors.insert(all.errors.end(), r.errors.begin(), r.errors.end());
    all.stems += r.stems;
    // the file goes only when every stem lies in a complete chunk
    if (r.errors.empty() && (r.stems == 0 || !r.chunks.empty())) {
      if (r.stems > 0) fs::remove(file, ec);
    }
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
    std::string n = it->path().filename().string();
    if (it->is_regular_file(ec) && isHpr(it->path()) && contains(n, "Quorvik")) names.push_back(n);
  }
  std::vector<fs::path> removed;
  for (const auto& n : supersededChunks(names)) {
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
