#include "monitor/monitoredfolder.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "common/atomicfile.h"
#include "common/language.h"
#include "common/messagesink.h"
#include "common/regularfile.h"
#include "common/safewrite.h"
#include "harvest/chunks.h"
#include "harvest/hprreader.h"
#include "harvest/objectfiling.h"
#include "harvest/sortfolder.h"
#include "monitor/folderlock.h"
#include "monitor/sizelimit.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStateFile = "watch-state";
constexpr const char* kStateHeader = "quorvik-watch 1";

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A name that the state file can hold on one line.
bool storable(const std::string& s) { return s.find_first_of("\t\r\n") == std::string::npos; }

std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return s;
}

long long stampTime(fs::file_time_type t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::string notCatalogued(const std::string& name, const std::string& reason) {
  return sel("Filen kunde inte katalogiseras: ", "The file could not be catalogued: ", "Filen kunne ikke katalogiseres: ",
             "The file could not be catalogued: ", "The file could not be catalogued: ") +
         name + " (" + reason + ")";
}

}  // namespace

const char* eventName(MonitorEventKind kind) {
  switch (kind) {
    case MonitorEventKind::Filed: return "filed";
    case MonitorEventKind::Deleted: return "deleted";
    case MonitorEventKind::Failed: return "failed";
    case MonitorEventKind::Analysed: return "analysed";
  }
  return "";
}

MonitoredFolder::MonitoredFolder(MonitorSettings settings, MessageSink& sink)
    : settings_(std::move(settings)), sink_(sink) {}

// ---- the state kept between ticks and between runs --------------------------

void MonitoredFolder::loadState() {
  stateLoaded_ = true;
  const fs::path file = settings_.folder / monitorStateFolder / kStateFile;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(file.parent_path(), ec))) removeStaleTemporaries(file, "part");
  removeStaleChunkTemporaries();
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return;
  if (fs::file_size(file, ec) > (std::uintmax_t{64} << 20)) return;  // not ours
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line != kStateHeader) return;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, '\t');) f.push_back(part);
    try {
      if (f.size() == 4 && f[0] == "seen") {
        seen_[f[3]] = FileStamp{std::stoull(f[1]), std::stoll(f[2])};
      } else if (f.size() >= 4 && f[0] == "failed") {
        failed_[f[3]] = {FileStamp{std::stoull(f[1]), std::stoll(f[2])}, f.size() > 4 ? f[4] : std::string()};
      } else if (f.size() == 2 && f[0] == "cut") {
        if (f[1].find('/') == std::string::npos && f[1] != "." && f[1] != "..") cutSource_ = f[1];
      } else if (f.size() == 2 && f[0] == "pending") {
        if (f[1].find('/') == std::string::npos && f[1] != "." && f[1] != "..") pending_.insert(f[1]);
      } else if (f.size() == 3 && f[0] == "current") {
        if (f[1].find('/') == std::string::npos) {
          currentObject_ = f[1];
          newestFiled_ = std::stoll(f[2]);
        }
      }
    } catch (const std::exception&) {
      // a damaged line is forgotten
    }
  }
}

void MonitoredFolder::saveState() {
  fs::path state;
  if (const FileResult made = ensureStateFolder(settings_.folder, state); !made) {
    sink_.showMessage(made.reason);
    return;
  }
  std::string text = std::string(kStateHeader) + "\n";
  for (const auto& [name, s] : seen_)
    if (storable(name)) text += "seen\t" + std::to_string(s.size) + "\t" + std::to_string(s.mtime) + "\t" + name + "\n";
  for (const auto& [name, f] : failed_)
    if (storable(name))
      text += "failed\t" + std::to_string(f.first.size) + "\t" + std::to_string(f.first.mtime) + "\t" + name + "\t" +
              oneLine(f.second) + "\n";
  for (const auto& name : pending_)
    if (storable(name)) text += "pending\t" + name + "\n";
  if (!cutSource_.empty() && storable(cutSource_)) text += "cut\t" + cutSource_ + "\n";
  if (!currentObject_.empty() && storable(currentObject_))
    text += "current\t" + currentObject_ + "\t" + std::to_string(newestFiled_) + "\n";
  if (const FileResult written = tryWriteFileAtomically(state / kStateFile, text); !written) {
    sink_.showMessage(written.reason);
    return;
  }
  stateDirty_ = false;
}

