#pragma once
// The main window's model: the installation-wide language and reference
// system codes (read at creation, written at close), the child windows with
// the protected settings window, the visibility of the commands that depend
// on them, and the texts of the frame.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/messagesink.h"
#include "settings/installationstore.h"

namespace quorvik {

class TMainForm {
 public:
  using Handle = std::uintptr_t;  // a child window, as the frame knows it

  // Creation: reads "LanguageCode" and "ReferenceSystemCode" (1 when
  // absent); a store that fails shows the settings error and leaves the
  // codes as they were. The language selector follows the code.
  void FormCreate(InstallationStore& store, MessageSink& sink);
  // Close: writes the two codes.
  void FormClose(InstallationStore& store) const;

  // The window caption: "Quillane Quorvik v" and the four-part version.
  static std::string Caption(const std::string& fileVersion);
  // The language command's own caption: a language name to switch to.
  std::string LanguageCaption() const;

  // The language dialog's items (position + 1 is the code) and the choice
  // confirmed with OK (-1: nothing chosen, which gives English); returns the
  // confirmation message. The commands are relabelled by the caller.
  static std::vector<std::string> LanguageItems();
  std::string LanguageSelected(int position);
  // The reference system dialog: SWEREF 99 TM, LKS92_Latvia, ETRS89_Finland.
  static std::vector<std::string> ReferenceSystemItems();
  std::string ReferenceSystemSelected(int position);

  // The children. The settings window is the protected one: the close
  // commands never close it.
  void SetProtectedChild(Handle h) { protectedChild = h; }
  void ChildCreated(Handle h);
  void ChildDestroyed(Handle h);
  // Close all: the children to close (all but the protected one); the
  // command hides itself.
  std::vector<Handle> CloseAll();
  // The tab's close command: the child to close, or 0 for the protected one.
  Handle CloseOne(Handle h) const { return h == protectedChild ? 0 : h; }
  // The monitored folder is set: the new-object command shows.
  void MonitoredFolderSet() { Action1Visible = true; }

  int languageCode = 1;
  int referenceSystemCode = 1;
  Handle protectedChild = 0;
  std::vector<Handle> children;
  bool CloseAllVisible = false;  // shown once an analysis window exists
  bool Action1Visible = false;   // shown while a folder is monitored
  // The monitored objects: (object key, window). The key of the next
  // window's object; above 0 the window is recorded when it is created.
  int monitoredObjectKey = -1;
  std::vector<std::pair<int, Handle>> monitoredObjects;
};

}  // namespace quorvik
