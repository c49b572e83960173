#pragma once
// Helpers shared by the fuzz targets: a scratch file per process for readers
// that take a path, and the text of an input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

namespace quorvik::fuzzing {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A file of this process in the temporary folder, rewritten with each input.
inline std::filesystem::path scratchFile(const std::string& extension, std::string_view bytes) {
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() / ("quorvik-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  const auto path = folder / ("input" + extension);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// An input made of two files: the first two bytes (little-endian) give the
// length of the first, the rest after it is the second.
inline std::pair<std::string_view, std::string_view> twoFiles(std::string_view input) {
  if (input.size() < 2) return {{}, input};
  const std::size_t n = static_cast<unsigned char>(input[0]) | (static_cast<unsigned char>(input[1]) << 8);
  input.remove_prefix(2);
  const std::size_t first = n < input.size() ? n : input.size();
  return {input.substr(0, first), input.substr(first)};
}

// Inputs beyond this size only slow the search down.
inline constexpr std::size_t maxInput = 1 << 20;

}  // namespace quorvik::fuzzing
