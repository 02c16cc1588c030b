// The scene's generator draws a point's coordinates in one fixed order, whatever the compiler:
// gcc and clang evaluate a call's arguments in opposite orders, and the same seed must give the
// same point natively (gcc) and in the browser (clang). Replays the draws on a twin generator.
#include <gtest/gtest.h>

#include "engine/core/Random.h"

TEST(Random, PointsDrawTheirCoordinatesLastFirst) {
  for (std::uint64_t seed : {1ull, 7ull, 12345ull}) {
    engine::Random random(seed), twin(seed);
    for (int i = 0; i < 50; ++i) {
      const glm::vec2 c = random.insideUnitCircle();
      glm::vec2 want;
      do {
        want.y = twin.Range(-1.0f, 1.0f);
        want.x = twin.Range(-1.0f, 1.0f);
      } while (glm::dot(want, want) > 1.0f);
      ASSERT_EQ(c, want) << "seed " << seed << ", circle point " << i;

      const glm::vec3 s = random.insideUnitSphere();
      glm::vec3 wantS;
      do {
        wantS.z = twin.Range(-1.0f, 1.0f);
        wantS.y = twin.Range(-1.0f, 1.0f);
        wantS.x = twin.Range(-1.0f, 1.0f);
      } while (glm::dot(wantS, wantS) > 1.0f);
      ASSERT_EQ(s, wantS) << "seed " << seed << ", sphere point " << i;
    }
  }
}
