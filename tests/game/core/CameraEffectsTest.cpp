/*
 * Checks how the camera rig and the clock react to a match: zoom by experience, shake on hits,
 * slow motion on kills and the death camera with its grey-out. Each test builds its own arena,
 * triggers an effect through characters or the GameManager, then steps the engine and reads
 * cameras, volume, clock and tweens. Effects are told apart by tween names such as "CameraShake"
 * and "SlowMotion". Time matters throughout: Simulate is given real seconds, whereas zoom and
 * grey-out follow the scaled game clock.
 */
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/VirtualCamera.h"
#include "engine/tween/TweenManager.h"
#include "game/core/GameManager.h"
#include "game/ui/CameraEffects.h"
#include "game/ui/UIManager.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

using test::ArenaFixture;

// The arena's camera rig, set up by the builder.
CameraEffects& Cams() { return *engine::ActiveScene()->FindObjectOfType<CameraEffects>(); }

// Bounds the straight-line distance, not each axis, and prints both points on failure.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const std::string& what) {
  EXPECT_LE(glm::distance(actual, expected), tolerance)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

// Degrees between the camera object's own rotation and rest: how far a shake has turned it.
float ShakeAngle(const engine::Transform& camera) { return glm::degrees(glm::angle(camera.localRotation())); }

TEST(CameraZoom, GoalFollowsTheHerosExperienceAndALongFrameSnapsToIt) {
  struct Case {
    int gain;
    float t;  // 0: the near preset, 1: the far one
  };
  // Applied one after the other; 3000 is the last table entry.
  const Case cases[] = {{0, 0.0f}, {1500, 0.5f}, {1500, 1.0f}, {1000, 1.0f}};
  ArenaFixture arena;
  const glm::vec3 nearOffset = Cams().virtualCameraGameplayZooms[0]->followOffset;
  const glm::vec3 farOffset = Cams().virtualCameraGameplayZooms[1]->followOffset;
  // If the presets coincided, each of the offset checks below would pass whatever the zoom did.
  ASSERT_GT(glm::distance(nearOffset, farOffset), 1.0f);
  for (const Case& c : cases) {
    if (c.gain > 0) arena.hero().LevelData().GainExperience(c.gain);
    arena.engine().Frame(0.3f);  // 0.3 s × 5 is past 1: the camera lands on its goal
    ExpectNear(Cams().virtualCameraGameplay->followOffset, nearOffset + (farOffset - nearOffset) * c.t, 1e-4f,
               "at " + std::to_string(arena.hero().LevelData().XpTotal()) + " xp");
  }
}

// A full-speed frame closes 5/60, about 8.3 %, of the gap; at half speed it closes about 4.2 %.
TEST(CameraZoom, EachFrameClosesFiveTimesTheScaledFrameTimeOfTheGap) {
  for (float scale : {1.0f, 0.5f}) {
    ArenaFixture arena;
    arena.hero().LevelData().GainExperience(3000);
    const glm::vec3 farOffset = Cams().virtualCameraGameplayZooms[1]->followOffset;
    arena.engine().time().SetTimeScale(scale);
    // Read after the gain but before the frame, so the gap measured is the one this single step
    // works on.
    const glm::vec3 before = Cams().virtualCameraGameplay->followOffset;
    arena.engine().StepFrames(1);
    const float k = 5.0f * (1.0f / 60.0f) * scale;
    ExpectNear(Cams().virtualCameraGameplay->followOffset, before + (farOffset - before) * k, 1e-4f,
               "time scale " + std::to_string(scale));
  }
}

TEST(CameraShake, HittingAndBeingHitInOneFrameGiveOneShake) {
  ArenaFixture arena;
  Character& hero = arena.hero();
  Character& rival = *arena.rivals()[0];
  engine::TweenManager& tweens = arena.scene().tweens();
  rival.TakeDamage(5, &hero);  // the hero's hit lands
  hero.TakeDamage(5, &rival);  // and the hero is hit, before the frame ends
  // Kill returns how many tweens it ended, so 1 shows that the two hits, which both ask for a
  // shake, started only one.
  EXPECT_EQ(tweens.Kill("CameraShake"), 1);
}

