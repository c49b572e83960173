#pragma once
// The Forestand document model (SS 637009, schema package 2016.2.01): a small
// object tree over a pugixml DOM. Each model object wraps exactly one element;
// adding an object appends its element (inside its wrapper element) at once,
// and loading a document reads the existing tree back into objects. The model
// holds no values of its own: every property lives in the DOM.
//
// Ownership: an object owns the child objects in its lists and single-child
// fields; the tRoot owns the DOM and the whole object tree. Objects are handed
// out as plain pointers valid for the root's lifetime.
//
// Ids: each new feature element gets gml:id "G1", "G2", ... in the order its
// object is created. The counter belongs to the document (a new document
// starts at G1); a loaded document continues after the highest "G<n>" it holds.
//
// Namespace prefixes: element and attribute names are built from a prefix
// table, initially xsi:, xlink:, gml:, sis:, sf:. Loading a document takes over
// the prefixes its root binds to the five namespaces, for that document and for
// documents created after it in the process; a document's root always declares
// the prefixes its elements use.
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/fileresult.h"
#include "common/numtext.h"
#include "geometry/polygonizer3.h"  // TCoord, TCoordArray

namespace quorvik::forestand {

// ---- Shared values ----

enum class TEnumspecies { TALL = 0, GRAN = 1, CONTORTA = 2, BJORK = 3, BARKBORRE = 4, OVRLOV = 5 };

// The text written as a species: "E1_1_1" pine, "E1_2_1" spruce, "E1_1_2"
// contorta; a code-list URI for birch, bark-beetle spruce and other
// broadleaves; empty for any other value.
std::string speciesText(TEnumspecies species);

// Number formats, "." as separator, no thousands separator.
// General: common/numtext.h's generalText.
using quorvik::generalText;
// Coordinate: rounded to ten significant digits, then exactly three decimals
// ("6543210.123").
std::string coordinateText(double v);

struct TFsPrefixes {
  std::string xsi = "xsi:";
  std::string xlink = "xlink:";
  std::string gml = "gml:";
  std::string sis = "sis:";
  std::string sf = "sf:";
};
// The process-wide prefix table used by documents created from now on.
TFsPrefixes namespacePrefixes();
void resetNamespacePrefixes();  // back to the standard prefixes

// The DOM of one document with its prefixes and feature counter.
struct TFsDocument {
  pugi::xml_document dom;
  TFsPrefixes prefixes;
  int featureCounter = 0;
};

class tFsActivity;
class tFsActivityInventory;
class tFsFactors;
class tFsFieldMethodology;
class TFsHarvest;
class tFsInventory;
class tFsMultiPolygon;
class tFsObjectPopulation;
class tFsObjectSite;
class tFsObjectTree;
class tFsOccasion;
class tFsPlaceCircle;
class tFsPlaceCompartment;
class tFsPlaceParcel;
class tFsPlacePlan;
class tFsPlaceShape;
class tFsPlaceTransect;
class tFsPoint;
class tFsPolygon;
class tFsLinearRing;

template <typename T>
using TFsList = std::vector<std::unique_ptr<T>>;

// ---- Base ----

class tFsFeature {
 public:
  // Binds to node; an element without child nodes gets a new gml:id unless
  // the class never carries one.
  tFsFeature(TFsDocument& doc, pugi::xml_node node);
  virtual ~tFsFeature();
  tFsFeature(const tFsFeature&) = delete;
  tFsFeature& operator=(const tFsFeature&) = delete;

  std::string getGmlId() const;
  pugi::xml_node getNode() const { return node_; }

  // Writes value as the text of the child tag (found by local or qualified
  // name, else appended as sis:tag) and returns that child. A value holding a
  // web URI ("http://" or "https://") is written as a reference instead:
  // setRefProperty(tag + "_ref", value). Either form replaces the other.
  pugi::xml_node setSimpleProperty(std::string_view tag, std::string_view value);
  pugi::xml_node setSimpleProperty(std::string_view tag, std::string_view value, std::string_view uom);
  pugi::xml_node setNoteProperty(std::string_view tag, std::string_view value, std::string_view noteKey);
  // The child name (found or appended as sis:name) with xlink:href = uri.
  pugi::xml_node setRefProperty(std::string_view name, std::string_view uri);
  // Text of the child tag, else the href of tag_ref, else "".
  std::string getSimpleProperty(std::string_view tag) const;

