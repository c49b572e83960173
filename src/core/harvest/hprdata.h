#pragma once
// The harvest records: one or more HarvestedProduction files, close enough to
// the files to write them out again. Filled by the sequential reader, read by
// the writer and by the preparation of incoming files. Plain values.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace typedefsReadHpr {

using TIntMap = std::unordered_map<int, int>;

struct TOpDef {
  int opKey = 0;
  std::string opUserID;
  std::string opName;  // FirstName, LastName and Email joined by single blanks, each when present
};

struct TSpGrDef {
  std::string spGrModDate;
  std::string spGrUserID;  // the identity of a species group across files and machines
  std::string spGrName;
  std::string spGrInfo;
  std::string spGrVers;
  int dbhHeight = 0;  // cm
  std::vector<int> spGrKeyArr;  // every species group key (plus machine key number) of this group
  std::vector<int> spGrKeyShift;  // the machine key number within each key of spGrKeyArr
  std::string BuppExtrapolationCat;
  std::string barkFuncCat;
  float barkFuncLat = 0, barkFuncConstA = 0, barkFuncFactB = 0;
  std::set<std::uint8_t> faultyKeys, timberKeys;
  int timberDia = 0;
};

struct TDiamDef {
  int diamTopPos = 0;
  std::string diamClCat;
  std::vector<int> diamCl;  // class lower limits, mm
  int diamClMax = 0;
  bool diamUnderBark = false;
};

struct TLengthDef {
  std::vector<int> lengthCl;  // class lower limits, cm
  int lengthClMax = 0;
};

struct TPriceDef {
  std::string volDiamAdj;
  std::string volDiamCat;
  int volDiamTopPos = 0;
  std::string volLengthCat;
  bool volUnderBark = false;
};

struct TProdDef {
  std::vector<int> prodKeyArr;
  std::string prodName;  // "Unclassified" for an UnclassifiedProductDefinition
  bool unclass = false;
  std::string modDate;
  std::string prodInfo;
  std::string prodVersion;
  std::string prodGrName;
  std::string prodBuyer;
  std::string prodUserID;
  int spGrKey = 0;  // SpeciesGroupKey plus the machine key number
  int spGrKeyShift = 0;  // that machine key number
  std::uint8_t spGrIndex = 0;
  TDiamDef diamDef;
  TLengthDef lengthDef;
  bool volOfLogs = false;
  std::vector<int> distribution;
  std::vector<std::string> buckingCriteria;
  std::vector<int> limitation;
  std::vector<int> price;
  std::string limitCat;
  std::string limitRes;
  TPriceDef priceDef;
  std::string prodCreationDate;
  std::string prodCondition;
  std::vector<int> permittedGrades;
  int GradeTolTop = 0;
  int GradeTolButt = 0;
  bool manualFreeBuck = false;
  bool topLogFreeBuck = false;
  int cutWinLowerLengtLim = 0;
  int cutWinUpperLengtLim = 0;
};

struct TSubObj {
  std::string subObjName;
};

struct TObjDef {
  std::string objUserID;
  std::string objContractNo;
  int objKey = 0;
  std::string objName;
  std::string startDate;
  std::string endDate;
  std::vector<TSubObj> subObj;
};

// Declared by the record layout; not given values by this system.
struct TForestFuel {
  double tradhojd = 0;
  bool topplos = false;
  bool sammanslagen = false;
  double estTop = 0;
};

struct TCtrlMeasurementDef {
  std::uint8_t logMeasurementCat = 0;
  std::string caliperApp;
};

struct TStemGripData {
  int Plan_Length = 0, Plan_No = 0, ControlLength = 0;
  float GripIndex = 0;
  std::vector<float> LogGripIndex;
  std::vector<bool> LogPlanCut;
  std::vector<int> LogControlLength;
  std::vector<float> LogRemainVolUb;
  std::vector<int> PlanStart, PlanEnd;
};

