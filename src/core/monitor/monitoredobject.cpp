/*
 * Finds the ".hpr" files an object's analysis reads. It also decides whether a folder the user
 * picked can become a new monitored object, and it works out which folder and last object folder
 * to monitor when monitoring starts. It tells whether an interval step is due, and it forgets the
 * stored folder after a question. startMonitoring and forgetMonitoredFolder share the store keys
 * "katalogval" and "lastObjDir". startMonitoring runs the folder-choice migration before it reads
 * them, so a choice taken over from the earlier files is what it sees. Object keys always come
 * from folder names through objectKeyOfName.
 */
#include "monitor/monitoredobject.h"

#include <algorithm>
#include <chrono>

#include "common/language.h"
#include "common/numtext.h"
#include "monitor/foldermigration.h"
#include "monitor/sizelimit.h"
#include "settings/installationstore.h"

namespace quorvik {

namespace fs = std::filesystem;

std::vector<fs::path> monitoredObjectFiles(const fs::path& objectFolder, std::optional<double> maxAgeDays,
                                           fs::file_time_type now) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A directory error ends the loop, so a missing or unreadable folder gives whatever was found
  // before the error, possibly nothing. Entries that fail a check on their own error code (sec)
  // are only skipped.
  for (fs::directory_iterator it(objectFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const std::string name = it->path().filename().string();
    // The suffix test is case-sensitive, so "A.HPR" is left out.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".hpr") != 0) continue;
    // Plain files only: a link in an object folder (to a file outside it) is
    // not part of the object, as the batch also has it.
    if (it->is_symlink(sec) || !it->is_regular_file(sec)) continue;
    if (maxAgeDays) {
      auto mtime = it->last_write_time(sec);
      // A file whose modification time cannot be read is dropped only when an age limit applies.
      if (sec) continue;
      // For example, a file written 36 hours before now is 1.5 days old: it is skipped with
      // maxAgeDays 1 and kept with 2. A modification time after now gives a negative age, which is
      // always kept.
      const double days = std::chrono::duration<double>(now - mtime).count() / 86400.0;
      if (days > *maxAgeDays) continue;
    }
    files.push_back(it->path());
  }
  // All paths share the folder, so sorting by path orders the files by name.
  std::sort(files.begin(), files.end());
  return files;
}

NewObjectChoice chooseMonitoredObject(const fs::path& monitored, const std::optional<fs::path>& chosen,
                                      const std::vector<long long>& watchedKeys) {
  NewObjectChoice c;
  if (!chosen) {
    c.messages.push_back(sel("Inget objekt valt att bevakas", "No object selected for monitoring",
                             "Inget objekt valt att bevakas", "No object selected for monitoring",
                             "No object selected for monitoring"));
    return c;
  }
  std::error_code ec;
  fs::path folder = *chosen;
  while (!folder.empty() && folder.filename().empty()) folder = folder.parent_path();  // a trailing separator
  // equivalent() needs both paths to exist and reports failure through ec. The lexical comparison
  // still catches the monitored folder itself when that check cannot decide.
  const bool same = fs::equivalent(folder, monitored, ec) || folder.lexically_normal() == monitored.lexically_normal();
  if (same) {
    c.messages.push_back(sel("En undermapp måste väljas!", "A sub folder must be selected!", "En undermapp måste väljas!",
                             "A sub folder must be selected!", "A sub folder must be selected!"));
  } else {
    c.objectFolder = folder.filename().string();
    // For "4711_3" this gives key 3. A name without "_" followed by an integer gets the "no valid
    // folder" message, and the key stays -1.
    if (auto key = objectKeyOfName(c.objectFolder))
      c.objectKey = *key;
    else
      c.messages.push_back(sel("Ingen giltig katalog vald", "No valid folder selected", "Ingen giltig katalog vald",
                               "No valid folder selected", "No valid folder selected"));
  }
  // A key already watched by an open window is turned into -1, so it takes the same path as having
  // no key.
  if (c.objectKey > 0 && std::find(watchedKeys.begin(), watchedKeys.end(), c.objectKey) != watchedKeys.end())
    c.objectKey = -1;
  // Every key not above zero ends here. That includes the same-folder and no-key cases, which
  // therefore carry this message after their own.
  if (c.objectKey <= 0) {
    c.messages.push_back(sel("En bevakning existerar redan för aktuellt objekt", "Monitoring of object exists",
                             "En bevakning existerar redan för aktuellt objekt", "Monitoring of object exists",
                             "Monitoring of object exists"));
    return c;
  }
  // open is set only for a positive key that no open window watches.
  c.open = true;
  return c;
}

MonitorStart startMonitoring(InstallationStore& store, bool fromButton,
                             const std::function<std::string(const std::string& title)>& chooseFolder,
                             const fs::path& programFolder) {
  MonitorStart m;
  std::error_code ec;
  // The migration runs before the store is read, so a folder taken over from the earlier files is
  // read back just below.
  FolderChoiceMigration migration = migrateFolderChoice(store, programFolder);
  m.migrated = migration.migrated;
  m.messages = std::move(migration.messages);
  try {
    m.folder = store.readString("katalogval", "");
    // An is_directory error counts as "not a directory". The stored choice is then cleared in the
    // store, not only in the result.
    if (!m.folder.empty() && !fs::is_directory(fs::path(m.folder), ec)) {
      m.messages.push_back(sel("Vald katalog finns inte kvar på sin sökväg.", "Selected folder do not exist.",
                               "Velgt mappe existerar ikke", "Selected folder do not exist.",
                               "Selected folder do not exist."));
      store.write("katalogval", "");
      m.folder.clear();
    } else if (!m.folder.empty()) {
      const std::string last = store.readString("lastObjDir", "");
      if (!last.empty()) {
        const fs::path object = fs::path(m.folder) / last;
        // The last object folder must be a single name inside the monitored folder: no '/', not
        // "." or "..", and an existing directory.
        if (last.find('/') == std::string::npos && last != "." && last != ".." && fs::is_directory(object, ec)) {
          m.objectFolder = last;
          // A folder name without "_" followed by an integer is still reopened, but objectKey
          // stays -1.
          if (auto key = objectKeyOfName(last)) m.objectKey = *key;
        } else {
          m.messages.push_back(sel("Senaste objektets katalog finns inte kvar på sin sökväg.",
                                   "Last object folder does not exist.",
                                   "Senaste objektets katalog finns inte kvar på sin sökväg.",
                                   "Last object folder does not exist.", "Last object folder does not exist."));
          store.write("lastObjDir", "");
        }
      }
    }
    // The chooser is offered only for the button, and only when no folder remains. That includes a
    // stored folder that was just forgotten above.
    if (m.folder.empty() && fromButton && chooseFolder) {
      m.folder = chooseFolder(sel("Välj eller skapa katalog att bevaka", "Select or create folder to monitor",
                                  "Velg eller skapa mappe att bevaka", "Select or create folder to monitor",
                                  "Select or create folder to monitor"));
      // An empty answer (cancelled) is not stored.
      if (!m.folder.empty()) store.write("katalogval", m.folder);
    }
  } catch (const std::exception&) {
    // the migration's failure has its own message; this is a later access
    m.messages.push_back(sel("Fel inställningar_3", "Error settings", "Fel inställningar", "Error settings",
                             "Error settings"));
    // Any exception from the store after the migration leaves the caller without a folder to
    // monitor.
    m.folder.clear();
  }
  return m;
}

bool intervalDue(const std::string& minutes, int defaultMinutes,
                 const std::optional<std::chrono::system_clock::time_point>& last,
                 std::chrono::system_clock::time_point now) {
  if (!last) return true;
  auto m = parseInt(minutes);
  // Any text that is no number, or is outside 1 to 10080 (one week in minutes), falls back to the
  // default. For example, "abc" or "20000" with a default of 10 means 10 minutes.
  if (!m || *m <= 0 || *m > 7 * 24 * 60) m = defaultMinutes;
  // The comparison is strict: with last at 12:00 and 15 minutes, the step is not due at exactly
  // 12:15, but it is due one second later.
  return *last + std::chrono::minutes(*m) < now;
}

bool forgetMonitoredFolder(InstallationStore& store, const std::function<bool(const std::string& question)>& confirm,
                           std::vector<std::string>& messages) {
  try {
    const std::string folder = store.readString("katalogval", "");
    // With no folder stored there is nothing to ask, and no message is added.
    if (folder.empty()) return false;
    const std::string question = sel("Ta bort kataloginställning ", "Delete folder setting ",
                                     "Ta bort kataloginstilling  ", "Delete folder setting ",
                                     "Delete folder setting ") +
                                 folder + " ?";
    // A missing confirm callback counts as the answer no.
    if (!confirm || !confirm(question)) return false;
    store.write("katalogval", "");
    messages.push_back(sel("Starta om Quorvik!", "Restart Quorvik!", "Starta om Quorvik!", "Restart Quorvik!",
                           "Restart Quorvik!"));
    return true;
  } catch (const std::exception&) {
    messages.push_back(sel("Fel inställningar_4", "Error settings", "Fel inställningar", "Error settings",
                           "Error settings"));
    return false;
  }
}

}  // namespace quorvik
