// Aggregated files cut into chunks, superseded chunks, the sort command and
// the opening of pri files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "harvest/chunks.h"
#include "harvest/chunkstream.h"
#include "harvest/hprdocument.h"
#include "harvest/hprreader.h"
#include "harvest/hprwriter.h"
#include "harvest/sortfolder.h"
#include "platform/priconverter.h"
#include "platform/stemcorrection.h"
#include "core/hpr_fixture.h"
#include "core/hpr_parts.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using typedefsReadHpr::THprData;

// An aggregated document of n stems of one object.
std::string aggregated(int n, const std::string& contract = "4711", int objectKey = 12,
                       const std::string& spGrUser = "FI3_Birch", const std::string& objName = "Lövåsen") {
  testing::TestDocument t;
  t.stems = n;
  t.contract = contract;
  t.objectKey = objectKey;
  t.speciesUserID = spGrUser;
  t.speciesInfo = "Koivu";
  t.objectName = objName;
  return testing::productionDocument(t);
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::vector<std::int64_t> stemKeysOf(const std::vector<fs::path>& files) {
  THprData d;
  for (const auto& f : files) {
    const FileResult read = readHprFile(d, f);
    EXPECT_TRUE(read) << f << ": " << read.reason;
  }
  std::vector<std::int64_t> keys;
  for (const auto& s : d.stem) keys.push_back(s.stemKey);
  return keys;
}

TEST(Chunks, CutIntoChunksOfFourThousandWithEveryStemOnce) {
  struct Case {
    int stems;
    std::vector<std::string> names;
  } cases[] = {
      {10001,
       {"Quorvik_4711_Stm_1-4000_Complete.hpr", "Quorvik_4711_Stm_4001-8000_Complete.hpr", "Quorvik_4711_Stm_8001-10001.hpr"}},
      {4000, {"Quorvik_4711_Stm_1-4000.hpr"}},
      {1, {"Quorvik_4711_Stm_1-1.hpr"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stems);
    testing::TempDir dir;
    dir.write("agg.hpr", aggregated(c.stems));
    CutResult r = cutFolder(dir.path);
    EXPECT_TRUE(r.errors.empty());
    std::vector<std::string> chunkNames;
    for (const auto& p : r.chunks) chunkNames.push_back(p.filename().string());
    EXPECT_EQ(chunkNames, c.names);
    EXPECT_EQ(namesIn(dir.path), std::set<std::string>(c.names.begin(), c.names.end()));  // the source is gone
    auto keys = stemKeysOf(r.chunks);
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(c.stems));
    for (int i = 0; i < c.stems; ++i) EXPECT_EQ(keys[static_cast<std::size_t>(i)], 500 + i);
  }
}

TEST(Chunks, FinnishSpeciesGroupsGetTheAnalysisCodes) {
  testing::TempDir dir;
  dir.write("agg.hpr", aggregated(3, "1", 1, "FI3_Birch"));
  CutResult r = cutFolder(dir.path);
  ASSERT_EQ(r.chunks.size(), 1u);
  THprData d;
  const FileResult read = readHprFile(d, r.chunks[0]);
  ASSERT_TRUE(read) << read.reason;
  EXPECT_EQ(d.spGrDef.at(0).spGrInfo, "4");
}

TEST(Chunks, CuttingTwiceOrAGrownFileLeavesExactlyTheRightChunks) {
  testing::TempDir dir;
  dir.write("agg.hpr", aggregated(10001));
  cutFolder(dir.path);
  removeSupersededChunks(dir.path);
  auto first = namesIn(dir.path);
  // the same file delivered again
  dir.write("agg.hpr", aggregated(10001));
  cutFolder(dir.path);
  removeSupersededChunks(dir.path);
  EXPECT_EQ(namesIn(dir.path), first);
  // the file grew
  dir.write("agg.hpr", aggregated(12500));
  cutFolder(dir.path);
  auto removed = removeSupersededChunks(dir.path);
  EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"Quorvik_4711_Stm_1-4000_Complete.hpr",
                                                      "Quorvik_4711_Stm_4001-8000_Complete.hpr",
                                                      "Quorvik_4711_Stm_8001-12000_Complete.hpr",
                                                      "Quorvik_4711_Stm_12001-12500.hpr"}));
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].filename(), "Quorvik_4711_Stm_8001-10001.hpr");
  std::vector<fs::path> all;
  for (const auto& n : namesIn(dir.path)) all.push_back(dir.path / n);
  std::sort(all.begin(), all.end(), [](const fs::path& a, const fs::path& b) {
    std::string pa, pb;
    long long la = 0, lb = 0;
    chunkNameParts(a.filename().string(), pa, la);
    chunkNameParts(b.filename().string(), pb, lb);
    return la < lb;
  });
  EXPECT_EQ(stemKeysOf(all).size(), 12500u);
}

