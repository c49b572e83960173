// The opening of an object pinned byte for byte: for a table of objects (the
// real hpr and pri files, simulated objects in every maker's layout, in
// several files, with faults and a file that breaks off) the whole report,
// every export, the messages and every file left in the object's folder (the
// processed and converted files) must equal what the reference program wrote.
// It is the safety net for changes to how files are read: such a change may
// make the opening faster, never change a figure, a message or a file.
//
// The references live in tests/data/opening: for each case a list of SHA-256
// digests (each section of the report, each export, each file of the folder,
// the messages, the exit status and the inputs) and, for the real hpr files,
// the whole report. They are written anew, on purpose only, by
//
//   QUORVIK_REGENERATE_OPENING=1 build/release/tests/quorvik_cli_tests --gtest_filter='*OpeningReference*'
//
// and the changed files are then reviewed and committed like any change of
// behaviour. The references are written with the files read one after the
// other, each as a whole tree; each case is also opened with eight threads,
// which must give the same bytes whatever worker finishes first, and with
// eight threads and every file parsed stem by stem (as large files are). When a case differs, its outputs are kept in a folder the
// failure names, to be compared with what the reference program writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/sha256.h"
#include "run_process.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::runProcess;
using testing::slurp;

const fs::path kReferences = fs::path(QUORVIK_TEST_DATA) / "opening";

std::string hexDigest(std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : sha256(bytes)) out += hex[b >> 4], out += hex[b & 0xF];
  return out;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
  return text;
}

void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// What differs between two runs of the same program on the same files, and
// nothing else:
//  - the scratch folder: messages name the files by their full path;
//  - the time of the export: the object-instruction document (.ogi) says
//    when it was written (its header, object and collection dates, and the
//    comment that also names the program's version, which changes with
//    every release without the opening changing);
//  - the time of a pri file's conversion: the converted document's
//    modification dates are the moment it was written (stamps of the day of
//    the run; the harvest's own dates are years older), and it names the
//    converting program's version.
// Every other byte, the date-like texts of the harvest included, is compared
// as written. The run is made in UTC (TZ) so that no figure follows the
// machine's time zone.
std::string normalised(std::string text, const fs::path& scratch, const fs::path& file,
                       const std::vector<std::string>& runDays = {}) {
  text = replaceAll(std::move(text), scratch.string(), "<scratch>");
  if (file.filename().string().find("_konverterad") != std::string::npos) {
    // "2026-12-14T07:03:23+00:00": the day, then a time of the same length.
    for (const auto& day : runDays) {
      const std::string head = day + "T";
      const std::size_t length = head.size() + std::string_view("07:03:23+00:00").size();
      for (size_t p = text.find(head); p != std::string::npos; p = text.find(head, p + 1))
        if (text.compare(p + length - 6, 6, "+00:00") == 0) text.replace(p, length, "(time of the conversion)");
    }
    const std::string version = "Quillane Vintrex v";
    for (size_t p = text.find(version); p != std::string::npos; p = text.find(version, p + 1))
      if (const size_t end = text.find('<', p); end != std::string::npos)
        text.replace(p + version.size() - 1, end - (p + version.size() - 1), "(program version)");
  }
  if (file.extension() == ".ogi") {
    static const std::regex stamp("<((?:Object)?(?:Creation|Modification)Date)>[^<]*</");
    static const std::regex comment("<!--[^>]*? Version [^>]*-->");
    text = std::regex_replace(text, stamp, "<$1>(time of the export)</");
    text = std::regex_replace(text, comment, "<!--(time of the export) Version (program version)-->");
  }
  return text;
}

// The report in its top-level sections, each with its own digest, so that a
// difference is named by the part of the report it is in.
std::vector<std::pair<std::string, std::string>> reportSections(const std::string& json) {
  std::vector<std::pair<std::string, std::string>> sections;
  std::istringstream in(json);
  std::string line, name = "(start)", body;
  while (std::getline(in, line)) {
    if (line.rfind("  \"", 0) == 0) {
      if (!body.empty()) sections.emplace_back(name, body);
      name = line.substr(3, line.find('"', 3) - 3);
      body.clear();
    }
    body += line + "\n";
  }
  if (!body.empty()) sections.emplace_back(name, body);
  return sections;
}

std::vector<fs::path> filesBelow(const fs::path& root) {
  std::vector<fs::path> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) files.push_back(fs::relative(e.path(), root));
  std::sort(files.begin(), files.end());
  return files;
}

