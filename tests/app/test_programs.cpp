// The desktop program's two executables: quorvik-gui takes only what a user
// needs (the files to open) and refuses the scripting options, which the
// driver quorvik-gui-driver carries with their outputs and exit status; both
// start through DesktopProgram, which opens the files named at start.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "analysiswindow.h"
#include "desktopprogram.h"
#include "mainwindow.h"

using namespace quorvik;
namespace fs = std::filesystem;

namespace {

// The options that drive the program from a script.
const QStringList kScriptingOptions = {"--screenshot", "--settings-screenshot", "--language",  "--reference-system",
                                       "--click",      "--print-captions",      "--quit",      "--map-shots",
                                       "--map-image",  "--boundaries",          "--manual-roads", "--laser"};

// A production file copied into `dir` (the opening may rename it).
fs::path copyFixture(const QTemporaryDir& dir) {
  const fs::path source = fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0201_MaxiXplorer_0310_20170309.hpr";
  const fs::path copy = fs::path(dir.path().toStdString()) / source.filename();
  fs::copy_file(source, copy);
  fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
  return copy;
}

struct Run {
  int status = -1;
  QString out, err;
};

}  // namespace

class ProgramsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir config_;  // the installation settings of the programs run here
  QTemporaryDir data_;
  QString object_;  // a production file, copied (the opening may rename it)

  Run run(const QString& program, const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config_.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(300000)) {
      p.kill();
      p.waitForFinished();
      return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    QVERIFY(data_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
    object_ = QString::fromStdString(copyFixture(data_).string());
  }

  void theProgramListsNoScriptingOption() {
    const Run r = run(QUORVIK_GUI_EXE, {"--help"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains("files"), qPrintable(r.out));
    QVERIFY(r.out.contains("--version"));
    for (const QString& option : kScriptingOptions) QVERIFY2(!r.out.contains(option), qPrintable(option));
  }

  void theProgramRefusesScriptingOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("picture") << QStringList{"--screenshot", "x.png"} << "Unknown option 'screenshot'.";
    QTest::newRow("settings picture") << QStringList{"--settings-screenshot", "x.png"}
                                      << "Unknown option 'settings-screenshot'.";
    QTest::newRow("map pictures") << QStringList{"--map-shots", "dir"} << "Unknown option 'map-shots'.";
    QTest::newRow("captions") << QStringList{"--print-captions"} << "Unknown option 'print-captions'.";
    QTest::newRow("quit") << QStringList{"--quit"} << "Unknown option 'quit'.";
    QTest::newRow("language") << QStringList{"--language", "2"} << "Unknown option 'language'.";
  }
  void theProgramRefusesScriptingOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, refusal);
    const Run r = run(QUORVIK_GUI_EXE, arguments);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(refusal), qPrintable(r.err));
  }

  // The file named on the program's command line is opened at start: the
  // opening keeps its folder, in full, for the open command's dialog.
  void theProgramOpensTheFilesNamedAtStart() {
    QTemporaryDir config, data;
    const fs::path copy = copyFixture(data);
    // On the very first start the program tells the user, in a box that
    // waits, that its settings documents are missing and were made. A run of
    // the driver, which records such messages instead, makes them first.
    QCOMPARE(run(QUORVIK_GUI_DRIVER_EXE, {"--quit"}).status, 0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(data.path());
    p.start(QUORVIK_GUI_EXE, {QString::fromStdString(copy.filename().string())});
    QVERIFY(p.waitForStarted());
    const QString conf = config.filePath("Quillane/Quorvik.conf");
    auto folder = [&conf] { return QSettings(conf, QSettings::IniFormat).value("OtherSettings/LastFileFolder").toString(); };
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(folder()).canonicalFilePath(), QDir(data.path()).canonicalPath(), 60000);
    QVERIFY2(QFileInfo(folder()).isAbsolute(), qPrintable(folder()));
    QCOMPARE(p.state(), QProcess::Running);  // a user's program stays open
    p.kill();
    p.waitForFinished();
  }

  void theDriverListsEveryScriptingOption() {
    const Run r = run(QUORVIK_GUI_DRIVER_EXE, {"--help"});
    QCOMPARE(r.status, 0);
    for (const QString& option : kScriptingOptions) QVERIFY2(r.out.contains(option), qPrintable(option));
  }

  // The driver's runs: what it prints, what it writes and its exit status.
  void theDriverScriptsTheProgram_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("captions") << QStringList{"--print-captions"} << 0 << "caption: Quillane Quorvik v" << "";
    QTest::newRow("captions of an opened object")
        << QStringList{"--print-captions", "FILE"} << 0 << "tab: VO86_2017-03-09" << "";
    QTest::newRow("picture that cannot be written")
        << QStringList{"--screenshot", "DIR/none/main.png"} << 1 << ""
        << "quorvik-gui-driver: cannot write";
    QTest::newRow("map pictures without an object")
        << QStringList{"--map-shots", "DIR"} << 1 << "" << "quorvik-gui-driver: no analysis window";
    QTest::newRow("a control that does not exist")
        << QStringList{"--click", "noSuchControl", "--quit"} << 0 << "" << "quorvik-gui-driver: no control noSuchControl";
  }
  void theDriverScriptsTheProgram() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    for (QString& a : arguments) {
      a.replace("DIR", dir.path());
      if (a == "FILE") a = object_;
    }
    const Run r = run(QUORVIK_GUI_DRIVER_EXE, arguments);
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.contains(out), qPrintable(r.out));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
  }

  void theDriverSavesThePictures() {
    QTemporaryDir dir;
    const QString main = dir.filePath("main.png"), settings = dir.filePath("settings.png");
    const Run r = run(QUORVIK_GUI_DRIVER_EXE, {"--screenshot", main, "--settings-screenshot", settings});
    QCOMPARE(r.status, 0);
    QVERIFY(QImage(main).width() > 0);
    QVERIFY(QImage(settings).width() > 0);
  }

  // The files named at start are opened once the event loop runs, in one
  // analysis window; none named, none opened.
  void theFilesNamedAtStartAreOpened_data() {
    QTest::addColumn<bool>("named");
    QTest::newRow("a file named") << true;
    QTest::newRow("none named") << false;
  }
  void theFilesNamedAtStartAreOpened() {
    QFETCH(bool, named);
    QTemporaryDir program, data;
    const fs::path copy = copyFixture(data);
    MemoryStore store;
    DesktopProgram desktop(store, MainWindow::Startup{fs::path(program.path().toStdString()), true});
    MainWindow& window = desktop.window();
    window.sleep = [](int) {};
    QVERIFY(window.isVisible());
    desktop.openAtStart(named ? QStringList{QString::fromStdString(copy.string())} : QStringList{});
    QCOMPARE(window.analysisWindows().size(), 0);  // not before the event loop runs
    QTest::qWait(50);
    QTRY_COMPARE(window.analysisWindows().size(), named ? 1 : 0);
    if (named) QCOMPARE(window.analysisWindows().front()->windowTitle(), QString("VO86_2017-03-09"));
    // The outside components are in place for every opening.
    QVERIFY(window.processor && window.priConverter && window.splitter);
    window.close();
  }
};

QTEST_MAIN(ProgramsTest)
#include "test_programs.moc"
