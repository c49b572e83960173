#include "faults.h"

#include <algorithm>
#include <string>

#include "operation.h"
#include "random.h"

namespace standsim {

namespace {

constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kDay = 24 * 60 * kMinute;

std::string compactDate(const SimResult& r, std::int64_t ms) {
  std::string d = dateTimeText(r.options.startDate, ms).substr(0, 10);
  d.erase(std::remove(d.begin(), d.end(), '-'), d.end());
  return d;
}

}  // namespace

void assignFiles(SimResult& r) {
  const SimOptions& o = r.options;
  Rng rng(o.seed, "files");
  r.files.clear();
  // streams of stems in harvest order, each with its file name prefix
  std::vector<std::pair<std::string, std::vector<int>>> streams;
  if (o.aggregate || r.objects.size() == 1) {
    streams.push_back({o.aggregate ? "aggregated" : "obj" + std::to_string(r.objects[0].key), {}});
    for (std::size_t i = 0; i < r.stems.size(); ++i) streams[0].second.push_back(static_cast<int>(i));
  } else {
    for (const auto& obj : r.objects) streams.push_back({"obj" + std::to_string(obj.key), {}});
    for (std::size_t i = 0; i < r.stems.size(); ++i) streams[r.stems[i].object].second.push_back(static_cast<int>(i));
  }
  std::vector<std::pair<std::size_t, std::size_t>> streamFiles;  // first file, end
  std::vector<std::size_t> fileStream;  // per file: its stream
  for (const auto& [prefix, stems] : streams) {
    std::size_t first = r.files.size();
    std::vector<std::vector<int>> parts;
    if (o.split == SplitMode::Day) {
      for (int s : stems) {
        std::int64_t day = r.stems[s].harvest / kDay;
        if (parts.empty() || r.stems[parts.back().back()].harvest / kDay != day) parts.emplace_back();
        parts.back().push_back(s);
      }
    } else {
      const std::size_t n = stems.size(), f = static_cast<std::size_t>(std::max(1, o.files));
      for (std::size_t i = 0; i < f; ++i) {
        std::vector<int> part(stems.begin() + static_cast<std::ptrdiff_t>(i * n / f),
                              stems.begin() + static_cast<std::ptrdiff_t>((i + 1) * n / f));
        if (!part.empty()) parts.push_back(std::move(part));
      }
    }
    for (auto& part : parts) {
      FileSpec f;
      fileStream.push_back(streamFiles.size());
      for (int s : part) r.stems[s].file = static_cast<int>(r.files.size());
      f.stems = std::move(part);
      r.files.push_back(std::move(f));
    }
    streamFiles.push_back({first, r.files.size()});
  }
  // Duplicates: the last stems of a file come again at the start of the next.
  if (o.duplicates > 0 && !r.files.empty()) {
    std::vector<std::size_t> boundaries;  // file index before the boundary
    for (auto [b, e] : streamFiles)
      for (std::size_t i = b; i + 1 < e; ++i) boundaries.push_back(i);
    if (boundaries.empty()) {
      // a single file: the machine sent its last stems again in a second file
      std::size_t last = streamFiles.back().second - 1;
      FileSpec extra;
      const auto& src = r.files[last].stems;
      std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(o.duplicates), src.size());
      extra.stems.assign(src.end() - static_cast<std::ptrdiff_t>(m), src.end());
      fileStream.push_back(streamFiles.size() - 1);
      extra.duplicates = static_cast<int>(m);
      for (int s : extra.stems) {
        r.stems[s].fault = Fault::Duplicate;
        r.stems[s].duplicateFile = static_cast<int>(r.files.size());
      }
      r.files.push_back(std::move(extra));
    } else {
      const std::size_t nb = boundaries.size(), d = static_cast<std::size_t>(o.duplicates);
      for (std::size_t k = 0; k < nb; ++k) {
        std::size_t fi = boundaries[k];
        std::size_t m = d / nb + (k < d % nb ? 1 : 0);
        const auto& src = r.files[fi].stems;
        m = std::min(m, src.size());
        std::vector<int> rep(src.end() - static_cast<std::ptrdiff_t>(m), src.end());
        for (int s : rep) {
          r.stems[s].fault = Fault::Duplicate;
          r.stems[s].duplicateFile = static_cast<int>(fi + 1);
        }
        auto& dst = r.files[fi + 1].stems;
        dst.insert(dst.begin(), rep.begin(), rep.end());
        r.files[fi + 1].duplicates = static_cast<int>(m);
      }
    }
  }
  // Creation dates: some minutes after the file's last stem, always later
  // than the file before.
  std::int64_t previous = 0;
  for (auto& f : r.files) {
    std::int64_t last = 0;
    for (int s : f.stems) last = std::max(last, r.stems[s].done);
    f.created = std::max(last, previous) + rng.range(5, 40) * kMinute + rng.range(0, 59999);
    previous = f.created;
  }
  // The washed file: a copy of the first stems of the first file whose
  // CreationDate the office tool replaced by "vasket".
  if (o.washed && !r.files.empty()) {
    FileSpec w;
    const auto& src = r.files[0].stems;
    w.stems.assign(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(40, src.size())));
    w.washed = true;
    w.created = previous + 10 * kMinute;
    fileStream.push_back(0);
    r.files.push_back(std::move(w));
  }
  // Names in delivery order: the stream, the day the file was written and
  // its number in the stream.
  std::vector<int> inStream(streams.size(), 0), count(streams.size(), 0);
  for (std::size_t k : fileStream) ++count[k];
  for (std::size_t i = 0; i < r.files.size(); ++i) {
    std::size_t k = fileStream[i];
    std::string number = std::to_string(++inStream[k]);
    std::size_t width = std::max<std::size_t>(2, std::to_string(count[k]).size());
    number.insert(0, width - number.size(), '0');
    r.files[i].name = streams[k].first + "_" + compactDate(r, r.files[i].created) + "_" + number + ".hpr";
  }
}

