#pragma once
// The analysis window's controls that the stages read, as plain values under
// their control names, and the texts the stages write. The desktop window
// binds its widgets to these; the command line sets them by name.
#include <string>
#include <string_view>

namespace quorvik {

struct TChildControls {
  std::string edKvadratstorlek = "13";  // grid square side, m
  std::string ComboVolEnhet;            // volume unit; the language's m3fub text when empty
  std::string lblEdStickvagsbredd = "4.3";
  int TrackBar2 = 2;

  // ==== stem preparation ====
  // ==== machine direction and crane positions ====
  // ==== area grid ====

  // Sets one control from its text; false when the name is unknown or the
  // value does not fit the control (the message says which).
  bool set(std::string_view name, std::string_view value, std::string& message);
};

// Texts the stages write into the window (labels, edits, caption, log).
struct TChildTexts {
  std::string Caption;
  std::string Memo1;  // the object log
  std::string LblEdShpName = "test";
  std::string lblEdHprName;
  std::string LblEdFsName;
  std::string volumeAxisTitle;
  int stemNumberMax = 0;  // the stem-number selector's maximum
};

}  // namespace quorvik
