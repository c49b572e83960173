// The monitored folder in the desktop program: the settings window's folder
// group starts and forgets the monitoring, the timer's tick files new files
// and opens or refreshes the object's window, the new-object command.
#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "analysiswindow.h"
#include "common/language.h"
#include "mainwindow.h"
#include "monitor/monitoredfolder.h"
#include "qtmessagesink.h"
#include "settings/installationstore.h"
#include "settingswindow.h"

using namespace quorvik;
namespace fs = std::filesystem;

namespace {

const fs::path fixture = fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0201_MaxiXplorer_0310_20170309.hpr";

// A production file delivered into the folder an hour ago (fully written).
fs::path deliver(const fs::path& folder, const std::string& name) {
  const fs::path p = folder / name;
  fs::copy_file(fixture, p);
  fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
  return p;
}

template <typename T>
T* child(const QObject* parent, const char* name) {
  T* c = parent->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no child %s", name);
  return c;
}

const std::vector<std::string>& messages(MainWindow& w) { return w.messageSink().recorded.messages; }

bool said(MainWindow& w, const std::string& text) {
  for (const auto& m : messages(w))
    if (m.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

class MonitorAppTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir settingsDir_;

 private slots:
  void initTestCase() {
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    setLanguageCode(langSwedish);
  }

  void aChosenFolderIsMonitoredAndEachTickFilesAndOpensTheObject() {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    MemoryStore store;
    MainWindow window(store, {{}, true});
    window.sleep = [](int) {};
    QVERIFY(!window.monitoredFolder());
    QVERIFY(!child<QAction>(&window, "Action1")->isVisible());
    window.chooseMonitoredFolder = [&](const QString&, const QString&) { return dir.path(); };
    SettingsWindow* settings = window.settingsWindow();
    child<QPushButton>(settings, "btnMarkeraMapp")->click();

    QVERIFY(window.monitoredFolder());
    QVERIFY(window.monitorTimer()->isActive());
    QCOMPARE(window.monitorTimer()->interval(), 10000);
    QCOMPARE(store.values["katalogval"], folder.string());
    QCOMPARE(child<QLineEdit>(settings, "edMappnamn")->text(), dir.path());
    QVERIFY(!child<QPushButton>(settings, "btnMarkeraMapp")->isEnabled());
    QVERIFY(child<QPushButton>(settings, "btnOppnaMapp")->isEnabled());
    QVERIFY(child<QPushButton>(settings, "bttnDeleteFolderSelection")->isEnabled());
    QVERIFY(child<QAction>(&window, "Action1")->isVisible());

    // The tick files the delivery and opens its object's window.
    deliver(folder, "a.hpr");
    window.monitorTimerTick();
    QVERIFY(!fs::exists(folder / "a.hpr"));
    QCOMPARE(window.analysisWindows().size(), 1);
    const std::string object = store.values["lastObjDir"];
    QVERIFY(fs::exists(folder / object / "a.hpr"));
    QCOMPARE(window.mainForm().monitoredObjects.size(), std::size_t{1});
    QVERIFY(window.monitorTimer()->isActive());  // running again after the tick
    const std::size_t stems = window.analysisWindows().front()->workspace().stems.size();
    QVERIFY(stems > 0);

    // A later file of the same object is read into the open window.
    deliver(folder, "b.hpr");
    window.monitorTimerTick();
    QCOMPARE(window.analysisWindows().size(), 1);
    QVERIFY(fs::exists(folder / object / "b.hpr"));
    const auto& read = window.analysisWindows().front()->workspace().readFiles;
    QVERIFY(std::find(read.begin(), read.end(), folder / object / "b.hpr") != read.end());

    // "Utför nu" catalogues at once; with nothing new nothing changes.
    child<QPushButton>(settings, "btnKatalogisera")->click();
    QCOMPARE(window.analysisWindows().size(), 1);

    // The new-object command: cancelled, the monitored folder itself, the object watched already.
    struct Case {
      QString chosen;
      std::vector<std::string> said;
    } cases[] = {
        {QString(), {"Inget objekt valt att bevakas"}},
        {dir.path(), {"En undermapp måste väljas!", "En bevakning existerar redan för aktuellt objekt"}},
        {QString::fromStdString((folder / object).string()), {"En bevakning existerar redan för aktuellt objekt"}},
    };
    for (const auto& c : cases) {
      window.messageSink().recorded.messages.clear();
      QString start;
      window.chooseMonitoredFolder = [&](const QString&, const QString& from) {
        start = from;
        return c.chosen;
      };
      child<QAction>(&window, "Action1")->trigger();
      QCOMPARE(start, dir.path());
      QCOMPARE(messages(window), c.said);
      QCOMPARE(window.analysisWindows().size(), 1);
    }

    // A second program on the same folder is kept out while this one monitors it.
    {
      MainWindow second(store, {{}, true});
      QVERIFY(!second.monitoredFolder());
      QVERIFY(said(second, "Katalogen bevakas redan av ett annat program"));
    }

    // Forgetting the folder asks first; monitoring runs on until the restart.
    window.messageSink().recorded.answers = {Button::No, Button::Yes};
    child<QPushButton>(settings, "bttnDeleteFolderSelection")->click();
    QCOMPARE(store.values["katalogval"], folder.string());
    child<QPushButton>(settings, "bttnDeleteFolderSelection")->click();
    QCOMPARE(store.values["katalogval"], std::string());
    QVERIFY(said(window, "Starta om Quorvik!"));
    QVERIFY(child<QPushButton>(settings, "btnMarkeraMapp")->isEnabled());
    QVERIFY(!child<QPushButton>(settings, "bttnDeleteFolderSelection")->isEnabled());
    QVERIFY(child<QLineEdit>(settings, "edMappnamn")->text().isEmpty());
    QVERIFY(window.monitorTimer()->isActive());
  }

  void aStoredFolderIsMonitoredAtStartAndAGoneOneIsForgotten() {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    fs::create_directory(folder / "VO86_2017-03-09_1");
    deliver(folder / "VO86_2017-03-09_1", "a.hpr");
    MemoryStore store;
    store.write("katalogval", folder.string());
    store.write("lastObjDir", "VO86_2017-03-09_1");
    {
      MainWindow window(store, {{}, true});
      window.sleep = [](int) {};
      QVERIFY(window.monitoredFolder());
      QCOMPARE(window.analysisWindows().size(), 1);  // the last object opened again
      QCOMPARE(window.mainForm().monitoredObjects.size(), std::size_t{1});
    }
    store.write("katalogval", (folder / "gone").string());
    MainWindow window(store, {{}, true});
    QVERIFY(!window.monitoredFolder());
    QVERIFY(said(window, "Vald katalog finns inte kvar på sin sökväg."));
    QCOMPARE(store.values["katalogval"], std::string());
    QVERIFY(child<QPushButton>(window.settingsWindow(), "btnMarkeraMapp")->isEnabled());
    QVERIFY(!child<QPushButton>(window.settingsWindow(), "btnOppnaMapp")->isEnabled());
  }

  // The hidden cataloguing and analysis groups drive the timer's tick, the
  // mail group can never be used.
  void theHiddenGroupsDriveTheTickAndTheMailGroupIsDead() {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    MemoryStore store;
    MainWindow window(store, {{}, true});
    window.sleep = [](int) {};
    SettingsWindow* settings = window.settingsWindow();
    for (const char* name : {"gbKatalog", "gbAnalys", "gbSkicka"})
      QVERIFY2(!child<QGroupBox>(settings, name)->isVisibleTo(settings), name);
    QVERIFY(!child<QGroupBox>(settings, "gbSkicka")->isEnabled());
    QVERIFY(child<QRadioButton>(settings, "rbSkickaInte")->isChecked());
    QVERIFY(!child<QRadioButton>(settings, "rbSkickaObjektsslut")->isEnabled());
    QVERIFY(!child<QListWidget>(settings, "clbAllaObjekt")->isEnabled());
    QVERIFY(child<QRadioButton>(settings, "rbKatalogAuto")->isChecked());
    QVERIFY(child<QRadioButton>(settings, "rbAnalysEfter")->isChecked());
    QCOMPARE(child<QLineEdit>(settings, "edKatalogIntervall")->text(), QStringLiteral("5"));
    QCOMPARE(child<QLineEdit>(settings, "edAnalysIntervall")->text(), QStringLiteral("10"));

    // A double-click on a cataloguing choice sets "Utför nu", a click on an
    // analysis choice "Uppdatera nu".
    auto doubleClick = [](QWidget* w) {
      QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(w, &press);
    };
    auto* btnKatalogisera = child<QPushButton>(settings, "btnKatalogisera");
    auto* btnUppdAnalys = child<QPushButton>(settings, "btnUppdAnalys");
    doubleClick(child<QRadioButton>(settings, "rbKatalogAuto"));
    QVERIFY(!btnKatalogisera->isEnabled());
    doubleClick(child<QRadioButton>(settings, "rbKatalogIntervall"));
    QVERIFY(btnKatalogisera->isEnabled());
    child<QRadioButton>(settings, "rbIngenAnalys")->click();
    QVERIFY(!btnUppdAnalys->isEnabled());
    QCOMPARE(window.settingsForm().rbAnalys, TSettingsForm::TAnalysChoice::None);

    // Monitoring with the defaults: the first file opens its object's window.
    window.chooseMonitoredFolder = [&](const QString&, const QString&) { return dir.path(); };
    child<QPushButton>(settings, "btnMarkeraMapp")->click();
    QVERIFY(window.monitoredFolder());
    deliver(folder, "a.hpr");
    window.monitorTimerTick();
    QCOMPARE(window.analysisWindows().size(), 1);
    const auto& read = window.analysisWindows().front()->workspace().readFiles;
    const std::string object = store.values["lastObjDir"];
    auto wasRead = [&](const char* name) { return std::find(read.begin(), read.end(), folder / object / name) != read.end(); };

    // Refreshing every 10 minutes: a new file waits in the window's list
    // until "Uppdatera nu".
    child<QRadioButton>(settings, "rbAnalysIntervall")->click();
    QVERIFY(btnUppdAnalys->isEnabled());
    btnUppdAnalys->click();  // refreshed just now
    deliver(folder, "b.hpr");
    window.monitorTimerTick();
    QVERIFY(fs::exists(folder / object / "b.hpr"));
    QVERIFY(!wasRead("b.hpr"));
    btnUppdAnalys->click();
    QVERIFY(wasRead("b.hpr"));

    // Cataloguing every 5 minutes: a tick right after one leaves the new
    // file; "Utför nu" catalogues at once.
    child<QRadioButton>(settings, "rbKatalogIntervall")->click();
    QVERIFY(!window.settingsForm().rbKatalogAuto);
    deliver(folder, "c.hpr");
    window.monitorTimerTick();
    QVERIFY(fs::exists(folder / "c.hpr"));
    btnKatalogisera->click();
    QVERIFY(!fs::exists(folder / "c.hpr"));
    QVERIFY(fs::exists(folder / object / "c.hpr"));
    QVERIFY(window.monitorTimer()->isActive());
  }
};

QTEST_MAIN(MonitorAppTest)
#include "test_monitor_app.moc"