 protected:
  enum class IdRule { WhenEmpty, Never };
  tFsFeature(TFsDocument& doc, pugi::xml_node node, IdRule rule);
  // Appends wrapper / element to this object's element; returns the element.
  // A name without prefix takes its parent's prefix.
  pugi::xml_node appendWrapped(std::string_view wrapper, std::string_view element);
  std::string sis(std::string_view local) const { return doc_.prefixes.sis + std::string(local); }
  std::string gml(std::string_view local) const { return doc_.prefixes.gml + std::string(local); }

  TFsDocument& doc_;
  pugi::xml_node node_;
};

// ---- Geometry ----

class tFsPoint : public tFsFeature {
 public:
  tFsPoint(TFsDocument& doc, pugi::xml_node node);
  // gml:pos = "x y " in the coordinate format.
  void setCoord(TCoord coord);
  TCoord getCoord() const;  // {0, 0} when absent or unreadable
};

// A gml:LinearRing or gml:LineString. Not a feature; a LineString gets a
// gml:id when it has none.
class tFsLinearRing {
 public:
  tFsLinearRing(TFsDocument& doc, pugi::xml_node node);
  tFsLinearRing(const tFsLinearRing&) = delete;
  tFsLinearRing& operator=(const tFsLinearRing&) = delete;

  pugi::xml_node getNode() const { return node_; }
  std::string getGmlId() const;
  // gml:posList = "x1 y1 x2 y2 ... " (coordinate format, each number followed
  // by a blank). The points are written as given; rings are not closed.
  void setPosList(const TCoordArray& coords);
  // The numbers of the first child element, in pairs (x, y); an odd last
  // number is ignored. A number that does not parse throws std::runtime_error.
  TCoordArray getPosList() const;

 private:
  TFsDocument& doc_;
  pugi::xml_node node_;
};

class tFsPolygon : public tFsFeature {
 public:
  tFsPolygon(TFsDocument& doc, pugi::xml_node node);
  ~tFsPolygon() override;
  tFsLinearRing* setExterior();  // gml:exterior / gml:LinearRing, made once
  tFsLinearRing* addInterior();  // gml:interior / gml:LinearRing
  tFsLinearRing* getExterior() const { return exterior_.get(); }
  const TFsList<tFsLinearRing>& getInteriors() const { return interiors_; }

 private:
  std::unique_ptr<tFsLinearRing> exterior_;
  TFsList<tFsLinearRing> interiors_;
};

class tFsMultiPolygon : public tFsFeature {
 public:
  tFsMultiPolygon(TFsDocument& doc, pugi::xml_node node);
  ~tFsMultiPolygon() override;
  tFsPolygon* addPolygon();  // gml:surfaceMember / gml:Polygon
  const TFsList<tFsPolygon>& getPolygons() const { return polygons_; }

 private:
  TFsList<tFsPolygon> polygons_;
};

// ---- Objects and observations ----

class tFsObservation : public tFsFeature {
 public:
  tFsObservation(TFsDocument& doc, pugi::xml_node node);
};

class TFsObject : public tFsFeature {
 public:
  TFsObject(TFsDocument& doc, pugi::xml_node node);
  ~TFsObject() override;
  // The first observation whose element has this local name, or null.
  tFsObservation* findObservation(std::string_view name) const;
  const TFsList<tFsObservation>& getObservations() const { return observations_; }
  // The number in the observation's result; -1 with found false when the
  // observation is absent or its result is not a number.
  double getObservationResult(std::string_view name, bool* found = nullptr) const;

 protected:
  TFsObject(TFsDocument& doc, pugi::xml_node node, IdRule rule);
  // Finds the observation or appends sis:obs / sis:name.
  tFsObservation& observation(std::string_view name);
  // Writes value as the observation's result, with attribute uom when given.
  void setObservationResult(std::string_view name, std::string_view value, std::string_view uom);
  int getObservationInt(std::string_view name, bool* found) const;  // rounded, halves to even

 private:
  void readObservations();
  TFsList<tFsObservation> observations_;
};

class tFsObjectPopulation : public TFsObject {
 public:
  tFsObjectPopulation(TFsDocument& doc, pugi::xml_node node);

  void setAreaStandVolume(double v);         // m3_per_ha
  void setAbsoluteStandVolume(double v);     // m3
  void setAbsoluteStemNumber(int v);         // no unit
  void setAreaStemNumber(int v);             // per_ha
  void setMeanStemVolumeSUB(double v);       // m3
  void setAreaStandVolumeSUB(double v);      // m3_per_ha
  void setAbsoluteStandVolumeSUB(double v);  // m3
  void setStandBasalArea(double v);          // m2_per_ha
  void setWeightedDiameter(double v);        // mm
  void setWeightedHeight(double v);          // m
  void setDominantHeight(double v);          // m
  void setDominantHeight(int v);             // m
  void setDominantSpecies(TEnumspecies species);
  void setDominantSpeciesCode(std::string_view speciesCode);
  void setSpecies(TEnumspecies species);  // treeSpecies on the population itself
  void setSpeciesCode(std::string_view speciesCode);

