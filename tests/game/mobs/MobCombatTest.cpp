/*
 * Drives one mob through hits, death, respawn, knockback and projectile shots, and checks each
 * outcome both on the objects and in the events the arena has recorded. MobWorld supplies a
 * started match with a single mob and the hero far away; ShotWorld builds on it with a ranged mob
 * that is frozen just before it fires. The tests call TakeDamage, FindTarget and AttackEvent
 * directly, then step the engine by frames or real seconds to see what follows. Set-up order
 * matters throughout: health, time scale and target have to be in place before the blow or shot
 * that depends on them.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Joystick.h"
#include "game/mobs/MobWorld.h"
#include "game/mobs/Projectile.h"
#include "game/ui/MobUi.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using test::ArenaFixture;
using test::MobWorld;

// Parses the newest recorded event of one kind. Without any such event it yields a null json
// value, so back() is not called on an empty list.
nlohmann::json Last(ArenaFixture& arena, std::string_view ev) {
  auto lines = arena.Events(ev);
  return lines.empty() ? nlohmann::json() : nlohmann::json::parse(lines.back());
}

TEST(MobHit, LethalAtZeroOrBelowPaysTheRewardOnceAndLaterHitsAreIgnored) {
  struct Case {
    int health, hit;
    bool lethal;
  };
  // The three cases sit around zero: 30 - 30 = 0 kills, 30 - 45 = -15 kills, and 30 - 29 = 1
  // survives.
  for (const Case& c : {Case{30, 30, true}, Case{30, 45, true}, Case{30, 29, false}}) {
    SCOPED_TRACE(std::to_string(c.health) + " - " + std::to_string(c.hit));
    MobWorld w;
    Character& hero = w.arena.hero();
    w.mob->GetHealthData().CurrentHealth = c.health;
    const int xpBefore = hero.LevelData().XpTotal();
    w.mob->TakeDamage(c.hit, &hero);
    // Health is not clamped at zero: the 45-point hit leaves -15, and the exact difference is
    // expected.
    EXPECT_EQ(w.mob->GetHealthData().CurrentHealth, c.health - c.hit);
    EXPECT_EQ(w.mob->IsDead(), c.lethal);
    // The 60 is the xpReward of GuardSpec. It is compared as a difference, so XP the hero already
    // had does not matter.
    EXPECT_EQ(hero.LevelData().XpTotal() - xpBefore, c.lethal ? 60 : 0);
    EXPECT_EQ(w.mob->col->enabled(), !c.lethal);
    EXPECT_EQ(w.arena.Events("mob_died").size(), c.lethal ? 1u : 0u);
    EXPECT_EQ(w.arena.Events("knockback").size(), c.lethal ? 0u : 1u);  // the dying are not pushed
    const auto hit = Last(w.arena, "hit");
    EXPECT_EQ(hit["source"], "sword");
    EXPECT_EQ(hit["lethal"], c.lethal);
    if (!c.lethal) continue;
    EXPECT_EQ(Last(w.arena, "mob_died")["reward"], 60);
    EXPECT_EQ(Last(w.arena, "mob_died")["killer"]["kind"], "hero");
    EXPECT_FALSE(w.mob->mobUi()->activeSelf());
    EXPECT_TRUE(w.mob->animator()->GetCurrentAnimatorStateInfo(0).IsName("Die"));
    // A dead mob ignores hits entirely: no health change, no event, no second reward.
    const int health = w.mob->GetHealthData().CurrentHealth;
    w.mob->TakeDamage(10, &hero);
    EXPECT_EQ(w.mob->GetHealthData().CurrentHealth, health);
    EXPECT_EQ(hero.LevelData().XpTotal() - xpBefore, 60);
    EXPECT_EQ(w.arena.Events("hit").size(), 1u);
    EXPECT_EQ(w.arena.Events("mob_died").size(), 1u);
  }
}

TEST(MobHit, SeveralHitsWithinFourTenthsOfASecondFlashOnce) {
  MobWorld w;
  // Far above the 20 points dealt here, so neither hit kills the mob and cuts the flash short by
  // way of its death.
  w.mob->GetHealthData().CurrentHealth = 1000;
  // The tween's id carries the mob's instance id, so the question concerns this mob's flash alone.
  const std::string id = "Emission" + w.Id();
  engine::TweenManager& tweens = w.arena.scene().tweens();
  w.mob->TakeDamage(10, &w.arena.hero());
  EXPECT_TRUE(tweens.IsTweening(id));
  w.arena.Simulate(0.1);
  const glm::vec4 glow = w.mob->bodyRenderer()->propertyBlock().GetColor("_Emission");
  EXPECT_GT(glow.r, 0.0f);
  w.mob->TakeDamage(10, &w.arena.hero());
  // The flash began 0.1 + 0.32 = 0.42 s ago and has run out, while the second hit is only 0.32 s
  // old. A flash restarted by that hit would still be tweening here.
  w.arena.Simulate(0.32);
  EXPECT_FALSE(tweens.IsTweening(id));  // not restarted by the second hit
  // Exact equality is intended: the flash has to end on black itself, leaving no faint glow
  // behind.
  EXPECT_EQ(w.mob->bodyRenderer()->propertyBlock().GetColor("_Emission"), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(w.mob->GetHealthData().CurrentHealth, 980);
}

TEST(MobKnockback, SpeedIsTenOverTheLevelAndNoneForAMobThatCannotWalk) {
  struct Case {
    int level;
    float speed;
    bool pushed;
    float expectedSpeed;
  };
  // Ten over the level gives 10, 5 and 2. The last case repeats level 2 with walking speed 0, so
  // the missing push can only come from the speed.
  for (const Case& c : {Case{1, 3.0f, true, 10.0f}, Case{2, 3.0f, true, 5.0f}, Case{5, 3.0f, true, 2.0f},
                        Case{2, 0.0f, false, 0.0f}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " speed " + std::to_string(c.speed));
    MobSpec authored = test::GuardSpec();
    authored.level = c.level;
    authored.speed = c.speed;
    // The dying are not pushed, so the mob needs enough health to survive both hits of 10.
    authored.health = 1000;
    MobWorld w(authored);
    Character& hero = w.arena.hero();
    const glm::vec3 before = w.At();
    w.mob->TakeDamage(10, &hero);
    EXPECT_EQ(w.mob->isForcedDirection(), c.pushed);
    w.arena.Simulate(0.05);
    // The count of one event below shows that this hit starts no push of its own, and the stop by
    // 0.15 s shows that it adds no time to the first.
    w.mob->TakeDamage(10, &hero);  // during the push: neither restarted nor extended
    const auto pushes = w.arena.Events("knockback");
    ASSERT_EQ(pushes.size(), c.pushed ? 1u : 0u);
    w.arena.Simulate(0.1);
    EXPECT_FALSE(w.mob->isForcedDirection());  // over in about half of the quarter second
    const glm::vec3 moved = w.At() - before;
    if (!c.pushed) {
      // A mob with speed 0 has to stay put, within a millimetre.
      EXPECT_LT(glm::length(moved), 1e-3f);
      continue;
    }
    const auto push = nlohmann::json::parse(pushes[0]);
    EXPECT_FLOAT_EQ(push["speed"].get<float>(), c.expectedSpeed);
    EXPECT_FALSE(push["hitter"].get<bool>());
    // Away from the hero, about speed × 0.07 s (it slows linearly to rest).
    const glm::vec3 away = glm::normalize(before - hero.transform().position());
    EXPECT_GT(glm::dot(moved, away), 0.0f);
    // At level 1 this allows 0.71 m give or take 0.2 m, at level 5 about 0.14 m give or take 0.04
    // m. The tolerance scales with the speed, so slow pushes are held to the same relative
    // accuracy.
    EXPECT_NEAR(glm::length(moved), c.expectedSpeed * 0.071f, c.expectedSpeed * 0.02f);
  }
}

TEST(MobKnockback, StatesPauseWhileThePushRunsButTheSearchGoesOn) {
  MobWorld w;
  w.DisarmHero();
  w.mob->GetHealthData().CurrentHealth = 1000;
  w.mob->TakeDamage(10, &w.arena.hero());
  // Three metres is inside the detection range of 5 but outside the attack range of 2, so a mob
  // free to act would have to walk. The hero is moved only after the hit, which is therefore dealt
  // from the far corner.
  ArenaFixture::Place(w.arena.hero(), w.At() + glm::vec3(0.0f, 0.0f, -3.0f));
  // A single frame is enough for the search to run, yet far too short for the push to end.
  w.arena.engine().StepFrames(1);
  EXPECT_EQ(w.mob->CurrentTarget(), &w.arena.hero());  // noticed...
  EXPECT_FALSE(w.mob->animator()->GetCurrentAnimatorStateInfo(0).IsName("Move"));  // ...but not chased yet
  w.arena.Simulate(0.2);
  // Either state proves that the mob acts again. Which one it is depends on how much of the gap
  // the push and the walk have closed by now.
  EXPECT_TRUE(w.mob->animator()->GetCurrentAnimatorStateInfo(0).IsName("Move") ||
              w.mob->animator()->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
}

TEST(MobRespawn, AfterItsRespawnWaitAtHomeWithFullHealthModelGoneAfterOneAndAHalfRealSeconds) {
  MobWorld w;
  const double wait = w.authored.respawnSeconds;  // game seconds
  Character& hero = w.arena.hero();
  engine::Time& clock = w.arena.engine().time();
  const glm::vec3 home = w.mob->spawnPosition();
  // About 3.6 m off, so that standing at home later can only be the respawn's doing.
  w.mob->agent()->Warp(home + glm::vec3(-3.0f, 0.0f, 2.0f));  // killed away from home
  w.arena.engine().StepFrames(1);
  // Set before the kill, so that both the model's delay and the respawn wait run under slow motion
  // from their start.
  clock.SetTimeScale(0.5f);  // slow motion throughout
  w.mob->TakeDamage(100, &hero);
  ASSERT_TRUE(w.mob->IsDead());
  engine::GameObject& model = w.mob->transform().GetChild(0)->GetChild(w.mob->visualId)->gameObject();
  w.arena.Simulate(1.4);  // real seconds
  EXPECT_TRUE(model.activeSelf());
  EXPECT_TRUE(w.mob->areaSprite->activeSelf());
  // Now 1.55 real seconds after death, but only 0.775 game seconds. A delay counted in game time
  // would still show the model.
  w.arena.Simulate(0.15);
  EXPECT_FALSE(model.activeSelf());
  EXPECT_FALSE(w.mob->areaSprite->activeSelf());
  // The wait in game time at half speed is twice as long in real time.
  w.arena.Simulate(2.0 * wait - 1.4 - 0.15 - 0.15);
  // In all 2 × wait - 0.15 real seconds have passed, which leaves the mob 0.075 game seconds short
  // of its respawn.
  EXPECT_TRUE(w.mob->IsDead());
  EXPECT_TRUE(w.arena.Events("mob_respawned").empty());
  // Takes the total to 2 × wait + 0.15 real seconds, just past the respawn.
  w.arena.Simulate(0.3);
  ASSERT_FALSE(w.mob->IsDead());
  EXPECT_EQ(w.mob->GetHealthData().CurrentHealth, w.mob->GetHealthData().MaxHealth);
  EXPECT_LT(glm::distance(w.At(), home), 0.05f);
  EXPECT_EQ(w.mob->currentState, Mob::State::Idle);
  EXPECT_EQ(w.mob->LevelData().Level(), 1);
  EXPECT_TRUE(model.activeSelf());
  EXPECT_TRUE(w.mob->areaSprite->activeSelf());
  EXPECT_TRUE(w.mob->col->enabled());
  EXPECT_TRUE(w.mob->mobUi()->activeSelf());
  EXPECT_EQ(w.mob->respawnVfx->playCount(), 1);
  const auto back = Last(w.arena, "mob_respawned");
  EXPECT_NEAR(back["pos"][0].get<float>(), home.x, 0.01f);
  EXPECT_NEAR(back["pos"][2].get<float>(), home.z, 0.01f);
  // And it can be hit and killed again.
  w.mob->TakeDamage(10, &hero);
  EXPECT_EQ(w.mob->GetHealthData().CurrentHealth, w.mob->GetHealthData().MaxHealth - 10);
}

// A ranged mob that has picked its target and is then frozen, so that only the shot moves.
struct ShotWorld {
  MobWorld w;
  Projectile* shot = nullptr;
  explicit ShotWorld(int rivals = 0) : w(Ranged(), rivals) {
    w.DisarmHero();
  }
  static MobSpec Ranged() {
    MobSpec authored = test::GuardSpec();
    authored.attackType = "projectile";
    authored.damage = 7;
    // FireAt puts the target 6 m away, so both ranges have to exceed that: 8 to notice it and 7 to
    // attack it.
    authored.detectionRange = 8.0f;
    authored.attackRange = 7.0f;
    return authored;
  }
  // Lets the mob pick `target` and fire once at it.
  void FireAt(Character& target) {
    ArenaFixture::Place(target, w.At() + glm::vec3(-6.0f, 0.0f, 0.0f));
    // Called directly, so the target is picked without a frame in which the mob could also move or
    // attack.
    w.mob->FindTarget();
    ASSERT_EQ(w.mob->CurrentTarget(), &target);
    w.mob->SetEnabled(false);  // no state steps, no further attacks
    // With the mob already disabled, this call is the only source of a shot, which is why exactly
    // one is expected below.
    w.data->AttackEvent();
    auto shots = w.arena.scene().FindObjectsOfType<Projectile>();
    ASSERT_EQ(shots.size(), 1u);
    shot = shots[0];
  }
};

TEST(MobProjectile, LaunchedFromTheMuzzleWithTheMobsDamage) {
  ShotWorld s;
  s.FireAt(s.w.arena.hero());
  EXPECT_EQ(s.shot->target(), &s.w.arena.hero());
  EXPECT_EQ(s.shot->damage(), 7);
  // No frame has run since the launch, so the shot has not moved and the positions can be compared
  // exactly.
  EXPECT_EQ(s.shot->transform().position(), s.w.data->projectileSpawnTransform->position());
  EXPECT_EQ(Last(s.w.arena, "projectile")["state"], "launched");
}

TEST(MobProjectile, FollowsARunnerAndHitsOnceItCatchesUp) {
  ShotWorld s;
  Character& hero = s.w.arena.hero();
  s.FireAt(hero);
  // The shot is destroyed when it lands. The Ref then turns false, where the plain pointer in
  // ShotWorld would dangle.
  engine::Ref<Projectile> shot(s.shot);
  shot->speed = 4.0f;  // slow enough that a runner at full speed stays ahead of it
  engine::Joystick& stick = *UIManager::Instance().joystick;
  stick.SetInput({-1.0f, 0.0f});  // away from the mob
  const glm::vec3 launchedAt = shot->transform().position();
  s.w.arena.Simulate(1.0);
  ASSERT_TRUE(shot);
  const glm::vec3 runner = hero.transform().position();
  const glm::vec3 at = shot->transform().position();
  EXPECT_LT(at.x, launchedAt.x - 5.0f);  // it went after the runner...
  EXPECT_LT(glm::distance(at, runner), 2.0f);  // ...and trails just behind it
  // The hero started 6 m from the mob, so this asks for roughly another 4 m of running and shows
  // that the chase had a moving target.
  EXPECT_LT(runner.x, launchedAt.x - 6.0f - 4.0f);
  EXPECT_EQ(hero.GetHealthData().CurrentHealth, 100);
  stick.Release();
  ASSERT_TRUE(s.w.arena.RunUntil([&] { return !shot; }, 1.0));
  // One hit of the mob's 7 damage: 100 - 7 = 93. A second hit would give 86.
  EXPECT_EQ(hero.GetHealthData().CurrentHealth, 93);
  EXPECT_EQ(Last(s.w.arena, "projectile")["state"], "hit");
  EXPECT_EQ(Last(s.w.arena, "hit")["source"], "projectile");
}

TEST(MobProjectile, ATargetThatDiesIsStillReachedAndIgnoresTheDamageOneThatVanishesIsLost) {
  struct Case {
    bool destroy;
    const char* state;
  };
  for (const Case& c : {Case{false, "hit"}, Case{true, "lost"}}) {
    SCOPED_TRACE(c.state);
    ShotWorld s(2);
    Character& rival = *s.w.arena.rivals()[0];
    s.FireAt(rival);
    engine::Ref<Projectile> shot(s.shot);
    // Taken while the shot still exists, because the burst is reached through it and has to be
    // followed after the shot is gone.
    engine::Ref<engine::GameObject> burst = shot->explosionVfx;
    s.w.arena.engine().StepFrames(3);
    ASSERT_TRUE(shot);
    if (c.destroy) {
      s.w.arena.scene().Destroy(rival.gameObject());
    } else {
      // One point of health makes the following 10 damage lethal while the shot is still in the
      // air.
      rival.GetHealthData().CurrentHealth = 1;
      rival.TakeDamage(10, &s.w.arena.hero());
      ASSERT_TRUE(rival.IsDead());
    }
    // Counted after the killing blow, so that an event from that blow is not mistaken for one from
    // the shot.
    const int hitsBefore = static_cast<int>(s.w.arena.Events("hit").size());
    ASSERT_TRUE(s.w.arena.RunUntil([&] { return !shot; }, 2.0));
    // This is the state of the "projectile" event. Even when it reads "hit", no separate "hit"
    // event may follow, since that one stands for damage dealt.
    EXPECT_EQ(Last(s.w.arena, "projectile")["state"], c.state);
    EXPECT_EQ(static_cast<int>(s.w.arena.Events("hit").size()), hitsBefore);  // no damage applied
    // The burst stays behind on its own, then removes itself a second (of game time) later.
    ASSERT_TRUE(burst);
    EXPECT_TRUE(burst->activeSelf());
    EXPECT_EQ(burst->transform().parent(), nullptr);
    const double endedAt = s.w.arena.engine().time().time();
    ASSERT_TRUE(s.w.arena.RunUntil([&] { return !burst; }, 3.0));
    EXPECT_NEAR(s.w.arena.engine().time().time() - endedAt, 1.0, 0.05);
  }
}

TEST(MobAfterTheMatch, BlowsAndShotsStillUnderwayLandNothingOnceTheMatchIsOver) {
  struct Case {
    bool ranged;
  };
  for (const Case& c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.ranged ? "shot" : "blow");
    ShotWorld s;
    Character& hero = s.w.arena.hero();
    // ShotWorld authors a ranged mob; the melee case switches the type on the live data instead of
    // building another world.
    s.w.data->AttackType = c.ranged ? Mob::AttackType::Projectile : Mob::AttackType::Melee;
    if (c.ranged) {
      s.FireAt(hero);
    } else {
      ArenaFixture::Place(hero, s.w.At() + glm::vec3(0.0f, 0.0f, -1.6f));
      s.w.mob->FindTarget();
      ASSERT_EQ(s.w.mob->CurrentTarget(), &hero);
    }
    // The match ends with the target already chosen and, in the ranged case, the shot already
    // flying. The blow is struck only afterwards, so both attacks meet a finished match halfway
    // through.
    UIManager::Instance().Lose(OutcomeReason::Timer);
    if (!c.ranged) s.w.data->AttackEvent();
    s.w.arena.Simulate(1.5);
    // Also rules out a shot that merely hangs in the air: it has to be gone within the 1.5 s.
    EXPECT_TRUE(s.w.arena.scene().FindObjectsOfType<Projectile>().empty());
    EXPECT_EQ(hero.GetHealthData().CurrentHealth, 100);
    EXPECT_TRUE(s.w.arena.Events("hit").empty());
  }
}

}  // namespace
}  // namespace game
