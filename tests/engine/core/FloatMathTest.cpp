// The math functions that give the same bits everywhere: their edge cases, their accuracy (a
// float result within one rounding of the true value), that calls to the C library's names land
// on them (in Bullet and Recast/Detour too, natively), and that qsort keeps equal items in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/FloatMath.h"

namespace fm = engine::floatmath;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts the representable floats between two values. Read as integers, the bits of positive
// floats rise with their value but those of negative floats run backwards, so negatives are
// mirrored below zero to make one continuous scale. NaN gets no special treatment, so it is
// measured by its bits like a number.
std::int64_t FloatUlps(float a, float b) {
  std::int32_t ia, ib;
  // Copying the bytes reads the bits without breaking the aliasing rules, as a pointer cast would.
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  // -0.0 has the bits of the lowest int and becomes 0, the same as +0.0; the smallest negative
  // subnormal, one above that, becomes -1.
  if (ia < 0) ia = std::numeric_limits<std::int32_t>::min() - ia;
  if (ib < 0) ib = std::numeric_limits<std::int32_t>::min() - ib;
  // Widened before subtracting, since the distance between large values of opposite sign does not
  // fit in 32 bits.
  return std::llabs(static_cast<std::int64_t>(ia) - ib);
}

// Exact equality, with two additions: NaN matches NaN, which == denies, and the signs of zeros
// must agree, which == ignores.
bool Same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}
}  // namespace

TEST(FloatMath, EdgeCasesFollowTheCLibrary) {
  struct Case {
    const char* what;
    // Compared through Same with no tolerance, so even the finite results must match to the last
    // bit.
    double got, want;
  } cases[] = {
      {"sin -0", fm::Sin(-0.0), -0.0},
      {"sin inf", fm::Sin(kInf), kNaN},
      {"cos 0", fm::Cos(0.0), 1.0},
      {"tan 0", fm::Tan(0.0), 0.0},
      {"atan inf", fm::Atan(kInf), M_PI_2},
      {"atan2 +0 +0", fm::Atan2(0.0, 0.0), 0.0},
      {"atan2 +0 -0", fm::Atan2(0.0, -0.0), M_PI},
      {"atan2 -0 -1", fm::Atan2(-0.0, -1.0), -M_PI},
      {"atan2 1 0", fm::Atan2(1.0, 0.0), M_PI_2},
      {"atan2 -1 -inf", fm::Atan2(-1.0, -kInf), -M_PI},
      {"atan2 inf inf", fm::Atan2(kInf, kInf), M_PI_4},
      {"atan2 nan", fm::Atan2(kNaN, 1.0), kNaN},
      {"asin 1", fm::Asin(1.0), M_PI_2},
      {"asin 1.5", fm::Asin(1.5), kNaN},
      {"acos 1", fm::Acos(1.0), 0.0},
      {"acos -1", fm::Acos(-1.0), M_PI},
      {"exp 0", fm::Exp(0.0), 1.0},
      {"exp -inf", fm::Exp(-kInf), 0.0},
      {"exp 1000", fm::Exp(1000.0), kInf},
      {"exp2 10", fm::Exp2(10.0), 1024.0},
      {"exp2 -1074", fm::Exp2(-1074.0), 0x1p-1074},
      {"log 1", fm::Log(1.0), 0.0},
      {"log 0", fm::Log(0.0), -kInf},
      {"log -1", fm::Log(-1.0), kNaN},
      {"log subnormal", fm::Log(0x1p-1074), -1074.0 * M_LN2},
      {"pow 2 3", fm::Pow(2.0, 3.0), 8.0},
      {"pow 2 -2", fm::Pow(2.0, -2.0), 0.25},
      {"pow -2 3", fm::Pow(-2.0, 3.0), -8.0},
      {"pow -2 0.5", fm::Pow(-2.0, 0.5), kNaN},
      {"pow nan 0", fm::Pow(kNaN, 0.0), 1.0},
      {"pow 1 nan", fm::Pow(1.0, kNaN), 1.0},
      {"pow -0 -1", fm::Pow(-0.0, -1.0), -kInf},
      {"pow 0.5 inf", fm::Pow(0.5, kInf), 0.0},
      {"pow -inf 3", fm::Pow(-kInf, 3.0), -kInf},
      {"tanh 30", fm::Tanh(30.0), 1.0},
      {"tanh -0", fm::Tanh(-0.0), -0.0},
  };
  for (const Case& c : cases) EXPECT_TRUE(Same(c.got, c.want)) << c.what << ": " << c.got << " instead of " << c.want;
}

