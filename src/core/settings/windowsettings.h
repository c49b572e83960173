#pragma once
// The analysis window's choices that outlive it: read from the installation
// store when a window is set up, written back when it closes together with
// the settings window's choices, so that the next window starts where the
// user left off.
#include <string>

#include "settings/installationstore.h"
#include "settings/settingsform.h"

namespace quorvik {

struct TStoredWindowSettings {
  int TrackBar2 = 2;                       // minimum calculation area position
  int ComboKartlager = 0;                  // map layer item
  bool RBKva = true;                       // "kvar" (remaining stand) shown rather than "uttag"
  std::string LblEdStickvagsBredd = "4.3"; // strip road width text, m
};

// The stored values, each with its default.
TStoredWindowSettings readWindowSettings(const InstallationStore& store);

// What a closing analysis window writes: the settings window's choices and
// the closing window's own. The track bar is always written back as 2, so
// every window starts with the standard minimum area unless the store was
// changed by other means. Throws what the store throws when a value cannot
// be written; the values before it are kept.
void writeWindowSettings(InstallationStore& store, const TSettingsForm& settings, const TStoredWindowSettings& window);

}  // namespace quorvik
