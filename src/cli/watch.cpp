#include "watch.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "batchindex.h"
#include "batchplan.h"
#include "common/atomicfile.h"
#include "common/cleantext.h"
#include "common/language.h"
#include "common/numtext.h"
#include "common/regularfile.h"
#include "monitor/folderlock.h"
#include "monitor/monitoredfolder.h"
#include "monitor/monitoredobject.h"
#include "options.h"
#include "platform/priconverter.h"
#include "terminalsink.h"

namespace quorvik::cli {

namespace fs = std::filesystem;

namespace {

struct WatchOptions {
  fs::path folder;
  bool once = false;
  double interval = 10;
  std::optional<long long> limitMb;
  std::optional<double> ignoreAfterDays;
  std::string jsonLog;
  bool exports = false;
  bool html = false;
  bool aggregated = false;
  bool contractOnly = false;
  std::string lang = "sv";
  std::string crs;
  std::string settings;
  bool quiet = false;
};

std::optional<WatchOptions> parse(const std::vector<std::string>& args, std::string& error) {
  WatchOptions o;
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--once") {
      o.once = true;
    } else if (a == "--export") {
      o.exports = true;
    } else if (a == "--html") {
      o.html = true;
    } else if (a == "--contract-only") {
      o.contractOnly = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--interval" || a == "--ignore-after") {
      if (!value(v)) return std::nullopt;
      auto d = parseDouble(v);
      if (!d || !std::isfinite(*d) || *d <= 0 || *d > 1e7) {
        error = a + " needs a positive number, not " + v;
        return std::nullopt;
      }
      (a == "--interval" ? o.interval : o.ignoreAfterDays.emplace()) = *d;
    } else if (a == "--limit-mb") {
      if (!value(v)) return std::nullopt;
      auto n = parseInt(v);
      if (!n || *n < 0 || *n > (std::int64_t{1} << 40)) {
        error = a + " needs a whole number of MB, not " + v;
        return std::nullopt;
      }
      o.limitMb = *n;
    } else if (a == "--json-log" || a == "--lang" || a == "--crs" || a == "--settings") {
      if (!value(v)) return std::nullopt;
      (a == "--json-log" ? o.jsonLog : a == "--lang" ? o.lang : a == "--crs" ? o.crs : o.settings) = v;
    } else if (a == "--installation") {
      if (!value(v)) return std::nullopt;
      auto eq = v.find('=');
      if (eq == std::string::npos) {
        error = "--installation needs NAME=VALUE";
        return std::nullopt;
      }
      if (v.substr(0, eq) == "AggregatedFile") o.aggregated = v.substr(eq + 1) == "1" || v.substr(eq + 1) == "true";
    } else if (a.rfind("--", 0) == 0) {
      error = "unknown option " + a;
      return std::nullopt;
    } else {
      folders.push_back(a);
    }
  }
  if (folders.size() != 1) {
    error = "give one folder";
    return std::nullopt;
  }
  o.folder = folders.front();
  return o;
}

// The JSON log: one line per event, each appended in one write.
class EventLog {
 public:
  // No path: no log. A log that cannot be opened for appending is Unwritable.
  FileResult open(const std::string& path) {
    if (path.empty()) return FileResult::ok();
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) return FileResult::failed(FileStatus::Unwritable, "cannot open " + path + ": " + std::strerror(errno));
    return FileResult::ok();
  }
  ~EventLog() {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(const char* event, const std::vector<std::pair<const char*, std::string>>& fields) {
    if (fd_ < 0) return;
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    w.StartObject();
    w.Key("time");
    const std::string t = utcNow();
    w.String(t.c_str(), static_cast<rapidjson::SizeType>(t.size()));
    w.Key("event");
    w.String(event);
    for (const auto& [k, v] : fields) {
      if (v.empty()) continue;
      w.Key(k);
      const std::string s = cleanText(v);  // UTF-8 without control characters
      w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
    }
    w.EndObject();
    std::string line(sb.GetString(), sb.GetSize());
    line += "\n";
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }

 private:
  static std::string utcNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
  }
  int fd_ = -1;
};

