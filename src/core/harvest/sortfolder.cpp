#include "harvest/sortfolder.h"

#include <algorithm>

#include "common/language.h"
#include "common/messagesink.h"
#include "common/safewrite.h"
#include "harvest/chunks.h"
#include "harvest/hprreader.h"
#include "harvest/objectfiling.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

fs::path withSuffix(const fs::path& pri, const std::string& suffix) {
  fs::path p = pri;
  p.replace_extension();
  return fs::path(p.string() + suffix);
}

std::string conversionFailed(const std::string& why) {
  return sel("Misslyckad konvertering av pri-fil. ", "Conversion of pri failed.", "Misslyckad konvertering av pri-fil. ",
             "Conversion of pri failed.", "Conversion of pri failed.") +
         why;
}

}  // namespace

std::optional<fs::path> convertPriForOpening(PriConverter& converter, const fs::path& pri, std::string& message) {
  std::error_code ec;
  fs::path done = withSuffix(pri, "_konverterad.hpr");
  if (fs::exists(done, ec)) return done;
  fs::path processed = withSuffix(pri, "_konverterad_Kestrom.hpr");
  if (fs::exists(processed, ec)) return processed;
  fs::path plain = withSuffix(pri, ".hpr");
  try {
    if (fs::exists(plain, ec)) {
      // converting would overwrite the hpr file beside it: convert a copy
      fs::path copy = withSuffix(pri, "_konverterad.pri");
      if (!fs::copy_file(pri, copy, fs::copy_options::none, ec) || ec) {
        std::string name = pri.filename().string();
        message = sel("Konverterar inte filen " + name +
                          " eftersom original hpr existerar i samma katalog och riskerar att skrivas över. Pri-filen "
                          "gick inte heller att kopiera för att sedan konverteras",
                      "File not converted" + name + " since original hpr is located in the same folder. Pri-file was not copied.",
                      "Konverterar ikke filen " + name +
                          " eftersom original hpr existerar i samma katalog och riskerar att skrivas över. Pri-filen "
                          "gick inte heller att kopiera för att sedan konverteras",
                      "File not converted" + name + " since original hpr is located in the same folder. Pri-file was not copied.",
                      "File not converted" + name + " since original hpr is located in the same folder. Pri-file was not copied.");
        return std::nullopt;
      }
      ConvertResult r = converter.Convert(copy);
      fs::remove(copy, ec);
      if (!r.success) {
        message = conversionFailed(r.message);
        return std::nullopt;
      }
      return r.hprPath.empty() ? done : r.hprPath;
    }
    ConvertResult r = converter.Convert(pri);
    if (!r.success) {
      message = conversionFailed(r.message);
      return std::nullopt;
    }
    fs::path written = r.hprPath.empty() ? plain : r.hprPath;
    std::string error;
    if (moveNoReplace(written, done, error)) return done;
    return written;
  } catch (const std::exception&) {
    message = sel("Misslyckad konvertering av pri-fil. Orsak okänd.", "Conversion of pri failed. Unkown reason.",
                  "Misslyckad konvertering av pri-fil. Orsak okänd.", "Conversion of pri failed. Unkown reason.",
                  "Conversion of pri failed. Unkown reason.");
    return std::nullopt;
  }
}

