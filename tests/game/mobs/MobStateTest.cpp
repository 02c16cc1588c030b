/*
 * Checks how a mob decides: whom it notices, when it chases, attacks, gives up, goes home and
 * heals, and where it patrols. Many tests place the mob and the hero directly, call FindTarget and
 * then a single state method, so one decision is seen without a frame moving anything. Others step
 * the engine and watch animation, health and events. Limits are tried exactly on the edge and just
 * beside it. The attack position is the point the leash is measured from, so several tests check
 * when it is set and that it stays put.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/mobs/MobWorld.h"

namespace game {
namespace {

using test::ArenaFixture;
using test::MobWorld;

// The mob at `m`, the hero at `m + offset`, nothing stepped in between.
void Stage(MobWorld& w, glm::vec3 m, glm::vec3 offset) {
  w.mob->transform().SetPosition(m);
  w.arena.hero().transform().SetPosition(m + offset);
}

TEST(MobDetection, NoticesAtExactlyDetectionRangeNeverBeyondItOrBeyondReturnRange) {
  struct Case {
    const char* name;
    float detection, leash;
    glm::vec3 offset;
    bool noticed;
  };
  // (3, 0, 4) is exactly 5 units long and (6, 0, 8) exactly 10. (6, 0, 8.8) is about 10.65: inside
  // the detection range of 12 but past the return range of 10, so the smaller of the two ranges
  // decides.
  const Case cases[] = {
      {"exactly at detection range", 5.0f, 10.0f, {3.0f, 0.0f, 4.0f}, true},
      {"just beyond", 5.0f, 10.0f, {3.0f, 0.0f, 4.01f}, false},
      {"well inside", 5.0f, 10.0f, {1.0f, 0.0f, 1.0f}, true},
      {"detection past the leash: beyond return range", 12.0f, 10.0f, {6.0f, 0.0f, 8.8f}, false},
      {"detection past the leash: inside return range", 12.0f, 10.0f, {6.0f, 0.0f, 8.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MobSpec authored = test::GuardSpec();
    authored.detectionRange = c.detection;
    authored.returnRange = c.leash;
    MobWorld w(authored);
    // Small whole coordinates add and subtract exactly in float, so the 5-unit case really sits on
    // the limit.
    const glm::vec3 m{5.0f, 0.0f, -5.0f};
    Stage(w, m, c.offset);
    w.mob->FindTarget();
    EXPECT_EQ(w.mob->CurrentTarget() == &w.arena.hero(), c.noticed);
    EXPECT_EQ(w.mob->currentState, c.noticed ? Mob::State::Chasing : Mob::State::Idle);
    if (c.noticed) {
      EXPECT_EQ(w.mob->attackPosition(), m);  // the leash starts where it noticed
    }
  }
}

TEST(MobDetection, InactiveAndDeadCharactersAreNeverPickedTiesGoToTheRegistryOrder) {
  MobWorld w(test::GuardSpec(), 3);
  const glm::vec3 m{5.0f, 0.0f, -5.0f};
  auto rivals = w.arena.rivals();
  Character& dead = *rivals[0];
  Character& hidden = *rivals[1];
  Character& other = *rivals[2];
  // Health of 1 makes the hit of 10 lethal. The death is asserted because a living rival in that
  // place would test something else.
  dead.GetHealthData().CurrentHealth = 1;
  dead.TakeDamage(10, &w.arena.hero());
  ASSERT_TRUE(dead.IsDead());
  hidden.gameObject().SetActive(false);
  w.mob->transform().SetPosition(m);
  dead.transform().SetPosition(m + glm::vec3(1.0f, 0.0f, 0.0f));
  hidden.transform().SetPosition(m + glm::vec3(-1.0f, 0.0f, 0.0f));
  // The two that must be skipped stand 1 unit away and the two valid ones 20 away, so picking
  // anyone at all would be an error.
  w.arena.hero().transform().SetPosition(m + glm::vec3(0.0f, 0.0f, 20.0f));
  other.transform().SetPosition(m + glm::vec3(0.0f, 0.0f, -20.0f));
  w.mob->FindTarget();
  EXPECT_EQ(w.mob->CurrentTarget(), nullptr);
  EXPECT_EQ(w.mob->currentState, Mob::State::Idle);

  // The hero and a rival at the same distance: the hero comes first in the registry.
  w.arena.hero().transform().SetPosition(m + glm::vec3(0.0f, 0.0f, 3.0f));
  other.transform().SetPosition(m + glm::vec3(0.0f, 0.0f, -3.0f));
  w.mob->FindTarget();
  EXPECT_EQ(w.mob->CurrentTarget(), &w.arena.hero());
}

TEST(MobLeash, MeasuredFromWhereTheChaseBeganNotFromTheMob) {
  struct Case {
    const char* name;
    Mob::State state;    // what the mob is doing when the target is there
    float mobAt, heroAt;  // along +x from where the chase began
    Mob::State after;
  };
  // In the second case the target is 1.5 from the mob, as near as in the third, but 10.5 from the
  // start: a chasing mob checks the leash before its reach. The fourth case has the same positions
  // as the second and differs just in the state.
  const Case cases[] = {
      {"chasing, target inside the leash", Mob::State::Chasing, 6.0f, 9.9f, Mob::State::Chasing},
      {"chasing, target past the leash though near the mob", Mob::State::Chasing, 9.0f, 10.5f, Mob::State::Returning},
      {"chasing, target in reach inside the leash", Mob::State::Chasing, 8.0f, 9.5f, Mob::State::Attacking},
      {"attacking ignores the leash while the target stays in reach", Mob::State::Attacking, 9.0f, 10.5f,
       Mob::State::Attacking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MobWorld w;
    w.DisarmHero();
    const glm::vec3 start{-6.0f, 0.0f, -4.0f};
    Stage(w, start, {4.0f, 0.0f, 0.0f});
    // This first look sets the attack position at start; the moves that follow must not shift it.
    w.mob->FindTarget();
    ASSERT_EQ(w.mob->currentState, Mob::State::Chasing);
    // The hero's offset is relative to the mob, so mobAt 6 and heroAt 9.9 put them 3.9 apart.
    Stage(w, start + glm::vec3(c.mobAt, 0.0f, 0.0f), {c.heroAt - c.mobAt, 0.0f, 0.0f});
    // Set by hand, so the attacking case needs no real approach and no running attack animation.
    w.mob->currentState = c.state;
    w.mob->FindTarget();  // the target is within return range of the mob: it sticks to it
    ASSERT_EQ(w.mob->CurrentTarget(), &w.arena.hero());
    if (c.state == Mob::State::Chasing) {
      w.mob->ChasingState();
    } else {
      w.mob->AttackingState();
    }
    EXPECT_EQ(w.mob->currentState, c.after);
    EXPECT_EQ(w.mob->attackPosition(), start);
  }
}

TEST(MobReturn, LooksForNobodyAndArrivesOnlyUnderOneAndAHalfUnits) {
  struct Case {
    float distance;
    bool arrived;
  };
  for (const Case& c : {Case{1.5f, false}, Case{1.49f, true}, Case{4.0f, false}}) {
    SCOPED_TRACE(c.distance);
    MobWorld w;
    const glm::vec3 home = w.mob->spawnPosition();
    const glm::vec3 at = home + glm::vec3(c.distance, 0.0f, 0.0f);
    // The arrival limit is strict. If adding 1.5 to the home position were rounded, this case
    // would no longer sit on it, hence the exact comparison.
    if (c.distance == 1.5f) {
      ASSERT_EQ(glm::distance(at, home), 1.5f);  // exactly on the edge
    }
    // Must be set before FindTarget is called, since it is this state that makes the search pick
    // nobody.
    w.mob->currentState = Mob::State::Returning;
    Stage(w, at, {0.5f, 0.0f, 0.0f});  // the hero right beside it: a returning mob ignores it
    w.mob->FindTarget();
    EXPECT_EQ(w.mob->CurrentTarget(), nullptr);
    w.mob->ReturningState();
    EXPECT_EQ(w.mob->currentState, c.arrived ? Mob::State::Idle : Mob::State::Returning);
    // A returning step that has not arrived starts the healing; one that arrives leaves it off.
    EXPECT_EQ(w.mob->isHealing(), !c.arrived);
    if (c.arrived) {
      // Arriving moves the leash point back to the spawn point, ready for the next chase.
      EXPECT_EQ(w.mob->attackPosition(), home);
    }
  }
}

TEST(MobReturn, HealsFifteenPerTickOnTheWayHomeAndStopsAtFull) {
  MobWorld w;
  HealthData& health = w.mob->GetHealthData();
  health.CurrentHealth = 5;
  w.mob->agent()->Warp(w.mob->spawnPosition() + glm::vec3(-8.0f, 0.0f, 0.0f));
  w.mob->currentState = Mob::State::Returning;
  w.arena.Simulate(0.05);
  EXPECT_EQ(health.CurrentHealth, 5);  // the first tick comes 0.1 s in
  // 0.15 s in, one tick has come: 5 + 15 = 20. At 0.27 s there have been two, giving 35.
  w.arena.Simulate(0.1);
  EXPECT_EQ(health.CurrentHealth, 20);
  w.arena.Simulate(0.12);
  EXPECT_EQ(health.CurrentHealth, 35);
  EXPECT_TRUE(w.arena.RunUntil([&] { return w.mob->currentState == Mob::State::Idle; }, 6.0));
  // Steps of 15 from 5 need not land on the maximum, so the last one has to be cut short there.
  EXPECT_EQ(health.CurrentHealth, health.MaxHealth);
  EXPECT_LT(glm::distance(w.At(), w.mob->spawnPosition()), 1.5f);
  EXPECT_FALSE(w.mob->isHealing());
}

TEST(MobPatrol, PointIsReplacedOnlyOnceTheMobIsCloserThanHalfAUnit) {
  MobSpec authored = test::GuardSpec();
  authored.patrolRange = 4.0f;
  MobWorld w(authored);
  w.mob->PatrolState();
  ASSERT_TRUE(w.mob->hasPatrolTarget());
  const glm::vec3 first = w.mob->patrolTarget();
  // Compared on the ground plane, so a height difference does not count; the 2 added to the range
  // of 4 is slack.
  EXPECT_LE(glm::distance(glm::vec2(first.x, first.z), glm::vec2(w.mob->spawnPosition().x, w.mob->spawnPosition().z)),
            4.0f + 2.0f);
  w.mob->transform().SetPosition(first + glm::vec3(0.5f, 0.0f, 0.0f));
  // Guards the next check: the point is kept at exactly 0.5 and replaced at 0.49, which means
  // nothing if rounding has moved the mob off the edge.
  ASSERT_EQ(glm::distance(w.At(), first), 0.5f);
  w.mob->PatrolState();
  EXPECT_EQ(w.mob->patrolTarget(), first);
  w.mob->transform().SetPosition(first + glm::vec3(0.49f, 0.0f, 0.0f));
  w.mob->PatrolState();
  EXPECT_NE(w.mob->patrolTarget(), first);

  // Left to itself it walks from point to point, playing "Move", and stays inside its area.
  const glm::vec3 home = w.mob->spawnPosition();
  w.mob->agent()->Warp(home);
  float farthest = 0.0f;
  // Stepped frame by frame so that the farthest point along the way is caught, not just where the
  // walk ends.
  for (int i = 0; i < 240; ++i) {
    w.arena.engine().StepFrames(1);
    farthest = std::max(farthest, glm::distance(w.At(), home));
  }
  EXPECT_GT(farthest, 0.5f);
  EXPECT_LE(farthest, 4.0f + 2.0f);
  EXPECT_TRUE(w.mob->animator()->GetCurrentAnimatorStateInfo(0).IsName("Move"));
}

TEST(MobPatrol, WithoutPatrolRangeTheMobStandsIdle) {
  MobWorld w;
  const glm::vec3 before = w.At();
  w.arena.Simulate(1.0);
  EXPECT_LT(glm::distance(w.At(), before), 0.01f);
  EXPECT_FALSE(w.mob->hasPatrolTarget());
  EXPECT_TRUE(w.mob->animator()->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

// Gives the angle in degrees between the mob's forward direction and the hero, ignoring height.
// The two must not share the same x and z, because a zero vector cannot be normalized.
float AngleToHero(MobWorld& w) {
  glm::vec3 to = w.arena.hero().transform().position() - w.At();
  to.y = 0.0f;
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns NaN,
  // so it is clamped first.
  return glm::degrees(std::acos(glm::clamp(glm::dot(glm::normalize(to), w.mob->transform().forward()), -1.0f, 1.0f)));
}

TEST(MobAttack, KeepsTurningTowardsATargetOutOfReachUntilTheAttackEnds) {
  MobSpec authored = test::GuardSpec();
  // A reach of 4 takes in the hero at 3 units, where the attack begins, and leaves out the later
  // spot 6 units to the side.
  authored.attackRange = 4.0f;
  authored.detectionRange = 6.0f;
  MobWorld w(authored);
  w.DisarmHero();
  ArenaFixture::Place(w.arena.hero(), w.At() + glm::vec3(0.0f, 0.0f, -3.0f));
  engine::Animator& anim = *w.mob->animator();
  ASSERT_TRUE(w.arena.RunUntil([&] { return anim.GetCurrentAnimatorStateInfo(0).IsName("Attack"); }, 1.0));
  ASSERT_EQ(w.mob->currentState, Mob::State::Attacking);
  // Out of reach, off to the side.
  ArenaFixture::Place(w.arena.hero(), w.At() + glm::vec3(6.0f, 0.0f, 0.0f));
  float angle = AngleToHero(w);
  // Without a large angle to begin with, the shrinking checked below would prove little.
  ASSERT_GT(angle, 45.0f);
  int framesTurning = 0;
  while (anim.GetCurrentAnimatorStateInfo(0).IsName("Attack") && anim.GetCurrentAnimatorStateInfo(0).normalizedTime < 1.0f) {
    EXPECT_EQ(w.mob->currentState, Mob::State::Attacking);
    w.arena.engine().StepFrames(1);
    const float now = AngleToHero(w);
    EXPECT_LE(now, angle + 0.05f);  // acos jitters by hundredths of a degree once aligned
    angle = now;
    // Keeps an attack that never ends from hanging the run: the test fails at the 120th frame.
    ASSERT_LT(++framesTurning, 120);
  }
  EXPECT_GT(framesTurning, 10);
  EXPECT_LT(angle, 2.0f);
  w.arena.engine().StepFrames(1);  // the attack over, the target out of reach: back to the chase
  EXPECT_EQ(w.mob->currentState, Mob::State::Chasing);
}

TEST(MobAttack, MeleeBlowLandsEvenAfterTheTargetSteppedAway) {
  MobWorld w;
  w.DisarmHero();
  Character& hero = w.arena.hero();
  ArenaFixture::Place(hero, w.At() + glm::vec3(0.0f, 0.0f, -1.6f));
  engine::Animator& anim = *w.mob->animator();
  ASSERT_TRUE(w.arena.RunUntil([&] { return anim.GetCurrentAnimatorStateInfo(0).IsName("Attack"); }, 1.0));
  // The hero has to be moved before the blow falls, so the attack must still be early in its
  // animation.
  ASSERT_LT(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f);
  ArenaFixture::Place(hero, w.At() + glm::vec3(0.0f, 0.0f, -5.0f));  // well out of reach
  ASSERT_TRUE(w.arena.RunUntil([&] { return hero.GetHealthData().CurrentHealth < 100; }, 1.0));
  // The wait stops at the first loss of health, so this is a single blow of 5.
  EXPECT_EQ(hero.GetHealthData().CurrentHealth, 95);
  // The hero is still out of reach when hurt, so reach decides whether an attack starts, not
  // whether its blow lands.
  EXPECT_GT(glm::distance(hero.transform().position(), w.At()), w.data->attackRange);
  auto hits = w.arena.Events("hit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(hits[0])["source"], "melee");
}

TEST(MobAttack, StrikesAboutOnceASecondWhileTheTargetStaysInReach) {
  MobWorld w;
  w.DisarmHero();
  Character& hero = w.arena.hero();
  ArenaFixture::Place(hero, w.At() + glm::vec3(0.0f, 0.0f, -1.6f));
  w.arena.Simulate(4.2);
  const auto hits = w.arena.Events("hit").size();
  // At about one blow a second, 4.2 s has room for three or four, depending on how soon the first
  // one falls.
  EXPECT_GE(hits, 3u);
  EXPECT_LE(hits, 4u);
}

TEST(MobGroupLook, EveryMemberShowsTheSameOneOfEightLooks) {
  MobSpec authored = test::GuardSpec();
  ArenaData arena = test::SmallArena(0);
  MobGroupSpec group;
  group.center = {8.0f, 0.0f, -8.0f};
  group.radius = 3.0f;
  group.mobs.assign(4, authored);
  arena.mobGroups.push_back(group);
  ArenaFixture fixture(arena);
  fixture.StartMatch();
  auto& mobs = GameManager::Instance().mobs;
  ASSERT_EQ(mobs.size(), 4u);
  // Which look is chosen is left open; the first mob's serves as the reference for the rest.
  const int look = mobs[0]->visualId;
  EXPECT_GE(look, 0);
  EXPECT_LT(look, 8);
  for (auto& ref : mobs) {
    Mob& m = *ref;
    EXPECT_EQ(m.visualId, look);
    engine::Transform& looks = *m.transform().GetChild(0);
    ASSERT_EQ(looks.childCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(looks.GetChild(i)->gameObject().activeSelf(), i == look);
    // The animator has to be the one inside the active look, since one from a hidden look would
    // play without being seen.
    EXPECT_EQ(m.animator(), looks.GetChild(look)->gameObject().GetComponentInChildren<engine::Animator>());
  }
}

}  // namespace
}  // namespace game