struct TFlatSections {
  int FlatStart = 0, FlatEnd = 0, FlatLength = 0, FlatDiamOb = 0, FlatDiamObNextFlat = 0, FlatStartNextFlat = 0;
  float TriangleArea = 0;
};

struct TLogMeasurement {
  std::uint8_t logMeasurementCat = 0;
  std::uint8_t logDiameterCat = 0;
  std::vector<int> ctrlLogDiameterOb, ctrlLogDiameterUb;
  int diamTopOb = 0, diamTopUb = 0, diamButtOb = 0, diamButtUb = 0, logLength = 0;
  double m3sobCalc = 0, m3subCalc = 0;
  std::string measureDate;
};

struct TLog {
  int prodKey = 0;  // ProductKey without the machine key number
  double m3sob = 0, m3sub = 0;
  std::string manCutReason;
  double price = 0;
  int diamTopOb = 0, diamTopUb = 0, diamMidOb = 0, diamMidUb = 0, diamButtOb = 0, diamButtUb = 0;  // mm
  int logLength = 0;  // cm
  int priceLength = 0;
  double m3price = 0;
  int lengthClass = 0, lengthClassPrevious = 0, diamClass = 0, NorwegianMidDiamUb = 0;
  double NorwegianMidVolUb = 0;
  std::vector<TLogMeasurement> logMeasurements;
  std::string LogCutEndTime, LogCutStartTime;
  bool hqc = false;
  double m3toppRot = 0;
};

struct INDIKREC {
  std::int16_t start = 0;  // defectStartPosition
  std::int16_t slut = 0;   // defectEndPosition
  std::int16_t typ = 0;    // the user-defined defect value
};

constexpr int maxLogsPerStem = 30;
constexpr int maxStemGrades = 20;
constexpr int maxStems = 100000;
constexpr int maxIndikator = 15;

struct TStem {
  std::int64_t stemKey = 0;
  std::int64_t stemNo = 0;
  std::uint8_t trsl = 0;  // index into spGrDef
  int objKey = 0;
  int subObjKey = 0;
  int spGrKey = 0;  // SpeciesGroupKey plus the machine key number
  int opKey = 0;
  std::string machKey;
  std::string harvDate;
  std::string creationDate;
  int dbh = 0;
  int dbh_Pos = 0, oldDbh = 0;
  int refDiam = 0;
  int refDiam_pos = 0;
  TForestFuel forestFuel;
  bool mth = false;
  std::string ProcessCat;
  int heightLastCut = 0;
  int diamLastCutOb = 0, diamLastCutUb = 0;
  double m3sob = 0, m3sub = 0;
  double m3sk = 0, m3price = 0;
  int joinHeight = 0;
  bool joined = false;
  std::vector<std::pair<int, int>> stemGrade;  // (gradeStartPosition, GradeValue)
  std::vector<int> stemDiam, stemDiamPos;
  std::vector<TFlatSections> FlatSections;
  float FlatTriangleArea = 0;
  int FlatTriangleAreaSumLength = 0;
  std::string StatusPredDiaDev;
  std::vector<TLog> log;
  std::vector<TLog> logSim;
  std::string stemCode;
  std::vector<TCtrlMeasurementDef> ctrlMeasurementDef;
  std::string randomCtrlStemRejectReason, randomCtrlStemMeasurementMode, randomCtrlStemSelection;
  TStemGripData StemGripData;
  std::string FellCutEndTime, FellCutStartTime, TiltUpStartTime;
  std::string LastLogStartTime, FirstLogStartTime;
  int BoomAngle = 0;
  int BoomExt = 0;  // cm
  int MachineBearing = 0;
  int NoMTHStems = 0;
  std::int64_t stemBunchKey = 0;
  double Lat = 0, Long = 0, Alt = 0;
  std::int16_t antalindik = 0;
  std::array<INDIKREC, maxIndikator> indikator{};
  int NoOfSatellites = 0;
  // The Stem element as the file holds it, kept only when the reader is
  // asked to (the cutting copies it into the chunk unchanged), together
  // with the felled, unprocessed Stem elements next to it; where the text of
  // its SpeciesGroupKey lies in it; the machine key number in spGrKey.
  std::string asRead;
  std::uint32_t asReadKeyAt = 0, asReadKeyLength = 0;
  int spGrKeyShift = 0;
};

