// The Forestand export of a small finished object, read back through the
// Forestand model; the summary prognosis sum and the smoothed square figures.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "common/xmlnames.h"
#include "core/export_fixture.h"
#include "export/forestand/forestandexport.h"
#include "common/forestandnames.h"
#include "export/forestand/forestandparser2.h"

namespace quorvik::testing {
namespace {

using forestand::tFsObjectPopulation;
using forestand::tFsPlaceShape;
using forestand::tRoot;

// The species-group URI built from the code-list base; the area 40003 populations below are
// compared against it both as the dominant species and as a population's own species.
const std::string birch = std::string(forestand::codeListBaseUri) + "/SpeciesGroups/InhemskBjork";

// The element descendants of node with a local name, in document order.
std::vector<pugi::xml_node> descendants(const pugi::xml_node& node, std::string_view name) {
  // Depth-first and recursive, so the result is in document order, and a match's own matching
  // descendants follow it; text, comment and other non-element nodes are skipped but still not
  // descended into.
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (localName(c) == name) out.push_back(c);
    auto more = descendants(c, name);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

// Searches direct children only, in model order, and returns the first whose place id matches;
// nullptr when none does.
const tFsPlaceShape* enclosedById(const tFsPlaceShape& parent, const std::string& id) {
  for (const auto& e : parent.getEnclosedPlaceShapes())
    if (e->getPlaceId() == id) return e.get();
  return nullptr;
}

// Keeps the model's order, so the vector comparisons below also check the order in which the
// enclosed shapes were written.
std::vector<std::string> enclosedIds(const tFsPlaceShape& parent) {
  std::vector<std::string> ids;
  for (const auto& e : parent.getEnclosedPlaceShapes()) ids.push_back(e->getPlaceId());
  return ids;
}

// A missing or unparsable "area" property gives -1, so it fails the DOUBLE_EQ checks instead of
// passing as zero.
double areaOf(const tFsPlaceShape& p) { return parseDouble(p.getSimpleProperty("area")).value_or(-1); }

TEST(ForestandExport, RemovalOnlyWhenThePrognosisSumFails) {
  ExportFixture x;
  // With every prognosis failed, only the removal inventory can be written; the flags checked
  // below are read after the build, so they show the state the build leaves.
  x.failPrognoses();
  const std::string text = x.w->buildForestandDocument();
  EXPECT_FALSE(x.w->kvarPrognoser);
  EXPECT_FALSE(x.w->clusters.back().kvarPrognos);
  EXPECT_FALSE(x.summaryArea().successful);
  EXPECT_EQ(x.summaryArea().resultMessage, "Prognos för kvarvarande skog misslyckades.");

  auto root = tRoot::fromText(text);
  // One inventory here against three when the prognoses succeed: only the removal (objective E18)
  // survives.
  ASSERT_EQ(root->getActivityInventory().size(), 1u);
  EXPECT_EQ(root->getActivityInventory()[0]->getObjective(), "E18");
  // The areas are still described by their removal, without harvest shares.
  const tFsPlaceShape& O = *root->getActivityInventory()[0]->getPlaceShape();
  EXPECT_EQ(enclosedIds(O), (std::vector<std::string>{"40002", "40003", "ovrigaDelarAvObjektet"}));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(text.c_str()));
  // No Harvest element anywhere, because the harvest shares only come from a successful prognosis.
  EXPECT_TRUE(descendants(doc, "Harvest").empty());
  EXPECT_EQ(descendants(doc, "Activity_Thinning_AB").size(), 3u);  // two areas and the summary area
}

// Builds the full document once and reads it back through tRoot; every figure below is a value
// written by the export and then parsed again.
TEST(ForestandExport, DocumentReadBackGivesTheValuesWritten) {
  ExportFixture x;
  const std::string text = x.w->buildForestandDocument();
  auto root = tRoot::fromText(text);

  TCoord lower, upper;
  ASSERT_TRUE(root->getBoundedBy(lower, upper));
  // The axes are crossed: x of the read box holds the fixture's minY, and y holds its minX, so the
  // box spans 60 in x and 200 in y.
  EXPECT_DOUBLE_EQ(lower.x, ExportFixture::minY);
  EXPECT_DOUBLE_EQ(lower.y, ExportFixture::minX);
  EXPECT_DOUBLE_EQ(upper.x, ExportFixture::minY + 60);
  EXPECT_DOUBLE_EQ(upper.y, ExportFixture::minX + 200);

  const auto& inventories = root->getActivityInventory();
  ASSERT_EQ(inventories.size(), 3u);
  // The inventories come in the order removal (E18), remaining stand (E20), stand before (E19);
  // all share the observation date, and only the remaining stand's projection date differs.
  const char* objectives[] = {"E18", "E20", "E19"};
  const char* projections[] = {"2024-05-02", "2024-06-01", "2024-05-01"};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(inventories[k]->getObjective(), objectives[k]);
    ASSERT_NE(inventories[k]->getInventory(), nullptr);
    EXPECT_EQ(inventories[k]->getInventory()->getObservationDate(), "2024-05-02");
    EXPECT_EQ(inventories[k]->getInventory()->getProjectionDate(), projections[k]);
    EXPECT_EQ(inventories[k]->getInventory()->getFieldMethodology()->getMethod(), "E6");
    EXPECT_EQ(inventories[k]->getPlaceShape()->getPlaceId(), "VO 12/34");
  }

