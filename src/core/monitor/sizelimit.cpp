/*
 * Decides which entries in an object folder the program wrote and which folders directly below the
 * monitored folder are object folders. It then deletes the oldest of those folders until the
 * folder's total size fits a limit. enforceSizeLimit sums the plain files directly below the
 * folder and, through sizeBelow, everything inside each subfolder. It picks the object folders
 * with isCataloguedObjectFolder and sorts them by the key objectKeyOfName reads from the name. It
 * removes them one at a time while the total is over the limit and more than one remains. In a
 * folder that also holds a user's entries, isProgramEntry decides what goes and what stays.
 * Symbolic links are skipped when counting and are never taken as object folders.
 */
#include "monitor/sizelimit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>

#include "common/language.h"
#include "common/messagesink.h"
#include "common/safewrite.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes of the regular files below `root` (links are counted as links,
// never followed).
std::uintmax_t sizeBelow(const fs::path& root) {
  // The iterator does not follow directory links, and skip_permission_denied passes over
  // unreadable subfolders. Any other error ends the walk, so the sum then covers only what was
  // seen.
  std::uintmax_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    // Links are excluded explicitly as well, so a link to a file adds nothing.
    if (it->is_regular_file(sec) && !it->is_symlink(sec)) {
      std::uintmax_t n = it->file_size(sec);
      if (!sec) total += n;
    }
  }
  return total;
}

// "yyyy-mm-dd" or empty.
bool isDateOrEmpty(std::string_view s) {
  if (s.empty()) return true;
  // Only the shape is checked: ten characters, '-' at index 4 and 7, and digits elsewhere. The
  // digits' values are not checked.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isDigit(s[i])) return false;
  return true;
}

// The cataloguing's own name form: "VO" + contract + "_" + date + "_" + key,
// or "_" + date + "_" + key.
bool hasCataloguedForm(const std::string& name) {
  // For example, "VO12__57": the last '_' is at index 5 and the one before it at index 4, so the
  // middle is empty and allowed, and the name starts with "VO". "__57" passes with before == 0.
  // "x__57" fails because it neither starts at '_' nor with "VO".
  auto last = name.rfind('_');
  // With the only '_' at index 0, last - 1 would wrap around and the search would find that same
  // '_' again.
  if (last == std::string::npos || last == 0) return false;
  auto before = name.rfind('_', last - 1);
  if (before == std::string::npos) return false;
  if (!isDateOrEmpty(std::string_view(name).substr(before + 1, last - before - 1))) return false;
  return before == 0 || name.rfind("VO", 0) == 0;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool endsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A folder whose every entry is a plain file with one of the extensions: an
// export's folder (the Forestand document's, or a shapefile's).
bool folderOfFilesWith(const fs::path& folder, std::initializer_list<std::string_view> extensions) {
  // An empty folder passes, since nothing in it breaks the rule. A folder that cannot be listed
  // fails through ec.
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (it->is_symlink(sec) || !it->is_regular_file(sec)) return false;
    const std::string ext = lowerExtension(it->path());
    if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) return false;
  }
  return !ec;
}

}  // namespace