// An element of the document outside the stems, as the file holds it, and
// where the texts of its direct children lie in it (the writer puts a new
// value in one of them without touching the rest).
struct TFrameChild {
  std::string localName;
  std::uint32_t valueAt = 0, valueLength = 0;  // the child's content
  std::uint32_t endAt = 0;                      // just after the child's end tag
};
struct TFramePart {
  std::string text;
  std::string name;  // qualified, as written
  std::vector<TFrameChild> children;
  // A SpeciesGroupDefinition: its species group (index into spGrDef) and the
  // SpeciesGroupInfo the reader gave it; -1 for any other element.
  int speciesGroup = -1;
  std::string speciesInfoAsRead;
};

// The document's parts outside the stems as the file holds them, kept with
// the stems' text: the cutting repeats them in every chunk unchanged (but
// for the few values it says why it changes). Kept only for data of one
// document with one Machine whose bytes are UTF-8.
struct THprFrame {
  bool usable = false;
  int documents = 0, machines = 0;
  std::string rootStart, rootName;        // the root's start tag and qualified name
  std::vector<TFramePart> beforeMachine;  // the root's children before the Machine (the header)
  std::string machineStart, machineName;  // the Machine's start tag and qualified name
  std::vector<TFramePart> machineParts;   // the Machine's children other than stems, in their order
  std::vector<TFramePart> afterMachine;   // the root's children after the Machine
  std::size_t bytes = 0;                  // the text held
};

struct THprData {
  TIntMap spGrIndexDict;
  TIntMap prodIndexDict;
  TIntMap opIndexDict;
  TIntMap objIndexDict;
  TIntMap subObjIndexDict;
  std::unordered_map<std::int64_t, int> stemKeyIndexDict;  // stem key -> index of that stem
  std::vector<int> ListaTest;
  std::set<std::uint8_t> spGrInfoIndexToProcess;
  std::vector<std::string> spGrInfoProdInfoArr;
  std::vector<TOpDef> opDef;
  std::vector<TSpGrDef> spGrDef;
  std::vector<TProdDef> prodDef;
  std::vector<TObjDef> objDef;
  std::string creationDate;
  std::vector<TStem> stem;
  int volJfrDia = 0, mavPrognosDia = 0, firstX = 0, firstY = 0;
  std::array<int, 18> stamInfoIndex{};
  bool KESTROM = false;
  std::array<int, 4> refDiamHeight{};
  std::string FirstHarvDate;
  std::string LastHarvDate;
  std::vector<int> stemDefaults;
  std::vector<std::string> fileList;
  int fallda = 0;
  std::string machineKey, machineUserID, machineManufacturer, machineModel, machineHeadModel;
  std::string machineApplicationVersion;
  // The namespace declarations in scope at the stems of the last Machine
  // read ("xmlns" or "xmlns:prefix", URI), kept with the stems' text.
  std::vector<std::pair<std::string, std::string>> stemNamespaces;
  // The parts outside the stems as the file holds them (with the stems' text).
  THprFrame frame;
  std::string randomStartTime, randomEndTime, randomSettingDateTime, randomSpeciesGroupUserID, randomFreqCat;
  bool hqc = false;
  int randomFreq = 0, randomMinDBH = 0, randomMinLength = 0, randomLogNotification = 0;

  // The six index maps are created, freed and cleared together.
  void clearIndexMaps() {
    spGrIndexDict.clear();
    prodIndexDict.clear();
    opIndexDict.clear();
    objIndexDict.clear();
    subObjIndexDict.clear();
    stemKeyIndexDict.clear();
  }
};

}  // namespace typedefsReadHpr
