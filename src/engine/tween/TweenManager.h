#pragma once
// Temporary stand-in; replaced by the tween manager.
#include <cstdint>
namespace engine {
class TweenManager {
 public:
  explicit TweenManager(std::uint64_t seed = 1) { (void)seed; }
  void Update(float, float) {}
  void KillAll() {}
};
}  // namespace engine
