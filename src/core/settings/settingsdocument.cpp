/*
 * Reads, checks, writes and falls back on the XML settings document that fills TypeDefs::TInst.
 * Loading reads the file's bytes, parses them with pugixml and then runs readInst on a throwaway
 * TInst, so any value that does not parse throws a DocumentFault that names the element path and
 * line. The fault turns into a message, and the document becomes the built-in defaults again. Only
 * a document that passes this check replaces doc_ and path_. Writing always goes through a
 * temporary file that is renamed over the target. When the program folder cannot be written, the
 * default document is created in the user's configuration folder instead.
 */
#include "settings/settingsdocument.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <system_error>
#include <vector>

#include "common/language.h"
#include "common/numtext.h"
#include "common/xmlnames.h"
#include "common/forestandnames.h"
#include "settings/defaultsettings.h"

namespace quorvik {

namespace fs = std::filesystem;
using TypeDefs::TInst;

namespace {

// ---------------------------------------------------------------- texts

std::string pathText(const fs::path& p) {
  // u8string gives char8_t text; copying it into a std::string keeps the UTF-8 bytes so they can
  // be joined with the other message texts.
  auto u = p.u8string();
  return std::string(u.begin(), u.end());
}

// Replaces %1, %2, ... by the arguments.
std::string fill(std::string text, std::initializer_list<std::string> args) {
  // Only the first occurrence of each mark is replaced, and the marks are numbered in argument
  // order. For example, fill("%1 in %2", {"x", "y"}) gives "x in y". A mark with no argument stays
  // in the text as it is.
  std::size_t i = 1;
  for (const auto& a : args) {
    const std::string mark = "%" + std::to_string(i++);
    if (auto pos = text.find(mark); pos != std::string::npos) text.replace(pos, mark.size(), a);
  }
  return text;
}

// ---------------------------------------------------------------- reading

// Why the document cannot be used, and where in its text (-1 = unknown).
struct DocumentFault {
  // The reason is already a finished, language-selected sentence, ready for reportUnusable.
  std::string reason;
  // A byte offset into the parsed text, which lineOf turns into a line number in the message.
  std::ptrdiff_t offset = -1;
};

// The element's place in the document, e.g.
// "BrenvoSettings/LoggingForms/LoggingForm[3]/MinBasalArea"; repeated
// elements carry their number among their namesakes.
std::string where(pugi::xml_node n, std::string_view attr = {}) {
  // The parts are collected from the element up to the root, so they are joined in reverse order
  // below.
  std::vector<std::string> parts;
  // The walk stops at the document node, which is not an element, so the root's name is the first
  // part of the path.
  for (; n && n.type() == pugi::node_element; n = n.parent()) {
    std::string part(localName(n));
    // Namesakes are counted by local name among all children of the parent. An element that is
    // alone of its name gets no number.
    int count = 0, index = 0;
    for (pugi::xml_node s = n.parent().first_child(); s; s = s.next_sibling())
      if (isElement(s, localName(n))) {
        ++count;
        if (s == n) index = count;
      }
    // The index is 1-based, so the third LoggingForm under LoggingForms gives "LoggingForm[3]".
    if (count > 1) part += "[" + std::to_string(index) + "]";
    parts.push_back(std::move(part));
  }
  std::string text;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) text += (text.empty() ? "" : "/") + *it;
  if (!attr.empty()) text += "/@" + std::string(attr);
  return text;
}

// kind 0 means "not a number" and kind 1 means "not a whole number"; any other kind means "not a
// boolean". The call never returns, because it always throws a DocumentFault at the element's
// offset.
[[noreturn]] void badValue(pugi::xml_node n, std::string_view attr, const char* text, int kind) {
  std::string reason;
  const std::string t = text;
  const std::string w = where(n, attr);
  switch (kind) {
    case 0:
      reason = fill(sel("värdet \"%1\" i %2 är inte ett tal", "the value \"%1\" in %2 is not a number",
                        "värdet \"%1\" i %2 är inte ett tal", "", "F"),
                    {t, w});
      break;
    case 1:
      reason = fill(sel("värdet \"%1\" i %2 är inte ett heltal", "the value \"%1\" in %2 is not a whole number",
                        "värdet \"%1\" i %2 är inte ett heltal", "", "F"),
                    {t, w});
      break;
    default:
      reason = fill(sel("värdet \"%1\" i %2 är varken true eller false", "the value \"%1\" in %2 is neither true nor false",
                        "värdet \"%1\" i %2 är varken true eller false", "", "F"),
                    {t, w});
      break;
  }
  throw DocumentFault{reason, n.offset_debug()};
}

// The bounds are shown as given, so an intAttribute read with 0..255 reports "between 0 and 255".
[[noreturn]] void outOfRange(pugi::xml_node n, std::string_view attr, const char* text, long lo, long hi) {
  throw DocumentFault{fill(sel("värdet \"%1\" i %2 ligger inte mellan %3 och %4",
                               "the value \"%1\" in %2 is not between %3 and %4",
                               "värdet \"%1\" i %2 ligger inte mellan %3 och %4", "", "F"),
                           {text, where(n, attr), std::to_string(lo), std::to_string(hi)}),
                      n.offset_debug()};
}

// parseInt yields a long; the range check happens before the narrowing cast, so the cast only sees
// values inside lo..hi. The defaults intMin..intMax keep it inside int.
int toInt(pugi::xml_node n, std::string_view attr, const char* text, long lo, long hi) {
  auto v = parseInt(text);
  if (!v) badValue(n, attr, text, 1);
  if (*v < lo || *v > hi) outOfRange(n, attr, text, lo, hi);
  return static_cast<int>(*v);
}

// These are the default bounds of intElement and intAttribute. Used together, they make toInt
// refuse any value that does not fit in an int.
constexpr long intMin = std::numeric_limits<int>::min();
constexpr long intMax = std::numeric_limits<int>::max();

double toDouble(pugi::xml_node n, std::string_view attr, const char* text) {
  auto v = parseDouble(text);
  if (!v) badValue(n, attr, text, 0);
  return *v;
}

// Spaces around the value and the letter case do not matter, so " true ", "TRUE" and "1" all give
// true. badValue throws, so the end of the function is never reached.
bool toBool(pugi::xml_node n, std::string_view attr, const char* text) {
  std::string t = upper(trim(text));
  if (t == "TRUE" || t == "1") return true;
  if (t == "FALSE" || t == "0") return false;
  badValue(n, attr, text, 2);
}

// A value element that must be present (one field of a record).
pugi::xml_node required(pugi::xml_node parent, std::string_view name) {
  // A missing element is reported at its parent's offset, because the element itself has no place
  // in the text.
  pugi::xml_node n = child(parent, name);
  if (!n)
    throw DocumentFault{fill(sel("%1 saknas", "%1 is missing", "%1 saknas", "", "F"),
                             {where(parent) + "/" + std::string(name)}),
                        parent.offset_debug()};
  return n;
}

// The element's own text is checked; there is no attribute, so the reported path ends at the
// element.
int intElement(pugi::xml_node n, long lo = intMin, long hi = intMax) {
  return toInt(n, {}, n.child_value(), lo, hi);
}
double doubleElement(pugi::xml_node n) { return toDouble(n, {}, n.child_value()); }

// An integer attribute; absent gives `absent`.
int intAttribute(pugi::xml_node n, std::string_view name, int absent, long lo = intMin, long hi = intMax) {
  // Only an absent attribute gives `absent`. A present attribute that is empty or out of range
  // throws through toInt.
  pugi::xml_attribute a = attribute(n, name);
  return a ? toInt(n, name, a.value(), lo, hi) : absent;
}

// Each of R, G and B must be present and within 0..255.
int rgbColour(pugi::xml_node n) {
  const int r = intElement(required(n, "R"), 0, 255);
  const int g = intElement(required(n, "G"), 0, 255);
  const int b = intElement(required(n, "B"), 0, 255);
  // R is the lowest byte. For example, R=255, G=0, B=0 gives 255, and R=0, G=0, B=255 gives
  // 16711680.
  return r + 256 * g + 65536 * b;
}

// The twelve stand limits of a logging form, in TLoggingFormLimit order;
// the temperature sums and dominant heights are whole numbers.
struct LimitName {
  // The local name of the child element of a LoggingForm that sets this limit.
  const char* name;
  // When true, the value is read with intElement, so a fraction there is refused.
  bool integer;
};
constexpr std::array<LimitName, 12> limitNames = {{{"MinTemperatureSum", true},
                                                   {"MaxTemperatureSum", true},
                                                   {"MinMeanStemVolumeSub", false},
                                                   {"MaxMeanStemVolumeSub", false},
                                                   {"MinVolumeSubPerHectare", false},
                                                   {"MaxVolumeSubPerHectare", false},
                                                   {"MinBasalArea", false},
                                                   {"MaxBasalArea", false},
                                                   {"MinDominantHeight", true},
                                                   {"MaxDominantHeight", true},
                                                   {"ThinningQuotient", false},
                                                   {"StripRoadWidth", false}}};

// Every limit the document does not give stays -1. The thinning quotient starts from the
// document-wide default instead.
std::array<double, 12> noLimits(double thinningQuotient) {
  std::array<double, 12> limits;
  limits.fill(-1);
  limits[TypeDefs::lfThinningQuotient] = thinningQuotient;
  return limits;
}

TypeDefs::TOHIntervall readInterval(pugi::xml_node n) {
  TypeDefs::TOHIntervall iv;
  // A missing MinimumDominantHeight gives 0. A value above 255 is refused before it is cast to a
  // byte.
  iv.minOH = static_cast<std::uint8_t>(intAttribute(n, "MinimumDominantHeight", 0, 0, 255));
  forEachChild(n, "ColourAboveFunction", [&](pugi::xml_node f) {
    // The packed colour is stored as the first field of the double record, next to the a, c, k and
    // n coefficients, each of which must be present.
    const double colour = rgbColour(f);
    iv.funkFargArr.push_back({colour, doubleElement(required(f, "a")), doubleElement(required(f, "c")),
                              doubleElement(required(f, "k")), doubleElement(required(f, "n"))});
  });
  forEachChild(n, "ThinningGradeColour", [&](pugi::xml_node g) {
    // A missing MinimumThinningGrade gives grade 0, while the colour elements are required.
    const int grade = intAttribute(g, "MinimumThinningGrade", 0);
    iv.gStyrkaFargArr.push_back({grade, rgbColour(g)});
  });
  return iv;
}

TypeDefs::TTrslGMall readSpeciesPart(pugi::xml_node n) {
  TypeDefs::TTrslGMall part;
  // A missing DominantSpeciesGroupClassID gives an empty text, not a fault.
  part.domTrsl = attribute(n, "DominantSpeciesGroupClassID").value();
  part.H100 = static_cast<std::uint8_t>(intAttribute(n, "MinimumSiteIndex", 0, 0, 255));
  forEachChild(n, "MaximumDominantHeightForThinning", [&](pugi::xml_node m) {
    // Each pair is a stem-count threshold with its maximum dominant height, both required whole
    // numbers, kept in document order.
    const int stems = intElement(required(m, "StemCountGreaterThan"));
    part.maxOHArr.emplace_back(stems, intElement(required(m, "MaximumDominantHeight")));
  });
  forEachChild(n, "DominantHeightInterval", [&](pugi::xml_node iv) { part.OHIntervallArr.push_back(readInterval(iv)); });
  return part;
}

// The thinning-template fields of inst from the document's root element.
void readSchedules(pugi::xml_node root, TInst& inst) {
  pugi::xml_node ts = child(root, "ThinningSchedules");
  // A missing ThinningSchedules element gives an empty ID, no schedules, and both flags true,
  // because an empty text does not end in "stems".
  inst.gMallID = attribute(ts, "ID").value();
  // Only the exact ending "stems" switches a template to stem numbers.
  inst.gMallGy = !std::string_view(attribute(ts, "DependentVariable").value()).ends_with("stems");
  inst.gStyrkaGy = !std::string_view(attribute(ts, "ThinningGradeBasedOn").value()).ends_with("stems");
  // The list is cleared first, so the list read replaces the old one instead of adding to it.
  inst.gMallArr.clear();
  forEachChild(ts, "ThinningSchedule", [&](pugi::xml_node s) {
    TypeDefs::TGMall g;
    forEachChild(s, "ValidForLoggingFormID", [&](pugi::xml_node id) { g.loggingFormIDArr.emplace_back(id.child_value()); });
    forEachChild(s, "SchedulePerSpecies", [&](pugi::xml_node p) { g.trslGMallArr.push_back(readSpeciesPart(p)); });
    inst.gMallArr.push_back(std::move(g));
  });
}

// TInst in full from the document's root element. Values the document does
// not give keep TInst's defaults (those of the default document).
void readInst(pugi::xml_node root, TInst& inst) {
  // A missing Result or Forestand gives a null node, so the attribute is absent and the TInst
  // default stays.
  pugi::xml_node forestandResult = child(child(root, "Result"), "Forestand");
  if (auto a = attribute(forestandResult, "IgnoreLoggingForm"))
    inst.ignoreLoggingForm = toBool(forestandResult, "IgnoreLoggingForm", a.value());
  pugi::xml_node area = child(root, "Area");
  if (auto e = child(area, "MinDominantHeightStemCount")) inst.minOHStemCount = intElement(e);
  if (auto e = child(area, "MinPrognosisStemCount")) inst.minPrognosisStemCount = intElement(e);

  pugi::xml_node forms = child(root, "LoggingForms");
  // This is read before the logging forms, because noLimits copies it into each form's thinning
  // quotient unless the form gives its own.
  if (auto a = attribute(forms, "DefaultThinningQuotient"))
    inst.defaultGKvot = toDouble(forms, "DefaultThinningQuotient", a.value());

  // The two arrays are rebuilt together, so index i of loggingFormArr always matches index i of
  // loggingFormCondArr.
  inst.loggingFormArr.clear();
  inst.loggingFormCondArr.clear();
  forEachChild(forms, "LoggingForm", [&](pugi::xml_node f) {
    const char* prognosis = attribute(f, "ThinningPrognosis").value();
    // An absent or empty ThinningPrognosis counts as false without being parsed. Any other text
    // must be a boolean.
    const bool thinning = *prognosis != '\0' && toBool(f, "ThinningPrognosis", prognosis);
    inst.loggingFormArr.push_back({attribute(f, "LoggingFormID").value(), attribute(f, "ForestandClass").value(),
                                   attribute(f, "ForestandCode").value(), thinning ? "True" : "False"});
    auto limits = noLimits(inst.defaultGKvot);
    // Children of other names are ignored. When a limit element appears twice, the later one wins.
    for (pugi::xml_node c = f.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      for (std::size_t i = 0; i < limitNames.size(); ++i)
        if (localName(c) == limitNames[i].name)
          limits[i] = limitNames[i].integer ? intElement(c) : doubleElement(c);
    }
    inst.loggingFormCondArr.push_back(limits);
  });
  // Every stand that fits no logging form is "other cutting".
  inst.loggingFormArr.push_back({"Övrig avverkning", "Activity_OtherCutting_AC",
                                 std::string(forestand::codeListBaseUri) + "/Brenvo_atgtyp/ovrig_avverkning", "False"});
  // Pushed after every form read from the document, so the catch-all form is always the last entry
  // of both arrays, with no limits.
  inst.loggingFormCondArr.push_back(noLimits(inst.defaultGKvot));

  // Reading the schedules last means a fault there stops the whole read, just like a fault in the
  // forms.
  readSchedules(root, inst);
}

// The document's root element, or the fault that makes it unusable.
pugi::xml_node settingsRoot(const pugi::xml_document& doc) {
  // An empty document has a null root with an empty name, so it fails this check too.
  pugi::xml_node root = doc.document_element();
  if (localName(root) != "BrenvoSettings")
    throw DocumentFault{fill(sel("rotelementet är \"%1\" och inte \"BrenvoSettings\"",
                                 "the root element is \"%1\", not \"BrenvoSettings\"",
                                 "rotelementet är \"%1\" och inte \"BrenvoSettings\"", "", "F"),
                             {root.name()}),
                        root.offset_debug()};
  return root;
}

// Line (1-based) of a byte offset in the file's text.
std::size_t lineOf(const std::string& bytes, std::ptrdiff_t offset) {
  const auto end = bytes.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(bytes.size()));
  return static_cast<std::size_t>(std::count(bytes.begin(), end, '\n')) + 1;
}

