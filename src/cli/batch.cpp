#include "batch.h"

#include <fcntl.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/atomicfile.h"
#include "common/numtext.h"
#include "batchsummary.h"
#include "common/version.h"
#include "terminalsink.h"
#include "workspace/documentloading.h"

namespace quorvik::cli {

namespace fs = std::filesystem;

namespace {

const char* batchUsage =
    "usage: quorvik batch [options] ROOT\n"
    "  --out DIR              results: DIR/<object>/report.json, DIR/summary.csv and DIR/summary.json\n"
    "                         (default: quorvik-batch in the current folder)\n"
    "  --jobs N               objects analysed at the same time (default: the number of cores)\n"
    "  --force                analyse every object again, changed or not\n"
    "  --html                 write each object's report page, report.html\n"
    "  --export               write each object's exports into DIR/<object>/export\n"
    "  --quiet                no progress on standard error\n"
    "  --lang, --crs, --settings, --set, --installation, --no-stem-correction, --yes, --no\n"
    "                         passed on to every object's analysis, as for quorvik analyse\n";

bool isProductionFile(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".hpr" || ext == ".pri";
}

std::vector<fs::path> productionFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (it->is_regular_file(fe) && !it->is_symlink(fe) && isProductionFile(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Options {
  fs::path root;
  fs::path out = "quorvik-batch";
  unsigned jobs = 0;
  bool force = false, html = false, exportFiles = false, quiet = false;
  std::vector<std::string> passOn;  // options every analysis gets
};

// The object's state kept beside its report: what its files were when it
// was analysed and how that went.
struct ObjectState {
  std::string fingerprint;
  int exitStatus = -1;  // -1: killed by a signal
  double seconds = 0;
  std::string failure;
};

std::string stateJson(const ObjectState& s) {
  rapidjson::StringBuffer sb;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(sb);
  w.StartObject();
  w.Key("fingerprint"), w.String(s.fingerprint.c_str(), static_cast<rapidjson::SizeType>(s.fingerprint.size()));
  w.Key("exitStatus"), w.Int(s.exitStatus);
  w.Key("seconds"), w.Double(s.seconds);
  w.Key("failure"), w.String(s.failure.c_str(), static_cast<rapidjson::SizeType>(s.failure.size()));
  w.EndObject();
  return std::string(sb.GetString(), sb.GetSize()) + "\n";
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<ObjectState> readState(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  rapidjson::Document d;
  std::string text = readAll(p);
  d.Parse(text.c_str(), text.size());
  if (d.HasParseError() || !d.IsObject()) return std::nullopt;
  ObjectState s;
  const rapidjson::Value& state = d;  // read through const iterators only
  auto it = state.FindMember("fingerprint");
  if (it == state.MemberEnd() || !it->value.IsString()) return std::nullopt;
  s.fingerprint = it->value.GetString();
  if (auto e = state.FindMember("exitStatus"); e != state.MemberEnd() && e->value.IsInt()) s.exitStatus = e->value.GetInt();
  if (auto e = state.FindMember("seconds"); e != state.MemberEnd() && e->value.IsNumber())
    s.seconds = e->value.GetDouble();
  if (auto e = state.FindMember("failure"); e != state.MemberEnd() && e->value.IsString())
    s.failure = e->value.GetString();
  return s;
}

struct Job {
  std::string name;  // its result folder below DIR: the object folder relative to the root, or the root's name
  size_t row = 0;    // its row of the summary
  fs::path folder, outDir;
  std::vector<fs::path> files;
  std::string fingerprintBefore;
  std::chrono::steady_clock::time_point started;
};

fs::path selfExecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path("quorvik") : exe;
}

// Starts `quorvik analyse` for one object with its standard error in the
// object's analyse.log; the child's id, or -1 with the reason in `error`.
pid_t startAnalysis(const fs::path& exe, const Options& o, const Job& job, std::string& error) {
  std::vector<std::string> args{exe.string(), "analyse", "--quiet", "--json", (job.outDir / "report.json").string()};
  if (o.html) args.insert(args.end(), {"--html", (job.outDir / "report.html").string()});
  if (o.exportFiles) args.insert(args.end(), {"--export", (job.outDir / "export").string()});
  args.insert(args.end(), o.passOn.begin(), o.passOn.end());
  for (const auto& f : job.files) args.push_back(f.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string log = (job.outDir / "analyse.log").string();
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

void readReport(const fs::path& p, SummaryRow& r) { readReportText(readAll(p), r); }

std::optional<Options> parse(const std::vector<std::string>& args, std::string& error) {
  Options o;
  std::vector<std::string> roots;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--out") {
      if (!value(v)) return std::nullopt;
      o.out = v;
    } else if (a == "--jobs") {
      if (!value(v)) return std::nullopt;
      auto n = parseInt(v);
      if (!n || *n < 1 || *n > 256) {
        error = "--jobs takes a number from 1 to 256: " + v;
        return std::nullopt;
      }
      o.jobs = static_cast<unsigned>(*n);
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--html") {
      o.html = true;
    } else if (a == "--export") {
      o.exportFiles = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--lang" || a == "--crs" || a == "--settings" || a == "--set" || a == "--installation") {
      if (!value(v)) return std::nullopt;
      o.passOn.insert(o.passOn.end(), {a, v});
    } else if (a == "--no-stem-correction" || a == "--yes" || a == "--no") {
      o.passOn.push_back(a);
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option: " + a;
      return std::nullopt;
    } else {
      roots.push_back(a);
    }
  }
  if (roots.size() != 1) {
    error = "give one root folder";
    return std::nullopt;
  }
  // "objects/VO1/" names its object VO1, as "objects/VO1" does.
  o.root = fs::path(roots.front()).lexically_normal();
  if (o.root.filename().empty() && o.root.has_parent_path() && o.root.parent_path() != o.root)
    o.root = o.root.parent_path();
  if (!o.jobs) o.jobs = usableCores();
  return o;
}

// What an object's analysis writes into its result folder, and what the
// batch writes into DIR itself: no other object's result folder may lie there.
const std::set<std::string> objectOutputs = {"report.json", "report.html", "export", "analyse.log", "batch-state.json"};
const std::set<std::string> summaryFiles = {"summary.csv", "summary.json"};

// The root object's result folder: the root's own name, where a run over the
// parent folder puts it, unless a sub-object's results or the summary would
// lie there; then "<name>.root" (with "-2", "-3" ... while that is taken too).
std::string rootObjectName(const fs::path& root, const std::vector<fs::path>& folders) {
  std::string name = root.filename().string();
  if (name.empty() || name == "." || name == "..") name = "object";
  std::set<std::string> taken = summaryFiles;
  for (const auto& folder : folders) {
    const fs::path rel = folder.lexically_relative(root);
    if (!rel.empty() && rel != ".") taken.insert(rel.begin()->string());
  }
  if (!taken.count(name)) return name;
  const std::string base = name + ".root";
  name = base;
  for (int n = 2; taken.count(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

// Why each object whose results would meet another's cannot be analysed, by
// index: two objects with one result folder, or a result folder among
// another object's own outputs (its export folder, its report) or on the
// summary in DIR. Such results would overwrite each other.
std::map<size_t, std::string> resultCollisions(const std::vector<Job>& jobs) {
  std::map<std::string, std::vector<size_t>> byFolder;
  for (size_t i = 0; i < jobs.size(); ++i) byFolder[fs::path(jobs[i].name).lexically_normal().generic_string()].push_back(i);
  std::map<size_t, std::string> why;
  auto add = [&](size_t i, const std::string& text) {
    std::string& w = why[i];
    w += (w.empty() ? "" : "; ") + text;
  };
  for (const auto& [folder, users] : byFolder) {
    for (size_t i : users)
      for (size_t j : users)
        if (i != j)
          add(i, "its results would go to " + jobs[i].outDir.string() + ", as those of object " + jobs[j].name + " do");
    const fs::path rel(folder);
    fs::path prefix;
    for (auto part = rel.begin(); part != rel.end(); ++part) {
      const std::string component = part->string();
      if (prefix.empty() && summaryFiles.count(component))
        for (size_t i : users) add(i, "its results would go to " + jobs[i].outDir.string() + ", over the batch's summary");
      if (!prefix.empty() && objectOutputs.count(component))
        if (auto owner = byFolder.find(prefix.generic_string()); owner != byFolder.end())
          for (size_t i : users)
            for (size_t j : owner->second)
              add(i, "its results would go to " + jobs[i].outDir.string() + ", among the results of object " + jobs[j].name);
      prefix /= *part;
    }
  }
  return why;
}

}  // namespace

std::vector<fs::path> findObjectFolders(const fs::path& root, const fs::path& skip) {
  std::vector<fs::path> folders;
  std::error_code ec;
  const fs::path skipCanon = skip.empty() ? fs::path() : fs::weakly_canonical(skip, ec);
  auto consider = [&](const fs::path& folder) {
    if (!productionFiles(folder).empty()) folders.push_back(folder);
  };
  consider(root);
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (!it->is_directory(fe) || it->is_symlink(fe)) continue;
    if (!skipCanon.empty() && fs::weakly_canonical(it->path(), fe) == skipCanon) {
      it.disable_recursion_pending();
      continue;
    }
    consider(it->path());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::string folderFingerprint(const fs::path& folder, const std::string& extra) {
  std::string text = extra + "\n";
  for (const auto& f : productionFiles(folder)) {
    std::error_code ec;
    const auto size = fs::file_size(f, ec);
    const auto time = fs::last_write_time(f, ec).time_since_epoch().count();
    text += f.filename().string() + "\t" + std::to_string(size) + "\t" + std::to_string(time) + "\n";
  }
  return text;
}

int batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      out << batchUsage;
      return 0;
    }
  std::string error;
  auto parsed = parse(args, error);
  if (!parsed) {
    err << "quorvik batch: " << error << "\n" << batchUsage;
    return 2;
  }
  const Options& o = *parsed;
  std::error_code ec;
  if (!fs::is_directory(o.root, ec)) {
    err << "quorvik batch: no folder " << o.root.string() << "\n";
    return 2;
  }
  fs::create_directories(o.out, ec);
  if (ec || !fs::is_directory(o.out, ec)) {
    err << "quorvik batch: cannot create " << o.out.string() << (ec ? ": " + ec.message() : std::string()) << "\n";
    return 1;
  }

  // What the analysis depends on beyond the files: the program and the options.
  std::string extra = std::string("quorvik ") + QUORVIK_VERSION;
  for (const auto& a : o.passOn) extra += " " + a;
  if (o.html) extra += " --html";
  if (o.exportFiles) extra += " --export";

  std::vector<Job> todo;
  std::vector<SummaryRow> rows;
  const std::vector<fs::path> folders = findObjectFolders(o.root, o.out);
  const std::string rootName = rootObjectName(o.root, folders);
  for (const auto& folder : folders) {
    Job job;
    job.folder = folder;
    fs::path rel = folder.lexically_relative(o.root);
    const bool isRoot = rel.empty() || rel == ".";
    job.name = isRoot ? rootName : rel.string();
    job.outDir = o.out / (isRoot ? fs::path(rootName) : rel);
    job.files = productionFiles(folder);
    job.fingerprintBefore = folderFingerprint(folder, extra);
    job.row = rows.size();
    rows.push_back(SummaryRow{});
    rows.back().object = job.name;
    todo.push_back(std::move(job));
  }
  if (todo.empty()) {
    err << "quorvik batch: no object folder (a folder holding hpr or pri files) below " << o.root.string() << "\n";
    return 1;
  }

  const size_t all = todo.size();
  size_t done = 0;
  auto progress = [&] {
    if (!o.quiet) err << "quorvik batch: " << done << " of " << all << " objects done\n";
  };
  auto finish = [&](const Job& job, const ObjectState& s, const std::string& status, bool thisRun) {
    SummaryRow& r = rows[job.row];
    r.status = status;
    r.thisRun = thisRun;
    r.seconds = s.seconds;
    r.failure = s.failure;
    readReport(job.outDir / "report.json", r);
    ++done;
    if (!s.failure.empty() && !o.quiet) err << "quorvik batch: " << shownPath(job.name) << ": " << oneLine(s.failure) << "\n";
    progress();
  };

  // Objects whose results would meet another's are not analysed: each is
  // failed, naming the other, whatever --quiet says.
  const std::map<size_t, std::string> collisions = resultCollisions(todo);
  for (const auto& [i, why] : collisions) {
    SummaryRow& r = rows[todo[i].row];
    r.status = "failed";
    r.thisRun = true;
    r.failure = why;
    ++done;
    err << "quorvik batch: " << shownPath(todo[i].name) << ": " << oneLine(why) << "\n";
  }
  if (!collisions.empty()) progress();

  // Objects whose files and options did not change since their last report are kept.
  std::vector<Job> queue;
  for (size_t i = 0; i < todo.size(); ++i) {
    if (collisions.count(i)) continue;
    Job& job = todo[i];
    auto state = readState(job.outDir / "batch-state.json");
    if (!o.force && state && state->exitStatus >= 0 && state->fingerprint == job.fingerprintBefore &&
        fs::exists(job.outDir / "report.json", ec)) {
      finish(job, *state, state->exitStatus == 0 ? "kept" : "failed", false);
      continue;
    }
    queue.push_back(std::move(job));
  }

  const fs::path exe = selfExecutable();
  // Objects analysed side by side share the cores: each reads its files on
  // its share of them, unless the user chose the threads.
  if (!std::getenv("QUORVIK_READING_THREADS")) {
    const unsigned share = std::max(1u, usableCores() / std::max<unsigned>(1, std::min<size_t>(o.jobs, queue.size())));
    ::setenv("QUORVIK_READING_THREADS", std::to_string(share).c_str(), 1);
  }
  std::map<pid_t, Job> running;
  size_t next = 0;
  while (next < queue.size() || !running.empty()) {
    while (next < queue.size() && running.size() < o.jobs) {
      Job job = std::move(queue[next++]);
      fs::create_directories(job.outDir, ec);
      // A report of an earlier run must not pass for this run's.
      for (const char* stale : {"batch-state.json", "report.json", "report.html"}) fs::remove(job.outDir / stale, ec);
      std::string why;
      job.started = std::chrono::steady_clock::now();
      const pid_t pid = startAnalysis(exe, o, job, why);
      if (pid < 0) {
        ObjectState s;
        s.fingerprint = job.fingerprintBefore;
        s.exitStatus = -1;
        s.failure = why;
        finish(job, s, "failed", true);
        continue;
      }
      running.emplace(pid, std::move(job));
    }
    if (running.empty()) break;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto it = running.find(pid);
    if (it == running.end()) continue;
    Job job = std::move(it->second);
    running.erase(it);
    ObjectState s;
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - job.started).count();
    s.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (s.exitStatus != 0) s.failure = failureText(status, job.outDir / "analyse.log");
    // The analysis may rename the files it processed; the fingerprint is the
    // folder as it stands now, unless files came or went meanwhile: then the
    // object is analysed again next time.
    const std::string after = folderFingerprint(job.folder, extra);
    s.fingerprint = productionFiles(job.folder).size() == job.files.size() ? after : job.fingerprintBefore;
    if (const FileResult written = tryWriteFileAtomically(job.outDir / "batch-state.json", stateJson(s)); !written)
      err << "quorvik batch: " << oneLine(written.reason) << "\n";
    finish(job, s, s.exitStatus == 0 ? "analysed" : "failed", true);
  }

  // The summary of all objects, in name order.
  int failed = 0;
  for (const auto& r : rows) failed += r.status == "failed";
  // The table is not written when its JSON form could not be.
  FileResult summary = tryWriteFileAtomically(o.out / "summary.json", summaryJson(rows));
  if (summary) summary = tryWriteFileAtomically(o.out / "summary.csv", summaryCsv(rows));
  const bool written = summary.success();
  if (!written) err << "quorvik batch: " << oneLine(summary.reason) << "\n";
  if (!o.quiet) {
    out << "objects: " << all << ", analysed or kept: " << all - failed << ", failed: " << failed << "\n";
    out << "summary: " << (o.out / "summary.csv").string() << "\n";
  }
  return failed || !written ? 1 : 0;
}

}  // namespace quorvik::cli