// One object to open. The folder `in` is filled by make(); then quorvik
// analyse opens the files of the given kind there, `runs` times (a second
// run opens what the first left: processed files, or the pri files again,
// whose conversion is then taken up instead of made anew).
struct OpeningCase {
  const char* name;
  std::function<void(const fs::path& in)> make;
  const char* kind = ".hpr";             // which files of the folder are opened
  std::vector<std::string> options = {};  // further analyse options
  int runs = 1;
  bool wholeReport = false;  // keep the whole report as reference, not only its digests
};

void copyData(const fs::path& in, const std::string& relative) {
  const fs::path from = fs::path(QUORVIK_TEST_DATA) / relative;
  const fs::path to = in / from.filename();
  fs::copy_file(from, to);
  fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

std::function<void(const fs::path&)> real(std::vector<std::string> files) {
  return [files](const fs::path& in) {
    for (const auto& f : files) copyData(in, f);
  };
}

// standsim writes the object; `after` may then damage it.
std::function<void(const fs::path&)> simulated(std::vector<std::string> args,
                                               std::function<void(const fs::path&)> after = {}) {
  return [args, after](const fs::path& in) {
    std::vector<std::string> all{"--seed", "7", "--stems", "700", "--quiet", "--out", in.string()};
    all.insert(all.end(), args.begin(), args.end());
    const auto r = runProcess(STANDSIM_EXE, all);
    ASSERT_EQ(r.status, 0) << r.err;
    fs::remove(in / "truth.json");
    if (after) after(in);
  };
}

// The second of the object's files breaks off in the middle of a stem.
void cutSecondFile(const fs::path& in) {
  std::vector<fs::path> hpr;
  for (const auto& e : fs::directory_iterator(in))
    if (e.path().extension() == ".hpr") hpr.push_back(e.path());
  std::sort(hpr.begin(), hpr.end());
  ASSERT_GE(hpr.size(), 2u);
  const std::string text = slurp(hpr[1]);
  const auto cut = text.find("</Stem>", text.size() / 2);
  ASSERT_NE(cut, std::string::npos);
  writeFile(hpr[1], text.substr(0, cut - 40));
}

const OpeningCase kCases[] = {
    // The real files, one object each, processed as the opening does.
    {"real_V0201_MaxiXplorer", real({"hpr/HPR_V0201_MaxiXplorer_0310_20170309.hpr"}), ".hpr", {}, 1, true},
    {"real_V0300_TimberMaticH", real({"hpr/HPR_V0300_TimberMaticH_020125_20210211.hpr"}), ".hpr", {}, 1, true},
    {"real_V0300_first_stems", real({"hpr/HPR_V0300_TimberMaticH_first_stems.hpr"}), ".hpr", {}, 1, true},
    {"real_V0302_TimberMaticH", real({"hpr/HPR_V0302_TimberMaticH_020513_20240117.hpr"}), ".hpr", {}, 1, true},
    {"real_V0303_MaxiXT", real({"hpr/HPR_V0303_MaxiXT_0116_20240424.hpr"}), ".hpr", {}, 1, true},
    {"real_V0303_MaxiXplorer_MTPS", real({"hpr/HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr"}), ".hpr", {}, 1,
     true},
    {"real_V0303_MaxiXplorer", real({"hpr/HPR_V0303_MaxiXplorer_0324_20220424.hpr"}), ".hpr", {}, 1, true},
    {"real_V0306_TimberMaticH", real({"hpr/HPR_V0306_TimberMaticH_021015_20241119.hpr"}), ".hpr", {}, 1, true},
    // All of them as one object: seven machines, years apart.
    {"real_all_together",
     real({"hpr/HPR_V0201_MaxiXplorer_0310_20170309.hpr", "hpr/HPR_V0300_TimberMaticH_020125_20210211.hpr",
           "hpr/HPR_V0302_TimberMaticH_020513_20240117.hpr", "hpr/HPR_V0303_MaxiXT_0116_20240424.hpr",
           "hpr/HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr", "hpr/HPR_V0303_MaxiXplorer_0324_20220424.hpr",
           "hpr/HPR_V0306_TimberMaticH_021015_20241119.hpr"})},
    // A file and its own first stems again: duplicates across files.
    {"real_V0300_with_its_first_stems",
     real({"hpr/HPR_V0300_TimberMaticH_020125_20210211.hpr", "hpr/HPR_V0300_TimberMaticH_first_stems.hpr"})},
    // Read as they lie, and opened a second time once processed.
    {"real_V0303_MaxiXT_unprocessed", real({"hpr/HPR_V0303_MaxiXT_0116_20240424.hpr"}), ".hpr",
     {"--no-stem-correction"}},
    {"real_V0306_reopened", real({"hpr/HPR_V0306_TimberMaticH_021015_20241119.hpr"}), ".hpr", {}, 2},
    // The real pri files, converted beside themselves; the second opening
    // takes up the conversion made by the first.
    {"pri_JD_Timbermatic", real({"classic/pri_JD_Timbermatic_2_1_18_20190401.pri"}), ".pri"},
    {"pri_Komatsu_MaxiX_reopened", real({"classic/pri_Komatsu_MaxiX_3_19_201908.pri"}), ".pri", {}, 2},
    {"pri_simulated_small", real({"classic/sim_small.pri"}), ".pri"},
    // Simulated objects in three files, in each maker's layout.
    {"sim_komatsu", simulated({"--machine", "komatsu", "--files", "3"})},
    {"sim_komatsu_ext", simulated({"--machine", "komatsu-ext", "--files", "3"})},
    {"sim_johndeere", simulated({"--machine", "johndeere", "--files", "3"})},
    {"sim_rottne", simulated({"--machine", "rottne", "--files", "3"})},
    {"sim_ecolog", simulated({"--machine", "ecolog", "--files", "3"})},
    // Crane data in the stem's extension with crane-tip positions, the oldest
    // document version, one file per working day, many multi-tree bunches.
    {"sim_crane_extension_tip",
     simulated({"--machine", "johndeere", "--crane-data", "extension", "--crane-tip", "yes", "--files", "2"})},
    {"sim_version_2_1_by_day", simulated({"--hpr-version", "2.1", "--split", "day"})},
    {"sim_multi_tree", simulated({"--multi-tree", "0.8", "--multi-tree-dbh", "140", "--files", "2"})},
    // Every fault the simulator knows, processed and as the files lie.
    {"sim_faults",
     simulated({"--files", "4", "--missing-positions", "12", "--duplicates", "4", "--felled", "3", "--dbh-errors", "4",
                "--zero-boom", "0.05", "--stem-codes", "0.05", "--washed"})},
    {"sim_faults_unprocessed",
     simulated({"--files", "4", "--missing-positions", "12", "--duplicates", "4", "--felled", "3", "--dbh-errors", "4",
                "--zero-boom", "0.05", "--stem-codes", "0.05", "--washed"}),
     ".hpr",
     {"--no-stem-correction"}},
    // A file that breaks off: not processed, not read, the rest is.
    {"sim_second_file_breaks_off", simulated({"--machine", "rottne", "--files", "3"}, cutSecondFile)},
    // Opened a second time: the processed files are read as they are.
    {"sim_reopened", simulated({"--machine", "ecolog", "--files", "2"}), ".hpr", {}, 2},
    // The object as pri files, and with a calliper inventory after it.
    {"sim_pri_files", simulated({"--format", "pri", "--files", "2"}), ".pri"},
    {"sim_with_inventory", simulated({"--inventory", "--files", "2"}), ".hpr", {"--inventory", "{inv}"}},
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

// How the files are read: on how many threads, and whether every file is
// parsed stem by stem.
struct Reading {
  int threads;
  bool stemByStem;
  const char* name;
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const Reading& c, std::ostream* os) { *os << c.name; }

const Reading kReadings[] = {{1, false, "threads1"}, {8, false, "threads8"}, {8, true, "threads8_stem_by_stem"}};

class OpeningReference : public ::testing::TestWithParam<std::tuple<OpeningCase, Reading>> {};

std::vector<std::string> filesOfKind(const fs::path& in, const std::string& kind) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(in))
    if (e.path().extension() == kind) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::string utcDay() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
  return buf;
}

