/*
 * Runs the batch command in one of four modes picked from the arguments. Whole makes the plan,
 * analyses the objects and collects the summary in one process. Plan only writes the plan file,
 * Task analyses one slice of a plan's objects, and Collect builds the summary from what the tasks
 * left. parse() turns the arguments into Options and refuses options that belong to another step.
 * makePlan() and loadPlan() produce the BatchPlan that every later step works from, and collect()
 * accepts an object's batch-state.json only when it carries the plan's runId.
 */
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "batchindex.h"
#include "batchplan.h"
#include "batchsummary.h"
#include "batchtask.h"
#include "common/atomicfile.h"
#include "common/numtext.h"
#include "common/regularfile.h"
#include "common/version.h"
#include "terminalsink.h"
#include "workspace/documentloading.h"

namespace quorvik::cli {

namespace fs = std::filesystem;

namespace {

// Printed for --help and after every parse error.
const char* batchUsage =
    "usage: quorvik batch [options] ROOT\n"
    "       quorvik batch --plan PLAN.json [options] ROOT\n"
    "       quorvik batch --task N --plan PLAN.json [--tasks-per-job K]\n"
    "       quorvik batch --collect --plan PLAN.json [--tasks-per-job K]\n"
    "  --out DIR              results: DIR/<object>/report.json, DIR/summary.csv and DIR/summary.json\n"
    "                         (default: quorvik-batch in the current folder)\n"
    "  --jobs N               objects analysed at the same time (default: the number of cores)\n"
    "  --force                analyse every object again, changed or not\n"
    "  --html                 write each object's report page, report.html, and DIR/index.html\n"
    "  --export               write each object's exports into DIR/<object>/export\n"
    "  --map-image PATTERN, --boundaries PATTERN, --manual-roads PATTERN, --laser PATTERN\n"
    "                         the map layer of each object read from the first file of its folder\n"
    "                         whose name matches PATTERN (* and ?, case ignored), such as '*.jpg'\n"
    "  --quiet                no progress on standard error\n"
    "  --lang, --crs, --settings, --set, --installation, --no-stem-correction, --yes, --no\n"
    "                         passed on to every object's analysis, as for quorvik analyse\n"
    "  --plan PLAN.json       with ROOT: write the plan only (the objects in a fixed order, the options)\n"
    "  --task N               analyse object N of the plan (counted from 0): one task of a scheduler\n"
    "  --tasks-per-job K      with --task: objects N*K .. N*K+K-1; with --collect: the missing tasks so counted\n"
    "  --collect              write the summary from what the tasks left\n";

enum class Mode { Whole, Plan, Task, Collect };

// jobs 0 means "not given" and becomes the usable core count at the end of parse().
struct Options {
  Mode mode = Mode::Whole;
  fs::path root, planFile;
  fs::path out = "quorvik-batch";
  unsigned jobs = 0;
  // A task of -1 means no --task was given. A tasksPerJob of 1 gives each task one object.
  long long task = -1, tasksPerJob = 1;
  bool force = false, html = false, exportFiles = false, quiet = false;
  std::vector<std::string> passOn;  // options every analysis gets
  std::vector<LayerPattern> layers;
  // Task and collect modes refuse any option that sets this, because those options were fixed when
  // the plan was written.
  bool planOptions = false;         // an option that belongs to the plan was given
};

std::optional<Options> parse(const std::vector<std::string>& args, std::string& error) {
  Options o;
  std::vector<std::string> roots;
  bool collect = false, jobsGiven = false, perJobGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and advances i past it. A missing or empty
    // next argument refuses the option, but a next argument starting with "--" is taken as the
    // value.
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
      o.planOptions = true;
    } else if (a == "--jobs") {
      if (!value(v)) return std::nullopt;
      auto n = parseInt(v);
      // parseInt yields nothing for non-numeric text, so "--jobs abc" and "--jobs 0" get the same
      // message.
      if (!n || *n < 1 || *n > 256) {
        error = "--jobs takes a number from 1 to 256: " + v;
        return std::nullopt;
      }
      o.jobs = static_cast<unsigned>(*n);
      jobsGiven = true;
    } else if (a == "--plan") {
      if (!value(v)) return std::nullopt;
      o.planFile = v;
    } else if (a == "--task") {
      if (!value(v)) return std::nullopt;
      auto n = parseInt(v);
      if (!n || *n < 0) {
        error = "--task takes a task number from 0: " + v;
        return std::nullopt;
      }
      o.task = *n;
    } else if (a == "--tasks-per-job") {
      if (!value(v)) return std::nullopt;
      auto n = parseInt(v);
      if (!n || *n < 1 || *n > 1000000) {
        error = "--tasks-per-job takes a number from 1 to 1000000: " + v;
        return std::nullopt;
      }
      o.tasksPerJob = *n;
      perJobGiven = true;
    } else if (a == "--collect") {
      collect = true;
    } else if (a == "--force" || a == "--html" || a == "--export") {
      (a == "--force" ? o.force : a == "--html" ? o.html : o.exportFiles) = true;
      o.planOptions = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--map-image" || a == "--boundaries" || a == "--manual-roads" || a == "--laser") {
      if (!value(v)) return std::nullopt;
      // The pattern is matched against file names inside each object's folder, so a slash in it is
      // refused.
      if (v.find('/') != std::string::npos) {
        error = a + " takes a file name pattern (such as '*.jpg'), not a path: " + v;
        return std::nullopt;
      }
      o.layers.push_back({a, v});
      o.planOptions = true;
    } else if (a == "--lang" || a == "--crs" || a == "--settings" || a == "--set" || a == "--installation") {
      if (!value(v)) return std::nullopt;
      // Every task finds the settings, whatever its current folder.
      if (a == "--settings") v = fs::absolute(v).lexically_normal().string();
      o.passOn.insert(o.passOn.end(), {a, v});
      o.planOptions = true;
    } else if (a == "--no-stem-correction" || a == "--yes" || a == "--no") {
      o.passOn.push_back(a);
      o.planOptions = true;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option: " + a;
      return std::nullopt;
    } else {
      roots.push_back(a);
    }
  }
  // --task and --collect are checked before the modes are chosen, so giving both never reaches
  // either mode.
  if (collect && o.task >= 0) {
    error = "--task and --collect are two steps: give one";
    return std::nullopt;
  }
  if (collect || o.task >= 0) {
    o.mode = collect ? Mode::Collect : Mode::Task;
    if (o.planFile.empty()) {
      error = std::string(collect ? "--collect" : "--task") + " needs --plan PLAN.json";
      return std::nullopt;
    }
    // A task or collection takes the root, the output folder and the analysis options from the
    // plan, so giving any of them again, or --jobs, is refused.
    if (!roots.empty() || o.planOptions || jobsGiven) {
      error = "the root, the output folder and the analysis options are given when the plan is written";
      return std::nullopt;
    }
    return o;
  }
  // Reached only in Whole or Plan mode, where --tasks-per-job has no meaning.
  if (perJobGiven) {
    error = "--tasks-per-job goes with --task or --collect";
    return std::nullopt;
  }
  if (roots.size() != 1) {
    error = "give one root folder";
    return std::nullopt;
  }
  // --plan with a root means "write the plan only". Without --task or --collect, that is the only
  // effect --plan has.
  if (!o.planFile.empty()) o.mode = Mode::Plan;
  if (o.mode == Mode::Plan && jobsGiven) {
    error = "--jobs is for the batch on this machine; a plan's tasks run one object each";
    return std::nullopt;
  }
  // "objects/VO1/" names its object VO1, as "objects/VO1" does.
  o.root = fs::path(roots.front()).lexically_normal();
  // "objects/VO1/" normalises to a path whose filename is empty, so its parent "objects/VO1" is
  // taken. For "/" the parent equals the path, so the root stays as given.
  if (o.root.filename().empty() && o.root.has_parent_path() && o.root.parent_path() != o.root)
    o.root = o.root.parent_path();
  if (!o.jobs) o.jobs = usableCores();
  return o;
}

