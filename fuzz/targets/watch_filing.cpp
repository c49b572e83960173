// The monitored folder's filing step: one delivered file (the input) in a
// fresh monitored folder, one tick. Whatever the file holds, the tick ends,
// and the delivery is never lost: unless it was refused as a document
// without stems, a file of exactly its bytes lies in the folder afterwards
// (filed into an object folder, or still where it arrived).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common.h"
#include "common/messagesink.h"
#include "monitor/monitoredfolder.h"

using namespace quorvik;
namespace fs = std::filesystem;

namespace {

bool holdsFileWithBytes(const fs::path& folder, const std::string& bytes) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (!it->is_regular_file(fe) || it->file_size(fe) != bytes.size()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), {}) == bytes) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  const std::string bytes(fuzzing::textOf(data, size));
  const fs::path folder = fuzzing::scratchFile(".hpr", "").parent_path() / "monitored";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  const fs::path delivered = folder / "delivery.hpr";
  std::ofstream(delivered, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  MonitorSettings settings;
  settings.folder = folder;
  settings.limitSize = false;
  settings.settleSeconds = 0;
  RecordingSink sink;
  MonitoredFolder monitor(settings, sink);
  TickResult r = monitor.tick();
  bool deleted = false;
  for (const auto& e : r.events) deleted = deleted || (e.kind == MonitorEventKind::Deleted && e.file == delivered);
  if (!deleted && !holdsFileWithBytes(folder, bytes)) std::abort();  // a delivery was lost
  return 0;
}
