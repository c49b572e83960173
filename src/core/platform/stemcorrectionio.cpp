#include "platform/stemcorrectionio.h"

#include "common/atomicfile.h"

namespace fs = std::filesystem;

namespace quorvik {

// The processor's temporary files are "x.hpr.kestrom-<pid>-<letters>.tmp":
// never ending in ".hpr" or ".xml", so nothing that lists documents picks one up.
const char* const kProcessorTemporaryTag = "kestrom";

void writeFileReplacing(const fs::path& target, const std::function<void(std::ostream&)>& write) {
  AtomicFile file(target, {.tag = kProcessorTemporaryTag});
  write(file.stream());
  file.commit();
}

void writeFileReplacing(const fs::path& target, std::span<const std::string_view> pieces) {
  AtomicFile file(target, {.tag = kProcessorTemporaryTag});
  file.write(pieces);
  file.commit();
}

}  // namespace quorvik
