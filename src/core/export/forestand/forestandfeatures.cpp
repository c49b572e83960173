// The Forestand model's objects and observations, inventory, harvest and
// factors, activities, occasions and places.
#include <stdexcept>

#include "common/numtext.h"
#include "export/forestand/forestanddetail.h"
#include "export/forestand/forestandparser2.h"

namespace quorvik::forestand {

using detail::appendElement;
using detail::findChild;
using detail::firstElement;
using detail::setAttribute;

namespace {
// Calls f(wrapper, first element inside it) for every child element of
// parent with this local name that holds an element.
template <typename F>
void forEachWrapped(const pugi::xml_node& parent, std::string_view wrapper, F&& f) {
  // Each wrapper with the given local name hands only its first element child to f. Wrappers
  // holding no element are skipped.
  forEachChild(parent, wrapper, [&](pugi::xml_node w) {
    if (pugi::xml_node inner = firstElement(w)) f(inner);
  });
}
}  // namespace

// ---- Objects and observations ----

tFsObservation::tFsObservation(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node) {}

// Both constructors read the observations already under the node, so a parsed object and a newly
// appended one are handled the same way afterwards.
TFsObject::TFsObject(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node) { readObservations(); }

TFsObject::TFsObject(TFsDocument& doc, pugi::xml_node node, IdRule rule) : tFsFeature(doc, node, rule) {
  readObservations();
}

TFsObject::~TFsObject() = default;

// Observations are kept in document order, one per "obs" wrapper.
void TFsObject::readObservations() {
  forEachWrapped(node_, "obs",
                 [&](pugi::xml_node o) { observations_.push_back(std::make_unique<tFsObservation>(doc_, o)); });
}

// A linear search by local name; if two observations share a name, the first one wins.
tFsObservation* TFsObject::findObservation(std::string_view name) const {
  for (const auto& o : observations_)
    if (localName(o->getNode()) == name) return o.get();
  return nullptr;
}

// Get-or-create: the first setter for a name appends an "obs" wrapper holding an element of that
// name, and later setters reuse it instead of adding duplicates.
tFsObservation& TFsObject::observation(std::string_view name) {
  if (tFsObservation* o = findObservation(name)) return *o;
  observations_.push_back(std::make_unique<tFsObservation>(doc_, appendWrapped(sis("obs"), sis(name))));
  return *observations_.back();
}

// The result element is created once and its text replaced on each call. An empty uom leaves any
// existing uom attribute untouched rather than removing it.
void TFsObject::setObservationResult(std::string_view name, std::string_view value, std::string_view uom) {
  pugi::xml_node obs = observation(name).getNode();
  pugi::xml_node result = findChild(obs, "result");
  if (!result) result = appendElement(obs, sis("result"));
  result.text().set(std::string(value).c_str());
  if (!uom.empty()) setAttribute(result, "uom", uom);
}

// Returns -1 with found false when the observation is missing or its result text does not parse.
// Since -1 could also be a stored value, callers that care pass found.
double TFsObject::getObservationResult(std::string_view name, bool* found) const {
  if (found) *found = false;
  const tFsObservation* o = findObservation(name);
  if (!o) return -1;
  auto v = parseDouble(findChild(o->getNode(), "result").text().get());
  if (!v) return -1;
  if (found) *found = true;
  return *v;
}

// Rounds half to even, so a stored 2.5 reads as 2 and 3.5 as 4. It returns -1 when the result is
// missing.
int TFsObject::getObservationInt(std::string_view name, bool* found) const {
  bool ok = false;
  const double v = getObservationResult(name, &ok);
  if (found) *found = ok;
  return ok ? static_cast<int>(roundHalfEven(v)) : -1;
}

tFsObjectPopulation::tFsObjectPopulation(TFsDocument& doc, pugi::xml_node node) : TFsObject(doc, node) {}

// Each population setter fixes the observation name and unit; doubles are formatted by
// generalText.
void tFsObjectPopulation::setAreaStandVolume(double v) {
  setObservationResult("ObsP_AreaStandVolume", generalText(v), "m3_per_ha");
}
void tFsObjectPopulation::setAbsoluteStandVolume(double v) {
  setObservationResult("ObsP_AbsoluteStandVolume", generalText(v), "m3");
}
void tFsObjectPopulation::setAbsoluteStemNumber(int v) {
  // An empty unit means no uom attribute is written for this count.
  setObservationResult("ObsP_AbsoluteStemNumber", std::to_string(v), "");
}
void tFsObjectPopulation::setAreaStemNumber(int v) {
  setObservationResult("ObsP_AreaStemNumber", std::to_string(v), "per_ha");
}
void tFsObjectPopulation::setMeanStemVolumeSUB(double v) {
  setObservationResult("ObsP_MeanStemVolumeSUB", generalText(v), "m3");
}
void tFsObjectPopulation::setAreaStandVolumeSUB(double v) {
  setObservationResult("ObsP_AreaStandVolumeSUB", generalText(v), "m3_per_ha");
}
void tFsObjectPopulation::setAbsoluteStandVolumeSUB(double v) {
  setObservationResult("ObsP_AbsoluteStandVolumeSUB", generalText(v), "m3");
}
void tFsObjectPopulation::setStandBasalArea(double v) {
  setObservationResult("ObsP_StandBasalArea", generalText(v), "m2_per_ha");
}
void tFsObjectPopulation::setWeightedDiameter(double v) {
  setObservationResult("ObsP_WeightedDiameter", generalText(v), "mm");
}
void tFsObjectPopulation::setWeightedHeight(double v) {
  setObservationResult("ObsP_WeightedHeight", generalText(v), "m");
}
void tFsObjectPopulation::setDominantHeight(double v) {
  setObservationResult("ObsP_DominantHeight", generalText(v), "m");
}
void tFsObjectPopulation::setDominantHeight(int v) {
  setObservationResult("ObsP_DominantHeight", std::to_string(v), "m");
}
void tFsObjectPopulation::setDominantSpecies(TEnumspecies species) { setDominantSpeciesCode(speciesText(species)); }
// The dominant species is a property of its own observation. A species set with setSpeciesCode is
// instead a property of the population element itself.
void tFsObjectPopulation::setDominantSpeciesCode(std::string_view speciesCode) {
  observation("ObsP_DominantSpecies").setSimpleProperty("treeSpecies", speciesCode);
}
void tFsObjectPopulation::setSpecies(TEnumspecies species) { setSpeciesCode(speciesText(species)); }
void tFsObjectPopulation::setSpeciesCode(std::string_view speciesCode) {
  setSimpleProperty("treeSpecies", speciesCode);
}

double tFsObjectPopulation::getAreaStandVolume(bool* found) const {
  return getObservationResult("ObsP_AreaStandVolume", found);
}
double tFsObjectPopulation::getAbsoluteStandVolume(bool* found) const {
  return getObservationResult("ObsP_AbsoluteStandVolume", found);
}
int tFsObjectPopulation::getAbsoluteStemNumber(bool* found) const {
  return getObservationInt("ObsP_AbsoluteStemNumber", found);
}
double tFsObjectPopulation::getMeanStemVolumeSUB(bool* found) const {
  return getObservationResult("ObsP_MeanStemVolumeSUB", found);
}
double tFsObjectPopulation::getAreaStandVolumeSUB(bool* found) const {
  return getObservationResult("ObsP_AreaStandVolumeSUB", found);
}
double tFsObjectPopulation::getAbsoluteStandVolumeSUB(bool* found) const {
  return getObservationResult("ObsP_AbsoluteStandVolumeSUB", found);
}
double tFsObjectPopulation::getStandBasalArea(bool* found) const {
  return getObservationResult("ObsP_StandBasalArea", found);
}
double tFsObjectPopulation::getWeightedDiameter(bool* found) const {
  return getObservationResult("ObsP_WeightedDiameter", found);
}
double tFsObjectPopulation::getWeightedHeight(bool* found) const {
  return getObservationResult("ObsP_WeightedHeight", found);
}
// Read back through integer rounding, so a height written as 16.5 by the double setter reads as
// 16.
int tFsObjectPopulation::getDominantHeight(bool* found) const {
  return getObservationInt("ObsP_DominantHeight", found);
}
int tFsObjectPopulation::getAreaStemNumber(bool* found) const {
  return getObservationInt("ObsP_AreaStemNumber", found);
}
std::string tFsObjectPopulation::getSpecies() const { return getSimpleProperty("treeSpecies"); }
// found reports that the observation exists, even if its treeSpecies property is empty.
std::string tFsObjectPopulation::getDominantSpecies(bool* found) const {
  const tFsObservation* o = findObservation("ObsP_DominantSpecies");
  if (found) *found = o != nullptr;
  return o ? o->getSimpleProperty("treeSpecies") : std::string();
}

tFsObjectSite::tFsObjectSite(TFsDocument& doc, pugi::xml_node node) : TFsObject(doc, node) {}

void tFsObjectSite::setStripRoadDistance(double v) {
  setObservationResult("ObsS_StripRoadDistance", generalText(v), "m");
}
void tFsObjectSite::setStripRoadLength(double v) { setObservationResult("ObsS_StripRoadLength", generalText(v), "m"); }
// The strip-road share is written without a unit, unlike the distance, length and width, which are
// in metres.
void tFsObjectSite::setStripRoadShare(double v) { setObservationResult("ObsS_StripRoadShare", generalText(v), ""); }
void tFsObjectSite::setStripRoadWidth(double v) { setObservationResult("ObsS_StripRoadWidth", generalText(v), "m"); }
double tFsObjectSite::getStripRoadDistance(bool* found) const {
  return getObservationResult("ObsS_StripRoadDistance", found);
}
double tFsObjectSite::getStripRoadLength(bool* found) const {
  return getObservationResult("ObsS_StripRoadLength", found);
}
double tFsObjectSite::getStripRoadShare(bool* found) const {
  return getObservationResult("ObsS_StripRoadShare", found);
}
double tFsObjectSite::getStripRoadWidth(bool* found) const {
  return getObservationResult("ObsS_StripRoadWidth", found);
}

tFsObjectTree::tFsObjectTree(TFsDocument& doc, pugi::xml_node node) : TFsObject(doc, node) {}

void tFsObjectTree::setSpecies(TEnumspecies species) { setSpeciesCode(speciesText(species)); }
void tFsObjectTree::setSpeciesCode(std::string_view speciesCode) {
  observation("ObsT_TreeSpecies").setSimpleProperty("treeSpecies", speciesCode);
}
// The tree type is stored as result text, and getTreeType returns that text as written, without
// parsing.
void tFsObjectTree::setTreeType(std::string_view s) { setObservationResult("ObsT_TreeType", s, ""); }
std::string tFsObjectTree::getSpecies() const {
  const tFsObservation* o = findObservation("ObsT_TreeSpecies");
  return o ? o->getSimpleProperty("treeSpecies") : std::string();
}
std::string tFsObjectTree::getTreeType() const {
  const tFsObservation* o = findObservation("ObsT_TreeType");
  return o ? std::string(findChild(o->getNode(), "result").text().get()) : std::string();
}

// The field methodology, harvest and factors are created with IdRule::Never, unlike the other
// features here, which use the default rule.
tFsFieldMethodology::tFsFieldMethodology(TFsDocument& doc, pugi::xml_node node) : TFsObject(doc, node, IdRule::Never) {}
void tFsFieldMethodology::setMethod(std::string_view s) { setSimpleProperty("method", s); }
std::string tFsFieldMethodology::getMethod() const { return getSimpleProperty("method"); }

// ---- Inventory, harvest, factors ----

tFsInventory::tFsInventory(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node) {
  // When parsing, the methodology wrapper's first element becomes the field methodology; without
  // one it stays empty until setFieldMethodology is called.
  if (pugi::xml_node m = firstElement(child(node_, "methodology")))
    fieldMethodology_ = std::make_unique<tFsFieldMethodology>(doc_, m);
}
tFsInventory::~tFsInventory() = default;

// Created on first call and returned unchanged after that, so repeated calls never add a second
// methodology.
tFsFieldMethodology* tFsInventory::setFieldMethodology() {
  if (!fieldMethodology_)
    fieldMethodology_ = std::make_unique<tFsFieldMethodology>(
        doc_, appendWrapped(sis("methodology"), sis("Methodology_FieldMeasurement")));
  return fieldMethodology_.get();
}
void tFsInventory::setObservationDate(std::string_view s) { setSimpleProperty("observationDate", s); }
std::string tFsInventory::getObservationDate() const { return getSimpleProperty("observationDate"); }
void tFsInventory::setProjectionDate(std::string_view s) { setSimpleProperty("projectionDate", s); }
std::string tFsInventory::getProjectionDate() const { return getSimpleProperty("projectionDate"); }

TFsHarvest::TFsHarvest(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node, IdRule::Never) {}
void TFsHarvest::setShareArea(double shareArea) { setSimpleProperty("shareArea", generalText(shareArea)); }
void TFsHarvest::setShareDiameter(double shareDiameter) {
  setSimpleProperty("shareDiameter", generalText(shareDiameter));
}

tFsFactors::tFsFactors(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node, IdRule::Never) {}
void tFsFactors::setTypeRef(std::string_view t) { setRefProperty("type_ref", t); }

// ---- Activities and occasions ----

tFsActivity::tFsActivity(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node) {
  // An existing place or harvest under the activity is adopted; the set* methods below create them
  // only when absent.
  if (pugi::xml_node p = firstElement(child(node_, "place"))) placeShape_ = std::make_unique<tFsPlaceShape>(doc_, p);
  if (pugi::xml_node h = firstElement(child(node_, "harvest"))) harvest_ = std::make_unique<TFsHarvest>(doc_, h);
}
tFsActivity::~tFsActivity() = default;

tFsPlaceShape* tFsActivity::setPlaceShape() {
  if (!placeShape_)
    placeShape_ = std::make_unique<tFsPlaceShape>(doc_, appendWrapped(sis("place"), sis("Place_Shape")));
  return placeShape_.get();
}
TFsHarvest* tFsActivity::setHarvest() {
  if (!harvest_) harvest_ = std::make_unique<TFsHarvest>(doc_, appendWrapped(sis("harvest"), sis("Harvest")));
  return harvest_.get();
}
void tFsActivity::setType(std::string_view t) { setSimpleProperty("type", t); }
void tFsActivity::setTypeRef(std::string_view t) { setRefProperty("type_ref", t); }

tFsActivityInventory::tFsActivityInventory(TFsDocument& doc, pugi::xml_node node) : tFsActivity(doc, node) {
  // The inventory is adopted from an existing "inventory" wrapper, in addition to the place and
  // harvest read by the base constructor.
  if (pugi::xml_node i = firstElement(child(node_, "inventory"))) inventory_ = std::make_unique<tFsInventory>(doc_, i);
}
tFsActivityInventory::~tFsActivityInventory() = default;

tFsInventory* tFsActivityInventory::setInventory() {
  if (!inventory_) inventory_ = std::make_unique<tFsInventory>(doc_, appendWrapped(sis("inventory"), sis("Inventory")));
  return inventory_.get();
}
void tFsActivityInventory::setObjective(std::string_view o) { setSimpleProperty("objective", o); }
std::string tFsActivityInventory::getObjective() const { return getSimpleProperty("objective"); }

tFsOccasion::tFsOccasion(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node) {
  // Only the four known activity kinds are wrapped; other elements stay in the XML but are not
  // listed in activities_.
  forEachWrapped(node_, "activity", [&](pugi::xml_node a) {
    const std::string_view kind = localName(a);
    if (kind == "Activity_Inventory")
      activities_.push_back(std::make_unique<tFsActivityInventory>(doc_, a));
    else if (kind == "Activity_Thinning_AB")
      activities_.push_back(std::make_unique<TFSActivityThinningAB>(doc_, a));
    else if (kind == "Activity_Felling_AA")
      activities_.push_back(std::make_unique<TFSActivityFellingAA>(doc_, a));
    else if (kind == "Activity_OtherCutting_AC")
      activities_.push_back(std::make_unique<TFSActivityOtherCuttingAC>(doc_, a));
  });
}
tFsOccasion::~tFsOccasion() = default;

// Appends an "activity" wrapper holding the given element. The returned pointer stays valid as the
// vector grows, because ownership sits in the unique_ptr.
template <typename T>
T* tFsOccasion::addActivity(std::string_view element) {
  auto a = std::make_unique<T>(doc_, appendWrapped(sis("activity"), sis(element)));
  T* p = a.get();
  activities_.push_back(std::move(a));
  return p;
}
tFsActivityInventory* tFsOccasion::addActivityInventory() {
  return addActivity<tFsActivityInventory>("Activity_Inventory");
}
TFSActivityThinningAB* tFsOccasion::addActivityThinningAB() {
  return addActivity<TFSActivityThinningAB>("Activity_Thinning_AB");
}
TFSActivityFellingAA* tFsOccasion::addActivityFellingAA() {
  return addActivity<TFSActivityFellingAA>("Activity_Felling_AA");
}
TFSActivityOtherCuttingAC* tFsOccasion::addActivityOtherCuttingAC() {
  return addActivity<TFSActivityOtherCuttingAC>("Activity_OtherCutting_AC");
}
void tFsOccasion::setDate(std::string_view s) { setSimpleProperty("date", s); }
std::string tFsOccasion::getDate() const { return getSimpleProperty("date"); }
void tFsOccasion::setStatus(std::string_view s) { setSimpleProperty("status", s); }
std::string tFsOccasion::getStatus() const { return getSimpleProperty("status"); }

// ---- Places ----

tFsPlace::tFsPlace(TFsDocument& doc, pugi::xml_node node) : tFsFeature(doc, node) {
  // Factors_NatureValues gets its own class; every other factors element is held as plain factors.
  forEachWrapped(node_, "factors", [&](pugi::xml_node f) {
    if (localName(f) == "Factors_NatureValues")
      factors_.push_back(std::make_unique<tFsFactorsNatureValues>(doc_, f));
    else
      factors_.push_back(std::make_unique<tFsFactors>(doc_, f));
  });
  // Only sites and trees are picked up here. Population objects are read by tFsPlaceShape, whose
  // constructor runs after this one.
  forEachWrapped(node_, "object", [&](pugi::xml_node o) {
    if (localName(o) == "Object_Site")
      objectSites_.push_back(std::make_unique<tFsObjectSite>(doc_, o));
    else if (localName(o) == "Object_Tree")
      objectTrees_.push_back(std::make_unique<tFsObjectTree>(doc_, o));
  });
}
tFsPlace::~tFsPlace() = default;

void tFsPlace::setPlaceId(std::string_view s) { setSimpleProperty("placeId", s); }
std::string tFsPlace::getPlaceId() const { return getSimpleProperty("placeId"); }

tFsObjectSite* tFsPlace::addObjectSite() {
  // Every call appends a new site, so each note written by the document builder sits in an object
  // of its own.
  objectSites_.push_back(std::make_unique<tFsObjectSite>(doc_, appendWrapped(sis("object"), "Object_Site")));
  return objectSites_.back().get();
}
tFsObjectTree* tFsPlace::addObjectTree() {
  objectTrees_.push_back(std::make_unique<tFsObjectTree>(doc_, appendWrapped(sis("object"), "Object_Tree")));
  return objectTrees_.back().get();
}
tFsFactorsNatureValues* tFsPlace::addFactorNatureValues() {
  auto f = std::make_unique<tFsFactorsNatureValues>(doc_, appendWrapped(sis("factors"), sis("Factors_NatureValues")));
  tFsFactorsNatureValues* p = f.get();
  factors_.push_back(std::move(f));
  return p;
}

tFsPlaceCircle::tFsPlaceCircle(TFsDocument& doc, pugi::xml_node node) : tFsPlace(doc, node) {
  if (pugi::xml_node p = firstElement(child(node_, "point"))) point_ = std::make_unique<tFsPoint>(doc_, p);
}
tFsPlaceCircle::~tFsPlaceCircle() = default;

tFsPoint* tFsPlaceCircle::setPoint() {
  if (!point_) point_ = std::make_unique<tFsPoint>(doc_, appendWrapped(sis("point"), gml("Point")));
  return point_.get();
}
void tFsPlaceCircle::setRadius(double radius) { setSimpleProperty("radius", generalText(radius), "m"); }
// Returns -1 when the radius is missing or not numeric.
double tFsPlaceCircle::getRadius() const { return parseDouble(getSimpleProperty("radius")).value_or(-1); }

tFsPlaceTransect::tFsPlaceTransect(TFsDocument& doc, pugi::xml_node node) : tFsPlace(doc, node) {
  if (pugi::xml_node c = firstElement(child(node_, "curve"))) curve_ = std::make_unique<tFsLinearRing>(doc_, c);
}
tFsPlaceTransect::~tFsPlaceTransect() = default;

tFsLinearRing* tFsPlaceTransect::setCurve() {
  if (!curve_) curve_ = std::make_unique<tFsLinearRing>(doc_, appendWrapped(sis("curve"), gml("LineString")));
  return curve_.get();
}

tFsPlaceShape::tFsPlaceShape(TFsDocument& doc, pugi::xml_node node) : tFsPlace(doc, node) {
  // Direct children are classified by their wrapper's local name and, where it matters, by the
  // inner element's kind. A later multiSurface or surface wrapper replaces one read earlier.
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    pugi::xml_node inner = firstElement(c);
    if (!inner) continue;
    const std::string_view name = localName(c);
    const std::string_view kind = localName(inner);
    if (name == "occasion") {
      occasions_.push_back(std::make_unique<tFsOccasion>(doc_, inner));
    } else if (name == "encloses") {
      if (kind == "Place_Shape")
        enclosedPlaceShapes_.push_back(std::make_unique<tFsPlaceShape>(doc_, inner));
      else if (kind == "Place_Transect")
        enclosedPlaceTransects_.push_back(std::make_unique<tFsPlaceTransect>(doc_, inner));
      else if (kind == "Place_Circle")
        enclosedPlaceCircles_.push_back(std::make_unique<tFsPlaceCircle>(doc_, inner));
    } else if (name == "multiSurface") {
      multiPolygon_ = std::make_unique<tFsMultiPolygon>(doc_, inner);
    } else if (name == "surface") {
      polygon_ = std::make_unique<tFsPolygon>(doc_, inner);
    } else if (name == "object") {
      // Both population kinds go into the same list, in document order.
      if (kind == "Object_Population")
        objectPopulations_.push_back(std::make_unique<tFsObjectPopulation>(doc_, inner));
      else if (kind == "Object_Population_Difference")
        objectPopulations_.push_back(std::make_unique<tFsObjectDifference>(doc_, inner));
    }
  }
}
tFsPlaceShape::~tFsPlaceShape() = default;