  // The removal: the 0.49 ha area is left out, its squares are not "other parts".
  const tFsPlaceShape& O0 = *inventories[0]->getPlaceShape();
  EXPECT_EQ(enclosedIds(O0), (std::vector<std::string>{"40002", "40003", "ovrigaDelarAvObjektet"}));
  // The removal's own area adds the other parts (0.015 ha) to the 1.69 ha summary area.
  EXPECT_DOUBLE_EQ(areaOf(O0), 1.705);  // summary area 1.69 + other parts 0.015

  const tFsPlaceShape& E = *enclosedById(O0, "40003");
  EXPECT_DOUBLE_EQ(areaOf(E), 0.5);
  EXPECT_EQ(enclosedIds(E), (std::vector<std::string>{"3017", "3018", "4017"}));
  const tFsPlaceShape& sq = *enclosedById(E, "4017");
  EXPECT_DOUBLE_EQ(areaOf(sq), 0.0075);
  ASSERT_EQ(sq.getObjectPopulations().size(), 1u);
  const tFsObjectPopulation& sp = *sq.getObjectPopulations()[0];
  // Smoothed over the three harvested squares of its block: 2.75 squares.
  EXPECT_EQ(sp.getAreaStemNumber(), 800);
  EXPECT_NEAR(sp.getStandBasalArea(), 1.12 / 0.0275, 1e-9);
  EXPECT_NEAR(sp.getAreaStandVolumeSUB(), 4.5 / 0.0275, 1e-9);
  EXPECT_NEAR(sp.getAreaStandVolume(), 5.4 / 0.0275, 1e-9);
  EXPECT_EQ(sp.getDominantHeight(), 20);  // 20.5 written, read to the even integer
  ASSERT_NE(sq.getMultiPolygon(), nullptr);
  ASSERT_EQ(sq.getMultiPolygon()->getPolygons().size(), 1u);
  // A closed ring of one square: four corners plus the first repeated; ring[0] and ring[2] are
  // opposite corners 10 apart on both axes.
  const TCoordArray ring = sq.getMultiPolygon()->getPolygons()[0]->getExterior()->getPosList();
  ASSERT_EQ(ring.size(), 5u);
  EXPECT_DOUBLE_EQ(ring[0].x, ExportFixture::minY + 50);  // north-east corner first
  EXPECT_DOUBLE_EQ(ring[0].y, ExportFixture::minX + 180);
  EXPECT_DOUBLE_EQ(ring[2].x, ExportFixture::minY + 40);  // south-west corner
  EXPECT_DOUBLE_EQ(ring[2].y, ExportFixture::minX + 170);

