#include "platform/stemcorrectionio.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <streambuf>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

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

// Gathers what the writer hands over into blocks of 1 MiB before they go to
// the file. The writers give many short pieces (the original between two
// insertions, then the insertion), and the file stream sends every piece of
// a kilobyte or more to the system on its own.
class BlockBuffer : public std::streambuf {
 public:
  explicit BlockBuffer(std::streambuf& sink) : sink_(sink), block_(size_t{1} << 20) {
    setp(block_.data(), block_.data() + block_.size());
  }
  // Sends what is gathered; false when the file took less.
  bool drain() {
    const std::streamsize n = pptr() - pbase();
    if (n > 0 && sink_.sputn(pbase(), n) != n) return false;
    setp(block_.data(), block_.data() + block_.size());
    return true;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n) {
      if (pptr() == epptr() && !drain()) return done;
      const std::streamsize room = epptr() - pptr();
      const std::streamsize take = std::min(room, n - done);
      std::memcpy(pptr(), s + done, static_cast<size_t>(take));
      pbump(static_cast<int>(take));
      done += take;
    }
    return done;
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  std::streambuf& sink_;
  std::vector<char> block_;
};

// Makes target anew through a temporary file beside it that fill writes,
// then renames it over target (keeping target's permissions when it exists).
// On any failure the temporary file is removed and target is left as it was.
void replaceThrough(const fs::path& target, const std::function<void(const fs::path& temp)>& fill) {
  fs::path temp;
  try {
    temp = freeTemporaryName(target);
    fill(temp);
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

}  // namespace

void writeFileReplacing(const fs::path& target, const std::function<void(std::ostream&)>& write) {
  replaceThrough(target, [&](const fs::path& temp) {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + temp.string());
    BlockBuffer block(*out.rdbuf());
    std::ostream blocks(&block);
    write(blocks);
    if (!blocks || !block.drain()) throw std::runtime_error("cannot write " + temp.string());
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + temp.string());
    out.close();
    if (out.fail()) throw std::runtime_error("cannot close " + temp.string());
  });
}

void writeFileReplacing(const fs::path& target, std::span<const std::string_view> pieces) {
  replaceThrough(target, [&](const fs::path& temp) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("cannot create " + temp.string() + ": " + std::strerror(errno));
    // The pieces go to the system straight from where they lie, many per call.
    std::vector<iovec> batch;
    batch.reserve(512);
    size_t next = 0;
    bool ok = true;
    while (ok && next < pieces.size()) {
      batch.clear();
      for (; next < pieces.size() && batch.size() < 512; ++next)
        if (!pieces[next].empty())
          batch.push_back({const_cast<char*>(pieces[next].data()), pieces[next].size()});
      // Writes the batch, going on after a partial write or an interruption.
      iovec* v = batch.data();
      int left = static_cast<int>(batch.size());
      while (ok && left > 0) {
        const ssize_t n = ::writev(fd, v, left);
        if (n < 0) {
          if (errno == EINTR) continue;
          ok = false;
          break;
        }
        size_t done = static_cast<size_t>(n);
        while (left > 0 && done >= v->iov_len) {
          done -= v->iov_len;
          ++v;
          --left;
        }
        if (left > 0) {
          v->iov_base = static_cast<char*>(v->iov_base) + done;
          v->iov_len -= done;
        }
      }
    }
    const int writeErrno = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) throw std::runtime_error("cannot close " + temp.string() + ": " + std::strerror(errno));
    if (!ok) throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(writeErrno));
  });
}

}  // namespace quorvik
