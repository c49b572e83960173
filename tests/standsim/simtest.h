#pragma once
// Shared helpers of the simulator tests: a small run written into a
// temporary folder, and its files read back.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "output.h"
#include "simulate.h"

namespace standsim::test {

// Options of a small object: about `stems` harvested stems.
inline SimOptions smallRun(std::uint64_t seed, std::int64_t stems = 300) {
  SimOptions o;
  o.seed = seed;
  o.stems = stems;
  return o;
}

// A folder of its own for one test, removed at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + tag;
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    path_ = std::filesystem::temp_directory_path() / ("standsim_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A run written to disk and read back.
struct Written {
  SimResult result;
  std::vector<std::string> names;  // files written, truth.json last
  rapidjson::Document truth;
  std::map<std::string, std::string> text;  // file name -> content
};

inline void writeAndRead(const SimOptions& o, const TempDir& dir, Written* w) {
  ASSERT_EQ(validate(o), "");
  w->result = simulate(o);
  std::string error;
  w->names = writeOutput(w->result, dir.path(), false, &error);
  ASSERT_EQ(error, "");
  for (const auto& n : w->names) w->text[n] = readAll(dir.path() / n);
  w->truth.Parse(w->text["truth.json"].c_str());
  ASSERT_FALSE(w->truth.HasParseError());
}

// Element children by name.
inline std::vector<pugi::xml_node> children(const pugi::xml_node& n, const char* name) {
  std::vector<pugi::xml_node> v;
  for (auto c : n.children(name)) v.push_back(c);
  return v;
}

inline std::map<long long, const rapidjson::Value*> truthStems(const rapidjson::Document& d) {
  std::map<long long, const rapidjson::Value*> m;
  for (const auto& s : d["stems"].GetArray()) m[s["key"].GetInt64()] = &s;
  return m;
}

}  // namespace standsim::test