  // The area's populations per hectare (A = 0.5 ha): all species, pine, birch.
  const auto& pops = E.getObjectPopulations();
  // Three populations, in the order all species, pine, birch; pine's 50 and birch's 150 stems/ha
  // add up to the all-species 200.
  ASSERT_EQ(pops.size(), 3u);
  EXPECT_EQ(pops[0]->getDominantHeight(), 19);
  EXPECT_EQ(pops[0]->getDominantSpecies(), birch);
  EXPECT_DOUBLE_EQ(pops[0]->getStandBasalArea(), 10);
  EXPECT_DOUBLE_EQ(pops[0]->getAreaStandVolume(), 96);
  EXPECT_EQ(pops[0]->getAreaStemNumber(), 200);
  EXPECT_DOUBLE_EQ(pops[0]->getMeanStemVolumeSUB(), 0.4);
  EXPECT_DOUBLE_EQ(pops[0]->getWeightedDiameter(), 202);  // 201.5 to the even integer
  EXPECT_DOUBLE_EQ(pops[0]->getWeightedHeight(), 18.25);
  EXPECT_EQ(pops[1]->getSpecies(), "E1_1_1");
  EXPECT_EQ(pops[1]->getAreaStemNumber(), 50);
  EXPECT_EQ(pops[2]->getSpecies(), birch);
  EXPECT_EQ(pops[2]->getAreaStemNumber(), 150);
  EXPECT_DOUBLE_EQ(pops[2]->getWeightedDiameter(), 205);

  // The occasion: a thinning with the prognosis' grade and quotient.
  ASSERT_EQ(E.getOccasions().size(), 1u);
  // One occasion with a single thinning; the shares are the prognosis' harvest share rounded to
  // four decimals (0.35125 to 0.3512, as roundTo does below) and its thinning quotient 0.87.
  EXPECT_EQ(E.getOccasions()[0]->getStatus(), "done");
  ASSERT_EQ(E.getOccasions()[0]->getActivities().size(), 1u);
  const auto& thinning = *E.getOccasions()[0]->getActivities()[0];
  EXPECT_EQ(localName(thinning.getNode()), "Activity_Thinning_AB");
  // The type reference's href ends in the activity's element name.
  EXPECT_STREQ(attribute(child(thinning.getNode(), "type_ref"), "href").value(), "https://example.se/Activity_Thinning_AB");
  ASSERT_NE(thinning.getHarvest(), nullptr);
  EXPECT_EQ(thinning.getHarvest()->getSimpleProperty("shareArea"), "0.3512");
  EXPECT_EQ(thinning.getHarvest()->getSimpleProperty("shareDiameter"), "0.87");

  // The area with a hole around square (2,3).
  const tFsPlaceShape& holed = *enclosedById(O0, "40002");
  // The hole is one square: each of its corners lies on one of two x values and one of two y
  // values 10 apart.
  ASSERT_EQ(holed.getMultiPolygon()->getPolygons().size(), 1u);
  const auto& polygon = *holed.getMultiPolygon()->getPolygons()[0];
  ASSERT_EQ(polygon.getInteriors().size(), 1u);
  const TCoordArray hole = polygon.getInteriors()[0]->getPosList();
  for (const TCoord& c : hole) {
    EXPECT_TRUE(c.x == ExportFixture::minY + 20 || c.x == ExportFixture::minY + 30);
    EXPECT_TRUE(c.y == ExportFixture::minX + 30 || c.y == ExportFixture::minX + 40);
  }

  // The other parts: the two squares of the undescribed cluster 1.
  const tFsPlaceShape& other = *enclosedById(O0, "ovrigaDelarAvObjektet");
  // 0.015 ha comes from the two squares 5000 and 5001; they are written as one polygon, not as one
  // polygon per square.
  EXPECT_DOUBLE_EQ(areaOf(other), 0.015);
  EXPECT_EQ(enclosedIds(other), (std::vector<std::string>{"5000", "5001"}));
  ASSERT_NE(other.getMultiPolygon(), nullptr);
  EXPECT_EQ(other.getMultiPolygon()->getPolygons().size(), 1u);

  // The summary area's removal sits on the object itself.
  ASSERT_FALSE(O0.getObjectPopulations().empty());
  // Stems per hectare over the summary area: 300 / 1.69 = 177.5, written as 178.
  EXPECT_EQ(O0.getObjectPopulations()[0]->getAreaStemNumber(), 178);  // 300 / 1.69