  double getAreaStandVolume(bool* found = nullptr) const;
  double getAbsoluteStandVolume(bool* found = nullptr) const;
  int getAbsoluteStemNumber(bool* found = nullptr) const;
  double getMeanStemVolumeSUB(bool* found = nullptr) const;
  double getAreaStandVolumeSUB(bool* found = nullptr) const;
  double getAbsoluteStandVolumeSUB(bool* found = nullptr) const;
  double getStandBasalArea(bool* found = nullptr) const;
  double getWeightedDiameter(bool* found = nullptr) const;
  double getWeightedHeight(bool* found = nullptr) const;
  int getDominantHeight(bool* found = nullptr) const;
  int getAreaStemNumber(bool* found = nullptr) const;
  std::string getSpecies() const;  // the text or the code-list URI; "" when absent
  std::string getDominantSpecies(bool* found = nullptr) const;
};

// Object_Population_Difference as read from a document.
class tFsObjectDifference : public tFsObjectPopulation {
 public:
  using tFsObjectPopulation::tFsObjectPopulation;
};

class tFsObjectSite : public TFsObject {
 public:
  tFsObjectSite(TFsDocument& doc, pugi::xml_node node);
  void setStripRoadDistance(double v);  // m
  void setStripRoadLength(double v);    // m
  void setStripRoadShare(double v);     // no unit
  void setStripRoadWidth(double v);     // m
  double getStripRoadDistance(bool* found = nullptr) const;
  double getStripRoadLength(bool* found = nullptr) const;
  double getStripRoadShare(bool* found = nullptr) const;
  double getStripRoadWidth(bool* found = nullptr) const;
};

class tFsObjectTree : public TFsObject {
 public:
  tFsObjectTree(TFsDocument& doc, pugi::xml_node node);
  void setSpecies(TEnumspecies species);  // treeSpecies in ObsT_TreeSpecies
  void setSpeciesCode(std::string_view speciesCode);
  void setTreeType(std::string_view s);  // result of ObsT_TreeType
  std::string getSpecies() const;
  std::string getTreeType() const;
};

class tFsFieldMethodology : public TFsObject {
 public:
  tFsFieldMethodology(TFsDocument& doc, pugi::xml_node node);  // no gml:id
  void setMethod(std::string_view s);
  std::string getMethod() const;
};

// ---- Inventory, harvest, factors ----

class tFsInventory : public tFsFeature {
 public:
  tFsInventory(TFsDocument& doc, pugi::xml_node node);
  ~tFsInventory() override;
  tFsFieldMethodology* setFieldMethodology();  // sis:methodology / sis:Methodology_FieldMeasurement, made once
  tFsFieldMethodology* getFieldMethodology() const { return fieldMethodology_.get(); }
  void setObservationDate(std::string_view s);
  std::string getObservationDate() const;
  void setProjectionDate(std::string_view s);
  std::string getProjectionDate() const;

 private:
  std::unique_ptr<tFsFieldMethodology> fieldMethodology_;
};

class TFsHarvest : public tFsFeature {
 public:
  TFsHarvest(TFsDocument& doc, pugi::xml_node node);  // no gml:id
  void setShareArea(double shareArea);
  void setShareDiameter(double shareDiameter);
};

class tFsFactors : public tFsFeature {
 public:
  tFsFactors(TFsDocument& doc, pugi::xml_node node);  // no gml:id
  void setTypeRef(std::string_view t);                // type_ref with xlink:href
};

class tFsFactorsNatureValues : public tFsFactors {
 public:
  using tFsFactors::tFsFactors;
};

// ---- Activities and occasions ----

class tFsActivity : public tFsFeature {
 public:
  tFsActivity(TFsDocument& doc, pugi::xml_node node);
  ~tFsActivity() override;
  tFsPlaceShape* setPlaceShape();  // sis:place / sis:Place_Shape, made once
  TFsHarvest* setHarvest();        // sis:harvest / sis:Harvest, made once
  tFsPlaceShape* getPlaceShape() const { return placeShape_.get(); }
  TFsHarvest* getHarvest() const { return harvest_.get(); }
  void setType(std::string_view t);
  void setTypeRef(std::string_view t);