// ---------------------------------------------------------------- writing

struct StringWriter : pugi::xml_writer {
  std::string text;
  // pugixml hands over the saved text in pieces, and each piece is appended in order.
  void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

std::string errnoText(int e, const char* fallback) {
  // An errno of 0 means the stream failure set no system error, so the fallback text is used
  // instead.
  return e ? std::generic_category().message(e) : std::string(fallback);
}

// Writes a new file beside the target and renames it over the target, so a
// reader never sees half a document.
bool writeAtomically(const fs::path& target, const std::string& bytes, std::string& error) {
  // The temporary file lies in the same folder as the target, as "<name>.tmp".
  fs::path tmp = target;
  tmp += ".tmp";
  std::error_code ec;
  {
    // errno is cleared first, so a value left by an earlier call is not reported as this failure.
    errno = 0;
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) {
      error = errnoText(errno, "cannot create the file");
      return false;
    }
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // close() flushes the buffered bytes, so write errors that only show up on flushing are caught
    // by fail().
    f.close();
    if (f.fail()) {
      error = errnoText(errno, "cannot write the file");
      fs::remove(tmp, ec);
      return false;
    }
  }
  // rename replaces an existing target. On failure, the temporary file is removed and the target
  // is left as it was.
  fs::rename(tmp, target, ec);
  if (ec) {
    error = ec.message();
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return false;
  }
  return true;
}

