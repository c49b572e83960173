#pragma once
// What the batch's tests share: a scratch folder, the production files of a
// folder, a listing that shows whether a folder changed, and the summary
// read back.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "run_process.h"

namespace quorvik::testing::batch {

namespace fs = std::filesystem;

struct Scratch {
  fs::path path;
  Scratch() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("quorvik-batch-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

inline std::vector<std::string> hprFiles(const fs::path& folder) {
  std::vector<std::string> files;
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".hpr") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Every file below a folder with its size, time and content digest, one line each.
inline std::string treeListing(const fs::path& folder) {
  std::string text;
  std::vector<fs::path> files;
  for (auto& e : fs::recursive_directory_iterator(folder)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    text += f.lexically_relative(folder).string();
    if (fs::is_regular_file(f))
      text += " " + std::to_string(fs::file_size(f)) + " " +
              std::to_string(fs::last_write_time(f).time_since_epoch().count()) + " " +
              std::to_string(std::hash<std::string>{}(slurp(f)));
    text += "\n";
  }
  return text;
}

struct Summary {
  std::map<std::string, std::string> status, failure;
  std::map<std::string, bool> thisRun;
  std::map<std::string, double> stems;
};

inline Summary readSummary(const fs::path& out) {
  Summary s;
  rapidjson::Document d;
  const std::string text = slurp(out / "summary.json");
  d.Parse(text.c_str());
  EXPECT_TRUE(d.IsObject()) << text.substr(0, 200);
  if (!d.IsObject()) return s;
  for (const auto& o : d["objects"].GetArray()) {
    const std::string name = o["object"].GetString();
    s.status[name] = o["status"].GetString();
    s.failure[name] = o["failure"].GetString();
    s.thisRun[name] = o["thisRun"].GetBool();
    s.stems[name] = o["stems"].IsNumber() ? o["stems"].GetDouble() : -1;
  }
  return s;
}

}  // namespace quorvik::testing::batch