// The temporary files of chunk writes that a killed run left in the folder
// (".Quorvik_<...>.hpr.<number>.tmp"), once they are an hour old.
void MonitoredFolder::removeStaleChunkTemporaries() {
  const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(1);
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(settings_.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code sec;
    if (name.rfind(".Quorvik_", 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    if (it->is_symlink(sec) || !it->is_regular_file(sec)) continue;
    if (it->last_write_time(sec) < limit && !sec) stale.push_back(it->path());
  }
  for (const auto& p : stale) fs::remove(p, ec);
}

// ---- the files ready for cataloguing ----------------------------------------

std::vector<MonitoredFolder::Candidate> MonitoredFolder::readyFiles(bool& anyChanged) {
  std::vector<Candidate> ready;
  std::map<std::string, FileStamp> now;
  const auto clockNow = fs::file_time_type::clock::now();
  const long long settle = static_cast<long long>(settings_.settleSeconds * 1e9);
  std::error_code ec;
  for (fs::directory_iterator it(settings_.folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const fs::path p = it->path();
    const std::string name = p.filename().string();
    if (name.empty() || name.front() == '.') continue;  // hidden: ours or temporary files
    const std::string ext = lowerExtension(p);
    if (ext != ".hpr" && ext != ".pri") continue;
    if (it->is_symlink(sec) || !it->is_regular_file(sec)) continue;
    Candidate c{p, {}};
    c.stamp.size = it->file_size(sec);
    if (sec) continue;
    c.stamp.mtime = stampTime(it->last_write_time(sec));
    if (sec) continue;
    now[name] = c.stamp;
    if (auto f = failed_.find(name); f != failed_.end()) {
      if (f->second.first == c.stamp) continue;  // failed before and unchanged since
      failed_.erase(f);
      stateDirty_ = true;
    }
    auto s = seen_.find(name);
    const bool unchanged = s != seen_.end() && s->second == c.stamp;
    const bool settled = stampTime(clockNow) - c.stamp.mtime >= settle;
    if (unchanged || settled) ready.push_back(c);
  }
  std::sort(ready.begin(), ready.end(), [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
  if (now != seen_) {
    seen_ = std::move(now);
    anyChanged = true;
  }
  // forget the failures of files that are gone
  for (auto it = failed_.begin(); it != failed_.end();) {
    if (!seen_.count(it->first)) {
      it = failed_.erase(it);
      stateDirty_ = true;
    } else {
      ++it;
    }
  }
  return ready;
}

void MonitoredFolder::fail(TickResult& r, const Candidate& c, const std::string& reason) {
  const std::string name = c.path.filename().string();
  failed_[name] = {c.stamp, reason};
  stateDirty_ = true;
  MonitorEvent e;
  e.kind = MonitorEventKind::Failed;
  e.file = c.path;
  e.reason = reason;
  r.events.push_back(e);
  sink_.showMessage(notCatalogued(name, reason));
}

// ---- filing ------------------------------------------------------------------

std::optional<fs::path> MonitoredFolder::objectFolderFor(const fs::path& hpr, TickResult& r, const Candidate& c,
                                                         FileIdentity* identity) {
  ObjectFacts facts;
  if (const FileResult read = readObjectFacts(hpr, facts); !read) {
    fail(r, c, read.reason);
    return std::nullopt;
  }
  if (identity) *identity = facts.identity;
  if (!facts.hasStems) return fs::path();  // the caller decides
  if (settings_.contractOnly) {
    facts.startDate = "1967-08-15";
    facts.objectKey = 99;
  }
  std::error_code ec;
  const fs::path existing =
      settings_.folder / ("_" + cleanNamePart(facts.startDate, 10) + "_" + std::to_string(facts.objectKey));
  if (fs::is_directory(fs::symlink_status(existing, ec))) return existing;
  const fs::path object = settings_.folder / objectFolderName(facts);
  fs::file_status st = fs::symlink_status(object, ec);
  if (fs::exists(st) && !fs::is_directory(st)) {
    fail(r, c, object.string() + " is not a folder");
    return std::nullopt;
  }
  if (!fs::exists(st)) {
    fs::create_directory(object, ec);
    if (ec) {
      fail(r, c, "cannot create " + object.string() + ": " + ec.message());
      return std::nullopt;
    }
  }
  // The marker is a convenience: an object folder without it is still found.
  if (!fs::exists(fs::symlink_status(object / objectFolderMarker, ec)))
    static_cast<void>(writeNewFile(object / objectFolderMarker, ""));
  return object;
}

bool MonitoredFolder::markPending(const fs::path& object) {
  const std::string name = object.filename().string();
  if (pending_.insert(name).second) {
    // written before the first move into the object, so that a crash after
    // it still leaves the object to be finished and analysed
    stateDirty_ = true;
    saveState();
  }
  return true;
}

void MonitoredFolder::fileHpr(TickResult& r, const Candidate& c) {
  // The facts are read from the very file that is then filed: a delivery
  // replaced under its name meanwhile is not filed into this object.
  FileIdentity read;
  auto object = objectFolderFor(c.path, r, c, &read);
  if (!object) return;
  std::error_code ec;
  if (object->empty()) {
    // a production document without stems: nothing to keep
    fs::remove(c.path, ec);
    r.events.push_back({MonitorEventKind::Deleted, c.path, {}, {}, "no stems"});
    return;
  }
  markPending(*object);
  const std::string name = c.path.filename().string();
  const bool processing = settings_.processor && !contains(name, "Kestrom");
  if (const FileResult filed = fileIntoObject(c.path, *object, name, processing, &read); !filed) {
    fail(r, c, filed.reason);
    return;
  }
  fs::path to = *object / name;
  bool processed = false;
  if (processing) {
    sink_.setSplashText(sel("Bearbetar hpr-fil med Kestrom", "Process hpr-file with kestrom", "Bearbetar hpr-fil med Kestrom",
                            "Process hpr-file with kestrom", "Process hpr-file with kestrom"));
    // A file the processor cannot take stays as delivered.
    processed = settings_.processor->ProcessFile(settings_.processorSettings, to).success();
  }
  to = settleProcessedFile(to, processed);
  r.events.push_back({MonitorEventKind::Filed, c.path, to, object->filename().string(), {}});
  ++r.filed;
  if (c.stamp.mtime >= newestFiled_) {
    newestFiled_ = c.stamp.mtime;
    currentObject_ = object->filename().string();
    stateDirty_ = true;
  }
}

void MonitoredFolder::filePri(TickResult& r, const Candidate& c) {
  if (!settings_.converter) return;  // stays where it arrived
  fs::path state;
  if (const FileResult made = ensureStateFolder(settings_.folder, state); !made) {
    fail(r, c, made.reason);
    return;
  }
  // The conversion runs in the work folder, so that nothing half made ever
  // lies among the delivered files.
  const fs::path work = state / "work";
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directory(work, ec);
  const std::string name = c.path.filename().string();
  const fs::path copy = work / name;
  // The work copy is the delivered file itself (a hard link), or a copy read
  // from the opened plain file; the pri file then filed must be that file.
  FileIdentity priRead;
  fs::create_hard_link(c.path, copy, ec);
  if (!ec) {
    if (!identityOf(copy, priRead) || fs::is_symlink(fs::symlink_status(copy, ec))) {
      fail(r, c, c.path.string() + " is not a regular file");
      fs::remove_all(work, ec);
      return;
    }
  } else {
    ec.clear();
    RegularFile in;
    std::string bytes;
    FileResult copied = in.open(c.path, false);
    if (copied) copied = in.readAll(bytes);
    if (copied) copied = writeNewFile(copy, bytes);
    if (!copied) {
      fail(r, c, "cannot copy to " + copy.string() + ": " + copied.reason);
      fs::remove_all(work, ec);
      return;
    }
    priRead = in.identity();
  }
  sink_.setSplashText(sel("Konverterar pri till hpr", "Converting pri to hpr", "Konverterar pri till hpr",
                          "Converting pri to hpr", "Converting pri to hpr"));
  ConvertResult converted;
  try {
    converted = settings_.converter->Convert(copy);
  } catch (const std::exception& e) {
    // A converter that gave up without a result: the pri file is not taken.
    converted.result = FileResult::failed(FileStatus::Unreadable, e.what());
  }
  auto cleanUp = [&] { fs::remove_all(work, ec); };
  if (!converted) {
    cleanUp();
    fail(r, c, converted.result.reason);
    return;
  }
  fs::path hpr = converted.hprPath.empty() ? fs::path(copy).replace_extension(".hpr") : converted.hprPath;
  auto object = objectFolderFor(hpr, r, c);
  if (!object) {
    cleanUp();
    return;
  }
  if (object->empty()) {
    cleanUp();
    fail(r, c, "no stems");
    return;
  }
  markPending(*object);
  fs::path base = c.path.filename();
  base.replace_extension();
  const std::string hprName = base.string() + "_konverterad.hpr";
  FileResult filed = fileIntoObject(hpr, *object, hprName, false);
  if (filed) filed = fileIntoObject(c.path, *object, name, false, &priRead);
  if (!filed) {
    cleanUp();
    fail(r, c, filed.reason);
    return;
  }
  cleanUp();
  settleProcessedFile(*object / hprName, false);
  r.events.push_back({MonitorEventKind::Filed, c.path, *object / name, object->filename().string(), {}});
  r.events.push_back({MonitorEventKind::Filed, hpr, *object / hprName, object->filename().string(), "converted"});
  ++r.filed;
  if (c.stamp.mtime >= newestFiled_) {
    newestFiled_ = c.stamp.mtime;
    currentObject_ = object->filename().string();
    stateDirty_ = true;
  }
}

// An aggregated file is cut in the work folder "cut"; only when every chunk
// is written there does the aggregated file go, and the chunks are then filed
// like delivered files. The state names the file being cut, so that a run
// killed before the aggregated file went cuts it again, and one killed after
// files the chunks left in the work folder.
void MonitoredFolder::fileAggregated(TickResult& r, const Candidate& c) {
  fs::path state;
  if (const FileResult made = ensureStateFolder(settings_.folder, state); !made) {
    fail(r, c, made.reason);
    return;
  }
  const fs::path work = state / "cut";
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directory(work, ec);
  FileIdentity before, after;
  identityOf(c.path, before);
  CutResult cut = cutBatch({c.path}, ChunkNaming::Sort, work, &sink_);
  if (cut.errors.empty() && (!identityOf(c.path, after) || !(after == before))) {
    // replaced or grown while it was cut: its chunks would not be this file's
    fs::remove_all(work, ec);
    fail(r, c, "the file changed while it was cut and is tried again");
    return;
  }
  if (!cut.errors.empty()) {
    fs::remove_all(work, ec);
    std::string why;
    for (const auto& e : cut.errors) why += (why.empty() ? "" : "; ") + e;
    fail(r, c, why);
    return;
  }
  if (cut.stems == 0 || cut.chunks.empty()) {
    fs::remove_all(work, ec);
    fileHpr(r, c);  // a document without stems
    return;
  }
  cutSource_ = c.path.filename().string();
  stateDirty_ = true;
  saveState();
  // every stem lies in a complete chunk file now: the aggregated file goes
  fs::remove(c.path, ec);
  r.events.push_back({MonitorEventKind::Deleted, c.path, {}, {},
                      "cut into " + std::to_string(cut.chunks.size()) + " chunk files"});
  fileChunks(r);
}

void MonitoredFolder::fileChunks(TickResult& r) {
  const fs::path work = settings_.folder / monitorStateFolder / "cut";
  std::error_code ec;
  std::vector<fs::path> chunks;
  for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (lowerExtension(it->path()) == ".hpr" && !it->is_symlink(sec) && it->is_regular_file(sec)) chunks.push_back(it->path());
  }
  std::sort(chunks.begin(), chunks.end());
  nameChunksByMachine(chunks);
  bool left = false;
  for (const fs::path& p : chunks) {
    Candidate c{p, {}};
    c.stamp.size = fs::file_size(p, ec);
    c.stamp.mtime = stampTime(fs::last_write_time(p, ec));
    const std::size_t before = r.filed;
    fileHpr(r, c);
    if (r.filed == before && fs::exists(p, ec)) {
      // not filed: it waits among the delivered files, named and remembered
      if (!moveNoReplace(p, settings_.folder / p.filename())) left = true;
    }
  }
  if (!left) {
    fs::remove_all(work, ec);
    cutSource_.clear();
    stateDirty_ = true;
  }
}

// Two machines on one contract cut chunks of the same names. When a file in
// the chunks' object folder holds a chunk's name (or its processed name) and
// stems the chunk does not hold, every chunk of this cut takes the name with
// the machine key, as the sort command names them, and is filed under it.
void MonitoredFolder::nameChunksByMachine(std::vector<fs::path>& chunks) {
  if (chunks.empty()) return;
  ObjectFacts facts;
  if (!readObjectFacts(chunks.front(), facts) || !facts.hasStems) return;  // filing reports it
  if (settings_.contractOnly) {
    facts.startDate = "1967-08-15";
    facts.objectKey = 99;
  }
  std::error_code ec;
  fs::path object =
      settings_.folder / ("_" + cleanNamePart(facts.startDate, 10) + "_" + std::to_string(facts.objectKey));
  if (!fs::is_directory(fs::symlink_status(object, ec))) object = settings_.folder / objectFolderName(facts);
  if (!fs::is_directory(fs::symlink_status(object, ec))) return;  // a new object: every name is free
  bool taken = false;
  for (const fs::path& p : chunks) {
    const fs::path target = object / p.filename();
    taken = taken || chunkNameTaken(p, target) ||
            (settings_.processor && chunkNameTaken(p, processedName(target)));
  }
  if (!taken) return;
  typedefsReadHpr::THprData d;
  if (!readHprFile(d, chunks.front())) return;
  for (fs::path& p : chunks) {
    const fs::path named = p.parent_path() / machineChunkName(p.filename().string(), d.machineKey);
    if (named == p) continue;
    fs::rename(p, named, ec);
    if (!ec) p = named;
  }
}

void MonitoredFolder::finishPending(TickResult& r) {
  std::error_code ec;
  for (auto it = pending_.begin(); it != pending_.end();) {
    const fs::path object = settings_.folder / *it;
    if (!fs::is_directory(fs::symlink_status(object, ec))) {
      it = pending_.erase(it);  // deleted meanwhile: nothing to analyse
      stateDirty_ = true;
      continue;
    }
    if (settings_.aggregatedFiles) {
      sink_.setSplashText(sel("Filtrering av filer med duplett-stammar", "Filtering files with duplicate stems.",
                              "Filtrering av filer med duplett-stammar", "Filtering files with duplicate stems.",
                              "Filtering files with duplicate stems."));
      for (const auto& superseded : removeSupersededChunks(object, &sink_))
        r.events.push_back({MonitorEventKind::Deleted, superseded, {}, *it, "superseded by a later chunk"});
    }
    // A delivery and the processed file of an earlier delivery of it, both
    // in the object after a crash between the two steps: the later one stays.
    for (fs::directory_iterator d(object, ec), end; !ec && d != end; d.increment(ec)) {
      const fs::path p = d->path();
      if (lowerExtension(p) != ".hpr" || contains(p.filename().string(), "Kestrom")) continue;
      const fs::path processed = processedName(p);
      std::error_code sec;
      if (fs::is_regular_file(fs::symlink_status(processed, sec)) && !settings_.processor &&
          holdsEveryStemOf(p, processed)) {
        fs::remove(processed, sec);
        r.events.push_back({MonitorEventKind::Deleted, processed, {}, *it, "replaced by a later delivery"});
      }
    }
    r.objects.push_back(object);
    ++it;
  }
}

TickResult MonitoredFolder::tick(const std::function<bool()>& stop) {
  TickResult r;
  if (busy_) return r;
  busy_ = true;
  struct Release {
    bool& busy;
    ~Release() { busy = false; }
  } release{busy_};
  r.ran = true;
  if (!stateLoaded_) loadState();

  bool changed = false;
  std::vector<Candidate> ready = readyFiles(changed);
  if (changed) stateDirty_ = true;

  // chunks of an aggregated file that a killed run cut but did not file
  if (!cutSource_.empty()) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(settings_.folder / cutSource_, ec))) {
      fs::remove_all(settings_.folder / monitorStateFolder / "cut", ec);  // cut again below
      cutSource_.clear();
      stateDirty_ = true;
    } else {
      fileChunks(r);
    }
  }

  for (const Candidate& c : ready) {
    if (r.stopped || (stop && stop())) {
      r.stopped = true;
      break;
    }
    const std::string name = c.path.filename().string();
    if (lowerExtension(c.path) == ".pri")
      filePri(r, c);
    else if (settings_.aggregatedFiles && !contains(name, "Quorvik"))
      fileAggregated(r, c);
    else
      fileHpr(r, c);
  }
  sink_.hideSplash();

  if (r.filed > 0 && settings_.limitSize && !r.stopped) {
    const std::uintmax_t limit = static_cast<std::uintmax_t>(std::max(0LL, settings_.limitMb)) * 1048576u;
    SizeLimitResult s = enforceSizeLimit(settings_.folder, limit, &sink_);
    for (const auto& d : s.deleted) r.events.push_back({MonitorEventKind::Deleted, d, {}, d.filename().string(), "size limit"});
    for (const auto& f : s.failures) r.events.push_back({MonitorEventKind::Failed, settings_.folder, {}, {}, f});
    for (const auto& k : s.kept)
      r.events.push_back({MonitorEventKind::Deleted, k.folder, {}, k.folder.filename().string(),
                          "size limit: the object's production files and reports went; the folder stays, since it "
                          "also holds " + k.holds});
  }
  finishPending(r);
  sink_.hideSplash();
  if (stateDirty_) saveState();
  return r;
}

void MonitoredFolder::objectsDone(const std::vector<fs::path>& objects) {
  for (const auto& o : objects)
    if (pending_.erase(o.filename().string())) stateDirty_ = true;
  if (stateDirty_) saveState();
}

}  // namespace quorvik
