#pragma once
// Classic StanForD variable files (pri, stm, inv): a sequence of numbered,
// typed variables, each record "number type data" ended by "~". The reader
// keeps every record in file order; data lists (integers or text lines) are
// made on demand. The inventory import and the pri conversion both read
// through this one reader.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fileresult.h"

namespace quorvik {

class tStanfordVar;

// Why a variable's data list could not be made.
struct tStfdListError {
  int nr = 0;
  int typ = 0;
  std::size_t entry = 0;  // position of the bad piece, from 0
  std::string piece;      // the piece as it stands in the file
  std::string reason;     // in English, for logs and messages
};

// Integers of a numeric variable: the data split at line feeds and blanks.
class tStfdIntList {
 public:
  explicit tStfdIntList(const tStanfordVar* owner) : owner_(owner) {}
  const tStanfordVar* owner() const { return owner_; }
  std::vector<std::int64_t> values;
 private:
  const tStanfordVar* owner_;
};

// Text lines of an alphanumeric variable: the data from its first line feed
// on, split at line feeds only; an empty line is one blank.
class tStfdStrList {
 public:
  explicit tStfdStrList(const tStanfordVar* owner) : owner_(owner) {}
  const tStanfordVar* owner() const { return owner_; }
  std::vector<std::string> values;
 private:
  const tStanfordVar* owner_;
};

class tStanfordVar {
 public:
  int nr = 0;
  int typ = 0;
  std::string datastr;  // the record after the type number, from the delimiter that ended it
  bool isAlfaNum = false;

  // Makes the data list (integers for a numeric variable, lines for an
  // alphanumeric one). Returns the first bad integer piece, if any; the
  // integer list then holds the pieces before it. Never throws.
  std::optional<tStfdListError> makeDataList();
  // The integer list whatever the kind of the variable (codes written one
  // per line, such as 120/3, are alphanumeric records of integers).
  std::optional<tStfdListError> makeIntList();
  void makeStrList();

  bool hasDataList() const { return intList_ || strList_; }
  // Number of entries of the data list (0 before makeDataList).
  std::size_t GetcountData() const;
  // Entry of the integer list; 0 on a bad index or for a text variable.
  std::int64_t getListInt(std::size_t index) const;
  // Entry of the text list; an empty string on a bad index or for a numeric variable.
  std::string getListStr(std::size_t index) const;

  const tStfdIntList* intList() const { return intList_.get(); }
  const tStfdStrList* strList() const { return strList_.get(); }

 private:
  std::unique_ptr<tStfdIntList> intList_;
  std::unique_ptr<tStfdStrList> strList_;
};

// The largest classic file read: a machine's production file of a whole
// object is tens of megabytes; a larger "file" is no production file.
inline constexpr std::uintmax_t kMaxClassicFileBytes = std::uintmax_t{1} << 30;

class tStanfordFile {
 public:
  virtual ~tStanfordFile() = default;

  // Reads a whole classic file (replaces the variables). Unreadable when the
  // file cannot be opened or read or is not a plain file, Malformed when it
  // is larger than kMaxClassicFileBytes; the variables are then left as they
  // were. The reason names the file.
  FileResult readFromFile(const std::filesystem::path& fileName);
  // Parses classic text already in memory (replaces the variables). Any
  // text gives variables: a record that gives no number and type is kept as
  // variable 0/0, and the callers decide whether that is a fault.
  void readFromText(std::string_view text);

  // The last variable with that number and type, or nullptr.
  tStanfordVar* getVar(int nr, int typ);
  const tStanfordVar* getVar(int nr, int typ) const;

  std::vector<std::unique_ptr<tStanfordVar>> vars;  // file order
};

// One record of a classic file, parsed: number, type, data, isAlfaNum.
void parseClassicRecord(std::string_view record, tStanfordVar& var);

// Texts of classic files: kept as UTF-8 when they are valid UTF-8, otherwise
// read as ISO 8859-1 and converted.
std::string classicTextToUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);

}  // namespace quorvik
