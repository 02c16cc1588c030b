/*
 * Checks the bar attached to each character: its texts, its gliding fills, its scale and the
 * tweens behind them. Each test makes the bar visible itself, changes the character through damage
 * or experience, and steps frames before reading the widgets. Staying in the menu keeps the fight
 * from changing those values in between.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ui/CharacterUi.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

using test::ArenaFixture;

// The character's bar, shown as the match start would show it (the fixture stays in the menu,
// so nobody walks into anybody while a test watches the fills).
CharacterUi& ShownBar(Character& c) {
  CharacterUi& bar = *c._characterUi->GetComponent<CharacterUi>();
  bar.gameObject().SetActive(true);
  return bar;
}

TEST(CharacterBar, HitShowsTheTextAtOnceWhileTheFillsGlideWhiteBehindRed) {
  ArenaFixture arena;
  Character& hero = arena.hero();
  CharacterUi& bar = ShownBar(hero);
  // One frame lets the bar take in the hero's full health before the hit.
  arena.engine().StepFrames(1);
  EXPECT_EQ(bar.healthText->text, "100/100");
  EXPECT_FLOAT_EQ(bar.healthBar->value(), 1.0f);
  EXPECT_FLOAT_EQ(bar.healthBarWhite->value(), 1.0f);

  hero.TakeDamage(25, arena.rivals()[0]);
  // Read before any frame has run: the text changes within the damage call, while the fill still
  // stands at 1.
  EXPECT_EQ(bar.healthText->text, "75/100");
  EXPECT_FLOAT_EQ(bar.healthBar->value(), 1.0f) << "the fills glide, they do not jump";
  float lastRed = 1.0f;
  // Twelve frames are 0.2 s, short enough that the red fill is still on its way down to 0.75. It
  // must fall in every frame, with the white one above it throughout.
  for (int frame = 0; frame < 12; ++frame) {
    arena.engine().StepFrames(1);
    const float red = bar.healthBar->value();
    const float white = bar.healthBarWhite->value();
    EXPECT_LT(red, lastRed) << "frame " << frame;
    EXPECT_GT(red, 0.75f) << "frame " << frame;
    EXPECT_GT(white, red) << "the white fill trails the red one, frame " << frame;
    lastRed = red;
  }
  // Long enough for both fills to settle on 75 of 100.
  arena.Simulate(1.5);
  EXPECT_NEAR(bar.healthBar->value(), 0.75f, 1e-3f);
  EXPECT_NEAR(bar.healthBarWhite->value(), 0.75f, 1e-3f);
  EXPECT_EQ(bar.healthText->text, "75/100");
}

TEST(CharacterBar, LevelAndExperienceUntilMax) {
  struct Case {
    int gain;
    std::string level;
    std::string xp;
    float bar;
  };
  // Applied one after the other to the same hero; each gain lifts at most one level.
  const Case cases[] = {
      {0, "Lvl 1", "0/100", 0.0f},     {40, "Lvl 1", "40/100", 0.4f},   {60, "Lvl 2", "0/250", 0.0f},
      {100, "Lvl 2", "100/250", 0.4f}, {150, "Lvl 3", "0/500", 0.0f},   {500, "Lvl 4", "0/800", 0.0f},
      {800, "Lvl 5", "0/1200", 0.0f},  {1200, "Lvl 6", "0/1700", 0.0f}, {1700, "Lvl 7", "0/2300", 0.0f},
      {2300, "Lvl 8", "MAX", 1.0f},    {500, "Lvl 8", "MAX", 1.0f},
  };
  ArenaFixture arena;
  Character& hero = arena.hero();
  CharacterUi& bar = ShownBar(hero);
  for (const Case& c : cases) {
    // The zero gain is skipped, so the first row checks the bar as the match would open with it.
    if (c.gain > 0) hero.LevelData().GainExperience(c.gain);
    arena.engine().StepFrames(1);
    EXPECT_EQ(bar.levelText->text, c.level) << "after +" << c.gain;
    EXPECT_EQ(bar.xpText->text, c.xp) << "after +" << c.gain;
    EXPECT_FLOAT_EQ(bar.xpBar->value(), c.bar) << "after +" << c.gain;
  }
  EXPECT_TRUE(bar.isMaxLevel());
}

TEST(CharacterBar, FollowsItsOwnerAndTakesItsScaleLessOne) {
  struct Case {
    int gain;
    float ownerScale;
    float barScale;
  };
  // The hero grows from scale 2 to its maxScale 3 as its experience reaches 3000.
  const Case cases[] = {{0, 2.0f, 1.0f}, {1500, 2.5f, 1.5f}, {1500, 3.0f, 2.0f}};
  ArenaFixture arena;
  Character& hero = arena.hero();
  CharacterUi& bar = ShownBar(hero);
  // Away from the origin, so a bar that stayed there would fail the distance check.
  ArenaFixture::Place(hero, {3.0f, 0.0f, -4.0f});
  for (const Case& c : cases) {
    if (c.gain > 0) hero.LevelData().GainExperience(c.gain);
    arena.engine().StepFrames(1);
    EXPECT_FLOAT_EQ(hero.transform().localScale().x, c.ownerScale);
    const glm::vec3 s = bar.transform().localScale();
    EXPECT_FLOAT_EQ(s.x, c.barScale) << "owner at " << c.ownerScale;
    EXPECT_FLOAT_EQ(s.y, c.barScale);
    EXPECT_FLOAT_EQ(s.z, c.barScale);
    EXPECT_NEAR(glm::distance(bar.transform().position(), hero.transform().position()), 0.0f, 1e-5f);
  }
}

TEST(CharacterBar, TwoBarsNeverKillEachOthersTweens) {
  ArenaFixture arena;
  Character& hero = arena.hero();
  Character& rival = *arena.rivals()[0];
  CharacterUi& heroBar = ShownBar(hero);
  CharacterUi& rivalBar = ShownBar(rival);
  ASSERT_NE(heroBar.TweenId(), rivalBar.TweenId());
  // The instance id in the name keeps the bars apart; with a shared id, killing one bar's tweens
  // would also stop the other's.
  EXPECT_EQ(heroBar.TweenId(), "HW" + std::to_string(heroBar.gameObject().GetInstanceID()));
  engine::TweenManager& tweens = arena.scene().tweens();

  hero.TakeDamage(30, &rival);
  EXPECT_TRUE(tweens.IsTweening(heroBar.TweenId()));
  rival.TakeDamage(10, &hero);  // the rival's bar refreshes and kills its own tweens only
  EXPECT_TRUE(tweens.IsTweening(heroBar.TweenId()));
  EXPECT_TRUE(tweens.IsTweening(rivalBar.TweenId()));
  arena.engine().StepFrames(5);
  // Refreshing every frame does not pile up tweens: two health fills per bar.
  EXPECT_EQ(tweens.Kill(heroBar.TweenId()), 2);
  EXPECT_EQ(tweens.Kill(rivalBar.TweenId()), 2);
  // The fills were stopped on their way, yet they reach 0.7 and 0.9, so the bars start new tweens
  // by themselves on the following frames.
  arena.engine().StepFrames(60);
  EXPECT_NEAR(heroBar.healthBar->value(), 0.7f, 1e-3f);
  EXPECT_NEAR(rivalBar.healthBar->value(), 0.9f, 1e-3f);
}

}  // namespace
}  // namespace game