std::string fileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sort naming's chunks are written while the file is read. Each must be
// byte for byte the chunk the whole file, read first, gives for its stems:
// real files of several machines, chunk sizes that end on and between
// stems, and a species group defined only after the first chunks (those
// are withdrawn and the file is cut whole).
TEST(Chunks, ChunksWrittenWhileReadingEqualThoseOfTheWholeFile) {
  std::string late = aggregated(10);
  {
    // a second species group, defined after the fifth stem
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i) at = late.find("</Stem>", at) + 7;
    late.insert(at, "<SpeciesGroupDefinition><SpeciesGroupKey>2</SpeciesGroupKey><SpeciesGroupUserID>Late"
                    "</SpeciesGroupUserID><SpeciesGroupName>Gran</SpeciesGroupName><SpeciesGroupInfo>2"
                    "</SpeciesGroupInfo></SpeciesGroupDefinition>");
  }
  struct Case {
    std::string what;
    std::string text;
    int maxStems;
  } cases[] = {
      {"Komatsu, 2017", fileText(fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0201_MaxiXplorer_0310_20170309.hpr"), 4},
      {"a bunch of multi-tree stems across chunks",
       fileText(fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr"), 1},
      {"John Deere, 2024", fileText(fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0306_TimberMaticH_021015_20241119.hpr"),
       37},
      {"one chunk", aggregated(10), 4000},
      {"chunks end on the last stem", aggregated(9), 3},
      {"a species group after the first chunk", late, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    auto file = dir.write("agg.hpr", c.text);
    fs::create_directory(dir.path / "out");
    CutResult r = cutBatch({file}, ChunkNaming::Sort, dir.path / "out", nullptr, c.maxStems);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    THprData whole;
    HprReadOptions asRead;
    asRead.keepStemText = true;
    const FileResult read = readHprFile(whole, file, asRead);
    ASSERT_TRUE(read) << read.reason;
    finnishSpeciesCodes(whole);
    const std::size_t n = whole.stem.size();
    ASSERT_EQ(r.stems, n);
    ASSERT_EQ(r.chunks.size(), (n + static_cast<std::size_t>(c.maxStems) - 1) / static_cast<std::size_t>(c.maxStems));
    EXPECT_EQ(namesIn(dir.path / "out").size(), r.chunks.size());  // nothing withdrawn is left behind
    for (std::size_t i = 0; i < r.chunks.size(); ++i) {
      const std::size_t first = i * static_cast<std::size_t>(c.maxStems) + 1;
      const std::size_t last = std::min(n, first + static_cast<std::size_t>(c.maxStems) - 1);
      EXPECT_EQ(r.chunks[i].filename(), sortChunkName(chunkNamePart(whole, ChunkNaming::Sort), first, last, last < n));
      const std::string chunk = fileText(r.chunks[i]);
      const auto at = chunk.find("<ModificationDate>") + 18;
      HprWriteOptions clock;
      clock.modificationTime = chunk.substr(at, chunk.find('<', at) - at);
      clock.stemsAsRead = true;
      EXPECT_TRUE(chunk == "\xEF\xBB\xBF" + writeStemRange(whole, first, last, clock)) << r.chunks[i];
    }
  }
}

// The Stem elements of a hand-written document or its chunks, as written:
// from each line's start tag named `tag` to the end tag that begins a line
// (a "</Stem>" in a comment or CDATA section ends none).
std::vector<std::string> stemElements(const std::string& text, const std::string& tag = "Stem") {
  std::vector<std::string> out;
  const std::string open = "<" + tag + ">\n", close = "\n    </" + tag + ">";
  for (std::size_t at = 0; (at = text.find(open, at)) != std::string::npos;) {
    const std::size_t end = text.find(close, at);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at, end + close.size() - at));
    at = end;
  }
  return out;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

// A production document written by hand, as machines write them: what the
// reader does not keep (the stem's Extension, the crane tip's coordinates,
// SubObjectKey, comments, CDATA, a ">" in an attribute value) included.
std::string handWritten(const std::string& p, const std::string& rootNamespaces, int stems,
                        const std::string& declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                        const std::string& machine = "MK1", const std::string& species = "Tall",
                        std::int64_t firstKey = 1) {
  std::string t = declaration + "\n<!-- <Stem> in a comment is no stem -->\n<" + p + "HarvestedProduction" +
                  rootNamespaces + " version=\"3.3\">\n  <" + p + "HarvestedProductionHeader><" + p +
                  "CreationDate>2024-05-01T10:00:00+03:00</" + p + "CreationDate></" + p +
                  "HarvestedProductionHeader>\n  <" + p + "Machine machineCategory=\"Harvester\">\n    <" + p +
                  "MachineKey>" + machine + "</" + p + "MachineKey>\n    <" + p + "SpeciesGroupDefinition><" + p +
                  "SpeciesGroupKey>1</" + p + "SpeciesGroupKey><" + p + "SpeciesGroupUserID>" + species + "</" + p +
                  "SpeciesGroupUserID><" + p + "SpeciesGroupInfo>1</" + p + "SpeciesGroupInfo></" + p +
                  "SpeciesGroupDefinition>\n    <" + p + "ObjectDefinition><" + p + "ObjectKey>12</" + p +
                  "ObjectKey><" + p + "ContractNumber>4711</" + p + "ContractNumber><" + p +
                  "StartDate>2024-04-30</" + p + "StartDate></" + p + "ObjectDefinition>\n";
  for (int i = 0; i < stems; ++i) {
    const std::string key = std::to_string(firstKey + i);
    t += "    <" + p + "Stem>\n      <" + p + "StemKey>" + key + "</" + p + "StemKey>\n      <" + p +
         "ObjectKey>12</" + p + "ObjectKey><" + p + "SubObjectKey>3</" + p + "SubObjectKey>\n      <" + p +
         "SpeciesGroupKey> 1 </" + p + "SpeciesGroupKey>\n      <" + p +
         "StemCoordinates receiverPosition=\"Base machine position\" coordinateReferenceSystem='WGS84'><" + p +
         "Latitude latitudeCategory=\"North\">63.1" + key + "</" + p + "Latitude><" + p +
         "Longitude longitudeCategory=\"East\">17.2</" + p + "Longitude><" + p + "Altitude>120.5</" + p +
         "Altitude></" + p + "StemCoordinates>\n      <" + p +
         "StemCoordinates receiverPosition=\"Crane tip position when felling the tree\"><" + p +
         "Latitude>63.10004</" + p + "Latitude><" + p + "Longitude>17.20006</" + p + "Longitude></" + p +
         "StemCoordinates>\n      <!-- operator's note: </Stem> -->\n      <" + p + "Extension><" + p +
         "GpsPrecision note=\"a > b /&gt;\">2.5</" + p + "GpsPrecision><" + p + "NumberOfSatellites>14</" + p +
         "NumberOfSatellites><" + p + "FellCutStart>2024-05-01T10:00:0" + std::to_string(i % 10) + "</" + p +
         "FellCutStart><" + p + "Remark><![CDATA[<Stem> & </Stem>]]></" + p + "Remark><" + p + "Empty/></" + p +
         "Extension>\n      <" + p + "SingleTreeProcessedStem><" + p + "DBH>21" + std::to_string(i % 10) + "</" +
         p + "DBH><" + p + "Log><" + p + "ProductKey>1</" + p + "ProductKey><" + p +
         "LogVolume logVolumeCategory=\"m3sob\">0.1234</" + p + "LogVolume><" + p +
         "LogMeasurement><" + p + "LogDiameter logDiameterCategory=\"Top ob\">150</" + p + "LogDiameter><" + p +
         "LogLength>430</" + p + "LogLength></" + p + "LogMeasurement></" + p + "Log></" + p +
         "SingleTreeProcessedStem>\n    </" + p + "Stem>\n";
  }
  return t + "  </" + p + "Machine>\n</" + p + "HarvestedProduction>\n";
}

// Every stem travels through the cut as the machine wrote it, byte for
// byte, whether the chunks are written while the file is read (sort
// naming) or after (opening naming), in a default namespace or under a
// prefix: the chunk declares what the stems need to mean the same.
TEST(Chunks, StemsTravelThroughTheCutAsTheMachineWroteThem) {
  struct Case {
    std::string what, text, tag;
  } cases[] = {
      {"default namespace", handWritten("", " xmlns=\"urn:quillane:stanford2010\"", 7), "Stem"},
      {"a prefix declared on the root",
       handWritten("h:", " xmlns:h=\"urn:quillane:stanford2010\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"", 7),
       "h:Stem"},
      {"no namespace", handWritten("", "", 5), "Stem"},
  };
  for (const auto& c : cases) {
    for (ChunkNaming naming : {ChunkNaming::Sort, ChunkNaming::Opening}) {
      SCOPED_TRACE(c.what + (naming == ChunkNaming::Sort ? ", sort" : ", opening"));
      testing::TempDir dir;
      const auto file = dir.write("agg.hpr", c.text);
      fs::create_directory(dir.path / "out");
      CutResult r = cutBatch({file}, naming, dir.path / "out", nullptr, 3);
      ASSERT_TRUE(r.errors.empty()) << r.errors.front();
      ASSERT_EQ(r.chunks.size(), (stemElements(c.text, c.tag).size() + 2) / 3);
      std::vector<std::string> carried;
      THprData back;
      for (const auto& chunk : r.chunks) {
        const std::string text = fileText(chunk);
        for (auto& st : stemElements(text, c.tag)) carried.push_back(std::move(st));
        const FileResult read = readHprFile(back, chunk);
        ASSERT_TRUE(read) << read.reason << "\n" << text.substr(0, 2000);
        // the analysis reads the chunk too, and finds the crane tip's position and the GPS figures
        testing::TempDir one;
        const auto copy = one.write("c.hpr", text);
        HprDocument doc;
        const quorvik::FileResult loaded = loadHprDocument(copy, doc);
        ASSERT_TRUE(loaded) << loaded.reason;
      }
      EXPECT_EQ(carried, stemElements(c.text, c.tag));
      ASSERT_EQ(back.stem.size(), carried.size());
      for (const auto& st : back.stem) EXPECT_EQ(back.spGrDef[st.trsl].spGrUserID, "Tall") << st.stemKey;
    }
  }
}

// A file whose bytes are not UTF-8 cannot be copied byte for byte into a
// UTF-8 chunk: its stems are carried whole, every element kept, as text.
TEST(Chunks, AStemOfALatin1FileKeepsEveryElementInItsChunk) {
  std::string text = handWritten("", " xmlns=\"urn:quillane:stanford2010\"", 4,
                                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
  const std::string remark = "<Remark><![CDATA[<Stem> & </Stem>]]></Remark>";
  for (std::size_t at = 0; (at = text.find(remark, at)) != std::string::npos;)
    text.replace(at, remark.size(), "<Remark>Bj\xF6rk</Remark>");
  testing::TempDir dir;
  const auto file = dir.write("agg.hpr", text);
  fs::create_directory(dir.path / "out");
  CutResult r = cutBatch({file}, ChunkNaming::Sort, dir.path / "out", nullptr, 3);
  ASSERT_TRUE(r.errors.empty()) << r.errors.front();
  ASSERT_EQ(r.chunks.size(), 2u);
  std::size_t stems = 0;
  for (const auto& chunk : r.chunks) {
    const std::string t = fileText(chunk);
    const std::size_t n = occurrences(t, "<StemKey>");
    stems += n;
    for (const char* kept : {"<Remark>Bj\xC3\xB6rk</Remark>", "<GpsPrecision note=\"a &gt; b /&gt;\">2.5</GpsPrecision>",
                             "<NumberOfSatellites>14</NumberOfSatellites>", "<SubObjectKey>3</SubObjectKey>",
                             "receiverPosition=\"Crane tip position when felling the tree\"",
                             "<!-- operator's note: </Stem> -->"})
      EXPECT_EQ(occurrences(t, kept), n) << kept;
    THprData back;
    const FileResult read = readHprFile(back, chunk);
    EXPECT_TRUE(read) << read.reason;
  }
  EXPECT_EQ(stems, 4u);
}

// A stem that refers to an entity of the file's document type cannot be
// copied into a chunk, which carries no document type: the cut says so and
// leaves no chunk, and the file stays to be read as it is.
TEST(Chunks, AStemReferringToAnEntityOfTheDocumentTypeIsNotCut) {
  std::string text = handWritten("", " xmlns=\"urn:quillane:stanford2010\"", 4);
  text.insert(text.find("\n<!--"), "\n<!DOCTYPE HarvestedProduction [<!ENTITY op \"Olle\">]>");
  const std::size_t at = text.rfind("<Remark>");
  text.insert(at, "<Operator>&op;</Operator>");
  testing::TempDir dir;
  const auto file = dir.write("agg.hpr", text);
  fs::create_directory(dir.path / "out");
  for (ChunkNaming naming : {ChunkNaming::Sort, ChunkNaming::Opening}) {
    CutResult r = cutBatch({file}, naming, dir.path / "out", nullptr, 3);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("&op;"), std::string::npos) << r.errors[0];
    EXPECT_TRUE(r.chunks.empty());
    EXPECT_TRUE(namesIn(dir.path / "out").empty());
  }
}

// A hand-written document with more outside its stems than the cut reads:
// a full header (Norway's country code), the machine's maker, an operator
// with contact information, a vendor's Extension, a second object with a
// sub-object, and an element after the Machine.
std::string withMachineParts(const std::string& p, const std::string& rootNamespaces, int stems) {
  std::string t = handWritten(p, rootNamespaces, stems);
  auto leaf = [&p](const std::string& name, const std::string& value) {
    return "<" + p + name + ">" + value + "</" + p + name + ">";
  };
  t.insert(t.find("</" + p + "HarvestedProductionHeader>"),
           leaf("ModificationDate", "2024-05-01T11:00:00+03:00") + leaf("ApplicationVersionCreated", "Maker 7.1") +
               leaf("ApplicationVersionModified", "Maker 7.2") + leaf("CountryCode", "578") +
               leaf("SenderApplication", "Maker &amp; sons"));
  const std::string key = "</" + p + "MachineKey>\n";
  t.insert(t.find(key) + key.size(),
           "    " + leaf("MachineBaseManufacturer", "Rottne") + "\n    <" + p + "OperatorDefinition>" +
               leaf("OperatorKey", "1") + "<" + p + "ContactInformation>" + leaf("FirstName", "\xC3\x85sa") +
               leaf("Phone", "070 1") + "</" + p + "ContactInformation></" + p + "OperatorDefinition>\n    <" + p +
               "Extension><" + p + "VendorSetting limit=\"a > b\">x</" + p + "VendorSetting><!-- kept? --></" + p +
               "Extension>\n");
  const std::string firstStem = "    <" + p + "Stem>";
  t.insert(t.find(firstStem), "    <" + p + "ObjectDefinition>" + leaf("ObjectKey", "13") +
                                  leaf("ObjectName", "Norra") + leaf("ContractNumber", "4711") + "<" + p +
                                  "SubObject>" + leaf("SubObjectKey", "3") + leaf("SubObjectName", "Myren") + "</" +
                                  p + "SubObject></" + p + "ObjectDefinition>\n");
  t.insert(t.rfind("</" + p + "HarvestedProduction>"), "  <" + p + "Extension>" + leaf("Note", "after") + "</" + p +
                                                           "Extension>\n");
  return t;
}

// Every chunk repeats the file's elements outside the stems as the machine
// wrote them, whatever the cut reads of them, with both namings and in a
// default namespace, under a prefix or in none; only the header says when
// and by what the chunk was made. The chunks read and analyse.
TEST(Chunks, EveryChunkRepeatsTheFilesPartsOutsideTheStemsAsWritten) {
  struct Case {
    std::string what, text;
  } cases[] = {
      {"default namespace", withMachineParts("", " xmlns=\"urn:quillane:stanford2010\"", 7)},
      {"a prefix declared on the root",
       withMachineParts("h:", " xmlns:h=\"urn:quillane:stanford2010\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"", 7)},
      {"no namespace", withMachineParts("", "", 5)},
  };
  for (const auto& c : cases) {
    const auto source = testing::partsOutsideStems(c.text);
    ASSERT_EQ(source.size(), 11u) << c.text.substr(0, 3000);
    for (ChunkNaming naming : {ChunkNaming::Sort, ChunkNaming::Opening}) {
      SCOPED_TRACE(c.what + (naming == ChunkNaming::Sort ? ", sort" : ", opening"));
      testing::TempDir dir;
      const auto file = dir.write("agg.hpr", c.text);
      fs::create_directory(dir.path / "out");
      CutResult r = cutBatch({file}, naming, dir.path / "out", nullptr, 3);
      ASSERT_TRUE(r.errors.empty()) << r.errors.front();
      ASSERT_GE(r.chunks.size(), 2u);
      for (const auto& chunk : r.chunks) {
        const std::string text = fileText(chunk);
        auto parts = testing::partsOutsideStems(text);
        ASSERT_EQ(parts.size(), source.size()) << text.substr(0, 3000);
        for (std::size_t i = 0; i < parts.size(); ++i) {
          if (parts[i].name != "HarvestedProductionHeader") {
            EXPECT_EQ(parts[i], source[i]);
            continue;
          }
          // the header: the chunk's making, everything else as written
          std::string made = testing::withChildValue(source[i].text, "ModificationDate", "");
          made = testing::withChildValue(made, "ApplicationVersionModified", "");
          std::string header = testing::withChildValue(parts[i].text, "ModificationDate", "");
          header = testing::withChildValue(header, "ApplicationVersionModified", "");
          EXPECT_EQ(header, made);
          EXPECT_NE(parts[i].text.find("ApplicationVersionModified>Quillane Vintrex v"), std::string::npos)
              << parts[i].text;
          EXPECT_EQ(parts[i].text.find("11:00:00"), std::string::npos) << parts[i].text;
        }
        THprData back;
        const FileResult read = readHprFile(back, chunk);
        ASSERT_TRUE(read) << read.reason;
        EXPECT_EQ(back.objDef.size(), 2u);
        testing::TempDir one;  // the analysis processes the file it reads
        const auto copy = one.write("c.hpr", text);
        HprDocument doc;
        const quorvik::FileResult loaded = loadHprDocument(copy, doc);
        ASSERT_TRUE(loaded) << loaded.reason;
      }
    }
  }
}

// A species group the cut gives the analysis's code carries it in its
// chunk, in its SpeciesGroupInfo or, where the machine wrote none, in one
// added after its user ID; the rest of its definition stays as written.
TEST(Chunks, AFinnishSpeciesGroupCarriesItsCodeInItsDefinition) {
  const std::string plain = handWritten("", " xmlns=\"urn:quillane:stanford2010\"", 2, "<?xml version=\"1.0\"?>", "MK1",
                                        "FI3_Birch");
  std::string noInfo = plain;
  noInfo.erase(noInfo.find("<SpeciesGroupInfo>1</SpeciesGroupInfo>"), 38);
  struct Case {
    std::string what, text, definition;
  } cases[] = {
      {"with SpeciesGroupInfo", plain,
       "<SpeciesGroupDefinition><SpeciesGroupKey>1</SpeciesGroupKey><SpeciesGroupUserID>FI3_Birch</SpeciesGroupUserID>"
       "<SpeciesGroupInfo>4</SpeciesGroupInfo></SpeciesGroupDefinition>"},
      {"without", noInfo,
       "<SpeciesGroupDefinition><SpeciesGroupKey>1</SpeciesGroupKey><SpeciesGroupUserID>FI3_Birch</SpeciesGroupUserID>"
       "<SpeciesGroupInfo>4</SpeciesGroupInfo></SpeciesGroupDefinition>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const auto file = dir.write("agg.hpr", c.text);
    fs::create_directory(dir.path / "out");
    CutResult r = cutBatch({file}, ChunkNaming::Sort, dir.path / "out");
    ASSERT_EQ(r.chunks.size(), 1u);
    std::string definition;
    for (const auto& part : testing::partsOutsideStems(fileText(r.chunks[0])))
      if (part.name == "SpeciesGroupDefinition") definition = part.text;
    EXPECT_EQ(definition, c.definition);
    THprData back;
    const FileResult read = readHprFile(back, r.chunks[0]);
    ASSERT_TRUE(read) << read.reason;
    EXPECT_EQ(back.spGrDef.at(0).spGrInfo, "4");
  }
}

// What a chunk cannot repeat outside the stems leaves the file uncut, said
// by name, and no chunk: an entity of the file's document type (a chunk
// carries no document type) in a definition or in the root's attributes,
// and an element too large to repeat in every chunk.
TEST(Chunks, APartOutsideTheStemsThatAChunkCannotRepeatLeavesTheFileUncut) {
  const std::string text = handWritten("", " xmlns=\"urn:quillane:stanford2010\"", 4);
  const std::string doctype = "\n<!DOCTYPE HarvestedProduction [<!ENTITY op \"Olle\">]>";
  std::string inDefinition = text, inRoot = text, external = text, large = text;
  for (std::string* t : {&inDefinition, &inRoot}) t->insert(t->find("\n<!--"), doctype);
  inDefinition.insert(inDefinition.find("</ObjectDefinition>"), "<ObjectName>&op;</ObjectName>");
  external.insert(external.find("\n<!--"), "\n<!DOCTYPE HarvestedProduction [<!ENTITY ext SYSTEM \"/etc/passwd\">]>");
  external.insert(external.find("</ObjectDefinition>"), "<ObjectName>&ext;</ObjectName>");
  inRoot.insert(inRoot.find(" version=\"3.3\""), " owner=\"&op;\"");
  std::string many;
  for (int i = 0; many.size() <= (std::size_t{16} << 20); ++i) many += "<Setting>" + std::to_string(i) + "</Setting>";
  large.insert(large.find("    <ObjectDefinition>"), "    <Extension>" + many + "</Extension>\n");
  struct Case {
    std::string what, text, said;
  } cases[] = {
      {"an entity in a definition", inDefinition, "&op;"},
      {"an entity in the root's attributes", inRoot, "&op;"},
      {"an external entity in a definition", external, "&ext;"},
      {"an element of more than 16 MB", large, "<Extension>"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const auto file = dir.write("agg.hpr", c.text);
    fs::create_directory(dir.path / "out");
    for (ChunkNaming naming : {ChunkNaming::Sort, ChunkNaming::Opening}) {
      SCOPED_TRACE(c.what + (naming == ChunkNaming::Sort ? ", sort" : ", opening"));
      CutResult r = cutBatch({file}, naming, dir.path / "out", nullptr, 3);
      ASSERT_EQ(r.errors.size(), 1u);
      EXPECT_NE(r.errors[0].find(c.said), std::string::npos) << r.errors[0];
      EXPECT_NE(r.errors[0].find("agg.hpr"), std::string::npos) << r.errors[0];
      EXPECT_TRUE(r.chunks.empty());
      EXPECT_TRUE(namesIn(dir.path / "out").empty());
    }
    EXPECT_EQ(fileText(file), c.text);
  }
}

// Two machines read into one batch whose species group keys are the same
// number for different groups: the chunk keeps the groups apart by giving
// those stems' keys their machine key number (and only then changes a
// stem); one machine's stems keep the keys it wrote.
TEST(Chunks, TwoMachinesWhoseSpeciesKeysMeetKeepTheirSpeciesInTheChunk) {
  testing::TempDir dir;
  const auto a = dir.write("a.hpr", handWritten("", " xmlns=\"urn:quillane:stanford2010\"", 3,
                                                "<?xml version=\"1.0\"?>", "MK1", "Tall", 1));
  const auto b = dir.write("b.hpr", handWritten("", " xmlns=\"urn:quillane:stanford2010\"", 3,
                                                "<?xml version=\"1.0\"?>", "MK2", "Gran", 100));
  fs::create_directory(dir.path / "out");
  CutResult r = cutBatch({a, b}, ChunkNaming::Opening, dir.path / "out");
  ASSERT_TRUE(r.errors.empty()) << r.errors.front();
  ASSERT_EQ(r.chunks.size(), 1u);
  THprData back;
  const FileResult read = readHprFile(back, r.chunks[0]);
  ASSERT_TRUE(read) << read.reason;
  ASSERT_EQ(back.stem.size(), 6u);
  for (const auto& st : back.stem)
    EXPECT_EQ(back.spGrDef[st.trsl].spGrUserID, st.stemKey < 100 ? "Tall" : "Gran") << st.stemKey;
  // everything but the key is as written
  const auto stems = stemElements(fileText(r.chunks[0]));
  ASSERT_EQ(stems.size(), 6u);
  EXPECT_NE(stems[0].find("<SpeciesGroupKey>2</SpeciesGroupKey>"), std::string::npos) << stems[0];
  std::string unkeyed = stems[0];
  unkeyed.replace(unkeyed.find(">2<"), 3, "> 1 <");
  EXPECT_EQ(unkeyed, stemElements(fileText(a)).front());
}

// A chunk of several files holds every file's definitions, whatever the
// encoding of the first: the parts outside the stems of one file alone
// would leave the other's stems with another machine's species groups.
TEST(Chunks, AChunkOfSeveralFilesDefinesEveryFilesSpeciesGroups) {
  for (const char* declaration : {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"}) {
    SCOPED_TRACE(declaration);
    testing::TempDir dir;
    const auto a = dir.write("a.hpr", handWritten("", " xmlns=\"urn:quillane:stanford2010\"", 3, declaration, "MK1",
                                                  "Tall", 1));
    const auto b = dir.write("b.hpr", handWritten("", " xmlns=\"urn:quillane:stanford2010\"", 3,
                                                  "<?xml version=\"1.0\"?>", "MK2", "Gran", 100));
    fs::create_directory(dir.path / "out");
    CutResult r = cutBatch({a, b}, ChunkNaming::Opening, dir.path / "out");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.chunks.size(), 1u);
    THprData back;
    const FileResult read = readHprFile(back, r.chunks[0]);
    ASSERT_TRUE(read) << read.reason;
    ASSERT_EQ(back.stem.size(), 6u);
    for (const auto& st : back.stem)
      EXPECT_EQ(back.spGrDef[st.trsl].spGrUserID, st.stemKey < 100 ? "Tall" : "Gran") << st.stemKey;
  }
}

// A file that breaks off after chunks were written leaves none of them
// behind, and a file that had a chunk's name before is not touched.
TEST(Chunks, AFileBrokenAfterItsFirstChunksLeavesNoChunk) {
  testing::TempDir dir;
  std::string text = aggregated(10);
  std::size_t at = 0;
  for (int i = 0; i < 8; ++i) at = text.find("</Stem>", at) + 7;
  auto file = dir.write("agg.hpr", text.substr(0, at + 20));
  fs::create_directory(dir.path / "out");
  const auto earlier = dir.write("out/Quorvik_4711_Stm_4-6_Complete.hpr", "an earlier delivery");
  CutResult r = cutBatch({file}, ChunkNaming::Sort, dir.path / "out", nullptr, 3);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("agg.hpr"), std::string::npos);
  EXPECT_TRUE(r.chunks.empty());
  EXPECT_EQ(namesIn(dir.path / "out"), std::set<std::string>{earlier.filename().string()});
  EXPECT_EQ(fileText(earlier), "an earlier delivery");
  EXPECT_EQ(fileText(file), text.substr(0, at + 20));
}

TEST(Chunks, SupersededChunkNames) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> superseded;
  } cases[] = {
      {{"Quorvik_A_Stm_8001-8500.hpr", "Quorvik_A_Stm_8001-9200.hpr"}, {"Quorvik_A_Stm_8001-8500.hpr"}},
      {{"Quorvik_A_Stm_8001-8500.hpr", "Quorvik_A_Stm_8001-9200.hpr", "Quorvik_A_Stm_8001-12000_Complete.hpr"},
       {"Quorvik_A_Stm_8001-8500.hpr", "Quorvik_A_Stm_8001-9200.hpr"}},
      {{"Quorvik_A_Stm_1-4000_Complete.hpr", "Quorvik_A_Stm_11-400.hpr"}, {}},     // another first stem
      {{"Quorvik_A_Stm_1-300.hpr", "Quorvik_B_Stm_1-400.hpr"}, {}},                // another contract
      {{"Quorvik_A_Stm_1-300_Kestrom.hpr", "Quorvik_A_Stm_1-400.hpr"}, {"Quorvik_A_Stm_1-300_Kestrom.hpr"}},
      {{"Quorvik_Lovasen_Stm_1.hpr", "Quorvik_Lovasen_Stm_4001.hpr"}, {}},         // opening chunks have no range
  };
  for (const auto& c : cases) EXPECT_EQ(supersededChunks(c.names), c.superseded);
}

TEST(Chunks, OpeningSplitterNamesChunksByObjectName) {
  testing::TempDir dir;
  auto a = dir.write("a.hpr", aggregated(4500, "4711", 12, "FI1_Pine", "Lövåsen/../x"));
  ChunkSplitter splitter;
  auto chunks = splitter.Split({a}, 4000);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0], dir.path / "Quorvik_Lövåsen_._x_Stm_1.hpr");
  EXPECT_EQ(chunks[1], dir.path / "Quorvik_Lövåsen_._x_Stm_4001.hpr");
  EXPECT_TRUE(fs::exists(a));  // the selected file is kept
  EXPECT_EQ(splitter.Split({a}, 4000), chunks);  // again: the same chunks
  // the file grew: the second chunk is rewritten with every stem of the batch
  dir.write("a.hpr", aggregated(7000, "4711", 12, "FI1_Pine", "Lövåsen/../x"));
  chunks = splitter.Split({a}, 4000);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(stemKeysOf(chunks).size(), 7000u);
  // a broken file is reported and read as it is
  auto bad = dir.write("bad.hpr", "<HarvestedProduction><Machine>");
  RecordingSink sink;
  ChunkSplitter reporting(&sink);
  EXPECT_EQ(reporting.Split({bad}, 4000), std::vector<fs::path>{bad});
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].find("bad.hpr"), std::string::npos);
}

TEST(Chunks, NamePartsFromContentAreCleaned) {
  const std::pair<std::string, std::string> cases[] = {
      {"4711", "4711"},
      {"../../x", "_._x"},
      {"/etc", "_etc"},
      {"..", "_"},
      {"", "_"},
      {"a\tb\nc\x7f", "a_b_c_"},
      {"C:\\temp", "C__temp"},
      {" .hidden", "hidden"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanNamePart(in), out) << in;
  EXPECT_EQ(cleanNamePart(std::string(300, 'x')).size(), 80u);
  // a cut never splits a character
  std::string s;
  for (int i = 0; i < 100; ++i) s += "\xC3\xA5";
  std::string c = cleanNamePart(s, 81);
  EXPECT_EQ(c.size(), 80u);
}

TEST(SortFolder, FilesEveryObjectAndASecondRunMovesNothing) {
  testing::TempDir dir;
  fs::path sortDir = dir.path / "in";
  fs::create_directories(sortDir);
  std::ofstream(sortDir / "a.hpr") << aggregated(5, "4711", 12);
  std::ofstream(sortDir / "b.hpr") << aggregated(7, "4711", 13, "FI1_Pine");
  std::ofstream(sortDir / "hostile1.hpr") << aggregated(2, "../../x", 14);
  std::ofstream(sortDir / "hostile2.hpr") << aggregated(2, "/etc", 15);
  std::ofstream(sortDir / "hostile3.hpr") << aggregated(2, std::string(300, 'k'), 16);
  std::ofstream(sortDir / "hostile4.hpr") << aggregated(2, "a\x01\x1f" "b", 17);
  std::ofstream(sortDir / "empty.hpr") << aggregated(0, "4711", 18);
  std::ofstream(sortDir / "broken.hpr") << aggregated(3).substr(0, 700);
  fs::copy_file(fs::path(QUORVIK_TEST_DATA) / "classic" / "pri_Komatsu_MaxiX_3_19_201908.pri", sortDir / "k.pri");
  std::ofstream(sortDir / "notes.txt") << "left alone";

  ClassicPriConverter converter;
  SortOptions options;
  options.converter = &converter;
  RecordingSink sink;
  SortReport r = SortFolder(sortDir, options, sink);
  EXPECT_EQ(sink.messages.back(), "Klar!");

  std::map<std::string, std::string> filed;  // file name -> folder relative to the sort folder
  for (const auto& [from, to] : r.moved) {
    auto rel = fs::relative(to.parent_path(), sortDir).string();
    filed[to.filename().string()] = rel;
    // always inside the sort folder, one level down
    EXPECT_EQ(fs::weakly_canonical(to).string().rfind(fs::weakly_canonical(sortDir).string(), 0), 0u) << to;
    EXPECT_EQ(rel.find('/'), std::string::npos) << rel;
  }
  EXPECT_EQ(filed["a.hpr"], "VO4711_2024-04-30_12");
  EXPECT_EQ(filed["b.hpr"], "VO4711_2024-04-30_13");
  EXPECT_EQ(filed["hostile1.hpr"], "VO_._x_2024-04-30_14");
  EXPECT_EQ(filed["hostile2.hpr"], "VO_etc_2024-04-30_15");
  EXPECT_EQ(filed["hostile3.hpr"], "VO" + std::string(80, 'k') + "_2024-04-30_16");
  EXPECT_EQ(filed["hostile4.hpr"], "VOab_2024-04-30_17");  // XML cannot carry the control characters
  ASSERT_TRUE(filed.count("k_konverterad.hpr"));
  EXPECT_EQ(filed["k.pri"], filed["k_konverterad.hpr"]);
  EXPECT_EQ(filed["k.pri"].rfind("VO56_2019-08-06_", 0), 0u) << filed["k.pri"];
  EXPECT_FALSE(fs::exists(sortDir / "empty.hpr"));       // no stems: removed
  EXPECT_TRUE(fs::exists(sortDir / "broken.hpr"));       // reported and left as it was
  EXPECT_TRUE(fs::exists(sortDir / "notes.txt"));
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find("broken.hpr"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path / "x"));
  EXPECT_FALSE(fs::exists(dir.path / "etc"));

  RecordingSink again;
  SortReport second = SortFolder(sortDir, options, again);
  EXPECT_TRUE(second.moved.empty());
}

TEST(SortFolder, ContractOnlyGathersOneContract) {
  testing::TempDir dir;
  std::ofstream(dir.path / "a.hpr") << aggregated(2, "4711", 12);
  std::ofstream(dir.path / "b.hpr") << aggregated(2, "4711", 13);
  SortOptions options;
  options.contractOnly = true;
  RecordingSink sink;
  SortReport r = SortFolder(dir.path, options, sink);
  ASSERT_EQ(r.moved.size(), 2u);
  for (const auto& [from, to] : r.moved) EXPECT_EQ(to.parent_path().filename(), "VO4711_1967-08-15_99");
}

TEST(SortFolder, AggregatedFilesAreCutThenFiled) {
  testing::TempDir dir;
  std::ofstream(dir.path / "agg.hpr") << aggregated(4500, "4711", 12);
  SortOptions options;
  options.aggregatedFiles = true;
  RecordingSink sink;
  SortReport r = SortFolder(dir.path, options, sink);
  EXPECT_EQ(namesIn(dir.path / "VO4711_2024-04-30_12"),
            (std::set<std::string>{"Quorvik_4711_Stm_1-4000_Complete.hpr", "Quorvik_4711_Stm_4001-4500.hpr"}));
  EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"VO4711_2024-04-30_12"});
}

