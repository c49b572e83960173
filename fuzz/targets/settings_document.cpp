// The settings document: a file loaded as the current document, the rules
// read from it, and the document written out and loaded again.
#include <cstdint>
#include <cstdlib>

#include "common.h"
#include "common/messagesink.h"
#include "settings/settingsdocument.h"

using namespace quorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  const auto path = fuzzing::scratchFile(".xml", fuzzing::textOf(data, size));
  RecordingSink sink;
  TSettingsDocument doc(sink, path.parent_path());
  if (!doc.LoadSettingsFile(path)) {
    if (sink.messages.empty()) std::abort();  // an unusable document is reported
    return 0;
  }
  TypeDefs::TInst inst = doc.InstFromDocument();
  doc.ReadThinningSchedules(inst);
  // What we write we read again.
  const auto again = fuzzing::scratchFile(".again.xml", settingsDocumentText(doc.document()));
  RecordingSink sink2;
  TSettingsDocument doc2(sink2, again.parent_path());
  if (!doc2.LoadSettingsFile(again)) std::abort();
  return 0;
}