 private:
  std::unique_ptr<tFsPlaceShape> placeShape_;
  std::unique_ptr<TFsHarvest> harvest_;
};

class tFsActivityInventory : public tFsActivity {
 public:
  tFsActivityInventory(TFsDocument& doc, pugi::xml_node node);
  ~tFsActivityInventory() override;
  tFsInventory* setInventory();  // sis:inventory / sis:Inventory, made once
  tFsInventory* getInventory() const { return inventory_.get(); }
  void setObjective(std::string_view o);
  std::string getObjective() const;

 private:
  std::unique_ptr<tFsInventory> inventory_;
};

class TFSActivityThinningAB : public tFsActivity {
 public:
  using tFsActivity::tFsActivity;
};
class TFSActivityFellingAA : public tFsActivity {
 public:
  using tFsActivity::tFsActivity;
};
class TFSActivityOtherCuttingAC : public tFsActivity {
 public:
  using tFsActivity::tFsActivity;
};

class tFsOccasion : public tFsFeature {
 public:
  tFsOccasion(TFsDocument& doc, pugi::xml_node node);
  ~tFsOccasion() override;
  // sis:activity / sis:Activity_Inventory, _Thinning_AB, _Felling_AA, _OtherCutting_AC.
  tFsActivityInventory* addActivityInventory();
  TFSActivityThinningAB* addActivityThinningAB();
  TFSActivityFellingAA* addActivityFellingAA();
  TFSActivityOtherCuttingAC* addActivityOtherCuttingAC();
  const TFsList<tFsActivity>& getActivities() const { return activities_; }
  void setDate(std::string_view s);
  std::string getDate() const;
  void setStatus(std::string_view s);
  std::string getStatus() const;

 private:
  template <typename T>
  T* addActivity(std::string_view element);
  TFsList<tFsActivity> activities_;
};

// ---- Places ----

class tFsPlace : public tFsFeature {
 public:
  tFsPlace(TFsDocument& doc, pugi::xml_node node);
  ~tFsPlace() override;
  void setPlaceId(std::string_view s);
  std::string getPlaceId() const;
  tFsObjectSite* addObjectSite();                   // sis:object / Object_Site
  tFsObjectTree* addObjectTree();                   // sis:object / Object_Tree
  tFsFactorsNatureValues* addFactorNatureValues();  // sis:factors / sis:Factors_NatureValues
  const TFsList<tFsFactors>& getFactors() const { return factors_; }
  const TFsList<tFsObjectSite>& getObjectSites() const { return objectSites_; }
  const TFsList<tFsObjectTree>& getObjectTrees() const { return objectTrees_; }

 private:
  TFsList<tFsFactors> factors_;
  TFsList<tFsObjectSite> objectSites_;
  TFsList<tFsObjectTree> objectTrees_;
};

class tFsPlaceCircle : public tFsPlace {
 public:
  tFsPlaceCircle(TFsDocument& doc, pugi::xml_node node);
  ~tFsPlaceCircle() override;
  tFsPoint* setPoint();  // sis:point / gml:Point, made once
  tFsPoint* getPoint() const { return point_.get(); }
  void setRadius(double radius);  // m
  double getRadius() const;       // -1 when absent

 private:
  std::unique_ptr<tFsPoint> point_;
};

class tFsPlaceTransect : public tFsPlace {
 public:
  tFsPlaceTransect(TFsDocument& doc, pugi::xml_node node);
  ~tFsPlaceTransect() override;
  tFsLinearRing* setCurve();  // sis:curve / gml:LineString, made once
  tFsLinearRing* getCurve() const { return curve_.get(); }

 private:
  std::unique_ptr<tFsLinearRing> curve_;
};

class tFsPlaceShape : public tFsPlace {
 public:
  tFsPlaceShape(TFsDocument& doc, pugi::xml_node node);
  ~tFsPlaceShape() override;

  tFsPlaceShape* addEnclosedPlaceShape();        // sis:encloses / sis:Place_Shape
  tFsPlaceTransect* addEnclosedPlaceTransect();  // sis:encloses / sis:Place_Transect
  tFsPlaceCircle* addEnclosedPlaceCircle();      // sis:encloses / sis:Place_Circle
  const TFsList<tFsPlaceShape>& getEnclosedPlaceShapes() const { return enclosedPlaceShapes_; }
  const TFsList<tFsPlaceTransect>& getEnclosedPlaceTransects() const { return enclosedPlaceTransects_; }
  const TFsList<tFsPlaceCircle>& getEnclosedPlaceCircles() const { return enclosedPlaceCircles_; }

  tFsObjectPopulation* addObjectPopulation();            // sis:object / Object_Population
  tFsObjectPopulation* addObjectPopulationDifference();  // sis:object / Object_Population_Difference
  const TFsList<tFsObjectPopulation>& getObjectPopulations() const { return objectPopulations_; }

