#pragma once
// Random numbers that are the same on every standard library: the bit stream
// of std::mt19937_64 (its output is fixed by the C++ standard), with our own
// sampling on top of it, since the library distributions may differ.
#include <cstdint>
#include <random>
#include <string_view>

namespace standsim {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : eng_(seed) {}
  // An independent stream for one purpose, so that changing how many numbers
  // one part of the simulation draws leaves the others unchanged.
  Rng(std::uint64_t seed, std::string_view purpose);

  std::uint64_t bits() { return eng_(); }
  // Uniform in [0, 1), 53 random bits.
  double uniform() { return static_cast<double>(bits() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // Uniform integer in [lo, hi], both included.
  std::int64_t range(std::int64_t lo, std::int64_t hi);
  bool chance(double p) { return uniform() < p; }
  // Standard normal by the Box-Muller transform.
  double normal();
  double normal(double mean, double sigma) { return mean + sigma * normal(); }
  // Weibull(shape, scale) by inversion.
  double weibull(double shape, double scale);

 private:
  std::mt19937_64 eng_;
  bool hasSpare_ = false;
  double spare_ = 0;
};

// SplitMix64 finaliser: a well-mixed 64-bit hash.
std::uint64_t mix64(std::uint64_t x);

}  // namespace standsim