bool readObjectFacts(const fs::path& hpr, ObjectFacts& facts, std::string& error) {
  typedefsReadHpr::THprData d;
  try {
    readHprFile(d, hpr, {}, &facts.identity);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  facts.hasStems = !d.stem.empty();
  if (d.objDef.empty()) {
    error = "no ObjectDefinition";
    return facts.hasStems ? false : true;
  }
  facts.objectKey = d.objDef.front().objKey;
  facts.contractNumber = d.objDef.front().objContractNo;
  facts.startDate = d.objDef.front().startDate.substr(0, std::min<std::size_t>(10, d.objDef.front().startDate.size()));
  return true;
}

std::string objectFolderName(const ObjectFacts& f) {
  std::string date = f.startDate.empty() ? std::string() : cleanNamePart(f.startDate, 10);
  return "VO" + (f.contractNumber.empty() ? std::string() : cleanNamePart(f.contractNumber)) + "_" + date + "_" +
         std::to_string(f.objectKey);
}

SortReport SortFolder(const fs::path& folder, const SortOptions& options, MessageSink& sink) {
  SortReport report;
  sink.showSplash();
  std::error_code ec;

  // 1. Aggregated files are cut first and superseded chunks removed. A file
  // whose chunks could not be put in place stays where it is, uncut.
  std::vector<fs::path> uncut;
  if (options.aggregatedFiles) {
    CutResult cut = cutFolder(folder, &sink, &uncut);
    for (const auto& e : cut.errors) report.problems.push_back(e);
    auto removed = removeSupersededChunks(folder, &sink);
    report.removed.insert(report.removed.end(), removed.begin(), removed.end());
  }

  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Plain files only: a link is never filed (it would move the link and
    // leave its file elsewhere), nor is a FIFO or a device.
    std::error_code fe;
    if (!it->is_symlink(fe) && it->is_regular_file(fe)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());

  std::vector<fs::path> filedInto;  // the object folders that got files
  for (std::size_t i = 0; i < files.size(); ++i) {
    sink.setProgress(static_cast<int>(100 * i / files.size()));
    fs::path file = files[i];
    fs::path pri;
    if (!fs::exists(file, ec)) continue;  // filed with its pri file already
    if (std::find(uncut.begin(), uncut.end(), file) != uncut.end()) continue;
    std::string ext = lowerExtension(file);
    if (ext == ".pri") {
      if (!options.converter) continue;
      sink.setSplashText(sel("Konverterar pri till hpr", "Converting pri to hpr", "Konverterar pri till hpr",
                             "Converting pri to hpr", "Converting pri to hpr"));
      ConvertResult r;
      try {
        r = options.converter->Convert(file);
      } catch (const std::exception&) {
        std::string m = sel("Misslyckad konvertering av pri-fil. Orsak okänd.", "Conversion of pri-file failed. Unkown reason.",
                            "Misslyckad konvertering av pri-fil. Orsak okänd.",
                            "Conversion of pri-file failed. Unkown reason.", "Conversion of pri-file failed. Unkown reason.");
        sink.showMessage(m);
        report.problems.push_back(file.string() + ": " + m);
        continue;
      }
      if (!r.success) {
        std::string m = sel("Misslyckad konvertering av pri-fil. ", "Conversion of pri-file failed. ",
                            "Misslyckad konvertering av pri-fil. ", "Conversion of pri-file failed. ",
                            "Conversion of pri-file failed. ") +
                        r.message;
        sink.showMessage(m);
        report.problems.push_back(file.string() + ": " + r.message);
        continue;
      }
      pri = file;
      fs::path written = r.hprPath.empty() ? withSuffix(file, ".hpr") : r.hprPath;
      fs::path renamed = withSuffix(file, "_konverterad.hpr");
      std::string error;
      file = moveNoReplace(written, renamed, error) ? renamed : written;
    } else if (ext != ".hpr") {
      continue;
    }

    ObjectFacts facts;
    std::string error;
    if (!readObjectFacts(file, facts, error)) {
      report.problems.push_back(file.string() + ": " + error);
      continue;
    }
    if (!facts.hasStems) {
      // a production document without stems: nothing to keep
      fs::remove(file, ec);
      report.removed.push_back(file);
      if (!pri.empty()) {
        fs::remove(pri, ec);
        report.removed.push_back(pri);
      }
      continue;
    }
    if (options.contractOnly) {
      facts.startDate = "1967-08-15";
      facts.objectKey = 99;
    }
    // Every folder a file is filed into is a folder of its own below the sort
    // folder: a symbolic link planted under an object folder's name (pointing
    // outside) is never followed, nor created through.
    auto ownFolder = [&](const fs::path& p) {
      std::error_code fe;
      if (!fs::exists(fs::symlink_status(p, fe))) fs::create_directory(p, fe);
      return fs::is_directory(fs::symlink_status(p, fe));
    };
    auto notOwnFolder = [&](const fs::path& p) {
      report.problems.push_back(file.string() + ": " + p.string() +
                                " is not a folder (a symbolic link is never followed)");
    };
    fs::path target = folder;
    std::string name = file.filename().string();
    if (auto at = name.find("sdcgpx"); at != std::string::npos) {
      target = folder / cleanNamePart(name.substr(at, 10), 10);
      if (!ownFolder(target)) {
        notOwnFolder(target);
        continue;
      }
    }
    fs::path existing = folder / ("_" + cleanNamePart(facts.startDate, 10) + "_" + std::to_string(facts.objectKey));
    if (fs::is_directory(fs::symlink_status(existing, ec))) {
      target = existing;
    } else {
      target = target / objectFolderName(facts);
      if (!ownFolder(target)) {
        notOwnFolder(target);
        continue;
      }
    }
    sink.setSplashText(sel("Flyttar filer", "Files moved", "Flyttar filer", "Files moved", "Files moved"));
    const fs::path to = target / file.filename();
    const bool processing = options.processor && to.filename().string().find("Kestrom") == std::string::npos;
    if (!fileIntoObject(file, target, file.filename().string(), processing, error, &facts.identity)) {
      report.problems.push_back(file.string() + ": " + error);
      continue;
    }
    report.moved.emplace_back(file, to);
    if (std::find(filedInto.begin(), filedInto.end(), target) == filedInto.end()) filedInto.push_back(target);
    if (!pri.empty()) {
      fs::path priTo = target / pri.filename();
      if (moveNoReplace(pri, priTo, error))
        report.moved.emplace_back(pri, priTo);
      else
        report.problems.push_back(pri.string() + ": " + error);
    }
    bool processed = false;
    if (processing) {
      sink.setSplashText("Bearbetar hpr-fil med Kestrom");
      // A file the processor cannot take stays as it was delivered.
      processed = options.processor->ProcessFile(options.processorSettings, to).success;
    }
    settleProcessedFile(to, processed);
  }
  // The chunks of a grown file, filed beside those of its earlier cut: the
  // earlier last chunk is superseded by the longer one.
  if (options.aggregatedFiles)
    for (const fs::path& object : filedInto) {
      auto removed = removeSupersededChunks(object, &sink);
      report.removed.insert(report.removed.end(), removed.begin(), removed.end());
    }
  sink.hideProgress();
  sink.hideSplash();
  sink.showMessage(sel("Klar!", "Done!", "Ferdig!", "Done!", "Done!"));
  return report;
}

}  // namespace quorvik
