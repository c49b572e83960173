/*
 * Sampling built on the engine's raw 64-bit output: a mixing hash, seeding of a stream per
 * purpose, integer ranges, and normal and Weibull draws.
 */
#include "random.h"

#include <cmath>
#include <numbers>

namespace standsim {

std::uint64_t mix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The purpose is hashed with FNV-1a, mixed, combined with the seed and mixed again, so each seed
// and purpose pair always gives the same stream.
Rng::Rng(std::uint64_t seed, std::string_view purpose) : eng_(0) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a over the purpose
  for (char c : purpose) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  eng_.seed(mix64(seed ^ mix64(h)));
}

std::int64_t Rng::range(std::int64_t lo, std::int64_t hi) {
  if (hi <= lo) return lo;
  auto span = static_cast<std::uint64_t>(hi - lo) + 1;
  // Multiply-high maps 64 random bits onto [0, span) without a modulo loop.
  auto v = static_cast<std::uint64_t>((static_cast<unsigned __int128>(bits()) * span) >> 64);
  return lo + static_cast<std::int64_t>(v);
}

double Rng::normal() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  double u1 = 0;
  // u1 must be positive because log(0) is not finite. The pair's second value waits in spare_ for
  // the next call.
  do u1 = uniform();
  while (u1 <= 0);
  double u2 = uniform();
  double r = std::sqrt(-2.0 * std::log(u1));
  double a = 2.0 * std::numbers::pi * u2;
  spare_ = r * std::sin(a);
  hasSpare_ = true;
  return r * std::cos(a);
}

double Rng::weibull(double shape, double scale) {
  double u = uniform();  // in [0, 1): 1 - u is never 0
  return scale * std::pow(-std::log(1.0 - u), 1.0 / shape);
}

}  // namespace standsim
