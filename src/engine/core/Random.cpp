#include "engine/core/Random.h"

namespace engine {
namespace {

// Advances x through the reference, so repeated calls in SetSeed yield a different word each time.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// k must stay within 1 to 63, since shifting by 64 is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::SetSeed(std::uint64_t seed) {
  for (auto& s : _s) s = SplitMix(seed);
}

std::uint64_t Random::NextU64() {
  const std::uint64_t result = Rotl(_s[1] * 5, 7) * 9;
  const std::uint64_t t = _s[1] << 17;
  _s[2] ^= _s[0];
  _s[3] ^= _s[1];
  _s[1] ^= _s[2];
  _s[0] ^= _s[3];
  _s[2] ^= t;
  _s[3] = Rotl(_s[3], 45);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first, because the span of two ints can exceed int. For Range(0, 10), upper bits of
  // 0x80000000 give 2^31 * 10 >> 32 = 5.
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Multiply-shift on 32 random bits: bias below 2^-32 for the small ranges a game uses.
  std::uint64_t r = (NextU64() >> 32) * span >> 32;
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(r));
}

float Random::value() {
  // 24 random bits mapped onto [0, 1] with both ends reachable.
  return static_cast<float>(NextU64() >> 40) / 16777215.0f;
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

// The draws are separate statements: the order a compiler evaluates a call's arguments in is its
// own (gcc took the last first, clang takes the first first), and the same seed must give the
// same point in every build. The order is gcc's, so the native matches stay what they were.
glm::vec3 Random::insideUnitSphere() {
  for (;;) {
    const float z = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    const float x = Range(-1.0f, 1.0f);
    const glm::vec3 p(x, y, z);
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

glm::vec2 Random::insideUnitCircle() {
  for (;;) {
    const float y = Range(-1.0f, 1.0f);
    const float x = Range(-1.0f, 1.0f);
    const glm::vec2 p(x, y);
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

glm::vec3 Random::onUnitSphere() {
  for (;;) {
    glm::vec3 p = insideUnitSphere();
    float len = glm::length(p);
    // Points near the centre are redrawn, as dividing by a length near zero would break the
    // direction.
    if (len > 1e-4f) return p / len;
  }
}

}  // namespace engine
