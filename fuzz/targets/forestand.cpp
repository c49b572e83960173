// The Forestand loader: a document parsed into the model, every part walked,
// and the model's own text parsed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "common.h"
#include "export/forestand/forestandparser2.h"

using namespace quorvik::forestand;
using quorvik::TCoord;

namespace {
void walkShape(const tFsPlaceShape& s, int depth);

// Reads the id, trees and sites of a place; walkShape passes each shape here and each enclosed
// circle passes itself, so both get the same reads.
void walkPlace(const tFsPlace& p) {
  (void)p.getPlaceId();
  for (const auto& t : p.getObjectTrees()) {
    (void)t->getSpecies();
    (void)t->getTreeType();
  }
  for (const auto& s : p.getObjectSites()) {
    (void)s->getStripRoadDistance();
    (void)s->getStripRoadShare();
  }
}

void walkRing(const tFsLinearRing* r) {
  // A shape may lack a ring; a null one is skipped.
  if (!r) return;
  // A position list that does not parse throws std::runtime_error; the error is swallowed so that
  // the walk goes on to the other rings.
  try {
    (void)r->getPosList();
  } catch (const std::runtime_error&) {
  }
}

void walkShape(const tFsPlaceShape& s, int depth) {
  // Nesting through activities and enclosed shapes is capped at 64 levels, so deeply nested input
  // cannot exhaust the stack.
  if (depth > 64) return;
  walkPlace(s);
  for (const auto& o : s.getObjectPopulations()) {
    (void)o->getAreaStandVolume();
    (void)o->getAbsoluteStemNumber();
    (void)o->getDominantHeight();
    (void)o->getAreaStemNumber();
    (void)o->getSpecies();
    (void)o->getDominantSpecies();
  }
  if (auto* p = s.getPolygon()) {
    walkRing(p->getExterior());
    for (const auto& i : p->getInteriors()) walkRing(i.get());
  }
  // Only the exterior ring of each polygon in a multi-polygon is read.
  if (auto* m = s.getMultiPolygon())
    for (const auto& p : m->getPolygons()) walkRing(p->getExterior());
  for (const auto& o : s.getOccasions()) {
    (void)o->getDate();
    (void)o->getStatus();
    for (const auto& a : o->getActivities())
      if (auto* ps = a->getPlaceShape()) walkShape(*ps, depth + 1);
  }
  for (const auto& c : s.getEnclosedPlaceCircles()) {
    (void)c->getRadius();
    walkPlace(*c);
  }
  for (const auto& t : s.getEnclosedPlaceTransects()) walkRing(t->getCurve());
  for (const auto& e : s.getEnclosedPlaceShapes()) walkShape(*e, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > quorvik::fuzzing::maxInput) return -1;
  std::unique_ptr<tRoot> root;
  try {
    // Input that does not parse ends the run quietly; any exception other than std::runtime_error
    // escapes and stops the fuzzer.
    root = tRoot::fromText(quorvik::fuzzing::textOf(data, size));
  } catch (const std::runtime_error&) {
    return 0;
  }
  TCoord lo{}, hi{};
  (void)root->getBoundedBy(lo, hi);
  for (const auto& a : root->getActivityInventory()) {
    (void)a->getObjective();
    if (auto* inv = a->getInventory()) {
      (void)inv->getObservationDate();
      if (auto* m = inv->getFieldMethodology()) (void)m->getMethod();
    }
    if (auto* ps = a->getPlaceShape()) walkShape(*ps, 0);
  }
  if (auto* plan = root->getPlacePlan()) {
    // The plan, each parcel and each compartment are each walked from depth 0.
    walkShape(*plan, 0);
    for (const auto& parcel : plan->getPlaceParcels()) {
      walkShape(*parcel, 0);
      for (const auto& c : parcel->getPlaceCompartments()) walkShape(*c, 0);
    }
  }
  // The model's own text must parse again, or the run aborts with the error printed.
  const std::string xml = root->getXML();
  try {
    (void)tRoot::fromText(xml);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "the model's own text does not parse: %s\n", e.what());
    std::abort();
  }
  return 0;
}
