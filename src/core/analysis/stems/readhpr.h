#pragma once
// ReadHpr: the object-level facts of one production document.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "harvest/hprdocument.h"

namespace quorvik::readhpr {

// The stem-correction processor's header: where each of its stem values
// stands among a stem's extension values (-1: absent).
struct TKestromHeader {
  bool present = false;
  std::array<int, 18> stamInfoIndex{};
  bool solidVolumeOnBark = false;  // its volumes are solid volume on bark (m3sk)
};

// One contract of the object as the document names it.
struct TContract {
  std::string contractNumber, objectUserID, objectName;
};

struct TDocumentFacts {
  bool dasa140 = false;       // a control program version that writes wrong multi-tree DBH
  std::string manufacturer;   // "Rottne", "Komatsu", "EcoLog" or empty
  TContract contract;         // of the first object definition (contract number may be empty)
  std::string startDate;      // its first 10 characters
  std::map<int, int> speciesClasses;  // species group key -> species class 1..5
  // Groups whose name names another species than their code gives, one
  // message each.
  std::vector<std::string> speciesWarnings;
  TKestromHeader kestrom;     // read only when asked for
};

// Contract, start date, machine maker, control program version and species
// classes of one loaded document; the stem-correction header unless
// `headerKnown` (an earlier document of the opening had it).
TDocumentFacts ReadHpr(const HprDocument& doc, bool headerKnown);

// The stem-correction processor's header of a document.
TKestromHeader findKestromHeader(const HprDocument& doc);

}  // namespace quorvik::readhpr