// A settings document or thinning template is a few kilobytes; a file far
// beyond that is no such document and is refused before it is read into
// memory.
constexpr std::uintmax_t kMaxSettingsBytes = std::uintmax_t{64} << 20;

bool readBytes(const fs::path& p, std::string& bytes, std::string& error) {
  std::error_code ec;
  // When the size cannot be read, this check is skipped and opening the file reports the error
  // instead.
  if (const std::uintmax_t size = fs::file_size(p, ec); !ec && size > kMaxSettingsBytes) {
    // size >> 20 rounds down, so a file of 100000000 bytes is reported as 95 MB.
    error = fill(sel("filen är för stor för ett inställningsdokument: %1 MB", "the file is too large for a settings document: %1 MB",
                     "filen er for stor for et innstillingsdokument: %1 MB", "", "F"),
                 {std::to_string(size >> 20)});
    return false;
  }
  errno = 0;
  std::ifstream f(p, std::ios::binary);
  if (!f) {
    error = errnoText(errno, "cannot open the file");
    return false;
  }
  // The whole file is read into memory. An empty file gives empty bytes, which then fail as XML.
  bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (f.bad()) {
    error = errnoText(errno, "cannot read the file");
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- free functions

fs::path userConfigFolder() {
  // On Windows, APPDATA comes first. XDG_CONFIG_HOME and HOME are tried only when APPDATA is unset
  // or empty.
  fs::path base;
#ifdef _WIN32
  if (const char* appData = std::getenv("APPDATA"); appData && *appData) base = appData;
#endif
  if (base.empty()) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is passed over in favour of HOME/.config.
    if (xdg && *xdg && fs::path(xdg).is_absolute())
      base = xdg;
    else if (home && *home)
      base = fs::path(home) / ".config";
  }
  if (base.empty()) return {};
  return base / "Quillane" / "Quorvik";
}

// pugixml writes no byte-order mark when it saves to a writer with encoding_utf8.
std::string settingsDocumentText(const pugi::xml_document& doc) {
  StringWriter w;
  doc.save(w, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.text;
}

const TInst& defaultInst() {
  // The lambda runs once, on the first call. The default document goes through the same readInst
  // as a file, so the defaults match what an unchanged default file would give.
  static const TInst inst = [] {
    pugi::xml_document doc;
    buildDefaultSettings(doc);
    TInst i;
    readInst(doc.document_element(), i);
    return i;
  }();
  return inst;
}

// ---------------------------------------------------------------- TSettingsDocument

TSettingsDocument::TSettingsDocument(MessageSink& sink, fs::path programFolder)
    : sink_(sink), programFolder_(std::move(programFolder)) {
  // Until a file is loaded, the current document is the built-in one and path_ stays empty.
  buildDefaultSettings(doc_);
}

fs::path TSettingsDocument::defaultPath() const {
  const fs::path name(settingsDocumentFileName);
  std::vector<fs::path> candidates;
  if (!programFolder_.empty()) candidates.push_back(programFolder_ / name);
  if (fs::path cfg = userConfigFolder(); !cfg.empty()) candidates.push_back(cfg / name);
  // With neither folder known, the bare file name is used, which refers to the working directory.
  if (candidates.empty()) return name;
  for (const auto& c : candidates) {
    std::error_code ec;
    if (fs::exists(c, ec)) return c;
  }
  // When neither candidate exists, the program folder's document is where a new one is written.
  return candidates.front();
}

void TSettingsDocument::BuildDefaultSettings() {
  buildDefaultSettings(doc_);
  // Clearing path_ marks the defaults as not coming from any file.
  path_.clear();
}

void TSettingsDocument::useDefaults() { BuildDefaultSettings(); }

void TSettingsDocument::LoadSettingsDocument(const fs::path& path, bool useDefaultsFlag) {
  // lastError_ is cleared so it only describes this load.
  lastError_.clear();
  const fs::path def = defaultPath();
  const fs::path target = path.empty() ? def : path;
  std::error_code ec;
  // When a given path is missing but a document exists at the default path, the defaults become
  // current without any file being written.
  if (useDefaultsFlag || !fs::exists(target, ec)) {
    BuildDefaultSettings();
    // A document already at the default path is the user's: only an
    // explicit request for the defaults replaces it.
    if (useDefaultsFlag || !fs::exists(def, ec)) createDefaultFile(def);
    return;
  }
  // When loadExisting fails, the defaults are current and nothing is written to the default path.
  loadExisting(target);
}

bool TSettingsDocument::LoadSettingsFile(const fs::path& path) {
  lastError_.clear();
  std::error_code ec;
  // A missing file returns false with the current document unchanged. This differs from an
  // unusable file, which resets the document to the defaults.
  if (path.empty() || !fs::exists(path, ec)) return false;
  return loadExisting(path);
}

bool TSettingsDocument::loadExisting(const fs::path& path) {
  std::string bytes, reason;
  pugi::xml_document doc;
  if (!readBytes(path, bytes, reason)) {
    reason = fill(sel("filen kan inte läsas (%1)", "the file cannot be read (%1)", "filen kan inte läsas (%1)", "", "F"),
                  {reason});
  } else if (pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size()); !r) {
    // pugixml's offset is clamped at 0 for the column. The column is the distance from the last
    // newline before the offset, so offset 5 with a newline at byte 2 gives column 3.
    const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(r.offset, 0));
    const std::size_t newline = offset == 0 ? std::string::npos : bytes.rfind('\n', offset - 1);
    const std::size_t line = lineOf(bytes, r.offset);
    // When no newline comes before the offset, the error is on the first line, and the column is
    // the offset plus one.
    const std::size_t column = newline == std::string::npos ? offset + 1 : offset - newline;
    reason = fill(sel("det är inte ett korrekt XML-dokument: %1 (rad %2, kolumn %3)",
                      "it is not a well-formed XML document: %1 (line %2, column %3)",
                      "det är inte ett korrekt XML-dokument: %1 (rad %2, kolumn %3)", "", "F"),
                  {r.description(), std::to_string(line), std::to_string(column)});
  } else {
    try {
      // The document is parsed into a TInst that is thrown away. This only proves that
      // InstFromDocument will succeed on this document.
      TInst check;
      readInst(settingsRoot(doc), check);
    } catch (const DocumentFault& f) {
      reason = f.reason;
      if (f.offset >= 0)
        reason += fill(sel(" (rad %1)", " (line %1)", " (rad %1)", "", "F"), {std::to_string(lineOf(bytes, f.offset))});
    }
  }
  if (!reason.empty()) {
    reportUnusable(path, reason);
    // The unusable document is never kept: doc_ and path_ become the defaults.
    useDefaults();
    return false;
  }
  // Only a fully checked document reaches this point, and the parsed document is moved in instead
  // of being parsed again.
  doc_ = std::move(doc);
  path_ = path;
  return true;
}

