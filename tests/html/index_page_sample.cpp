// Writes an index page of made-up objects for the browser check:
//   index_page_sample DIR small   six objects of known figures (awkward
//                                 folder names among them), each with a
//                                 report page at the place its link names
//   index_page_sample DIR N       N objects spread over a county, to time a
//                                 large page (no report pages)
// The page goes to DIR/index.html.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "batchindex.h"

namespace fs = std::filesystem;
using quorvik::cli::IndexEntry;

namespace {

// Builds one index row from a few figures. A negative stem count marks an object without a report,
// which then shows zero stems and no GNSS verdict. Every row claims two files, and the contract is
// the whole stem count appended to a fixed prefix, so 900 stems give "4711900" and an area of 900
// / 400 = 2.25.
IndexEntry object(const std::string& name, const std::string& status, double stems, const std::string& verdicts) {
  IndexEntry e;
  e.row.object = name;
  e.row.status = status;
  e.row.hasReport = stems >= 0;
  e.row.stems = std::max(stems, 0.0);
  e.row.files = 2;
  e.row.area = stems / 400;
  e.row.verdicts = verdicts;
  e.row.contract = "4711" + std::to_string(static_cast<int>(stems));
  e.row.gnssVerdict = e.row.hasReport ? "good" : "";
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly two arguments are needed; anything else prints the usage and exits with status 2.
  if (argc != 3) {
    std::cerr << "usage: index_page_sample DIR small|N\n";
    return 2;
  }
  const fs::path dir = argv[1];
  fs::create_directories(dir);
  std::vector<IndexEntry> entries;
  const std::string what = argv[2];
  if (what == "small") {
    // stems: VO10 900, VO2 120, "Skog norra #1" 450, failed without figures, å-sen 3000, Ö 75
    entries = {object("VO10", "analysed", 900, "1 green; 2 red"),
               object("VO2", "kept", 120, "1 yellow"),
               object("Skog norra #1", "analysed", 450, "1 green"),
               object("broken <b>", "failed", -1, ""),
               object("\xc3\xa5-sen: x?", "analysed", 3000, "1 -"),
               object("\xc3\x96", "analysed", 75, "1 green; 2 green")};
    // Only the failed object, at index 3, carries a failure text.
    entries[3].row.failure = "cut.hpr: not read";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Failed objects get neither a position nor a report page, so their rows have no link.
      if (entries[i].row.status == "failed") continue;
      entries[i].row.hasPosition = true;
      // Positions step 4000 east per object and cycle through three northings 2500 apart; the
      // object at index 5 lies at 520000 east, 6405000 north.
      entries[i].row.east = 500000 + 4000.0 * static_cast<double>(i);
      entries[i].row.north = 6400000 + 2500.0 * static_cast<double>(i % 3);
      // The link is relative to DIR and the report is written at exactly that place, with the
      // object's name unchanged as the folder name, so the browser check can follow every link.
      entries[i].reportHref = "objects/" + entries[i].row.object + "/report.html";
      fs::create_directories(dir / "objects" / entries[i].row.object);
      std::ofstream(dir / "objects" / entries[i].row.object / "report.html") << "<!DOCTYPE html><title>r</title>\n";
    }
  } else {
    const int n = std::stoi(what);
    const char* colours[] = {"green", "yellow", "red", "-"};
    for (int i = 0; i < n; ++i) {
      std::string verdicts;
      // Object i gets i % 4 + 1 verdicts with colours picked by (i * 7 + a * 3) % 4; for i = 2
      // that is "1 red; 2 yellow; 3 green".
      for (int a = 0; a <= i % 4; ++a)
        verdicts += (a ? "; " : "") + std::to_string(a + 1) + " " + colours[(i * 7 + a * 3) % 4];
      // Every 50th object, starting with the first, fails without figures; the others get 200 to
      // 5199 stems from (i * 7919) % 5000.
      IndexEntry e = object("VO" + std::to_string(100000 + i) + "_2024-0" + std::to_string(1 + i % 9) + "-1" +
                                std::to_string(i % 10) + "_" + std::to_string(i % 37),
                            i % 50 == 0 ? "failed" : "analysed", (i % 50 == 0) ? -1 : 200 + (i * 7919) % 5000, verdicts);
      // The figures cycle with different periods (13, 11, 17, 5, 6) so neighbouring rows differ.
      e.row.removalBa = 4 + (i % 13) * 0.37;
      e.row.remainingBa = 14 + (i % 11) * 0.53;
      e.row.grade = 20 + (i % 17);
      e.row.quotient = 0.7 + (i % 5) * 0.05;
      e.row.hasPrognosis = e.row.hasReport;
      e.row.roadShare = 15 + i % 6;
      e.row.hasPosition = e.row.hasReport;
      // fmod wraps the positions into a box 120000 east by 150000 north, so a large N fills the
      // area without running off it.
      e.row.east = 450000 + std::fmod(i * 7127.0, 120000);
      e.row.north = 6350000 + std::fmod(i * 3917.0, 150000);
      if (!e.row.hasReport) e.row.failure = "cut.hpr: not read";
      // Unlike the small set, no report pages are written, so these links lead nowhere.
      e.reportHref = e.row.object + "/report.html";
      entries.push_back(std::move(e));
    }
  }
  // Binary mode writes the page's bytes unchanged.
  std::ofstream(dir / "index.html", std::ios::binary) << quorvik::cli::batchIndexPage(entries, "sample " + what);
  return 0;
}