// The aggregated document of one machine: n stems from stem key 500.
std::string ofMachine(const std::string& machine, int n) {
  testing::TestDocument t;
  t.stems = n;
  t.machine = machine;
  t.objectName = "Lövåsen";
  return testing::productionDocument(t);
}

// Every stem (machine key and stem key) in the hpr files below a folder, counted.
std::map<std::string, int> machineStemsBelow(const fs::path& folder) {
  std::map<std::string, int> stems;
  for (auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".hpr") continue;
    THprData d;
    const FileResult read = readHprFile(d, e.path());
    EXPECT_TRUE(read) << e.path() << ": " << read.reason;
    for (const auto& st : d.stem) ++stems[d.machineKey + "/" + std::to_string(st.stemKey)];
  }
  return stems;
}

// The machine's aggregated file grows between two sorts: its first chunk,
// cut again, replaces the filed one (it holds the same stems), and the longer
// last chunk supersedes the earlier last one. Nothing stays in the sort
// folder and every stem is filed once.
TEST(SortFolder, AGrownAggregatedFileReplacesItsChunks) {
  testing::TempDir dir;
  SortOptions options;
  options.aggregatedFiles = true;
  for (int stems : {4500, 5000}) {
    std::ofstream(dir.path / "agg.hpr") << aggregated(stems, "4711", 12);
    RecordingSink sink;
    SortReport r = SortFolder(dir.path, options, sink);
    EXPECT_TRUE(r.problems.empty()) << stems << ": " << r.problems.front();
  }
  const fs::path object = dir.path / "VO4711_2024-04-30_12";
  EXPECT_EQ(namesIn(dir.path), std::set<std::string>{object.filename().string()});
  EXPECT_EQ(namesIn(object),
            (std::set<std::string>{"Quorvik_4711_Stm_1-4000_Complete.hpr", "Quorvik_4711_Stm_4001-5000.hpr"}));
  const auto stems = machineStemsBelow(object);
  EXPECT_EQ(stems.size(), 5000u);
  for (const auto& [key, n] : stems) ASSERT_EQ(n, 1) << key;
}

