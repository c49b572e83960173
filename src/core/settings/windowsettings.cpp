/*
 * Moves the analysis window's lasting choices between the installation store and memory. Reading
 * gives each key its default when the store lacks it. Writing stores the settings window's folder
 * limits, RT90, fuel-adapted exclusion, cataloguing type and age choices first, then the closing
 * window's own values.
 */
#include "settings/windowsettings.h"

namespace quorvik {

TStoredWindowSettings readWindowSettings(const InstallationStore& store) {
  TStoredWindowSettings s;
  s.TrackBar2 = store.readInt("TrackBar2", 2);
  s.ComboKartlager = store.readInt("ComboKartlager", 0);
  s.RBKva = store.readBool("RBKva", true);
  s.LblEdStickvagsBredd = store.readString("LblEdStickvagsBredd", "4.3");
  return s;
}

void writeWindowSettings(InstallationStore& store, const TSettingsForm& settings, const TStoredWindowSettings& window) {
  store.writeBool("CBIgnoreraEfter", settings.CBIgnoreraEfter);
  store.write("LblEdIgnoreraEfter", settings.LblEdIgnoreraEfter);
  store.writeBool("CBKatalogStrl", settings.CBKatalogStrl);
  store.write("LblEdKatalogStrl", settings.LblEdKatalogStrl);
  store.writeBool("RBRT90", settings.RBRT90);
  store.writeBool("CBUteslutBransleanpassade", settings.CBUteslutBransleanpassade);
  store.writeInt("rdgrpKatalogiseraTyp", settings.rdgrpKatalogiseraTyp);
  store.writeBool("AgeAlwaysThinning", settings.chbxAgeAlwaysThinning);
  // The constant 2 is written in place of the window's position, so readWindowSettings hands every
  // next window 2 unless the store is changed elsewhere.
  store.writeInt("TrackBar2", 2);
  store.writeInt("ComboKartlager", window.ComboKartlager);
  store.writeBool("RBKva", window.RBKva);
  store.write("LblEdStickvagsBredd", window.LblEdStickvagsBredd);
}

}  // namespace quorvik