  // The remaining stand: notes of the model and the density, populations.
  const tFsPlaceShape& O1 = *inventories[1]->getPlaceShape();
  // The remaining stand has no other parts, and its area 1.69 is the sum over the successful areas
  // only.
  EXPECT_EQ(enclosedIds(O1), (std::vector<std::string>{"40002", "40003"}));
  EXPECT_DOUBLE_EQ(areaOf(O1), 1.69);
  const tFsPlaceShape& E1 = *enclosedById(O1, "40002");
  EXPECT_TRUE(E1.getEnclosedPlaceShapes().empty());
  EXPECT_TRUE(E1.getOccasions().empty());
  // Reads the note of each object site in order, so the expected list checks the order of the
  // sites too: model, density, share of new roads, stem density.
  std::vector<std::pair<std::string, std::string>> notes;
  for (const auto& site : E1.getObjectSites()) {
    pugi::xml_node note = child(site->getNode(), "note");
    notes.emplace_back(attribute(note, "noteKey").value(), note.text().get());
  }
  EXPECT_EQ(notes, (std::vector<std::pair<std::string, std::string>>{
                       {"gModell", "/2021"}, {"tathetGY", "12.3457"}, {"AndelNyVag", "0.4000"}, {"TathetSt", "130"}}));
  // Area 40003 has no density figures, so it gets the model's site alone.
  EXPECT_EQ(enclosedById(O1, "40003")->getObjectSites().size(), 1u);  // no density: the model only
  ASSERT_EQ(E1.getObjectPopulations().size(), 2u);  // all species and spruce
  EXPECT_EQ(localName(E1.getObjectPopulations()[0]->getNode()), "Object_Population");
  EXPECT_EQ(E1.getObjectPopulations()[0]->getAreaStemNumber(), 286);  // 200 / 0.7
  EXPECT_EQ(E1.getObjectPopulations()[0]->getDominantSpecies(), "E1_2_1");
  // The summary area's remaining stand: the sum over the 1.69 ha of successful areas.
  EXPECT_EQ(O1.getObjectPopulations()[0]->getAreaStemNumber(), 355);  // 600 / 1.69

  // The stand before: the summary area only gets its height and species.
  const tFsPlaceShape& O2 = *inventories[2]->getPlaceShape();
  ASSERT_EQ(O2.getObjectPopulations().size(), 1u);
  const tFsObjectPopulation& before = *O2.getObjectPopulations()[0];
  EXPECT_EQ(before.getDominantHeight(), 18);
  EXPECT_EQ(before.getDominantSpecies(), "E1_2_1");
  // found starts true, so the false read below shows that the getter itself reports the missing
  // basal area.
  bool found = true;
  before.getStandBasalArea(&found);
  EXPECT_FALSE(found);
  EXPECT_EQ(enclosedById(O2, "40003")->getObjectPopulations()[0]->getAreaStemNumber(), 600);  // 300 / 0.5
}

// The projection date of the remaining stand, with the clock set by setNow before each build.
TEST(ForestandExport, ProjectionDateOfTheRemainingStand) {
  struct Case {
    int y;
    unsigned m, d;
    const char* expected;
  };
  // Sixty days after the start when that lies in the past, otherwise today.
  for (const Case& c : {Case{2024, 6, 1, "2024-06-01"}, Case{2025, 1, 1, "2024-07-01"}}) {
    ExportFixture x;
    x.setNow(c.y, c.m, c.d);
    auto root = tRoot::fromText(x.w->buildForestandDocument());
    ASSERT_EQ(root->getActivityInventory().size(), 3u);
    EXPECT_EQ(root->getActivityInventory()[1]->getInventory()->getProjectionDate(), c.expected);
  }
}

TEST(ForestandExport, LoggingFormDecidesTheActivity) {
  struct Case {
    int form;
    const char* activity;  // empty: no activity
  };
  // Form 0 writes a thinning, 1 a felling, 2 no activity; prognoses fail so that only the removal
  // is built.
  for (const Case& c : {Case{0, "Activity_Thinning_AB"}, Case{1, "Activity_Felling_AA"}, Case{2, ""}}) {
    SCOPED_TRACE(c.form);
    ExportFixture x;
    x.failPrognoses();
    // Every area gets the same form, so all three occasions (two areas and the summary area) carry
    // the same activity.
    for (int j = 0; j < 3; ++j) x.area(j).loggingFormIndex = static_cast<std::uint8_t>(c.form);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(x.w->buildForestandDocument().c_str()));
    auto occasions = descendants(doc, "Occasion");
    ASSERT_EQ(occasions.size(), 3u);
    pugi::xml_node activity = child(child(occasions[0], "activity"), c.activity);
    // A case with an empty name expects no activity to be found; any other name expects the
    // element to exist.
    EXPECT_EQ(bool(activity), *c.activity != 0);
  }
}

