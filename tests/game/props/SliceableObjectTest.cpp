/*
 * Checks a breakable prop through its whole cycle: hit, broken piece flying off, wait, and return
 * to the recorded pose, along with the wobble, glow and XP that go with it. PropWorld starts a
 * match with one crate and keeps the hero and the sword out of the way, so damage comes only from
 * the tests' own TakeDamage calls. Time is then stepped to just before and just after each
 * deadline, which pins the deadline down from both sides. The expected waits are read from the
 * authored spec, not written out as numbers.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "game/characters/Sword.h"
#include "game/core/GameManager.h"
#include "game/props/SliceableObject.h"
#include "game/support/ArenaFixture.h"
#include "game/ui/DamageUi.h"
#include "game/ui/SliceableUi.h"

namespace game {
namespace {

using test::ArenaFixture;

// The defaults suit one break by a hit of 20 or more; tests that need many hits raise the health
// to 1000 instead.
PropSpec Crate(int health = 20, int reward = 20) {
  PropSpec p;
  p.kind = "crate";
  p.variant = 1;
  p.position = {9.0f, 0.0f, -3.0f};
  p.yaw = 30.0f;
  p.health = health;
  p.xpReward = reward;
  return p;
}

// The small arena with one crate; the hero (whose sword is put away) far from it.
struct PropWorld {
  PropSpec authored;  ///< As the arena states it.
  ArenaFixture arena;
  SliceableObject* prop = nullptr;
  explicit PropWorld(PropSpec propAuthored = Crate())
      : authored(propAuthored), arena(test::WithProp(test::SmallArena(0), propAuthored)) {
    prop = GameManager::Instance().sliceableObjects.at(0).Get();
    arena.StartMatch();
    ArenaFixture::Place(hero(), {-8.0f, 0.0f, 12.0f});
    // Only the object is switched off. The hero still counts as the one who breaks the prop, and
    // the sword's transform can still be moved.
    hero().GetSword()->gameObject().SetActive(false);
  }
  Character& hero() { return arena.hero(); }
  int Xp() { return hero().LevelData().XpTotal(); }
  // Takes the last number found as the latest one. With none on screen the result is empty and
  // matches no damage value.
  std::string LastDamageNumber() {
    auto numbers = arena.scene().FindObjectsOfType<DamageUi>();
    return numbers.empty() ? std::string() : numbers.back()->damageText->text;
  }
};

TEST(PropBreak, BreaksAtZeroOrBelowKnocksThePieceOffAndPaysTheBreaker) {
  struct Case {
    int hit;
    bool broken;
  };
  // From 20 health, 25 leaves -5 and 20 leaves 0, both broken, while 19 leaves 1 and the crate
  // stands.
  for (const Case& c : {Case{25, true}, Case{20, true}, Case{19, false}}) {
    SCOPED_TRACE(c.hit);
    test::LogCapture log;
    PropWorld w;
    engine::GameObject* piece = w.prop->piece();
    ASSERT_NE(piece, nullptr);
    const int xp = w.Xp();
    w.prop->TakeDamage(c.hit, &w.hero());
    EXPECT_EQ(w.prop->GetHealthData().CurrentHealth, 20 - c.hit);
    EXPECT_EQ(w.LastDamageNumber(), std::to_string(c.hit));
    EXPECT_EQ(w.prop->IsSliced(), c.broken);
    // The slash effect answers each counted hit, the slice effect only the one that breaks the
    // prop.
    EXPECT_EQ(w.prop->slashVfx->playCount(), 1);
    EXPECT_EQ(w.prop->sliceVfx->playCount(), c.broken ? 1 : 0);
    EXPECT_EQ(piece->transform().parent() == nullptr, c.broken);
    EXPECT_EQ(piece->layer(), engine::Layers::NameToLayer(c.broken ? "Sliced" : "Damageable"));
    EXPECT_EQ(piece->GetComponent<engine::Rigidbody>() != nullptr, c.broken);
    EXPECT_EQ(w.Xp() - xp, c.broken ? 20 : 0);
    EXPECT_EQ(log.Count("Objeyi kıran Hero 20 XP kazandı!"), c.broken ? 1 : 0);
    EXPECT_EQ(w.arena.Events("prop_broken").size(), c.broken ? 1u : 0u);
  }
}

TEST(PropBreak, HitsWhileSlicedChangeNothing) {
  PropWorld w;
  w.prop->TakeDamage(30, &w.hero());
  ASSERT_TRUE(w.prop->IsSliced());
  int raised = 0;
  // Subscribed after the breaking hit, so the counter sees only the hits that should be ignored.
  w.prop->OnTakeDamage().Subscribe([&] { ++raised; });
  const auto numbers = w.arena.scene().FindObjectsOfType<DamageUi>().size();
  const int xp = w.Xp();
  // The loop below runs for four seconds. With a shorter wait the prop would respawn midway and
  // rightly take damage again.
  ASSERT_GT(w.authored.respawnSeconds, 4.0f);
  for (int second = 0; second < 4; ++second) {  // within the wait before the respawn
    w.prop->TakeDamage(30, &w.hero());
    w.arena.Simulate(1.0);
  }
  // Still 20 - 30 = -10 from the first hit; four more counted hits would have brought it to -130.
  EXPECT_EQ(w.prop->GetHealthData().CurrentHealth, -10);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(w.arena.Events("hit").size(), 1u);
  EXPECT_EQ(w.Xp(), xp);
  EXPECT_EQ(w.prop->slashVfx->playCount(), 1);
  // At most as many, not equal: the number from the first hit may have disappeared meanwhile.
  EXPECT_LE(w.arena.scene().FindObjectsOfType<DamageUi>().size(), numbers);
}

TEST(PropRespawn, AfterItsRespawnWaitThePieceIsBackAtItsRecordedPoseAndTheBarShows) {
  PropWorld w;
  const double wait = w.authored.respawnSeconds;
  engine::GameObject& piece = *w.prop->piece();
  // Read before the break, since the local pose means something else once the piece has no parent.
  const glm::vec3 localPosition = piece.transform().localPosition();
  const glm::vec3 localEuler = piece.transform().localEulerAngles();
  EXPECT_EQ(w.prop->pieceLocalPosition(), localPosition);
  EXPECT_EQ(w.prop->pieceLocalRotation(), localEuler);
  w.prop->TakeDamage(30, &w.hero());
  w.arena.Simulate(1.0);
  EXPECT_GT(glm::distance(piece.transform().position(), w.prop->transform().position()), 0.3f);  // flew off
  EXPECT_FALSE(w.prop->bar()->activeSelf());  // hidden once the red fill ran out
  // Brings the total to wait - 0.1 s, still broken; the next 0.2 s go to wait + 0.1 s, when it has
  // to be whole.
  w.arena.Simulate(wait - 1.1);
  EXPECT_TRUE(w.prop->IsSliced());
  w.arena.Simulate(0.2);
  ASSERT_FALSE(w.prop->IsSliced());
  EXPECT_EQ(piece.transform().parent(), &w.prop->transform());
  // The piece has to return as the first child, because GetChild(0) is expected to find it there
  // again.
  EXPECT_EQ(piece.transform().GetSiblingIndex(), 0);
  EXPECT_EQ(w.prop->transform().GetChild(0), &piece.transform());
  const glm::vec3 p = piece.transform().localPosition();
  const glm::vec3 e = piece.transform().localEulerAngles();
  // Compared with a small tolerance, as detaching and attaching again may cost some float
  // precision.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(p[i], localPosition[i], 1e-4f);
    EXPECT_NEAR(e[i], localEuler[i], 1e-3f);
  }
  EXPECT_EQ(piece.layer(), engine::Layers::NameToLayer("Damageable"));
  EXPECT_EQ(piece.GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_EQ(w.prop->GetHealthData().CurrentHealth, 20);
  EXPECT_EQ(w.prop->respawnVfx->playCount(), 1);
  EXPECT_TRUE(w.prop->bar()->activeSelf());
  EXPECT_EQ(w.prop->bar()->GetComponent<SliceableUi>()->healthText->text, "20/20");
  EXPECT_EQ(w.arena.Events("prop_respawned").size(), 1u);
  // Whole again: the next hit counts.
  w.prop->TakeDamage(5, &w.hero());
  EXPECT_EQ(w.prop->GetHealthData().CurrentHealth, 15);
}

TEST(PropRespawn, TheRewardIsPaidAtEveryBreak) {
  test::LogCapture log;
  PropWorld w(Crate(10, 35));
  const int xp = w.Xp();
  for (int round = 0; round < 3; ++round) {
    // Exactly the crate's 10 health, so each round breaks it in one hit, and only if the respawn
    // restored it in full.
    w.prop->TakeDamage(10, &w.hero());
    ASSERT_TRUE(w.prop->IsSliced());
    w.arena.Simulate(w.authored.respawnSeconds + 0.1);
    ASSERT_FALSE(w.prop->IsSliced());
  }
  // Three breaks at 35 each make 105.
  EXPECT_EQ(w.Xp() - xp, 105);
  EXPECT_EQ(log.Count("Objeyi kıran Hero 35 XP kazandı!"), 3);
  EXPECT_EQ(w.arena.Events("prop_broken").size(), 3u);
  for (const auto& line : w.arena.Events("prop_broken")) EXPECT_EQ(nlohmann::json::parse(line)["reward"], 35);
}

TEST(PropRespawn, UnderSlowMotionTheBodyGoesAfterTwoRealSecondsTheRespawnWaitsInGameTime) {
  PropWorld w;
  const double wait = w.authored.respawnSeconds;  // game seconds: twice as many real ones
  w.arena.engine().time().SetTimeScale(0.5f);
  engine::GameObject& piece = *w.prop->piece();
  w.prop->TakeDamage(30, &w.hero());
  w.arena.Simulate(1.9);
  EXPECT_NE(piece.GetComponent<engine::Rigidbody>(), nullptr);
  // At 2.1 real seconds only 1.05 game seconds have passed, so a removal timed in game seconds
  // would not have happened yet.
  w.arena.Simulate(0.2);
  EXPECT_EQ(piece.GetComponent<engine::Rigidbody>(), nullptr);  // lies where it fell
  w.arena.Simulate(2.0 * (wait - 0.1) - 2.1);  // a tenth of a game second short of the wait
  EXPECT_TRUE(w.prop->IsSliced());
  // Adds 0.2 game seconds, from 0.1 short of the wait to 0.1 past it.
  w.arena.Simulate(0.4);
  EXPECT_FALSE(w.prop->IsSliced());
}

TEST(PropBreak, ASwordRightAtThePieceDetachesItWithoutAPush) {
  PropWorld w;
  engine::GameObject& piece = *w.prop->piece();
  const glm::vec3 at = piece.transform().position();
  // With sword and piece at one point the offset between them is zero, which gives no direction to
  // push along.
  w.hero().GetSword()->transform().SetPosition(at);
  w.prop->TakeDamage(30, &w.hero());
  ASSERT_EQ(piece.transform().parent(), nullptr);
  w.arena.Simulate(0.5);
  const glm::vec3 now = piece.transform().position();
  // Height is left out, since the detached piece may still fall; only sideways movement would
  // betray a push.
  EXPECT_NEAR(now.x, at.x, 0.02f);
  EXPECT_NEAR(now.z, at.z, 0.02f);
}

// The angle in degrees of the rotation leading from a to b, about 0 when they agree. Normalizing
// keeps rounding errors from pushing the quaternion outside the range the angle formula accepts.
float Tilt(const glm::quat& a, const glm::quat& b) { return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b))); }

TEST(PropWobble, IsRewoundBeforeTheNextSoTheRestPoseNeverDrifts) {
  PropWorld w(Crate(1000));
  const glm::quat rest = w.prop->transform().localRotation();
  for (int hit = 0; hit < 5; ++hit) {
    w.prop->TakeDamage(1, &w.hero());
    // Four frames leave the wobble unfinished, so the next hit always arrives while the prop is
    // tilted.
    w.arena.engine().StepFrames(4);
    EXPECT_GT(Tilt(w.prop->transform().localRotation(), rest), 0.5f);  // mid-wobble
  }
  w.prop->TakeDamage(1, &w.hero());
  // Measured before any frame runs. Were the new wobble to start from the tilted pose instead,
  // each hit would shift the rest pose a little further.
  EXPECT_LT(Tilt(w.prop->transform().localRotation(), rest), 1e-3f);  // rewound at once
  w.arena.Simulate(0.5);
  EXPECT_LT(Tilt(w.prop->transform().localRotation(), rest), 0.01f);
}

TEST(PropFlash, EverySurfaceGlowsAndReturnsToBlackWithinFourTenths) {
  PropWorld w(Crate(1000));
  // With no renderers the loops below would pass without checking anything.
  ASSERT_FALSE(w.prop->renderers.empty());
  w.prop->TakeDamage(1, &w.hero());
  w.arena.Simulate(0.2);
  for (auto& r : w.prop->renderers) EXPECT_GT(r->propertyBlock().GetColor("_Emission").r, 0.5f);
  w.prop->TakeDamage(1, &w.hero());  // a second flash runs beside the first
  // The first flash is now 0.65 s old and the second 0.45 s, so both have ended and neither may
  // leave a glow.
  w.arena.Simulate(0.45);
  for (auto& r : w.prop->renderers) EXPECT_EQ(r->propertyBlock().GetColor("_Emission"), glm::vec4(0, 0, 0, 1));
}

TEST(PropLook, TheChosenVariantIsShownUnderThePiece) {
  PropWorld w;
  engine::Transform& piece = w.prop->piece()->transform();
  ASSERT_EQ(piece.childCount(), 3);
  // The crate is authored with variant 1, so the child at index 1 is active and those at 0 and 2
  // are not.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(piece.GetChild(i)->gameObject().activeSelf(), i == 1);
}

}  // namespace
}  // namespace game
