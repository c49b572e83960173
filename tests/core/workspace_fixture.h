#pragma once
// A workspace with a recording sink, settings in memory and instant waits.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "workspace/childform.h"
#include "common/language.h"
#include "language_scope.h"

namespace quorvik::testing {

struct WorkspaceFixture {
  RecordingSink sink;
  MemoryStore store;
  TSettingsForm settings;
  TWorkspaceEnv env;
  std::atomic<int> slept = 0;  // milliseconds the workspace would have waited (workers wait too)

  explicit WorkspaceFixture(int referenceSystemCode = 1) {
    settings.FormCreate(store, referenceSystemCode);
    env.sink = &sink;
    env.store = &store;
    env.settings = &settings;
    env.referenceSystemCode = referenceSystemCode;
    env.sleep = [this](int ms) { slept += ms; };
  }
  std::unique_ptr<TChildForm> workspace(TChildControls controls = {}) {
    return std::make_unique<TChildForm>(env, std::move(controls));
  }
};

// A scratch folder removed with the object.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("quorvik-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path write(const std::string& name, const std::string& content) const {
    auto p = path / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::filesystem::path copy(const std::filesystem::path& from) const {
    auto p = path / from.filename();
    std::filesystem::copy_file(from, p, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(p, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return p;
  }
};

// Points the user's configuration folder at a scratch folder for one test.
struct ConfigHome {
  TempDir dir;
  std::optional<std::string> old;
  ConfigHome() {
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) old = v;
    setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
  }
  ~ConfigHome() {
    if (old)
      setenv("XDG_CONFIG_HOME", old->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
};

inline std::filesystem::path realHpr(const std::string& name) {
  return std::filesystem::path(QUORVIK_TEST_DATA) / "hpr" / name;
}

// The messages but those of Norwegian machines' species groups, which name
// another species than their code gives (read under Swedish).
inline std::vector<std::string> withoutSpeciesGroupMessages(std::vector<std::string> messages) {
  std::erase_if(messages, [](const std::string& m) { return m.rfind("Trädslagsgruppen ", 0) == 0; });
  return messages;
}

}  // namespace quorvik::testing
