// The opening of an object: its production files processed (the stem
// correction, the pri conversion, the cutting of aggregated files), loaded
// with a retry, read side by side or one after the other in the opening's
// order, and presented; and the opening of a monitored object.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "common/language.h"
#include "common/numtext.h"
#include "harvest/sortfolder.h"
#include "workspace/childform.h"
#include "workspace/documentloading.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

bool hasExtension(const fs::path& p, std::string_view ext) {
  return upper(p.extension().string()) == upper(ext);
}

// An hpr file the processor has not processed yet (by its name).
bool toBeProcessed(const fs::path& file) {
  return hasExtension(file, ".hpr") && file.filename().string().find("Kestrom") == std::string::npos;
}

// Whether the entries name different files: the same file listed
// twice, or under a second name, is processed once and then found renamed,
// which only processing one file after the other tells the same way.
bool distinctFiles(const std::vector<fs::path>& files) {
  std::vector<std::pair<std::uintmax_t, std::uintmax_t>> ids;
  std::vector<fs::path> names;
  for (const fs::path& file : files) {
    std::error_code ec;
    names.push_back(fs::absolute(file, ec).lexically_normal());
    struct stat st{};
    if (::stat(file.c_str(), &st) == 0) ids.emplace_back(st.st_dev, st.st_ino);
  }
  std::sort(ids.begin(), ids.end());
  std::sort(names.begin(), names.end());
  return std::adjacent_find(ids.begin(), ids.end()) == ids.end() &&
         std::adjacent_find(names.begin(), names.end()) == names.end();
}

std::string joined(const std::vector<std::string>& parts, const char* sep) {
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) s += sep;
    s += parts[i];
  }
  return s;
}

int percentOf(size_t index, size_t count) { return count ? static_cast<int>(index * 100 / count) : 0; }

}  // namespace

bool TChildForm::loadWithRetry(const fs::path& path, HprDocument& doc) {
  if (loadHprDocument(path, doc)) return true;
  return loadAgain(path, doc);
}

bool TChildForm::loadAgain(const fs::path& path, HprDocument& doc) {
  sleepFor(1000);
  const FileResult loaded = loadHprDocument(path, doc);
  if (loaded) return true;
  unreadFiles.push_back(path.string() + ": " + loaded.reason);
  showMessage("Parsing of hpr went completely to hell! \r" + path.string());
  return false;
}

bool TChildForm::readDocument(const HprDocument& doc, const fs::path& path) {
  if (!doc.hasStem() || doc.washed()) {
    if (!doc.hasStem()) unreadFiles.push_back(path.string() + ": no stems");
    return true;
  }
  logLine("");
  logLine(path.filename().string() + ":");
  // ReadHpr and ReadStems are guarded apart: a failure of one does not stop the other.
  try {
    ReadHpr(doc);
  } catch (const std::exception&) {
    showMessage("Error at: Procedure ReadHpr");
  }
  noteGnssFile(path);
  try {
    ReadStems(doc);
  } catch (const std::exception&) {
    showMessage("Error at: Procedure ReadStems");
  }
  return !DistanceError;
}

bool TChildForm::readLoaded(const HprDocument& doc, const fs::path& file) {
  const bool read = doc.hasStem() && !doc.washed();
  if (!readDocument(doc, file)) return false;
  if (read) {
    hprList.push_back(file);
    readFiles.push_back(file);
  }
  if (doc.washed()) showMessage("Error file has been washed (vasked): \r" + file.string());
  return true;
}

// Renames a processed "x.hpr" to "x_Kestrom.hpr"; false when the name is taken
// or the rename fails (the file then stays under its old name).
static bool renameToKestrom(fs::path& file) {
  fs::path target = file;
  target.replace_extension();
  target += "_Kestrom.hpr";
  std::error_code ec;
  if (fs::exists(target, ec)) return false;  // never overwrite another document
  fs::rename(file, target, ec);
  if (ec) return false;
  file = target;
  return true;
}

fs::path TChildForm::processorSettingsPath() const {
  // Without a program folder the processor uses its defaults and writes no
  // parameters file: never one in whatever the current folder is.
  return env_.programFolder.empty() ? fs::path() : env_.programFolder / stemCorrectionSettingsFile;
}

