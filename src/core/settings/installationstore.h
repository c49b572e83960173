#pragma once
// The installation settings: strings per user under the key
// "Software\Quillane\Quorvik", section "OtherSettings", each read with a
// default. The desktop program keeps them with QSettings; the command line
// and the tests use an INI file or memory.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quorvik {

inline constexpr const char* installationKey = "Software\\Quillane\\Quorvik";
inline constexpr const char* installationSection = "OtherSettings";

class InstallationStore {
 public:
  virtual ~InstallationStore() = default;
  virtual std::optional<std::string> read(const std::string& name) const = 0;
  virtual void write(const std::string& name, const std::string& value) = 0;
  // Whether the section holds any value yet (the key exists: the program
  // has run for this user before).
  virtual bool sectionExists() const = 0;

  // Typed reads with defaults: an absent value, or an integer or boolean whose
  // text is not a valid integer, gives the default; a boolean is true when its
  // integer is not 0. Booleans are written as "0"/"1".
  std::string readString(const std::string& name, const std::string& def) const;
  int readInt(const std::string& name, int def) const;
  bool readBool(const std::string& name, bool def) const;
  void writeInt(const std::string& name, int value);
  void writeBool(const std::string& name, bool value);
};

class MemoryStore : public InstallationStore {
 public:
  std::optional<std::string> read(const std::string& name) const override;
  void write(const std::string& name, const std::string& value) override;
  bool sectionExists() const override { return !values.empty(); }
  std::map<std::string, std::string> values;
};

// An INI file with the one section [OtherSettings]. Loaded when created,
// written back (atomically: a new file, then a rename) by save(). A file that
// cannot be parsed line by line keeps what it could read.
class IniStore : public InstallationStore {
 public:
  explicit IniStore(std::filesystem::path path);
  std::optional<std::string> read(const std::string& name) const override;
  void write(const std::string& name, const std::string& value) override;
  bool sectionExists() const override { return !values_.empty(); }
  // Throws std::runtime_error naming the file when it cannot be written.
  void save() const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::map<std::string, std::string> values_;
};

}  // namespace quorvik
