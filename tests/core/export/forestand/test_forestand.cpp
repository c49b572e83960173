// The Forestand document model: creation, ids, prefixes, number formats,
// writing and reading back.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "common/forestandnames.h"
#include "export/forestand/forestandparser2.h"

namespace quorvik::forestand {
namespace {

// The prefix table is process-wide: every test starts and ends with the
// standard prefixes.
class Forestand : public ::testing::Test {
 protected:
  // Loading a document rewrites the process-wide prefixes (see
  // LoadedPrefixesAreUsedInThatDocumentAndLaterOnes). Resetting before and after keeps one test's
  // prefixes from reaching the next.
  void SetUp() override { resetNamespacePrefixes(); }
  void TearDown() override { resetNamespacePrefixes(); }
};

// Well-formed and namespace-well-formed, judged by libxml2's parser.
void expectNamespaceWellFormed(const std::string& xml) {
  // An explicit parser context is used so that its wellFormed and nsWellFormed flags can be read
  // after parsing.
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  ASSERT_NE(ctxt, nullptr);
  // NONET keeps the parser off the network, and the NOERROR and NOWARNING flags keep libxml2 from
  // printing. The file name only labels messages.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, xml.data(), static_cast<int>(xml.size()), "forestand.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  EXPECT_NE(doc, nullptr);
  EXPECT_TRUE(ctxt->wellFormed);
  // On a failure only the first 600 characters of the document are shown.
  EXPECT_TRUE(ctxt->nsWellFormed) << xml.substr(0, 600);
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(ctxt);
}

// Returns an empty node when any step of the slash-separated path is missing, and an empty node
// then gives empty text.
pugi::xml_node at(const pugi::xml_node& from, const char* path) { return from.first_element_by_path(path); }

TEST_F(Forestand, NumberFormats) {
  // General format keeps 15 significant digits, for example 0.1 + 0.2 = 0.30000000000000004
  // becomes "0.3". Small values stay plain down to 0.00001 and switch to a capital-E exponent from
  // 1E-6. A 15-digit integer stays plain, while 16 digits become an exponent rounded to 15 digits.
  const std::pair<double, const char*> general[] = {
      {0, "0"},
      {1, "1"},
      {12.5, "12.5"},
      {-3.25, "-3.25"},
      {0.1 + 0.2, "0.3"},  // 15 significant digits
      {2.0 / 3.0, "0.666666666666667"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {-1.5e-7, "-1.5E-7"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e20, "1E20"},
  };
  for (auto [v, text] : general) EXPECT_EQ(generalText(v), text) << v;

  // Coordinate format writes three decimals within ten significant digits. For 98765432.1234 the
  // eight integer digits leave room for two decimals, giving 98765432.12, which is then padded to
  // "98765432.120".
  const std::pair<double, const char*> coordinate[] = {
      {6543210.1234, "6543210.123"}, {543210.5, "543210.500"},        {6543211, "6543211.000"}, {0, "0.000"},
      {-12.3456, "-12.346"},         {98765432.1234, "98765432.120"},  // ten significant digits first
  };
  for (auto [v, text] : coordinate) EXPECT_EQ(coordinateText(v), text) << v;
}

TEST_F(Forestand, SpeciesTexts) {
  const std::string base = codeListBaseUri;
  // Pine, spruce and contorta give short codes. The other kinds give URIs under codeListBaseUri,
  // and a value outside the enum gives an empty string.
  EXPECT_EQ(speciesText(TEnumspecies::TALL), "E1_1_1");
  EXPECT_EQ(speciesText(TEnumspecies::GRAN), "E1_2_1");
  EXPECT_EQ(speciesText(TEnumspecies::CONTORTA), "E1_1_2");
  EXPECT_EQ(speciesText(TEnumspecies::BJORK), base + "/SpeciesGroups/InhemskBjork");
  EXPECT_EQ(speciesText(TEnumspecies::BARKBORRE), base + "/SpeciesGroups/BarkborreGran");
  EXPECT_EQ(speciesText(TEnumspecies::OVRLOV), base + "/SpeciesGroups/InhemsktTrivialLovExklBjork");
  EXPECT_EQ(speciesText(static_cast<TEnumspecies>(9)), "");
}

TEST_F(Forestand, NewDocumentRootAndIdsRestartPerDocument) {
  tRoot first;
  const std::string xml = first.getXML();
  // rfind at position 0 tests "starts with": the declaration and the root element must follow each
  // other with nothing in between.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sf:ForestandData", 0), 0u) << xml;
  EXPECT_EQ(xml.find('\n'), std::string::npos) << "no indentation";
  pugi::xml_node root = first.getNode();
  EXPECT_STREQ(root.name(), "sf:ForestandData");
  // Checked in this exact order by walking the attributes one after another. This covers the order
  // of the namespace declarations, the schema location, both versions and the id.
  const std::pair<const char*, std::string> attrs[] = {
      {"xmlns:xsi", xsiNamespace},
      {"xmlns:xlink", xlinkNamespace},
      {"xmlns:gml", gmlNamespace},
      {"xmlns:sis", sisNamespace},
      {"xmlns:sf", sfNamespace},
      {"xsi:schemaLocation", std::string(sfNamespace) + " " + rootSchemaLocation},
      {"rootSchemaVersion", "2016.2.01"},
      {"sisSchemaPackageVersion", "2016.2.01"},
      {"gml:id", "G1"},
  };
  pugi::xml_attribute a = root.first_attribute();
  for (const auto& [name, value] : attrs) {
    // Stops at once if the root has fewer attributes than listed.
    ASSERT_TRUE(a) << name;
    EXPECT_STREQ(a.name(), name);
    EXPECT_EQ(a.value(), value);
    a = a.next_attribute();
  }
  EXPECT_TRUE(
      std::string_view(rootSchemaLocation).ends_with("/forestand/schema/schema_package_2016_2_01/root637009.xsd"));
  first.addActivityInventory();
  // The root took G1, so the first inventory gets the next number.
  EXPECT_EQ(first.getActivityInventory()[0]->getGmlId(), "G2");

  // A new document starts again at G1 without disturbing the first document's counter.
  tRoot second;
  EXPECT_EQ(second.getGmlId(), "G1");
  EXPECT_EQ(second.addActivityInventory()->getGmlId(), "G2");
  // Each document keeps its own count.
  EXPECT_EQ(first.addActivityInventory()->getGmlId(), "G3");
}

// One document using every part of the model; written, checked, read back.
struct Built {
  tRoot root;
  // Filled by build and expected to read G1, G2, … in this order.
  std::vector<std::string> idsInCreationOrder;
};

void build(Built& b) {
  tRoot& r = b.root;
  // Lower corner first, then upper corner.
  r.setBoundedBy({543210.5, 6543210.25}, {544000, 6544000});
  tFsActivityInventory* ai = r.addActivityInventory();
  // The non-ASCII text tests that UTF-8 survives writing and reading back.
  ai->setObjective("Uppföljning");
  tFsInventory* inv = ai->setInventory();
  inv->setObservationDate("2024-05-17");
  inv->setProjectionDate("2024-06-01");
  // Each set or add call returns the new child, so calls can be chained to build nested elements.
  inv->setFieldMethodology()->setMethod("harvester");
  tFsPlaceShape* stand = ai->setPlaceShape();
  stand->setPlaceId("Objekt 17");
  stand->setArea(12.35);
  tFsPolygon* poly = stand->setMultiPolygon()->addPolygon();
  // A closed ring of five points, whose last point repeats the first.
  poly->setExterior()->setPosList({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  // A four-point interior ring: a hole in the polygon.
  poly->addInterior()->setPosList({{2, 2}, {4, 2}, {4, 4}, {2, 2}});
  // A single polygon kept beside the multi-polygon, so both shapes are written.
  stand->setPolygon()->setExterior()->setPosList({{1, 1}, {1, 2}, {2, 2}, {1, 1}});

  tFsPlaceShape* area = stand->addEnclosedPlaceShape();
  area->setPlaceId("1.0001");
  tFsObjectPopulation* pop = area->addObjectPopulation();
  pop->setAreaStandVolume(112.5);
  pop->setAbsoluteStandVolume(1390.2);
  pop->setAbsoluteStemNumber(5012);
  pop->setAreaStemNumber(120);
  pop->setMeanStemVolumeSUB(0.085);
  pop->setAreaStandVolumeSUB(95.25);
  pop->setAbsoluteStandVolumeSUB(1176.3);
  pop->setStandBasalArea(18.4);
  pop->setWeightedDiameter(212.5);
  pop->setWeightedHeight(17.75);
  pop->setDominantHeight(21);
  pop->setDominantSpecies(TEnumspecies::GRAN);
  // Birch maps to a URI, so it is written as a reference (checked below). The dominant species is
  // spruce and is written as a short code.
  pop->setSpecies(TEnumspecies::BJORK);
  // Only the dominant height is set. The read-back test expects 19.5 to come back as 20 and every
  // other value as unset.
  tFsObjectPopulation* diff = area->addObjectPopulationDifference();
  diff->setDominantHeight(19.5);
  tFsObjectSite* site = area->addObjectSite();
  site->setStripRoadDistance(21.5);
  site->setStripRoadLength(1250);
  site->setStripRoadShare(0.18);
  site->setStripRoadWidth(4.25);
  tFsOccasion* occ = area->addOccasion();
  occ->setDate("2024-05-17");
  occ->setStatus("done");
  TFSActivityThinningAB* thinning = occ->addActivityThinningAB();
  thinning->setType("gallring");
  thinning->setHarvest()->setShareArea(0.35);
  // Stored as an xlink:href on type_ref, not as element text.
  occ->addActivityFellingAA()->setTypeRef("http://example.org/felling");

  tFsPlaceCircle* circle = stand->addEnclosedPlaceCircle();
  circle->setPoint()->setCoord({543300.25, 6543300.75});
  circle->setRadius(5.64);
  tFsObjectTree* tree = circle->addObjectTree();
  tree->setSpecies(TEnumspecies::TALL);
  tree->setTreeType("seed tree");
  circle->addFactorNatureValues()->setTypeRef(std::string(codeListBaseUri) + "/NatureValues/Hog");
  tFsPlaceTransect* transect = stand->addEnclosedPlaceTransect();
  transect->setCurve()->setPosList({{5, 5}, {6, 7}});
  // The note's key ends up as the noteKey attribute of sis:comment.
  stand->setNoteProperty("comment", "from the harvester", "k1");

  // Creation order of every object that carries an id.
  b.idsInCreationOrder = {r.getGmlId(),
                          ai->getGmlId(),
                          inv->getGmlId(),
                          stand->getGmlId(),
                          stand->getMultiPolygon()->getGmlId(),
                          poly->getGmlId(),
                          stand->getPolygon()->getGmlId(),
                          area->getGmlId(),
                          pop->getGmlId()};
}

TEST_F(Forestand, WrittenDocumentCarriesElementsIdsAndNumberFormats) {
  Built b;
  build(b);
  const std::string xml = b.root.getXML();
  // Checked with libxml2, a parser other than the one that wrote the document.
  expectNamespaceWellFormed(xml);

  // Root G1, inventory G2, inventory data G3, stand G4, and so on up to the population as G9.
  for (std::size_t k = 0; k < b.idsInCreationOrder.size(); ++k)
    EXPECT_EQ(b.idsInCreationOrder[k], "G" + std::to_string(k + 1)) << k;

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  pugi::xml_node root = doc.document_element();
  // Ids are unique; the classes without one have none.
  std::set<std::string> ids;
  // If the set holds as many ids as elements were counted, no two elements share an id.
  int count = 0;
  for (pugi::xpath_node n : doc.select_nodes("//*[@gml:id]")) {
    ids.insert(n.node().attribute("gml:id").value());
    ++count;
  }
  EXPECT_EQ(ids.size(), std::size_t(count));
  // These element kinds must be written without any gml:id.
  for (const char* noId :
       {"gml:LinearRing", "sis:Methodology_FieldMeasurement", "sis:Harvest", "sis:Factors_NatureValues"})
    for (pugi::xpath_node n : doc.select_nodes((std::string("//") + noId).c_str()))
      EXPECT_FALSE(n.node().attribute("gml:id")) << noId;
  // The transect's curve and each observation do carry ids.
  EXPECT_TRUE(doc.select_node("//gml:LineString").node().attribute("gml:id"));
  EXPECT_TRUE(doc.select_node("//sis:ObsP_StandBasalArea").node().attribute("gml:id"));

  pugi::xml_node env = at(root, "gml:boundedBy/gml:Envelope");
  EXPECT_STREQ(env.attribute("srsName").value(), "EPSG:3006");
  // The corners use general format ("543210.5"), unlike position lists, which use three decimals.
  EXPECT_STREQ(at(env, "gml:lowerCorner").child_value(), "543210.5 6543210.25");
  EXPECT_STREQ(at(env, "gml:upperCorner").child_value(), "544000 6544000");

  pugi::xml_node stand = at(root, "sf:activityInventory/sis:Activity_Inventory/sis:place/sis:Place_Shape");
  ASSERT_TRUE(stand);
  pugi::xml_node area = at(stand, "sis:area");
  EXPECT_STREQ(area.child_value(), "12.35");
  EXPECT_STREQ(area.attribute("uom").value(), "ha");
  pugi::xml_node comment = at(stand, "sis:comment");
  EXPECT_STREQ(comment.attribute("noteKey").value(), "k1");
  // Each coordinate is followed by a space, so the text ends with one.
  EXPECT_STREQ(at(stand,
                  "sis:multiSurface/gml:MultiSurface/gml:surfaceMember/gml:Polygon/gml:exterior/"
                  "gml:LinearRing/gml:posList")
                   .child_value(),
               "0.000 0.000 0.000 10.000 10.000 10.000 10.000 0.000 0.000 0.000 ");

  pugi::xml_node pop = at(stand, "sis:encloses/sis:Place_Shape/sis:object/sis:Object_Population");
  ASSERT_TRUE(pop);
  // Expected observations in the order the setters were called; a null uom means the result must
  // have no uom attribute.
  const struct {
    const char* obs;
    const char* text;
    const char* uom;
  } results[] = {
      {"ObsP_AreaStandVolume", "112.5", "m3_per_ha"},
      {"ObsP_AbsoluteStandVolume", "1390.2", "m3"},
      {"ObsP_AbsoluteStemNumber", "5012", nullptr},
      {"ObsP_AreaStemNumber", "120", "per_ha"},
      {"ObsP_MeanStemVolumeSUB", "0.085", "m3"},
      {"ObsP_AreaStandVolumeSUB", "95.25", "m3_per_ha"},
      {"ObsP_AbsoluteStandVolumeSUB", "1176.3", "m3"},
      {"ObsP_StandBasalArea", "18.4", "m2_per_ha"},
      {"ObsP_WeightedDiameter", "212.5", "mm"},
      {"ObsP_WeightedHeight", "17.75", "m"},
      {"ObsP_DominantHeight", "21", "m"},
  };
  // Each sis:obs wraps one ObsP element whose sis:result holds the value. The siblings are walked
  // in step with the table, so the order is checked too.
  pugi::xml_node obs = pop.child("sis:obs");
  for (const auto& r : results) {
    ASSERT_TRUE(obs) << r.obs;  // observations in the order they were set
    pugi::xml_node o = obs.first_child();
    EXPECT_EQ(std::string(o.name()), std::string("sis:") + r.obs);
    pugi::xml_node result = o.child("sis:result");
    EXPECT_STREQ(result.child_value(), r.text) << r.obs;
    if (r.uom)
      EXPECT_STREQ(result.attribute("uom").value(), r.uom) << r.obs;
    else
      EXPECT_FALSE(result.attribute("uom")) << r.obs;
    obs = obs.next_sibling("sis:obs");
  }
  // The dominant species is written as a short code inside its own observation, not as a
  // reference.
  EXPECT_STREQ(at(pop, "sis:obs/sis:ObsP_DominantSpecies/sis:treeSpecies").child_value(), "E1_2_1");
  // Birch is a code-list URI: written as a reference.
  EXPECT_FALSE(pop.child("sis:treeSpecies"));
  EXPECT_EQ(std::string(pop.child("sis:treeSpecies_ref").attribute("xlink:href").value()),
            speciesText(TEnumspecies::BJORK));
  EXPECT_TRUE(doc.select_node("//sis:Object_Population_Difference"));
  EXPECT_STREQ(doc.select_node("//sis:ObsS_StripRoadShare/sis:result").node().child_value(), "0.18");
  // A share is a plain ratio and is written without a unit.
  EXPECT_FALSE(doc.select_node("//sis:ObsS_StripRoadShare/sis:result").node().attribute("uom"));
  EXPECT_STREQ(doc.select_node("//sis:Place_Circle/sis:point/gml:Point/gml:pos").node().child_value(),
               "543300.250 6543300.750 ");
  EXPECT_STREQ(doc.select_node("//sis:Activity_Felling_AA/sis:type_ref").node().attribute("xlink:href").value(),
               "http://example.org/felling");
  EXPECT_STREQ(doc.select_node("//sis:Harvest/sis:shareArea").node().child_value(), "0.35");
}

TEST_F(Forestand, DocumentReadBackGivesTheSameValues) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "forestand_roundtrip.xml";
  {
    Built b;
    build(b);
    b.root.save(file);
    // If FORESTAND_DUMP is set, a copy is also written to that path so the document can be
    // inspected.
    if (const char* dump = std::getenv("FORESTAND_DUMP")) b.root.save(dump);
  }
  // The built document is already destroyed, so everything below comes from the file alone.
  std::unique_ptr<tRoot> r = tRoot::load(file);
  std::filesystem::remove(file);

  TCoord lo, hi;
  ASSERT_TRUE(r->getBoundedBy(lo, hi));
  EXPECT_DOUBLE_EQ(lo.x, 543210.5);
  EXPECT_DOUBLE_EQ(lo.y, 6543210.25);
  EXPECT_DOUBLE_EQ(hi.y, 6544000);

  ASSERT_EQ(r->getActivityInventory().size(), 1u);
  tFsActivityInventory& ai = *r->getActivityInventory()[0];
  EXPECT_EQ(ai.getObjective(), "Uppföljning");
  ASSERT_NE(ai.getInventory(), nullptr);
  EXPECT_EQ(ai.getInventory()->getObservationDate(), "2024-05-17");
  EXPECT_EQ(ai.getInventory()->getProjectionDate(), "2024-06-01");
  EXPECT_EQ(ai.getInventory()->getFieldMethodology()->getMethod(), "harvester");

  tFsPlaceShape* stand = ai.getPlaceShape();
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->getPlaceId(), "Objekt 17");
  ASSERT_NE(stand->getMultiPolygon(), nullptr);
  ASSERT_EQ(stand->getMultiPolygon()->getPolygons().size(), 1u);
  const tFsPolygon& poly = *stand->getMultiPolygon()->getPolygons()[0];
  EXPECT_EQ(poly.getExterior()->getPosList().size(), 5u);
  ASSERT_EQ(poly.getInteriors().size(), 1u);
  const TCoordArray hole = poly.getInteriors()[0]->getPosList();
  ASSERT_EQ(hole.size(), 4u);
  EXPECT_DOUBLE_EQ(hole[1].x, 4);
  EXPECT_DOUBLE_EQ(hole[1].y, 2);
  ASSERT_NE(stand->getPolygon(), nullptr);
  EXPECT_EQ(stand->getPolygon()->getExterior()->getPosList().size(), 4u);

  ASSERT_EQ(stand->getEnclosedPlaceShapes().size(), 1u);
  const tFsPlaceShape& area = *stand->getEnclosedPlaceShapes()[0];
  EXPECT_EQ(area.getPlaceId(), "1.0001");
  // The plain population and the difference population come back in the order they were added.
  ASSERT_EQ(area.getObjectPopulations().size(), 2u);
  const tFsObjectPopulation& pop = *area.getObjectPopulations()[0];
  bool found = false;
  // The optional flag reports whether the value was present in the document.
  EXPECT_DOUBLE_EQ(pop.getAreaStandVolume(&found), 112.5);
  EXPECT_TRUE(found);
  EXPECT_DOUBLE_EQ(pop.getAbsoluteStandVolume(), 1390.2);
  EXPECT_EQ(pop.getAbsoluteStemNumber(), 5012);
  EXPECT_EQ(pop.getAreaStemNumber(), 120);
  EXPECT_DOUBLE_EQ(pop.getMeanStemVolumeSUB(), 0.085);
  EXPECT_DOUBLE_EQ(pop.getAreaStandVolumeSUB(), 95.25);
  EXPECT_DOUBLE_EQ(pop.getAbsoluteStandVolumeSUB(), 1176.3);
  EXPECT_DOUBLE_EQ(pop.getStandBasalArea(), 18.4);
  EXPECT_DOUBLE_EQ(pop.getWeightedDiameter(), 212.5);
  EXPECT_DOUBLE_EQ(pop.getWeightedHeight(), 17.75);
  EXPECT_EQ(pop.getDominantHeight(), 21);
  EXPECT_EQ(pop.getDominantSpecies(&found), "E1_2_1");
  EXPECT_TRUE(found);
  EXPECT_EQ(pop.getSpecies(), speciesText(TEnumspecies::BJORK));
  // The second population comes back as the difference type.
  const auto* diff = dynamic_cast<const tFsObjectDifference*>(area.getObjectPopulations()[1].get());
  ASSERT_NE(diff, nullptr);
  EXPECT_EQ(diff->getDominantHeight(), 20) << "19.5 rounds half to even";
  // An unset number reads as -1 with found set to false.
  EXPECT_EQ(diff->getStandBasalArea(&found), -1);
  EXPECT_FALSE(found);
  // An unset species reads as an empty string with found set to false.
  EXPECT_EQ(diff->getDominantSpecies(&found), "");
  EXPECT_FALSE(found);

  ASSERT_EQ(area.getObjectSites().size(), 1u);
  const tFsObjectSite& site = *area.getObjectSites()[0];
  EXPECT_DOUBLE_EQ(site.getStripRoadDistance(), 21.5);
  EXPECT_DOUBLE_EQ(site.getStripRoadLength(), 1250);
  EXPECT_DOUBLE_EQ(site.getStripRoadShare(), 0.18);
  EXPECT_DOUBLE_EQ(site.getStripRoadWidth(), 4.25);

  ASSERT_EQ(area.getOccasions().size(), 1u);
  const tFsOccasion& occ = *area.getOccasions()[0];
  EXPECT_EQ(occ.getDate(), "2024-05-17");
  EXPECT_EQ(occ.getStatus(), "done");
  ASSERT_EQ(occ.getActivities().size(), 2u);
  const tFsActivity& thinning = *occ.getActivities()[0];
  EXPECT_NE(dynamic_cast<const TFSActivityThinningAB*>(&thinning), nullptr);
  // Reads the text of the named child element.
  EXPECT_EQ(thinning.getSimpleProperty("type"), "gallring");
  ASSERT_NE(thinning.getHarvest(), nullptr);
  EXPECT_EQ(thinning.getHarvest()->getSimpleProperty("shareArea"), "0.35");
  EXPECT_NE(dynamic_cast<const TFSActivityFellingAA*>(occ.getActivities()[1].get()), nullptr);

  ASSERT_EQ(stand->getEnclosedPlaceCircles().size(), 1u);
  const tFsPlaceCircle& circle = *stand->getEnclosedPlaceCircles()[0];
  ASSERT_NE(circle.getPoint(), nullptr);
  EXPECT_DOUBLE_EQ(circle.getPoint()->getCoord().x, 543300.25);
  EXPECT_DOUBLE_EQ(circle.getPoint()->getCoord().y, 6543300.75);
  EXPECT_DOUBLE_EQ(circle.getRadius(), 5.64);
  ASSERT_EQ(circle.getObjectTrees().size(), 1u);
  // Species read back as the short code, not as the enum value.
  EXPECT_EQ(circle.getObjectTrees()[0]->getSpecies(), "E1_1_1");
  EXPECT_EQ(circle.getObjectTrees()[0]->getTreeType(), "seed tree");
  ASSERT_EQ(circle.getFactors().size(), 1u);
  EXPECT_NE(dynamic_cast<const tFsFactorsNatureValues*>(circle.getFactors()[0].get()), nullptr);
  ASSERT_EQ(stand->getEnclosedPlaceTransects().size(), 1u);
  const TCoordArray curve = stand->getEnclosedPlaceTransects()[0]->getCurve()->getPosList();
  ASSERT_EQ(curve.size(), 2u);
  EXPECT_DOUBLE_EQ(curve[1].y, 7);

  // Loading keeps the ids of elements with content; new features continue
  // after the highest id in the document.
  EXPECT_EQ(r->getGmlId(), "G1");
  // G4 matches the creation order: root, inventory, inventory data, then stand.
  EXPECT_EQ(stand->getGmlId(), "G4");
  const std::string before = r->getXML();
  int highest = 0;
  for (std::size_t p = before.find("gml:id=\"G"); p != std::string::npos; p = before.find("gml:id=\"G", p + 1))
    highest = std::max(highest, std::stoi(before.substr(p + 9)));
  // A new element takes one more than the highest id in the loaded document.
  EXPECT_EQ(stand->addOccasion()->getGmlId(), "G" + std::to_string(highest + 1));
  expectNamespaceWellFormed(r->getXML());
}

TEST_F(Forestand, ObservationIsWrittenOnceAndSpeciesFormsReplaceEachOther) {
  tRoot r;
  tFsObjectPopulation* pop = r.addActivityInventory()->setPlaceShape()->addObjectPopulation();
  pop->setAreaStemNumber(120);
  // Setting the same observation again replaces it instead of adding a second one.
  pop->setAreaStemNumber(120);
  EXPECT_EQ(pop->getObservations().size(), 1u);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(r.getXML().c_str()));
  auto obs = doc.select_nodes("//sis:obs/sis:ObsP_AreaStemNumber");
  ASSERT_EQ(obs.size(), 1u);
  EXPECT_STREQ(obs.first().node().child("sis:result").child_value(), "120");
  EXPECT_STREQ(obs.first().node().child("sis:result").attribute("uom").value(), "per_ha");

  const std::string uri = speciesText(TEnumspecies::OVRLOV);
  // A URI is written as treeSpecies_ref with an href, and any plain treeSpecies is removed. A
  // short code does the reverse.
  pop->setSpeciesCode(uri);
  EXPECT_FALSE(pop->getNode().child("sis:treeSpecies"));
  EXPECT_EQ(std::string(pop->getNode().child("sis:treeSpecies_ref").attribute("xlink:href").value()), uri);
  pop->setSpeciesCode("E1_2_1");
  EXPECT_STREQ(pop->getNode().child("sis:treeSpecies").child_value(), "E1_2_1");
  EXPECT_FALSE(pop->getNode().child("sis:treeSpecies_ref"));
  // The getter reads whichever of the two forms is present.
  EXPECT_EQ(pop->getSpecies(), "E1_2_1");
}

TEST_F(Forestand, PosListTextAndOddItems) {
  tRoot r;
  tFsLinearRing* ring = r.addActivityInventory()->setPlaceShape()->setPolygon()->setExterior();
  ring->setPosList({{6543210.1234, 543210.5}, {6543211, 543211}});
  EXPECT_STREQ(ring->getNode().child("gml:posList").child_value(), "6543210.123 543210.500 6543211.000 543211.000 ");
  // With five numbers, the trailing unpaired 5 is dropped, which leaves two points.
  ring->getNode().child("gml:posList").text().set("1 2 3 4 5");
  const TCoordArray c = ring->getPosList();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_DOUBLE_EQ(c[1].x, 3);
  EXPECT_DOUBLE_EQ(c[1].y, 4);
  ring->getNode().child("gml:posList").text().set("1 2 x 4");
  // A token that is not a number makes the read throw instead of giving a partial list.
  EXPECT_THROW(ring->getPosList(), std::runtime_error);
}

TEST_F(Forestand, LoadedPrefixesAreUsedInThatDocumentAndLaterOnes) {
  // The document binds its namespaces to its own prefixes q, ss and g, and declares no xsi.
  const std::string xml = std::string("<?xml version=\"1.0\"?><q:ForestandData xmlns:q=\"") + sfNamespace +
                          "\" xmlns:ss=\"" + sisNamespace + "\" xmlns:g=\"" + gmlNamespace +
                          "\" g:id=\"G7\"><q:activityInventory><ss:Activity_Inventory g:id=\"G8\">"
                          "<ss:place><ss:Place_Shape g:id=\"G9\"><ss:placeId>A</ss:placeId></ss:Place_Shape>"
                          "</ss:place></ss:Activity_Inventory></q:activityInventory></q:ForestandData>";
  std::unique_ptr<tRoot> loaded = tRoot::fromText(xml);
  // Loading switches the process-wide prefixes to the ones the document uses.
  EXPECT_EQ(namespacePrefixes().sis, "ss:");
  EXPECT_EQ(namespacePrefixes().gml, "g:");
  EXPECT_EQ(namespacePrefixes().sf, "q:");
  ASSERT_EQ(loaded->getActivityInventory().size(), 1u);
  tFsPlaceShape* shape = loaded->getActivityInventory()[0]->getPlaceShape();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->getGmlId(), "G9");
  EXPECT_EQ(shape->getPlaceId(), "A");
  // A new element uses the loaded prefixes, nests under ss:object and continues the ids after G9.
  tFsObjectPopulation* pop = shape->addObjectPopulation();
  EXPECT_STREQ(pop->getNode().name(), "ss:Object_Population");
  EXPECT_STREQ(pop->getNode().parent().name(), "ss:object");
  EXPECT_STREQ(pop->getNode().attribute("g:id").value(), "G10");
  // The standard prefixes are declared again beside the document's own.
  EXPECT_STREQ(loaded->getNode().attribute("xmlns:sis").value(), sisNamespace);
  EXPECT_TRUE(loaded->getNode().attribute("xsi:schemaLocation"));
  // The written text always starts with the UTF-8 declaration, even though the input named no
  // encoding.
  EXPECT_EQ(loaded->getXML().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  expectNamespaceWellFormed(loaded->getXML());

  // A document made after the load still uses the loaded prefixes, because they are process-wide.
  // Its ids still start at G1.
  tRoot later;
  EXPECT_STREQ(later.getNode().name(), "q:ForestandData");
  EXPECT_STREQ(later.getNode().attribute("g:id").value(), "G1");
  tFsActivityInventory* ai = later.addActivityInventory();
  EXPECT_STREQ(ai->getNode().name(), "ss:Activity_Inventory");
  expectNamespaceWellFormed(later.getXML());
}

// A document that binds a namespace to a prefix that is no writable name
// ("-x", "1x", "a:b", non-ASCII) keeps the standard prefix for it: the
// document written back, and every document made later, stays well-formed.
TEST_F(Forestand, PrefixesThatAreNoNamesAreNotTakenOver) {
  // Each string is tried as the xsi prefix, and the same string followed by "g" as the gml prefix;
  // neither is a valid prefix name.
  for (const std::string bad : {"-xsi", "1g", "a:b", ".s", "\xC3\xA5s"}) {
    SCOPED_TRACE(bad);
    // Reset inside the loop so that each string is judged from the standard prefixes.
    resetNamespacePrefixes();
    const std::string xml = std::string("<sf:ForestandData xmlns:sf=\"") + sfNamespace + "\" xmlns:" + bad + "=\"" +
                            xsiNamespace + "\" xmlns:" + bad + "g=\"" + gmlNamespace + "\"/>";
    std::unique_ptr<tRoot> loaded = tRoot::fromText(xml);
    EXPECT_EQ(namespacePrefixes().xsi, "xsi:");
    EXPECT_EQ(namespacePrefixes().gml, "gml:");
    const std::string back = loaded->getXML();
    // The schema location is written with the standard xsi prefix.
    EXPECT_NE(back.find(" xsi:schemaLocation="), std::string::npos) << back;
    // The written-back text must load again without error.
    EXPECT_NO_THROW(tRoot::fromText(back));
    tRoot later;
    later.addActivityInventory();
    expectNamespaceWellFormed(later.getXML());
  }
}

TEST_F(Forestand, PlanParcelsAndCompartmentsAreReadAndEmptyElementsGetIds) {
  const std::string xml = std::string("<sf:ForestandData xmlns:sf=\"") + sfNamespace + "\" xmlns:sis=\"" +
                          sisNamespace + "\" xmlns:gml=\"" + gmlNamespace +
                          "\"><sf:plan><sis:Place_Shape gml:id=\"G3\"><sis:parcel><sis:Place_Shape gml:id=\"G4\">"
                          "<sis:compartment><sis:Place_Shape/></sis:compartment>"
                          "<sis:compartment><sis:Place_Shape gml:id=\"G5\"><sis:placeId>2</sis:placeId>"
                          "</sis:Place_Shape></sis:compartment></sis:Place_Shape></sis:parcel>"
                          "</sis:Place_Shape></sf:plan><sf:other/></sf:ForestandData>";
  // The root holds a plan and an unknown sf:other element, which is not read into the model.
  std::unique_ptr<tRoot> r = tRoot::fromText(xml);
  EXPECT_TRUE(r->getActivityInventory().empty());
  ASSERT_NE(r->getPlacePlan(), nullptr);
  ASSERT_EQ(r->getPlacePlan()->getPlaceParcels().size(), 1u);
  const auto& compartments = r->getPlacePlan()->getPlaceParcels()[0]->getPlaceCompartments();
  ASSERT_EQ(compartments.size(), 2u);
  // The first compartment has no id and comes before G5 in the document, yet it gets G6: the id
  // one above the highest found in the document.
  EXPECT_EQ(compartments[0]->getGmlId(), "G6") << "an empty element gets the next free id";
  EXPECT_EQ(compartments[1]->getGmlId(), "G5");
  EXPECT_EQ(compartments[1]->getPlaceId(), "2");
  // A missing placeId reads as an empty string.
  EXPECT_EQ(compartments[0]->getPlaceId(), "");
}

TEST_F(Forestand, BoundingBoxIsReadFromTheFirstRootChild) {
  tRoot r;
  r.setBoundedBy({1.5, 2.5}, {3.5, 4.5});
  std::unique_ptr<tRoot> back = tRoot::fromText(r.getXML());
  TCoord lo, hi;
  ASSERT_TRUE(back->getBoundedBy(lo, hi));
  EXPECT_DOUBLE_EQ(lo.x, 1.5);
  EXPECT_DOUBLE_EQ(hi.y, 4.5);

  // Whatever the first child holds is read as the box.
  const std::string other = std::string("<sf:ForestandData xmlns:sf=\"") + sfNamespace +
                            "\"><sf:x><sf:y><a>7 8</a><b>9 10</b></sf:y></sf:x></sf:ForestandData>";
  // The first root child is sf:x, its child sf:y, and the texts of sf:y's two children, "7 8" and
  // "9 10", become the lower and upper corners. The element names are not checked.
  ASSERT_TRUE(tRoot::fromText(other)->getBoundedBy(lo, hi));
  EXPECT_DOUBLE_EQ(lo.x, 7);
  EXPECT_DOUBLE_EQ(hi.y, 10);
  tRoot empty;  // no box at all
  // A document whose bounds were never set reports false.
  EXPECT_FALSE(empty.getBoundedBy(lo, hi));
}

TEST_F(Forestand, UnreadableDocumentsFailWithTheParsersMessage) {
  EXPECT_THROW(tRoot::fromText("<sf:ForestandData><unclosed></sf:ForestandData>"), std::runtime_error);
  EXPECT_THROW(tRoot::fromText(""), std::runtime_error);
  try {
    tRoot::load("/nonexistent/forestand.xml");
    FAIL();
  } catch (const std::runtime_error& e) {
    // The message names the path that failed.
    EXPECT_NE(std::string(e.what()).find("/nonexistent/forestand.xml"), std::string::npos);
  }
}

// The forms that give a result say the same as the throwing ones, with the
// status and, for a document that does not parse, where it broke off.
TEST_F(Forestand, UnreadableDocumentsGiveTheReasonAsAResult) {
  struct Case {
    const char* what;
    std::string xml;
    std::int64_t byteOffset;
  } cases[] = {
      {"unclosed element", "<sf:ForestandData><unclosed></sf:ForestandData>", 30},
      {"empty", "", 0},
      {"no element", "<?xml version=\"1.0\"?>", 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileResult read;
    // The result form returns null and fills in the result instead of throwing.
    EXPECT_EQ(tRoot::fromText(c.xml, read), nullptr);
    EXPECT_EQ(read.status, FileStatus::Malformed);
    EXPECT_EQ(read.byteOffset, c.byteOffset);
    try {
      tRoot::fromText(c.xml);
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      // The reason must equal the thrown message word for word.
      EXPECT_EQ(read.reason, e.what());
    }
  }
  FileResult missing;
  EXPECT_EQ(tRoot::load("/nonexistent/forestand.xml", missing), nullptr);
  EXPECT_EQ(missing.status, FileStatus::Unreadable);
  EXPECT_EQ(missing.reason, "/nonexistent/forestand.xml: File was not found at offset 0");
  // a FIFO or a device is refused at once, not waited on or read without end
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "forestand_special";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path fifo = dir / "fifo.xml", device = dir / "zero.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A link to /dev/zero makes the target's type count, and the reason still names the path as
  // given, not the target.
  std::filesystem::create_symlink("/dev/zero", device);
  for (const auto& special : {fifo, device}) {
    FileResult refused;
    EXPECT_EQ(tRoot::load(special, refused), nullptr);
    EXPECT_EQ(refused.status, FileStatus::Unreadable);
    EXPECT_EQ(refused.reason, special.string() + " is not a regular file (a FIFO, a device or a socket)");
  }
  std::filesystem::remove_all(dir);
  FileResult fine;
  Built b;
  build(b);
  EXPECT_NE(tRoot::fromText(b.root.getXML(), fine), nullptr);
  // A document that parses leaves the result true; its reason is printed if it is not.
  EXPECT_TRUE(fine) << fine.reason;
}

TEST_F(Forestand, DomOutlivesTheRootThroughGetDoc) {
  std::shared_ptr<pugi::xml_document> dom;
  {
    tRoot r;
    r.addActivityInventory();
    // getDoc hands out shared ownership of the DOM, so the DOM stays valid after the root is
    // destroyed at the end of the block.
    dom = r.getDoc();
  }
  EXPECT_STREQ(dom->document_element().name(), "sf:ForestandData");
}

}  // namespace
}  // namespace quorvik::forestand