TEST(ForestandExport, ObjectWithoutCalculationAreas) {
  // No division has run: every harvested square is one of the other parts.
  ExportFixture x;
  // No clusters and no remaining-stand prognosis: only the removal inventory is written.
  x.w->clusters.clear();
  x.w->kvarPrognoser = false;
  auto root = tRoot::fromText(x.w->buildForestandDocument());
  ASSERT_EQ(root->getActivityInventory().size(), 1u);
  const tFsPlaceShape& O = *root->getActivityInventory()[0]->getPlaceShape();
  ASSERT_EQ(enclosedIds(O), (std::vector<std::string>{"ovrigaDelarAvObjektet"}));
  // Its 15 enclosed shapes are every harvested square, since no calculation area claims any of
  // them.
  EXPECT_EQ(O.getEnclosedPlaceShapes()[0]->getEnclosedPlaceShapes().size(), 15u);
}

// Runs the sum twice over the same fixture; equal figures on the second run show that nothing
// builds up between calls.
TEST(SumWholeObjectPrognosis, SumsTheSuccessfulAreasAndRepeats) {
  ExportFixture x;
  x.area(1).successful = false;  // 0.49 + 0.5 ha remain
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(x.w->sumWholeObjectPrognosis());
    const auto& W = x.summaryArea();
    // Area 1 is marked failed, so 0.49 + 0.5 = 0.99 ha remain.
    EXPECT_DOUBLE_EQ(x.w->arealPrognosValda, 0.99);
    EXPECT_DOUBLE_EQ(W.trslKvarArr[0][0], 400);
    EXPECT_DOUBLE_EQ(W.trslKvarArr[0][1], 16);
    EXPECT_DOUBLE_EQ(W.trslKvarArr[0][3], 19);   // weighted mean height
    EXPECT_DOUBLE_EQ(W.trslKvarArr[0][4], 220);  // weighted mean diameter
    EXPECT_DOUBLE_EQ(W.trslForeArr[2][1], 26);
    EXPECT_DOUBLE_EQ(W.trslForeArr[2][4], 212);
    EXPECT_DOUBLE_EQ(W.gKvot, 0.87);
    // Removed basal area per hectare over the whole summary area (15 / 1.69 = 8.88) against that
    // plus the remaining 16 / 0.99 = 16.16; the ratio 0.354 shows as 35 %.
    const double a = 15 / 1.69, b = a + 16 / 0.99;
    EXPECT_DOUBLE_EQ(W.gStyrka, a / b);
    EXPECT_EQ(W.resultMessage, "Gallringsstyrka: 35 %\r\nGallringskvot: 0.87");
  }
}

TEST(SumWholeObjectPrognosis, FailsWithoutSuccessfulArea) {
  ExportFixture x;
  x.failPrognoses();
  // With no successful area the sum reports failure, leaves the summed area at 0 and the quotient
  // at -1, and clears both prognosis flags.
  EXPECT_FALSE(x.w->sumWholeObjectPrognosis());
  EXPECT_DOUBLE_EQ(x.w->arealPrognosValda, 0);
  EXPECT_DOUBLE_EQ(x.summaryArea().gKvot, -1);
  EXPECT_FALSE(x.w->kvarPrognoser);
  EXPECT_FALSE(x.w->clusters.back().kvarPrognos);
}