bool isProgramEntry(const fs::path& entry) {
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link is neither a regular file nor a directory
  // and ends at the final false.
  const fs::file_status st = fs::symlink_status(entry, ec);
  if (ec) return false;
  const std::string name = entry.filename().string();
  const std::string lname = lower(name);
  if (fs::is_regular_file(st)) {
    const std::string ext = lowerExtension(entry);
    if (ext == ".hpr" || ext == ".pri") return true;  // production files, as delivered, processed or converted
    // These names match exactly, including case. The layer names below are compared in lower case.
    if (name == "report.json" || name == "report.html" || name == objectFolderMarker) return true;
    if (lname == "kartbild.txt" || lname == "granser.txt" || lname == "laserdata.txt") return true;  // remembered layers
    if (name.front() == '.' && endsWith(name, ".tmp")) return true;  // a write or a filing cut off
    // the text exports: "<name>_logs.txt", "<name>_inv.txt" and "<name>.txt" beside its logs file
    if (endsWith(lname, "_logs.txt") || endsWith(lname, "_inv.txt")) return true;
    // For example, "plot.txt" counts as the program's only when "plot_logs.txt" exists beside it
    // as a plain file, not a link.
    if (ext == ".txt") {
      fs::path logs = entry;
      logs.replace_extension();
      logs += "_logs.txt";
      return fs::is_regular_file(fs::symlink_status(logs, ec));
    }
    return false;
  }
  if (fs::is_directory(st)) {
    if (name == ".quorvik-cut") return true;
    // A "Forestand_" folder must hold only .xml, .ogi and .csv plain files. An empty one counts as
    // the program's.
    if (name.rfind("Forestand_", 0) == 0) return folderOfFilesWith(entry, {".xml", ".ogi", ".csv"});
    // Any other folder counts as the program's only when it holds nothing but shapefile parts. An
    // empty folder qualifies.
    return folderOfFilesWith(entry, {".shp", ".shx", ".dbf", ".prj", ".cpg"});
  }
  return false;  // a link, a FIFO, a device: never the program's
}

std::optional<long long> objectKeyOfName(const std::string& name) {
  auto last = name.rfind('_');
  if (last == std::string::npos) return std::nullopt;
  std::string tail = name.substr(last + 1);
  // Names ending in "_" give nothing. The 25-character cap bounds the text handed to from_chars.
  if (tail.empty() || tail.size() > 25) return std::nullopt;
  long long key = 0;
  auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), key);
  // from_chars rejects a leading '+' or space, trailing text and overflow. For example, "4711_3"
  // gives 3, "x_3a" gives nothing and "a_-5" gives -5.
  if (ec != std::errc() || end != tail.data() + tail.size()) return std::nullopt;
  return key;
}

// Whether the folder holds production files of its own (plain files).
static bool holdsProductionFiles(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (it->is_symlink(fe) || !it->is_regular_file(fe)) continue;
    const std::string ext = lowerExtension(it->path());
    if (ext == ".hpr" || ext == ".pri") return true;
  }
  return false;
}

bool isCataloguedObjectFolder(const fs::path& folder) {
  std::error_code ec;
  fs::file_status st = fs::symlink_status(folder, ec);
  if (ec || !fs::is_directory(st)) return false;  // links and files are never object folders
  const std::string name = folder.filename().string();
  // Only names that yield a key qualify. enforceSizeLimit relies on this when it dereferences the
  // key.
  if (!objectKeyOfName(name)) return false;
  if (hasCataloguedForm(name)) return true;
  if (fs::is_regular_file(fs::symlink_status(folder / objectFolderMarker, ec))) return true;
  // A folder the user made for the new-object command ("4711_3") is an
  // object folder once it holds production files.
  return holdsProductionFiles(folder);
}

