// The batch's summary writing: an object's name and the text found as its
// report (the input: two files, see twoFiles) become one row of summary.csv
// and summary.json. Whatever the report holds, the JSON summary parses and
// the CSV summary is its header and one line.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "batchsummary.h"
#include "common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > quorvik::fuzzing::maxInput) return -1;
  const auto [name, report] = quorvik::fuzzing::twoFiles(quorvik::fuzzing::textOf(data, size));
  const auto summary = quorvik::cli::summaryOfReports({{std::string(name), std::string(report)}});
  rapidjson::Document d;
  d.Parse(summary.json.c_str(), summary.json.size());
  if (d.HasParseError() || !d.IsObject()) std::abort();  // a summary.json no program can read
  if (std::count(summary.csv.begin(), summary.csv.end(), '\n') != 2) std::abort();  // a row broken over lines
  return 0;
}