// Each call appends a new encloses wrapper, so enclosed places appear in the document in call
// order.
tFsPlaceShape* tFsPlaceShape::addEnclosedPlaceShape() {
  enclosedPlaceShapes_.push_back(
      std::make_unique<tFsPlaceShape>(doc_, appendWrapped(sis("encloses"), sis("Place_Shape"))));
  return enclosedPlaceShapes_.back().get();
}
tFsPlaceTransect* tFsPlaceShape::addEnclosedPlaceTransect() {
  enclosedPlaceTransects_.push_back(
      std::make_unique<tFsPlaceTransect>(doc_, appendWrapped(sis("encloses"), sis("Place_Transect"))));
  return enclosedPlaceTransects_.back().get();
}
tFsPlaceCircle* tFsPlaceShape::addEnclosedPlaceCircle() {
  enclosedPlaceCircles_.push_back(
      std::make_unique<tFsPlaceCircle>(doc_, appendWrapped(sis("encloses"), sis("Place_Circle"))));
  return enclosedPlaceCircles_.back().get();
}
tFsObjectPopulation* tFsPlaceShape::addObjectPopulation() {
  objectPopulations_.push_back(
      std::make_unique<tFsObjectPopulation>(doc_, appendWrapped(sis("object"), "Object_Population")));
  return objectPopulations_.back().get();
}
// Differences share the population list with plain populations, so their relative order follows
// the call order.
tFsObjectPopulation* tFsPlaceShape::addObjectPopulationDifference() {
  objectPopulations_.push_back(
      std::make_unique<tFsObjectPopulation>(doc_, appendWrapped(sis("object"), "Object_Population_Difference")));
  return objectPopulations_.back().get();
}
// The area is always written in hectares; callers pass already rounded values.
void tFsPlaceShape::setArea(double a) { setSimpleProperty("area", generalText(a), "ha"); }
tFsMultiPolygon* tFsPlaceShape::setMultiPolygon() {
  if (!multiPolygon_)
    multiPolygon_ = std::make_unique<tFsMultiPolygon>(doc_, appendWrapped(sis("multiSurface"), gml("MultiSurface")));
  return multiPolygon_.get();
}
tFsPolygon* tFsPlaceShape::setPolygon() {
  if (!polygon_) polygon_ = std::make_unique<tFsPolygon>(doc_, appendWrapped(sis("surface"), gml("Polygon")));
  return polygon_.get();
}
// Unlike the set* methods, this appends a new occasion on every call.
tFsOccasion* tFsPlaceShape::addOccasion() {
  occasions_.push_back(std::make_unique<tFsOccasion>(doc_, appendWrapped(sis("occasion"), sis("Occasion"))));
  return occasions_.back().get();
}

tFsPlaceParcel::tFsPlaceParcel(TFsDocument& doc, pugi::xml_node node) : tFsPlaceShape(doc, node) {
  // A parcel first reads everything a place shape holds, then adds its compartments, one per
  // "compartment" wrapper.
  forEachWrapped(node_, "compartment", [&](pugi::xml_node c) {
    placeCompartments_.push_back(std::make_unique<tFsPlaceCompartment>(doc_, c));
  });
}
tFsPlaceParcel::~tFsPlaceParcel() = default;

tFsPlacePlan::tFsPlacePlan(TFsDocument& doc, pugi::xml_node node) : tFsPlaceShape(doc, node) {
  // A plan adds its parcels the same way, on top of its own place-shape content.
  forEachWrapped(node_, "parcel",
                 [&](pugi::xml_node p) { placeParcels_.push_back(std::make_unique<tFsPlaceParcel>(doc_, p)); });
}
tFsPlacePlan::~tFsPlacePlan() = default;

}  // namespace quorvik::forestand
