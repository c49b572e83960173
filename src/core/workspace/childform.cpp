// The workspace's making and closing, its messages and the small facts of
// the object it keeps (the reference system, the volume unit).
#include "workspace/childform.h"

#include <stdexcept>

#include "analysis/area/figurelayers.h"
#include "analysis/area/keyfigures.h"
#include "common/language.h"
#include "common/numtext.h"
#include "geodesy/coordtransform.h"

namespace quorvik {

namespace {

// The surroundings every workspace needs, checked once here so that no
// stage has to ask again.
const TWorkspaceEnv& checkedEnv(const TWorkspaceEnv& env) {
  // showMessage, the constructor's stored read and initialise dereference these without asking
  // again, so a missing one stops construction with invalid_argument.
  if (!env.sink) throw std::invalid_argument("TChildForm needs a message sink");
  if (!env.store) throw std::invalid_argument("TChildForm needs an installation settings store");
  if (!env.settings) throw std::invalid_argument("TChildForm needs the installation's settings");
  return env;
}

}  // namespace

TChildForm::TChildForm(TWorkspaceEnv env, TChildControls c)
    : controls(std::move(c)), env_(checkedEnv(env)) {
  if (env_.storedWindowSettings) {
    // The next window starts where the user left the last one.
    const TStoredWindowSettings stored = readWindowSettings(*env_.store);
    // Stored values are bounded again. A track bar position of 9 from an edited store becomes 5,
    // and a negative map layer item becomes 0.
    controls.TrackBar2 = std::clamp(stored.TrackBar2, 0, 5);
    controls.ComboKartlager = std::max(0, stored.ComboKartlager);
    // Both radio buttons come from the one stored flag, so exactly one of them is set.
    controls.RBKvar = stored.RBKva;
    controls.RBUttag = !stored.RBKva;
    controls.lblEdStickvagsbredd = stored.LblEdStickvagsBredd;
  }
  // Runs after the stored values are applied: it takes the strip road width and default square
  // size from the controls as they stand then.
  initialise();
}

void TChildForm::FormDestroy() {
  // The track bar is not copied, since writeWindowSettings writes 2 whatever the window held.
  if (!env_.store || !env_.settings) return;
  TStoredWindowSettings window;
  window.ComboKartlager = controls.ComboKartlager;
  window.RBKva = controls.RBKvar;
  window.LblEdStickvagsBredd = controls.lblEdStickvagsbredd;
  // A failing write is reported rather than thrown, so closing goes on. Values written before the
  // failure stay in the store.
  try {
    writeWindowSettings(*env_.store, *env_.settings, window);
  } catch (const std::exception&) {
    showMessage(sel("Fel utskrift inställningar", "Error writing settings", "Fel inställningar", "", "F"));
  }
}

std::string TChildForm::volumeUnitFub() { return firstVolumeUnit(); }

void TChildForm::UpdateKeyFigures() {
  updateKeyFigures(areaGrid, controls, totAreal, lblAreal, lblUttag);
  DrawFigureLayers();
  const TFigureGrid g{areaGrid, xKey, yKey};
  TSeries& window = series[Layer::serBerUnderlag];
  window.kind = SeriesKind::Square;
  // With an empty grid the previous running removal label stays unchanged.
  if (!areaGrid.empty()) lblLopandeUttag = runningRemovalLabel(g, controls, window);
}

std::string TChildForm::referenceSystem() const {
  return CoordTransform::systemName(env_.referenceSystemCode, SWEREF99);
}

void TChildForm::initialise() {
  DistanceError = false;
  voStrList.clear();
  FSspIndexDict.clear();
  speciesGroupsWarned.clear();
  stemRead.stemKeyDict.clear();
  stemRead.stemKeyDict.reserve(50000);
  machObjVo.clear();
  // Reset to -1 so the check below always fills it from the settings window: 1 when RBSWEREF99 is
  // set, otherwise 0.
  SWEREF99 = -1;
  kranvinkel = false;
  lat = 0;
  defaultKvadratStorlek = controls.edKvadratstorlek;
  if (controls.ComboVolEnhet.empty()) controls.ComboVolEnhet = volumeUnitFub();
  // Text that does not parse as a number leaves the previous strip road width in place.
  if (auto w = parseDouble(controls.lblEdStickvagsbredd)) stripRoads.stickvagsbredd = *w;
  stamInfoIndex.fill(-1);
  // The extent starts inverted, minimum 10000000 and maximum 0, so it holds no area until
  // coordinates widen it.
  minX = 10000000, maxX = 0, minY = 10000000, maxY = 0;
  // No map image is remembered for a new workspace: the settings window's choice decides.
  if (SWEREF99 == -1) SWEREF99 = env_.settings->RBSWEREF99 ? 1 : 0;
  calcRemaining = false;
  trackSmoothing.reset();
  hprList.clear();
}

void TChildForm::showMessage(const std::string& text) {
  // While messages are held, they go only to the held list; they are neither recorded in messages
  // nor sent to the sink.
  if (heldMessages_) {
    heldMessages_->push_back(text);
    return;
  }
  messages.push_back(text);
  env_.sink->showMessage(text);
}

void TChildForm::logLine(const std::string& line) {
  texts.Memo1 += line;
  texts.Memo1 += '\n';
}

void TChildForm::sleepFor(int ms) const {
  // An injected sleep function takes the pause in place of the thread.
  if (env_.sleep)
    env_.sleep(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TChildForm::setVolEnhetStr() {
  // Any unit other than the first offered one is labelled (m3sk). The first takes the current
  // language's label.
  if (controls.ComboVolEnhet != volumeUnitFub())
    volEnhetStr = "(m3sk)";
  else
    volEnhetStr = sel("(m3fub)", "(m3sub)", "(m3fub)", "(m3sub)", "(m3)");
}

}  // namespace quorvik
