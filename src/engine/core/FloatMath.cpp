#include "engine/core/FloatMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Nothing here may call the C library's math functions: the program's calls of them come back
// here (FloatMathLibm.cpp). Only +, -, *, /, sqrt and bit operations, which round the same everywhere.
namespace engine::floatmath {
namespace {

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts; the first two have 33 bits, so k times them is exact for any k of 20 bits.
constexpr double kPiOver2Hi = 0x1.921fb54400000p+0;
constexpr double kPiOver2Mid = 0x1.0b4611a600000p-34;
constexpr double kPiOver2Lo = 0x1.3198a2e037073p-69;
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kLn2Hi = 0x1.62e42fee00000p-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kInvLn10 = 0x1.bcb7b1526e50ep-2;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
double FromBits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}
bool IsNaN(double x) { return (Bits(x) & 0x7fffffffffffffffull) > 0x7ff0000000000000ull; }
bool IsInf(double x) { return (Bits(x) & 0x7fffffffffffffffull) == 0x7ff0000000000000ull; }
bool SignBit(double x) { return (Bits(x) >> 63) != 0; }
double Abs(double x) { return FromBits(Bits(x) & 0x7fffffffffffffffull); }
double CopySign(double x, double s) { return FromBits((Bits(x) & 0x7fffffffffffffffull) | (Bits(s) & 0x8000000000000000ull)); }

// The integer nearest to x (halves away from zero); |x| below 2^62.
double RoundToInt(double x) { return static_cast<double>(static_cast<std::int64_t>(x + (x >= 0 ? 0.5 : -0.5))); }

// x times 2^k, for any k.
double Scale(double x, int k) {
  while (k > 1023) {
    x *= 0x1p1023;
    k -= 1023;
  }
  while (k < -1022) {
    x *= 0x1p-1022;
    k += 1022;
    if (x == 0) return x;
  }
  return x * FromBits(static_cast<std::uint64_t>(k + 1023) << 52);
}

// sin and cos of r in [-pi/4, pi/4], by their Taylor series (the last term left off is below
// 2^-54 of the result).
double SinKernel(double r) {
  const double r2 = r * r;
  double p = -1.0 / 1307674368000.0;
  p = p * r2 + 1.0 / 6227020800.0;
  p = p * r2 - 1.0 / 39916800.0;
  p = p * r2 + 1.0 / 362880.0;
  p = p * r2 - 1.0 / 5040.0;
  p = p * r2 + 1.0 / 120.0;
  p = p * r2 - 1.0 / 6.0;
  return r + r * r2 * p;
}
double CosKernel(double r) {
  const double r2 = r * r;
  double p = 1.0 / 20922789888000.0;
  p = p * r2 - 1.0 / 87178291200.0;
  p = p * r2 + 1.0 / 479001600.0;
  p = p * r2 - 1.0 / 3628800.0;
  p = p * r2 + 1.0 / 40320.0;
  p = p * r2 - 1.0 / 720.0;
  p = p * r2 + 1.0 / 24.0;
  p = p * r2 - 0.5;
  return 1.0 + r2 * p;
}

// x = r + q pi/2 with r in about [-pi/4, pi/4]; returns r, q in 0..3.
double Reduce(double x, int& q) {
  if (Abs(x) <= kPiOver4) {
    q = 0;
    return x;
  }
  double k = x * kTwoOverPi;
  if (Abs(k) < 0x1p61) {
    k = RoundToInt(k);
  } else {
    k = 0;  // past any angle a game turns through: no period left to take off
  }
  q = static_cast<int>(static_cast<std::int64_t>(k) & 3);
  return ((x - k * kPiOver2Hi) - k * kPiOver2Mid) - k * kPiOver2Lo;
}

// atan of a in [0, 1]: twice halved (to at most tan(pi/16)), then its series.
double AtanKernel(double a) {
  for (int i = 0; i < 2; ++i) a = a / (1.0 + std::sqrt(1.0 + a * a));
  const double a2 = a * a;
  double p = 1.0 / 25.0;
  for (int n = 23; n >= 1; n -= 2) p = 1.0 / n - a2 * p;
  return 4.0 * (a * p);
}

// e^r - 1 for |r| up to ln2/2, by its series.
double Expm1Kernel(double r) {
  double p = 1.0 / 6227020800.0;  // 1/13!
  double f = 6227020800.0;
  for (int n = 13; n >= 2; --n) {
    f /= n;
    p = p * r + 1.0 / f;
  }
  // p now holds 1 + r/2! + ... ; e^r - 1 = r * (1 + r/2 + r^2/6 + ...)
  return r * p;
}

}  // namespace

double Sin(double x) {
  if (IsNaN(x) || IsInf(x)) return kNaN;
  if (Abs(x) < 0x1p-27) return x;  // sin x rounds to x there (and -0 stays -0)
  int q;
  const double r = Reduce(x, q);
  switch (q) {
    case 0: return SinKernel(r);
    case 1: return CosKernel(r);
    case 2: return -SinKernel(r);
    default: return -CosKernel(r);
  }
}

double Cos(double x) {
  if (IsNaN(x) || IsInf(x)) return kNaN;
  int q;
  const double r = Reduce(x, q);
  switch (q) {
    case 0: return CosKernel(r);
    case 1: return -SinKernel(r);
    case 2: return -CosKernel(r);
    default: return SinKernel(r);
  }
}

