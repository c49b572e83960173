#pragma once
// A monitored object: the files its analysis reads (with the age rule), and
// the main window's command that chooses a new object folder to watch.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvik {

class InstallationStore;

// The ".hpr" files of an object folder (plain files; a symbolic link is no
// part of the object), by name; with maxAgeDays set, only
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

// Starting the monitoring (the folder button, or the settings window at its
// start): the stored folder ("katalogval"), or, when the button was clicked
// and none is stored, the folder chooseFolder gives (stored then; empty:
// cancelled). A stored folder that is gone is forgotten with its message, and
// so is a last object folder ("lastObjDir") that is gone. With the program
// folder given, the choice an earlier version kept in its text files there
// is taken over first (monitor/foldermigration.h).
struct MonitorStart {
  std::string folder;                 // the folder to monitor; empty: none
  std::string objectFolder;           // the last object's folder, to open again; empty: none
  long long objectKey = -1;
  bool migrated = false;              // the folder came from the earlier version's file
  std::vector<std::string> messages;  // to show, in order
};
MonitorStart startMonitoring(InstallationStore& store, bool fromButton,
                             const std::function<std::string(const std::string& title)>& chooseFolder,
                             const std::filesystem::path& programFolder = {});

// Whether a step that runs every `minutes` minutes is due: it never ran
// (`last` empty), or `last` plus the minutes lies before `now`. `minutes` is
// the text of its edit; a text that is no positive whole number counts as
// defaultMinutes, so that a mistyped interval never stops the monitoring.
bool intervalDue(const std::string& minutes, int defaultMinutes,
                 const std::optional<std::chrono::system_clock::time_point>& last,
                 std::chrono::system_clock::time_point now);

// Forgetting the monitored folder, after the question (confirm gets its
// text); true when forgotten. The messages to show are added to `messages`.
bool forgetMonitoredFolder(InstallationStore& store, const std::function<bool(const std::string& question)>& confirm,
                           std::vector<std::string>& messages);

}  // namespace quorvik