void applyFaults(SimResult& r) {
  const SimOptions& o = r.options;
  Rng rng(o.seed, "faults");
  auto eligible = [&](std::size_t i) {
    const Stem& s = r.stems[i];
    return s.fault == Fault::None && !s.multiTree && s.processed;
  };
  const std::size_t n = r.stems.size();
  // Stems without position, in runs of one, two and more, never touching
  // another run, so each run is seen as what it is.
  r.missingRuns.clear();
  int left = std::max(0, o.missingPositions);
  for (int run = 0; left > 0 && n > 0; ++run) {
    int len = run % 3 == 0 ? 1 : (run % 3 == 1 ? 2 : static_cast<int>(rng.range(3, 6)));
    len = std::min(len, left);
    bool placed = false;
    for (int attempt = 0; attempt < 400 && !placed; ++attempt) {
      auto start = static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(n) - 1));
      if (start + len > n) continue;
      bool ok = true;
      for (std::size_t i = start; i < start + len && ok; ++i) ok = eligible(i);
      // neighbours keep their position and belong to the same object
      if (ok && start > 0) ok = r.stems[start - 1].hasPosition && r.stems[start - 1].object == r.stems[start].object;
      if (ok && start + len < n) ok = r.stems[start + len].hasPosition;
      for (std::size_t i = start; ok && i < start + len; ++i) ok = r.stems[i].object == r.stems[start].object;
      if (!ok) continue;
      bool zeros = rng.chance(0.3);
      for (std::size_t i = start; i < start + len; ++i) {
        r.stems[i].hasPosition = false;
        r.stems[i].zeroPosition = zeros;
        r.stems[i].fault = Fault::MissingPosition;
      }
      r.missingRuns.push_back(len);
      left -= len;
      placed = true;
    }
    if (!placed) break;  // no room left for runs
  }
  // The other faults on stems drawn at random.
  std::vector<int> pool;
  for (std::size_t i = 0; i < n; ++i)
    if (eligible(i)) pool.push_back(static_cast<int>(i));
  for (std::size_t i = pool.size(); i > 1; --i)
    std::swap(pool[i - 1], pool[static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(i) - 1))]);
  std::size_t next = 0;
  auto take = [&](std::int64_t count, auto&& apply) {
    for (std::int64_t k = 0; k < count && next < pool.size(); ++k) apply(r.stems[pool[next++]]);
  };
  take(o.felled, [&](Stem& s) {
    s.processed = false;
    s.fault = Fault::Felled;
  });
  take(o.dbhErrors, [&](Stem& s) {
    s.dbh = std::max(s.dbh + static_cast<int>(rng.range(15, 60)), s.refDiameter + 5);
    s.fault = Fault::DbhError;
  });
  auto zeros = static_cast<std::int64_t>(std::llround(o.zeroBoomShare * static_cast<double>(n)));
  take(zeros, [&](Stem& s) {
    s.boomAngle = 0;
    s.fault = Fault::ZeroBoomAngle;
  });
}

}  // namespace standsim