// A file of the same name with other stems is never replaced by the sort.
TEST(SortFolder, AFileOfTheSameNameWithOtherStemsStays) {
  testing::TempDir dir;
  const fs::path object = dir.path / "VO4711_2024-04-30_12";
  fs::create_directories(object);
  testing::TestDocument earlier;
  earlier.stems = 3;
  testing::TestDocument other = earlier;
  other.firstKey = 9000;
  std::ofstream(object / "delivery.hpr") << testing::productionDocument(earlier);
  std::ofstream(dir.path / "delivery.hpr") << testing::productionDocument(other);
  SortOptions options;
  RecordingSink sink;
  SortReport r = SortFolder(dir.path, options, sink);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_TRUE(fs::exists(dir.path / "delivery.hpr"));
  EXPECT_EQ(stemKeysOf({object / "delivery.hpr"}), (std::vector<std::int64_t>{500, 501, 502}));
}

// Two machines on one contract deliver aggregated files whose chunks share
// their names: the second machine's chunks once took the first one's names
// (its stems lost when its file was then removed) and a shorter chunk of one
// machine was removed as superseded by the other's. Every stem now stays,
// once, whether the files are sorted, cut by the split command's cutting,
// or cut again.
TEST(SortFolder, TwoMachinesOnOneContractKeepEveryStemOnce) {
  for (const char* how : {"sort", "cut each", "cut each twice"}) {
    testing::TempDir dir;
    std::ofstream(dir.path / "a.hpr") << ofMachine("Machine A", 4200);
    std::ofstream(dir.path / "b.hpr") << ofMachine("Machine B", 4300);
    const std::string what = how;
    fs::path where = dir.path;
    if (what == "sort") {
      SortOptions options;
      options.aggregatedFiles = true;
      RecordingSink sink;
      SortReport r = SortFolder(dir.path, options, sink);
      EXPECT_TRUE(r.problems.empty()) << r.problems.front();
      where = dir.path / "VO4711_2024-04-30_12";
      EXPECT_EQ(namesIn(dir.path), std::set<std::string>{where.filename().string()});
    } else {
      const fs::path out = dir.path / "out";
      fs::create_directory(out);
      for (int round = 0; round < (what == "cut each" ? 1 : 2); ++round)
        for (const char* f : {"a.hpr", "b.hpr"}) {
          CutResult r = cutIntoFolder(dir.path / f, out);
          EXPECT_TRUE(r.errors.empty()) << r.errors.front();
          EXPECT_EQ(r.chunks.size(), 2u) << f;
          for (const auto& c : r.chunks) EXPECT_TRUE(fs::exists(c)) << c;
          removeSupersededChunks(out);
        }
      where = out;
      EXPECT_TRUE(fs::exists(dir.path / "a.hpr"));  // the split command keeps its files
    }
    EXPECT_EQ(namesIn(where), (std::set<std::string>{"Quorvik_4711_Stm_1-4000_Complete.hpr",
                                                     "Quorvik_4711_Stm_4001-4200.hpr",
                                                     "Quorvik_4711_Machine B_Stm_1-4000_Complete.hpr",
                                                     "Quorvik_4711_Machine B_Stm_4001-4300.hpr"}))
        << how;
    const auto stems = machineStemsBelow(where);
    EXPECT_EQ(stems.size(), 8500u) << how;
    for (const auto& [key, n] : stems) ASSERT_EQ(n, 1) << how << " " << key;
  }
}