// The outputs of one case: "<what> <digest>" lines, in order.
struct Outputs {
  std::vector<std::string> lines;
  std::map<int, std::string> reports;  // normalised report of each run
  void add(const std::string& what, std::string_view bytes) { lines.push_back(what + " " + hexDigest(bytes)); }
};

Outputs runCase(const OpeningCase& c, const Reading& reading, const fs::path& scratch) {
  Outputs o;
  const fs::path in = scratch / "in", home = scratch / "home";
  fs::create_directories(in);
  fs::create_directories(home);
  c.make(in);
  // The inputs, so that a changed simulator is told apart from a changed opening.
  for (const auto& f : filesBelow(in)) o.add("input " + f.generic_string(), slurp(in / f));

  std::vector<std::string> runDays;  // the days the runs were made on, in UTC
  for (int run = 1; run <= c.runs; ++run) {
    const std::string tag = "run" + std::to_string(run) + " ";
    const fs::path out = scratch / ("out" + std::to_string(run));
    fs::create_directories(out);
    // A home and caches of its own, so that nothing of the user's is read or written.
    std::vector<std::string> args{"HOME=" + home.string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "XDG_CACHE_HOME=" + (home / "cache").string(),
                                  "TZ=UTC",
                                  "QUORVIK_READING_THREADS=" + std::to_string(reading.threads),
                                  reading.stemByStem ? "QUORVIK_STEM_BY_STEM_FROM=0" : "QUORVIK_STEM_BY_STEM_FROM=1099511627776",
                                  QUORVIK_EXE,
                                  "analyse",
                                  "--quiet",
                                  "--json",
                                  (out / "report.json").string(),
                                  "--export",
                                  (out / "export").string()};
    for (const auto& opt : c.options) {
      if (opt == "{inv}") {
        for (const auto& inv : filesOfKind(in, ".inv")) args.push_back(inv);
      } else {
        args.push_back(opt);
      }
    }
    const auto files = filesOfKind(in, c.kind);
    args.insert(args.end(), files.begin(), files.end());
    const std::string dayBefore = utcDay();
    const auto r = runProcess("/usr/bin/env", args);
    runDays.push_back(dayBefore);
    runDays.push_back(utcDay());

    o.lines.push_back(tag + "status " + std::to_string(r.status));
    o.add(tag + "messages", normalised(r.err, scratch, "messages"));
    const std::string report = normalised(slurp(out / "report.json"), scratch, "report.json");
    o.reports[run] = report;
    for (const auto& [section, text] : reportSections(report)) o.add(tag + "report " + section, text);
    for (const auto& f : filesBelow(out / "export"))
      o.add(tag + "export " + f.generic_string(), normalised(slurp(out / "export" / f), scratch, f));
    for (const auto& f : filesBelow(in))
      o.add(tag + "folder " + f.generic_string(), normalised(slurp(in / f), scratch, f, runDays));
  }
  return o;
}

