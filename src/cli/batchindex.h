#pragma once
// The index page of many objects (a batch's results, or the monitored
// folder): one self-contained HTML page for the people who read the results.
// One table row per object with the summary's figures, each calculation
// area's template verdict as a coloured mark carrying the area's name, the
// object's position quality, a link to the object's own report page; the
// table sorts by a click on a column header and filters on a text and on the
// status; a small map shows where the objects lie, one dot per object.
//
// Nothing is fetched, the page's script and stylesheet are named by their
// digest in its content policy, and every text from a file is escaped.
// The state can be set from the address, as a link or a check would:
// index.html#sort=-stems&q=norra&status=failed&only=VO1
// (sort: a column key, "-" before it for descending; only: one object).
#include <filesystem>
#include <string>
#include <vector>

#include "batchsummary.h"

namespace quorvik::cli {

struct IndexEntry {
  SummaryRow row;
  // The object's report page relative to the index page ("nested/VO1/report.html",
  // "/" between folders, not yet percent-encoded); empty when the object has none.
  std::string reportHref;
};

std::string batchIndexPage(const std::vector<IndexEntry>& entries, const std::string& title);

// The name a folder goes by in the page's title: its last name ("results"
// for "/data/results/").
std::string folderTitle(const std::filesystem::path& folder);

// A relative address from a path: each segment between "/" percent-encoded
// (all but letters, digits and "-._~"), so that a folder named "a#b" or
// "x:y" stays one file name and never becomes a fragment or a scheme.
std::string percentEncodedPath(const std::string& path);

}  // namespace quorvik::cli
