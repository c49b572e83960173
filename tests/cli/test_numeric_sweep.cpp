// Every numeric element of two small real production files (a John Deere
// and a Komatsu layout) set in turn to values no machine writes: zero, -1,
// the ends of 32- and 64-bit integers, 1e308, infinities, NaN, an empty
// text, a decimal comma and a hexadecimal number. Each file is analysed
// whole; the report is always valid JSON and nothing that is not a finite
// number reaches it or the exports. Run in the sanitizer build too, where any
// overflow stops the test.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "common/numtext.h"
#include "run_process.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;

std::string localPart(const char* qname) {
  std::string n = qname;
  const auto colon = n.find(':');
  return colon == std::string::npos ? n : n.substr(colon + 1);
}

// The elements holding one number, one of each place in the document (the
// path of element names from the root), in document order.
std::vector<pugi::xml_node> numericElements(const pugi::xml_document& doc) {
  std::vector<pugi::xml_node> out;
  std::set<std::string> seen;
  struct Walker : pugi::xml_tree_walker {
    std::vector<pugi::xml_node>* out;
    std::set<std::string>* seen;
    bool for_each(pugi::xml_node& n) override {
      if (n.type() != pugi::node_element) return true;
      pugi::xml_node text = n.first_child();
      if (!text || text.type() != pugi::node_pcdata || text.next_sibling()) return true;
      if (!parseDouble(text.value())) return true;
      std::string path;
      for (pugi::xml_node p = n; p && p.type() == pugi::node_element; p = p.parent()) path = localPart(p.name()) + "/" + path;
      if (seen->insert(path).second) out->push_back(n);
      return true;
    }
  } walker;
  walker.out = &out;
  walker.seen = &seen;
  const_cast<pugi::xml_document&>(doc).traverse(walker);
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool holdsNonFinite(const std::string& text) {
  for (const char* t : {">inf<", ">-inf<", ">nan<", ">-nan<", "\"inf\"", "\"nan\"", ",inf", ",nan", "inf,", "nan,"})
    if (text.find(t) != std::string::npos) return true;
  return false;
}

TEST(NumericSweep, EveryNumericElementOfARealFileTakesValuesNoMachineWrites) {
  const char* values[] = {"0",    "-1",     "2147483647", "-2147483648", "9223372036854775808", "1e308",
                          "-1e308", "inf",  "nan",        "",            "1,5",                 "0x10"};
  std::random_device rd;
  const fs::path scratch = fs::temp_directory_path() / ("quorvik-sweep-" + std::to_string(rd()));
  fs::create_directories(scratch);
  for (const char* name : {"HPR_V0300_TimberMaticH_020125_20210211.hpr", "HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr"}) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((fs::path(QUORVIK_TEST_DATA) / "hpr" / name).c_str(),
                              pugi::parse_default | pugi::parse_declaration));
    const auto elements = numericElements(doc);
    ASSERT_GT(elements.size(), 20u) << name;
    const fs::path file = scratch / name;
    for (pugi::xml_node n : elements) {
      pugi::xml_node text = n.first_child();
      const std::string original = text.value();
      for (const char* v : values) {
        text.set_value(v);
        ASSERT_TRUE(doc.save_file(file.c_str(), "", pugi::format_raw));
        const std::string what = std::string(name) + ": " + n.path('/') + " = \"" + v + "\"";
        const bool withOutputs = std::string(v) == "1e308" || std::string(v) == "-1e308";
        std::vector<std::string> args{"analyse", "--no-stem-correction", "--quiet", "--json", "-"};
        if (withOutputs) {
          fs::remove_all(scratch / "export");
          args.insert(args.end(), {"--export", (scratch / "export").string(), "--html", (scratch / "r.html").string()});
        }
        args.push_back(file.string());
        std::ostringstream out, err;
        cli::run(args, out, err, false);
        rapidjson::Document report;
        report.Parse(out.str().c_str(), out.str().size());
        ASSERT_FALSE(report.HasParseError()) << what << "\n" << out.str().substr(0, 2000);
        ASSERT_TRUE(report.IsObject()) << what;
        if (withOutputs) {
          if (fs::exists(scratch / "export")) {
            for (auto& e : fs::recursive_directory_iterator(scratch / "export")) {
              const auto ext = e.path().extension();
              if (!e.is_regular_file() || ext == ".shp" || ext == ".shx" || ext == ".dbf") continue;
              EXPECT_FALSE(holdsNonFinite(slurp(e.path()))) << what << ": " << e.path();
            }
          }
          EXPECT_FALSE(holdsNonFinite(slurp(scratch / "r.html"))) << what;
        }
      }
      text.set_value(original.c_str());
    }
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
}

}  // namespace
}  // namespace quorvik
