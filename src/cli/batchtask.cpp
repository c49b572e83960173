#include "batchtask.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "common/atomicfile.h"
#include "common/numtext.h"
#include "common/regularfile.h"
#include "terminalsink.h"

namespace quorvik::cli {

namespace fs = std::filesystem;

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void str(Writer& w, const std::string& s) { w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size())); }

std::string readAll(const fs::path& p) {
  std::string text;
  (void)readRegularFile(p, text, std::uintmax_t(64) << 20);
  return text;
}

fs::path selfExecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path("quorvik") : exe;
}

// The object's result folder, held by one task at a time: a second task for
// the same object waits, then finds it done.
class ObjectLock {
 public:
  explicit ObjectLock(const fs::path& outDir) {
    const std::string path = (outDir / ".batch-lock").string();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error_ = "cannot create " + path + ": " + std::strerror(errno);
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = "cannot lock " + path + ": " + std::strerror(errno);
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~ObjectLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ObjectLock(const ObjectLock&) = delete;
  ObjectLock& operator=(const ObjectLock&) = delete;
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// The file of the object folder a layer pattern picks: the first name in
// name order that matches, without regard to case; empty when none does.
fs::path layerFile(const fs::path& folder, const std::string& pattern) {
  std::vector<fs::path> matches;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (!it->is_regular_file(fe) || it->is_symlink(fe)) continue;
    if (::fnmatch(pattern.c_str(), it->path().filename().c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0)
      matches.push_back(it->path());
  }
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

// The layer files an object's analysis gets, as options, and their names,
// sizes and times for its fingerprint.
struct Layers {
  std::vector<std::string> args;
  std::string fingerprint;
};
Layers layersOf(const BatchPlan& plan, const fs::path& folder) {
  Layers l;
  for (const auto& layer : plan.layers) {
    const fs::path file = layerFile(folder, layer.pattern);
    if (file.empty()) continue;
    l.args.insert(l.args.end(), {layer.option, file.string()});
    std::error_code ec;
    l.fingerprint += layer.option + "\t" + file.filename().string() + "\t" + std::to_string(fs::file_size(file, ec)) +
                     "\t" + std::to_string(fs::last_write_time(file, ec).time_since_epoch().count()) + "\n";
  }
  return l;
}

// Copies the object's production files into `work`, emptied first; the names
// copied, or the reason it failed.
bool copySources(const fs::path& folder, const fs::path& work, std::vector<std::string>& names, std::string& why) {
  std::error_code ec;
  fs::remove_all(work, ec);
  if (ec) {
    why = "cannot empty " + work.string() + ": " + ec.message();
    return false;
  }
  fs::create_directory(work, ec);
  if (ec) {
    why = "cannot create " + work.string() + ": " + ec.message();
    return false;
  }
  names.clear();
  for (const fs::path& source : productionFiles(folder)) {
    const fs::path target = work / source.filename();
    fs::copy_file(source, target, fs::copy_options::none, ec);
    if (ec) {
      why = "cannot copy " + source.string() + " into " + work.string() + ": " + ec.message();
      return false;
    }
    names.push_back(source.filename().string());
  }
  return true;
}

bool isPlainFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

// What the analysis left of each input in `work`: a processed hpr file
// "x_Kestrom.hpr", a converted pri file "x_konverterad_Kestrom.hpr" (or
// "x_konverterad.hpr" when it was not processed), or the input itself. These
// are analysed the next time, while the sources are unchanged, without
// processing them again. Empty when the folder holds files of another kind
// (the chunks of a cut aggregated file): such an object is copied afresh.
std::vector<std::string> processedInputs(const fs::path& work, const std::vector<std::string>& inputs) {
  std::vector<std::string> next;
  std::set<std::string> accounted;
  for (const std::string& input : inputs) {
    const fs::path p(input);
    const std::string stem = p.stem().string(), ext = upper(p.extension().string());
    std::vector<std::string> candidates;
    if (ext == ".HPR" && input.find("Kestrom") == std::string::npos) candidates.push_back(stem + "_Kestrom.hpr");
    if (ext == ".PRI") candidates = {stem + "_konverterad_Kestrom.hpr", stem + "_konverterad.hpr"};
    candidates.push_back(input);
    auto found = std::find_if(candidates.begin(), candidates.end(),
                              [&](const std::string& c) { return isPlainFile(work / c); });
    if (found == candidates.end()) return {};
    next.push_back(*found);
    accounted.insert(input);
    accounted.insert(*found);
  }
  for (const fs::path& f : productionFiles(work))
    if (!accounted.count(f.filename().string())) return {};
  return next;
}

// Starts `quorvik analyse` on the object's files in `work`, in the result
// folder, with its standard error in analyse.log; the child's id, or -1 with
// the reason in `error`.
pid_t startAnalysis(const BatchPlan& plan, const PlannedObject& object, const std::vector<std::string>& inputs,
                    const std::vector<std::string>& layerArgs, std::string& error) {
  const fs::path exe = selfExecutable();
  // Every path relative to the result folder: the report names its files
  // "files/..." wherever the results lie.
  std::vector<std::string> args{exe.string(), "analyse", "--quiet", "--json", "report.json"};
  if (plan.html) args.insert(args.end(), {"--html", "report.html"});
  if (plan.exportFiles) args.insert(args.end(), {"--export", "export"});
  args.insert(args.end(), plan.passOn.begin(), plan.passOn.end());
  args.insert(args.end(), layerArgs.begin(), layerArgs.end());
  for (const auto& f : inputs) args.push_back((fs::path("files") / f).string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outDir = object.outDir.string();
  const std::string log = (object.outDir / "analyse.log").string();
  const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (logFd < 0) {
    error = "cannot create " + log + ": " + std::strerror(errno);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int nul = ::open("/dev/null", O_RDWR);
    if (nul >= 0) dup2(nul, STDIN_FILENO), dup2(nul, STDOUT_FILENO);
    dup2(logFd, STDERR_FILENO);
    if (::chdir(outDir.c_str()) != 0) _exit(127);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  ::close(logFd);
  if (pid < 0) error = std::string("cannot start the analysis: ") + std::strerror(errno);
  return pid;
}

// Why an object failed, from its exit status and the lines its analysis printed.
std::string failureText(int status, const fs::path& log) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    return "the analysis crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
  }
  std::vector<std::string> lines;
  std::istringstream in(readAll(log));
  for (std::string line; std::getline(in, line);)
    if (!trim(line).empty()) lines.push_back(oneLine(std::string(trim(line))));
  std::string text;
  for (const auto& l : lines) {
    if (l.rfind("quorvik analyse: ", 0) != 0) continue;
    text += (text.empty() ? "" : " | ") + l.substr(17);
  }
  if (text.empty() && !lines.empty()) text = lines.back();
  if (text.empty()) text = "the object could not be analysed";
  return text;
}

// Writes the state; a state that cannot be written fails the object, which
// is then analysed again by the next run.
TaskOutcome finish(const PlannedObject& object, const ObjectState& s) {
  if (const FileResult written = tryWriteFileAtomically(object.outDir / "batch-state.json", stateJson(s)); !written)
    return {"failed", s.failure.empty() ? written.reason : s.failure + "; " + written.reason};
  return {objectStatus(s), s.failure};
}

}  // namespace

std::string objectStatus(const ObjectState& s) {
  if (s.exitStatus != 0) return "failed";
  return s.thisRun ? "analysed" : "kept";
}

std::string stateJson(const ObjectState& s) {
  rapidjson::StringBuffer sb;
  Writer w(sb);
  w.StartObject();
  w.Key("fingerprint"), str(w, s.fingerprint);
  w.Key("sourceFingerprint"), str(w, s.sourceFingerprint);
  w.Key("inputs");
  w.StartArray();
  for (const auto& i : s.inputs) str(w, i);
  w.EndArray();
  w.Key("runId"), str(w, s.runId);
  w.Key("thisRun"), w.Bool(s.thisRun);
  w.Key("exitStatus"), w.Int(s.exitStatus);
  w.Key("seconds"), w.Double(s.seconds);
  w.Key("failure"), str(w, s.failure);
  w.EndObject();
  return std::string(sb.GetString(), sb.GetSize()) + "\n";
}

std::optional<ObjectState> readState(const fs::path& p) {
  if (!isPlainFile(p)) return std::nullopt;
  rapidjson::Document d;
  std::string text = readAll(p);
  d.Parse(text.c_str(), text.size());
  if (d.HasParseError() || !d.IsObject()) return std::nullopt;
  ObjectState s;
  const rapidjson::Value& state = d;  // read through const iterators only
  auto it = state.FindMember("fingerprint");
  if (it == state.MemberEnd() || !it->value.IsString()) return std::nullopt;
  s.fingerprint = it->value.GetString();
  auto readText = [&](const char* name, std::string& out) {
    if (auto e = state.FindMember(name); e != state.MemberEnd() && e->value.IsString())
      out.assign(e->value.GetString(), e->value.GetStringLength());
  };
  readText("sourceFingerprint", s.sourceFingerprint);
  readText("runId", s.runId);
  readText("failure", s.failure);
  if (auto e = state.FindMember("inputs"); e != state.MemberEnd() && e->value.IsArray())
    for (const auto& i : e->value.GetArray())
      if (i.IsString()) {
        std::string name(i.GetString(), i.GetStringLength());
        // a name only, never a path out of files/
        if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..")
          s.inputs.push_back(std::move(name));
      }
  if (auto e = state.FindMember("thisRun"); e != state.MemberEnd() && e->value.IsBool()) s.thisRun = e->value.GetBool();
  if (auto e = state.FindMember("exitStatus"); e != state.MemberEnd() && e->value.IsInt()) s.exitStatus = e->value.GetInt();
  if (auto e = state.FindMember("seconds"); e != state.MemberEnd() && e->value.IsNumber())
    s.seconds = e->value.GetDouble();
  return s;
}

TaskOutcome runObject(const BatchPlan& plan, size_t index) {
  const PlannedObject& object = plan.objects.at(index);
  // Results that would meet another object's are never written.
  if (!object.failure.empty()) return {"failed", object.failure};
  std::error_code ec;
  fs::create_directories(object.outDir, ec);
  if (ec) return {"failed", "cannot create " + object.outDir.string() + ": " + ec.message()};
  ObjectLock lock(object.outDir);
  if (!lock.error().empty()) return {"failed", lock.error()};

  const fs::path stateFile = object.outDir / "batch-state.json";
  const std::optional<ObjectState> previous = readState(stateFile);
  // Done for this run already, by a task run twice or at once.
  if (previous && previous->runId == plan.runId) return {objectStatus(*previous), previous->failure};

  const Layers layers = layersOf(plan, object.folder);
  const std::string fingerprint = folderFingerprint(object.folder, planOptionsText(plan) + "\n" + layers.fingerprint);
  // Files and options unchanged since the last report: kept.
  if (!plan.force && previous && previous->exitStatus >= 0 && previous->fingerprint == fingerprint &&
      isPlainFile(object.outDir / "report.json")) {
    ObjectState kept = *previous;
    kept.runId = plan.runId;
    kept.thisRun = false;
    return finish(object, kept);
  }

  ObjectState s;
  s.fingerprint = fingerprint;
  s.runId = plan.runId;
  s.thisRun = true;
  // A report of an earlier run must not pass for this run's.
  for (const char* stale : {"batch-state.json", "report.json", "report.html"}) fs::remove(object.outDir / stale, ec);

  // The files analysed: those of an earlier run while the sources are
  // unchanged (already processed), else a fresh copy of the sources.
  const auto started = std::chrono::steady_clock::now();
  const fs::path work = object.outDir / "files";
  s.sourceFingerprint = folderFingerprint(object.folder, "");
  std::vector<std::string> inputs;
  if (previous && previous->sourceFingerprint == s.sourceFingerprint && !previous->inputs.empty() &&
      std::all_of(previous->inputs.begin(), previous->inputs.end(),
                  [&](const std::string& f) { return isPlainFile(work / f); }))
    inputs = previous->inputs;
  std::string why;
  if (inputs.empty() && !copySources(object.folder, work, inputs, why)) {
    s.failure = why;
    return finish(object, s);
  }

  const pid_t pid = startAnalysis(plan, object, inputs, layers.args, why);
  if (pid < 0) {
    s.failure = why;
    return finish(object, s);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    s.failure = std::string("cannot wait for the analysis: ") + std::strerror(errno);
    return finish(object, s);
  }
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  s.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (s.exitStatus != 0) s.failure = failureText(status, object.outDir / "analyse.log");
  // A failed object's files are copied afresh next time.
  if (s.exitStatus == 0) s.inputs = processedInputs(work, inputs);
  return finish(object, s);
}

}  // namespace quorvik::cli
