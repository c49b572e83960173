#pragma once
// The stem of a tree: its taper and bark, and how the harvester's
// computer bucks it into logs of sawlog, pulpwood or energy wood.
#include <string>
#include <vector>

#include "makers.h"
#include "model.h"

namespace standsim {

enum LogKind { kTimber = 0, kPulp = 1, kEnergy = 2 };
inline constexpr int kLogKinds = 3;
inline constexpr double kStumpHeight = 0.10;  // m, height of the felling cut

struct LogPiece {
  int kind = kPulp;
  int lengthCm = 0;
  int startCm = 0;  // from the felling cut
  int buttOb = 0, buttUb = 0, midOb = 0, midUb = 0, topOb = 0, topUb = 0;  // mm
  double m3sob = 0, m3sub = 0, m3price = 0;  // m3, rounded to 0.0001 as written
};

// Diameter over bark at height h above the ground, mm (0 above the top).
double diameterOb(const Tree& t, double h);
// Double bark thickness at an over-bark diameter, mm.
double barkDouble(int species, double dOb);
double diameterUb(const Tree& t, double h);

// The logs of a tree, from the butt up. Deterministic: the choices depend
// only on the tree.
std::vector<LogPiece> buck(const Tree& t);
double sumM3sub(const std::vector<LogPiece>& logs);
double sumM3sob(const std::vector<LogPiece>& logs);

// Whether a species has a sawlog product.
bool hasTimber(int species);
int productKey(const MachineProfile& p, int species, int kind);
std::string productName(int species, int kind);

// Species group texts: Swedish name and SpeciesGroupInfo code.
std::string speciesName(int species);
std::string speciesInfo(int species);
int speciesKey(const MachineProfile& p, int species);

}  // namespace standsim
