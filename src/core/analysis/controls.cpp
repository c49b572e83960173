#include "analysis/controls.h"

#include <functional>
#include <map>

#include "common/numtext.h"

namespace quorvik {

namespace {

bool parseBool(std::string_view v, bool& out) {
  if (v == "true" || v == "1") return out = true, true;
  if (v == "false" || v == "0") return out = false, true;
  return false;
}

using Setter = std::function<bool(TChildControls&, std::string_view)>;

Setter textSetter(std::string TChildControls::*field) {
  return [field](TChildControls& c, std::string_view v) {
    c.*field = std::string(v);
    return true;
  };
}

Setter intSetter(int TChildControls::*field) {
  return [field](TChildControls& c, std::string_view v) {
    auto i = parseInt(v);
    if (!i || *i < INT32_MIN || *i > INT32_MAX) return false;
    c.*field = static_cast<int>(*i);
    return true;
  };
}

[[maybe_unused]] Setter boolSetter(bool TChildControls::*field) {
  return [field](TChildControls& c, std::string_view v) { return parseBool(v, c.*field); };
}

const std::map<std::string, Setter, std::less<>>& setters() {
  static const std::map<std::string, Setter, std::less<>> table = {
      {"edKvadratstorlek", textSetter(&TChildControls::edKvadratstorlek)},
      {"ComboVolEnhet", textSetter(&TChildControls::ComboVolEnhet)},
      {"lblEdStickvagsbredd", textSetter(&TChildControls::lblEdStickvagsbredd)},
      {"TrackBar2", intSetter(&TChildControls::TrackBar2)},
      // ==== stem preparation ====
      // ==== machine direction and crane positions ====
      // ==== area grid ====
  };
  return table;
}

}  // namespace

bool TChildControls::set(std::string_view name, std::string_view value, std::string& message) {
  auto it = setters().find(name);
  if (it == setters().end()) {
    message = "unknown control: " + std::string(name);
    return false;
  }
  if (!it->second(*this, value)) {
    message = "invalid value for " + std::string(name) + ": " + std::string(value);
    return false;
  }
  return true;
}

}  // namespace quorvik