bool TChildForm::processOne(fs::path& file) {
  return finishProcessing(file, env_.processor->ProcessFile(processorSettingsPath(), file));
}

bool TChildForm::finishProcessing(fs::path& file, const ProcessResult& processed, bool waited) {
  if (!processed) {
    // The file is read as it is; the message says why it got no results.
    showMessage("Error HPRProcessor.ProcessFile!\r" + processed.message);
    unprocessedFiles.push_back(file.string() + ": " + processed.message);
    return false;
  }
  if (!waited) sleepFor(20);
  if (!renameToKestrom(file)) {
    showMessage("Could not rename file to *Kestrom.hpr!");
    return false;
  }
  return true;
}

std::vector<fs::path> TChildForm::processWithKestrom(const std::vector<fs::path>& files) {
  std::vector<fs::path> out = files;
  if (!env_.processor) return out;
  env_.sink->setSplashText(sel("Bearbetar hpr-fil(er) med Kestrom", "Hpr-files processed with Kestrom.",
                               "Bearbetar hpr-fil(er) med Kestrom", "", "F"));
  for (size_t i = 0; i < out.size(); ++i) {
    if (!toBeProcessed(out[i])) continue;
    env_.sink->setProgress(percentOf(i, out.size()));
    processOne(out[i]);
  }
  return out;
}

void TChildForm::OpenFiles(const std::vector<fs::path>& selected) {
  MessageSink& sink = *env_.sink;
  std::vector<fs::path> files = selected;
  if (files.empty()) return;
  // An object with a folder reloads its remembered map image first.
  LoadMapImage({});

  // 1. Splash text.
  if (hasExtension(files.front(), ".pri"))
    sink.setSplashText(sel("Konverterar pri-filer,\nläser in hpr-fil(er) och uppdaterar analyser",
                           "Converted pri-fiels\nparsing hpr and updating analysis",
                           "Konverterar pri-filer,\nläser in hpr-fil(er) och uppdaterar analyser", "", "F"));
  else
    sink.setSplashText(sel("Läser in hpr-fil(er) och uppdaterar analyser", "Hpr-files are processed, updating analysis.",
                           "Läser in hpr-fil(er) och uppdaterar analyser", "", "F"));
  sink.showSplash();

  // 2. A very large file may abandon the opening.
  for (const auto& f : files) {
    std::error_code ec;
    auto size = fs::file_size(f, ec);
    FileSize = ec ? 0 : static_cast<std::int64_t>(size);
    FileSizeMb = static_cast<float>(FileSize) / 1000000.0f;
    if (FileSizeMb > 60 && env_.referenceSystemCode != 3) {
      Button b = sink.ask(sel("Mycket stor fil (>60 Mb). Avbryt?", "Very large file (>60Mb). Abort?",
                              "Mycket stor fil (>60 Mb). Avbryt?", "", "F"),
                          {Button::OK, Button::Cancel});
      if (b == Button::OK) {
        sink.hideProgress();
        sink.hideSplash();
        return;
      }
    }
  }

  // 3. Aggregated files are cut into chunks.
  if (env_.settings->chbxAggregatedFile && env_.splitter &&
      files.front().filename().string().find("Quorvik_") == std::string::npos)
    files = env_.splitter->Split(files, 4000);

  // 4. The stem-correction processor rewrites each hpr file, and 5. every
  // file is read; side by side when the processor and the files allow it.
  const unsigned threads = readingThreads(env_.readingThreads);
  if (sideBySide(files, threads)) {
    if (!processAndReadSideBySide(files, threads)) return;
  } else {
    files = processWithKestrom(files);
    if (!readInOrder(files, threads)) return;
  }

  // 6. Caption.
  texts.Caption = "VO" + joined(voStrList, "-") + "_" + datumStr;

  // 7. Presentation.
  if (!hprList.empty()) {
    setVolEnhetStr();
    try {
      PresentHpr();
    } catch (const std::exception&) {
      showMessage("Error in PresentHpr");
    }
  }
  sink.hideProgress();
  sink.hideSplash();
  reloadRememberedLayers();
}

