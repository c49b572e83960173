#pragma once
// The installation settings of the desktop program: QSettings("Quillane",
// "Quorvik"), group "OtherSettings" (on Windows the registry key
// HKCU\Software\Quillane\Quorvik\OtherSettings). Values are strings.
#include <QSettings>
#include <optional>
#include <string>

#include "settings/installationstore.h"

namespace quorvik {

class QSettingsStore : public InstallationStore {
 public:
  QSettingsStore();
  std::optional<std::string> read(const std::string& name) const override;
  // Written through at once, so that nothing is lost if the program ends
  // abruptly; throws std::runtime_error when the store cannot be written.
  void write(const std::string& name, const std::string& value) override;
  bool sectionExists() const override;

 private:
  static QString key(const std::string& name);
  mutable QSettings settings_;
};

}  // namespace quorvik
