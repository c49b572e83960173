/*
 * Builds the contents of the three tab-separated text exports (stems, inventoried trees, logs) and
 * writes one of them into the export folder. Each content function first makes a header line and
 * then one line per record, and every line goes through textExportLine, which cleans each field
 * and ends the line with CR LF. The caller builds the whole text first and then hands it to
 * writeTextExport, which saves it under a cleaned name.
 */
#include "export/text/textexports.h"


#include "common/atomicfile.h"
#include "common/cleantext.h"
#include "common/language.h"
#include "common/numtext.h"
#include "common/spreadsheetcell.h"
#include "export/exportdoc.h"
#include "harvest/species.h"

namespace quorvik {

namespace fs = std::filesystem;

// Trimming after the join also removes trailing tabs. For example, fields {"12", "", ""} join to
// "12\t\t" and end as "12\r\n", so a row whose last cells are empty can hold fewer fields than the
// header.
std::string textExportLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    // A field holds no tab or line break (it would shift the columns) and is
    // never read as a formula by a spreadsheet (a contract number "=...").
    line += spreadsheetSafe(cleanText(fields[i]));
  }
  while (!line.empty() && static_cast<unsigned char>(line.back()) < 33) line.pop_back();
  line += "\r\n";
  return line;
}

// The header block and the row block push columns under the same flags in the same order, with
// StemKey always first. A new column must be added at the same position in both blocks, or the
// values will sit under the wrong headings.
std::string stemTextFile(const std::vector<TypeDefs::TStem>& stems, const TStemTextColumns& c) {
  std::vector<std::string> h = {"StemKey"};
  if (c.cbInklTrsl) h.push_back(sel("Trädslag", "Species", "Trädslag", "Species", "Puulajit"));
  if (c.cbInklDbh) h.push_back("DBH (mm)");
  if (c.CBInklTid)
    h.push_back(sel("Avverkningstidpunkt", "Harvesting tme", "Avvirkningstidspunk", "Harvesting tme", "Harvesting tme"));
  if (c.CbInklKoord) h.push_back("SWEREF99X (m)"), h.push_back("SWEREF99Y (m)");
  if (c.cbInklBio) h.push_back(sel("Bioanpassad", "Fuel adapted", "Brenseltilpassad", "Fuel adapted", "Fuel adapted"));
  if (c.cbInklKranv)
    h.push_back(sel("Kranvinkel (fällning)", "Boom angle (felling)", "Kranvinkel (fällning)", "Boom angle (felling)",
                    "Nosturin/puomiston kulma (felling)"));
  if (c.CbInklKranvKap)
    h.push_back(sel("Kranvinkel (sista kap)", "Boom angle (last cut)", "Kranvinkel (siste kapp)",
                    "Boom angle (last cut)", "Nosturin/puomiston kulma (last cut)"));
  if (c.CBInklMaskinRiktn)
    h.push_back(sel("Maskinriktning", "Machine bearing", "Maskinretning ", "Machine bearing", "Koneen suunta"));
  std::string out = textExportLine(h);
  const std::string yes = sel("Ja", "Yes", "Ja", "Yes", "Yes"), no = sel("Nej", "No", "Nej", "No", "No");
  std::vector<std::string> f;
  for (const auto& s : stems) {
    f.clear();
    f.push_back(std::to_string(s.stemKey));
    if (c.cbInklTrsl) f.push_back(speciesName(s.trslFS));
    if (c.cbInklDbh) f.push_back(std::to_string(s.dbh));
    if (c.CBInklTid) f.push_back(s.harvDate);
    if (c.CbInklKoord) {
      // A stem whose RT90X is below 1 gets two empty cells instead of coordinates, which keeps the
      // columns after them aligned.
      if (s.stemCoord.RT90X < 1)
        f.emplace_back(), f.emplace_back();
      else
        f.push_back(std::to_string(s.stemCoord.RT90X)), f.push_back(std::to_string(s.stemCoord.RT90Y));
    }
    // Any bioAdapt value of 1 or more counts as fuel adapted.
    if (c.cbInklBio) f.push_back(s.bioAdapt >= 1 ? yes : no);
    if (c.cbInklKranv) f.push_back(std::to_string(s.stemCoord.craneAngle));
    if (c.CbInklKranvKap) f.push_back(std::to_string(s.stemCoord.craneAngleLastLog));
    if (c.CBInklMaskinRiktn) f.push_back(std::to_string(s.stemCoord.calcMachineDir));
    out += textExportLine(f);
  }
  return out;
}

