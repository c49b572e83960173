/*
 * Stores installation settings as strings in one QSettings, each name under the
 * installationSection group; writes are flushed and checked at once.
 */
#include "qsettingsstore.h"

#include "qtext.h"

#include <stdexcept>

namespace quorvik {

QSettingsStore::QSettingsStore() : settings_(QStringLiteral("Quillane"), QStringLiteral("Quorvik")) {}

QString QSettingsStore::key(const std::string& name) {
  return QString::fromLatin1(installationSection) + QLatin1Char('/') + qstr(name);
}

std::optional<std::string> QSettingsStore::read(const std::string& name) const {
  const QString k = key(name);
  // Checking contains() first lets an absent name return nullopt, while a stored empty string
  // still reads as "".
  if (!settings_.contains(k)) return std::nullopt;
  return settings_.value(k).toString().toStdString();
}

void QSettingsStore::write(const std::string& name, const std::string& value) {
  settings_.setValue(key(name), qstr(value));
  // Syncing first makes status() report whether the flush to storage failed.
  settings_.sync();
  if (settings_.status() != QSettings::NoError)
    throw std::runtime_error("cannot write the installation setting " + name);
}

bool QSettingsStore::sectionExists() const {
  // Only direct keys of the group count, not subgroups; beginGroup needs the matching endGroup
  // before returning.
  settings_.beginGroup(QString::fromLatin1(installationSection));
  const bool any = !settings_.childKeys().isEmpty();
  settings_.endGroup();
  return any;
}

}  // namespace quorvik
