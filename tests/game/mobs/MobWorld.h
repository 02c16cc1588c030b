#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "game/characters/Sword.h"
#include "game/core/GameManager.h"
#include "game/mobs/Mob.h"
#include "game/mobs/MobData.h"
#include "game/support/ArenaFixture.h"

namespace game::test {

/// A melee mob of level 1 that stands guard: 40 health, 5 damage, the default ranges.
inline MobSpec GuardSpec() {
  MobSpec m;
  m.level = 1;
  m.health = 40;
  m.damage = 5;
  m.speed = 3.0f;
  m.xpReward = 60;
  m.patrolRange = 0.0f;
  m.detectionRange = 5.0f;
  m.returnRange = 10.0f;
  m.attackRange = 2.0f;
  return m;
}

/// Where nobody disturbs anybody on the small arena.
inline constexpr glm::vec3 kFarCorner{-8.0f, 0.0f, 12.0f};

/// The small arena with one mob at `at`, the match started and the hero sent to a far corner.
struct MobWorld {
  MobSpec authored;  ///< As the arena states it.
  ArenaFixture arena;
  Mob* mob = nullptr;
  MobData* data = nullptr;

  explicit MobWorld(MobSpec mobAuthored = GuardSpec(), int rivals = 0, glm::vec3 at = {8.0f, 0.0f, -8.0f})
      : authored(mobAuthored), arena(WithMob(SmallArena(rivals), mobAuthored, at)) {
    arena.StartMatch();
    mob = GameManager::Instance().mobs.at(0).Get();
    data = mob->GetMobData();
    ArenaFixture::Place(arena.hero(), kFarCorner);
  }
  /// The mob's own position.
  [[nodiscard]] glm::vec3 At() const { return mob->transform().position(); }
  /// The hero's sword out of the way, so it cannot strike the mob.
  void DisarmHero() { arena.hero().GetSword()->gameObject().SetActive(false); }
  [[nodiscard]] std::string Id() const { return std::to_string(mob->gameObject().GetInstanceID()); }
};

}  // namespace game::test