void TSettingsDocument::createDefaultFile(const fs::path& target) {
  const std::string text = settingsDocumentText(doc_);
  std::string firstError;
  if (writeAtomically(target, text, firstError)) {
    path_ = target;
    return;
  }
  const fs::path cfg = userConfigFolder();
  // When the target already is the configuration folder's document, no second attempt is made.
  const fs::path alternative = cfg.empty() ? fs::path() : cfg / fs::path(settingsDocumentFileName);
  if (!alternative.empty() && alternative != target) {
    std::string secondError;
    std::error_code ec;
    // The configuration folder may not exist yet, so it and its parents are created first.
    fs::create_directories(cfg, ec);
    if (ec)
      secondError = ec.message();
    else if (writeAtomically(alternative, text, secondError)) {
      path_ = alternative;
      sink_.showMessage(fill(sel("Det går inte att skriva i programmappen \"%1\" (%2).\nInställningsdokumentet skapades i "
                                 "stället i \"%3\".",
                                 "The program folder \"%1\" cannot be written to (%2).\nThe settings document was created "
                                 "in \"%3\" instead.",
                                 "Det går inte att skriva i programmappen \"%1\" (%2).\nInställningsdokumentet skapades i "
                                 "stället i \"%3\".",
                                 "", "F"),
                             {pathText(target.parent_path()), firstError, pathText(alternative)}));
      return;
    }
    // Both failures are kept, so lastError_ names each path with its own reason.
    lastError_ = pathText(target) + ": " + firstError + "; " + pathText(alternative) + ": " + secondError;
  } else {
    lastError_ = pathText(target) + ": " + firstError;
  }
  sink_.showMessage(fill(sel("Inställningsdokumentet kunde inte skapas (%1).\nDe inbyggda standardinställningarna används.",
                             "The settings document could not be created (%1).\nThe built-in default settings are used.",
                             "Inställningsdokumentet kunde inte skapas (%1).\nDe inbyggda standardinställningarna används.",
                             "", "F"),
                         {lastError_}));
}

