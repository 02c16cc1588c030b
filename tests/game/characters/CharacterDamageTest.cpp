/*
 * Applies hits to characters in a simulated arena and checks what follows: health, death,
 * experience, match outcome, the emission flash and regeneration. Every case gets a fresh
 * ArenaFixture, writes CurrentHealth directly to put a character near a threshold, then calls
 * TakeDamage or lets simulated time pass. Results are read from the character, from the
 * GameManager and UIManager singletons, from running tweens or from logged events.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/graphics/ParticleEffect.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Joystick.h"
#include "game/characters/Sword.h"
#include "game/core/GameManager.h"
#include "game/ui/UIManager.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

using test::ArenaFixture;

// Compares the address behind each list entry with this object, so an entry for another character
// never counts.
bool Registered(Character& c) {
  auto& list = GameManager::Instance().characters;
  return std::any_of(list.begin(), list.end(), [&](auto& r) { return r.Get() == &c; });
}

TEST(CharacterDamage, LethalThresholdIsZeroOrLess) {
  struct Case {
    int health, hit;
    bool lethal;
  };
  // The three rows straddle zero: 20 - 30 = -10 and 10 - 10 = 0 kill, while 11 - 10 = 1 survives.
  for (const Case& c : {Case{20, 30, true}, Case{10, 10, true}, Case{11, 10, false}}) {
    ArenaFixture arena;
    arena.StartMatch();
    Character& hero = arena.hero();
    Character& victim = *arena.rivals()[0];
    victim.GetHealthData().CurrentHealth = c.health;
    const int xpBefore = hero.LevelData().XpTotal();
    victim.TakeDamage(c.hit, &hero);
    // Health is not clamped, so the first row must end at -10 rather than 0.
    EXPECT_EQ(victim.GetHealthData().CurrentHealth, c.health - c.hit);
    EXPECT_EQ(victim.IsDead(), c.lethal) << c.health << " - " << c.hit;
    EXPECT_EQ(Registered(victim), !c.lethal);
    EXPECT_EQ(victim.GetSword()->canDamage(), !c.lethal);
    // Only the killing blow pays experience, 150 points; a hit that is survived pays nothing.
    EXPECT_EQ(hero.LevelData().XpTotal() - xpBefore, c.lethal ? 150 : 0);
    if (c.lethal) {
      // A dead character ignores further hits entirely.
      const int health = victim.GetHealthData().CurrentHealth;
      victim.TakeDamage(5, &hero);
      EXPECT_EQ(victim.GetHealthData().CurrentHealth, health);
    }
    EXPECT_EQ(arena.Events("death").size(), c.lethal ? 1u : 0u);
  }
}

TEST(CharacterDamage, KilledByTheHeroTriggersSlowMotionRivalOnRivalDoesNot) {
  ArenaFixture arena(test::SmallArena(2));
  arena.StartMatch();
  auto rivals = arena.rivals();
  rivals[1]->GetHealthData().CurrentHealth = 5;
  rivals[1]->TakeDamage(10, rivals[0]);
  // This has to be checked before the hero's kill, because a SlowMotion tween that was already
  // running would hide who started it.
  EXPECT_FALSE(arena.scene().tweens().IsTweening("SlowMotion"));
  rivals[0]->GetHealthData().CurrentHealth = 5;
  rivals[0]->TakeDamage(10, &arena.hero());
  EXPECT_TRUE(arena.scene().tweens().IsTweening("SlowMotion"));
}

TEST(CharacterDamage, LastRivalDownWinsHeroDownLoses) {
  {
    ArenaFixture arena(test::SmallArena(1));
    arena.StartMatch();
    Character& rival = *arena.rivals()[0];
    rival.GetHealthData().CurrentHealth = 1;
    rival.TakeDamage(10, &arena.hero());
    // Stops the test if there is no outcome yet, since the next line dereferences the optional.
    ASSERT_TRUE(UIManager::Instance().outcome());
    EXPECT_TRUE(UIManager::Instance().outcome()->won);
  }
  {
    ArenaFixture arena(test::SmallArena(1));
    arena.StartMatch();
    arena.hero().GetHealthData().CurrentHealth = 1;
    arena.hero().TakeDamage(10, arena.rivals()[0]);
    ASSERT_TRUE(UIManager::Instance().outcome());
    EXPECT_FALSE(UIManager::Instance().outcome()->won);
    arena.Simulate(1.0);
    EXPECT_EQ(arena.Events("outcome").size(), 1u);  // the timer or later deaths change nothing
  }
}

TEST(CharacterDamage, OneFlashPerFourTenthsOfASecond) {
  ArenaFixture arena;
  arena.StartMatch();
  Character& victim = *arena.rivals()[0];
  // The tween id contains the instance id, so each character's flash can be looked up separately.
  const std::string id = "Emission" + std::to_string(victim.gameObject().GetInstanceID());
  victim.TakeDamage(10, &arena.hero());
  EXPECT_TRUE(arena.scene().tweens().IsTweening(id));
  arena.Simulate(0.1);
  victim.TakeDamage(10, &arena.hero());  // still lowers health, but does not restart the flash
  EXPECT_EQ(victim.GetHealthData().CurrentHealth, 80);
  // The clock is now at 0.42 s, just past a 0.4 s flash begun by the first hit. Had the second hit
  // at 0.1 s restarted it, it would run until 0.5 s and still be found here.
  arena.Simulate(0.32);
  EXPECT_FALSE(arena.scene().tweens().IsTweening(id));
}

TEST(CharacterRegeneration, StartsAfterThreeQuietSecondsAndStopsWhenFull) {
  ArenaFixture arena;
  Character& c = *arena.rivals()[0];
  c.GetHealthData().CurrentHealth = 50;
  arena.Simulate(2.9);
  EXPECT_FALSE(c.isHealing());
  // Total 3.1 s; together with the check at 2.9 s this brackets the three second wait.
  arena.Simulate(0.2);
  EXPECT_TRUE(c.isHealing());
  EXPECT_TRUE(c.healVfx->isPlaying());
  const int at = c.GetHealthData().CurrentHealth;
  arena.Simulate(1.0);
  // Ten ticks of 2 points make 20, and the tolerance of 4 leaves room for two ticks falling on
  // either side of the window.
  EXPECT_NEAR(c.GetHealthData().CurrentHealth - at, 20, 4);  // 2 points every 0.1 s
  arena.Simulate(2.0);
  EXPECT_EQ(c.GetHealthData().CurrentHealth, 100);
  EXPECT_FALSE(c.isHealing());
  EXPECT_FALSE(c.healVfx->isPlaying());
}

TEST(CharacterRegeneration, AHitCutsItShortAndRestartsTheWait) {
  ArenaFixture arena;
  arena.StartMatch();
  Character& c = *arena.rivals()[0];
  c.GetHealthData().CurrentHealth = 50;
  arena.Simulate(3.2);
  ASSERT_TRUE(c.isHealing());
  c.TakeDamage(1, &arena.hero());
  EXPECT_FALSE(c.isHealing());
  arena.Simulate(2.5);
  EXPECT_FALSE(c.isHealing());
  // 3.1 s after the hit but 6.3 s after the start, so the wait is counted from the hit.
  arena.Simulate(0.6);
  EXPECT_TRUE(c.isHealing());
}

TEST(CharacterRegeneration, FullHealthNeverRegenerates) {
  ArenaFixture arena;
  arena.Simulate(5.0);
  for (Character* c : arena.rivals()) EXPECT_FALSE(c->isHealing());
  EXPECT_TRUE(arena.Events("regen").empty());
}

}  // namespace
}  // namespace game
