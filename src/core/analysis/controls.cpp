/*
 * Sets TChildControls fields by control name from text, as the command line does. A static table
 * maps each name to a Setter closure that parses the text, checks that it fits the control and
 * then writes the field. Radio-group setters also clear or flip their partners.
 * TChildControls::set looks the name up and turns an unknown name or a rejected value into a
 * message. The tathet functions check the density edits, which accept blank text or one to three
 * digits.
 */
#include "analysis/controls.h"

#include <functional>
#include <map>

#include "common/numtext.h"

namespace quorvik {

namespace {

// Only the exact texts "true", "1", "false" and "0" are accepted, so "True", " 1" or "" return
// false. On failure out keeps its old value. The comma expression assigns out and then returns
// true.
bool parseBool(std::string_view v, bool& out) {
  if (v == "true" || v == "1") return out = true, true;
  if (v == "false" || v == "0") return out = false, true;
  return false;
}

using Setter = std::function<bool(TChildControls&, std::string_view)>;

// Any text is accepted and copied as it is, including an empty one.
Setter textSetter(std::string TChildControls::*field) {
  return [field](TChildControls& c, std::string_view v) {
    c.*field = std::string(v);
    return true;
  };
}

// The value must parse and lie within INT32_MIN..INT32_MAX before the cast to int. A rejected text
// leaves the field unchanged.
Setter intSetter(int TChildControls::*field) {
  return [field](TChildControls& c, std::string_view v) {
    auto i = parseInt(v);
    if (!i || *i < INT32_MIN || *i > INT32_MAX) return false;
    c.*field = static_cast<int>(*i);
    return true;
  };
}

// parseBool writes into the field only on success, so a rejected text keeps the previous state.
Setter boolSetter(bool TChildControls::*field) {
  return [field](TChildControls& c, std::string_view v) { return parseBool(v, c.*field); };
}

// One of the five selection rules: checking it clears the other four.
Setter selectionRule(bool TSelectionControls::*field) {
  // Checking clears all five rules before setting this one, so exactly one stays checked. This
  // order matters because the field is itself one of the five. Unchecking clears only this rule
  // and leaves the group with none checked. Example: "1" for rbKranvinkel while rbAllaTrad is set
  // gives rbAllaTrad false and rbKranvinkel true.
  return [field](TChildControls& c, std::string_view v) {
    bool on = false;
    if (!parseBool(v, on)) return false;
    auto& s = c.selection;
    if (on) s.rbAllaTrad = s.rbKranvinkel = s.rbBioflagga = s.rbKranOchBio = s.rbKranEllerBio = false;
    s.*field = on;
    return true;
  };
}

// One of a radio pair: the other gets the opposite state.
Setter selectionPair(bool TSelectionControls::*field, bool TSelectionControls::*other) {
  // Unlike selectionRule, unchecking also checks the partner. For example, "false" for
  // RbEnligtUrval sets RbAterstoden, so the pair always ends with exactly one set.
  return [field, other](TChildControls& c, std::string_view v) {
    bool on = false;
    if (!parseBool(v, on)) return false;
    c.selection.*field = on;
    c.selection.*other = !on;
    return true;
  };
}

// The table is built once, on the first call. std::less<> lets find take a string_view without
// building a std::string. Keys are exact and case-sensitive. Fields without an entry, such as
// ComboKartlager, TrackBar3Max and UpDown1Max, cannot be set by name.
const std::map<std::string, Setter, std::less<>>& setters() {
  static const std::map<std::string, Setter, std::less<>> table = {
      {"edKvadratstorlek", textSetter(&TChildControls::edKvadratstorlek)},
      {"ComboVolEnhet", textSetter(&TChildControls::ComboVolEnhet)},
      {"lblEdStickvagsbredd", textSetter(&TChildControls::lblEdStickvagsbredd)},
      {"TrackBar2", intSetter(&TChildControls::TrackBar2)},
      // ==== stem preparation ====
      // The two coordinate choices are one radio group: choosing one clears the other.
      {"rbMaskinKoord",
       [](TChildControls& c, std::string_view v) {
         // This works like selectionPair but on the top-level fields: "false" for rbMaskinKoord
         // checks rbKranKoord, so one coordinate source is always chosen.
         bool on = false;
         if (!parseBool(v, on)) return false;
         c.rbMaskinKoord = on, c.rbKranKoord = !on;
         return true;
       }},
      {"rbKranKoord",
       [](TChildControls& c, std::string_view v) {
         bool on = false;
         if (!parseBool(v, on)) return false;
         c.rbKranKoord = on, c.rbMaskinKoord = !on;
         return true;
       }},
      {"cbUtjamnaPositioner", boolSetter(&TChildControls::cbUtjamnaPositioner)},
      {"TrackBar1",
       [](TChildControls& c, std::string_view v) {
         // The allowed range is narrower than intSetter's: only 1..100, so "0" and "101" are
         // rejected and the radius is left as it was.
         auto r = parseInt(v);
         if (!r || *r < 1 || *r > 100) return false;
         c.TrackBar1 = static_cast<int>(*r);
         return true;
       }},
      // ==== machine direction and crane positions ====
      {"TrackBar3", intSetter(&TChildControls::TrackBar3)},
      {"UpDown1", intSetter(&TChildControls::UpDown1)},
      {"UpDown2", intSetter(&TChildControls::UpDown2)},
      {"cbAutoStamredov2", boolSetter(&TChildControls::cbAutoStamredov2)},
      {"cbEndastKranvinkel", boolSetter(&TChildControls::cbEndastKranvinkel)},
      // The heading choices are radio pairs: checking one clears the other.
      {"rbShowMachineDir",
       [](TChildControls& c, std::string_view v) {
         // Unchecking leaves the partner alone, so both headings can end up false, the state the
         // header describes as drawing north. Checking one clears the other.
         if (!parseBool(v, c.rbShowMachineDir)) return false;
         if (c.rbShowMachineDir) c.rbShowCalcMachineDir = false;
         return true;
       }},
      {"rbShowCalcMachineDir",
       [](TChildControls& c, std::string_view v) {
         if (!parseBool(v, c.rbShowCalcMachineDir)) return false;
         if (c.rbShowCalcMachineDir) c.rbShowMachineDir = false;
         return true;
       }},
      {"rbShowMachineDir2",
       [](TChildControls& c, std::string_view v) {
         if (!parseBool(v, c.rbShowMachineDir2)) return false;
         if (c.rbShowMachineDir2) c.rbShowCalcMachineDir2 = false;
         return true;
       }},
      {"rbShowCalcMachineDir2",
       [](TChildControls& c, std::string_view v) {
         if (!parseBool(v, c.rbShowCalcMachineDir2)) return false;
         if (c.rbShowCalcMachineDir2) c.rbShowMachineDir2 = false;
         return true;
       }},
      // ==== area grid ====
      {"cbFyllTomma", boolSetter(&TChildControls::cbFyllTomma)},
      {"lblEdMinNeighbours", textSetter(&TChildControls::lblEdMinNeighbours)},
      {"lblEdRaknaHela", textSetter(&TChildControls::lblEdRaknaHela)},
      {"lblEdBehandlaSomHela", textSetter(&TChildControls::lblEdBehandlaSomHela)},
      {"cbReduceraAreal", boolSetter(&TChildControls::cbReduceraAreal)},
      {"lblEdReduceraRuta", textSetter(&TChildControls::lblEdReduceraRuta)},
      {"LblEdMStam", textSetter(&TChildControls::LblEdMStam)},
      {"LblEdTallAndel", textSetter(&TChildControls::LblEdTallAndel)},
      {"rbSt", [](TChildControls& c, std::string_view v) { return c.setFigureUnit("rbSt", v); }},
      {"rbStHa", [](TChildControls& c, std::string_view v) { return c.setFigureUnit("rbStHa", v); }},
      {"rbVol", [](TChildControls& c, std::string_view v) { return c.setFigureUnit("rbVol", v); }},
      {"rbVolHa", [](TChildControls& c, std::string_view v) { return c.setFigureUnit("rbVolHa", v); }},
      {"rbM2Ha", [](TChildControls& c, std::string_view v) { return c.setFigureUnit("rbM2Ha", v); }},
      {"rbOH", [](TChildControls& c, std::string_view v) { return c.setFigureUnit("rbOH", v); }},
      {"RbSistaKap", [](TChildControls& c, std::string_view v) { return c.setFigureUnit("RbSistaKap", v); }},
      // ==== calculation areas ====
      {"CBHallIhop", boolSetter(&TChildControls::CBHallIhop)},
      {"CBBrytVidTrsl", boolSetter(&TChildControls::CBBrytVidTrsl)},
      {"CBAnvLaser", boolSetter(&TChildControls::CBAnvLaser)},
      {"CBAnvandEgenGy", boolSetter(&TChildControls::CBAnvandEgenGy)},
      {"LblEdEgenGy", textSetter(&TChildControls::LblEdEgenGy)},
      {"LblEdAlder", textSetter(&TChildControls::LblEdAlder)},
      // ==== removal description and site index ====
      {"LblEdKranvSvTrsl", textSetter(&TChildControls::LblEdKranvSvTrsl)},
      // ==== strip roads ====
      {"LblEdStamAvst", textSetter(&TChildControls::LblEdStamAvst)},
      {"LblEdMinGruppAvst", textSetter(&TChildControls::LblEdMinGruppAvst)},
      {"LblEdMaxGruppAvst", textSetter(&TChildControls::LblEdMaxGruppAvst)},
      {"edKranvinkelStickvagar", textSetter(&TChildControls::edKranvinkelStickvagar)},
      {"TrackBarStickvagar", intSetter(&TChildControls::TrackBarStickvagar)},
      // The stem choices are one radio group: checking one clears the others.
      {"rbAllaKranvinklarSv",
       [](TChildControls& c, std::string_view v) {
         // This is the three-way version of the heading scheme. Checking one stem choice clears
         // the other two, while unchecking clears only itself and can leave all three false.
         if (!parseBool(v, c.rbAllaKranvinklarSv)) return false;
         if (c.rbAllaKranvinklarSv) c.rbKranvinkelSv = c.RBBransleSv = false;
         return true;
       }},
      {"rbKranvinkelSv",
       [](TChildControls& c, std::string_view v) {
         if (!parseBool(v, c.rbKranvinkelSv)) return false;
         if (c.rbKranvinkelSv) c.rbAllaKranvinklarSv = c.RBBransleSv = false;
         return true;
       }},
      {"RBBransleSv",
       [](TChildControls& c, std::string_view v) {
         if (!parseBool(v, c.RBBransleSv)) return false;
         if (c.RBBransleSv) c.rbAllaKranvinklarSv = c.rbKranvinkelSv = false;
         return true;
       }},
      // ==== strip road density ====
      // The edits take one to three digits, or nothing (their default then applies).
      {"LblEdDelstracka", [](TChildControls& c, std::string_view v) { return tathet::setEdit(c.LblEdDelstracka, v); }},
      {"LblEdTathetMeter", [](TChildControls& c, std::string_view v) { return tathet::setEdit(c.LblEdTathetMeter, v); }},
      {"LblEdOvrePercentil",
       [](TChildControls& c, std::string_view v) { return tathet::setEdit(c.LblEdOvrePercentil, v); }},
      {"LblEdNedrePercentil",
       [](TChildControls& c, std::string_view v) { return tathet::setEdit(c.LblEdNedrePercentil, v); }},
      {"LblEdKranvMSvTrsl", [](TChildControls& c, std::string_view v) { return tathet::setEdit(c.LblEdKranvMSvTrsl, v); }},
      {"CBBransleSv", boolSetter(&TChildControls::CBBransleSv)},
      // The density choice is a radio pair: checking one clears the other.
      {"RBTathetGy",
       [](TChildControls& c, std::string_view v) {
         // As with the headings, only checking clears the partner, so both density choices can end
         // up false.
         if (!parseBool(v, c.RBTathetGy)) return false;
         if (c.RBTathetGy) c.RBTathetSt = false;
         return true;
       }},
      {"RBTathetSt",
       [](TChildControls& c, std::string_view v) {
         if (!parseBool(v, c.RBTathetSt)) return false;
         if (c.RBTathetSt) c.RBTathetGy = false;
         return true;
       }},
      {"LblEdLasUppTathet", textSetter(&TChildControls::LblEdLasUppTathet)},
      // ==== key figures ====
      // Two radio pairs: checking one clears the other.
      {"RBUttag",
       [](TChildControls& c, std::string_view v) {
         // Unlike the density pair, unchecking checks the partner here. "0" for RBUttag sets
         // RBKvar, so the panel always has exactly one of removal or remaining stand.
         if (!parseBool(v, c.RBUttag)) return false;
         c.RBKvar = !c.RBUttag;
         return true;
       }},
      {"RBKvar",
       [](TChildControls& c, std::string_view v) {
         if (!parseBool(v, c.RBKvar)) return false;
         c.RBUttag = !c.RBKvar;
         return true;
       }},
      {"RBVagSamman",
       [](TChildControls& c, std::string_view v) {
         if (!parseBool(v, c.RBVagSamman)) return false;
         c.RBSepPrognos = !c.RBVagSamman;
         return true;
       }},
      {"RBSepPrognos",
       [](TChildControls& c, std::string_view v) {
         if (!parseBool(v, c.RBSepPrognos)) return false;
         c.RBVagSamman = !c.RBSepPrognos;
         return true;
       }},
      {"CBTrslAndel", boolSetter(&TChildControls::CBTrslAndel)},
      {"CBStamantalFunktion", boolSetter(&TChildControls::CBStamantalFunktion)},
      {"CBHansynTabell", boolSetter(&TChildControls::CBHansynTabell)},
      {"CBHansynTabellHa", boolSetter(&TChildControls::CBHansynTabellHa)},
      // ==== harvested-tree selection and summaries ====
      // The five selection rules are one radio group.
      {"rbAllaTrad", selectionRule(&TSelectionControls::rbAllaTrad)},
      {"rbKranvinkel", selectionRule(&TSelectionControls::rbKranvinkel)},
      {"rbBioflagga", selectionRule(&TSelectionControls::rbBioflagga)},
      {"rbKranOchBio", selectionRule(&TSelectionControls::rbKranOchBio)},
      {"rbKranEllerBio", selectionRule(&TSelectionControls::rbKranEllerBio)},
      // The crane-angle limit: up to two digits, or nothing (30 then applies).
      {"edKranvinkel",
       [](TChildControls& c, std::string_view v) {
         // Text longer than two characters, such as "100", is rejected before parsing. Empty text
         // passes and is stored empty. Otherwise parseInt must accept it. The text is stored, not
         // the number.
         if (v.size() > 2 || (!v.empty() && !parseInt(v))) return false;
         c.selection.edKranvinkel = std::string(v);
         return true;
       }},
      {"radiogrpKranVinkelTyp",
       [](TChildControls& c, std::string_view v) {
         // Only 0 or 1 are accepted, one per crane-angle type; "2" or "-1" are rejected.
         auto i = parseInt(v);
         if (!i || *i < 0 || *i > 1) return false;
         c.selection.radiogrpKranVinkelTyp = static_cast<int>(*i);
         return true;
       }},
      // Two radio pairs of the comparison table.
      {"RbEnligtUrval", selectionPair(&TSelectionControls::RbEnligtUrval, &TSelectionControls::RbAterstoden)},
      {"RbAterstoden", selectionPair(&TSelectionControls::RbAterstoden, &TSelectionControls::RbEnligtUrval)},
      {"RbForeAvverkn", selectionPair(&TSelectionControls::RbForeAvverkn, &TSelectionControls::RbAllaAvverkade)},
      {"RbAllaAvverkade", selectionPair(&TSelectionControls::RbAllaAvverkade, &TSelectionControls::RbForeAvverkn)},
      {"CbPerHektar",
       [](TChildControls& c, std::string_view v) { return parseBool(v, c.selection.CbPerHektar); }},
      {"CbAnvBerAreal",
       [](TChildControls& c, std::string_view v) { return parseBool(v, c.selection.CbAnvBerAreal); }},
      {"lblEdErsBerAreal",
       [](TChildControls& c, std::string_view v) {
         // Blank text (empty after trim) is accepted. Any other text must pass parseDouble. Either
         // way the untrimmed text is stored, so "  " is kept as two spaces. Contrast
         // tathet::setEdit, which stores trimmed text.
         if (!trim(v).empty() && !parseDouble(v)) return false;
         c.selection.lblEdErsBerAreal = std::string(v);
         return true;
       }},
  };
  return table;
}

}  // namespace

// The table is looked up first, then the setter runs. message is written only on failure and names
// either the unknown control or the control and its rejected value. On success message is left as
// it was.
bool TChildControls::set(std::string_view name, std::string_view value, std::string& message) {
  auto it = setters().find(name);
  if (it == setters().end()) {
    message = "unknown control: " + std::string(name);
    return false;
  }
  // The setters defined in this file check the value before writing, so a false here leaves their
  // fields unchanged. The rb figure units depend on setFigureUnit.
  if (!it->second(*this, value)) {
    message = "invalid value for " + std::string(name) + ": " + std::string(value);
    return false;
  }
  return true;
}

}  // namespace quorvik

namespace quorvik::tathet {

// The text is trimmed, then must have one to three characters, all decimal digits. Leading zeros
// are fine: " 050 " gives 50. "", "-5", "1.5" and "1000" give no value. At most three digits keeps
// v within 0..999, so the accumulation cannot overflow.
std::optional<int> editValue(std::string_view text) {
  const std::string_view t = trim(text);
  if (t.empty() || t.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Blank text, or text that editValue accepts, is stored trimmed: " 50 " is stored as "50" and "
// " as "". Any other text returns false and leaves the edit's previous text.
bool setEdit(std::string& edit, std::string_view text) {
  if (!trim(text).empty() && !editValue(text)) return false;
  edit = std::string(trim(text));
  return true;
}

}  // namespace quorvik::tathet