bool TChildForm::sideBySide(const std::vector<fs::path>& files, unsigned threads) const {
  if (threads < 2 || files.size() < 2 || !env_.processor || !env_.processor->concurrent()) return false;
  // A pri file is converted when its turn comes, and the conversion writes an hpr file.
  if (std::any_of(files.begin(), files.end(), [](const fs::path& f) { return hasExtension(f, ".pri"); })) return false;
  return distinctFiles(files);
}

bool TChildForm::processAndReadSideBySide(std::vector<fs::path>& files, unsigned threads) {
  MessageSink& sink = *env_.sink;
  sink.setSplashText(sel("Bearbetar hpr-fil(er) med Kestrom", "Hpr-files processed with Kestrom.",
                         "Bearbetar hpr-fil(er) med Kestrom", "", "F"));
  // Each worker processes a file and loads it at once, from the bytes the
  // processor wrote (or from the name it was processed under): the loaded
  // document does not depend on the renaming, and the file is not read twice.
  const std::vector<fs::path> sources = files;
  std::vector<bool> process(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    process[i] = toBeProcessed(files[i]);
  const fs::path settingsPath = processorSettingsPath();
  StemCorrectionProcessor& processor = *env_.processor;
  struct Prepared {
    std::optional<ProcessResult> processed;
    LoadedDocument loaded;
  };
  // The wait after a processed file is waited on the worker too, before the
  // file is renamed as always, while the opening thread reads.
  OrderedWork<Prepared> work(files.size(), threads, threads, [&](size_t i) {
    Prepared p;
    DocumentBytes kept;
    if (process[i]) {
      p.processed = processor.ProcessKeeping(settingsPath, sources[i], kept);
      if (*p.processed) sleepFor(20);
    }
    p.loaded = loadDocument(sources[i], threads, std::move(kept));
    return p;
  });

  // The processing of every file is told before anything the reading says,
  // as when all files are processed first: the reading's messages wait.
  struct Hold {
    TChildForm& form;
    explicit Hold(TChildForm& f) : form(f) { form.heldMessages_.emplace(); }
    // Let out in order, also when the reading ends by an exception.
    ~Hold() {
      const std::vector<std::string> held = std::move(*form.heldMessages_);
      form.heldMessages_.reset();
      for (const std::string& text : held) {
        try {
          form.showMessage(text);
        } catch (...) {
        }
      }
    }
  };
  std::optional<Hold> hold(std::in_place, *this);
  bool stopped = false;
  for (size_t i = 0; i < files.size(); ++i) {
    Prepared p = work.take(i);
    if (p.processed) {
      sink.setProgress(percentOf(i, files.size()));
      std::optional<std::vector<std::string>> held = std::exchange(heldMessages_, std::nullopt);
      finishProcessing(files[i], *p.processed, true);
      heldMessages_ = std::move(held);
    }
    if (stopped) continue;  // the rest is still processed and renamed, and not read
    if (i + 1 == files.size()) calcRemaining = true;
    if (!p.loaded.result && !loadAgain(files[i], *p.loaded.doc)) continue;
    if (!readLoaded(*p.loaded.doc, files[i])) stopped = true;
  }
  hold.reset();
  if (stopped) {
    sink.hideProgress();
    sink.hideSplash();
    return false;
  }
  return true;
}

bool TChildForm::readInOrder(const std::vector<fs::path>& files, unsigned threads) {
  MessageSink& sink = *env_.sink;

  // 5. Read every file.
  sink.setSplashText(sel("Läser in hpr-fil(er) och uppdaterar analyser", "Hpr-files are processed, updating analysis.",
                         "Läser in hpr-fil(er) och uppdaterar analyser", "", "F"));
  sink.setProgress(0);
  // Documents are loaded ahead on other threads while one is read. A pri
  // file is converted when its turn comes, and the conversion writes an hpr
  // file: an object with pri files is loaded one file after the other.
  const bool loadAhead =
      std::none_of(files.begin(), files.end(), [](const fs::path& f) { return hasExtension(f, ".pri"); });
  DocumentLoader loader(loadAhead ? files : std::vector<fs::path>{}, threads);
  for (size_t i = 0; i < files.size(); ++i) {
    sink.setProgress(percentOf(i, files.size()));
    if (i + 1 == files.size()) calcRemaining = true;
    fs::path file = files[i];
    if (loadAhead) {
      LoadedDocument loaded = loader.take(i);
      if (!loaded.result && !loadAgain(file, *loaded.doc)) continue;
      if (!readLoaded(*loaded.doc, file)) {
        sink.hideProgress();
        sink.hideSplash();
        return false;
      }
      continue;
    }
    if (hasExtension(file, ".pri")) {
      if (!env_.priConverter) {
        unreadFiles.push_back(file.string() + ": no pri converter");
        continue;
      }
      fs::path hpr;
      if (const FileResult converted = convertPriForOpening(*env_.priConverter, file, hpr); !converted) {
        unreadFiles.push_back(file.string() + ": " + converted.reason);
        showMessage(converted.reason);
        continue;
      }
      file = hpr;
      if (env_.processor && file.filename().string().find("Kestrom") == std::string::npos) processOne(file);
    }
    HprDocument doc;
    if (!loadWithRetry(file, doc)) continue;
    if (!readLoaded(doc, file)) {
      sink.hideProgress();
      sink.hideSplash();
      return false;
    }
  }
  return true;
}

void TChildForm::reloadRememberedLayers() {
  if (layerFolder.empty() || DistanceError || stems.empty()) return;
  LoadBoundaries({});
  LoadLaserData({});
}

void TChildForm::OpenMonitored(const fs::path& root, const std::string& object) {
  texts.Caption = object;
  // The object's folder name comes from outside: it must name one folder below root.
  if (object.empty() || object == "." || object == ".." || object.find('/') != std::string::npos ||
      object.find('\\') != std::string::npos)
    return;
  fs::path folder = root / object;
  layerFolder = folder;
  LoadMapImage({});
  std::error_code ec;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Plain files only: a link in the object's folder is no part of the object.
    if (it->is_symlink(ec) || !it->is_regular_file(ec) || !hasExtension(it->path(), ".hpr")) continue;
    if (env_.settings->CBIgnoreraEfter) {
      auto days = parseInt(env_.settings->LblEdIgnoreraEfter).value_or(30);
      auto written = it->last_write_time(ec);
      if (!ec) {
        auto age = fs::file_time_type::clock::now() - written;
        double ageDays = std::chrono::duration<double, std::ratio<86400>>(age).count();
        if (ageDays > static_cast<double>(days)) continue;
      }
    }
    found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  hprList.insert(hprList.end(), found.begin(), found.end());
  ReadFiles();
  reloadRememberedLayers();
}

void TChildForm::ReadFiles() {
  MessageSink& sink = *env_.sink;
  sink.setSplashText(sel("Läser in hpr-fil(er) och uppdaterar analyser", "Processing hpr-files and uppdating analysis",
                         "Läser in hpr-fil(er) och uppdaterar analyser", "", "F"));
  sink.showSplash();
  bool lastWashed = false;
  DocumentLoader loader(hprList, readingThreads(env_.readingThreads));
  for (size_t i = 0; i < hprList.size(); ++i) {
    sink.setProgress(percentOf(i, hprList.size()));
    LoadedDocument loaded = loader.take(i);
    const HprDocument& doc = *loaded.doc;
    if (!loaded.result) {
      unreadFiles.push_back(hprList[i].string() + ": " + loaded.result.reason);
      showMessage("Parsing of hpr went completely to hell! \r" + hprList[i].string());
      continue;
    }
    lastWashed = doc.washed();
    if (!doc.hasStem() || doc.washed()) continue;
    logLine("");
    logLine(hprList[i].filename().string() + ":");
    readFiles.push_back(hprList[i]);
    try {
      ReadHpr(doc);
    } catch (const std::exception&) {
      showMessage("Error at: Procedure ReadHpr (2)");
    }
    noteGnssFile(hprList[i]);
    try {
      ReadStems(doc);
    } catch (const std::exception&) {
      showMessage("Error at: Procedure ReadStems (2)");
    }
  }
  if (!hprList.empty()) {
    setVolEnhetStr();
    if (lastWashed) {
      showMessage("Error file has been washed (vasked)");
    } else {
      try {
        PresentHpr();
      } catch (const std::exception&) {
        showMessage("Error in PresentHpr (2)");
      }
    }
    hprList.clear();
  }
  sink.hideProgress();
  sink.hideSplash();
}

}  // namespace quorvik