TEST(FloatMath, FloatResultsWithinOneRoundingOfTheTrueValue) {
  // long double references: 64 bits of mantissa natively, far more than a float needs.
  struct Fn {
    const char* name;
    double (*ours)(double);
    long double (*ref)(long double);
    // Both ends are sampled. The tan range stops short of its poles at ±π/2, and the exp and exp2
    // ranges keep results finite and above the subnormal floats.
    double from, to;
  } fns[] = {
      {"sin", fm::Sin, [](long double x) { return sinl(x); }, -100.0, 100.0},
      {"cos", fm::Cos, [](long double x) { return cosl(x); }, -100.0, 100.0},
      {"tan", fm::Tan, [](long double x) { return tanl(x); }, -1.5, 1.5},
      {"atan", fm::Atan, [](long double x) { return atanl(x); }, -50.0, 50.0},
      {"asin", fm::Asin, [](long double x) { return asinl(x); }, -1.0, 1.0},
      {"acos", fm::Acos, [](long double x) { return acosl(x); }, -1.0, 1.0},
      {"exp", fm::Exp, [](long double x) { return expl(x); }, -80.0, 80.0},
      {"exp2", fm::Exp2, [](long double x) { return exp2l(x); }, -120.0, 120.0},
      {"log", fm::Log, [](long double x) { return logl(x); }, 1e-6, 1e6},
      {"tanh", fm::Tanh, [](long double x) { return tanhl(x); }, -10.0, 10.0},
  };
  constexpr int kSteps = 20011;
  for (const Fn& f : fns) {
    std::int64_t worst = 0;
    for (int i = 0; i <= kSteps; ++i) {
      // Rounded to float first, so both functions receive exactly the same argument.
      const auto x = static_cast<float>(f.from + (f.to - f.from) * i / kSteps);
      // Both results are rounded to float before comparing, so a tiny difference in double can
      // still land on neighbouring floats; hence the limit of 1.
      worst = std::max(worst, FloatUlps(static_cast<float>(f.ours(x)), static_cast<float>(f.ref(x))));
    }
    EXPECT_LE(worst, 1) << f.name;
  }
  std::int64_t worst = 0;
  for (int i = 0; i <= kSteps; ++i) {
    // x climbs evenly from 0.01 to 20.01, staying positive so pow has a real result. Multiplying
    // by 7919, which shares no factor with kSteps, scatters y over -8 to 8 instead of letting it
    // rise with x: i = 1 gives about -1.67.
    const auto x = static_cast<float>(0.01 + 20.0 * i / kSteps), y = static_cast<float>(-8.0 + 16.0 * ((i * 7919) % kSteps) / kSteps);
    worst = std::max(worst, FloatUlps(static_cast<float>(fm::Pow(x, y)), static_cast<float>(powl(x, y))));
    // Shifting x by 10 gives it both signs, so atan2 is tried in all four quadrants.
    worst = std::max(worst, FloatUlps(static_cast<float>(fm::Atan2(y, x - 10.0f)), static_cast<float>(atan2l(y, x - 10.0f))));
  }
  EXPECT_LE(worst, 1) << "pow, atan2";
}

TEST(FloatMath, TheCLibraryNamesReachTheseFunctions) {
  // volatile: the compiler must make the calls, not fold them.
  volatile float x = 0.7f, y = -2.3f;
  volatile double d = 0.7;
  // The float overloads must equal the double result rounded once to float; the double overloads
  // below must match it unrounded.
  EXPECT_EQ(std::sin(x), static_cast<float>(fm::Sin(x)));
  EXPECT_EQ(std::atan2(y, x), static_cast<float>(fm::Atan2(y, x)));
  EXPECT_EQ(std::pow(x, y), static_cast<float>(fm::Pow(x, y)));
  EXPECT_EQ(std::acos(x), static_cast<float>(fm::Acos(x)));
  EXPECT_EQ(std::cos(d), fm::Cos(d));
  EXPECT_EQ(std::exp(d), fm::Exp(d));
}

// The C standard leaves the order of equal items open, so this asks more of qsort than the
// standard promises.
TEST(FloatMath, QsortKeepsEqualItemsInTheirOrder) {
  struct Item {
    int key, order;
  };
  for (int n : {2, 7, 9, 100, 1001}) {
    std::vector<Item> items;
    // Keys cycle through 0, 2, 4, 1, 3, so from the sixth item on they repeat; order records the
    // starting position.
    for (int i = 0; i < n; ++i) items.push_back({(i * 37) % 5, i});
    std::qsort(items.data(), items.size(), sizeof(Item), [](const void* a, const void* b) {
      // Keys lie between 0 and 4, so the subtraction cannot overflow.
      return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
    });
    // Checking neighbours is enough, because the ordering by key and then by starting position is
    // transitive.
    for (std::size_t i = 1; i < items.size(); ++i) {
      ASSERT_TRUE(items[i - 1].key < items[i].key ||
                  (items[i - 1].key == items[i].key && items[i - 1].order < items[i].order))
          << "n " << n << " at " << i;
    }
  }
}
