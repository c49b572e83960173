#pragma once
// Text and path conversions between the core (UTF-8 std::string,
// std::filesystem::path) and Qt (QString).
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/language.h"

namespace quorvik {

inline QString qstr(const std::string& s) { return QString::fromStdString(s); }

// The language selector's choice as a QString.
inline QString qsel(std::string_view sv, std::string_view en, std::string_view no, std::string_view lv,
                    std::string_view fi) {
  return QString::fromStdString(sel(sv, en, no, lv, fi));
}

inline std::filesystem::path toPath(const QString& s) {
#ifdef _WIN32
  return std::filesystem::path(s.toStdWString());
#else
  return std::filesystem::path(s.toStdString());
#endif
}

inline QString fromPath(const std::filesystem::path& p) {
#ifdef _WIN32
  return QString::fromStdWString(p.wstring());
#else
  return QString::fromStdString(p.string());
#endif
}

// The core separates lines of a message with "\r" (as the message boxes of
// the original platform did); Qt widgets break lines at "\n".
inline QString displayText(const std::string& s) {
  QString t = qstr(s);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

}  // namespace quorvik
