/*
 * Makes a pri file's fingerprint from its size and SHA-256 digest, and finds the fingerprint text
 * in the first kilobyte of a converted document so the two can be compared as plain strings.
 */
#include "harvest/prifingerprint.h"

#include <unistd.h>

#include <cstdint>

#include "common/regularfile.h"
#include "common/sha256.h"

namespace quorvik {

namespace fs = std::filesystem;

std::string priSourceFingerprint(std::string_view priBytes) {
  static const char* hex = "0123456789abcdef";
  std::string digest;
  for (std::uint8_t b : sha256(priBytes)) {
    // High nibble first, so byte 0xA3 gives "a3".
    digest += hex[b >> 4];
    digest += hex[b & 0xF];
  }
  return "quorvik pri source: " + std::to_string(priBytes.size()) + " bytes, sha256 " + digest;
}

std::string convertedFrom(const fs::path& hpr) {
  RegularFile f;
  if (!f.open(hpr, false)) return {};
  char head[1024];
  const ssize_t n = ::pread(f.fd(), head, sizeof head, 0);
  if (n <= 0) return {};
  const std::string_view text(head, static_cast<std::size_t>(n));
  const auto start = text.find("<!-- quorvik pri source: ");
  if (start == std::string_view::npos) return {};
  const auto end = text.find(" -->", start);
  if (end == std::string_view::npos) return {};
  // Skips "<!-- " so the result starts at "quorvik pri source:", exactly as priSourceFingerprint's
  // text does.
  return std::string(text.substr(start + 5, end - start - 5));
}

}  // namespace quorvik