// The plan of the objects below the root, or the exit status when there is none.
std::optional<BatchPlan> makePlan(const Options& o, std::ostream& err, int& status) {
  std::error_code ec;
  // A missing root exits with status 2; trouble with the output folder exits with 1.
  if (!fs::is_directory(o.root, ec)) {
    err << "quorvik batch: no folder " << o.root.string() << "\n";
    status = 2;
    return std::nullopt;
  }
  BatchPlan plan;
  plan.root = fs::absolute(o.root, ec).lexically_normal();
  plan.out = fs::absolute(o.out, ec).lexically_normal();
  fs::create_directories(plan.out, ec);
  // The folder is checked as well as the error code, because a plain file with that name does not
  // make create_directories report an error.
  if (ec || !fs::is_directory(plan.out, ec)) {
    err << "quorvik batch: cannot create " << o.out.string() << (ec ? ": " + ec.message() : std::string()) << "\n";
    status = 1;
    return std::nullopt;
  }
  // The folders keep the names the user gave, made whole; the root's own
  // name (given as "." or "..") is that of the folder it stands for.
  if (plan.root.filename().empty() && plan.root.has_parent_path()) plan.root = plan.root.parent_path();
  // loadPlan refuses a plan whose version differs from this build's.
  plan.version = QUORVIK_VERSION;
  // collect() counts a result only when its state carries this runId, so results left by an
  // earlier run show as missing.
  plan.runId = newRunId();
  plan.force = o.force;
  plan.html = o.html;
  plan.exportFiles = o.exportFiles;
  plan.passOn = o.passOn;
  plan.layers = o.layers;
  // planObjects may set an object's failure. Such an object is never analysed and is reported as
  // failed.
  plan.objects = planObjects(plan.root, plan.out);
  if (plan.objects.empty()) {
    err << "quorvik batch: no object folder (a folder holding hpr or pri files) below " << o.root.string() << "\n";
    status = 1;
    return std::nullopt;
  }
  return plan;
}

