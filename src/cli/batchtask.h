#pragma once
// One task of a batch: the analysis of one object of the plan into its
// result folder, as `quorvik analyse` would do it, in a process of its own.
// The user's files are never touched: they are copied into the result
// folder's `files/` and analysed there, where the stem-correction results
// stay for the next run. A task may run twice, or twice at once, for the
// same object: a lock lets one through at a time, and an object already done
// for this run is left as it is.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batchplan.h"

namespace quorvik::cli {

// The object's state kept beside its report: what its files were when it
// was analysed, which run it counts for and how that went.
struct ObjectState {
  std::string fingerprint;        // the object's files and the options, when it was analysed
  std::string sourceFingerprint;  // the object's files alone, when they were copied into files/
  std::vector<std::string> inputs;  // the files of files/ to analyse again while the sources are unchanged
  std::string runId;              // the run this state counts for
  bool thisRun = false;           // analysed by that run, not kept from an earlier one
  int exitStatus = -1;            // -1: killed by a signal
  double seconds = 0;
  std::string failure;
};

std::string stateJson(const ObjectState& s);

// What the state says became of its object: analysed, kept or failed.
std::string objectStatus(const ObjectState& s);
std::optional<ObjectState> readState(const std::filesystem::path& file);

// What became of one object.
struct TaskOutcome {
  std::string status;  // analysed, kept or failed
  std::string failure;
};

// Analyses object `index` of the plan, or keeps its results when its files
// and the options are those of its last report (unless the plan forces
// every object again), and writes its state. The analysis runs in a
// process of its own, so that its crash is this object's failure alone.
TaskOutcome runObject(const BatchPlan& plan, size_t index);

}  // namespace quorvik::cli