bool TSettingsDocument::SaveSettingsDocument(const fs::path& path) {
  // On failure, path_ keeps the file the document came from.
  const fs::path target = path.empty() ? defaultPath() : path;
  std::string error;
  if (!writeAtomically(target, settingsDocumentText(doc_), error)) {
    lastError_ = pathText(target) + ": " + error;
    sink_.showMessage(fill(sel("Inställningsdokumentet kunde inte sparas som \"%1\" (%2).",
                               "The settings document could not be saved as \"%1\" (%2).",
                               "Inställningsdokumentet kunde inte sparas som \"%1\" (%2).", "", "F"),
                           {pathText(target), error}));
    return false;
  }
  path_ = target;
  return true;
}

TInst TSettingsDocument::InstFromDocument() {
  // The current document is either checked when it was loaded or the
  // built-in one, so this does not fail in practice; should it, the
  // defaults are used like for any unusable document.
  TInst inst;
  try {
    // Read into a fresh TInst, so values the document does not give take TInst's defaults and not
    // earlier values.
    readInst(settingsRoot(doc_), inst);
  } catch (const DocumentFault& f) {
    reportUnusable(path_, f.reason);
    useDefaults();
    // On failure, the whole TInst from the defaults is returned, matching the document that
    // useDefaults just made current.
    inst = defaultInst();
  }
  return inst;
}