// A chunk that a later chunk of its name series supersedes goes only when
// the later chunks hold its stems.
TEST(Chunks, ASupersededChunkGoesOnlyWhenItsStemsAreHeldElsewhere) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, machine (4000 stems for "Complete")
    std::set<std::string> left;
  } cases[] = {
      {"the same machine's grown series",
       {{"Quorvik_4711_Stm_1-3000.hpr", "A"}, {"Quorvik_4711_Stm_1-4000_Complete.hpr", "A"}},
       {"Quorvik_4711_Stm_1-4000_Complete.hpr"}},
      {"the same machine's longer last chunk",
       {{"Quorvik_4711_Stm_1-3000.hpr", "A"}, {"Quorvik_4711_Stm_1-3500.hpr", "A"}},
       {"Quorvik_4711_Stm_1-3500.hpr"}},
      {"another machine's complete chunk",
       {{"Quorvik_4711_Stm_1-3000.hpr", "A"}, {"Quorvik_4711_Stm_1-4000_Complete.hpr", "B"}},
       {"Quorvik_4711_Stm_1-3000.hpr", "Quorvik_4711_Stm_1-4000_Complete.hpr"}},
      {"another machine's longer last chunk",
       {{"Quorvik_4711_Stm_1-3000.hpr", "A"}, {"Quorvik_4711_Stm_1-3500.hpr", "B"}},
       {"Quorvik_4711_Stm_1-3000.hpr", "Quorvik_4711_Stm_1-3500.hpr"}},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    for (const auto& [name, machine] : c.files) {
      std::string prefix;
      long long last = 0;
      ASSERT_TRUE(chunkNameParts(name, prefix, last));
      std::ofstream(dir.path / name) << ofMachine(machine, static_cast<int>(last));
    }
    removeSupersededChunks(dir.path);
    EXPECT_EQ(namesIn(dir.path), c.left) << c.what;
  }
}

