#pragma once
// The object's report page: one self-contained HTML document (inline SVG,
// CSS and a little plain JavaScript, nothing fetched) that a forest owner
// opens from an e-mail. The main map with switchable layers (calculation
// areas' squares, stems, machine positions, strip roads), zoomable; the
// calculation areas' table with removal and remaining stand; the key
// figures; the thinning template chart with each area's point; the strip
// road figures and the messages; in the installation's language; a print
// stylesheet for A4. Every text from the files is escaped.
//
// Layers can be switched off from the address: report.html#hide=stems,roads
// (layer keys: squares, stems, machine, roads).
#include <cstddef>
#include <string>
#include <string_view>

#include "export/exportresults.h"

namespace quorvik {

struct HtmlReportOptions {
  // Beyond this many stems the map is drawn compact, so that a browser opens
  // a large object quickly: the stems as grouped dots (one path per colour
  // and size, every stem still drawn once), the machine positions once per
  // square metre, the squares and strip roads one path per colour, positions
  // to a tenth of a metre. The page says so.
  std::size_t compactMarksAbove = 20000;
};

std::string renderHtmlReport(const TExportResults& w, const HtmlReportOptions& options = {});

// Text for HTML element content and attribute values: & < > " ' escaped,
// control characters (but line breaks) removed, invalid UTF-8 replaced.
std::string escapeHtml(std::string_view text);

}  // namespace quorvik
