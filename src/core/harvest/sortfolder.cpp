#include "harvest/sortfolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "common/language.h"
#include "common/messagesink.h"
#include "common/regularfile.h"
#include "common/safewrite.h"
#include "common/sha256.h"
#include "harvest/chunks.h"
#include "harvest/classicfile.h"
#include "harvest/hprreader.h"
#include "harvest/objectfiling.h"
#include "harvest/prifingerprint.h"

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

namespace {

// Where a pri file's conversion goes when the pri file's folder cannot be
// written: a folder of its own in the user's cache ($XDG_CACHE_HOME, else
// ~/.cache), named by the pri file's full path. Empty when there is none.
fs::path cacheFolderFor(const fs::path& pri) {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home == '/')
    base = fs::path(home) / ".cache";
  else
    return {};
  std::error_code ec;
  const std::string where = fs::absolute(pri, ec).lexically_normal().string();
  static const char* hex = "0123456789abcdef";
  std::string id;
  const auto digest = sha256(where);
  for (std::size_t i = 0; i < 8; ++i) id += hex[digest[i] >> 4], id += hex[digest[i] & 0xF];
  return base / "quorvik" / "pri" / id;
}

// Whether a new file can be made in the folder (tried, not guessed from modes).
bool canWriteIn(const fs::path& folder) {
  const fs::path probe = folder / (".quorvik-probe-" + std::to_string(::getpid()) + ".tmp");
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

const char* const kConvertedSuffixes[] = {"_konverterad.hpr", "_konverterad_Kestrom.hpr"};

std::string notConvertedBeside(const std::string& name) {
  return sel("Konverterar inte filen " + name +
                 " eftersom original hpr existerar i samma katalog och riskerar att skrivas över. Pri-filen "
                 "gick inte heller att kopiera för att sedan konverteras",
             "File not converted" + name + " since original hpr is located in the same folder. Pri-file was not copied.",
             "Konverterar ikke filen " + name +
                 " eftersom original hpr existerar i samma katalog och riskerar att skrivas över. Pri-filen "
                 "gick inte heller att kopiera för att sedan konverteras",
             "File not converted" + name + " since original hpr is located in the same folder. Pri-file was not copied.",
             "File not converted" + name + " since original hpr is located in the same folder. Pri-file was not copied.");
}

}  // namespace

FileResult convertPriForOpening(PriConverter& converter, const fs::path& pri, fs::path& hpr) {
  std::error_code ec;
  // An earlier conversion is read again only when it was made from these
  // very bytes: a pri file delivered anew under the same name, or a file
  // planted under the converted name, is never taken for the conversion.
  std::string bytes;
  if (const FileResult read = readRegularFile(pri, bytes, kMaxClassicFileBytes); !read)
    return FileResult::failed(read.status, conversionFailed(read.reason));
  const std::string fingerprint = priSourceFingerprint(bytes);
  const fs::path cache = cacheFolderFor(pri);
  for (const fs::path& base : {pri, cache.empty() ? fs::path() : cache / pri.filename()}) {
    if (base.empty()) continue;
    for (const char* suffix : kConvertedSuffixes) {
      const fs::path candidate = withSuffix(base, suffix);
      if (fs::is_regular_file(fs::symlink_status(candidate, ec)) && convertedFrom(candidate) == fingerprint) {
        hpr = candidate;
        return FileResult::ok();
      }
    }
  }
  // Converted beside the pri file when its folder can be written, otherwise
  // in the user's cache from a copy of the bytes read. Either way the
  // converter takes the bytes read here: the file is read once, and what is
  // converted is what the fingerprint was made of.
  fs::path source = pri;
  const fs::path folder = pri.parent_path().empty() ? fs::path(".") : pri.parent_path();
  bool cached = false;
  if (!canWriteIn(folder)) {
    if (cache.empty() || (fs::create_directories(cache, ec), !fs::is_directory(fs::symlink_status(cache, ec)))) {
      return FileResult::failed(FileStatus::Unwritable,
                                conversionFailed("cannot write in " + folder.string() + " and there is no cache folder"));
    }
    source = cache / pri.filename();
    fs::remove(source, ec);
    if (const FileResult written = writeNewFile(source, bytes); !written)
      return FileResult::failed(written.status, conversionFailed(written.reason));
    cached = true;
  }
  // What lies under the converted names is not this pri file's conversion:
  // an earlier delivery's, or not ours at all. The new conversion takes its place.
  for (const char* suffix : kConvertedSuffixes) fs::remove(withSuffix(source, suffix), ec);
  struct RemoveCopy {
    bool cached;
    fs::path source;
    ~RemoveCopy() {
      std::error_code e;
      if (cached) fs::remove(source, e);
    }
  } removeCopy{cached, source};

  const fs::path done = withSuffix(source, "_konverterad.hpr");
  const fs::path plain = withSuffix(source, ".hpr");
  try {
    if (fs::exists(fs::symlink_status(plain, ec))) {
      // converting would overwrite the hpr file beside it: convert a copy
      fs::path copy = withSuffix(source, "_konverterad.pri");
      fs::remove(copy, ec);
      if (const FileResult copied = writeNewFile(copy, bytes); !copied)
        return FileResult::failed(copied.status, notConvertedBeside(pri.filename().string()));
      ConvertResult r = converter.ConvertBytes(copy, bytes);
      fs::remove(copy, ec);
      if (!r) return FileResult::failed(r.result.status, conversionFailed(r.result.reason), r.result.byteOffset);
      hpr = r.hprPath.empty() ? done : r.hprPath;
      return FileResult::ok();
    }
    ConvertResult r = converter.ConvertBytes(source, bytes);
    if (!r) return FileResult::failed(r.result.status, conversionFailed(r.result.reason), r.result.byteOffset);
    fs::path written = r.hprPath.empty() ? plain : r.hprPath;
    hpr = moveNoReplace(written, done) ? done : written;
    return FileResult::ok();
  } catch (const std::exception&) {
    // A converter that gave up without a result: the pri file is not opened.
    return FileResult::failed(
        FileStatus::Unreadable,
        sel("Misslyckad konvertering av pri-fil. Orsak okänd.", "Conversion of pri failed. Unkown reason.",
            "Misslyckad konvertering av pri-fil. Orsak okänd.", "Conversion of pri failed. Unkown reason.",
            "Conversion of pri failed. Unkown reason."));
  }
}