// The real John Deere pri file converts, opens and is analysed.
TEST(PriOpening, RealJohnDeereFileOpensAndIsAnalysed) {
  testing::TempDir dir;
  auto pri = dir.copy(fs::path(QUORVIK_TEST_DATA) / "classic" / "pri_JD_Timbermatic_2_1_18_20190401.pri");
  ClassicPriConverter converter;
  KestromProcessor processor;
  testing::WorkspaceFixture fx;
  fx.env.priConverter = &converter;
  fx.env.processor = &processor;
  fx.env.programFolder = dir.path;
  auto w = fx.workspace();
  w->OpenFiles({pri});
  EXPECT_TRUE(w->unreadFiles.empty());
  EXPECT_TRUE(w->Kestrom);
  EXPECT_TRUE(fs::exists(dir.path / "pri_JD_Timbermatic_2_1_18_20190401_konverterad_Kestrom.hpr"));
  EXPECT_FALSE(fs::exists(dir.path / "pri_JD_Timbermatic_2_1_18_20190401.hpr"));
  // 221/1 gives 8 445 single stems; the two multi-tree bunches of 267/2 come on
  // top; every stem has a position, so none is rejected
  EXPECT_EQ(w->stems.size(), 8445u + 2u);
  std::size_t placed = 0, bunches = 0;
  for (const auto& s : w->stems) {
    placed += s.stemCoord.RT90X != 0;
    bunches += s.mth;
  }
  EXPECT_EQ(placed, w->stems.size());
  EXPECT_EQ(bunches, 2u);
  EXPECT_GT(w->totAreal, 1.0);
  EXPECT_FALSE(w->clusters.empty());
  EXPECT_FALSE(w->stripRoads.stemGroupArr.empty());
  // No message but the receiver's: this machine's steps at a working spot are
  // long (median 1.4 m, 90th percentile 4.1 m), which the opening says once.
  ASSERT_EQ(w->gnss.object.verdict, GnssVerdict::Doubtful);
  EXPECT_EQ(w->messages, std::vector<std::string>{gnssWarning(w->gnss.object, w->texts.Caption)});
  // opened again: the earlier conversion is read
  auto w2 = fx.workspace();
  w2->OpenFiles({pri});
  EXPECT_EQ(w2->stems.size(), w->stems.size());
}