// The plan a task or the collection is given, or why it cannot be used.
std::optional<BatchPlan> loadPlan(const fs::path& file, std::ostream& err) {
  BatchPlan plan;
  // The reason comes from readPlan and is printed on one line.
  if (const FileResult read = readPlan(file, plan); !read) {
    err << "quorvik batch: " << oneLine(read.reason) << "\n";
    return std::nullopt;
  }
  if (plan.version != QUORVIK_VERSION) {
    err << "quorvik batch: the plan " << shownPath(file) << " was written by quorvik " << oneLine(plan.version)
        << "; this is quorvik " << QUORVIK_VERSION << ": write the plan again\n";
    return std::nullopt;
  }
  return plan;
}

// The summary of what the tasks left for this run: summary.json,
// summary.csv and, with --html, index.html. The exit status: 0 every object
// analysed or kept, 1 some failed, have no result yet, or the summary
// could not be written.
int collect(const BatchPlan& plan, long long tasksPerJob, bool quiet, std::ostream& out, std::ostream& err) {
  std::vector<SummaryRow> rows;
  std::vector<long long> missingTasks;
  int failed = 0, missing = 0;
  for (size_t i = 0; i < plan.objects.size(); ++i) {
    const PlannedObject& object = plan.objects[i];
    SummaryRow& r = rows.emplace_back();
    r.object = object.name;
    // A failure recorded in the plan counts as failed in this run, whatever the object's folder
    // holds.
    if (!object.failure.empty()) {
      r.status = "failed";
      r.thisRun = true;
      r.failure = object.failure;
    } else if (auto state = readState(object.outDir / "batch-state.json"); !state || state->runId != plan.runId) {
      r.status = "missing";
      r.failure = "no result yet";
      ++missing;
      const long long task = static_cast<long long>(i) / tasksPerJob;
      if (missingTasks.empty() || missingTasks.back() != task) missingTasks.push_back(task);
      if (!quiet) err << "quorvik batch: " << shownPath(object.name) << ": no result yet\n";
    } else {
      r.status = objectStatus(*state);
      r.thisRun = state->thisRun;
      r.seconds = state->seconds;
      r.failure = state->failure;
      std::string report;
      // The report is read up to 1 GiB. If reading fails, the row keeps only the state's fields.
      if (readRegularFile(object.outDir / "report.json", report, std::uintmax_t(1) << 30)) readReportText(report, r);
    }
    // The comparison is a bool added as 0 or 1.
    failed += r.status == "failed";
  }
  // The table is not written when its JSON form could not be.
  FileResult summary = tryWriteFileAtomically(plan.out / "summary.json", summaryJson(rows));
  // summary.csv is tried only if summary.json was written, so the reason printed is the first
  // failure.
  if (summary) summary = tryWriteFileAtomically(plan.out / "summary.csv", summaryCsv(rows));
  if (!summary) err << "quorvik batch: " << oneLine(summary.reason) << "\n";
  // The index page: every object's row, its name linking to its report page
  // when it has one.
  FileResult page = FileResult::ok();
  if (plan.html) {
    std::vector<IndexEntry> entries;
    for (size_t i = 0; i < rows.size(); ++i) {
      IndexEntry& e = entries.emplace_back(IndexEntry{rows[i], {}});
      const fs::path object = plan.objects[i].outDir;
      std::error_code ec;
      // A report folder outside plan.out gives a relative path that is empty or starts with "..",
      // and such a row gets no link.
      const std::string below = object.lexically_relative(plan.out).generic_string();
      // An object without a result of this run has no page of it (one left
      // by an earlier run is not this run's); one refused because its results
      // would meet another's has none either (the page there is the other's).
      if (rows[i].status != "missing" && plan.objects[i].failure.empty() && !below.empty() && below.rfind("..", 0) != 0 &&
          fs::is_regular_file(fs::symlink_status(object / "report.html", ec)))
        e.reportHref = below + "/report.html";
    }
    page = tryWriteFileAtomically(plan.out / "index.html", batchIndexPage(entries, folderTitle(plan.out)));
    if (!page) err << "quorvik batch: " << oneLine(page.reason) << "\n";
  }
  // Either file failing makes the exit status 1, even when every object was analysed.
  const bool written = summary.success() && page.success();
  if (!quiet) {
    const size_t all = rows.size();
    // For example, 10 objects with 2 failed and 1 missing print "analysed or kept: 7".
    out << "objects: " << all << ", analysed or kept: " << all - failed - missing << ", failed: " << failed;
    if (missing) out << ", no result yet: " << missing;
    out << "\nsummary: " << (plan.out / "summary.csv").string() << "\n";
  }
  // Printed even with --quiet, as comma-separated task numbers ("missing tasks: 0,2"), for a
  // scheduler to run again.
  if (!missingTasks.empty()) {
    out << "missing tasks: ";
    for (size_t i = 0; i < missingTasks.size(); ++i) out << (i ? "," : "") << missingTasks[i];
    out << "\n";
  }
  return failed || missing || !written ? 1 : 0;
}