// Unlike the stem file, this file has no fixed first column. With no box ticked, the header and
// every tree line come out as just CR LF.
std::string inventoryTextFile(const std::vector<TypeDefs::TInvTrad>& trees,
                              const std::vector<TypeDefs::TInvTrsl>& species, const TInventoryTextColumns& c,
                              const std::string& volEnhetStr) {
  std::vector<std::string> h;
  if (c.CbInklTrslInv) h.push_back(sel("Trädslag", "Species", "Trädslag", "Species", "Puulajit"));
  if (c.CbInklDbhInv) h.push_back("DBH (mm)");
  if (c.CbInklVolInv)
    h.push_back(sel("Skattad volym ", "Estimated vol", "Skattad volym", "Estimated vol", "Estimated vol") + volEnhetStr);
  if (c.CbInklHojdInv)
    h.push_back(sel("Skattad höjd (m)", "Estimated height (m)", "Skattad höjd (m)", "Estimated height (m)",
                    "Arvioitu pituus (m)"));
  std::string out = textExportLine(h);
  std::vector<std::string> f;
  for (const auto& t : trees) {
    f.clear();
    // An invTrslIndex outside the species list gives an empty name rather than an out-of-range
    // read.
    if (c.CbInklTrslInv) f.push_back(t.invTrslIndex < species.size() ? species[t.invTrslIndex].trslNamn : "");
    if (c.CbInklDbhInv) f.push_back(std::to_string(t.dbh));
    if (c.CbInklVolInv) f.push_back(numText(t.vol));
    if (c.CbInklHojdInv) f.push_back(numText(t.tradHojd));
    out += textExportLine(f);
  }
  return out;
}

std::string logTextFile(const std::vector<TypeDefs::TStem>& stems, const std::string& vo) {
  std::string out = textExportLine({"vo", "StemKey", "TrslgNr", "TrslgNamn", "stemCoord.RT90X", "stemCoord.RT90Y",
                                    "kranRT90X", "kranRT90Y", "LogKey", "m3sob", "m3sub", "diamTopOb", "diamTopUb",
                                    "LogLength"});
  // Species names 0 to 6 are fetched once with the language set to Swedish, and the language is
  // restored before any line is written.
  const int language = languageCode();
  setLanguageCode(langSwedish);  // the species name of the log file is always the Swedish one
  std::vector<std::string> names(7);
  for (int i = 0; i < 7; ++i) names[static_cast<size_t>(i)] = speciesName(i);
  setLanguageCode(language);
  for (const auto& s : stems) {
    const std::string key = std::to_string(s.stemKey);
    // A species code of 7 or more has no entry in names and leaves the name cell empty.
    const std::string name = s.trslFS < names.size() ? names[s.trslFS] : "";
    // The LogKey column is the log's 1-based position within its stem. A stem without logs writes
    // no line at all.
    for (size_t i = 0; i < s.log.size(); ++i) {
      const auto& l = s.log[i];
      out += textExportLine({vo, key, std::to_string(s.trslFS), name, std::to_string(s.stemCoord.RT90X),
                             std::to_string(s.stemCoord.RT90Y), std::to_string(s.stemCoord.kranRT90X),
                             std::to_string(s.stemCoord.kranRT90Y), std::to_string(i + 1), numText(l.m3sob),
                             numText(l.m3sub), std::to_string(l.diamTopOb), std::to_string(l.diamTopUb),
                             std::to_string(l.logLength)});
    }
  }
  return out;
}

fs::path writeTextExport(const fs::path& folder, const std::string& name, const std::string& text) {
  // The name is trimmed before cleaning, so a name of blanks only also falls back to "test". The
  // ".txt" is added after cleaning, so cleaning never alters the extension.
  const fs::path target = folder / (exportdoc::cleanFileName(trim(name), "test") + ".txt");
  writeFileAtomically(target, text);  // FileWriteError (a runtime_error) names the file and the reason
  return target;
}

}  // namespace quorvik
