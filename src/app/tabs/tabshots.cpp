// Pictures of the analysis window's tabs for the documentation: opens the
// given production files (and inventory files) in an analysis window, in
// the chosen language, and saves every tab, and every sheet of a tab that
// has sheets, as OUT/tab_<name>_<lang>.png.
//
//   quorvik-tabshots --out DIR --lang sv|en [--size WxH] FILE.hpr... [FILE.inv...]
//
// The object log and the messages are saved as tab_log_<lang>.png and
// tab_messages_<lang>.png.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <map>

#include "analysistabs.h"
#include "analysiswindow.h"
#include "common/language.h"
#include "common/messagesink.h"
#include "platform/stemcorrection.h"
#include "qtext.h"
#include "qttranslations.h"
#include "settings/installationstore.h"
#include "settings/settingsform.h"
#include "tabcommon.h"

using namespace quorvik;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  QString out = QStringLiteral("."), lang = QStringLiteral("sv"), size = QStringLiteral("1400x900");
  std::vector<std::filesystem::path> hpr, inv;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--out") && i + 1 < args.size())
      out = args[++i];
    else if (args[i] == QLatin1String("--lang") && i + 1 < args.size())
      lang = args[++i];
    else if (args[i] == QLatin1String("--size") && i + 1 < args.size())
      size = args[++i];
    else if (args[i].endsWith(QLatin1String(".inv")))
      inv.push_back(toPath(args[i]));
    else
      hpr.push_back(toPath(args[i]));
  }
  const std::map<QString, int> codes = {{"sv", 1}, {"en", 2}, {"no", 3}, {"lv", 4}, {"fi", 5}};
  if (!codes.count(lang) || hpr.empty()) {
    std::fprintf(stderr, "usage: quorvik-tabshots --out DIR --lang sv|en|no|lv|fi FILE.hpr... [FILE.inv...]\n");
    return 2;
  }
  setLanguageCode(codes.at(lang));
  installQtTranslations(codes.at(lang));

  RecordingSink sink;
  MemoryStore store;
  TSettingsForm settings;
  settings.FormCreate(store, 1);
  KestromProcessor processor;
  TWorkspaceEnv env;
  env.sink = &sink;
  env.store = &store;
  env.settings = &settings;
  env.processor = &processor;
  env.programFolder = toPath(QCoreApplication::applicationDirPath());
  AnalysisWindow window(env);
  const QStringList wh = size.split(QLatin1Char('x'));
  window.resize(wh.value(0).toInt() > 0 ? wh.value(0).toInt() : 1400, wh.value(1).toInt() > 0 ? wh.value(1).toInt() : 900);
  window.show();
  window.openFiles(hpr);
  TChildForm& w = window.workspace();
  if (!inv.empty()) w.btnImportInvClick(inv);
  // The strip road tab with its settings unlocked, the exports written.
  w.LblEdLasUppTathetKeyUp("7319");
  // A machine point and a stem half way through the object.
  w.TrackBar3Change(w.controls.TrackBar3Max / 2);
  w.UpDown2Click(static_cast<int>(w.stems.size()) / 2);
  window.refresh();

  // The short name of each tab's picture, by the tab's object name.
  const std::map<QString, QString> names = {
      {"TabMaskinriktning", "machinedirection"}, {"TabStickvagar", "striproads"}, {"TabUppfoljning", "followup"},
      {"TabBerakningsytor", "calcareas"},        {"TabExport", "export"},         {"TabTextExport", "textexports"}};
  int status = 0;
  QTimer::singleShot(0, &window, [&] {
    auto save = [&](const QString& name) {
      QCoreApplication::processEvents();
      const QString file = out + QStringLiteral("/tab_%1_%2.png").arg(name, lang);
      if (!window.grab().save(file)) {
        std::fprintf(stderr, "quorvik-tabshots: cannot write %s\n", file.toLocal8Bit().constData());
        status = 1;
      }
    };
    QTabWidget* tabs = window.pages();
    for (AnalysisTab* tab : analysisTabs(tabs)) {
      const auto name = names.find(tab->objectName());
      if (name == names.end()) continue;
      tabs->setCurrentWidget(tab);
      if (name->second == QLatin1String("export"))
        if (auto* b = tab->findChild<QPushButton*>(QStringLiteral("BitBtnExporteraForestand"))) b->click();
      // A tab with sheets: one picture per sheet, the first under the tab's own name.
      auto* sheets = tab->findChild<QTabWidget*>();
      const int count = sheets ? sheets->count() : 1;
      for (int s = 0; s < count; ++s) {
        if (sheets) sheets->setCurrentIndex(s);
        save(s == 0 ? name->second : name->second + QString::number(s + 1));
      }
    }
    for (const auto& [objectName, name] : {std::pair{"Memo1", "log"}, std::pair{"messages", "messages"}})
      if (auto* page = tabs->findChild<QWidget*>(QString::fromLatin1(objectName))) {
        tabs->setCurrentWidget(page);
        save(QString::fromLatin1(name));
      }
    QCoreApplication::exit(status);
  });
  return QApplication::exec();
}
