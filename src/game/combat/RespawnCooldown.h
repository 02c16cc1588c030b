#pragma once

#include <functional>

#include "engine/core/Routine.h"

namespace engine {
class Time;
}

namespace game {

/// The wait shared by everything that comes back after a break or a death (mobs, props):
/// `timer` counts game time from 0 one frame at a time, so slow motion stretches the wait,
/// until it reaches `cooldown`; then `respawn` runs. Both numbers belong to the owner of the
/// routine, which stops with its owner, so they outlive it.
engine::Routine RespawnAfterCooldown(const engine::Time& time, float& timer, const float& cooldown,
                                     std::function<void()> respawn);

}  // namespace game