  void setArea(double a);              // ha
  tFsMultiPolygon* setMultiPolygon();  // sis:multiSurface / gml:MultiSurface, made once
  tFsMultiPolygon* getMultiPolygon() const { return multiPolygon_.get(); }
  tFsPolygon* setPolygon();  // sis:surface / gml:Polygon, made once
  tFsPolygon* getPolygon() const { return polygon_.get(); }

  tFsOccasion* addOccasion();  // sis:occasion / sis:Occasion
  const TFsList<tFsOccasion>& getOccasions() const { return occasions_; }

 private:
  TFsList<tFsOccasion> occasions_;
  std::unique_ptr<tFsMultiPolygon> multiPolygon_;
  std::unique_ptr<tFsPolygon> polygon_;
  TFsList<tFsPlaceShape> enclosedPlaceShapes_;
  TFsList<tFsPlaceTransect> enclosedPlaceTransects_;
  TFsList<tFsPlaceCircle> enclosedPlaceCircles_;
  TFsList<tFsObjectPopulation> objectPopulations_;
};

class tFsPlaceCompartment : public tFsPlaceShape {
 public:
  using tFsPlaceShape::tFsPlaceShape;
};

class tFsPlaceParcel : public tFsPlaceShape {
 public:
  tFsPlaceParcel(TFsDocument& doc, pugi::xml_node node);
  ~tFsPlaceParcel() override;
  const TFsList<tFsPlaceCompartment>& getPlaceCompartments() const { return placeCompartments_; }

 private:
  TFsList<tFsPlaceCompartment> placeCompartments_;
};

class tFsPlacePlan : public tFsPlaceShape {
 public:
  tFsPlacePlan(TFsDocument& doc, pugi::xml_node node);
  ~tFsPlacePlan() override;
  const TFsList<tFsPlaceParcel>& getPlaceParcels() const { return placeParcels_; }

 private:
  TFsList<tFsPlaceParcel> placeParcels_;
};

// ---- The document ----

namespace detail {
// Holds the document so that it exists before the root binds to its element.
struct TFsDocumentHolder {
  explicit TFsDocumentHolder(std::shared_ptr<TFsDocument> d) : document(std::move(d)) {}
  std::shared_ptr<TFsDocument> document;
};
}  // namespace detail

class tRoot : private detail::TFsDocumentHolder, public tFsFeature {
 public:
  // A new empty document: declaration version 1.0, encoding UTF-8, document
  // element sf:ForestandData with the namespaces, schema location and the
  // schema versions; the root element is G1.
  tRoot();
  ~tRoot() override;
  // Loads a file or an XML text. A document that cannot be read or parsed
  // gives no root: `result` says why (Unreadable when the file cannot be
  // found or read, Malformed with the byte offset when it does not parse or
  // has no document element), in the parser's words: "<file>: <the parser's
  // description> at offset <n>", or "Forestand document: ..." for a text.
  static std::unique_ptr<tRoot> load(const std::filesystem::path& fileName, FileResult& result);
  static std::unique_ptr<tRoot> fromText(std::string_view xml, FileResult& result);
  // The same for a document that must read: one that does not throws
  // std::runtime_error with the same reason.
  static std::unique_ptr<tRoot> load(const std::filesystem::path& fileName);
  static std::unique_ptr<tRoot> fromText(std::string_view xml);

  // Appends gml:boundedBy / gml:Envelope srsName with lowerCorner and
  // upperCorner ("x y", general format).
  void setBoundedBy(TCoord lowerLeft, TCoord upperRight, std::string_view srsName = "EPSG:3006");
  // Reads the root's first child as the bounding box; false when its corners
  // are missing or not numbers.
  bool getBoundedBy(TCoord& lowerLeft, TCoord& upperRight) const;

  tFsActivityInventory* addActivityInventory();  // sf:activityInventory / sis:Activity_Inventory
  const TFsList<tFsActivityInventory>& getActivityInventory() const { return activityInventories_; }
  tFsPlacePlan* getPlacePlan() const { return placePlan_.get(); }

  // The whole document as one text: XML declaration first, no indentation.
  std::string getXML() const;
  // Writes getXML() to a file; throws std::runtime_error naming the file.
  void save(const std::filesystem::path& fileName) const;
  std::shared_ptr<pugi::xml_document> getDoc() const;

 private:
  struct Loaded {};
  tRoot(Loaded, std::shared_ptr<TFsDocument> document);
  void parseDocument();

  TFsList<tFsActivityInventory> activityInventories_;
  std::unique_ptr<tFsPlacePlan> placePlan_;
};

}  // namespace quorvik::forestand