// The Komatsu pri file has no positions: converted, then the message for an
// object without coordinates.
TEST(PriOpening, FileWithoutPositionsGivesTheNoCoordinatesMessage) {
  testing::TempDir dir;
  auto pri = dir.copy(fs::path(QUORVIK_TEST_DATA) / "classic" / "pri_Komatsu_MaxiX_3_19_201908.pri");
  ClassicPriConverter converter;
  testing::WorkspaceFixture fx;
  fx.env.priConverter = &converter;
  auto w = fx.workspace();
  w->OpenFiles({pri});
  EXPECT_TRUE(w->unreadFiles.empty());
  EXPECT_TRUE(fs::exists(dir.path / "pri_Komatsu_MaxiX_3_19_201908_konverterad.hpr"));
  EXPECT_NE(std::find(fx.sink.messages.begin(), fx.sink.messages.end(),
                      "Samtliga stammar saknar koordinater och presentation kan därför inte göras!"),
            fx.sink.messages.end());
}

TEST(PriOpening, AnHprFileOfTheSameNameIsNeverOverwritten) {
  testing::TempDir dir;
  auto pri = dir.copy(fs::path(QUORVIK_TEST_DATA) / "classic" / "pri_Komatsu_MaxiX_3_19_201908.pri");
  auto hpr = dir.write("pri_Komatsu_MaxiX_3_19_201908.hpr", "original");
  ClassicPriConverter converter;
  fs::path got;
  const FileResult converted = convertPriForOpening(converter, pri, got);
  ASSERT_TRUE(converted) << converted.reason;
  EXPECT_EQ(got, dir.path / "pri_Komatsu_MaxiX_3_19_201908_konverterad.hpr");
  std::ifstream in(hpr);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "original");
  EXPECT_FALSE(fs::exists(dir.path / "pri_Komatsu_MaxiX_3_19_201908_konverterad.pri"));  // the copy is gone
}

