/*
 * Plans a batch run: it finds each folder under a root that holds production files, gives each one
 * a name and a result folder below the output folder, and marks those whose results would
 * overwrite another object's or the batch summary. planJson writes such a plan as JSON, and
 * readPlan reads it back, checking the fields it needs and refusing any result folder that is not
 * below the plan's output folder. folderFingerprint and planOptionsText build text from a folder's
 * production files and from the run's options. newRunId joins the time in milliseconds, the
 * process id and six random letters.
 */
#include "batchplan.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>

#include "common/numtext.h"
#include "common/regularfile.h"

namespace quorvik::cli {

namespace fs = std::filesystem;

namespace {

// Only the extension is compared, after passing through upper; a file with no extension gives ""
// and never counts.
bool isProductionFile(const fs::path& p) {
  const std::string ext = upper(p.extension().string());
  return ext == ".HPR" || ext == ".PRI";
}

// What an object's analysis writes into its result folder, and what the
// batch writes into DIR itself: no other object's result folder may lie there.
const std::set<std::string> objectOutputs = {"report.json", "report.html", "export",           "analyse.log",
                                             "batch-state.json", "files", ".batch-lock"};
// Names the batch writes into DIR itself; a result folder whose first path component is one of
// these would lie over the summary.
const std::set<std::string> summaryFiles = {"summary.csv", "summary.json", "plan.json", "index.html"};

// The root object's result folder: the root's own name, where a run over the
// parent folder puts it, unless a sub-object's results or the summary would
// lie there; then "<name>.root" (with "-2", "-3" ... while that is taken too).
std::string rootObjectName(const fs::path& root, const std::vector<fs::path>& folders) {
  std::string name = root.filename().string();
  // A root given as "/data/results/" has an empty filename, so such a root is named "object" here.
  if (name.empty() || name == "." || name == "..") name = "object";
  std::set<std::string> taken = summaryFiles;
  for (const auto& folder : folders) {
    const fs::path rel = folder.lexically_relative(root);
    // Only the first component of each sub-object's path is reserved: for root /r and folder
    // /r/a/b, "a" is taken, because the root's results in "a" would share a folder with a/b's.
    if (!rel.empty() && rel != ".") taken.insert(rel.begin()->string());
  }
  if (!taken.count(name)) return name;
  const std::string base = name + ".root";
  name = base;
  // For example, with "r" and "r.root" both taken, the loop tries "r.root-2" and returns it.
  for (int n = 2; taken.count(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

// Why each object whose results would meet another's cannot be analysed:
// two objects with one result folder, or a result folder among another
// object's own outputs (its export folder, its report) or on the summary in
// DIR. Such results would overwrite each other.
void markCollisions(std::vector<PlannedObject>& objects) {
  // Keys are normalised generic paths, so "a/./b" and "a/b" end up in one group and are treated as
  // the same result folder.
  std::map<std::string, std::vector<size_t>> byFolder;
  for (size_t i = 0; i < objects.size(); ++i)
    byFolder[fs::path(objects[i].name).lexically_normal().generic_string()].push_back(i);
  auto add = [&](size_t i, const std::string& text) {
    std::string& w = objects[i].failure;
    w += (w.empty() ? "" : "; ") + text;
  };
  for (const auto& [folder, users] : byFolder) {
    // Each member of a group gets one message per other member, so three objects sharing a folder
    // each get two messages.
    for (size_t i : users)
      for (size_t j : users)
        if (i != j)
          add(i, "its results would go to " + objects[i].outDir.string() + ", as those of object " + objects[j].name +
                     " do");
    const fs::path rel(folder);
    fs::path prefix;
    // Walks the folder's components, with prefix holding the components seen before the current
    // one.
    for (auto part = rel.begin(); part != rel.end(); ++part) {
      const std::string component = part->string();
      // Only a first component is checked against the summary names: "summary.csv/x" collides, but
      // "a/summary.csv" does not.
      if (prefix.empty() && summaryFiles.count(component))
        for (size_t i : users) add(i, "its results would go to " + objects[i].outDir.string() + ", over the batch's summary");
      // For "a/export", where "a" is itself an object, every user of "a/export" is marked once for
      // each object named "a".
      if (!prefix.empty() && objectOutputs.count(component))
        if (auto owner = byFolder.find(prefix.generic_string()); owner != byFolder.end())
          for (size_t i : users)
            for (size_t j : owner->second)
              add(i, "its results would go to " + objects[i].outDir.string() + ", among the results of object " +
                         objects[j].name);
      // The prefix grows only after the checks, so during a step it never contains the current
      // component.
      prefix /= *part;
    }
  }
}

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Passing the length lets a string containing NUL bytes be written in full.
void str(Writer& w, const std::string& s) { w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size())); }

// Returns null for a value that is not an object, so the readers below can be given any array
// element.
const rapidjson::Value* member(const rapidjson::Value& v, const char* name) {
  if (!v.IsObject()) return nullptr;
  auto it = v.FindMember(name);
  return it == v.MemberEnd() ? nullptr : &it->value;
}

bool readString(const rapidjson::Value& v, const char* name, std::string& out) {
  const rapidjson::Value* m = member(v, name);
  if (!m || !m->IsString()) return false;
  out.assign(m->GetString(), m->GetStringLength());
  return true;
}

bool readBool(const rapidjson::Value& v, const char* name, bool& out) {
  const rapidjson::Value* m = member(v, name);
  if (!m || !m->IsBool()) return false;
  out = m->GetBool();
  return true;
}

// Appends to out; if an element is not a string, it returns false with the earlier elements
// already appended.
bool readStrings(const rapidjson::Value& v, const char* name, std::vector<std::string>& out) {
  const rapidjson::Value* m = member(v, name);
  if (!m || !m->IsArray()) return false;
  for (const auto& e : m->GetArray()) {
    if (!e.IsString()) return false;
    out.emplace_back(e.GetString(), e.GetStringLength());
  }
  return true;
}

// These are the only layer options readPlan accepts; any other option makes the plan malformed.
const std::set<std::string> layerOptions = {"--map-image", "--boundaries", "--manual-roads", "--laser"};

}  // namespace

std::vector<fs::path> productionFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // An error ends the listing without a message, so an unreadable folder yields whatever was
  // listed so far, possibly nothing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    // is_regular_file follows links, so the is_symlink check is needed to leave out links to
    // files.
    if (it->is_regular_file(fe) && !it->is_symlink(fe) && isProductionFile(it->path())) files.push_back(it->path());
  }
  // Sorting makes the list independent of the order the directory returns its entries in.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> findObjectFolders(const fs::path& root, const fs::path& skip) {
  std::vector<fs::path> folders;
  std::error_code ec;
  // The skipped folder is resolved once, so an output folder under the root, written with a
  // different spelling, is still recognised and not scanned.
  const fs::path skipCanon = skip.empty() ? fs::path() : fs::weakly_canonical(skip, ec);
  auto consider = [&](const fs::path& folder) {
    if (!productionFiles(folder).empty()) folders.push_back(folder);
  };
  // The root itself can be an object, and it is checked before any folder below it.
  consider(root);
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    // Linked directories are neither objects nor entered.
    if (!it->is_directory(fe) || it->is_symlink(fe)) continue;
    if (!skipCanon.empty() && fs::weakly_canonical(it->path(), fe) == skipCanon) {
      // Everything below the output folder is left out, so earlier results are never planned as
      // objects.
      it.disable_recursion_pending();
      continue;
    }
    consider(it->path());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::string folderFingerprint(const fs::path& folder, const std::string& extra) {
  // The extra text comes first, followed by one tab-separated line per production file with its
  // name, size and last write time, so a change to any of these changes the text.
  std::string text = extra + "\n";
  for (const auto& f : productionFiles(folder)) {
    std::error_code ec;
    const auto size = fs::file_size(f, ec);
    const auto time = fs::last_write_time(f, ec).time_since_epoch().count();
    text += f.filename().string() + "\t" + std::to_string(size) + "\t" + std::to_string(time) + "\n";
  }
  return text;
}

std::string planOptionsText(const BatchPlan& plan) {
  // Parts appear in a fixed order: version, passed-on arguments, the two flags, then the layers in
  // plan order.
  std::string text = "quorvik " + plan.version;
  for (const auto& a : plan.passOn) text += " " + a;
  if (plan.html) text += " --html";
  if (plan.exportFiles) text += " --export";
  for (const auto& l : plan.layers) text += " " + l.option + " " + l.pattern;
  return text;
}

std::vector<PlannedObject> planObjects(const fs::path& root, const fs::path& out) {
  std::vector<PlannedObject> objects;
  const std::vector<fs::path> folders = findObjectFolders(root, out);
  const std::string rootName = rootObjectName(root, folders);
  for (const auto& folder : folders) {
    PlannedObject o;
    o.folder = folder;
    const fs::path rel = folder.lexically_relative(root);
    // lexically_relative gives "." for the root itself; an empty result comes from paths that
    // cannot be related.
    const bool isRoot = rel.empty() || rel == ".";
    o.name = isRoot ? rootName : rel.string();
    // For root /r, out /o and folder /r/a/b, the name is "a/b" and the result folder is /o/a/b;
    // the root goes to /o/<rootName>.
    o.outDir = out / (isRoot ? fs::path(rootName) : rel);
    objects.push_back(std::move(o));
  }
  // Collisions are marked only after every object has its name, because they compare all names
  // with one another.
  markCollisions(objects);
  return objects;
}

std::string planJson(const BatchPlan& plan) {
  rapidjson::StringBuffer sb;
  Writer w(sb);
  w.StartObject();
  // readPlan refuses any file that lacks this marker with the value 1.
  w.Key("quorvikBatchPlan"), w.Int(1);
  w.Key("version"), str(w, plan.version);
  w.Key("runId"), str(w, plan.runId);
  w.Key("root"), str(w, plan.root.string());
  w.Key("out"), str(w, plan.out.string());
  w.Key("force"), w.Bool(plan.force);
  w.Key("html"), w.Bool(plan.html);
  w.Key("export"), w.Bool(plan.exportFiles);
  w.Key("passOn");
  w.StartArray();
  for (const auto& a : plan.passOn) str(w, a);
  w.EndArray();
  w.Key("layers");
  w.StartArray();
  for (const auto& l : plan.layers) {
    w.StartObject();
    w.Key("option"), str(w, l.option);
    w.Key("pattern"), str(w, l.pattern);
    w.EndObject();
  }
  w.EndArray();
  w.Key("objects");
  w.StartArray();
  for (const auto& o : plan.objects) {
    w.StartObject();
    w.Key("name"), str(w, o.name);
    w.Key("folder"), str(w, o.folder.string());
    w.Key("outDir"), str(w, o.outDir.string());
    w.Key("failure"), str(w, o.failure);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return std::string(sb.GetString(), sb.GetSize()) + "\n";
}

FileResult readPlan(const fs::path& file, BatchPlan& plan) {
  std::string text;
  // A plan names every object once: a few hundred bytes each.
  if (const FileResult read = readRegularFile(file, text, std::uintmax_t(1) << 30); !read) return read;
  auto malformed = [&](const std::string& why) {
    return FileResult::failed(FileStatus::Malformed, file.string() + " is no batch plan: " + why);
  };
  rapidjson::Document d;
  d.Parse(text.c_str(), text.size());
  if (d.HasParseError() || !d.IsObject()) return malformed("not a JSON object");
  const rapidjson::Value& v = d;
  const rapidjson::Value* kind = member(v, "quorvikBatchPlan");
  if (!kind || !kind->IsInt() || kind->GetInt() != 1) return malformed("no \"quorvikBatchPlan\": 1");
  BatchPlan p;
  std::string root, out;
  if (!readString(v, "version", p.version) || !readString(v, "runId", p.runId) || !readString(v, "root", root) ||
      !readString(v, "out", out) || !readBool(v, "force", p.force) || !readBool(v, "html", p.html) ||
      !readBool(v, "export", p.exportFiles) || !readStrings(v, "passOn", p.passOn))
    return malformed("a field is missing or of the wrong kind");
  p.root = root;
  p.out = out;
  // Relative paths are refused, so the plan does not depend on the reader's working folder.
  if (p.runId.empty() || !p.out.is_absolute() || !p.root.is_absolute())
    return malformed("the run, the root or the output folder is not given in full");
  const rapidjson::Value* layers = member(v, "layers");
  if (!layers || !layers->IsArray()) return malformed("no layers");
  for (const auto& l : layers->GetArray()) {
    LayerPattern lp;
    if (!readString(l, "option", lp.option) || !readString(l, "pattern", lp.pattern) || !layerOptions.count(lp.option))
      return malformed("a layer without an option and a pattern");
    p.layers.push_back(std::move(lp));
  }
  const rapidjson::Value* objects = member(v, "objects");
  if (!objects || !objects->IsArray()) return malformed("no objects");
  for (const auto& o : objects->GetArray()) {
    PlannedObject po;
    std::string folder, outDir;
    if (!readString(o, "name", po.name) || !readString(o, "folder", folder) || !readString(o, "outDir", outDir) ||
        !readString(o, "failure", po.failure))
      return malformed("an object without its name, folder or result folder");
    po.folder = folder;
    // For out /o, "/o/../etc" normalises to "/etc", whose relative path starts with "..", so it is
    // refused; "/o" itself gives "." and is refused as well.
    po.outDir = fs::path(outDir).lexically_normal();
    // A task writes only below the plan's output folder, whatever the plan says.
    const fs::path rel = po.outDir.lexically_relative(p.out.lexically_normal());
    if (rel.empty() || rel == "." || *rel.begin() == "..")
      return malformed("the result folder of " + po.name + " is not below " + p.out.string());
    p.objects.push_back(std::move(po));
  }
  // plan is assigned only after every check has passed, so a failed read leaves the caller's plan
  // as it was.
  plan = std::move(p);
  return FileResult::ok();
}

std::string newRunId() {
  std::random_device rd;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
  std::string id = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count()) +
                   "-" + std::to_string(::getpid()) + "-";
  // The result looks like "<milliseconds>-<pid>-" followed by six lowercase letters.
  for (int i = 0; i < 6; ++i) id += letters[rd() % 26];
  return id;
}

}  // namespace quorvik::cli
