#pragma once
// The batch's summary: one row per object, read from its report and its
// state, written as summary.csv and summary.json.
#include <string>
#include <utility>
#include <vector>

namespace quorvik::cli {

// One row of the summary, read from an object's report and state.
struct SummaryRow {
  std::string object, contract, startDate, verdicts, status, failure;
  double files = 0, stems = 0, area = 0, calcAreas = 0, messages = 0, seconds = 0;
  double removalBa = 0, remainingBa = 0, removalVol = 0, remainingVol = 0, grade = 0, quotient = 0;
  double roadLength = 0, roadShare = 0;
  // The object's position quality; a report without it (an older one kept) leaves them empty.
  std::string gnssVerdict;
  double gnssMedian = 0, gnssP90 = 0, gnssJumps = 0, gnssWithout = 0;
  bool hasGnss = false;
  bool hasReport = false, hasPrognosis = false;
  // Where the object lies: the middle of its harvested area (the centres of
  // the grid squares of its calculation areas), in the report's reference
  // system. None when the report places no square.
  bool hasPosition = false;
  double east = 0, north = 0;
  bool thisRun = false;  // analysed by this run, not kept from an earlier one
};

// Fills the row's figures from the text of an object's report; a text that
// is no report leaves them empty.
void readReportText(const std::string& json, SummaryRow& r);

// The summary's two forms, the rows in the order given.
std::string summaryJson(const std::vector<SummaryRow>& rows);
std::string summaryCsv(const std::vector<SummaryRow>& rows);

// A field of a comma-separated line: quoted when it holds a comma, a quote
// or a line break, quotes doubled.
std::string csvField(const std::string& text);

// The texts of summary.csv and summary.json for objects of the given names
// whose reports are the given texts, as the batch writes them after a run
// (a text that is no report gives a row without figures).
struct SummaryTexts {
  std::string csv, json;
};
SummaryTexts summaryOfReports(const std::vector<std::pair<std::string, std::string>>& reports);

}  // namespace quorvik::cli
