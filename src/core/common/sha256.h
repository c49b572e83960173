#pragma once
// SHA-256 (FIPS 180-4) and base64, for the report page's content policy:
// the page names its own script and stylesheet by their digest, so a
// browser runs those and nothing else that found its way into the page.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvik {

std::array<std::uint8_t, 32> sha256(std::string_view message);

// Base64 with padding (RFC 4648), as content policies and data addresses take it.
std::string base64(std::string_view bytes);
template <std::size_t N>
std::string base64(const std::array<std::uint8_t, N>& bytes) {
  return base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}

}  // namespace quorvik
