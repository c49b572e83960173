#pragma once
// Our stem-correction processor ("Kestrom"): rewrites a HarvestedProduction
// document in place with a KESTROM header in the first ObjectDefinition's
// Extension and, for every processed stem, a KESTROMResults/StemInfo in the
// Stem's Extension holding TreeHeight (cm), StemJoined and NoTop (single-tree
// stems only), DBHCorrected (mm, only for a corrected stem) and the solid
// volume on bark of the top left beyond the last cut (m3).
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "harvest/outsidecomponents.h"

namespace quorvik {

class KestromProcessor : public StemCorrectionProcessor {
 public:
  KestromProcessor();
  ~KestromProcessor() override;
  // Reads the parameters from settingsPath (created with defaults when
  // missing) and rewrites hprPath atomically: a new file, then a rename. A
  // document that already carries the header is left as it is. On any
  // failure the file is untouched and the result says why: Unreadable,
  // Malformed (the document, or settings that cannot be used) or Unwritable,
  // the reason, the byte where a malformed document went wrong, and the
  // message "Stem correction of <file> failed: <reason>".
  // Documents are processed side by side, each with bytes of its own; the
  // settings file is read (or created) by one of them at a time.
  ProcessResult ProcessFile(const std::filesystem::path& settingsPath, const std::filesystem::path& hprPath) override;
  ProcessResult ProcessKeeping(const std::filesystem::path& settingsPath, const std::filesystem::path& hprPath,
                               DocumentBytes& kept) override;
  bool concurrent() const override { return true; }

 private:
  ProcessResult process(const std::filesystem::path& settingsPath, const std::filesystem::path& hprPath,
                        DocumentBytes* kept);
  struct Bytes;  // a finished file's bytes: their room serves the next file
  std::mutex mutex_;
  std::vector<std::unique_ptr<Bytes>> spare_;  // rooms no document is using now
};

}  // namespace quorvik
