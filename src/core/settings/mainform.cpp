/*
 * Main-window state with no GUI code of its own. FormCreate reads the two codes from an
 * InstallationStore, the selection methods change them, and FormClose writes them back. The frame
 * reports child windows through ChildCreated and ChildDestroyed, and asks CloseAll or CloseOne
 * which ones to close, always leaving out the protected settings child.
 */
#include "settings/mainform.h"

#include <algorithm>
#include <exception>

#include "common/language.h"

namespace quorvik {

namespace {

const std::vector<std::string> languageNames = {"Svenska", "English", "Norska", "Latvian", "Finnish"};
const std::vector<std::string> referenceSystemNames = {"SweRef99 (incl Norway)", "LKS92_Latvia", "ETRS89_Finland"};

}  // namespace

void TMainForm::FormCreate(InstallationStore& store, MessageSink& sink) {
  // Both values are read before either is assigned, so a throw from the second read leaves both
  // codes unchanged.
  try {
    const int lang = store.readInt("LanguageCode", 1);
    const int crs = store.readInt("ReferenceSystemCode", 1);
    languageCode = lang;
    referenceSystemCode = crs;
  } catch (const std::exception&) {
    sink.showMessage(sel("Fel inställningar", "Error settings", "Fel inställningar", "", "F"));
  }
  // Called even after a failure, so the selector always follows the current code.
  setLanguageCode(languageCode);
}

void TMainForm::FormClose(InstallationStore& store) const {
  // A code of 0 (not set) became English at the selector's first use.
  store.writeInt("LanguageCode", languageCode == 0 ? quorvik::languageCode() : languageCode);
  store.writeInt("ReferenceSystemCode", referenceSystemCode);
}

std::string TMainForm::Caption(const std::string& fileVersion) { return "Quillane Quorvik v" + fileVersion; }

// Gives the name of a language to switch to. For example, Swedish shows "English". An unknown code
// shows "Language".
std::string TMainForm::LanguageCaption() const {
  switch (languageCode) {
    case langSwedish: return "English";
    case langEnglish:
    case langLatvian: return "Svenska";
    case langNorwegian: return "Norsk";
    case langFinnish: return "Finnish";
    case 0: return "Svenska";  // not set: English
    default: return "Language";
  }
}

std::vector<std::string> TMainForm::LanguageItems() { return {"Svenska", "English", "Norska", "Latvia", "Finnish"}; }

std::string TMainForm::LanguageSelected(int position) {
  // Any out-of-range position, including -1, becomes 1, which gives code 2.
  if (position < 0 || position >= static_cast<int>(languageNames.size())) position = 1;
  languageCode = position + 1;
  setLanguageCode(languageCode);
  return "You selected language \"" + languageNames[static_cast<size_t>(position)] + "\"! Restart application!";
}

std::vector<std::string> TMainForm::ReferenceSystemItems() { return referenceSystemNames; }

std::string TMainForm::ReferenceSystemSelected(int position) {
  // An out-of-range position returns an empty message and leaves the code unchanged. Position 2
  // gives code 3.
  if (position < 0 || position >= static_cast<int>(referenceSystemNames.size())) return {};
  referenceSystemCode = position + 1;
  return "You selected coordinate reference system \"" + referenceSystemNames[static_cast<size_t>(position)] +
         "\"! Restart application!";
}

void TMainForm::ChildCreated(Handle h) {
  // A handle reported twice is listed once.
  if (std::find(children.begin(), children.end(), h) == children.end()) children.push_back(h);
  // The protected child neither shows Close All nor is recorded as a monitored object.
  if (h == protectedChild) return;
  CloseAllVisible = true;
  // monitoredObjectKey is not reset here, so later windows keep getting the same key until the
  // caller changes it.
  if (monitoredObjectKey > 0) monitoredObjects.emplace_back(monitoredObjectKey, h);
}

void TMainForm::ChildDestroyed(Handle h) {
  // Removes the handle, and every monitored pair that refers to it.
  std::erase(children, h);
  std::erase_if(monitoredObjects, [h](const auto& p) { return p.second == h; });
}

// Only lists the handles. children keeps them until ChildDestroyed reports each one.
std::vector<TMainForm::Handle> TMainForm::CloseAll() {
  std::vector<Handle> out;
  for (Handle h : children)
    if (h != protectedChild) out.push_back(h);
  CloseAllVisible = false;
  return out;
}

}  // namespace quorvik
