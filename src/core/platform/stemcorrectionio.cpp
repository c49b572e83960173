#include "platform/stemcorrectionio.h"

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace quorvik {

namespace {

// A name beside target that no file has yet: "x.hpr.kestrom-<n>.tmp". It never
// ends in ".hpr" or ".xml", so nothing that lists documents picks it up.
fs::path freeTemporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::path candidate = target;
    candidate += ".kestrom-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    std::error_code ec;
    if (!fs::exists(candidate, ec) && !ec) return candidate;
  }
  throw std::runtime_error("cannot find a free temporary name beside " + target.string());
}

}  // namespace

void writeFileReplacing(const fs::path& target, const std::function<void(std::ostream&)>& write) {
  fs::path temp;
  try {
    temp = freeTemporaryName(target);
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error("cannot create " + temp.string());
      write(out);
      out.flush();
      if (!out) throw std::runtime_error("cannot write " + temp.string());
      out.close();
      if (out.fail()) throw std::runtime_error("cannot close " + temp.string());
    }
    std::error_code ec;
    fs::file_status st = fs::status(target, ec);
    if (!ec && fs::exists(st)) fs::permissions(temp, st.permissions(), ec);  // best effort
    fs::rename(temp, target, ec);
    if (ec) throw std::runtime_error("cannot rename " + temp.string() + " to " + target.string() + ": " + ec.message());
  } catch (const std::exception& e) {
    std::error_code ignored;
    if (!temp.empty()) fs::remove(temp, ignored);
    throw std::runtime_error("Cannot write " + target.string() + ": " + e.what());
  }
}

}  // namespace quorvik
