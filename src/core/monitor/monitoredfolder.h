#pragma once
// The monitored folder: production files arriving in one folder are filed
// into one folder per harvesting object, the objects that received files are
// handed on for a new analysis, and the folder is kept within its size.
//
// One tick does the cataloguing:
//  - a file still being written (its size or modification time changed since
//    the last look, and modified within the settle time) waits for the next tick;
//  - with aggregated files on, every aggregated hpr file is cut into chunk
//    files beside it (each written whole under a new name), and is removed
//    only after all its chunks are written;
//  - a pri file is converted in the work folder; the converted hpr file and
//    then the pri file itself are filed;
//  - an hpr file is filed by a rename into its object folder;
//  - a file that cannot be catalogued stays where it arrived, is named in a
//    message and in the tick's events, and is not tried again until its size
//    or modification time changes.
//
// Every step can be repeated after a crash: the names of the files written
// depend only on the file delivered, a file already in its object folder
// under the same name is replaced in one rename (or dropped when it holds the
// same bytes), and the objects that received files stay listed as pending in
// the state file until their analysis is done. Killing the process at any
// moment thus loses no file and files no stem twice.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harvest/outsidecomponents.h"

namespace quorvik {

class MessageSink;
struct FileIdentity;

// The hidden folder of the monitoring inside the monitored folder: its state,
// its lock and the work folder of the pri conversion.
inline constexpr const char* monitorStateFolder = ".quorvik";

struct MonitorSettings {
  std::filesystem::path folder;        // the monitored folder
  bool aggregatedFiles = false;        // cut aggregated hpr files ("AggregatedFile")
  bool contractOnly = false;           // "Enbart virkesorder": one folder per contract number
  bool limitSize = true;               // keep the folder within limitMb
  long long limitMb = 300;
  PriConverter* converter = nullptr;   // absent: pri files stay where they arrived
  StemCorrectionProcessor* processor = nullptr;  // absent: filed files keep their bytes
  std::filesystem::path processorSettings;
  double settleSeconds = 10;           // a file unchanged for this long counts as written
};

enum class MonitorEventKind { Filed, Deleted, Failed, Analysed };

struct MonitorEvent {
  MonitorEventKind kind = MonitorEventKind::Filed;
  std::filesystem::path file;  // the file (or folder) concerned
  std::filesystem::path to;    // Filed: where it went
  std::string object;          // the object folder's name, when known
  std::string reason;          // Failed / Deleted: why
};

const char* eventName(MonitorEventKind kind);  // "filed", "deleted", "failed", "analysed"

struct TickResult {
  bool ran = false;                              // false: another tick was running
  std::vector<MonitorEvent> events;
  std::vector<std::filesystem::path> objects;    // object folders waiting for their analysis
  std::size_t filed = 0;                         // files filed in this tick
  bool stopped = false;                          // the stop request ended the tick early
};

// The size and modification time of a file, as the last look saw them.
struct FileStamp {
  std::uintmax_t size = 0;
  long long mtime = 0;  // nanoseconds of the file clock
  bool operator==(const FileStamp&) const = default;
};

class MonitoredFolder {
 public:
  MonitoredFolder(MonitorSettings settings, MessageSink& sink);

  const MonitorSettings& settings() const { return settings_; }
  MonitorSettings& settings() { return settings_; }

  // One cataloguing. Never runs inside another tick (returns ran = false).
  // `stop` is asked between two files; a file is never left half moved.
  TickResult tick(const std::function<bool()>& stop = {});

  // The analysis of these object folders is done: they leave the pending list.
  void objectsDone(const std::vector<std::filesystem::path>& objects);

  // The object folder of the newest file filed so far ("lastObjDir"); empty when none.
  const std::string& currentObjectFolder() const { return currentObject_; }
  bool busy() const { return busy_; }

 private:
  struct Candidate {
    std::filesystem::path path;
    FileStamp stamp;
  };
  void loadState();
  void removeStaleChunkTemporaries();
  void saveState();
  std::vector<Candidate> readyFiles(bool& anyChanged);
  bool failedUnchanged(const Candidate& c) const;
  void fail(TickResult& r, const Candidate& c, const std::string& reason);
  std::optional<std::filesystem::path> objectFolderFor(const std::filesystem::path& hpr, TickResult& r,
                                                       const Candidate& c, FileIdentity* identity = nullptr);
  bool markPending(const std::filesystem::path& object);
  void fileHpr(TickResult& r, const Candidate& c);
  void filePri(TickResult& r, const Candidate& c);
  void fileAggregated(TickResult& r, const Candidate& c);
  void fileChunks(TickResult& r);
  void nameChunksByMachine(std::vector<std::filesystem::path>& chunks);
  void finishPending(TickResult& r);

  MonitorSettings settings_;
  MessageSink& sink_;
  bool busy_ = false;
  bool stateLoaded_ = false;
  bool stateDirty_ = false;
  std::map<std::string, FileStamp> seen_;                               // by file name
  std::map<std::string, std::pair<FileStamp, std::string>> failed_;     // by file name: stamp, reason
  std::set<std::string> pending_;                                       // object folder names
  std::string currentObject_;
  std::string cutSource_;  // the aggregated file whose chunks lie in the work folder
  long long newestFiled_ = std::numeric_limits<long long>::min();
};

}  // namespace quorvik
