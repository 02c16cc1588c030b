/*
 * Waits by adding each frame's time to a timer the caller owns, then calls back.
 */
#include "game/combat/RespawnCooldown.h"

#include "engine/core/Time.h"

namespace game {

engine::Routine RespawnAfterCooldown(const engine::Time& time, float& timer, const float& cooldown,
                                     std::function<void()> respawn) {
  timer = 0.0f;
  // Rereads `cooldown` on each pass, so a change during the wait counts; at zero or less `respawn`
  // runs without waiting a frame.
  while (timer < cooldown) {
    timer += time.deltaTime();
    co_await engine::NextFrame{};
  }
  respawn();
}

}  // namespace game
