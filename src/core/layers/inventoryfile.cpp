/*
 * Reads and checks a classic inventory file. The text is split at '~' into records, and every
 * record that is not blank must parse to a number and a type. Only then is the whole text read
 * into a tinvobj, whose variables are type-checked and turned into lists. The species names and
 * codes build a table from code to index. Each tree's code is looked up in the caller's table, or
 * else in the file's own, and its diameter is range-checked. Any failure returns a TInventoryRead
 * with only the variable and the reason set.
 */
#include "layers/inventoryfile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/regularfile.h"
#include "harvest/classicfile.h"

namespace quorvik {

namespace {

// An empty record counts as well, so the text after a final '~', such as a trailing line break, is
// not taken for a broken record.
bool onlyDelimiters(std::string_view record) {
  return std::all_of(record.begin(), record.end(), [](char c) { return c == '\r' || c == '\n' || c == ' '; });
}

// Lower case for ASCII and the Swedish and Norwegian letters Å Ä Ö Æ Ø in UTF-8.
std::string lowerName(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

std::string varName(int nr, int typ) { return std::to_string(nr) + "/" + std::to_string(typ); }

// A failure carries only the variable and the reason; species and trees stay empty.
TInventoryRead failed(std::string variable, std::string why) {
  TInventoryRead r;
  r.variable = std::move(variable);
  r.failure = std::move(why);
  return r;
}

// The types the inventory variables may carry.
bool knownType(int nr, int typ) {
  switch (nr) {
    case 120: return typ >= 1 && typ <= 3;
    case 222: return typ == 3;
    case 651: case 652: case 653: case 654: case 655: case 656: case 671: return typ == 1;
    default: return true;  // other variables are not the inventory's concern
  }
}

}  // namespace

std::optional<tStfdListError> tinvobj::MakeAllDataLists() {
  std::optional<tStfdListError> first;
  auto make = [&](int nr, int typ, bool integers) {
    tStanfordVar* v = getVar(nr, typ);
    if (!v) return;
    auto err = integers ? v->makeIntList() : v->makeDataList();
    // Only integer lists report: an error from a data list is dropped, and of the integer lists
    // the first error in the call order below is kept.
    if (err && !first && integers) first = err;
  };
  make(222, 3, false);
  make(120, 1, false);
  make(120, 3, true);  // codes may be written one per line
  make(651, 1, false);
  make(652, 1, true);
  make(653, 1, true);
  for (int nr : {654, 655, 656, 671}) make(nr, 1, false);
  return first;
}

const std::vector<std::string>& speciesMatchNames() {
  static const std::vector<std::string> names = {"Tall", "Gran", "Björk", "Contorta", "Övrigt"};
  return names;
}

std::uint8_t matchSpeciesClass(const std::string& inventoryName) {
  const std::string name = lowerName(inventoryName);
  std::uint8_t match = 0;
  const auto& classes = speciesMatchNames();
  for (size_t i = 0; i < classes.size(); ++i) {
    const std::string cls = lowerName(classes[i]);
    // An empty name would be found inside every class name; skipping it leaves match at 0, so the
    // result is 5.
    if (name.empty()) continue;
    // Every class is tried and a later match overwrites an earlier one: "Tallgran" contains both
    // "tall" (1) and "gran" (2) and gives 2.
    if (name.find(cls) != std::string::npos || cls.find(name) != std::string::npos)
      match = static_cast<std::uint8_t>(i + 1);
  }
  return match ? match : 5;
}

TInventoryRead readInventoryText(std::string_view text, const TInventorySpecies* table) {
  // Every record must parse: a record with content that gives no number and
  // type is broken (a record starting with a carriage return counts as broken too).
  size_t pos = 0, index = 0;
  while (pos < text.size()) {
    // A record ends at the next '~'; without one it runs to the end of the text.
    size_t end = text.find('~', pos);
    std::string_view record = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (!onlyDelimiters(record)) {
      tStanfordVar probe;
      parseClassicRecord(record, probe);
      if (probe.nr == 0 && probe.typ == 0) {
        // Up to 20 bytes of the record go into the message, with line breaks turned to spaces so
        // the message stays on one line.
        std::string start(record.substr(0, std::min<size_t>(record.size(), 20)));
        for (char& c : start)
          if (c == '\r' || c == '\n') c = ' ';
        return failed("record " + std::to_string(index + 1), "broken record \"" + start + "\"");
      }
    }
    ++index;
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }

  // The text is parsed as a whole only after every record passed the check above.
  tinvobj f;
  f.readFromText(text);
  for (const auto& v : f.vars)
    if (!knownType(v->nr, v->typ)) return failed(varName(v->nr, v->typ), "unknown type " + std::to_string(v->typ));
  if (auto err = f.MakeAllDataLists()) return failed(varName(err->nr, err->typ), err->reason);

  TInventoryRead r;
  // The file's own species table.
  const tStanfordVar* names = f.getVar(120, 1);
  const tStanfordVar* codes = f.getVar(120, 3);
  if (names && codes) {
    if (names->GetcountData() != codes->GetcountData())
      return failed("120/3", std::to_string(codes->GetcountData()) + " species codes for " +
                                 std::to_string(names->GetcountData()) + " species names (120/1)");
    // With at most 255 names, every index fits the uint8_t invTrslIndex of a tree.
    if (names->GetcountData() > 255) return failed("120/1", "more than 255 species");
    TInventorySpecies sp;
    int largest = -1;
    for (size_t i = 0; i < codes->GetcountData(); ++i) {
      const auto code = codes->getListInt(i);
      if (code < 0 || code > 100000) return failed("120/3", "species code " + std::to_string(code) + " out of range");
      largest = std::max(largest, static_cast<int>(code));
    }
    // Sized to the largest code plus one and filled with -1 where no name has the code; with no
    // codes, largest stays -1 and the table is empty. The 100000 limit above keeps this table
    // small.
    sp.indexOfCode.assign(static_cast<size_t>(largest + 1), -1);
    for (size_t i = 0; i < names->GetcountData(); ++i) {
      std::string n = classicTextToUtf8(names->getListStr(i));
      while (!n.empty() && (n.back() == '\r' || n.back() == ' ')) n.pop_back();
      sp.names.push_back({n, matchSpeciesClass(n)});
      // A code that appears twice maps to the later name.
      sp.indexOfCode[static_cast<size_t>(codes->getListInt(i))] = static_cast<int>(i);
    }
    r.species = std::move(sp);
  } else if (names || codes) {
    return failed(names ? "120/3" : "120/1", "species names and codes must come together");
  }
  // A table passed by the caller takes precedence over the file's own; with neither, every tree
  // fails the code check below.
  const TInventorySpecies* use = table ? table : (r.species ? &*r.species : nullptr);

  // The trees.
  const tStanfordVar* treeCodes = f.getVar(652, 1);
  const tStanfordVar* diameters = f.getVar(653, 1);
  // Without diameters no trees are read, and only the species table, if any, is returned.
  if (!diameters) return r;  // a file without trees
  const size_t n = diameters->GetcountData();
  // A missing 652/1 is reported as 0 species codes.
  if (!treeCodes || treeCodes->GetcountData() != n)
    return failed("652/1", std::to_string(treeCodes ? treeCodes->GetcountData() : 0) + " species codes for " +
                               std::to_string(n) + " diameters (653/1)");
  r.trees.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const auto code = treeCodes->getListInt(i);
    if (!use || code < 0 || static_cast<size_t>(code) >= use->indexOfCode.size() ||
        use->indexOfCode[static_cast<size_t>(code)] < 0)
      return failed("652/1", "tree " + std::to_string(i + 1) + ": species code " + std::to_string(code) +
                                 " is not named by the inventory (120/3)");
    const auto dbh = diameters->getListInt(i);
    if (dbh < 0 || dbh > 10000)
      return failed("653/1", "tree " + std::to_string(i + 1) + ": diameter " + std::to_string(dbh) + " mm out of range");
    TypeDefs::TInvTrad t;
    t.invTrslIndex = static_cast<std::uint8_t>(use->indexOfCode[static_cast<size_t>(code)]);
    t.dbh = static_cast<int>(dbh);
    r.trees.push_back(t);
  }
  return r;
}

TInventoryRead readInventoryFile(const std::filesystem::path& file, const TInventorySpecies* table) {
  // A plain file of reasonable size only: a FIFO is refused, not waited on.
  std::string text;
  // A read failure names no variable; the reason comes from readRegularFile.
  if (const FileResult read = readRegularFile(file, text, kMaxClassicFileBytes); !read) return failed("", read.reason);
  return readInventoryText(text, table);
}

}  // namespace quorvik