TEST(PriOpening, FailedConversionGivesTheMessage) {
  testing::TempDir dir;
  auto pri = dir.write("x.pri", "1 2 \nSTM~");
  ClassicPriConverter converter;
  testing::WorkspaceFixture fx;
  fx.env.priConverter = &converter;
  auto w = fx.workspace();
  w->OpenFiles({pri});
  ASSERT_EQ(w->unreadFiles.size(), 1u);
  ASSERT_FALSE(fx.sink.messages.empty());
  EXPECT_EQ(fx.sink.messages[0].rfind("Misslyckad konvertering av pri-fil. ", 0), 0u) << fx.sink.messages[0];
}

}  // namespace
}  // namespace quorvik

namespace quorvik {
namespace {

// An object opened as the chunks of its file is analysed document by
// document, and the machine directions carry over: every stem gets the
// heading and the crane tip it gets in the uncut file (a working spot cut
// in two at a chunk's end waits for the next chunk), and with crane
// positions, whose grid is laid over the whole object, the area is the
// uncut file's. With machine positions the grid is laid over the first
// document's stems and grows by whole squares, so the chunks' squares may
// lie otherwise than the uncut file's.
TEST(Chunks, ChunksOfAnObjectGiveEveryStemTheHeadingAndCraneTipOfTheUncutFile) {
  struct Case {
    const char* file;
    int maxStems;
  } cases[] = {
      {"HPR_V0306_TimberMaticH_021015_20241119.hpr", 25},
      {"HPR_V0306_TimberMaticH_021015_20241119.hpr", 7},
      {"HPR_V0303_MaxiXT_0116_20240424.hpr", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " in chunks of " + std::to_string(c.maxStems));
    testing::TempDir dir;
    const auto file = dir.copy(testing::realHpr(c.file));
    fs::create_directory(dir.path / "chunks");
    CutResult r = cutBatch({file}, ChunkNaming::Opening, dir.path / "chunks", nullptr, c.maxStems);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_GT(r.chunks.size(), 2u);
    testing::WorkspaceFixture fx1, fx2;
    auto uncut = fx1.workspace();
    uncut->OpenFiles({file});
    auto cut = fx2.workspace();
    cut->OpenFiles(r.chunks);
    ASSERT_TRUE(uncut->kranvinkel);
    ASSERT_EQ(cut->stems.size(), uncut->stems.size());
    for (std::size_t i = 0; i < uncut->stems.size(); ++i) {
      const auto& a = uncut->stems[i].stemCoord;
      const auto& b = cut->stems[i].stemCoord;
      EXPECT_EQ(b.RT90X, a.RT90X) << i;
      EXPECT_EQ(b.RT90Y, a.RT90Y) << i;
      EXPECT_EQ(b.calcMachineDir, a.calcMachineDir) << i;
      EXPECT_EQ(b.kranRT90X, a.kranRT90X) << i;
      EXPECT_EQ(b.kranRT90Y, a.kranRT90Y) << i;
    }
    uncut->rbKranKoordClick(true);
    cut->rbKranKoordClick(true);
    EXPECT_GT(uncut->totAreal, 0);
    EXPECT_EQ(cut->totAreal, uncut->totAreal);
    EXPECT_EQ(cut->areaGrid.originNorthing(), uncut->areaGrid.originNorthing());
    EXPECT_EQ(cut->areaGrid.originEasting(), uncut->areaGrid.originEasting());
  }
}

}  // namespace
}  // namespace quorvik
