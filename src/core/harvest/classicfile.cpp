/*
 * Parses classic StanForD text into variables. readFromText splits the text at each "~" and hands
 * every record to parseClassicRecord, which takes a leading number and type and keeps the rest as
 * raw data; data lists are built from that raw data only when asked for. getVar searches from the
 * end, so a repeated number and type resolves to the later record.
 */
#include "harvest/classicfile.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "common/regularfile.h"

namespace quorvik {

namespace {

bool isDelimiter(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '~'; }

// A whole piece as an integer: optional minus sign and decimal digits, nothing else.
std::optional<std::int64_t> wholeInt(std::string_view piece) {
  if (piece.empty()) return std::nullopt;
  std::int64_t value = 0;
  const char* first = piece.data();
  const char* last = piece.data() + piece.size();
  // from_chars takes a leading minus but no plus or blank, and ptr must reach last, so "12a"
  // fails; a value beyond int64 sets ec and fails too.
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

}  // namespace

void parseClassicRecord(std::string_view record, tStanfordVar& var) {
  var.nr = 0;
  var.typ = 0;
  var.datastr.clear();
  var.isAlfaNum = false;
  // The piece after a file's last "~", such as "\r\n", stays variable 0/0 with no data.
  if (!record.empty() && record.front() == '\r') return;
  std::size_t i = 0;
  while (i < record.size() && isDelimiter(record[i])) ++i;
  std::size_t start = i;
  while (i < record.size() && !isDelimiter(record[i])) ++i;
  auto nr = wholeInt(record.substr(start, i - start));
  // A missing or out-of-range number or type leaves the variable 0/0 with empty data.
  if (!nr || *nr < INT32_MIN || *nr > INT32_MAX) return;
  // These three numbers read no type: they keep type 0 and the data "0", whatever follows.
  if (*nr == 991 || *nr == 992 || *nr == 993) {
    var.nr = static_cast<int>(*nr);
    var.datastr = "0";
    return;
  }
  while (i < record.size() && isDelimiter(record[i])) ++i;
  start = i;
  while (i < record.size() && !isDelimiter(record[i])) ++i;
  auto typ = wholeInt(record.substr(start, i - start));
  if (!typ || *typ < INT32_MIN || *typ > INT32_MAX) return;
  var.nr = static_cast<int>(*nr);
  var.typ = static_cast<int>(*typ);
  var.datastr = std::string(record.substr(i));
  // datastr begins at the delimiter that ended the type, so "120 3\r\nA" gives "\r\nA", whose
  // second character is a line feed: alphanumeric. "1 1 500" gives " 500": numeric.
  var.isAlfaNum = var.datastr.size() >= 2 && var.datastr[1] == '\n';
}

std::optional<tStfdListError> tStanfordVar::makeDataList() {
  if (isAlfaNum) {
    makeStrList();
    return std::nullopt;
  }
  return makeIntList();
}

std::optional<tStfdListError> tStanfordVar::makeIntList() {
  // Only one list exists at a time; making one drops the other.
  strList_.reset();
  intList_ = std::make_unique<tStfdIntList>(this);
  std::string_view data = datastr;
  std::size_t entry = 0;
  std::size_t i = 0;
  while (i < data.size()) {
    while (i < data.size() && (data[i] == '\n' || data[i] == ' ')) ++i;
    std::size_t start = i;
    while (i < data.size() && data[i] != '\n' && data[i] != ' ') ++i;
    // Reached only after trailing separators, at the end of the data.
    if (i == start) break;
    std::string_view piece = data.substr(start, i - start);
    auto v = wholeInt(piece);
    // Only line feeds and blanks separate pieces, so any other character, a carriage return
    // included, makes a piece fail; the pieces before it stay in the list.
    if (!v) {
      tStfdListError err;
      err.nr = nr;
      err.typ = typ;
      err.entry = entry;
      err.piece = std::string(piece);
      err.reason = "'" + std::string(piece) + "' is not an integer";
      return err;
    }
    intList_->values.push_back(*v);
    ++entry;
  }
  return std::nullopt;
}

void tStanfordVar::makeStrList() {
  intList_.reset();
  strList_ = std::make_unique<tStfdStrList>(this);
  std::string_view data = datastr;
  // Everything up to the first line feed is dropped; with no line feed the list stays empty.
  std::size_t lf = data.find('\n');
  if (lf == std::string_view::npos) return;
  data.remove_prefix(lf + 1);
  for (;;) {
    std::size_t next = data.find('\n');
    std::string_view line = data.substr(0, next);
    // "A\n\nB" after the first line feed gives "A", " ", "B"; a trailing line feed adds a final "
    // ".
    strList_->values.push_back(line.empty() ? std::string(" ") : std::string(line));
    if (next == std::string_view::npos) break;
    data.remove_prefix(next + 1);
  }
}

std::size_t tStanfordVar::GetcountData() const {
  if (intList_) return intList_->values.size();
  if (strList_) return strList_->values.size();
  return 0;
}

std::int64_t tStanfordVar::getListInt(std::size_t index) const {
  if (!intList_ || index >= intList_->values.size()) return 0;
  return intList_->values[index];
}

std::string tStanfordVar::getListStr(std::size_t index) const {
  if (!strList_ || index >= strList_->values.size()) return {};
  return strList_->values[index];
}

FileResult tStanfordFile::readFromFile(const std::filesystem::path& fileName) {
  // A plain file of reasonable size only: a FIFO would block the reading for
  // good and a link to a device would be read until memory runs out.
  std::string text;
  // Returning here leaves vars as they were.
  if (FileResult read = readRegularFile(fileName, text, kMaxClassicFileBytes); !read) return read;
  readFromText(text);
  return FileResult::ok();
}

void tStanfordFile::readFromText(std::string_view text) {
  vars.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('~', pos);
    // The last record needs no "~"; a text ending in "~" gives no empty record after it, since pos
    // then equals the size.
    std::string_view record = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    auto var = std::make_unique<tStanfordVar>();
    parseClassicRecord(record, *var);
    vars.push_back(std::move(var));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
}

tStanfordVar* tStanfordFile::getVar(int nr, int typ) {
  // Searching backwards makes the later of two records with the same number and type win.
  for (auto it = vars.rbegin(); it != vars.rend(); ++it)
    if ((*it)->nr == nr && (*it)->typ == typ) return it->get();
  return nullptr;
}

const tStanfordVar* tStanfordFile::getVar(int nr, int typ) const {
  return const_cast<tStanfordFile*>(this)->getVar(nr, typ);
}

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    std::uint32_t cp;
    // Bytes below 0x80 stand alone.
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    // A sequence cut off by the end of the text is invalid.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0 in two bytes), values above U+10FFFF and
    // surrogates.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string classicTextToUtf8(std::string_view text) {
  // One invalid sequence makes the whole text be read as ISO 8859-1, valid UTF-8 parts included.
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      // Byte 0xE4 becomes C3 A4: 0xC0|(0xE4>>6) and 0x80|(0xE4&0x3F).
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace quorvik
