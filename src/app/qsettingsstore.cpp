#include "qsettingsstore.h"

#include "qtext.h"

namespace quorvik {

QSettingsStore::QSettingsStore() : settings_(QStringLiteral("Quillane"), QStringLiteral("Quorvik")) {}

QString QSettingsStore::key(const std::string& name) {
  return QString::fromLatin1(installationSection) + QLatin1Char('/') + qstr(name);
}

std::optional<std::string> QSettingsStore::read(const std::string& name) const {
  const QString k = key(name);
  if (!settings_.contains(k)) return std::nullopt;
  return settings_.value(k).toString().toStdString();
}

void QSettingsStore::write(const std::string& name, const std::string& value) {
  settings_.setValue(key(name), qstr(value));
  settings_.sync();
}

}  // namespace quorvik