TEST(SmoothSquareFigures, AveragesTheHarvestedNeighbours) {
  ExportFixture x;
  // The smoothed figures are per hectare: totals over the harvested squares of a block divided by
  // their summed area.
  x.w->smoothSquareFigures();
  // (0,0): itself and (0,1), both whole squares of 4 stems, 0.2 and 0.21 m2.
  const auto& corner = x.w->areaGrid.at(0, 0);
  // Two whole squares of 0.01 ha: 8 stems / 0.02 ha = 400, and basal area 0.2 + 0.21 = 0.41 m²
  // over the same 0.02 ha.
  EXPECT_EQ(corner.utjAntalHa, 400);
  EXPECT_NEAR(corner.utjGy, 0.41 / 0.02, 1e-9);
  EXPECT_NEAR(corner.utjM3fubHa, 3.0 / 0.02, 1e-9);
  EXPECT_NEAR(corner.utjM3skHa, 3.6 / 0.02, 1e-9);
  // The empty centre of the ring keeps nothing.
  EXPECT_EQ(x.w->areaGrid.at(2, 3).utjAntalHa, 0);
  // (2,2): five squares of its block are harvested: (1,2) (1,3) (3,2) (3,3) and itself.
  const auto& side = x.w->areaGrid.at(2, 2);
  // Five squares of 0.01 ha each: 30 stems / 0.05 ha.
  EXPECT_EQ(side.utjAntalHa, 600);  // (5 + 5 + 7 + 7 + 6) / 0.05
}

TEST(ExportDefinitions, RoundingAndSpecies) {
  // roundTo rounds half to even: 0.35125 to four decimals gives 0.3512, and 2.5 to none gives 2.
  EXPECT_DOUBLE_EQ(exportdoc::roundTo(0.35125, 4), 0.3512);
  EXPECT_DOUBLE_EQ(exportdoc::roundTo(2.5, 0), 2);
  // roundSignificant counts digits from the first nonzero one, so the leading zeros of
  // 0.000123456789 are not among the seven.
  EXPECT_DOUBLE_EQ(exportdoc::roundSignificant(12.3456789, 8), 12.345679);
  EXPECT_DOUBLE_EQ(exportdoc::roundSignificant(0.000123456789, 7), 0.0001234568);
  exportdoc::StandTable m{};
  // An all-zero table returns row 1, not 0.
  EXPECT_EQ(exportdoc::dominantRow(m), 1);  // nothing: the first row
  m[2][2] = 5;
  m[5][2] = 5;
  // Rows 2 and 5 tie at 5; the earlier row wins.
  EXPECT_EQ(exportdoc::dominantRow(m), 2);  // ties: the first
  EXPECT_EQ(exportdoc::speciesCode(5),
            std::string(forestand::codeListBaseUri) + "/SpeciesGroups/InhemsktTrivialLovExklBjork");
  // Code 0 has no species group and gives an empty text.
  EXPECT_EQ(exportdoc::speciesCode(0), "");
}

TEST(ExportDefinitions, VisitingOrder) {
  ExportFixture x;
  // Reduces each visited area to its (cluster, area) pair so the order can be compared directly.
  auto ids = [](const std::vector<exportdoc::VisitedArea>& v) {
    std::vector<std::pair<int, int>> out;
    for (const auto& a : v) out.emplace_back(a.cluster, a.area);
    return out;
  };
  x.area(2).successful = false;
  // Unfiltered, the order runs through the areas of cluster 4 and then the summary area of cluster
  // 5.
  EXPECT_EQ(ids(exportdoc::visitingOrder(x.w->clusters, false)),
            (std::vector<std::pair<int, int>>{{4, 1}, {4, 2}, {5, 0}}));
  // With the flag set only {4,1} remains; {4,2} and the summary area are left out.
  EXPECT_EQ(ids(exportdoc::visitingOrder(x.w->clusters, true)), (std::vector<std::pair<int, int>>{{4, 1}}));
  EXPECT_TRUE(exportdoc::visitingOrder(x.w->clusters, false).back().summary);
}

}  // namespace
}  // namespace quorvik::testing