TEST(CameraShake, ShortSmallAndNeverRestarted) {
  ArenaFixture arena;
  GameManager& gm = GameManager::Instance();
  engine::Transform& camera = Cams().virtualCameraGameplay->transform();
  engine::TweenManager& tweens = arena.scene().tweens();
  ASSERT_NEAR(ShakeAngle(camera), 0.0f, 1e-3f);
  gm.CameraShake();
  float largest = 0.0f;
  // The largest angle over six frames is kept, because a shake may pass close to rest on any
  // single frame.
  for (int frame = 0; frame < 6; ++frame) {
    arena.engine().StepFrames(1);
    largest = std::max(largest, ShakeAngle(camera));
  }
  EXPECT_GT(largest, 0.01f) << "the camera shook";
  // Half a degree on each of three axes combines to at most 0.5 × √3, about 0.87 degrees.
  EXPECT_LE(largest, 0.5f * 1.7321f + 1e-3f) << "at most half a degree on each axis";
  gm.CameraShake();  // 0.1 s in: dropped, the running shake is not restarted
  // Thirteen frames make about 0.217 s. A shake restarted at 0.1 s would still be running now, so
  // this tells a dropped request from a restart.
  arena.engine().StepFrames(7);
  EXPECT_FALSE(tweens.IsTweening("CameraShake")) << "over 0.2 s after the first request";
  EXPECT_NEAR(ShakeAngle(camera), 0.0f, 1e-3f) << "back at rest";
}

