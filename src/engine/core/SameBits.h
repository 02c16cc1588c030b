#pragma once

#include <cstdint>
#include <cstring>

namespace engine {

/// Bit for bit: a write that only turns -0 into +0 is still a write. Compared a 32-bit word at a
/// time, so it stays a few loads and compares in the browser too (there memcmp is a library call).
template <class T>
bool SameBits(const T& a, const T& b) {
  static_assert(sizeof(T) % sizeof(std::uint32_t) == 0, "SameBits compares whole 32-bit words");
  constexpr std::size_t kWords = sizeof(T) / sizeof(std::uint32_t);
  std::uint32_t x[kWords];
  std::uint32_t y[kWords];
  std::memcpy(x, &a, sizeof(T));
  std::memcpy(y, &b, sizeof(T));
  std::uint32_t differ = 0;
  for (std::size_t i = 0; i < kWords; ++i) differ |= x[i] ^ y[i];
  return differ == 0;
}

}  // namespace engine