int runTask(const Options& o, std::ostream& err) {
  const auto plan = loadPlan(o.planFile, err);
  if (!plan) return 2;
  const size_t count = plan->objects.size();
  // Rounds up: 25 objects at 10 per job give tasks 0 to 2, and task 3 is refused with status 2.
  const long long tasks = (static_cast<long long>(count) + o.tasksPerJob - 1) / o.tasksPerJob;
  if (o.task >= tasks) {
    err << "quorvik batch: task " << o.task << " is beyond the plan's " << count << " objects\n";
    return 2;
  }
  const long long first = o.task * o.tasksPerJob;
  bool failed = false;
  // The last task may be short: task 2 of that example runs objects 20 to 24.
  for (size_t i = static_cast<size_t>(first); i < count && i < static_cast<size_t>(first + o.tasksPerJob); ++i) {
    const TaskOutcome r = runObject(*plan, i);
    if (r.status == "failed") {
      failed = true;
      if (!o.quiet) err << "quorvik batch: " << shownPath(plan->objects[i].name) << ": " << oneLine(r.failure) << "\n";
    }
  }
  // Exit 1 if any object in the slice failed, after the whole slice has run.
  return failed ? 1 : 0;
}

// The batch on this machine: the plan, every task on the machine's cores,
// and the collection, in one process.
int runWhole(const Options& o, std::ostream& out, std::ostream& err) {
  int status = 0;
  const auto planned = makePlan(o, err, status);
  if (!planned) return status;
  const BatchPlan& plan = *planned;
  // plan.json is written before any analysis. If it cannot be written, the run stops with status 1
  // and nothing is analysed.
  if (const FileResult written = tryWriteFileAtomically(plan.out / "plan.json", planJson(plan)); !written) {
    err << "quorvik batch: " << oneLine(written.reason) << "\n";
    return 1;
  }

  const size_t all = plan.objects.size();
  size_t done = 0;
  std::mutex told;
  // Called from the main thread before the pool starts, and afterwards only while a worker holds
  // told.
  auto progress = [&] {
    if (!o.quiet) err << "quorvik batch: " << done << " of " << all << " objects done\n";
  };
  // Objects whose results would meet another's are not analysed: each is
  // failed, naming the other, whatever --quiet says.
  std::vector<size_t> queue;
  // Objects already failed in the plan are counted as done at once and printed even with --quiet.
  // Only the others are queued.
  for (size_t i = 0; i < all; ++i) {
    if (plan.objects[i].failure.empty()) {
      queue.push_back(i);
      continue;
    }
    ++done;
    err << "quorvik batch: " << shownPath(plan.objects[i].name) << ": " << oneLine(plan.objects[i].failure) << "\n";
  }
  if (done) progress();

  // Objects analysed side by side share the cores: each reads its files on
  // its share of them, unless the user chose the threads.
  const size_t workers = std::max<size_t>(1, std::min<size_t>(o.jobs, queue.size()));
  if (!std::getenv("QUORVIK_READING_THREADS")) {
    // Each worker's share of the cores, at least one. For example, 16 cores and 3 workers give 5
    // reading threads each. A value the user already set is left alone.
    const unsigned share = std::max(1u, usableCores() / static_cast<unsigned>(workers));
    ::setenv("QUORVIK_READING_THREADS", std::to_string(share).c_str(), 1);
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Each worker claims the next queue position with an atomic increment, so each position is
    // taken by exactly one worker. A worker stops once it draws a position past the end.
    for (size_t k = next++; k < queue.size(); k = next++) {
      const size_t i = queue[k];
      const TaskOutcome r = runObject(plan, i);
      // runObject runs outside the lock. The lock covers only the counter and the messages, so
      // lines from different workers do not interleave.
      std::lock_guard<std::mutex> hold(told);
      ++done;
      // Unlike runTask, which tests the status, this prints any non-empty failure.
      if (!r.failure.empty() && !o.quiet)
        err << "quorvik batch: " << shownPath(plan.objects[i].name) << ": " << oneLine(r.failure) << "\n";
      progress();
    }
  };
  std::vector<std::thread> pool;
  for (size_t t = 0; t < workers; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();

  // With one object per task, any missing-task numbers printed equal the objects' plan indices.
  return collect(plan, 1, o.quiet, out, err);
}

}  // namespace

int batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // --help or -h anywhere among the arguments prints the usage and exits 0 before anything is
  // parsed.
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      out << batchUsage;
      return 0;
    }
  std::string error;
  auto parsed = parse(args, error);
  if (!parsed) {
    // Parse errors exit 2 with the usage after the message.
    err << "quorvik batch: " << error << "\n" << batchUsage;
    return 2;
  }
  const Options& o = *parsed;
  switch (o.mode) {
    case Mode::Whole:
      return runWhole(o, out, err);
    case Mode::Task:
      return runTask(o, err);
    case Mode::Collect: {
      const auto plan = loadPlan(o.planFile, err);
      // A plan that cannot be loaded exits 2, as a task's does.
      return plan ? collect(*plan, o.tasksPerJob, o.quiet, out, err) : 2;
    }
    case Mode::Plan: {
      int status = 0;
      const auto plan = makePlan(o, err, status);
      if (!plan) return status;
      // Here the plan goes to the path given with --plan, not into the output folder.
      if (const FileResult written = tryWriteFileAtomically(o.planFile, planJson(*plan)); !written) {
        err << "quorvik batch: " << oneLine(written.reason) << "\n";
        return 1;
      }
      out << "plan: " << o.planFile.string() << "\nobjects: " << plan->objects.size() << "\n";
      return 0;
    }
  }
  // Reached only for a Mode value outside the four cases.
  return 2;
}

}  // namespace quorvik::cli
