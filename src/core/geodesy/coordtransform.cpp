#include "geodesy/coordtransform.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "common/numtext.h"

namespace quorvik {

namespace {

using Real = long double;

constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr Real kDegToRad = kPi / 180.0L;
constexpr Real kRadToDeg = 180.0L / kPi;

// One Transverse Mercator grid: central meridian, scale on the central
// meridian and the false origin. Latitude of origin is the equator for all.
struct Projection {
  std::string_view name;
  Real lon0Deg;
  Real k0;
  Real falseNorthing;
  Real falseEasting;
};

// RT 90 2.5 gon V is reached straight from GRS 80 (SWEREF 99) coordinates by
// the adjusted central meridian, scale and false origin that Lantmäteriet
// publishes for that purpose; no datum shift is applied on top.
constexpr Projection kProjections[] = {
    {CoordTransform::SWEREF99, 15.0L, 0.9996L, 0.0L, 500000.0L},
    {CoordTransform::RT90, 15.806284529L, 1.00000561024L, -667.711L, 1500064.274L},
    {CoordTransform::LKS92_Latvia, 24.0L, 0.9996L, -6000000.0L, 500000.0L},
    {CoordTransform::ETRS89_Finland, 27.0L, 0.9996L, 0.0L, 500000.0L},
};

const Projection* findProjection(std::string_view system) {
  for (const Projection& p : kProjections)
    if (p.name == system) return &p;
  return nullptr;
}

const Projection& projectionOf(std::string_view system) {
  if (const Projection* p = findProjection(system)) return *p;
  throw std::invalid_argument("unknown coordinate reference system \"" + std::string(system) + "\"");
}

// GRS 80 and the coefficients of Krüger's series to the fourth order in the
// third flattening n (Gauss conformal projection as Lantmäteriet writes it).
struct Krueger {
  // Ellipsoid
  Real e2 = 0;    // first eccentricity squared
  Real n = 0;     // third flattening
  Real aHat = 0;  // radius of the rectifying sphere
  // Geodetic -> conformal latitude
  Real A = 0, B = 0, C = 0, D = 0;
  // Conformal -> geodetic latitude
  Real As = 0, Bs = 0, Cs = 0, Ds = 0;
  // Forward (beta) and inverse (delta) series
  Real beta[4] = {};
  Real delta[4] = {};