TInst TSettingsDocument::ReadSettings() {
  LoadSettingsDocument();
  return InstFromDocument();
}

void TSettingsDocument::ReadThinningSchedules(TInst& inst) {
  // A separate TInst is read, so a fault partway through leaves none of inst's fields half
  // changed.
  TInst schedules;
  try {
    readSchedules(settingsRoot(doc_), schedules);
  } catch (const DocumentFault& f) {
    reportUnusable(path_, f.reason);
    useDefaults();
    // On failure, the default schedules replace inst's, and the current document becomes the
    // defaults.
    schedules = defaultInst();
  }
  // Only the four schedule fields are moved into inst; every other field of inst is kept.
  inst.gMallID = std::move(schedules.gMallID);
  inst.gMallGy = schedules.gMallGy;
  inst.gStyrkaGy = schedules.gStyrkaGy;
  inst.gMallArr = std::move(schedules.gMallArr);
}

void TSettingsDocument::reportUnusable(const fs::path& path, const std::string& reason) {
  // lastError_ is set before the message is shown, so it holds this reason even when the sink is
  // slow to return.
  lastError_ = reason;
  sink_.showMessage(fill(sel("Inställningsdokumentet \"%1\" kan inte användas: %2.\nDe inbyggda standardinställningarna "
                             "används i stället; filen lämnas som den är.",
                             "The settings document \"%1\" cannot be used: %2.\nThe built-in default settings are used "
                             "instead; the file is left as it is.",
                             "Inställningsdokumentet \"%1\" kan inte användas: %2.\nDe inbyggda standardinställningarna "
                             "används i stället; filen lämnas som den är.",
                             "", "F"),
                         {pathText(path), reason}));
}

}  // namespace quorvik
