#pragma once

#include <cstdint>
#include <limits>

namespace engine {

/// a + b clamped to the range of int: a stored counter at its maximum stays there instead of wrapping.
constexpr int SaturatingAdd(int a, int b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace engine