// SIGINT and SIGTERM are held back while the watch runs and looked at between
// steps: a move, a report or the state are never cut off half-way.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~StopSignals() {
    // a stop that came is taken here, not delivered after the mask is lifted
    timespec zero{0, 0};
    while (sigtimedwait(&set_, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  bool requested() {
    if (stop_) return true;
    sigset_t pending;
    sigpending(&pending);
    stop_ = sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
    return stop_;
  }
  // Waits up to `seconds`; true when a stop came.
  bool wait(double seconds) {
    if (requested()) return true;
    timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
    int sig = sigtimedwait(&set_, nullptr, &t);
    if (sig == SIGINT || sig == SIGTERM) stop_ = true;
    return stop_;
  }

 private:
  sigset_t set_{}, previous_{};
  bool stop_ = false;
};

// The monitored folder's index page, FOLDER/index.html: a row for every
// object folder directly below FOLDER, read from its report.json and linking
// to its report.html; an object folder that holds production files but no
// report yet is listed as pending, one whose report tells of no file read
// or no stem placed, or whose last analysis in this watch failed (`failed`),
// as failed. A file at the top of the monitored folder that is no hpr or pri
// file is never filed, moved or deleted, and the size limit deletes only
// object folders, so the page stays where it is written.
FileResult writeFolderIndex(const fs::path& folder, const std::set<std::string>& failed) {
  std::vector<IndexEntry> entries;
  std::vector<fs::path> objects;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.' || it->is_symlink(sec) || !it->is_directory(sec)) continue;
    objects.push_back(it->path());
  }
  std::sort(objects.begin(), objects.end());
  for (const fs::path& object : objects) {
    IndexEntry e;
    e.row.object = object.filename().string();
    RegularFile report;
    std::string text;
    // a report is read only as a plain file of a bounded size, never through a link
    if (report.open(object / "report.json", false, std::uintmax_t{1} << 30) && report.readAll(text)) {
      readReportText(text, e.row);
      e.row.status = "analysed";
      // a report of no file read or no stem is that of an analysis that
      // failed, whichever watch made it
      if (failed.count(e.row.object) || !e.row.hasReport || e.row.files == 0 || e.row.stems == 0) {
        e.row.status = "failed";
        e.row.failure = "the object could not be analysed; its report says why";
      }
    } else {
      if (productionFiles(object).empty()) continue;  // a folder of the user's own, no object
      e.row.status = "pending";
    }
    std::error_code hec;
    if (fs::is_regular_file(fs::symlink_status(object / "report.html", hec)))
      e.reportHref = object.filename().string() + "/report.html";
    entries.push_back(std::move(e));
  }
  const fs::path index = folder / "index.html";
  removeStaleTemporaries(index, "part");  // of a watch killed while it wrote the page
  return tryWriteFileAtomically(index, batchIndexPage(entries, folderTitle(folder)));
}

}  // namespace