std::vector<std::string> readLines(const fs::path& p) {
  std::vector<std::string> lines;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// The first line where two texts part, for the failure message.
std::string firstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool ma = static_cast<bool>(std::getline(a, la)), mb = static_cast<bool>(std::getline(b, lb));
    if (!ma && !mb) return "(equal)";
    if (!ma || !mb || la != lb)
      return "line " + std::to_string(n) + ":\n  reference: " + (ma ? la : "(end)") + "\n  now:       " + (mb ? lb : "(end)");
  }
}

TEST_P(OpeningReference, OutputsEqualTheReference) {
  const auto& [c, reading] = GetParam();
  const bool regenerate = std::getenv("QUORVIK_REGENERATE_OPENING") && *std::getenv("QUORVIK_REGENERATE_OPENING") == '1';
  if (regenerate && (reading.threads != 1 || reading.stemByStem)) GTEST_SKIP() << "references are written from the reading of one file after the other";
  std::random_device rd;
  const fs::path scratch = fs::temp_directory_path() / ("quorvik-opening-" + std::to_string(rd()));
  fs::create_directories(scratch);
  const Outputs o = runCase(c, reading, scratch);
  const fs::path digests = kReferences / (std::string(c.name) + ".digests");
  const fs::path wholeReport = kReferences / (std::string(c.name) + ".report.json");

  if (regenerate) {
    writeFile(digests, joined(o.lines));
    if (c.wholeReport) writeFile(wholeReport, o.reports.at(1));
    std::error_code ec;
    fs::remove_all(scratch, ec);
    GTEST_SKIP() << "reference written: " << digests;
  }

  ASSERT_TRUE(fs::exists(digests)) << "no reference " << digests << " (see the head of this file)";
  const std::vector<std::string> want = readLines(digests);
  bool same = want == o.lines;
  if (!same) {
    // Name every output that differs, is missing or is new.
    std::map<std::string, std::string> a, b;
    for (const auto& l : want) a[l.substr(0, l.rfind(' '))] = l.substr(l.rfind(' ') + 1);
    for (const auto& l : o.lines) b[l.substr(0, l.rfind(' '))] = l.substr(l.rfind(' ') + 1);
    for (const auto& [what, d] : a)
      if (!b.count(what)) ADD_FAILURE() << c.name << ": no longer written: " << what;
      else if (b[what] != d) ADD_FAILURE() << c.name << ": differs: " << what;
    for (const auto& [what, d] : b)
      if (!a.count(what)) ADD_FAILURE() << c.name << ": new: " << what;
    if (a == b) ADD_FAILURE() << c.name << ": the outputs come in another order";
  }
  if (c.wholeReport) {
    const std::string reference = slurp(wholeReport);
    if (reference != o.reports.at(1)) {
      same = false;
      ADD_FAILURE() << c.name << ": the report differs at " << firstDifference(reference, o.reports.at(1));
    }
  }
  if (same) {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  } else {
    ADD_FAILURE() << c.name << ": the outputs are kept in " << scratch;
  }
}

INSTANTIATE_TEST_SUITE_P(Objects, OpeningReference, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kReadings)),
                         [](const ::testing::TestParamInfo<std::tuple<OpeningCase, Reading>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace quorvik
