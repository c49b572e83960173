/*
 * Typed settings access on top of two virtual calls, read and write. MemoryStore keeps the values
 * in a map. IniStore reads its file once at construction, and writes change only its map until
 * save() replaces the whole file through a temporary file and a rename.
 */
#include "settings/installationstore.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/numtext.h"

namespace quorvik {

std::string InstallationStore::readString(const std::string& name, const std::string& def) const {
  auto v = read(name);
  return v ? *v : def;
}

// The parsed value must fit in 32 bits; a value outside that range gives def, not a wrapped
// number.
int InstallationStore::readInt(const std::string& name, int def) const {
  auto v = read(name);
  if (!v) return def;
  auto i = parseInt(*v);
  if (!i || *i < INT32_MIN || *i > INT32_MAX) return def;
  return static_cast<int>(*i);
}

// Any nonzero integer, for example "2" or "-1", reads as true. Text that parseInt rejects gives
// def.
bool InstallationStore::readBool(const std::string& name, bool def) const {
  auto v = read(name);
  if (!v) return def;
  auto i = parseInt(*v);
  if (!i) return def;
  return *i != 0;
}

void InstallationStore::writeInt(const std::string& name, int value) { write(name, std::to_string(value)); }

void InstallationStore::writeBool(const std::string& name, bool value) { write(name, value ? "1" : "0"); }

std::optional<std::string> MemoryStore::read(const std::string& name) const {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

void MemoryStore::write(const std::string& name, const std::string& value) { values[name] = value; }

// A missing or unreadable file leaves the store empty. Only keys under [OtherSettings] are kept,
// and section headers must match exactly after trimming. A value is everything after the first
// '='. When a key appears twice, the later line wins.
IniStore::IniStore(std::filesystem::path path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    std::string_view l = trim(line);
    if (l.empty() || l.front() == ';' || l.front() == '#') continue;
    if (l.front() == '[') {
      inSection = (l == std::string("[") + installationSection + "]");
      continue;
    }
    auto eq = l.find('=');
    if (!inSection || eq == std::string_view::npos) continue;
    values_[std::string(trim(l.substr(0, eq)))] = std::string(trim(l.substr(eq + 1)));
  }
}

std::optional<std::string> IniStore::read(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void IniStore::write(const std::string& name, const std::string& value) { values_[name] = value; }

// Only the one section is written, with keys in map order; comments and other sections of the
// loaded file are dropped. The inner scope closes the temporary stream before the rename. If the
// rename fails, the temporary file is removed and an exception is thrown.
void IniStore::save() const {
  std::ostringstream out;
  out << "[" << installationSection << "]\n";
  for (const auto& [k, v] : values_) out << k << "=" << v << "\n";
  auto tmp = path_;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + tmp.string());
    f << out.str();
    if (!f.flush()) throw std::runtime_error("cannot write " + tmp.string());
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path_, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw std::runtime_error("cannot write " + path_.string());
  }
}

}  // namespace quorvik
