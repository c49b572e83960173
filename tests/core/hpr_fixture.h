#pragma once
// A small production document written by the chunk writer, for the tests of
// cutting, cataloguing and the monitored folder: one object, one species
// group, stems with one log each and a position 0.1 m apart.
#include <cstdint>
#include <string>

#include "harvest/hprwriter.h"

namespace quorvik::testing {

struct TestDocument {
  int stems = 0;
  std::string contract = "4711";
  int objectKey = 12;
  std::int64_t firstKey = 500;  // stem keys run from here
  std::string machine = "MK";
  std::string speciesUserID = "Tall";
  std::string speciesInfo = "1";
  std::string objectName = "Skiftet";
  std::string modificationTime;  // empty: the writer's clock
};

inline std::string productionDocument(const TestDocument& t) {
  typedefsReadHpr::THprData d;
  d.machineKey = t.machine;
  d.creationDate = "2024-05-01T10:00:00+03:00";
  typedefsReadHpr::TSpGrDef sg;
  sg.spGrUserID = t.speciesUserID;
  sg.spGrInfo = t.speciesInfo;
  sg.spGrKeyArr = {1};
  d.spGrDef.push_back(sg);
  d.spGrIndexDict = {{1, 0}};
  typedefsReadHpr::TObjDef obj;
  obj.objKey = t.objectKey;
  obj.objName = t.objectName;
  obj.objContractNo = t.contract;
  obj.startDate = "2024-04-30";
  d.objDef.push_back(obj);
  for (int i = 0; i < t.stems; ++i) {
    typedefsReadHpr::TStem s;
    s.stemKey = t.firstKey + i;
    s.stemNo = i + 1;
    s.spGrKey = 1;
    s.objKey = t.objectKey;
    s.dbh = 150 + i % 200;
    s.Lat = 62.0 + i * 1e-6;
    s.Long = 25.0;
    typedefsReadHpr::TLog l;
    l.m3sob = 0.1;
    l.m3sub = 0.09;
    l.logLength = 400;
    s.log.push_back(l);
    d.stem.push_back(s);
  }
  HprWriteOptions options;
  options.modificationTime = t.modificationTime;
  return writeStemRange(d, 1, d.stem.size(), options);
}

}  // namespace quorvik::testing