double Tan(double x) {
  if (IsNaN(x) || IsInf(x)) return kNaN;
  if (Abs(x) < 0x1p-27) return x;
  int q;
  const double r = Reduce(x, q);
  const double s = SinKernel(r), c = CosKernel(r);
  return (q & 1) ? -c / s : s / c;
}

double Atan(double x) {
  if (IsNaN(x)) return x;
  const double a = Abs(x);
  const double r = a <= 1.0 ? AtanKernel(a) : kPiOver2 - AtanKernel(1.0 / a);
  return CopySign(r, x);
}

double Atan2(double y, double x) {
  if (IsNaN(x) || IsNaN(y)) return x + y;
  if (y == 0) return (x > 0 || (x == 0 && !SignBit(x))) ? y : CopySign(kPi, y);
  if (x == 0) return CopySign(kPiOver2, y);
  if (IsInf(x)) {
    if (IsInf(y)) return CopySign(x > 0 ? kPiOver4 : 3.0 * kPiOver4, y);
    return x > 0 ? CopySign(0.0, y) : CopySign(kPi, y);
  }
  if (IsInf(y)) return CopySign(kPiOver2, y);
  const double a = Atan(Abs(y / x));
  return CopySign(x > 0 ? a : kPi - a, y);
}

double Asin(double x) {
  if (!(Abs(x) <= 1.0)) return kNaN;
  return Atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double Acos(double x) {
  if (!(Abs(x) <= 1.0)) return kNaN;
  return Atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double Exp(double x) {
  if (IsNaN(x)) return x;
  if (x > 709.8) return kInf;
  if (x < -745.2) return 0.0;
  const double k = RoundToInt(x * kInvLn2);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  return Scale(1.0 + Expm1Kernel(r), static_cast<int>(k));
}

double Exp2(double x) {
  if (IsNaN(x)) return x;
  if (x > 1024.0) return kInf;
  if (x < -1080.0) return 0.0;
  const double k = RoundToInt(x);
  const double r = x - k;  // exact
  return Scale(1.0 + Expm1Kernel(r * kLn2), static_cast<int>(k));
}

double Expm1(double x) {
  if (IsNaN(x)) return x;
  if (Abs(x) <= 0.5 * kLn2) return Expm1Kernel(x);
  if (x < -40.0) return -1.0;
  return Exp(x) - 1.0;
}

double Log(double x) {
  if (IsNaN(x)) return x;
  if (x < 0) return kNaN;
  if (x == 0) return -kInf;
  if (IsInf(x)) return x;
  int e = 0;
  if (x < 0x1p-1022) {  // subnormal: make it normal first
    x *= 0x1p54;
    e = -54;
  }
  const std::uint64_t b = Bits(x);
  e += static_cast<int>(b >> 52) - 1023;
  double m = FromBits((b & 0x000fffffffffffffull) | 0x3ff0000000000000ull);  // [1, 2)
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++e;
  }
  // log m = 2 atanh s, s = (m - 1) / (m + 1), |s| below 0.172
  const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
  double p = 1.0 / 23.0;
  for (int n = 21; n >= 1; n -= 2) p = p * s2 + 1.0 / n;
  const double logm = 2.0 * s * p;
  return e * kLn2Hi + (e * kLn2Lo + logm);
}

double Log2(double x) {
  const double l = Log(x);
  return l * kInvLn2;
}

double Log10(double x) { return Log(x) * kInvLn10; }

namespace {
// 0: not an integer, 1: an odd one, 2: an even one.
int IntegerKind(double y) {
  const double a = Abs(y);
  if (a >= 0x1p53) return 2;
  const auto i = static_cast<std::int64_t>(a);
  if (static_cast<double>(i) != a) return 0;
  return (i & 1) ? 1 : 2;
}
}  // namespace

double Pow(double x, double y) {
  if (y == 0 || x == 1.0) return 1.0;
  if (IsNaN(x) || IsNaN(y)) return x + y;
  const int kind = IntegerKind(y);
  if (x == 0) {
    if (y < 0) return kind == 1 ? CopySign(kInf, x) : kInf;
    return kind == 1 ? x : 0.0;
  }
  if (IsInf(y)) {
    if (Abs(x) == 1.0) return 1.0;
    return (Abs(x) < 1.0) == (y < 0) ? kInf : 0.0;
  }
  if (IsInf(x)) {
    const double r = y < 0 ? 0.0 : kInf;
    return (x < 0 && kind == 1) ? -r : r;
  }
  double sign = 1.0;
  if (x < 0) {
    if (kind == 0) return kNaN;
    if (kind == 1) sign = -1.0;
    x = -x;
  }
  // Small whole powers by squaring: exact where the result fits (2^3 is 8, not 7.999...).
  if (kind != 0 && Abs(y) <= 64.0) {
    auto n = static_cast<std::int64_t>(Abs(y));
    double r = 1.0, base = x;
    while (n > 0) {
      if (n & 1) r *= base;
      base *= base;
      n >>= 1;
    }
    return sign * (y < 0 ? 1.0 / r : r);
  }
  return sign * Exp(y * Log(x));
}

double Tanh(double x) {
  if (IsNaN(x)) return x;
  const double a = Abs(x);
  if (a > 22.0) return CopySign(1.0, x);
  if (a < 0x1p-28) return x;
  const double t = Expm1(2.0 * a);
  return CopySign(t / (t + 2.0), x);
}

}  // namespace engine::floatmath