int watch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool /*errIsTerminal*/,
          AnalyseCommand analyse) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      out << usageText;
      return 0;
    }
  std::string error;
  auto o = parse(args, error);
  if (!o) {
    err << "quorvik watch: " << error << "\n" << usageText;
    return 2;
  }
  const char* codes[] = {"sv", "en", "no", "lv", "fi"};
  int languageCode = 0;
  for (int i = 0; i < 5; ++i)
    if (o->lang == codes[i]) languageCode = i + 1;
  if (!languageCode) {
    err << "quorvik watch: unknown language " << o->lang << "\n" << usageText;
    return 2;
  }
  setLanguageCode(languageCode);
  std::error_code ec;
  if (!fs::is_directory(o->folder, ec)) {
    err << "quorvik watch: no folder " << o->folder.string() << "\n";
    return 1;
  }
  o->folder = fs::absolute(o->folder, ec).lexically_normal();

  FolderLock lock;
  if (const FileResult locked = lock.acquire(o->folder); !locked) {
    err << "quorvik watch: " << locked.reason << "\n";
    return 1;
  }
  EventLog log;
  if (const FileResult opened = log.open(o->jsonLog); !opened) {
    err << "quorvik watch: " << opened.reason << "\n";
    return 1;
  }
  StopSignals signals;
  TerminalSink sink(err, false, Answer::Default);
  ClassicPriConverter converter;
  MonitorSettings settings;
  settings.folder = o->folder;
  settings.aggregatedFiles = o->aggregated;
  settings.contractOnly = o->contractOnly;
  settings.limitSize = o->limitMb.has_value();
  settings.limitMb = o->limitMb.value_or(0);
  settings.converter = &converter;
  // The delivered files keep their bytes: the stem-correction processor,
  // which rewrites a file in place, is not run on them.
  settings.processor = nullptr;
  MonitoredFolder monitor(settings, sink);

  bool failed = false;
  std::ostringstream discard;
  std::set<std::string> failedObjects;  // for the index page: their last analysis failed
  bool firstTick = true;
  do {
    TickResult r = monitor.tick([&] { return signals.requested(); });
    for (const auto& e : r.events) {
      log.write(eventName(e.kind), {{"file", e.file.string()}, {"to", e.to.string()}, {"object", e.object},
                                    {"reason", e.reason}});
      if (e.kind == MonitorEventKind::Failed) failed = true;
      if (o->quiet) continue;
      if (e.kind == MonitorEventKind::Filed)
        out << "filed " << shownPath(e.file) << " -> " << shownPath(e.to) << "\n";
      else if (e.kind == MonitorEventKind::Deleted)
        out << "deleted " << shownPath(e.file) << " (" << oneLine(e.reason) << ")\n";
    }
    std::vector<fs::path> done;
    for (const fs::path& object : r.objects) {
      if (signals.requested()) break;
      auto files = monitoredObjectFiles(object, o->ignoreAfterDays, fs::file_time_type::clock::now());
      const fs::path report = object / "report.json";
      removeStaleTemporaries(report, "part");  // of a run killed while it wrote the report
      if (o->html) removeStaleTemporaries(object / "report.html", "part");
      if (files.empty()) {
        // nothing left to read (all older than the age rule): no report to make
        done.push_back(object);
        continue;
      }
      std::vector<std::string> a = {"--json", report.string(), "--quiet", "--no-stem-correction", "--lang", o->lang};
      if (!o->crs.empty()) a.insert(a.end(), {"--crs", o->crs});
      if (!o->settings.empty()) a.insert(a.end(), {"--settings", o->settings});
      if (o->exports) a.insert(a.end(), {"--export", object.string()});
      if (o->html) a.insert(a.end(), {"--html", (object / "report.html").string()});
      for (const auto& f : files) a.push_back(f.string());
      // The report is written as a new file renamed into place: whether this
      // analysis wrote it shows in its identity.
      FileIdentity before;
      const bool hadReport = identityOf(report, before);
      std::ostringstream messages;
      const int status = analyse(a, discard, messages, false);
      discard.str({});
      if (!o->quiet) err << messages.str();
      const std::string objectName = object.filename().string();
      FileIdentity after;
      const bool reportWritten = identityOf(report, after) && (!hadReport || !(after == before));
      if (!reportWritten) {
        // A full disk or a folder that cannot be written: the object stays
        // pending and is analysed again at the next tick.
        std::string why;
        std::istringstream lines(messages.str());
        for (std::string line; std::getline(lines, line);)
          if (line.find("cannot") != std::string::npos) why += (why.empty() ? "" : "; ") + line;
        log.write("failed", {{"object", objectName}, {"report", report.string()},
                             {"reason", "the report could not be written" + (why.empty() ? std::string() : ": " + why) +
                                            "; the object is analysed again at the next tick"}});
        failed = true;
        continue;
      }
      if (status == 0)
        failedObjects.erase(objectName);
      else
        failedObjects.insert(objectName);
      if (status == 0) {
        log.write("analysed", {{"object", objectName}, {"report", report.string()},
                               {"files", std::to_string(files.size())}});
        if (!o->quiet) out << "analysed " << shownPath(objectName) << " -> " << shownPath(report) << "\n";
      } else {
        // the report holds the messages that say why
        log.write("failed", {{"object", objectName}, {"report", report.string()},
                             {"reason", "the object could not be analysed"}});
        failed = true;
      }
      done.push_back(object);
    }
    monitor.objectsDone(done);
    // The index page follows every tick that filed, deleted or analysed
    // something; at the start it is written whatever it held before.
    if (o->html && (firstTick || !r.events.empty() || !r.objects.empty() || !fs::exists(o->folder / "index.html", ec))) {
      if (const FileResult written = writeFolderIndex(o->folder, failedObjects); !written) {
        log.write("failed", {{"file", (o->folder / "index.html").string()}, {"reason", written.reason}});
        err << "quorvik watch: " << oneLine(written.reason) << "\n";
        failed = true;
      }
    }
    firstTick = false;
    if (o->once || signals.requested()) break;
  } while (!signals.wait(o->interval));
  return o->once && failed ? 1 : 0;
}

}  // namespace quorvik::cli
