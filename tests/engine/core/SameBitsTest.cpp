// Poses are skipped when a write brings the bits they already hold: every word of a value must
// count, the last one too, and a sign or a NaN's payload is a difference even where == says equal.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/SameBits.h"

namespace {
float WithBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
}  // namespace

TEST(SameBits, EveryWordCountsAndOnlyTheBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float otherNan = WithBits(std::bit_cast<std::uint32_t>(nan) | 1u);
  struct Case {
    const char* name;
    glm::vec3 a, b;
    bool same;
  };
  const Case cases[] = {
      {"equal", {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, true},
      {"first word", {1.5f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, false},
      {"last word", {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, std::nextafter(3.0f, 4.0f)}, false},
      {"minus zero", {0.0f, 0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}, false},
      {"one NaN", {nan, 0.0f, 0.0f}, {nan, 0.0f, 0.0f}, true},
      {"two NaNs", {0.0f, 0.0f, nan}, {0.0f, 0.0f, otherNan}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::SameBits(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(engine::SameBits(c.b, c.a), c.same) << c.name << ", swapped";
  }
  EXPECT_FALSE(engine::SameBits(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, -0.0f)));
  EXPECT_TRUE(engine::SameBits(0.25f, 0.25f));
  EXPECT_FALSE(engine::SameBits(0.0f, -0.0f));
}