FileResult readObjectFacts(const fs::path& hpr, ObjectFacts& facts) {
  typedefsReadHpr::THprData d;
  // The reader gives the file's identity once it has opened it: a file
  // that could be opened but not read is still known by it.
  FileIdentity opened;
  if (FileResult read = readHprFile(d, hpr, {}, &opened); !read) {
    if (!(opened == FileIdentity{})) facts.identity = opened;
    return read;
  }
  facts.identity = opened;
  facts.hasStems = !d.stem.empty();
  if (d.objDef.empty()) {
    if (facts.hasStems) return FileResult::failed(FileStatus::Malformed, "no ObjectDefinition");
    return FileResult::ok();
  }
  facts.objectKey = d.objDef.front().objKey;
  facts.contractNumber = d.objDef.front().objContractNo;
  facts.startDate = d.objDef.front().startDate.substr(0, std::min<std::size_t>(10, d.objDef.front().startDate.size()));
  return FileResult::ok();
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
      if (!r) {
        std::string m = sel("Misslyckad konvertering av pri-fil. ", "Conversion of pri-file failed. ",
                            "Misslyckad konvertering av pri-fil. ", "Conversion of pri-file failed. ",
                            "Conversion of pri-file failed. ") +
                        r.result.reason;
        sink.showMessage(m);
        report.problems.push_back(file.string() + ": " + r.result.reason);
        continue;
      }
      pri = file;
      fs::path written = r.hprPath.empty() ? withSuffix(file, ".hpr") : r.hprPath;
      fs::path renamed = withSuffix(file, "_konverterad.hpr");
      file = moveNoReplace(written, renamed) ? renamed : written;
    } else if (ext != ".hpr") {
      continue;
    }

    ObjectFacts facts;
    if (const FileResult read = readObjectFacts(file, facts); !read) {
      report.problems.push_back(file.string() + ": " + read.reason);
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
    if (const FileResult filed = fileIntoObject(file, target, file.filename().string(), processing, &facts.identity);
        !filed) {
      report.problems.push_back(file.string() + ": " + filed.reason);
      continue;
    }
    report.moved.emplace_back(file, to);
    if (std::find(filedInto.begin(), filedInto.end(), target) == filedInto.end()) filedInto.push_back(target);
    if (!pri.empty()) {
      fs::path priTo = target / pri.filename();
      if (const FileResult moved = moveNoReplace(pri, priTo))
        report.moved.emplace_back(pri, priTo);
      else
        report.problems.push_back(pri.string() + ": " + moved.reason);
    }
    bool processed = false;
    if (processing) {
      sink.setSplashText("Bearbetar hpr-fil med Kestrom");
      // A file the processor cannot take stays as it was delivered.
      processed = options.processor->ProcessFile(options.processorSettings, to).success();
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
