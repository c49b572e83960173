#pragma once
// The plan of a batch: which object folders below the root are analysed, in
// a fixed order, where each one's results go and with which options. The
// plan is written once and read by every task, on this machine or on the
// nodes of a scheduler, so that every task agrees on the objects and their
// numbers.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fileresult.h"

namespace quorvik::cli {

// One object of the plan.
struct PlannedObject {
  std::string name;               // its result folder below the output folder
  std::filesystem::path folder;   // the object folder, as found below the root
  std::filesystem::path outDir;   // where its results go
  std::string failure;            // why it is not analysed (its results would meet another's); empty when it is
};

// A map layer read from a file of each object folder: the analysis option
// and the pattern its file name must match.
struct LayerPattern {
  std::string option;   // --map-image, --boundaries, --manual-roads or --laser
  std::string pattern;  // a file name pattern (* and ?), matched without regard to case
};

struct BatchPlan {
  std::string version;  // the program that wrote the plan
  std::string runId;    // this run's name: a task's result counts for the run whose plan it was given
  std::filesystem::path root, out;  // absolute
  bool force = false, html = false, exportFiles = false;
  std::vector<std::string> passOn;  // options every analysis gets, file paths made absolute
  std::vector<LayerPattern> layers;
  std::vector<PlannedObject> objects;
};

// The options the analysis depends on beyond the files, as one text: the
// program, the options passed on, the pages and exports asked for and the
// layer patterns. Part of every object's fingerprint.
std::string planOptionsText(const BatchPlan& plan);

// The folders below root (root included) that hold hpr or pri files
// directly, skipping `skip` and everything under it; sorted, symbolic links
// to folders not followed.
std::vector<std::filesystem::path> findObjectFolders(const std::filesystem::path& root,
                                                     const std::filesystem::path& skip);

// The hpr and pri files directly in a folder, in name order; symbolic links left out.
std::vector<std::filesystem::path> productionFiles(const std::filesystem::path& folder);

// The fingerprint of an object folder: name, size and modification time of
// each of its hpr and pri files, one line each, in name order, after `extra`.
std::string folderFingerprint(const std::filesystem::path& folder, const std::string& extra);

// The objects below plan.root, named and given their result folders below
// plan.out; an object whose results would meet another's gets the reason
// as its failure. Empty when there is no object folder.
std::vector<PlannedObject> planObjects(const std::filesystem::path& root, const std::filesystem::path& out);

// The plan as the JSON document written to PLAN.json, and read back. A
// document that is no plan of this program gives Malformed with the reason.
std::string planJson(const BatchPlan& plan);
FileResult readPlan(const std::filesystem::path& file, BatchPlan& plan);

// A fresh run name: the time and the process, with a few random letters.
std::string newRunId();

}  // namespace quorvik::cli
