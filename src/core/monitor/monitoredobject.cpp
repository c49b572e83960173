#include "monitor/monitoredobject.h"

#include <algorithm>
#include <chrono>

#include "common/language.h"
#include "monitor/sizelimit.h"

namespace quorvik {

namespace fs = std::filesystem;

std::vector<fs::path> monitoredObjectFiles(const fs::path& objectFolder, std::optional<double> maxAgeDays,
                                           fs::file_time_type now) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(objectFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const std::string name = it->path().filename().string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".hpr") != 0) continue;
    if (!it->is_regular_file(sec)) continue;
    if (maxAgeDays) {
      auto mtime = it->last_write_time(sec);
      if (sec) continue;
      const double days = std::chrono::duration<double>(now - mtime).count() / 86400.0;
      if (days > *maxAgeDays) continue;
    }
    files.push_back(it->path());
  }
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
  const bool same = fs::equivalent(folder, monitored, ec) || folder.lexically_normal() == monitored.lexically_normal();
  if (same) {
    c.messages.push_back(sel("En undermapp måste väljas!", "A sub folder must be selected!", "En undermapp måste väljas!",
                             "A sub folder must be selected!", "A sub folder must be selected!"));
  } else {
    c.objectFolder = folder.filename().string();
    if (auto key = objectKeyOfName(c.objectFolder))
      c.objectKey = *key;
    else
      c.messages.push_back(sel("Ingen giltig katalog vald", "No valid folder selected", "Ingen giltig katalog vald",
                               "No valid folder selected", "No valid folder selected"));
  }
  if (c.objectKey > 0 && std::find(watchedKeys.begin(), watchedKeys.end(), c.objectKey) != watchedKeys.end())
    c.objectKey = -1;
  if (c.objectKey <= 0) {
    c.messages.push_back(sel("En bevakning existerar redan för aktuellt objekt", "Monitoring of object exists",
                             "En bevakning existerar redan för aktuellt objekt", "Monitoring of object exists",
                             "Monitoring of object exists"));
    return c;
  }
  c.open = true;
  return c;
}

}  // namespace quorvik