  Krueger() {
    const Real a = 6378137.0L;
    const Real f = 1.0L / 298.257222101L;
    e2 = f * (2.0L - f);
    n = f / (2.0L - f);
    const Real n2 = n * n, n3 = n2 * n, n4 = n3 * n;
    aHat = a / (1.0L + n) * (1.0L + n2 / 4.0L + n4 / 64.0L);

    const Real e4 = e2 * e2, e6 = e4 * e2, e8 = e6 * e2;
    A = e2;
    B = (5.0L * e4 - e6) / 6.0L;
    C = (104.0L * e6 - 45.0L * e8) / 120.0L;
    D = 1237.0L * e8 / 1260.0L;

    As = e2 + e4 + e6 + e8;
    Bs = -(7.0L * e4 + 17.0L * e6 + 30.0L * e8) / 6.0L;
    Cs = (224.0L * e6 + 889.0L * e8) / 120.0L;
    Ds = -4279.0L * e8 / 1260.0L;

    beta[0] = n / 2.0L - 2.0L * n2 / 3.0L + 5.0L * n3 / 16.0L + 41.0L * n4 / 180.0L;
    beta[1] = 13.0L * n2 / 48.0L - 3.0L * n3 / 5.0L + 557.0L * n4 / 1440.0L;
    beta[2] = 61.0L * n3 / 240.0L - 103.0L * n4 / 140.0L;
    beta[3] = 49561.0L * n4 / 161280.0L;

    delta[0] = n / 2.0L - 2.0L * n2 / 3.0L + 37.0L * n3 / 96.0L - n4 / 360.0L;
    delta[1] = n2 / 48.0L + n3 / 15.0L - 437.0L * n4 / 1440.0L;
    delta[2] = 17.0L * n3 / 480.0L - 37.0L * n4 / 840.0L;
    delta[3] = 4397.0L * n4 / 161280.0L;
  }
};

const Krueger& krueger() {
  static const Krueger k;
  return k;
}

// Sine and cosine of an angle within a few turns. The library's long double
// sine reduces every argument beyond pi/4 the slow way, as if it could be
// huge; reducing by quarter turns here first (the quarter turn is exact to
// 64 bits) keeps its fast path for every angle of a position, at an error
// far below a millimetre on the ground.
void sinCos(Real x, Real& s, Real& c) {
  constexpr Real halfPi = kPi / 2.0L;
  const Real turns = x / halfPi;  // the angles of a position are a few quarter turns at most
  const long q = static_cast<long>(turns < 0 ? turns - 0.5L : turns + 0.5L);
  const Real r = x - static_cast<Real>(q) * halfPi;
  const Real sr = sinl(r), cr = cosl(r);
  switch (q & 3) {
    case 0: s = sr, c = cr; break;
    case 1: s = cr, c = -sr; break;
    case 2: s = -sr, c = -cr; break;
    default: s = -cr, c = sr; break;
  }
}

// Whole metres, halves to even. A value that does not fit a grid coordinate
// (a point far outside the zone, where the series has long stopped being
// meaningful) is refused rather than wrapped.
int roundToMetre(Real v) {
  if (!std::isfinite(v) || v >= static_cast<Real>(std::numeric_limits<int>::max()) ||
      v <= static_cast<Real>(std::numeric_limits<int>::min()))
    throw std::out_of_range("grid coordinate out of range");
  return static_cast<int>(roundHalfEven(v));
}

}  // namespace

bool CoordTransform::isKnownSystem(std::string_view system) {
  return findProjection(system) != nullptr;
}

GridPointExact CoordTransform::geoToGridExact(double latDeg, double lonDeg,
                                              std::string_view system) {
  const Projection& p = projectionOf(system);
  // A longitude folds into one turn, but one more than a turn and a half
  // away either way is no position a receiver writes.
  if (!std::isfinite(latDeg) || !std::isfinite(lonDeg) || latDeg < -90.0 || latDeg > 90.0 || lonDeg < -540.0 ||
      lonDeg > 540.0)
    throw std::invalid_argument("latitude/longitude out of range");
  const Krueger& k = krueger();

  const Real phi = static_cast<Real>(latDeg) * kDegToRad;
  // Longitude difference folded into [-180, 180] so that 350 and -10 degrees
  // east mean the same meridian.
  const Real dLambda =
      remainderl(static_cast<Real>(lonDeg) - p.lon0Deg, 360.0L) * kDegToRad;

  // Conformal latitude
  Real s, c;
  sinCos(phi, s, c);
  const Real s2 = s * s;
  const Real delta = s * c * (k.A + s2 * (k.B + s2 * (k.C + s2 * k.D)));  // phi - phi*, phi* the conformal latitude

  // Every stem position passes through here, so the sines, cosines and
  // hyperbolic functions below come from the ones already at hand by exact
  // identities rather than from further library calls.
  // phi* = phi - delta lies within 0.0034 rad of phi: the series of sin and cos of that
  // difference reach full precision within four terms.
  const Real d2 = delta * delta;
  const Real sinD = delta * (1.0L - d2 / 6.0L * (1.0L - d2 / 20.0L * (1.0L - d2 / 42.0L * (1.0L - d2 / 72.0L))));
  const Real cosD = 1.0L - d2 / 2.0L * (1.0L - d2 / 12.0L * (1.0L - d2 / 30.0L * (1.0L - d2 / 56.0L)));
  const Real sStar = s * cosD - c * sinD, cStar = c * cosD + s * sinD;

  // Gauss-Schreiber coordinates on the sphere. arctan(tan phi* / cos dLambda)
  // written with atan2 keeps the poles and the far side of the globe in the
  // right quadrant; within the zone the two forms are the same.
  Real sLambda, cLambda;
  sinCos(dLambda, sLambda, cLambda);
  const Real u = sStar, v = cStar * cLambda;  // tan xi' = u / v
  const Real xiP = atan2l(u, v);
  const Real t = cStar * sLambda;  // tanh eta'
  const Real etaP = atanhl(t);

  // The series terms at 2i xi' and 2i eta' (i = 1..4): those at 2 xi' and
  // 2 eta' by the double-angle identities (sin 2x = 2uv / (u^2 + v^2) for
  // tan x = u / v; sinh 2y = 2t / (1 - t^2), cosh 2y = (1 + t^2) / (1 - t^2)
  // for tanh y = t), the higher multiples by the addition theorems.
  const Real r2 = u * u + v * v;
  const Real s2x = 2.0L * u * v / r2, c2x = (v * v - u * u) / r2;
  const Real q = 1.0L - t * t;
  const Real sh2e = 2.0L * t / q, ch2e = (1.0L + t * t) / q;
  Real sm = s2x, cm = c2x, shm = sh2e, chm = ch2e;  // at multiple m = 2(i + 1)
  Real xi = xiP, eta = etaP;
  for (int i = 0; i < 4; ++i) {
    xi += k.beta[i] * sm * chm;
    eta += k.beta[i] * cm * shm;
    const Real sNext = sm * c2x + cm * s2x, cNext = cm * c2x - sm * s2x;
    const Real shNext = shm * ch2e + chm * sh2e, chNext = chm * ch2e + shm * sh2e;
    sm = sNext, cm = cNext, shm = shNext, chm = chNext;
  }

  GridPointExact out;
  out.X = p.k0 * k.aHat * xi + p.falseNorthing;
  out.Y = p.k0 * k.aHat * eta + p.falseEasting;
  return out;
}

GridPoint CoordTransform::geoToGrid(double latDeg, double lonDeg, std::string_view system) {
  const GridPointExact g = geoToGridExact(latDeg, lonDeg, system);
  return GridPoint{roundToMetre(g.X), roundToMetre(g.Y)};
}

GeoPoint CoordTransform::gridToGeoExact(long double X, long double Y, std::string_view system) {
  const Projection& p = projectionOf(system);
  if (!std::isfinite(X) || !std::isfinite(Y))
    throw std::invalid_argument("grid coordinate is not a number");
  const Krueger& k = krueger();

  const Real xi = (X - p.falseNorthing) / (p.k0 * k.aHat);
  const Real eta = (Y - p.falseEasting) / (p.k0 * k.aHat);

  Real xiP = xi, etaP = eta;
  for (int i = 0; i < 4; ++i) {
    const Real m = 2.0L * static_cast<Real>(i + 1);
    xiP -= k.delta[i] * sinl(m * xi) * coshl(m * eta);
    etaP -= k.delta[i] * cosl(m * xi) * sinhl(m * eta);
  }

  // Back from the sphere: conformal latitude and longitude difference.
  // arcsin may see a ratio a hair above 1 at the pole; clamp it there.
  Real ratio = sinl(xiP) / coshl(etaP);
  if (ratio > 1.0L) ratio = 1.0L;
  if (ratio < -1.0L) ratio = -1.0L;
  const Real phiStar = asinl(ratio);
  const Real dLambda = atan2l(sinhl(etaP), cosl(xiP));

  // Geodetic latitude from the conformal one
  const Real s = sinl(phiStar), c = cosl(phiStar);
  const Real s2 = s * s;
  const Real phi = phiStar + s * c * (k.As + s2 * (k.Bs + s2 * (k.Cs + s2 * k.Ds)));

  GeoPoint out;
  out.lat = static_cast<double>(phi * kRadToDeg);
  out.lon = static_cast<double>(p.lon0Deg + dLambda * kRadToDeg);
  return out;
}

GeoPoint CoordTransform::gridToGeo(int X, int Y, std::string_view system) {
  return gridToGeoExact(static_cast<long double>(X), static_cast<long double>(Y), system);
}

std::string CoordTransform::systemName(int referenceSystemCode, int SWEREF99flag) {
  switch (referenceSystemCode) {
    case 1:
      // The settings window's choice for Sweden/Norway; -1 (never set) counts
      // as nonzero and so gives SWEREF 99 TM.
      return std::string(SWEREF99flag != 0 ? SWEREF99 : RT90);
    case 2:
      return std::string(LKS92_Latvia);
    case 3:
      return std::string(ETRS89_Finland);
    default:
      // Only codes 1 to 3 exist; guessing a grid for any other would put every
      // stem in the wrong place without a word.
      throw std::invalid_argument("unknown reference system code " +
                                  std::to_string(referenceSystemCode));
  }
}

}  // namespace quorvik
