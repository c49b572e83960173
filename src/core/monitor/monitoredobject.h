#pragma once
// A monitored object: the files its analysis reads (with the age rule), and
// the main window's command that chooses a new object folder to watch.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvik {

// The ".hpr" files of an object folder, by name; with maxAgeDays set, only
// those whose age (from their modification time to now, in days with the
// fraction) is at most that number.
std::vector<std::filesystem::path> monitoredObjectFiles(const std::filesystem::path& objectFolder,
                                                        std::optional<double> maxAgeDays,
                                                        std::filesystem::file_time_type now);

struct NewObjectChoice {
  bool open = false;               // open an analysis window for the object
  long long objectKey = -1;
  std::string objectFolder;        // the last path element of the chosen folder
  std::vector<std::string> messages;  // to show, in order
};

// The main window's command for a new monitored object, after the folder
// dialog: `chosen` is empty when the dialog was cancelled; watchedKeys are
// the keys of the open monitored windows.
NewObjectChoice chooseMonitoredObject(const std::filesystem::path& monitored,
                                      const std::optional<std::filesystem::path>& chosen,
                                      const std::vector<long long>& watchedKeys);

}  // namespace quorvik