SizeLimitResult enforceSizeLimit(const fs::path& folder, std::uintmax_t limitBytes, MessageSink* sink,
                                 const std::function<void(const fs::path&)>& remove) {
  SizeLimitResult r;
  if (sink) {
    sink->setSplashText(sel("Rensar bort gamla objekt från bevakad katalog", "Delete old objects from monitored folder",
                            "Rensar bort gamla objekt från bevakad katalog", "Delete old objects from monitored folder",
                            "Delete old objects from monitored folder"));
    sink->showSplash();
  }
  struct Object {
    fs::path path;
    long long key = 0;
    std::uintmax_t size = 0;
  };
  std::vector<Object> objects;
  std::error_code ec;
  // Only direct entries are listed here. Deeper content is counted by sizeBelow, and links at this
  // level are neither counted nor considered.
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code sec;
    const fs::path p = it->path();
    if (it->is_symlink(sec)) continue;
    if (it->is_regular_file(sec)) {
      std::uintmax_t n = it->file_size(sec);
      if (!sec) r.totalBefore += n;
    } else if (it->is_directory(sec)) {
      std::uintmax_t n = sizeBelow(p);
      r.totalBefore += n;
      // The dereference cannot fail, because isCataloguedObjectFolder has already required a key
      // in the name.
      if (isCataloguedObjectFolder(p)) objects.push_back({p, *objectKeyOfName(p.filename().string()), n});
    }
  }
  // smallest key first; on ties the first by name
  std::sort(objects.begin(), objects.end(), [](const Object& a, const Object& b) {
    return a.key != b.key ? a.key < b.key : a.path.filename() < b.path.filename();
  });
  std::uintmax_t total = r.totalBefore;
  std::size_t left = objects.size();
  for (const Object& o : objects) {
    // For example, with a total of 10, a limit of 5 and keys 1, 2, 3 of sizes 4, 3, 2: key 1 goes
    // (total 6), then key 2 goes (total 3), and key 3 stays. With a limit of 1 the loop still
    // stops there, since left reaches 1 whether or not the deletions succeeded.
    if (total <= limitBytes || left <= 1) break;
    --left;
    std::error_code rec;
    // What the program wrote goes; anything else a user put into the object
    // folder stays, and so does the folder with it.
    std::vector<fs::path> users;
    std::vector<fs::path> ours;
    // A listing error stops the split early. Entries not yet listed are then treated as neither
    // the program's nor the user's.
    for (fs::directory_iterator it(o.path, rec), end; !rec && it != end; it.increment(rec))
      (isProgramEntry(it->path()) ? ours : users).push_back(it->path());
    if (!users.empty()) {
      std::sort(users.begin(), users.end());
      for (const fs::path& p : ours) {
        std::error_code dec;
        fs::remove_all(p, dec);
      }
      const std::uintmax_t remaining = sizeBelow(o.path);
      // Only the bytes actually gone count as freed. If the folder grew meanwhile, remaining
      // exceeds o.size and nothing is subtracted. The min keeps total from wrapping below zero.
      total -= std::min(total, o.size > remaining ? o.size - remaining : 0);
      std::string held;
      // For example, five user entries give "a.jpg, b.jpg, c.jpg, ...", the first three by sorted
      // path.
      for (std::size_t k = 0; k < users.size() && k < 3; ++k) held += (k ? ", " : "") + users[k].filename().string();
      if (users.size() > 3) held += ", ...";
      r.kept.push_back({o.path, held});
      if (sink)
        sink->showMessage(sel("Objektets produktionsfiler togs bort men katalogen behölls, eftersom den även innehåller ",
                              "The object's production files were deleted but its folder was kept, since it also holds ",
                              "Objektets produksjonsfiler ble slettet men mappen ble beholdt, siden den også inneholder ",
                              "The object's production files were deleted but its folder was kept, since it also holds ",
                              "The object's production files were deleted but its folder was kept, since it also holds ") +
                          held + ": " + o.path.string());
      continue;
    }
    if (remove)
      remove(o.path);
    else
      fs::remove_all(o.path, rec);
    // symlink_status checks the path itself. Only when it is gone does the folder's whole counted
    // size count as freed.
    if (!fs::exists(fs::symlink_status(o.path, rec))) {
      total -= std::min(total, o.size);
      r.deleted.push_back(o.path);
    } else {
      // partly deleted: only what is gone counts
      std::uintmax_t remaining = sizeBelow(o.path);
      total -= std::min(total, o.size > remaining ? o.size - remaining : 0);
      // rec holds an error only from the default remove_all or from the status check. A remove
      // callback that leaves the folder without an error gives "not deleted".
      r.failures.push_back(o.path.string() + ": " + (rec ? rec.message() : std::string("not deleted")));
    }
  }
  r.totalAfter = total;
  if (sink) sink->hideSplash();
  return r;
}

}  // namespace quorvik