// The time scale goes from 1 down to 0.5 and back within one real second, and the fixed step is
// scaled along with it. The quarter-second stops sample the way down, the bottom, the way up and
// the end.
TEST(SlowMotion, OneDipAtATimeThatEndsWhereItBegan) {
  ArenaFixture arena(test::SmallArena(2));
  engine::Time& clock = arena.engine().time();
  engine::TweenManager& tweens = arena.scene().tweens();
  Character& hero = arena.hero();
  auto rivals = arena.rivals();
  const double gameStart = clock.time();

  rivals[0]->TakeDamage(1000, &hero);  // the hero's kill starts the dip
  EXPECT_TRUE(tweens.IsTweening("SlowMotion"));
  arena.Simulate(0.25);
  EXPECT_GT(clock.timeScale(), 0.5f);
  EXPECT_LT(clock.timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(clock.fixedDeltaTime(), clock.timeScale() * 0.02f) << "physics keeps its steps per game second";
  // Had this kill restarted the dip, it would still be running at the one-second check; the single
  // start and end pair in the log confirms that it did not.
  rivals[1]->TakeDamage(1000, &hero);  // a second kill during the dip neither restarts nor deepens it
  arena.Simulate(0.25);
  EXPECT_NEAR(clock.timeScale(), 0.5f, 1e-3f);
  arena.Simulate(0.25);
  EXPECT_GT(clock.timeScale(), 0.5f);
  arena.Simulate(0.25);  // one second of real time in all
  EXPECT_FALSE(tweens.IsTweening("SlowMotion"));
  EXPECT_FLOAT_EQ(clock.timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(clock.fixedDeltaTime(), 0.02f);
  // The scale averages 0.75 over the real second, so the game clock advances by about 0.75 s.
  EXPECT_NEAR(clock.time() - gameStart, 0.75, 0.02) << "the dip costs a quarter of a second of game time";
  const auto dips = arena.Events("slow_motion");
  ASSERT_EQ(dips.size(), 2u);
  EXPECT_NE(dips[0].find(R"("state":"start")"), std::string::npos);
  EXPECT_NE(dips[1].find(R"("state":"end")"), std::string::npos);
}

TEST(DeathCamera, GoesLiveAndTheGreyOutReachesMinusHundredAfterEightTenths) {
  ArenaFixture arena;
  GameManager& gm = GameManager::Instance();
  auto* brain = arena.scene().FindObjectOfType<engine::CameraBrain>();
  auto* volume = arena.scene().FindObjectOfType<engine::PostProcessVolume>();
  ASSERT_TRUE(brain && volume);
  EXPECT_NE(brain->live(), Cams().virtualCameraDeath.Get());  // the menu's close-up
  EXPECT_FALSE(Cams().virtualCameraDeath->gameObject().activeSelf());
  engine::GameObject& remains = arena.scene().CreateGameObject("Remains");
  remains.transform().SetPosition({4.0f, 0.0f, 3.0f});

  // The target is handed over at once, but the brain switches its live camera only when the next
  // frame runs.
  gm.SetDeathCamera(&remains.transform());
  EXPECT_EQ(Cams().virtualCameraDeath->lookAt.Get(), &remains.transform());
  arena.engine().StepFrames(1);
  EXPECT_EQ(brain->live(), Cams().virtualCameraDeath.Get());
  // One frame has already run, so it is taken off to land on 0.4 s, half of the grey-out. The
  // value is already below -50 there, so the fade is faster at first than a straight line.
  arena.Simulate(0.4 - 1.0 / 60.0);
  EXPECT_LT(volume->saturation, -50.0f);
  EXPECT_GT(volume->saturation, -100.0f);
  arena.Simulate(0.4);
  EXPECT_FLOAT_EQ(volume->saturation, -100.0f);
  arena.Simulate(1.0);  // nothing brings the colour back; the blend to the death camera is over
  EXPECT_FLOAT_EQ(volume->saturation, -100.0f);
  // The real camera is compared with the position the virtual camera asks for, which holds only
  // once the blend has ended.
  const glm::vec3 goal = Cams().virtualCameraDeath->DesiredPosition();
  ExpectNear(brain->transform().position(), goal, 1e-3f, "the real camera");
}

TEST(DeathCamera, TheHerosCutBodyHandsAHalfToTheDeathCameraAndThePictureGreys) {
  ArenaFixture arena;
  arena.StartMatch();
  auto* brain = arena.scene().FindObjectOfType<engine::CameraBrain>();
  auto* volume = arena.scene().FindObjectOfType<engine::PostProcessVolume>();
  ASSERT_TRUE(brain && volume);
  arena.hero().TakeDamage(1000, arena.rivals()[0]);
  // The camera switch depends on the cut pieces, so the test waits for it for up to 0.2 s instead
  // of counting frames.
  ASSERT_TRUE(arena.RunUntil([&] { return brain->live() == Cams().virtualCameraDeath.Get(); }, 0.2))
      << "the pieces arrive a couple of frames after the cut";
  engine::Transform* half = Cams().virtualCameraDeath->lookAt.Get();
  ASSERT_NE(half, nullptr);
  EXPECT_TRUE(half->gameObject().name() == "LowerPiece" || half->gameObject().name() == "UpperPiece");
  // The grey-out runs on game time, so the slow-motion dip stretches it.
  EXPECT_TRUE(arena.RunUntil([&] { return volume->saturation == -100.0f; }, 2.0));
}

TEST(DeathCamera, EveryDeathOfTheHeroGreysThePicture) {
  struct Case {
    const char* name;
    std::function<void(ArenaFixture&)> kill;
  };
  // Three separate routes to the hero's death, each of which has to end in the same grey-out.
  // Cases hold functions because the arena they act on is built later, inside the loop.
  const Case cases[] = {
      {"cut by a sword", [](ArenaFixture& a) { a.hero().TakeDamage(1000, a.rivals()[0]); }},
      {"drowned", [](ArenaFixture& a) { ArenaFixture::Place(a.hero(), {-13.0f, 0.0f, 0.0f}); }},  // the pond
      {"felled by a monster",
       [](ArenaFixture&) { GameManager::Instance().player->TakeDamage(1000, GameManager::Instance().mobs[0].Get(), false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets the mob, so that the third one has a striker in mobs[0]; the check below
    // guards that access.
    ArenaFixture arena(test::WithMob(test::SmallArena(), MobSpec{}, {8.0f, 0.0f, 8.0f}));
    arena.StartMatch();
    auto* volume = arena.scene().FindObjectOfType<engine::PostProcessVolume>();
    ASSERT_TRUE(volume);
    ASSERT_FALSE(GameManager::Instance().mobs.empty());
    c.kill(arena);
    // Drowning is not immediate like a blow, so death gets up to a second to arrive.
    ASSERT_TRUE(arena.RunUntil([&] { return arena.hero().IsDead(); }, 1.0));
    EXPECT_TRUE(arena.RunUntil([&] { return volume->saturation == -100.0f; }, 2.5));
  }
}

TEST(SlowMotion, TheHerosDeathDipsTooAndLoses) {
  ArenaFixture arena;
  arena.StartMatch();
  arena.hero().TakeDamage(1000, arena.rivals()[0]);
  EXPECT_TRUE(arena.scene().tweens().IsTweening("SlowMotion"));
  // The outcome is already there before any frame has run, so the loss is decided within the
  // TakeDamage call.
  ASSERT_TRUE(UIManager::Instance().outcome());
  EXPECT_FALSE(UIManager::Instance().outcome()->won);
  arena.Simulate(1.0);
  EXPECT_FLOAT_EQ(arena.engine().time().timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(arena.engine().time().fixedDeltaTime(), 0.02f);
}

}  // namespace
}  // namespace game
